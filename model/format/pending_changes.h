// What a Save would write. Edits go into the image as they are made; EditorState::FileBytes keeps
// what the file holds wherever an edit wrote, so the difference is known without a second copy of
// the image.
#pragma once

#include "cities.h"
#include "editor_state.h"
#include "known_fields.h"

#include <cstdint>
#include <vector>

// One known field whose value a Save would change: a value (IsValue) of FieldsIn.
struct FieldChange {
    FieldKind kind;
    int number = 0;             // the advance's number (1 .. 82), or the city's index
    CityField field = Culture;  // which field of the city
    std::int64_t offset = 0;
    int width = 0;            // 2 or 4 bytes
    std::int32_t before = 0;  // what the file holds, sign-extended
    std::int32_t after = 0;   // what a Save writes
};

// True when a Save would write something other than what the file holds.
bool HasUnsavedEdits(const EditorState& state);

// Every known field (turn, year, advance words, fields of any city) that a Save would change,
// including fields that only share bytes with an edited one, ordered by offset. Takes time in
// the number of edited bytes, not in the size of the file.
std::vector<FieldChange> PendingChanges(const EditorState& state);
