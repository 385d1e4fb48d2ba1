#include "content_hash.h"

#include <array>
#include <cstring>

std::uint64_t ContentHash(std::span<const std::uint8_t> bytes)
{
    // Four independent lanes, so that the multiplies overlap instead of waiting on each other.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        return hash ^ (hash >> 32);
    };
    std::array<std::uint64_t, 4> lanes{bytes.size(), 1, 2, 3};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
            lanes[lane] = mix(lanes[lane], word);
        }
    }
    std::uint64_t hash = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
    for (; i < bytes.size(); ++i)
        hash = mix(hash, bytes[i]);
    return hash;
}
