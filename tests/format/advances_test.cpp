/*
 * Checks how the advance table is found, read and edited, using byte images built in memory.
 * AdvanceImage fills an image with random bytes and a chosen count, and that count decides where
 * the table's words lie. A state then passes through SelectPlayer, LocateAdvances and LoadAdvances
 * before SetAdvanceKnown changes one player's bit in one word. Several tests compare the whole of
 * SaveBuf with an expected image, so a stray write elsewhere fails them too.
 */
#include "advances.h"
#include "file_error.h"
#include "save_bytes.h"
#include "save_image.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

constexpr std::size_t kImageSize = 1500;

// Random bytes with the count at 1058.
Bytes AdvanceImage(std::int32_t count)
{
    Bytes image = RandomBytes(kImageSize, 21);
    PutLittleEndian(image, 1058, static_cast<std::uint32_t>(count), 4);
    return image;
}

// Advances are numbered from 1 and take one 4-byte word each: count 3 and number 2 give 12 + 1062
// + 8 = 1082.
std::size_t WordOffset(std::int32_t count, int number)
{
    return static_cast<std::size_t>(count) * 4 + 1062 + 4 * static_cast<std::size_t>(number);
}

EditorState LoadedState(const Bytes& image)
{
    EditorState state = StateWith(image);
    SelectPlayer(state, kDefaultPlayer);
    LocateAdvances(state);
    LoadAdvances(state);
    return state;
}

// Each group must start one past the end of the group before it, so a gap or an overlap fails at
// the group concerned; the check after the loop catches a missing tail.
TEST(AdvanceTable, GroupsHoldEveryAdvanceOnceInOrder)
{
    int next = 1;
    for (const AdvanceGroup& group : kAdvanceGroups) {
        EXPECT_EQ(group.first, next) << group.caption;
        next = group.last + 1;
    }
    EXPECT_EQ(next, kAdvanceCount + 1);
}

TEST(LocateAdvances, TheCountAt1058PlacesTheTable)
{
    // With count 0 the words run from 1066 to 1390, which is 81 steps of 4 bytes; a count of 10
    // moves both ends by 40.
    for (const auto& [count, firstWord, lastWord] : {std::tuple{0, 1066, 1390}, std::tuple{10, 1106, 1430}}) {
        Bytes image = AdvanceImage(count);
        PutLittleEndian(image, static_cast<std::size_t>(firstWord), 0x11111102, 4);
        PutLittleEndian(image, static_cast<std::size_t>(lastWord), 0x22222202, 4);
        EditorState state = LoadedState(image);
        EXPECT_EQ(state.AdvValue.front(), 0x11111102) << "count " << count;
        EXPECT_EQ(state.AdvValue.back(), 0x22222202) << "count " << count;
    }
}

struct BitCase {
    const char* name;
    std::uint32_t loaded;
    bool knownAtLoad;
    bool knownAtSave;
    std::uint32_t saved;
};

class PlayerBit : public testing::TestWithParam<BitCase> {};

TEST_P(PlayerBit, OnlyTheWindowPlayersBitChanges)
{
    const BitCase& bit = GetParam();
    Bytes image = AdvanceImage(0);
    const std::size_t offset = WordOffset(0, 7);
    PutLittleEndian(image, offset, bit.loaded, 4);

    EditorState state = LoadedState(image);
    AdvanceFlags known = KnownAdvances(state);
    EXPECT_EQ(known[6], bit.knownAtLoad);
    SetAdvanceKnown(state, 7, bit.knownAtSave);

    Bytes expected = image;
    PutLittleEndian(expected, offset, bit.saved, 4);
    EXPECT_EQ(state.SaveBuf, expected);
}

// The selected player's bit is the one worth 2. In WithdrawnKeepsOtherPlayers the word 6 has the
// bits 4 and 2 set, and withdrawing the advance leaves 4.
INSTANTIATE_TEST_SUITE_P(Advances, PlayerBit,
                         testing::Values(BitCase{"AllOtherBitsGranted", 0xFFFFFFFD, false, true, 0xFFFFFFFF},
                                         BitCase{"WithdrawnKeepsOtherPlayers", 0x00000006, true, false, 0x00000004},
                                         BitCase{"TopBitUntouched", 0x80000002, true, true, 0x80000002},
                                         BitCase{"UnknownStaysUnknown", 0x00000005, false, false, 0x00000005}),
                         [](const testing::TestParamInfo<BitCase>& info) { return info.param.name; });

