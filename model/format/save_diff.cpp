#include "save_diff.h"

#include "advances.h"
#include "known_fields.h"
#include "save_image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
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

// Cities queued by name in file order, each as a number below cities, in a table of open
// addressing: a million names cost a few flat arrays, not a million allocations. All pushes come
// before the first take.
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

// Which blocks of the common part hold a byte that differs, counted so that any stretch of them
// is asked about at once: only the fields near those need reading, so two saves a turn apart cost
// little more than reading them.
class DifferingBlocks {
public:
    static constexpr std::int64_t kBlock = 64;

    DifferingBlocks(const EditorState& a, const EditorState& b, std::int64_t common)
        : common_(common), before_(static_cast<std::size_t>((common + kBlock - 1) / kBlock) + 1, 0)
    {
        std::uint32_t count = 0;
        for (std::int64_t from = 0; from < common; from += kBlock) {
            const auto size = static_cast<std::size_t>(std::min(kBlock, common - from));
            if (std::memcmp(a.SaveBuf.data() + from, b.SaveBuf.data() + from, size) != 0)
                ++count;
            before_[static_cast<std::size_t>(from / kBlock) + 1] = count;
        }
    }

    std::int64_t common() const { return common_; }
    std::int64_t blocks() const { return static_cast<std::int64_t>(before_.size()) - 1; }
    bool none() const { return before_.back() == 0; }
    bool at(std::int64_t block) const
    {
        return before_[static_cast<std::size_t>(block) + 1] != before_[static_cast<std::size_t>(block)];
    }

    // Whether a byte of from .. to-1 (clamped to the common part) lies in a block that differs.
    bool within(std::int64_t from, std::int64_t to) const
    {
        const std::int64_t first = std::max<std::int64_t>(from, 0) / kBlock;
        const std::int64_t last = std::min<std::int64_t>((to + kBlock - 1) / kBlock, blocks());
        return first < last && before_[static_cast<std::size_t>(last)] != before_[static_cast<std::size_t>(first)];
    }

private:
    std::int64_t common_;
    std::vector<std::uint32_t> before_;  // the differing blocks before each block, and in all at the end
};

// The matches by name, among the cities that no city of the other save has at their position
// (A's and B's "unplaced" cities, in file order). The first inOrder of A's were matched with
// B's of the same rank, the rest with the help of NameQueues.
struct NameMatches {
    std::vector<CityIndex> unplacedA;
    std::vector<CityIndex> unplacedB;
    std::size_t inOrder = 0;
    std::vector<CityIndex> rest;     // for A's unplaced from inOrder on: the city of B, or kUnmatched
    std::vector<bool> restTakenInB;  // for B's unplaced from inOrder on

    // The city of B matched with A's unplaced city of rank i, or kUnmatched.
    CityIndex ofA(std::size_t i) const { return i < inOrder ? unplacedB[i] : rest[i - inOrder]; }
    bool takenInB(std::size_t r) const { return r < inOrder || restTakenInB[r - inOrder]; }
};

// The cities of mine that no city of other has at the same position, in file order.
std::vector<CityIndex> Unplaced(const std::vector<std::int32_t>& mine, const std::vector<std::int32_t>& other)
{
    std::vector<CityIndex> unplaced;
    unplaced.reserve(mine.size());  // pages that no city fills are never touched
    for (std::size_t k = 0, j = 0; k < mine.size(); ++k) {
        while (j < other.size() && other[j] < mine[k])
            ++j;
        if (j == other.size() || other[j] != mine[k])
            unplaced.push_back(static_cast<CityIndex>(k));
    }
    return unplaced;
}

