// The hash by which a save's content is told from another version's.
#pragma once

#include <cstdint>
#include <span>

// A fast 64-bit hash of the bytes, for noticing changes (not for security).
std::uint64_t ContentHash(std::span<const std::uint8_t> bytes);
