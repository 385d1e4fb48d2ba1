// o3save on a million-city save with too little memory to hold it: it says so, names the file
// and changes nothing. The limit is one on the address space, which the sanitizers' allocator
// reserves terabytes of, so these run O3SAVE_PLAIN, o3save built without them.
#include "run_o3save.h"
#include "save_fixture.h"
#include "scan_images.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Enough for o3save to start (8 MB is), not for a 5 MiB save and its cities (30 MB is).
constexpr const char* kAddressSpace = "--as=16000000";

struct Short {
    const char* name;
    std::vector<std::string> arguments;  // "A" and "B" stand for the two saves
    int status;
};

class O3saveShortOfMemory : public testing::TestWithParam<Short> {};

TEST_P(O3saveShortOfMemory, SaysSoAndWritesNothing)
{
    ScratchFolder folder;
    const std::string a = folder.file("a.sav");
    const std::string b = folder.file("b.sav");
    const ImageBytes image = SoundHeaderThenTagsImage();
    WriteFile(a, image);
    WriteFile(b, image);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(argument == "A" ? a : argument == "B" ? b : argument);

    const O3saveRun run = RunO3save(
        O3saveSpawn{arguments,
                    folder.file("data"),
                    folder.path().string(),
                    {"prlimit", kAddressSpace, "--"},
                    {},
                    OutputTo::File,
                    O3SAVE_PLAIN});

    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_EQ(run.err, "o3save: " + a + ": Not enough memory\n");
    EXPECT_TRUE(ReadFile(a) == image);
    EXPECT_TRUE(ReadFile(b) == image);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.sav", "b.sav", "o3save.err", "o3save.out"}));
    if (std::string(GetParam().name) == "InfoJson") {
        EXPECT_EQ(nlohmann::json::parse(run.out),
                  (nlohmann::json{{"file", a}, {"file_bytes", a}, {"error", "Not enough memory"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MillionCities, O3saveShortOfMemory,
    testing::Values(Short{"Info", {"info", "A"}, 1}, Short{"InfoJson", {"info", "--json", "A"}, 1},
                    Short{"Diff", {"diff", "A", "B"}, 2}, Short{"DiffJson", {"diff", "--json", "A", "B"}, 2},
                    Short{"Set", {"set", "A", "--turn", "9"}, 1}),
    [](const testing::TestParamInfo<Short>& info) { return info.param.name; });

}  // namespace
