/*
 * Checks the search for cities in a save, the names behind their tags, and the twelve 4-byte
 * values stored around each tag. ScanCities records tag positions and the ends of long names;
 * CityName, ShowCity and ApplyCity then work from those records, so a scan has to come first and
 * must be repeated when SaveBuf is replaced. ShowCity and ApplyCity act on the city chosen by
 * CityIdx. Expected names come from a plain byte-by-byte search, and edits are compared against
 * whole images or single fields.
 */
#include "cities.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "save_bytes.h"
#include "save_image.h"
#include "scan_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ScanCase {
    const char* name;
    // A function instead of ready bytes, so each image is built when its test runs.
    std::function<Bytes()> image;
    std::vector<std::int32_t> positions;
    std::vector<std::string> names;
};

class ScanCities : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanCities, FindsEveryTagInFileOrder)
{
    EditorState state = StateWith(GetParam().image());
    // The leading colons reach the function under test, because the fixture class of the same name
    // hides it here.
    EXPECT_EQ(::ScanCities(state), GetParam().positions.size());
    EXPECT_EQ(state.CityPos, GetParam().positions);
    std::vector<std::string> names;
    for (std::size_t k = 0; k < CityCount(state); ++k)
        names.emplace_back(CityName(state, k));
    EXPECT_EQ(names, GetParam().names);
}

