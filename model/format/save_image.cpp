/*
 * Reads and writes 16- and 32-bit little-endian fields in the image. Each access checks its whole
 * width first and throws a FileError before touching a byte if any part lies outside. The public
 * accessors convert signs around two templates that do the work. A write also keeps FileBytes,
 * keyed by offset, in step with the image.
 */
#include "save_image.h"

#include "file_error.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

void AppendDecimal(std::string& out, std::int64_t value)
{
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

FileError OutsideError(const EditorState& state, std::int64_t position, std::int64_t width)
{
    std::string reason;
    AppendOutsideReason(reason, state, position, width);
    return FileError(reason, state.SavePath, position);
}

[[noreturn]] void ThrowOutside(const EditorState& state, std::int64_t position, std::int64_t width)
{
    throw OutsideError(state, position, width);
}

template <int width>
std::uint32_t ReadLittleEndian(const EditorState& state, std::int64_t position)
{
    if (!InsideImage(state, position, width))
        ThrowOutside(state, position, width);
    const std::uint8_t* const bytes = state.SaveBuf.data() + position;
    std::uint32_t value = 0;
    // Starts from the highest byte: 3A 03 gives 0x03, then 0x033A, which is 826.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

template <int width>
void WriteLittleEndian(EditorState& state, std::int64_t position, std::uint32_t value)
{
    // Checking the full width before the loop means a refused write leaves both the image and
    // FileBytes unchanged.
    if (!InsideImage(state, position, width))
        ThrowOutside(state, position, width);
    // The bytes lie side by side: one search finds where the first goes, and each next one goes
    // right behind it, without a search of its own.
    auto at = state.FileBytes.lower_bound(position);
    for (int i = 0; i < width; ++i) {
        std::uint8_t& byte = state.SaveBuf[static_cast<std::size_t>(position + i)];
        // Must run before the byte is overwritten, since it records the old value. An entry
        // already there stays, so writing the same offset twice keeps the first value noted.
        if (at == state.FileBytes.end() || at->first != position + i)
            at = state.FileBytes.emplace_hint(at, position + i, byte);
        ++at;
        byte = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

}  // namespace

void CheckRange(const EditorState& state, std::int64_t position, std::int64_t width)
{
    if (!InsideImage(state, position, width))
        ThrowOutside(state, position, width);
}

void AppendOutsideReason(std::string& out, const EditorState& state, std::int64_t position, std::int64_t width)
{
    const std::int64_t size = SaveSize(state);
    // With 1000 bytes, a 4-byte field at 998 starts inside and runs past the end; one at 1000 or
    // -1 is outside altogether.
    if (position >= 0 && position < size) {
        out += "The ";
        AppendDecimal(out, width);
        out += " bytes at offset ";
        AppendDecimal(out, position);
        out += " run past the end of the file's ";
    } else {
        out += "Offset ";
        AppendDecimal(out, position);
        out += " lies outside the file's ";
    }
    AppendDecimal(out, size);
    out += " bytes; the file is damaged or not an Orbantis 3 save";
}

std::int16_t ReadInt16(const EditorState& state, std::int64_t position)
{
    // The cast restores the sign: FF FF reads as 65535 and becomes -1.
    return static_cast<std::int16_t>(ReadLittleEndian<2>(state, position));
}

std::int32_t ReadInt32(const EditorState& state, std::int64_t position)
{
    return static_cast<std::int32_t>(ReadLittleEndian<4>(state, position));
}

void WriteInt16(EditorState& state, std::int64_t position, std::int16_t value)
{
    WriteLittleEndian<2>(state, position, static_cast<std::uint16_t>(value));
}

void WriteInt32(EditorState& state, std::int64_t position, std::int32_t value)
{
    WriteLittleEndian<4>(state, position, static_cast<std::uint32_t>(value));
}
