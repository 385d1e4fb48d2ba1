#include "save_diff.h"

#include "advances.h"
#include "known_fields.h"
#include "save_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

using CityIndex = std::uint32_t;  // a 64 MiB file holds fewer than 2^32 tags
constexpr CityIndex kUnmatched = std::numeric_limits<CityIndex>::max();

// A name as matching tells it apart, with its hash worked out once: a lookup that meets other
// names on its way compares hashes, not 256 bytes of each.
struct NameKey {
    std::string_view shown;  // the first kShownNameBytes bytes
    std::size_t length;
    std::size_t hash;
    bool operator==(const NameKey& other) const
    {
        return hash == other.hash && length == other.length && shown == other.shown;
    }
};

NameKey KeyOf(std::string_view name)
{
    const std::string_view shown = name.substr(0, kShownNameBytes);
    return {shown, name.size(), std::hash<std::string_view>{}(shown) ^ (name.size() * 0x9E3779B97F4A7C15u)};
}

bool SameCityName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && a.substr(0, kShownNameBytes) == b.substr(0, kShownNameBytes);
}

// Cities queued by name in file order, in a table of open addressing: a million names cost a
// few flat arrays, not a million allocations. All pushes come before the first take.
class NameQueues {
public:
    NameQueues(std::size_t names, std::size_t cities) : next_(cities, kUnmatched)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * names)
            capacity *= 2;
        slots_.assign(capacity, kUnmatched);
        queues_.reserve(names);
    }

    void push(const NameKey& key, CityIndex city)
    {
        CityIndex& slot = find(key);
        if (slot == kUnmatched) {
            slot = static_cast<CityIndex>(queues_.size());
            queues_.push_back({key, city, city});
            return;
        }
        Queue& queue = queues_[slot];
        next_[queue.last] = city;
        queue.last = city;
    }

    // The first city queued under key and not taken yet, or kUnmatched.
    CityIndex take(const NameKey& key)
    {
        const CityIndex slot = find(key);
        if (slot == kUnmatched)
            return kUnmatched;
        Queue& queue = queues_[slot];
        const CityIndex city = queue.first;
        if (city != kUnmatched)
            queue.first = next_[city];
        return city;
    }

private:
    struct Queue {
        NameKey key;
        CityIndex first;
        CityIndex last;
    };

    CityIndex& find(const NameKey& key)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
            CityIndex& slot = slots_[i];
            if (slot == kUnmatched || queues_[slot].key == key)
                return slot;
        }
    }

    std::vector<CityIndex> slots_;  // index into queues_, or kUnmatched where free
    std::vector<Queue> queues_;
    std::vector<CityIndex> next_;  // the city queued behind each
};

bool Inside(const EditorState& state, std::int64_t offset, std::int64_t width)
{
    return offset >= 0 && offset <= SaveSize(state) && SaveSize(state) - offset >= width;
}

// Which blocks of the common part hold a byte that differs: only the fields near those need
// marking, so two saves a turn apart cost little more than reading them.
class DifferingBlocks {
public:
    static constexpr std::int64_t kBlock = 64;

    DifferingBlocks(const EditorState& a, const EditorState& b, std::int64_t common)
        : differs_(static_cast<std::size_t>((common + kBlock - 1) / kBlock), false)
    {
        for (std::int64_t from = 0; from < common; from += kBlock) {
            const auto size = static_cast<std::size_t>(std::min(kBlock, common - from));
            differs_[static_cast<std::size_t>(from / kBlock)] = std::memcmp(a.SaveBuf.data() + from,
                                                                            b.SaveBuf.data() + from, size) != 0;
        }
    }

    bool at(std::int64_t offset) const { return differs_[static_cast<std::size_t>(offset / kBlock)]; }

    // Whether a byte of from .. to-1 (clamped to the common part) lies in a block that differs.
    bool within(std::int64_t from, std::int64_t to) const
    {
        const std::int64_t first = std::max<std::int64_t>(from, 0) / kBlock;
        const std::int64_t last = std::min<std::int64_t>((to + kBlock - 1) / kBlock,
                                                         static_cast<std::int64_t>(differs_.size()));
        for (std::int64_t block = first; block < last; ++block) {
            if (differs_[static_cast<std::size_t>(block)])
                return true;
        }
        return false;
    }

private:
    std::vector<bool> differs_;
};

