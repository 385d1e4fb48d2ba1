/*
 * Lists what differs between two loaded saves and hands each difference to a sink as it is found.
 * Date, advances and cities are compared by meaning, with cities paired by MatchCities even if
 * they moved; the bytes that no known field of either save covers are then compared raw and
 * reported as runs. Offsets refer to save a, except for a city found only in b. The code relies on
 * CityPos being in increasing order, and nothing in either state is changed.
 */
#include "save_diff.h"

#include "advances.h"
#include "calendar.h"
#include "save_image.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

using CityIndex = std::uint32_t;  // a 64 MiB file holds fewer than 2^32 tags
// Also marks the end of a name's queue in MatchCities.
constexpr CityIndex kUnmatched = std::numeric_limits<CityIndex>::max();

// Long names count as equal when their shown part and their full length agree, even if later bytes
// differ. shown is a view, so the name's bytes must outlive the key.
struct NameKey {
    std::string_view shown;  // the first kShownNameBytes bytes
    std::size_t length;
    bool operator==(const NameKey& other) const = default;
};

NameKey KeyOf(std::string_view name)
{
    return {name.substr(0, kShownNameBytes), name.size()};
}

struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const noexcept
    {
        // The length is mixed in because names with the same shown part can differ in length
        // alone.
        return std::hash<std::string_view>{}(key.shown) ^ (key.length * 0x9E3779B97F4A7C15u);
    }
};

bool Inside(const EditorState& state, std::int64_t offset, std::int64_t width)
{
    // Subtracts rather than adding width to offset, so nothing can overflow. In 100 bytes, a field
    // of 4 fits at 96 but not at 97, where 3 are left.
    return offset >= 0 && offset <= SaveSize(state) && SaveSize(state) - offset >= width;
}

// The bytes of the common part that a known field of either save covers.
class KnownBytes {
public:
    // One entry for each byte of the common part, 0 until marked.
    explicit KnownBytes(std::int64_t size) : known_(static_cast<std::size_t>(size), 0) {}

    // Called once for each save; the marks add up, so a byte known in either save counts as known.
    void add(const EditorState& state)
    {
        mark(kTurnOffset, 2);
        mark(kYearOffset, 2);
        mark(kAdvanceCountOffset, 4);
        mark(AdvancePosition(state, 1), 4 * std::int64_t{kAdvanceCount});
        // Names of neighbouring cities overlap in a damaged file: each byte is marked once.
        std::int64_t namesMarkedTo = 0;
        for (std::size_t k = 0; k < CityCount(state); ++k) {
            const std::int64_t position = state.CityPos[k];
            mark(position, static_cast<std::int64_t>(kCityTag.size()));
            for (const CityFieldInfo& field : kCityFields)
                mark(position + field.distance, 4);
            // The shown part of the name and the zero that ends it.
            const std::int64_t nameStart = position + kCityNameDistance;
            // A short name is marked with its zero, 6 bytes for a name of 5; a name that fills
            // kShownNameBytes is cut there and its zero stays unknown.
            const std::int64_t nameEnd =
                nameStart + std::min<std::int64_t>(state.CityNameLen[k] + std::int64_t{1}, kShownNameBytes);
            // If one name covers 100 to 129 and the next starts at 103 and also ends at 129, the
            // second marks nothing. Without this, many tags close together would mark the same
            // bytes over and over. The width may come out zero or negative, which mark ignores.
            const std::int64_t from = std::max(nameStart, namesMarkedTo);
            mark(from, nameEnd - from);
            namesMarkedTo = std::max(namesMarkedTo, nameEnd);
        }
    }

    bool operator[](std::int64_t offset) const { return known_[static_cast<std::size_t>(offset)] != 0; }

private:
    void mark(std::int64_t offset, std::int64_t width)
    {
        // Clips the range to the common part, as a field may begin before the file or run past its
        // end: offset -2 with width 4 marks bytes 0 and 1.
        const std::int64_t from = std::max<std::int64_t>(offset, 0);
        const std::int64_t to = std::min<std::int64_t>(offset + width, static_cast<std::int64_t>(known_.size()));
        if (from < to)
            std::fill(known_.begin() + from, known_.begin() + to, std::uint8_t{1});
    }

    std::vector<std::uint8_t> known_;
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
    // Both lists are in increasing order, so one pass over the two together finds the equal
    // positions. Position goes first so that a renamed city is still matched with itself.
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

    // The unmatched cities of a, queued by name: a list through next from first to last.
    struct Queue {
        // The next city to hand out, or kUnmatched once the queue is used up.
        CityIndex first;
        CityIndex last;
    };
    std::unordered_map<NameKey, Queue, NameKeyHash> waiting;
    waiting.reserve(unmatchedA);
    // One array serves all the queues, as a city waits in one at most. If cities 2, 5 and 9 of a
    // share a name, first is 2, next[2] is 5, next[5] is 9 and next[9] stays kUnmatched.
    std::vector<CityIndex> next(countA, kUnmatched);
    for (std::size_t k = 0; k < countA; ++k) {
        if (match[k] != kUnmatched)
            continue;
        const auto city = static_cast<CityIndex>(k);
        const auto [queue, added] = waiting.try_emplace(KeyOf(CityName(a, k)), Queue{city, city});
        if (!added) {
            if (queue->second.first == kUnmatched)
                queue->second.first = city;
            else
                next[queue->second.last] = city;
            queue->second.last = city;
        }
    }
    for (std::size_t j = 0; j < countB; ++j) {
        if (matchedInB[j])
            continue;
        const auto queue = waiting.find(KeyOf(CityName(b, j)));
        if (queue == waiting.end() || queue->second.first == kUnmatched)
            continue;
        const CityIndex k = queue->second.first;
        // Takes the front city off, so that each city of a is given away once. In the example
        // above, the first free city of that name in b gets 2, the second gets 5.
        queue->second.first = next[k];
        match[k] = static_cast<CityIndex>(j);
        matchedInB[j] = true;
    }
    return match;
}

