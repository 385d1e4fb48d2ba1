// The hash by which a save's content is told from another version's, and the digits in every
// backup's name: XXH3, 64 bits, seed 0, which stays the same from one release to the next.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// XXH3 (64 bits) of the bytes, for noticing changes (not for security).
std::uint64_t ContentHash(std::span<const std::uint8_t> bytes);

// The same of the bytes of text.
std::uint64_t ContentHash(std::string_view text);
