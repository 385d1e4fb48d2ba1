/*
 * Works out the year of a turn from a table of straight segments and keeps the turn and year in
 * the state and the image in step. SetTurn and ResetDate note the old pair, change the state and
 * let PatchTurnAndYear write just the fields that differ. ReadTurnAndYear goes the other way and
 * fills the state from the image.
 */
#include "calendar.h"

#include "save_image.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

// From the previous segment's last turn on, each turn adds yearsPerTurn.
struct CalendarSegment {
    // Inclusive: the segment's last turn is also the next one's startTurn.
    std::int32_t lastTurn;
    std::int32_t yearsPerTurn;
    std::int32_t startTurn;
    std::int32_t startYear;
};

// Each row must start at the year the row before it ends on: -4000 + 50 * 25 = -2750. The search
// in TurnToYear needs the rows in rising order of lastTurn.
constexpr std::array<CalendarSegment, 8> kCalendar{{
    {25, 50, 0, -4000},
    {50, 40, 25, -2750},
    {90, 25, 50, -1750},
    {140, 20, 90, -750},
    {240, 10, 140, 250},
    {340, 5, 240, 1250},
    {440, 2, 340, 1750},
    {539, 1, 440, 1950},
}};

}  // namespace

std::int32_t TurnToYear(std::int32_t turn)
{
    assert(turn >= kFirstTurn && turn <= kLastTurn);
    // The search stops short of the last row, so a turn that matches none before it gets that row
    // and never the end iterator. Turn 100 finds the row up to 140: -750 + 20 * (100 - 90) = -550.
    const auto segment = std::find_if(kCalendar.begin(), kCalendar.end() - 1, [turn](const CalendarSegment& s) {
        return turn <= s.lastTurn;
    });
    return segment->startYear + segment->yearsPerTurn * (turn - segment->startTurn);
}

std::string FormatDate(std::int32_t year)
{
    // Widened first, as the lowest 32-bit value has no positive counterpart.
    if (year < 0)
        return std::to_string(-static_cast<std::int64_t>(year)) + " B.C.";
    return std::to_string(year) + " A.D.";
}

namespace {

// Puts the current turn and year into the image where they changed from before. Nothing is
// loaded while the image is empty; both positions are checked before either is written.
void PatchTurnAndYear(EditorState& state, std::int32_t turnBefore, std::int32_t yearBefore)
{
    if (state.SaveBuf.empty())
        return;
    CheckRange(state, state.Layout.turn, 2);
    CheckRange(state, state.Layout.year, 2);
    if (state.CurTurn != turnBefore)
        WriteInt16(state, state.Layout.turn, static_cast<std::int16_t>(state.CurTurn));
    if (state.CurYear != yearBefore)
        WriteInt16(state, state.Layout.year, static_cast<std::int16_t>(state.CurYear));
}

}  // namespace

TurnResult SetTurn(EditorState& state, std::int32_t turn)
{
    // Taken before the state changes, since the patch compares against them.
    const std::int32_t turnBefore = state.CurTurn;
    const std::int32_t yearBefore = state.CurYear;
    TurnResult result = TurnResult::InRange;
    if (turn < kFirstTurn || turn > kLastTurn) {
        state.CurTurn = 0;
        result = TurnResult::OutOfRange;
    } else {
        state.CurTurn = turn;
        state.CurYear = TurnToYear(turn);
    }
    PatchTurnAndYear(state, turnBefore, yearBefore);
    return result;
}

void ResetDate(EditorState& state)
{
    const std::int32_t turnBefore = state.CurTurn;
    const std::int32_t yearBefore = state.CurYear;
    state.CurTurn = 0;
    state.CurYear = kFirstYear;
    PatchTurnAndYear(state, turnBefore, yearBefore);
}

void ReadTurnAndYear(EditorState& state)
{
    // SetTurn and ResetDate move only the current pair; the loaded one keeps what was read here.
    state.LoadedTurn = ReadInt16(state, state.Layout.turn);
    state.LoadedYear = ReadInt16(state, state.Layout.year);
    state.CurTurn = state.LoadedTurn;
    state.CurYear = state.LoadedYear;
}