// Filled with spaces, not zeros, so a name ends only where a test puts a zero byte, and an
// untouched 4-byte field reads as 0x20202020.
Bytes Blank(std::size_t size)
{
    return Bytes(size, ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Cities, ScanCities,
    testing::Values(
        ScanCase{"NoTag", [] { return Blank(400); }, {}, {}},
        ScanCase{"TooShortForATag",
                 [] {
                     return Bytes{'C', 'I', 'T', 'Y', 0x94};
                 },
                 {},
                 {}},
        ScanCase{"TagAtOffset0IsNotACity",
                 [] {
                     Bytes image = Blank(400);
                     PutCity(image, 0, "Zero");
                     PutCity(image, 200, "Rome");
                     return image;
                 },
                 {200},
                 {"Rome"}},
        ScanCase{"TagsTenBytesApart",
                 [] {
                     // The first city's empty name ends with the zero at 108, just before the next
                     // tag at 110.
                     Bytes image = Blank(400);
                     PutCity(image, 100, "");
                     PutCity(image, 110, "Rome");
                     return image;
                 },
                 {100, 110},
                 {"", "Rome"}},
        ScanCase{"Byte0x95IsNotATag",
                 [] {
                     Bytes image = Blank(400);
                     PutCity(image, 100, "Near");
                     image[104] = 0x95;
                     return image;
                 },
                 {},
                 {}},
        ScanCase{"TagAtTheLastPossibleOffset",
                 [] {
                     // The tag fills bytes 395 to 399. Its name would start at 403, behind the end
                     // of the image, and so counts as empty.
                     Bytes image = Blank(400);
                     PutCity(image, 200, "Rome");
                     const Bytes tag{'C', 'I', 'T', 'Y', 0x94};
                     std::copy(tag.begin(), tag.end(), image.end() - 5);
                     return image;
                 },
                 {200, 395},
                 {"Rome", ""}},
        ScanCase{"TagCutByTheEnd",
                 [] {
                     Bytes image = Blank(400);
                     const Bytes tag{'C', 'I', 'T', 'Y'};
                     std::copy(tag.begin(), tag.end(), image.end() - 4);
                     return image;
                 },
                 {},
                 {}},
        ScanCase{"NameRunsToTheEnd",
                 [] {
                     // The name starts at 1 + 8 = 9. Replacing its closing zero with 'X' leaves no
                     // zero behind it, so it takes all 11 bytes from 9 to 19.
                     Bytes image = Blank(20);
                     PutCity(image, 1, "");
                     image[9] = 'X';
                     return image;
                 },
                 {1},
                 {"X          "}},
        ScanCase{"NameBytesAreKeptAsTheyAre",
                 [] {
                     Bytes image = Blank(400);
                     PutCity(image, 100, "M\xFCnchen \x01");
                     return image;
                 },
                 {100},
                 {"M\xFCnchen \x01"}},
        ScanCase{"BackToBackTags",
                 [] {
                     // The leading byte keeps the first tag off offset 0, where it would not
                     // count. The first name starts at 9, inside the second tag, and takes the 7
                     // bytes up to the end at 16; the third would start at 19 and is empty. The
                     // expected text is split because "\x94C" would be read as one longer hex
                     // escape.
                     Bytes image{'x'};
                     for (int i = 0; i < 3; ++i)
                         image.insert(image.end(), {'C', 'I', 'T', 'Y', 0x94});
                     return image;
                 },
                 {1, 6, 11},
                 {"Y\x94"
                  "CITY\x94",
                  "Y\x94", ""}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(ScanCitiesLimits, ManyThousandBackToBackTagsAreAllFound)
{
    constexpr std::int32_t kCities = 5000;
    Bytes image{0};
    for (std::int32_t i = 0; i < kCities; ++i)
        image.insert(image.end(), {'C', 'I', 'T', 'Y', 0x94});
    EditorState state = StateWith(image);

    // The image has 1 + 5 * 5000 = 25001 bytes. The first name starts at 9 and runs to the end;
    // the last tag, at 24996, has its name start beyond the end, so that name is empty.
    ASSERT_EQ(::ScanCities(state), static_cast<std::size_t>(kCities));
    EXPECT_EQ(state.CityPos.back(), 1 + 5 * (kCities - 1));
    EXPECT_EQ(CityName(state, 0).size(), image.size() - 9);
    EXPECT_EQ(CityName(state, kCities - 1).size(), 0u);
}

// The name of the city at position, found byte by byte: from 8 behind its tag to the next zero.
std::string_view NameByteByByte(const Bytes& image, std::int32_t position)
{
    // The start is held to the image size, so a tag close to the end gives an empty name at the
    // end and not a range outside the image.
    std::size_t end = std::min(static_cast<std::size_t>(position) + 8, image.size());
    const std::size_t start = end;
    while (end < image.size() && image[end] != 0)
        ++end;
    return {reinterpret_cast<const char*>(image.data()) + start, end - start};
}

struct NameCase {
    const char* name;
    std::function<Bytes()> image;
    std::size_t longNameEnds;  // how many ends of names over kShownNameBytes the scan keeps
};

class CityNames : public testing::TestWithParam<NameCase> {};

// Names of every length, short ones found when asked and long ones from their kept ends.
TEST_P(CityNames, EveryNameRunsToTheNextZeroByte)
{
    const Bytes image = GetParam().image();
    EditorState state = StateWith(image);
    ::ScanCities(state);
    ASSERT_GT(CityCount(state), 0u);
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        const std::string_view name = CityName(state, k);
        // Searches state.SaveBuf and not the local image because the next check compares
        // addresses: CityName must return a view into the state's own bytes.
        const std::string_view expected = NameByteByByte(state.SaveBuf, state.CityPos[k]);
        EXPECT_EQ(name.data(), expected.data()) << "city " << k;
        EXPECT_EQ(name.size(), expected.size()) << "city " << k;
    }
    EXPECT_EQ(state.CityLongNameEnds.size(), GetParam().longNameEnds);
}

Bytes NamesAroundTheShownLength()
{
    Bytes image = Blank(2000);
    std::size_t position = 20;
    // Lengths on both sides of the limit for shown names. Only 257 and 258 exceed it, which gives
    // the 2 kept ends that the suite expects.
    for (const std::size_t length : {0u, 255u, 256u, 257u, 258u, 3u}) {
        PutCity(image, position, std::string(length, 'a'));
        position += length + 20;
    }
    return image;
}

// Writes the five tag bytes alone, with no closing zero, so the name runs on through whatever
// follows.
void PutTag(Bytes& image, std::size_t position)
{
    const Bytes tag{'C', 'I', 'T', 'Y', 0x94};
    std::copy(tag.begin(), tag.end(), image.begin() + static_cast<std::ptrdiff_t>(position));
}

// Tags back to back inside one long name, a short name, and tags whose names run to the end.
Bytes LongNamesOverTags()
{
    Bytes image(3000, 'x');
    // The names of the first four tags all stop at the zero at 1500, and those of the last four at
    // the end, 3000. These are the two long ends expected; the tag at 2990 has a name of only 2
    // bytes, which needs no kept end of its own.
    for (const std::size_t position : {100u, 105u, 110u, 700u, 2000u, 2005u, 2700u, 2990u})
        PutTag(image, position);
    image[1500] = 0;
    PutCity(image, 1600, "Rome");
    return image;
}

// Random bytes with few zeros and tags scattered among them: long and short names mixed.
Bytes ScatteredTags()
{
    Bytes image = RandomBytes(40000, 7);
    // Random zeros would cut names short by chance, so they are removed first and names end only
    // at zeros placed by the loop.
    std::replace(image.begin(), image.end(), std::uint8_t{0}, std::uint8_t{1});
    // Steps vary from 1 to 600 bytes, so tags may overlap or lie far apart. From 13 the step is 1
    // + 102947 % 600 = 348, which leads to 361.
    for (std::size_t position = 13; position + 5 < image.size(); position += 1 + (position * 7919) % 600) {
        PutCity(image, position, "");
        image[position + 8] = (position % 5 == 0) ? 0 : 'n';
    }
    return image;
}

// Counts the distinct ends of long names without using CityLongNameEnds. Cities come in file
// order, so their ends never move backwards, and comparing with the last end noted is enough to
// drop repeats.
std::size_t LongNameEndsByteByByte(const Bytes& image)
{
    EditorState state = StateWith(image);
    ::ScanCities(state);
    std::vector<const char*> ends;
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        const std::string_view name = NameByteByByte(image, state.CityPos[k]);
        if (name.size() > kShownNameBytes && (ends.empty() || ends.back() != name.data() + name.size()))
            ends.push_back(name.data() + name.size());
    }
    return ends.size();
}

// The expected count for Scattered comes from a separate call of ScatteredTags, so that function
// must build the same bytes each time. In OneLongNameToTheEnd the 'z' replaces the closing zero at
// 18, and the name takes the remaining 982 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cities, CityNames,
    testing::Values(NameCase{"AroundTheShownLength", NamesAroundTheShownLength, 2},
                    NameCase{"LongNamesOverTags", LongNamesOverTags, 2},
                    NameCase{"Scattered", ScatteredTags, LongNameEndsByteByByte(ScatteredTags())},
                    NameCase{"OneLongNameToTheEnd",
                             [] {
                                 Bytes image = Blank(1000);
                                 PutCity(image, 10, "");
                                 image[18] = 'z';
                                 return image;
                             },
                             1}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// All these names run to the end of the file and so share one kept end. Searching afresh for the
// end of each would take time growing with the square of the number of tags.
TEST(ScanCitiesLimits, AMillionBackToBackNamesKeepOneEnd)
{
    EditorState state = StateWith(SoundHeaderThenTagsImage());
    ASSERT_GT(::ScanCities(state), 1'000'000u);
    EXPECT_EQ(state.CityLongNameEnds.size(), 1u);
    EXPECT_EQ(CityName(state, 0).size(), state.SaveBuf.size() - 1508);
    EXPECT_EQ(CityName(state, CityCount(state) - 1).size(), 0u);
}

TEST(ScanCitiesLimits, ARescanForgetsTheEarlierFile)
{
    Bytes image = Blank(400);
    PutCity(image, 100, "Rome");
    PutCity(image, 300, "Carthage");
    EditorState state = StateWith(image);
    ::ScanCities(state);

    // Replaces the bytes under a state that still holds two scanned positions. Had the rescan
    // added to them, the count would be 3 and city 0 would still point at 100.
    state.SaveBuf = Blank(400);
    PutCity(state.SaveBuf, 200, "Troy");
    EXPECT_EQ(::ScanCities(state), 1u);
    EXPECT_EQ(CityName(state, 0), "Troy");
}

// Twelve distinct values at the distances of a city at 1000 in a 1200-byte image.
struct CityImage {
    Bytes bytes = RandomBytes(1200, 31);
    CityImage()
    {
        PutCity(bytes, 1000, "Rome");
        // Each value repeats one byte, from 0x01 for the first field to 0x0C for the twelfth, so
        // two swapped fields cannot go unnoticed.
        for (std::size_t i = 0; i < kCityFieldCount; ++i)
            PutLittleEndian(bytes, static_cast<std::size_t>(1000 + kSaveLayout.cityFieldDistance[i]),
                            0x01010101u * static_cast<std::uint32_t>(i + 1), 4);
    }
};

// Scans before choosing the city, since CityIdx is an index into the positions that the scan
// records.
EditorState FirstCityShown(const Bytes& image)
{
    EditorState state = StateWith(image);
    ::ScanCities(state);
    state.CityIdx = 0;
    return state;
}

TEST(CityFields, ShowCityReadsTheTwelveValuesInTableOrder)
{
    const EditorState state = FirstCityShown(CityImage().bytes);
    const CityValues values = ShowCity(state);
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        EXPECT_EQ(values[i], static_cast<std::int32_t>(0x01010101u * (i + 1))) << kCityFields[i].key;
}

TEST(CityFields, SumTotalThenApplyWritesTheFieldsAndNothingElse)
{
    const CityImage image;
    EditorState state = FirstCityShown(image.bytes);
    CityValues values = ShowCity(state);
    values[FoodUse] = 5;
    values[FoodStore] = 7;
    // The total is summed into the values before ApplyCity runs. For the city at 1000, food in
    // total lies at 984, use at 1108 and store at 1120, and 5 + 7 gives the 12 expected there.
    values[FoodTotal] = SumTotals(values).food;
    ApplyCity(state, values);

    Bytes expected = image.bytes;
    PutLittleEndian(expected, 984, 12, 4);
    PutLittleEndian(expected, 1108, 5, 4);
    PutLittleEndian(expected, 1120, 7, 4);
    EXPECT_EQ(state.SaveBuf, expected);
}

TEST(CityFields, ApplyWritesTheSelectedCity)
{
    Bytes image = Blank(1000);
    PutCity(image, 200, "Rome");
    PutCity(image, 600, "Troy");
    EditorState state = StateWith(image);
    ::ScanCities(state);
    state.CityIdx = 1;

    CityValues values{};
    values[Culture] = -7;
    ApplyCity(state, values);

    // Culture lies 148 bytes before the tag. City 0 must keep its spaces there, which shows that
    // the write followed CityIdx and not the first position.
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, 600 - 148, 4), static_cast<std::uint32_t>(-7));
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, 200 - 148, 4), 0x20202020u);
}

