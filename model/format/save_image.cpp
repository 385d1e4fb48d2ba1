#include "save_image.h"

#include "file_error.h"

#include <cstddef>
#include <cstdint>

namespace {

std::uint32_t ReadLittleEndian(const EditorState& state, std::int64_t position, int width)
{
    CheckRange(state, position, width);
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | state.SaveBuf[static_cast<std::size_t>(position + i)];
    return value;
}

void WriteLittleEndian(EditorState& state, std::int64_t position, int width, std::uint32_t value)
{
    CheckRange(state, position, width);
    for (int i = 0; i < width; ++i) {
        std::uint8_t& byte = state.SaveBuf[static_cast<std::size_t>(position + i)];
        state.FileBytes.try_emplace(position + i, byte);
        byte = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace

void CheckRange(const EditorState& state, std::int64_t position, std::int64_t width)
{
    const std::int64_t size = SaveSize(state);
    if (position >= 0 && width >= 0 && position <= size && size - position >= width)
        return;
    const std::string where = position >= 0 && position < size
                                  ? "The " + std::to_string(width) + " bytes at offset " + std::to_string(position) +
                                        " run past the end of the file's "
                                  : "Offset " + std::to_string(position) + " lies outside the file's ";
    throw FileError(where + std::to_string(size) + " bytes; the file is damaged or not an Orbantis 3 save",
                    state.SavePath, position);
}

std::int16_t ReadInt16(const EditorState& state, std::int64_t position)
{
    return static_cast<std::int16_t>(ReadLittleEndian(state, position, 2));
}

std::int32_t ReadInt32(const EditorState& state, std::int64_t position)
{
    return static_cast<std::int32_t>(ReadLittleEndian(state, position, 4));
}

void WriteInt16(EditorState& state, std::int64_t position, std::int16_t value)
{
    WriteLittleEndian(state, position, 2, static_cast<std::uint16_t>(value));
}

void WriteInt32(EditorState& state, std::int64_t position, std::int32_t value)
{
    WriteLittleEndian(state, position, 4, static_cast<std::uint32_t>(value));
}