void CompareDate(const EditorState& a, const EditorState& b, const DifferenceSink& sink)
{
    if (a.LoadedTurn != b.LoadedTurn)
        sink.change({DifferenceKind::Turn, kTurnOffset, a.LoadedTurn, b.LoadedTurn});
    if (a.LoadedYear != b.LoadedYear)
        sink.change({DifferenceKind::Year, kYearOffset, a.LoadedYear, b.LoadedYear});
}

void CompareAdvances(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink)
{
    // Reported apart from the advances, which are compared by number below and so still pair up
    // when the two tables start at different places.
    if (a.AdvBase != b.AdvBase)
        sink.change({DifferenceKind::AdvanceTable, kAdvanceCountOffset, a.AdvBase, b.AdvBase});
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto wordA = static_cast<std::uint32_t>(a.AdvValue[static_cast<std::size_t>(number - 1)]);
        const auto wordB = static_cast<std::uint32_t>(b.AdvValue[static_cast<std::size_t>(number - 1)]);
        // Each word holds one bit per player. With 0101 in a, 0110 in b and players 0011, changed
        // is 0011: player 0 went from 1 to 0 and player 1 from 0 to 1. Players outside the mask
        // are left out here, and also from the unknown bytes, as KnownBytes marks the whole table.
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

void CompareCity(const EditorState& a, const EditorState& b, std::size_t k, std::size_t j, const DifferenceSink& sink)
{
    const std::int64_t positionA = a.CityPos[k];
    const std::int64_t positionB = b.CityPos[j];
    // One object serves all the reports for this pair: the city numbers stay, while kind, offset
    // and values are overwritten before each later report.
    SaveDifference difference{DifferenceKind::CityMoved, positionA, positionA, positionB};
    difference.city = k;
    difference.cityInB = j;
    if (positionA != positionB)
        sink.change(difference);
    if (!SameCityName(CityName(a, k), CityName(b, j))) {
        difference.kind = DifferenceKind::CityRenamed;
        // before and after carry no text here; the names are to be looked up through city and
        // cityInB.
        difference.offset = difference.before = difference.after = positionA + kCityNameDistance;
        sink.change(difference);
    }
    difference.kind = DifferenceKind::CityField;
    for (std::size_t f = 0; f < kCityFieldCount; ++f) {
        const std::int64_t offsetA = positionA + kCityFields[f].distance;
        const std::int64_t offsetB = positionB + kCityFields[f].distance;
        // A tag near the end of a file can have fields that lie outside it; these are skipped, as
        // there is nothing to compare in one of the saves.
        if (!Inside(a, offsetA, 4) || !Inside(b, offsetB, 4))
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

void CompareCities(const EditorState& a, const EditorState& b, const DifferenceSink& sink)
{
    std::vector<bool> matchedInB;
    const std::vector<CityIndex> match = MatchCities(a, b, matchedInB);
    for (std::size_t k = 0; k < match.size(); ++k) {
        if (match[k] != kUnmatched) {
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
        // The offset is one in b here, as a has no such city.
        SaveDifference onlyInB{DifferenceKind::CityOnlyInB, b.CityPos[j]};
        onlyInB.city = j;
        sink.change(onlyInB);
    }
}

void CompareUnknownBytes(const EditorState& a, const EditorState& b, const DifferenceSink& sink)
{
    // Bytes past the end of the shorter save are not reported; they show only in the result of
    // CompareSaves.
    const std::int64_t common = std::min(SaveSize(a), SaveSize(b));
    KnownBytes known(common);
    known.add(a);
    known.add(b);
    const std::uint8_t* const bytesA = a.SaveBuf.data();
    const std::uint8_t* const bytesB = b.SaveBuf.data();
    const auto unknownChange = [&](std::int64_t i) { return bytesA[i] != bytesB[i] && !known[i]; };
    for (std::int64_t i = 0; i < common; ++i) {
        if (!unknownChange(i))
            continue;
        const std::int64_t start = i;
        // A run ends at a byte that is equal or known. If bytes 10, 11 and 13 differ, the sink
        // gets {10, 2} and {13, 1}. The outer loop then steps over the byte that ended the run,
        // which needs no report.
        while (i < common && unknownChange(i))
            ++i;
        sink.unknown({start, i - start});
    }
}

}  // namespace

// Shares its key with MatchCities, so cities paired by name are never reported as renamed.
bool SameCityName(std::string_view a, std::string_view b)
{
    return KeyOf(a) == KeyOf(b);
}

bool CompareSaves(const EditorState& a, const EditorState& b, std::uint32_t players, const DifferenceSink& sink)
{
    CompareDate(a, b, sink);
    CompareAdvances(a, b, players, sink);
    CompareCities(a, b, sink);
    CompareUnknownBytes(a, b, sink);
    // Compares all bytes and both lengths, so it can be false although the sink received nothing,
    // as when only a player outside the mask or the tail of the longer save differs.
    return std::equal(a.SaveBuf.begin(), a.SaveBuf.end(), b.SaveBuf.begin(), b.SaveBuf.end());
}
