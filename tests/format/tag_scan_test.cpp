// Every way of scanning finds exactly what the byte-by-byte rule finds, on the benchmarks'
// images and on tags placed across every block boundary.
#include "tag_scan.h"
#include "cities.h"
#include "save_bytes.h"
#include "scan_images.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// The rule itself: every offset from 1 on whose five bytes are the tag.
std::vector<std::int32_t> TagsByteByByte(const ImageBytes& image)
{
    std::vector<std::int32_t> positions;
    for (std::size_t j = 1; j + 5 <= image.size(); ++j) {
        if (image[j] == 'C' && image[j + 1] == 'I' && image[j + 2] == 'T' && image[j + 3] == 'Y' &&
            image[j + 4] == 0x94)
            positions.push_back(static_cast<std::int32_t>(j));
    }
    return positions;
}

// Tags at offsets around every multiple of 64 in a few hundred bytes of near misses, and an
// image that ends right behind a tag.
ImageBytes AcrossBlockBoundaries()
{
    ImageBytes image = NearMissImage();
    image.resize(1000);
    for (const std::size_t block : {64u, 128u, 256u, 384u, 512u, 640u}) {
        for (const std::size_t offset : {block - 5, block - 3, block + 1})
            PutCity(image, offset, "");
    }
    image.resize(997);
    std::copy(kSaveLayout.cityTag.begin(), kSaveLayout.cityTag.end(), image.end() - 5);
    return image;
}

struct NamedImage {
    const char* name;
    ImageBytes (*make)();
};

const NamedImage kImages[] = {
    {"Realistic", RealisticImage},
    {"AllLetterC", AllLetterCImage},
    {"AllByte94", AllByte94Image},
    {"NearMiss", NearMissImage},
    {"BackToBack", BackToBackTagsImage},
    {"SoundHeaderThenTags", SoundHeaderThenTagsImage},
    {"AcrossBlockBoundaries", AcrossBlockBoundaries},
};

const char* ScanName(TagScan scan)
{
    switch (scan) {
    case TagScan::Portable:
        return "Portable";
    case TagScan::Avx2:
        return "Avx2";
    case TagScan::Avx512:
        return "Avx512";
    }
    return "?";
}

class EveryScan : public testing::TestWithParam<std::tuple<TagScan, NamedImage>> {};

TEST_P(EveryScan, FindsWhatTheByteByByteRuleFinds)
{
    const auto& [scan, image] = GetParam();
    if (!CanRun(scan))
        GTEST_SKIP() << "this processor cannot run the " << ScanName(scan) << " scan";
    const ImageBytes bytes = image.make();
    std::vector<std::int32_t> found;
    FindTagsWith(scan, LayoutOf(bytes).cityTag, bytes.data(), 1, bytes.size() - 5, found);
    EXPECT_EQ(found, TagsByteByByte(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    TagScan, EveryScan,
    testing::Combine(testing::Values(TagScan::Portable, TagScan::Avx2, TagScan::Avx512), testing::ValuesIn(kImages)),
    [](const auto& info) {
        return std::string(ScanName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

TEST(TagScan, ScanCitiesUsesAScanWithTheSameResult)
{
    EditorState state;
    state.SaveBuf = RealisticImage();
    ScanCities(state);
    EXPECT_EQ(state.CityPos, TagsByteByByte(state.SaveBuf));
    EXPECT_EQ(state.CityPos.size(), 1000u);
}

}  // namespace
