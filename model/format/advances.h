// Advances: the 82 technology advances with their captions and groups, where their words lie in
// the image, and the bit rule by which one player knows an advance. Only the player's bit of
// each word is ever changed; the other players' bits come back as they were loaded.
#pragma once

#include "editor_state.h"

#include <array>
#include <cstdint>
#include <string_view>

// Players 0 .. kLastPlayer, one bit of each advance word each.
inline constexpr int kLastPlayer = 31;

// The player whose advances are edited unless another is chosen: the bit of value 2.
inline constexpr int kDefaultPlayer = 1;

// Known flags of advances 1 .. 82, at index number-1.
using AdvanceFlags = std::array<bool, kAdvanceCount>;

struct AdvanceGroup {
    std::string_view caption;
    int first;  // advance numbers, inclusive
    int last;
};

// Captions of advances 1 .. 82, at index number-1, spelled as the game spells them.
extern const std::array<std::string_view, kAdvanceCount> kAdvanceNames;

// The four ages, in order; together they hold advances 1 .. 82 once each.
inline constexpr std::array<AdvanceGroup, 4> kAdvanceGroups{{
    {"Ancient Times", 1, 21},
    {"Middle Age", 22, 43},
    {"Industrial Age", 44, 65},
    {"Modern Times", 66, 82},
}};

// Makes player (0 .. kLastPlayer) the one whose bit LoadAdvances reads and SetAdvanceKnown writes.
void SelectPlayer(EditorState& state, int player);

// AdvBase := the count × 4 + where the list starts (state.Layout). Advance i is the word at
// AdvBase + 4·i.
void LocateAdvances(EditorState& state);

// Image offset of the word of advance number (1 .. 82).
std::int64_t AdvancePosition(const EditorState& state, int number);

// Caches the 82 words and returns the player's known flags.
AdvanceFlags LoadAdvances(EditorState& state);

// The player's known flags in the cached words.
AdvanceFlags KnownAdvances(const EditorState& state);

// Sets or clears the player's bit of word.
void ApplyAdvanceBox(const EditorState& state, std::int32_t& word, bool known);

// Grants or withdraws advance number (1 .. 82) in the image at once: sets or clears the
// player's bit of the word as it stands, and caches the word. Writes nothing when the bit
// already says so, so that only the words of changed advances are ever written. Does nothing
// while nothing is loaded.
void SetAdvanceKnown(EditorState& state, int number, bool known);