TEST(CityFields, ACityTooNearEitherEndIsRefusedAndNothingIsWritten)
{
    // At 147 the lowest field would start at -1. At 859 the highest one, 140 bytes behind the tag,
    // covers 999 to 1002 and only its first byte is inside. Other fields do fit, so ApplyCity must
    // check them all before writing the first.
    for (const std::int32_t position : {147, 1000 - 144 + 3}) {
        Bytes image = Blank(1000);
        PutCity(image, static_cast<std::size_t>(position), "");
        EditorState state = FirstCityShown(image);
        ASSERT_EQ(CityCount(state), 1u) << position;

        EXPECT_THROW(ShowCity(state), FileError) << position;
        EXPECT_THROW(ApplyCity(state, CityValues{}), FileError) << position;
        EXPECT_EQ(state.SaveBuf, image) << position;
    }
}

TEST(CityFields, ACityJustInsideEitherEndIsRead)
{
    // Four different bytes in each value make a wrong byte order visible, which a repeated byte
    // would hide.
    const auto value = [](std::size_t field) { return static_cast<std::uint32_t>(0x01020304u * (field + 1)); };
    // At 148 the lowest field starts exactly at 0, and at 856 the highest one ends exactly at
    // 1000.
    for (const std::int32_t position : {148, 1000 - 144}) {
        Bytes image = Blank(1000);
        PutCity(image, static_cast<std::size_t>(position), "");
        for (std::size_t i = 0; i < kCityFieldCount; ++i)
            PutLittleEndian(image, static_cast<std::size_t>(position + kCityFieldDistances[i]), value(i), 4);
        const EditorState state = FirstCityShown(image);
        ASSERT_EQ(CityCount(state), 1u) << position;

        const CityValues values = ShowCity(state);
        for (std::size_t i = 0; i < kCityFieldCount; ++i)
            EXPECT_EQ(values[i], static_cast<std::int32_t>(value(i))) << position << ' ' << kCityFields[i].key;
    }
}

