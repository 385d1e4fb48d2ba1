// Two loaded saves compared in the file's own terms: turn and year, each player's advance bits,
// cities matched by position and then by name, and the ranges of differing bytes that no known
// field covers. Takes time and memory linear in the two images and keeps nothing per change:
// each is handed over as it is found. Never changes either state.
#pragma once

#include "cities.h"
#include "editor_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>

enum class DifferenceKind {
    Turn,
    Year,
    AdvanceTable,  // the table lies elsewhere: before and after are its offsets
    Advance,       // before and after: 1 when the player knows it
    CityField,
    CityMoved,  // before and after: the city's positions
    CityRenamed,
    CityOnlyInA,
    CityOnlyInB,  // offset and city are B's
};

struct SaveDifference {
    DifferenceKind kind = DifferenceKind::Turn;
    std::int64_t offset = 0;  // in A, where the field or the city lies there
    std::int64_t before = 0;  // A's value
    std::int64_t after = 0;   // B's value
    int advance = 0;          // number, 1 .. 82
    int player = 0;           // whose bit, 0 .. 31
    std::size_t city = 0;     // index in A
    std::size_t cityInB = 0;  // index of the matched city in B
    CityField field = Culture;
};

struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

struct DifferenceSink {
    std::function<void(const SaveDifference&)> change;
    std::function<void(const ByteRange&)> unknown;
};

// Compares the saves loaded in a and b over their common length and hands sink every difference
// of the players whose bit is set in players, in this order: turn, year, the advance table's
// position, advances by number and player, the cities in A's order (a matched city's move, its
// new name and its changed fields, or that it is only in A), the cities only in B in B's order;
// then, by offset, the ranges of differing bytes outside every known field (turn, year, the
// advance count and words, a city's tag, shown name and fields, in A or in B), merged where
// they touch. Cities are matched by position first, then the rest by name, in file order; names
// are told apart by their length and their first kShownNameBytes bytes, all any face shows of
// one, so that names running to the end of a damaged file cost no more than real ones. A city
// field that lies outside either file is not compared. Returns true when the two files hold the
// same bytes.
bool CompareSaves(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink);
