// FindTags: the city scan's inner loop, at memory speed. Internal to the model.
#pragma once

#include "save_layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The ways to scan; each gives the same result.
enum class TagScan {
    Portable,  // memchr from one candidate first byte to the next
    Avx2,      // 128 offsets a step
    Avx512,    // 256 offsets a step
};

// Whether this processor can run scan.
bool CanRun(TagScan scan);

// Appends to positions every offset j, first <= j <= lastStart, at which data holds the five
// bytes of tag, in increasing order. data must be readable up to lastStart + 4. Uses the fastest
// scan this processor runs.
void FindTags(const CityTag& tag, const std::uint8_t* data, std::size_t first, std::size_t lastStart,
              std::vector<std::int32_t>& positions);

// The same with a chosen scan, which the processor must be able to run.
void FindTagsWith(TagScan scan, const CityTag& tag, const std::uint8_t* data, std::size_t first, std::size_t lastStart,
                  std::vector<std::int32_t>& positions);