// The bytes of the common part that a known field of either save covers, in every block where
// a byte differs (elsewhere none is asked about).
class KnownBytes {
public:
    KnownBytes(std::int64_t size, const DifferingBlocks& differing)
        : known_(static_cast<std::size_t>(size), 0), differing_(differing)
    {
    }

    void add(const EditorState& state)
    {
        const auto size = static_cast<std::int64_t>(known_.size());
        for (std::int64_t from = 0; from < size; from += DifferingBlocks::kBlock) {
            if (!differing_.at(from))
                continue;
            const std::int64_t to = std::min(from + DifferingBlocks::kBlock, size);
            FieldsIn(state, from, to, [&](const KnownField& field) {
                mark(std::max(field.offset, from), std::min(field.offset + field.width, to));
            });
        }
    }

    bool operator[](std::int64_t offset) const { return known_[static_cast<std::size_t>(offset)] != 0; }

private:
    void mark(std::int64_t from, std::int64_t to)
    {
        std::fill(known_.begin() + from, known_.begin() + to, std::uint8_t{1});
    }

    std::vector<std::uint8_t> known_;
    const DifferingBlocks& differing_;
};

// For each city of a, the city of b at the same position, else the first city of b not yet
// matched with the same name, in file order; kUnmatched where there is none.
std::vector<CityIndex> MatchCities(const EditorState& a, const EditorState& b, std::vector<bool>& matchedInB)
{
    const std::size_t countA = CityCount(a);
    const std::size_t countB = CityCount(b);
    std::vector<CityIndex> match(countA, kUnmatched);
    matchedInB.assign(countB, false);
    std::size_t unmatchedA = countA;
    std::size_t unmatchedB = countB;
    for (std::size_t k = 0, j = 0; k < countA; ++k) {
        while (j < countB && b.CityPos[j] < a.CityPos[k])
            ++j;
        if (j < countB && b.CityPos[j] == a.CityPos[k]) {
            match[k] = static_cast<CityIndex>(j);
            matchedInB[j++] = true;
            --unmatchedA;
            --unmatchedB;
        }
    }
    if (unmatchedA == 0 || unmatchedB == 0)
        return match;

    NameQueues waiting(unmatchedA, countA);
    for (std::size_t k = 0; k < countA; ++k) {
        if (match[k] == kUnmatched)
            waiting.push(KeyOf(CityName(a, k)), static_cast<CityIndex>(k));
    }
    for (std::size_t j = 0; j < countB; ++j) {
        if (matchedInB[j])
            continue;
        const CityIndex k = waiting.take(KeyOf(CityName(b, j)));
        if (k == kUnmatched)
            continue;
        match[k] = static_cast<CityIndex>(j);
        matchedInB[j] = true;
    }
    return match;
}

void CompareDate(const EditorState& a, const EditorState& b, const DifferenceSink& sink)
{
    if (a.LoadedTurn != b.LoadedTurn)
        sink.change({DifferenceKind::Turn, a.Layout.turn, a.LoadedTurn, b.LoadedTurn});
    if (a.LoadedYear != b.LoadedYear)
        sink.change({DifferenceKind::Year, a.Layout.year, a.LoadedYear, b.LoadedYear});
}

void CompareAdvances(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink)
{
    if (a.AdvBase != b.AdvBase)
        sink.change({DifferenceKind::AdvanceTable, a.Layout.advanceCount, a.AdvBase, b.AdvBase});
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto wordA = static_cast<std::uint32_t>(a.AdvValue[static_cast<std::size_t>(number - 1)]);
        const auto wordB = static_cast<std::uint32_t>(b.AdvValue[static_cast<std::size_t>(number - 1)]);
        const std::uint32_t changed = (wordA ^ wordB) & players;
        for (int player = 0; player < 32; ++player) {
            if ((changed >> player & 1u) == 0)
                continue;
            SaveDifference difference{DifferenceKind::Advance, AdvancePosition(a, number), wordA >> player & 1u,
                                      wordB >> player & 1u};
            difference.advance = number;
            difference.player = player;
            sink.change(difference);
        }
    }
}

// A city at the same place in both, with a name as long, whose fields and shown name lie in blocks
// that hold the same bytes: nothing of it can differ, so nothing of it need be read.
bool UnchangedInPlace(const EditorState& a, const EditorState& b, std::size_t k, std::size_t j,
                      const DifferingBlocks& differing)
{
    if (a.CityPos[k] != b.CityPos[j] || CityName(a, k).size() != CityName(b, j).size())
        return false;
    const std::int64_t position = a.CityPos[k];
    return !differing.within(position + a.Layout.cityFieldsFrom(),
                             std::max(position + a.Layout.cityFieldsTo(), ShownNameEnd(a, k)));
}

