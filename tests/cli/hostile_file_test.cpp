// o3save on the worst file for its reports: a sound header and then city tags back to back to
// the end, a million cities whose names all run to the end of the file.
#include "cities.h"
#include "fixture_layout.h"
#include "run_o3save.h"
#include "save_fixture.h"
#include "scan_images.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr std::size_t kHeader = 2000;
constexpr std::size_t kCities = (kScanImageSize - kHeader) / 5;

// The longest line a city may take: its name escaped at six bytes a byte, and room to spare
// for the index, the offset, the twelve values or the reason they cannot be read.
constexpr std::size_t kLongestLine = 6 * kShownNameBytes + 1024;

// Lines besides the cities', and the output that would break the linear bound.
constexpr std::size_t kOtherLines = 200;
constexpr std::size_t kOutputBound = (kCities + kOtherLines) * kLongestLine;

Bytes TagsToTheEnd()
{
    Bytes image(kScanImageSize, 0);
    PutLittleEndian(image, kTurnAt, 141, 2);  // the advance count stays 0
    scan_images::FillWithTags(image, kHeader);
    return image;
}

// A limit on the memory o3save may take. AddressSanitizer reserves terabytes of address
// space, so there its own limit on resident memory stands in for one on the address space.
O3saveSpawn Limited(std::vector<std::string> arguments, const ScratchFolder& folder)
{
    O3saveSpawn spawn{std::move(arguments), folder.file("data"), folder.path().string(), {}, {}, OutputTo::Pipe};
#if defined(__SANITIZE_ADDRESS__)
    const char* options = std::getenv("ASAN_OPTIONS");
    spawn.environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":hard_rss_limit_mb=1024");
#else
    spawn.wrapper = {"prlimit", "--as=" + std::to_string(256 << 20), "--"};
#endif
    return spawn;
}

struct OutputShape {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    std::size_t longestLine = 0;
    std::size_t lineSoFar = 0;

    bool take(std::string_view piece)
    {
        bytes += piece.size();
        for (std::size_t end; (end = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(end + 1)) {
            longestLine = std::max(longestLine, lineSoFar + end);
            lineSoFar = 0;
            ++lines;
        }
        lineSoFar += piece.size();
        return bytes <= kOutputBound;
    }
};

class O3saveHostileFile : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(O3saveHostileFile, InfoIsLinearInTheFile)
{
    ScratchFolder folder;
    const std::string save = folder.file("tags.sav");
    WriteFile(save, TagsToTheEnd());
    std::vector<std::string> arguments = GetParam();
    arguments.push_back(save);

    OutputShape shape;
    const O3saveRun info = StreamO3save(Limited(arguments, folder), [&](std::string_view piece) {
        return shape.take(piece);
    });

    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    EXPECT_LE(shape.bytes, kOutputBound);
    EXPECT_GE(shape.lines, kCities);
    EXPECT_LE(shape.lines, kCities + kOtherLines);
    EXPECT_LE(shape.longestLine, kLongestLine);
    EXPECT_EQ(shape.lineSoFar, 0u) << "the output ends inside a line";
}

INSTANTIATE_TEST_SUITE_P(Info, O3saveHostileFile,
                         testing::Values(std::vector<std::string>{"info"}, std::vector<std::string>{"info", "--json"}),
                         [](const auto& info) { return info.param.size() == 1 ? "Text" : "Json"; });

// The same file against itself with one byte more in front of the cities: every city has moved,
// and each is found again by its name, which runs to the end of either file.
class O3saveHostileDiff : public testing::TestWithParam<bool> {};

TEST_P(O3saveHostileDiff, IsLinearInTheFiles)
{
    ScratchFolder folder;
    const std::string a = folder.file("a.sav");
    const std::string b = folder.file("b.sav");
    const Bytes image = TagsToTheEnd();
    WriteFile(a, image);
    Bytes shifted(image.begin(), image.begin() + 1000);
    shifted.push_back(0);
    shifted.insert(shifted.end(), image.begin() + 1000, image.end());
    WriteFile(b, shifted);
    std::vector<std::string> arguments{"diff", a, b};
    if (GetParam())
        arguments.push_back("--json");

    OutputShape shape;
    const O3saveRun diff = StreamO3save(Limited(arguments, folder), [&](std::string_view piece) {
        return shape.take(piece);
    });

    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.err, "");
    EXPECT_LE(shape.bytes, kOutputBound);
    EXPECT_GE(shape.lines, kCities) << "a line for each city moved";
    EXPECT_LE(shape.lines, kCities + kOtherLines);
    EXPECT_LE(shape.longestLine, kLongestLine);
    EXPECT_EQ(shape.lineSoFar, 0u) << "the output ends inside a line";
}

INSTANTIATE_TEST_SUITE_P(Diff, O3saveHostileDiff, testing::Bool(), [](const auto& info) {
    return info.param ? "Json" : "Text";
});

}  // namespace
