// The save image's field codec: the four accessors through which everything else reads and
// patches the image.
//
// Every access goes through one bounds check: nothing outside 0 .. SaveSize-1 is ever read or
// written. A refused access throws FileError naming the offset, the file's size and the file.
#pragma once

#include "editor_state.h"

#include <cstdint>
#include <string>

// Whether bytes position .. position+width-1 all lie inside the image: the one rule of every access.
inline bool InsideImage(const EditorState& state, std::int64_t position, std::int64_t width)
{
    return width >= 0 && position >= 0 && position <= SaveSize(state) - width;
}

// Throws FileError unless bytes position .. position+width-1 all lie inside the image.
void CheckRange(const EditorState& state, std::int64_t position, std::int64_t width);

// Appends the text of the error CheckRange throws for bytes that do not lie inside the image to
// out, with no string of its own: a report of a damaged file tells it for thousands of cities.
void AppendOutsideReason(std::string& out, const EditorState& state, std::int64_t position, std::int64_t width);

// Little-endian two's complement fields; readers sign-extend, writers store the low bits and
// note in FileBytes what the file held where they write.
std::int16_t ReadInt16(const EditorState& state, std::int64_t position);
std::int32_t ReadInt32(const EditorState& state, std::int64_t position);
void WriteInt16(EditorState& state, std::int64_t position, std::int16_t value);
void WriteInt32(EditorState& state, std::int64_t position, std::int32_t value);
