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

// Each set bit of candidates stands for an offset block + bit whose first and last byte match.
template <typename Mask>
void KeepTags(const CityTag& tag, const std::uint8_t* data, std::size_t block, Mask candidates,
              std::vector<std::int32_t>& positions)
{
    while (candidates != 0) {
        const std::size_t offset = block + static_cast<std::size_t>(__builtin_ctzll(candidates));
        if (IsTagAt(tag, data + offset))
            positions.push_back(static_cast<std::int32_t>(offset));
        candidates &= candidates - 1;
    }
}

std::size_t NoBlocks(const CityTag&, const std::uint8_t*, std::size_t j, std::size_t, std::vector<std::int32_t>&)
{
    return j;
}

#ifdef O3_VECTOR_SCAN

// A block compares the first bytes of many offsets with the tag's first and the bytes four further
// on with its last at once; only offsets where both match are looked at further. Near misses cost nothing.
__attribute__((target("avx2"))) std::uint32_t Avx2Candidates(const CityTag& tag, const std::uint8_t* at)
{
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
    const __m256i first = _mm256_set1_epi8(static_cast<char>(tag.front()));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(tag.back()));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last))));
}

__attribute__((target("avx2"))) std::size_t Avx2Blocks(const CityTag& tag, const std::uint8_t* data, std::size_t j,
                                                       std::size_t lastStart, std::vector<std::int32_t>& positions)
{
    for (; j + 127 <= lastStart; j += 128) {
        const std::uint64_t low = Avx2Candidates(tag, data + j) |
                                  std::uint64_t{Avx2Candidates(tag, data + j + 32)} << 32;
        const std::uint64_t high = Avx2Candidates(tag, data + j + 64) |
                                   std::uint64_t{Avx2Candidates(tag, data + j + 96)} << 32;
        if ((low | high) == 0)
            continue;
        KeepTags(tag, data, j, low, positions);
        KeepTags(tag, data, j + 64, high, positions);
    }
    return j;
}

__attribute__((target("avx512f,avx512bw"))) std::uint64_t Avx512Candidates(const CityTag& tag, const std::uint8_t* at)
{
    const __m512i first = _mm512_set1_epi8(static_cast<char>(tag.front()));
    const __m512i last = _mm512_set1_epi8(static_cast<char>(tag.back()));
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), first) &
           _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 4), last);
}

__attribute__((target("avx512f,avx512bw"))) std::size_t Avx512Blocks(
    const CityTag& tag, const std::uint8_t* data, std::size_t j, std::size_t lastStart,
    std::vector<std::int32_t>& positions)
{
    for (; j + 255 <= lastStart; j += 256) {
        const std::uint64_t a = Avx512Candidates(tag, data + j);
        const std::uint64_t b = Avx512Candidates(tag, data + j + 64);
        const std::uint64_t c = Avx512Candidates(tag, data + j + 128);
        const std::uint64_t d = Avx512Candidates(tag, data + j + 192);
        if ((a | b | c | d) == 0)
            continue;
        KeepTags(tag, data, j, a, positions);
        KeepTags(tag, data, j + 64, b, positions);
        KeepTags(tag, data, j + 128, c, positions);
        KeepTags(tag, data, j + 192, d, positions);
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