TEST(SetAdvanceKnown, WritesOnlyTheWordOfItsAdvance)
{
    Bytes image = AdvanceImage(3);
    PutLittleEndian(image, WordOffset(3, 1), 0x00000100, 4);
    EditorState state = LoadedState(image);

    // Changes a neighbouring word after the table was loaded. If SetAdvanceKnown wrote the whole
    // loaded table back, this word would return to 0x00000100.
    WriteInt32(state, static_cast<std::int64_t>(WordOffset(3, 1)),
               static_cast<std::int32_t>(0xDEADBEEF));  // a city value
    SetAdvanceKnown(state, 2, !KnownAdvances(state)[1]);

    Bytes expected = image;
    PutLittleEndian(expected, WordOffset(3, 1), 0xDEADBEEF, 4);
    PutLittleEndian(expected, WordOffset(3, 2), GetLittleEndian(image, WordOffset(3, 2), 4) ^ 2, 4);
    EXPECT_EQ(state.SaveBuf, expected);
}

TEST(SetAdvanceKnown, TickingAndClearingAgainLeavesNoEdit)
{
    const Bytes image = AdvanceImage(0);
    EditorState state = LoadedState(image);
    const bool known = KnownAdvances(state)[4];
    SetAdvanceKnown(state, 5, !known);
    EXPECT_NE(state.SaveBuf, image);
    SetAdvanceKnown(state, 5, known);
    EXPECT_EQ(state.SaveBuf, image);
}

// Player 31 owns the sign bit of the 32-bit word. Word 1 holds that bit alone and word 2 all the
// others, so reversing both advances must give zero and all ones.
TEST(SelectPlayer, PicksAnyBitOfTheWord)
{
    Bytes image = AdvanceImage(0);
    PutLittleEndian(image, WordOffset(0, 1), 0x80000000, 4);
    PutLittleEndian(image, WordOffset(0, 2), 0x7FFFFFFF, 4);
    EditorState state = StateWith(image);
    SelectPlayer(state, 31);
    LocateAdvances(state);

    AdvanceFlags known = LoadAdvances(state);
    EXPECT_TRUE(known[0]);
    EXPECT_FALSE(known[1]);

    SetAdvanceKnown(state, 1, false);
    SetAdvanceKnown(state, 2, true);
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, WordOffset(0, 1), 4), 0x00000000u);
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, WordOffset(0, 2), 4), 0xFFFFFFFFu);
}

struct MisplacedTable {
    const char* name;
    std::int32_t count;
    std::size_t imageSize;
};

class AdvanceTableOutsideTheData : public testing::TestWithParam<MisplacedTable> {};

TEST_P(AdvanceTableOutsideTheData, IsRefusedAndNothingIsWritten)
{
    Bytes image = AdvanceImage(GetParam().count);
    image.resize(GetParam().imageSize);
    EditorState state = StateWith(image);
    SelectPlayer(state, kDefaultPlayer);
    LocateAdvances(state);

    EXPECT_THROW(LoadAdvances(state), FileError);
    for (const int number : {1, kAdvanceCount}) {
        const std::int64_t position = AdvancePosition(state, number);
        // One end of a misplaced table can still lie inside the data, where a write is not
        // expected to throw. With count 10 and 1433 bytes, word 1 at 1106 fits, but the last word
        // at 1430 would need 1434 bytes.
        if (position < 0 || position + 4 > static_cast<std::int64_t>(image.size())) {
            EXPECT_THROW(SetAdvanceKnown(state, number, true), FileError) << number;
        }
    }
    EXPECT_EQ(state.SaveBuf, image);
}

// Count -267 puts the first word at -1068 + 1066 = -2. The extreme counts need 64-bit positions:
// in 32 bits their products with 4 would wrap to -4 and 0, placing the first word at 1062 or 1066,
// inside the image.
INSTANTIATE_TEST_SUITE_P(
    Advances, AdvanceTableOutsideTheData,
    testing::Values(MisplacedTable{"BeforeTheStart", -267, kImageSize}, MisplacedTable{"PastTheEnd", 1000, kImageSize},
                    MisplacedTable{"LastWordCutByTheEnd", 10, 1433},
                    MisplacedTable{"LargestCount", INT32_MAX, kImageSize},
                    MisplacedTable{"SmallestCount", INT32_MIN, kImageSize}),
    [](const testing::TestParamInfo<MisplacedTable>& info) { return info.param.name; });

}  // namespace