// For each unplaced city of a, the first unplaced city of b not yet matched with the same name, in
// file order. Where both lists begin with the same names in the same order (every city moved by
// the same bytes, say), those pair off rank by rank, as the queues would pair them, without a
// table: each name's n-th city in one list meets the same name's n-th in the other.
NameMatches MatchByName(const EditorState& a, const EditorState& b)
{
    NameMatches matches;
    matches.unplacedA = Unplaced(a.CityPos, b.CityPos);
    matches.unplacedB = Unplaced(b.CityPos, a.CityPos);
    const std::vector<CityIndex>& inA = matches.unplacedA;
    const std::vector<CityIndex>& inB = matches.unplacedB;
    std::size_t& i = matches.inOrder;
    while (i < inA.size() && i < inB.size() && SameCityName(CityName(a, inA[i]), CityName(b, inB[i])))
        ++i;
    const std::size_t restA = inA.size() - i;
    const std::size_t restB = inB.size() - i;
    matches.rest.assign(restA, kUnmatched);
    matches.restTakenInB.assign(restB, false);
    if (restA == 0 || restB == 0)
        return matches;

    NameQueues waiting(restA, restA);
    for (std::size_t r = 0; r < restA; ++r)
        waiting.push(KeyOf(CityName(a, inA[i + r])), static_cast<CityIndex>(r));
    for (std::size_t r = 0; r < restB; ++r) {
        const CityIndex rank = waiting.take(KeyOf(CityName(b, inB[i + r])));
        if (rank == kUnmatched)
            continue;
        matches.rest[rank] = inB[i + r];
        matches.restTakenInB[r] = true;
    }
    return matches;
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

// The cities of both saves, matched and compared in A's order. Equal bytes are compared as bytes
// before anything is decoded: a city in place among unchanged blocks, or one that moved with all
// its fields, costs a look at its name's length or one memcmp.
class CityComparison {
public:
    CityComparison(const EditorState& a, const EditorState& b, const DifferingBlocks& differing,
                   const DifferenceSink& sink)
        : a_(a),
          b_(b),
          differing_(differing),
          sink_(sink),
          fieldsFrom_(a.Layout.cityFieldsFrom()),
          fieldsWidth_(a.Layout.cityFieldsTo() - fieldsFrom_),
          sameShape_(a.Layout.cityFieldDistance == b.Layout.cityFieldDistance &&
                     a.Layout.cityNameDistance == b.Layout.cityNameDistance)
    {
    }

    void run()
    {
        const NameMatches byName = MatchByName(a_, b_);
        const std::size_t countB = CityCount(b_);
        for (std::size_t k = 0, j = 0, i = 0; k < CityCount(a_); ++k) {
            if (i < byName.unplacedA.size() && byName.unplacedA[i] == k) {
                const CityIndex match = byName.ofA(i++);
                if (match != kUnmatched) {
                    compare(k, match, true);
                    continue;
                }
                SaveDifference onlyInA{DifferenceKind::CityOnlyInA, a_.CityPos[k]};
                onlyInA.city = k;
                sink_.change(onlyInA);
                continue;
            }
            while (j < countB && b_.CityPos[j] < a_.CityPos[k])
                ++j;
            if (!unchangedInPlace(k, j))
                compare(k, j, false);
        }
        for (std::size_t r = 0; r < byName.unplacedB.size(); ++r) {
            if (byName.takenInB(r))
                continue;
            SaveDifference onlyInB{DifferenceKind::CityOnlyInB, b_.CityPos[byName.unplacedB[r]]};
            onlyInB.city = byName.unplacedB[r];
            sink_.change(onlyInB);
        }
    }

private:
    // City k of A and j of B at the same position, with every byte of its fields and of its name,
    // up to where its zero must lie, in blocks that hold the same bytes: nothing of it can differ
    // but the length of a name longer than any face shows.
    bool unchangedInPlace(std::size_t k, std::size_t j) const
    {
        const std::int64_t position = a_.CityPos[k];
        const std::int64_t nameReach = position + a_.Layout.cityNameDistance + std::int64_t{kShownNameBytes} + 1;
        const std::int64_t end = std::max(position + fieldsFrom_ + fieldsWidth_, nameReach);
        if (!sameShape_ || end > differing_.common() || differing_.within(position + fieldsFrom_, end))
            return false;
        const std::size_t length = CityName(a_, k).size();
        return length <= kShownNameBytes || CityName(b_, j).size() == length;
    }

    // Whether the fields of city k of A hold the same bytes as those of city j of B, all inside
    // both files.
    bool sameFieldBytes(std::int64_t positionA, std::int64_t positionB) const
    {
        const std::int64_t fromA = positionA + fieldsFrom_;
        const std::int64_t fromB = positionB + fieldsFrom_;
        return sameShape_ && Inside(a_, fromA, fieldsWidth_) && Inside(b_, fromB, fieldsWidth_) &&
               std::memcmp(a_.SaveBuf.data() + fromA, b_.SaveBuf.data() + fromB,
                           static_cast<std::size_t>(fieldsWidth_)) == 0;
    }

    // sameName: matched by name, so known to have the same one.
    void compare(std::size_t k, std::size_t j, bool sameName)
    {
        const std::int64_t positionA = a_.CityPos[k];
        const std::int64_t positionB = b_.CityPos[j];
        SaveDifference difference{DifferenceKind::CityMoved, positionA, positionA, positionB};
        difference.city = k;
        difference.cityInB = j;
        if (positionA != positionB)
            sink_.change(difference);
        if (!sameName && !SameCityName(CityName(a_, k), CityName(b_, j))) {
            difference.kind = DifferenceKind::CityRenamed;
            difference.offset = difference.before = difference.after = positionA + a_.Layout.cityNameDistance;
            sink_.change(difference);
        }
        if (sameFieldBytes(positionA, positionB))
            return;
        difference.kind = DifferenceKind::CityField;
        for (std::size_t f = 0; f < kCityFieldCount; ++f) {
            const std::int64_t offsetA = positionA + a_.Layout.cityFieldDistance[f];
            const std::int64_t offsetB = positionB + b_.Layout.cityFieldDistance[f];
            if (!Inside(a_, offsetA, 4) || !Inside(b_, offsetB, 4) ||
                std::memcmp(a_.SaveBuf.data() + offsetA, b_.SaveBuf.data() + offsetB, 4) == 0)
                continue;
            difference.before = ReadInt32(a_, offsetA);
            difference.after = ReadInt32(b_, offsetB);
            difference.offset = offsetA;
            difference.field = static_cast<CityField>(f);
            sink_.change(difference);
        }
    }

    const EditorState& a_;
    const EditorState& b_;
    const DifferingBlocks& differing_;
    const DifferenceSink& sink_;
    std::int64_t fieldsFrom_;
    std::int64_t fieldsWidth_;
    bool sameShape_;
};

// The bytes of a stretch of differing blocks that differ and that no known field of either save
// covers, one bit a byte. A save's fields are asked for once for the stretch (FieldsIn), so each
// is visited about once; B's only where A's left a byte unexplained (A's cities cover B's when
// they merely moved).
class UnknownBits {
public:
    static_assert(DifferingBlocks::kBlock == 64, "a block's bytes are one word's bits");
    static constexpr std::int64_t kBlock = DifferingBlocks::kBlock;
    static constexpr std::int64_t kStretchBlocks = 4096;

    // The differing bytes of from .. to-1, from a block's start, none explained yet.
    void start(const EditorState& a, const EditorState& b, std::int64_t from, std::int64_t to)
    {
        from_ = from;
        bits_.assign(static_cast<std::size_t>((to - from + kBlock - 1) / kBlock), 0);
        for (std::size_t block = 0; block < bits_.size(); ++block) {
            const std::int64_t at = from + static_cast<std::int64_t>(block) * kBlock;
            for (std::int64_t i = 0, size = std::min(kBlock, to - at); i < size; ++i)
                bits_[block] |= std::uint64_t{a.SaveBuf[static_cast<std::size_t>(at + i)] !=
                                              b.SaveBuf[static_cast<std::size_t>(at + i)]}
                                << i;
        }
    }

    // Clears the bits of from .. to-1 (inside the stretch) that a known field of state covers.
    void explain(const EditorState& state, std::int64_t from, std::int64_t to)
    {
        // Overlapping names (in a damaged file each runs to the next zero) are cleared from where
        // those before them ended, while they come in the order they start in.
        std::int64_t namesStartedBy = from;
        std::int64_t namesEnd = from;
        FieldsIn(state, from, to, [&](const KnownField& field) {
            std::int64_t start = std::max(field.offset, from);
            const std::int64_t end = std::min(field.offset + field.width, to);
            if (field.kind == FieldKind::CityName) {
                if (field.offset >= namesStartedBy)
                    start = std::max(start, namesEnd);
                namesStartedBy = std::max(namesStartedBy, field.offset);
                namesEnd = std::max(namesEnd, end);
            }
            clear(start, end);
        });
    }

    // From the first block with a bit left to the end of the last; empty where none is.
    std::pair<std::int64_t, std::int64_t> left() const
    {
        const auto isSet = [](std::uint64_t bits) { return bits != 0; };
        const auto first = std::find_if(bits_.begin(), bits_.end(), isSet);
        if (first == bits_.end())
            return {from_, from_};
        const auto last = std::find_if(bits_.rbegin(), bits_.rend(), isSet).base();
        return {from_ + (first - bits_.begin()) * kBlock, from_ + (last - bits_.begin()) * kBlock};
    }

    // The bits of the block that starts at offset.
    std::uint64_t at(std::int64_t offset) const { return bits_[static_cast<std::size_t>((offset - from_) / kBlock)]; }

private:
    // Clears the bits of start .. end-1, which lie in the stretch.
    void clear(std::int64_t start, std::int64_t end)
    {
        if (start >= end)
            return;
        const auto first = static_cast<std::uint64_t>(start - from_);
        const auto last = static_cast<std::uint64_t>(end - 1 - from_);
        const std::uint64_t fromFirst = ~std::uint64_t{0} << (first % 64);
        const std::uint64_t upToLast = ~std::uint64_t{0} >> (63 - last % 64);
        std::size_t block = first / 64;
        if (block == last / 64) {
            bits_[block] &= ~(fromFirst & upToLast);
            return;
        }
        bits_[block] &= ~fromFirst;
        while (++block < last / 64)
            bits_[block] = 0;
        bits_[block] &= ~upToLast;
    }

    std::int64_t from_ = 0;
    std::vector<std::uint64_t> bits_;
};

void CompareUnknownBytes(const EditorState& a, const EditorState& b, const DifferingBlocks& differing,
                         const DifferenceSink& sink)
{
    constexpr std::int64_t kBlock = DifferingBlocks::kBlock;
    const std::int64_t common = differing.common();
    UnknownBits unknown;
    std::int64_t start = -1;  // of the range being found
    const auto close = [&](std::int64_t end) {
        if (start >= 0)
            sink.unknown({start, end - start});
        start = -1;
    };
    for (std::int64_t block = 0; block < differing.blocks();) {
        if (!differing.at(block)) {
            close(block * kBlock);
            ++block;
            continue;
        }
        std::int64_t last = block + 1;
        while (last < differing.blocks() && last - block < UnknownBits::kStretchBlocks && differing.at(last))
            ++last;
        const std::int64_t stretchEnd = std::min(last * kBlock, common);
        unknown.start(a, b, block * kBlock, stretchEnd);
        unknown.explain(a, block * kBlock, stretchEnd);
        if (const auto [from, to] = unknown.left(); from < to)
            unknown.explain(b, from, std::min(to, stretchEnd));
        for (; block < last; ++block) {
            const std::int64_t from = block * kBlock;
            const std::int64_t size = std::min(kBlock, common - from);
            const std::uint64_t bits = unknown.at(from);
            // Each run of set bits starts the range being found or goes on with it; the first
            // clear bit after it ends it.
            for (std::int64_t i = 0; i < size;) {
                const std::uint64_t rest = bits >> i;
                if ((rest & 1u) != 0) {
                    if (start < 0)
                        start = from + i;
                    i += std::countr_one(rest);
                } else {
                    close(from + i);
                    i += std::countr_zero(rest);
                }
            }
        }
    }
    close(common);
}

}  // namespace

bool CompareSaves(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink)
{
    CompareDate(a, b, sink);
    CompareAdvances(a, b, players, sink);
    const DifferingBlocks differing(a, b, std::min(SaveSize(a), SaveSize(b)));
    CityComparison(a, b, differing, sink).run();
    CompareUnknownBytes(a, b, differing, sink);
    return SaveSize(a) == SaveSize(b) && differing.none();
}
