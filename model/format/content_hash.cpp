#include "content_hash.h"

// Inlined, xxHash needs no library of its own, on Windows neither.
#define XXH_INLINE_ALL
#include <xxhash.h>

std::uint64_t ContentHash(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::uint64_t ContentHash(std::string_view text)
{
    return XXH3_64bits(text.data(), text.size());
}