// A city whose fields run out of the file at either end: ReadCityValues gives the offset that
// CityValuesOf's error names, whose reason AppendOutsideReason appends, and leaves the values
// untouched; a city just inside has none, and ReadCityValues its values.
TEST(CityFields, AFieldOutsideIsToldAsCityValuesOfThrowsIt)
{
    for (const std::int32_t position : {1, 147, 148, 1000 - 144, 1000 - 143, 1000 - 16}) {
        Bytes image = Blank(1000);
        PutCity(image, static_cast<std::size_t>(position), "");
        const EditorState state = FirstCityShown(image);
        ASSERT_EQ(CityCount(state), 1u) << position;

        CityValues untouched{};
        // A marker in every slot, so a read that stops halfway cannot pass as one that left the
        // values alone.
        untouched.fill(-7);
        CityValues read = untouched;
        const std::optional<std::int64_t> outsideAt = ReadCityValues(state, 0, read);
        try {
            EXPECT_EQ(CityValuesOf(state, 0), read) << position;
            EXPECT_FALSE(outsideAt.has_value()) << position;
        } catch (const FileError& thrown) {
            ASSERT_TRUE(outsideAt.has_value()) << position;
            EXPECT_EQ(outsideAt, thrown.offset()) << position;
            // The text already present shows that AppendOutsideReason adds to the string and does
            // not replace it.
            std::string reason = "kept ";
            AppendOutsideReason(reason, state, *outsideAt, 4);
            EXPECT_EQ(reason, std::string("kept ") + thrown.what()) << position;
            EXPECT_EQ(read, untouched) << position;
        }
        // Guards against both functions agreeing on a wrong answer: of these positions, only 148
        // and 856 have every field inside.
        EXPECT_EQ(outsideAt.has_value(), position != 148 && position != 1000 - 144) << position;
    }
}

// INT32_MAX + 1 must come out as INT32_MIN. Signed overflow is undefined in C++, so the sum cannot
// be formed in plain int32 arithmetic. Commerce is 1 + 2 + 3 - 10 = -4.
TEST(SumTotals, AddsThePartsWithWrapAround)
{
    CityValues values{};
    values[FoodUse] = 5;
    values[FoodStore] = 7;
    values[ProductWaste] = INT32_MAX;
    values[ProductEff] = 1;
    values[Corrupt] = 1;
    values[CommHappy] = 2;
    values[CommResearch] = 3;
    values[CommIncome] = -10;
    values[FoodTotal] = 999;  // the totals themselves take no part

    const CityTotals totals = SumTotals(values);
    EXPECT_EQ(totals.food, 12);
    EXPECT_EQ(totals.production, INT32_MIN);
    EXPECT_EQ(totals.commerce, -4);
}

}  // namespace
