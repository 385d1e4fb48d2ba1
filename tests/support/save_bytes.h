// Small save images built by the tests themselves, in memory: nothing here touches the disk.
#pragma once

#include "editor_state.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

using Bytes = ImageBytes;  // Bytes(n) leaves its bytes unset, as an image does

// Stores value little-endian, byte by byte, independently of the model's codec.
inline void PutLittleEndian(Bytes& bytes, std::size_t position, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.at(position + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t GetLittleEndian(const Bytes& bytes, std::size_t position, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(position + static_cast<std::size_t>(i));
    return value;
}

// Writes the city tag at position and the name, with its terminating zero, where the save's
// layout puts it behind the tag.
inline void PutCity(Bytes& bytes, std::size_t position, std::string_view name)
{
    const CityTag& tag = kSaveLayout.cityTag;
    const std::size_t nameAt = position + static_cast<std::size_t>(kSaveLayout.cityNameDistance);
    std::copy(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
    std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(nameAt));
    bytes.at(nameAt + name.size()) = 0;
}

inline Bytes RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

inline EditorState StateWith(Bytes image)
{
    EditorState state;
    state.SaveBuf = std::move(image);
    state.Layout = LayoutOf(state.SaveBuf);
    state.SavePath = "test.sav";
    return state;
}
