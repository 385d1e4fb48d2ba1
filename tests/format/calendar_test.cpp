/*
 * Checks the conversion from turns to years, the date text, and the two 16-bit fields that hold
 * turn and year in a save. Reading fills a loaded and a current pair, and SetTurn and ResetDate
 * then change the current pair and the bytes at 822 and 826 together. The tests on the fields also
 * require that unchanged fields stay unwritten and that a failing edit leaves no half of itself
 * behind.
 */
#include "calendar.h"
#include "file_error.h"
#include "save_bytes.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class TurnToYearAt : public testing::TestWithParam<std::pair<std::int32_t, std::int32_t>> {};

TEST_P(TurnToYearAt, SegmentEdges)
{
    EXPECT_EQ(TurnToYear(GetParam().first), GetParam().second);
}

// The pairs sit on both sides of each change of step. Turns 26 to 50 advance 40 years each, so
// -2710 + 24 * 40 = -1750, and turn 51 adds only 25. Between turns 127 and 128 the step of 20 goes
// from -10 to 10, passing over year 0.
INSTANTIATE_TEST_SUITE_P(
    Calendar, TurnToYearAt,
    testing::Values(std::pair{0, -4000}, std::pair{25, -2750}, std::pair{26, -2710}, std::pair{50, -1750},
                    std::pair{51, -1725}, std::pair{90, -750}, std::pair{91, -730}, std::pair{127, -10},
                    std::pair{128, 10}, std::pair{140, 250}, std::pair{141, 260}, std::pair{240, 1250},
                    std::pair{241, 1255}, std::pair{340, 1750}, std::pair{341, 1752}, std::pair{440, 1950},
                    std::pair{441, 1951}, std::pair{539, 2049}));

TEST(Calendar, IsStrictlyIncreasingAndNeverYear0)
{
    for (std::int32_t turn = kFirstTurn + 1; turn <= kLastTurn; ++turn) {
        EXPECT_LT(TurnToYear(turn - 1), TurnToYear(turn)) << "turn " << turn;
        EXPECT_NE(TurnToYear(turn), 0) << "turn " << turn;
    }
}

TEST(FormatDate, NamesTheEraWithoutSign)
{
    EXPECT_EQ(FormatDate(-4000), "4000 B.C.");
    EXPECT_EQ(FormatDate(-1), "1 B.C.");
    EXPECT_EQ(FormatDate(0), "0 A.D.");
    EXPECT_EQ(FormatDate(260), "260 A.D.");
    // The magnitude of INT32_MIN does not fit in 32 signed bits, so the sign has to be dropped in
    // a wider or unsigned type.
    EXPECT_EQ(FormatDate(INT32_MIN), "2147483648 B.C.");
}

TEST(SetTurn, InRangeTakesTheYearFromTheCalendar)
{
    EditorState state;
    EXPECT_EQ(SetTurn(state, 141), TurnResult::InRange);
    EXPECT_EQ(state.CurTurn, 141);
    EXPECT_EQ(state.CurYear, 260);
}

// The last valid turn is 539, so 540 is the nearest refused one. Turn 0 then stands beside the old
// year 260, not the calendar's -4000.
TEST(SetTurn, OutOfRangeSetsTurn0AndKeepsTheYear)
{
    for (const std::int32_t turn : {540, -1, INT32_MAX, INT32_MIN}) {
        EditorState state;
        state.CurTurn = 141;
        state.CurYear = 260;
        EXPECT_EQ(SetTurn(state, turn), TurnResult::OutOfRange) << turn;
        EXPECT_EQ(state.CurTurn, 0) << turn;
        EXPECT_EQ(state.CurYear, 260) << turn;
    }
}

Bytes HeaderImage(std::uint16_t turn, std::uint16_t year)
{
    Bytes image = RandomBytes(900, 11);
    PutLittleEndian(image, 822, turn, 2);
    PutLittleEndian(image, 826, year, 2);
    return image;
}

TEST(TurnAndYearFields, AreReadSignExtendedIntoBothPairs)
{
    // 0xF060 is 61536 unsigned and 61536 - 65536 = -4000 signed. Turn 600 is beyond the calendar,
    // yet reading takes it as it is.
    EditorState state = StateWith(HeaderImage(600, 0xF060));
    ReadTurnAndYear(state);
    EXPECT_EQ(state.LoadedTurn, 600);
    EXPECT_EQ(state.LoadedYear, -4000);
    EXPECT_EQ(state.CurTurn, 600);
    EXPECT_EQ(state.CurYear, -4000);
}

TEST(TurnAndYearFields, OnlyAFieldThatChangesIsWritten)
{
    const Bytes image = HeaderImage(600, 0x8123);
    EditorState state = StateWith(image);
    ReadTurnAndYear(state);
    EXPECT_EQ(state.SaveBuf, image);

    EXPECT_EQ(SetTurn(state, 600), TurnResult::OutOfRange);  // turn 0, the year kept
    Bytes expected = image;
    PutLittleEndian(expected, 822, 0, 2);
    EXPECT_EQ(state.SaveBuf, expected);
    // Comparing SaveBuf cannot reveal a write of the same bytes; FileBytes can, as it notes each
    // offset that a write touches.
    EXPECT_FALSE(state.FileBytes.contains(826)) << "the year did not change and must not be written";
}

TEST(TurnAndYearFields, ATypedTurnWritesTurnAndCalendarYear)
{
    Bytes expected = HeaderImage(3, 3);
    EditorState state = StateWith(expected);
    ReadTurnAndYear(state);
    SetTurn(state, 141);
    // The bytes are spelled out low byte first: 141 is 0x008D and 260 is 0x0104.
    expected[822] = 0x8D;
    expected[823] = 0x00;
    expected[826] = 0x04;
    expected[827] = 0x01;
    EXPECT_EQ(state.SaveBuf, expected);
}

TEST(TurnAndYearFields, ResetDateWritesTurn0AndYearMinus4000)
{
    EditorState state = StateWith(HeaderImage(200, 1000));
    ReadTurnAndYear(state);
    ResetDate(state);
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, 822, 2), 0x0000u);
    EXPECT_EQ(GetLittleEndian(state.SaveBuf, 826, 2), 0xF060u);
}

TEST(TurnAndYearFields, AFileTooShortForTheYearIsRefusedWholly)
{
    // The year needs bytes 826 and 827, but the last offset here is 826. SetTurn must therefore
    // check both fields before it writes the turn.
    const Bytes image = RandomBytes(827, 12);  // the turn fits, the year does not
    EditorState state = StateWith(image);
    EXPECT_THROW(ReadTurnAndYear(state), FileError);
    EXPECT_THROW(SetTurn(state, 5), FileError);
    EXPECT_EQ(state.SaveBuf, image) << "the turn must not be written when the year cannot be";
}

}  // namespace