void CompareCity(const EditorState& a, const EditorState& b, std::size_t k, std::size_t j, const DifferenceSink& sink)
{
    const std::int64_t positionA = a.CityPos[k];
    const std::int64_t positionB = b.CityPos[j];
    SaveDifference difference{DifferenceKind::CityMoved, positionA, positionA, positionB};
    difference.city = k;
    difference.cityInB = j;
    if (positionA != positionB)
        sink.change(difference);
    if (!SameCityName(CityName(a, k), CityName(b, j))) {
        difference.kind = DifferenceKind::CityRenamed;
        difference.offset = difference.before = difference.after = positionA + a.Layout.cityNameDistance;
        sink.change(difference);
    }
    difference.kind = DifferenceKind::CityField;
    for (std::size_t f = 0; f < kCityFieldCount; ++f) {
        const std::int64_t offsetA = CityFieldPosition(a, k, static_cast<CityField>(f));
        const std::int64_t offsetB = CityFieldPosition(b, j, static_cast<CityField>(f));
        if (!Inside(a, offsetA, 4) || !Inside(b, offsetB, 4) ||
            std::memcmp(a.SaveBuf.data() + offsetA, b.SaveBuf.data() + offsetB, 4) == 0)
            continue;
        difference.before = ReadInt32(a, offsetA);
        difference.after = ReadInt32(b, offsetB);
        if (difference.before != difference.after) {
            difference.offset = offsetA;
            difference.field = static_cast<CityField>(f);
            sink.change(difference);
        }
    }
}

void CompareCities(const EditorState& a, const EditorState& b, const DifferingBlocks& differing,
                   const DifferenceSink& sink)
{
    std::vector<bool> matchedInB;
    const std::vector<CityIndex> match = MatchCities(a, b, matchedInB);
    for (std::size_t k = 0; k < match.size(); ++k) {
        if (match[k] != kUnmatched) {
            if (!UnchangedInPlace(a, b, k, match[k], differing))
                CompareCity(a, b, k, match[k], sink);
            continue;
        }
        SaveDifference onlyInA{DifferenceKind::CityOnlyInA, a.CityPos[k]};
        onlyInA.city = k;
        sink.change(onlyInA);
    }
    for (std::size_t j = 0; j < matchedInB.size(); ++j) {
        if (matchedInB[j])
            continue;
        SaveDifference onlyInB{DifferenceKind::CityOnlyInB, b.CityPos[j]};
        onlyInB.city = j;
        sink.change(onlyInB);
    }
}

void CompareUnknownBytes(const EditorState& a, const EditorState& b, const DifferingBlocks& differing,
                         const DifferenceSink& sink)
{
    const std::int64_t common = std::min(SaveSize(a), SaveSize(b));
    KnownBytes known(common, differing);
    known.add(a);
    known.add(b);
    const std::uint8_t* const bytesA = a.SaveBuf.data();
    const std::uint8_t* const bytesB = b.SaveBuf.data();
    std::int64_t start = -1;  // of the range being found
    for (std::int64_t i = 0; i < common;) {
        if (start < 0 && !differing.at(i)) {
            i = (i / DifferingBlocks::kBlock + 1) * DifferingBlocks::kBlock;
            continue;
        }
        const bool unknownChange = bytesA[i] != bytesB[i] && !known[i];
        if (unknownChange && start < 0) {
            start = i;
        } else if (!unknownChange && start >= 0) {
            sink.unknown({start, i - start});
            start = -1;
        }
        ++i;
    }
    if (start >= 0)
        sink.unknown({start, common - start});
}

}  // namespace

bool CompareSaves(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink)
{
    CompareDate(a, b, sink);
    CompareAdvances(a, b, players, sink);
    const DifferingBlocks differing(a, b, std::min(SaveSize(a), SaveSize(b)));
    CompareCities(a, b, differing, sink);
    CompareUnknownBytes(a, b, differing, sink);
    return std::equal(a.SaveBuf.begin(), a.SaveBuf.end(), b.SaveBuf.begin(), b.SaveBuf.end());
}
