// What a Save would change, as rows for people: what each field is, where it lies, and the value
// the file holds beside the value a Save writes. Every face lists these same rows (o3save set, the
// window's list of changes), made from PendingChanges, the list Save itself goes by.
#pragma once

#include "editor_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChangeRow {
    std::string what;  // "turn", "advance 44 \"Nationalism\", player 1", "city 1 \"Babylon\" culture"
    std::int64_t offset = 0;
    std::string before;  // what the file holds: a number, an advance word in hex ("0x0000000A")
    std::string after;   // what a Save writes
};

// How a face shows the name of city k (escaped, cut) inside the quotes of its rows.
using CityNameText = std::function<std::string(std::size_t k)>;

// One row for each of PendingChanges(state), in its order. An advance's row names the players
// whose bit of the word changes: "player 3", or "players 1, 3" where several do (edits for
// several players, or a city field written over the word).
std::vector<ChangeRow> ChangeRows(const EditorState& state, const CityNameText& cityName);
