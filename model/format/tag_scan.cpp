#include "tag_scan.h"

#include "save_layout.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define O3_VECTOR_SCAN 1
#endif

namespace {

// Scans blocks from j on as far as whole blocks fit; returns where it stopped.
using BlockScan = std::size_t (*)(const CityTag&, const std::uint8_t*, std::size_t, std::size_t,
                                  std::vector<std::int32_t>&);

bool IsTagAt(const CityTag& tag, const std::uint8_t* bytes)
{
    return std::memcmp(bytes, tag.data(), tag.size()) == 0;
}

// Each set bit of tags stands for an offset block + bit that holds the whole tag.
template <typename Mask>
void KeepTags(std::size_t block, Mask tags, std::vector<std::int32_t>& positions)
{
    while (tags != 0) {
        positions.push_back(static_cast<std::int32_t>(block + static_cast<std::size_t>(__builtin_ctzll(tags))));
        tags &= tags - 1;
    }
}

std::size_t NoBlocks(const CityTag&, const std::uint8_t*, std::size_t j, std::size_t, std::vector<std::int32_t>&)
{
    return j;
}

#ifdef O3_VECTOR_SCAN

// A block compares the first bytes of many offsets with the tag's first and the bytes four
// further on with its last at once; near misses cost nothing. Only a block where both match
// somewhere is compared again with all five tag bytes, which leaves a bit set only where a whole
// tag lies.
__attribute__((target("avx2"))) std::uint32_t Avx2Matches(const CityTag& tag, const std::uint8_t* at, bool whole)
{
    __m256i all = _mm256_set1_epi8(-1);
    for (std::size_t i = 0; i < tag.size(); i += (whole ? 1 : tag.size() - 1)) {
        const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
        all = _mm256_and_si256(all, _mm256_cmpeq_epi8(data, _mm256_set1_epi8(static_cast<char>(tag[i]))));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(all));
}

// Offsets j .. j+63 where the first and last tag byte match, or the whole tag.
__attribute__((target("avx2"))) std::uint64_t Avx2Mask(const CityTag& tag, const std::uint8_t* data, std::size_t j,
                                                       bool whole)
{
    return Avx2Matches(tag, data + j, whole) | std::uint64_t{Avx2Matches(tag, data + j + 32, whole)} << 32;
}

__attribute__((target("avx2"))) std::size_t Avx2Blocks(const CityTag& tag, const std::uint8_t* data, std::size_t j,
                                                       std::size_t lastStart, std::vector<std::int32_t>& positions)
{
    for (; j + 127 <= lastStart; j += 128) {
        if ((Avx2Mask(tag, data, j, false) | Avx2Mask(tag, data, j + 64, false)) == 0)
            continue;
        KeepTags(j, Avx2Mask(tag, data, j, true), positions);
        KeepTags(j + 64, Avx2Mask(tag, data, j + 64, true), positions);
    }
    return j;
}

// The same for 64 offsets at a time.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t Avx512Mask(const CityTag& tag, const std::uint8_t* at,
                                                                     bool whole)
{
    __mmask64 all = ~__mmask64{0};
    for (std::size_t i = 0; i < tag.size(); i += (whole ? 1 : tag.size() - 1))
        all &= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + i), _mm512_set1_epi8(static_cast<char>(tag[i])));
    return all;
}

__attribute__((target("avx512f,avx512bw"))) std::size_t Avx512Blocks(
    const CityTag& tag, const std::uint8_t* data, std::size_t j, std::size_t lastStart,
    std::vector<std::int32_t>& positions)
{
    for (; j + 255 <= lastStart; j += 256) {
        if ((Avx512Mask(tag, data + j, false) | Avx512Mask(tag, data + j + 64, false) |
             Avx512Mask(tag, data + j + 128, false) | Avx512Mask(tag, data + j + 192, false)) == 0)
            continue;
        for (std::size_t block = j; block < j + 256; block += 64)
            KeepTags(block, Avx512Mask(tag, data + block, true), positions);
    }
    return j;
}

#endif

BlockScan BlocksOf(TagScan scan)
{
    switch (scan) {
#ifdef O3_VECTOR_SCAN
    case TagScan::Avx512:
        return Avx512Blocks;
    case TagScan::Avx2:
        return Avx2Blocks;
#endif
    default:
        return NoBlocks;
    }
}

TagScan Fastest()
{
    for (const TagScan scan : {TagScan::Avx512, TagScan::Avx2}) {
        if (CanRun(scan))
            return scan;
    }
    return TagScan::Portable;
}

}  // namespace

bool CanRun(TagScan scan)
{
#ifdef O3_VECTOR_SCAN
    __builtin_cpu_init();
    if (scan == TagScan::Avx512)
        return __builtin_cpu_supports("avx512bw");
    if (scan == TagScan::Avx2)
        return __builtin_cpu_supports("avx2");
#endif
    return scan == TagScan::Portable;
}

void FindTags(const CityTag& tag, const std::uint8_t* data, std::size_t first, std::size_t lastStart,
              std::vector<std::int32_t>& positions)
{
    static const TagScan fastest = Fastest();
    FindTagsWith(fastest, tag, data, first, lastStart, positions);
}

void FindTagsWith(TagScan scan, const CityTag& tag, const std::uint8_t* data, std::size_t first, std::size_t lastStart,
                  std::vector<std::int32_t>& positions)
{
    std::size_t j = BlocksOf(scan)(tag, data, first, lastStart, positions);

    // The rest, jumping between candidate first bytes.
    while (j <= lastStart) {
        const void* found = std::memchr(data + j, tag.front(), lastStart - j + 1);
        if (found == nullptr)
            return;
        j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
        if (IsTagAt(tag, data + j))
            positions.push_back(static_cast<std::int32_t>(j));
        ++j;
    }
}
