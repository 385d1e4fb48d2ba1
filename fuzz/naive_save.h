// The save's rules written out the slow and obvious way, byte by byte, from a layout of its own
// rather than the model's: what the in-memory targets hold the model's results against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using ImageView = std::span<const std::uint8_t>;

inline constexpr std::size_t kTurnAt = 822;           // 16-bit
inline constexpr std::size_t kYearAt = 826;           // 16-bit
inline constexpr std::size_t kAdvanceCountAt = 1058;  // 32-bit: the list in front of the advance table
inline constexpr std::size_t kAdvanceListAt = 1062;   // the list's 32-bit entries, then the table

// From a city's tag to its twelve 32-bit fields, in the model's field order (culture first).
inline constexpr std::array<int, 12> kCityFieldDistances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};

inline constexpr std::uint8_t kTagBytes[] = {'C', 'I', 'T', 'Y', 0x94};
inline constexpr std::int64_t kNameBehindTag = 8;
inline constexpr std::size_t kNameBytesShown = 256;

// Whether bytes offset .. offset+width-1 all lie in image.
inline bool Holds(ImageView image, std::int64_t offset, std::int64_t width)
{
    return offset >= 0 && offset + width <= static_cast<std::int64_t>(image.size());
}

// The little-endian value of width (2 or 4) bytes at offset, sign-extended; they must lie in image.
inline std::int32_t ValueAt(ImageView image, std::int64_t offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | image[static_cast<std::size_t>(offset + i)];
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// Every offset first .. lastStart at which the tag's five bytes stand, in order.
inline std::vector<std::int32_t> TagsBetween(ImageView image, std::size_t first, std::size_t lastStart)
{
    std::vector<std::int32_t> tags;
    for (std::size_t j = first; j <= lastStart && j + sizeof kTagBytes <= image.size(); ++j) {
        bool tag = true;
        for (std::size_t i = 0; i < sizeof kTagBytes; ++i)
            tag = tag && image[j + i] == kTagBytes[i];
        if (tag)
            tags.push_back(static_cast<std::int32_t>(j));
    }
    return tags;
}

// The cities: every tag but one at offset 0.
inline std::vector<std::int32_t> TagsOf(ImageView image)
{
    return TagsBetween(image, 1, image.size());
}

// The name of the city at position: from 8 bytes behind its tag (or the end) to the next zero
// byte or the end.
inline std::string_view NameAt(ImageView image, std::int64_t position)
{
    std::size_t start = static_cast<std::size_t>(position + kNameBehindTag);
    if (start > image.size())
        start = image.size();
    const void* zero = std::memchr(image.data() + start, 0, image.size() - start);
    const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - image.data())
                                 : image.size();
    return {reinterpret_cast<const char*>(image.data()) + start, end - start};
}

// The two names count as one when they have the same length and the same shown bytes.
inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && a.substr(0, kNameBytesShown) == b.substr(0, kNameBytesShown);
}

// Where the advance table's word of advance 0 would lie: behind the list whose count is at 1058.
inline std::int64_t AdvanceBaseOf(ImageView image)
{
    return std::int64_t{ValueAt(image, kAdvanceCountAt, 4)} * 4 + static_cast<std::int64_t>(kAdvanceListAt);
}

// Where the word of advance number (1 .. 82) lies.
inline std::int64_t AdvanceWordOf(ImageView image, int number)
{
    return AdvanceBaseOf(image) + std::int64_t{4} * number;
}

// Whether utf8 is Latin-1 bytes as UTF-8 two bytes for each of 0x80 and above.
inline bool IsUtf8Of(std::string_view utf8, std::string_view latin1)
{
    std::size_t at = 0;
    for (const char byte : latin1) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            if (at >= utf8.size() || utf8[at++] != byte)
                return false;
        } else if (at + 1 >= utf8.size() || utf8[at] != static_cast<char>(0xC0 | code >> 6) ||
                   utf8[at + 1] != static_cast<char>(0x80 | (code & 0x3F))) {
            return false;
        } else {
            at += 2;
        }
    }
    return at == utf8.size();
}
