// Turn and calendar: the turn and year fields of the save header, the game's turn-to-year
// calendar and the date text. A turn or year that changes goes into the image at once, so that
// the edit made last wins where a city's field lies on the header.
#pragma once

#include "editor_state.h"

#include <cstdint>
#include <string>

inline constexpr std::int32_t kFirstTurn = 0;
inline constexpr std::int32_t kLastTurn = 539;
inline constexpr std::int32_t kFirstYear = -4000;

enum class TurnResult { InRange, OutOfRange };

// Year of turn t, for kFirstTurn <= t <= kLastTurn. Strictly increasing, never 0.
std::int32_t TurnToYear(std::int32_t turn);

// "4000 B.C." for -4000, "260 A.D." for 260, "0 A.D." for 0.
std::string FormatDate(std::int32_t year);

// A turn in range sets CurTurn and CurYear from the calendar. Any other turn sets CurTurn to 0,
// keeps CurYear and reports OutOfRange; reporting it is the caller's job. Whichever of the two
// changed is written (its low 16 bits) into a loaded image; both positions are checked first.
TurnResult SetTurn(EditorState& state, std::int32_t turn);

// Turn 0, year -4000, written into a loaded image as SetTurn does.
void ResetDate(EditorState& state);

// Reads both fields, where state.Layout puts them, into the loaded and the current pair.
void ReadTurnAndYear(EditorState& state);
