// Fuzz target: CompareSaves of a save image in memory against a copy edited as the input's first
// bytes ask: through the model (city fields, turn or date, advances of any player), then byte by
// byte, then cut short or lengthened. Both load from memory. The differences CompareSaves hands
// over, in their order, and its ranges of unknown bytes are exactly those a slow comparison written
// out from the rules finds; edits made only through the model leave no unknown bytes; the saves
// are the same exactly when their bytes are. o3save diff's text or JSON of that comparison, as the
// input picks, holds a line for each difference shown and a few more, none longer than three shown
// names, and the JSON parses and counts the same differences.
#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "diff_command.h"
#include "flat_json.h"
#include "fuzz_support.h"
#include "naive_save.h"
#include "save_diff.h"
#include "save_image.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Takes bytes from the front of the input; zeros once it is used up.
class EditBytes {
public:
    EditBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next()
    {
        if (used_ == size_)
            return 0;
        return data_[used_++];
    }
    std::uint32_t next16()
    {
        const std::uint32_t low = next();
        return low | std::uint32_t{next()} << 8;
    }
    std::uint32_t next32()
    {
        const std::uint32_t low = next16();
        return low | next16() << 16;
    }
    std::size_t used() const { return used_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

struct CityFieldEdit {
    std::size_t city;
    std::size_t field;
    std::int32_t value;
};

struct ByteEdit {
    std::size_t offset;
    std::uint8_t value;
};

// What the input's first bytes ask for.
struct Edits {
    bool setTurn = false;
    bool resetDate = false;
    bool allPlayers = false;  // o3save diff --all-players
    bool json = false;        // o3save diff --json
    int lengthChange = 0;     // 0: none, 1: cut short, 2: lengthened
    std::int32_t turn = 0;
    std::uint32_t players = 0;                  // whose advances CompareSaves compares
    std::vector<std::pair<int, int>> advances;  // number, player: the bit turned over
    std::vector<CityFieldEdit> cities;
    std::vector<ByteEdit> bytes;
    std::size_t length = 0;  // bytes cut or added
};

Edits ReadEdits(EditBytes& in)
{
    Edits edits;
    const std::uint8_t flags = in.next();
    edits.setTurn = flags & 1u;
    edits.resetDate = flags & 2u;
    edits.allPlayers = flags & 4u;
    edits.json = flags & 0x20u;
    edits.lengthChange = flags >> 3 & 3;
    edits.turn = static_cast<std::int32_t>(in.next16() % 640);  // out of range too
    edits.players = in.next32();
    for (int i = in.next() % 9; i > 0; --i) {
        const int number = in.next() % kAdvanceCount + 1;
        edits.advances.emplace_back(number, in.next() % (kLastPlayer + 1));
    }
    for (int i = in.next() % 9; i > 0; --i) {
        const std::size_t city = in.next16();
        const std::size_t field = in.next() % kCityFieldCount;
        edits.cities.push_back({city, field, static_cast<std::int32_t>(in.next32())});
    }
    for (int i = in.next() % 9; i > 0; --i) {
        const std::size_t offset = in.next16();
        edits.bytes.push_back({offset, in.next()});
    }
    edits.length = in.next();
    return edits;
}

// The loaded save a, edited through the model as edits ask.
ImageBytes EditedThroughTheModel(const EditorState& a, const Edits& edits)
{
    EditorState edited = a;
    for (const CityFieldEdit& edit : edits.cities) {
        if (CityCount(edited) == 0)
            break;
        const std::size_t k = edit.city % CityCount(edited);
        try {
            CityValues values = CityValuesOf(edited, k);
            values[edit.field] = edit.value;
            ApplyCityValues(edited, k, values);
        } catch (const FileError&) {
            // a city with a field outside the image: the window refuses it too
        }
    }
    if (edits.setTurn)
        SetTurn(edited, edits.turn);
    if (edits.resetDate)
        ResetDate(edited);
    for (const auto& [number, player] : edits.advances) {
        SelectPlayer(edited, player);
        const auto word = static_cast<std::uint32_t>(ReadInt32(edited, AdvancePosition(edited, number)));
        SetAdvanceKnown(edited, number, (word >> player & 1u) == 0);
    }
    return std::move(edited.SaveBuf);
}

// The same byte by byte and in length.
void EditBytesAndLength(ImageBytes& image, const Edits& edits)
{
    for (const ByteEdit& edit : edits.bytes) {
        if (!image.empty())
            image[edit.offset % image.size()] = edit.value;
    }
    const std::size_t length = std::min(edits.length, image.size());
    if (edits.lengthChange == 1)
        image.resize(image.size() - length);
    else if (edits.lengthChange == 2)
        image.insert(image.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
}

// What CompareSaves hands over.
struct Differences {
    std::vector<SaveDifference> changes;
    std::vector<ByteRange> unknown;
};

bool Same(const SaveDifference& x, const SaveDifference& y)
{
    return x.kind == y.kind && x.offset == y.offset && x.before == y.before && x.after == y.after &&
           x.advance == y.advance && x.player == y.player && x.city == y.city && x.cityInB == y.cityInB &&
           x.field == y.field;
}

bool Same(const Differences& x, const Differences& y)
{
    const auto sameRange = [](const ByteRange& r, const ByteRange& s) {
        return r.offset == s.offset && r.length == s.length;
    };
    return std::equal(x.changes.begin(), x.changes.end(), y.changes.begin(), y.changes.end(),
                      [](const SaveDifference& c, const SaveDifference& d) { return Same(c, d); }) &&
           std::equal(x.unknown.begin(), x.unknown.end(), y.unknown.begin(), y.unknown.end(), sameRange);
}

SaveDifference Difference(DifferenceKind kind, std::int64_t offset, std::int64_t before, std::int64_t after)
{
    SaveDifference difference;
    difference.kind = kind;
    difference.offset = offset;
    difference.before = before;
    difference.after = after;
    return difference;
}

// For each city of A, the city of B it is matched with, or -1: the one at the same position,
// else, for B's cities in file order, A's first city of the same name not matched yet.
std::vector<std::int64_t> MatchedCities(ImageView a, ImageView b, const std::vector<std::int32_t>& tagsA,
                                        const std::vector<std::int32_t>& tagsB, std::vector<bool>& matchedInB)
{
    std::vector<std::int64_t> match(tagsA.size(), -1);
    matchedInB.assign(tagsB.size(), false);
    for (std::size_t k = 0; k < tagsA.size(); ++k) {
        // The tags are in file order.
        const auto found = std::lower_bound(tagsB.begin(), tagsB.end(), tagsA[k]);
        if (found != tagsB.end() && *found == tagsA[k]) {
            const auto j = static_cast<std::size_t>(found - tagsB.begin());
            match[k] = static_cast<std::int64_t>(j);
            matchedInB[j] = true;
        }
    }
    for (std::size_t j = 0; j < tagsB.size(); ++j) {
        if (matchedInB[j])
            continue;
        for (std::size_t k = 0; k < tagsA.size(); ++k) {
            if (match[k] < 0 && SameName(NameAt(a, tagsA[k]), NameAt(b, tagsB[j]))) {
                match[k] = static_cast<std::int64_t>(j);
                matchedInB[j] = true;
                break;
            }
        }
    }
    return match;
}

// The differences of images a and b, every player's, the slow way.
Differences SlowComparison(ImageView a, ImageView b)
{
    Differences found;
    std::vector<SaveDifference>& changes = found.changes;
    if (ValueAt(a, kTurnAt, 2) != ValueAt(b, kTurnAt, 2))
        changes.push_back(Difference(DifferenceKind::Turn, kTurnAt, ValueAt(a, kTurnAt, 2), ValueAt(b, kTurnAt, 2)));
    if (ValueAt(a, kYearAt, 2) != ValueAt(b, kYearAt, 2))
        changes.push_back(Difference(DifferenceKind::Year, kYearAt, ValueAt(a, kYearAt, 2), ValueAt(b, kYearAt, 2)));
    const std::int64_t baseA = AdvanceBaseOf(a);
    const std::int64_t baseB = AdvanceBaseOf(b);
    if (baseA != baseB)
        changes.push_back(Difference(DifferenceKind::AdvanceTable, kAdvanceCountAt, baseA, baseB));
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto wordA = static_cast<std::uint32_t>(ValueAt(a, AdvanceWordOf(a, number), 4));
        const auto wordB = static_cast<std::uint32_t>(ValueAt(b, AdvanceWordOf(b, number), 4));
        for (int player = 0; player <= kLastPlayer; ++player) {
            const std::uint32_t knownA = wordA >> player & 1u;
            const std::uint32_t knownB = wordB >> player & 1u;
            if (knownA == knownB)
                continue;
            SaveDifference difference = Difference(DifferenceKind::Advance, AdvanceWordOf(a, number), knownA, knownB);
            difference.advance = number;
            difference.player = player;
            changes.push_back(difference);
        }
    }

    const std::vector<std::int32_t> tagsA = TagsOf(a);
    const std::vector<std::int32_t> tagsB = TagsOf(b);
    std::vector<bool> matchedInB;
    const std::vector<std::int64_t> match = MatchedCities(a, b, tagsA, tagsB, matchedInB);
    for (std::size_t k = 0; k < tagsA.size(); ++k) {
        const std::int64_t positionA = tagsA[k];
        if (match[k] < 0) {
            SaveDifference onlyInA = Difference(DifferenceKind::CityOnlyInA, positionA, 0, 0);
            onlyInA.city = k;
            changes.push_back(onlyInA);
            continue;
        }
        const auto j = static_cast<std::size_t>(match[k]);
        const std::int64_t positionB = tagsB[j];
        SaveDifference difference = Difference(DifferenceKind::CityMoved, positionA, positionA, positionB);
        difference.city = k;
        difference.cityInB = j;
        if (positionA != positionB)
            changes.push_back(difference);
        if (!SameName(NameAt(a, positionA), NameAt(b, positionB))) {
            difference.kind = DifferenceKind::CityRenamed;
            difference.offset = difference.before = difference.after = positionA + kNameBehindTag;
            changes.push_back(difference);
        }
        difference.kind = DifferenceKind::CityField;
        for (std::size_t f = 0; f < kCityFieldDistances.size(); ++f) {
            const std::int64_t offsetA = positionA + kCityFieldDistances[f];
            const std::int64_t offsetB = positionB + kCityFieldDistances[f];
            if (!Holds(a, offsetA, 4) || !Holds(b, offsetB, 4) || ValueAt(a, offsetA, 4) == ValueAt(b, offsetB, 4))
                continue;
            difference.offset = offsetA;
            difference.before = ValueAt(a, offsetA, 4);
            difference.after = ValueAt(b, offsetB, 4);
            difference.field = static_cast<CityField>(f);
            changes.push_back(difference);
        }
    }
    for (std::size_t j = 0; j < tagsB.size(); ++j) {
        if (matchedInB[j])
            continue;
        SaveDifference onlyInB = Difference(DifferenceKind::CityOnlyInB, tagsB[j], 0, 0);
        onlyInB.city = j;
        changes.push_back(onlyInB);
    }

    // The bytes known in either save: turn, year, the advance count and table, and each city's
    // tag, fields, and shown name with the zero that ends it.
    const std::size_t common = std::min(a.size(), b.size());
    std::vector<std::uint8_t> known(common, 0);
    const auto mark = [&](std::int64_t offset, std::int64_t width) {
        const std::int64_t from = std::max<std::int64_t>(offset, 0);
        const std::int64_t to = std::min(offset + width, static_cast<std::int64_t>(common));
        if (from < to)
            std::fill(known.begin() + from, known.begin() + to, std::uint8_t{1});
    };
    for (const auto& [image, tags] : {std::pair{a, &tagsA}, std::pair{b, &tagsB}}) {
        mark(kTurnAt, 2);
        mark(kYearAt, 2);
        mark(kAdvanceCountAt, 4);
        mark(AdvanceWordOf(image, 1), std::int64_t{4} * kAdvanceCount);
        for (const std::int32_t position : *tags) {
            mark(position, sizeof kTagBytes);
            for (const int distance : kCityFieldDistances)
                mark(position + distance, 4);
            const std::int64_t nameLength = static_cast<std::int64_t>(NameAt(image, position).size());
            mark(position + kNameBehindTag, std::min<std::int64_t>(nameLength + 1, kNameBytesShown));
        }
    }
    for (std::size_t i = 0; i < common;) {
        if (a[i] == b[i] || known[i]) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < common && a[i] != b[i] && !known[i])
            ++i;
        found.unknown.push_back({static_cast<std::int64_t>(start), static_cast<std::int64_t>(i - start)});
    }
    return found;
}

// A line of o3save diff: at most three names of kNameBytesShown bytes, each byte escaped in at
// most six characters, and the rest of the line.
constexpr std::size_t kLongestLine = 3 * kNameBytesShown * 6 + 512;
constexpr std::size_t kLinesBesides = 16;

// How many of the differences o3save diff shows as changes, and how many lines it may print.
std::size_t ShownChanges(const Differences& differences, bool allPlayers)
{
    std::size_t shown = 0;
    for (const SaveDifference& difference : differences.changes)
        shown += allPlayers || difference.kind != DifferenceKind::Advance || difference.player == kDefaultPlayer;
    return shown;
}

void CheckDiffOutput(const std::string& text, bool json, const Differences& differences, std::size_t shown, bool same,
                     std::size_t lines)
{
    Require(LinesWithin(text, lines, kLongestLine), "diff prints a line of bounded length a difference");
    if (!json)
        return;
    std::size_t changes = 0;
    std::size_t ranges = 0;
    nlohmann::json hidden;
    nlohmann::json sameSaid;
    FlatJsonReader document;
    document.keepFields = false;
    document.member = [&](const std::string& key, const nlohmann::json& value) {
        if (key == "hidden_advance_changes")
            hidden = value;
        else if (key == "same")
            sameSaid = value;
    };
    document.object = [&](const std::string& key, std::size_t, const FlatJsonReader::Fields&) {
        changes += key == "changes";
        ranges += key == "unknown";
    };
    Require(document.read(text), "diff's JSON parses");
    Require(changes == shown && ranges == differences.unknown.size() && hidden == differences.changes.size() - shown &&
                sameSaid == same,
            "diff's JSON holds every difference shown");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    EditBytes in(data, size);
    const Edits edits = ReadEdits(in);
    const std::uint8_t* const save = data + in.used();
    const std::size_t saveSize = size - in.used();

    EditorState a;
    if (!LoadInMemory(a, save, saveSize))
        return 0;
    ImageBytes edited = EditedThroughTheModel(a, edits);
    const bool onlyTheModel = edits.bytes.empty() && edits.lengthChange == 0;
    EditBytesAndLength(edited, edits);
    EditorState b;
    if (!LoadInMemory(b, std::move(edited)))
        return 0;

    const ImageView imageA(a.SaveBuf.data(), a.SaveBuf.size());
    const ImageView imageB(b.SaveBuf.data(), b.SaveBuf.size());
    Differences asked = SlowComparison(imageA, imageB);
    std::erase_if(asked.changes, [&](const SaveDifference& difference) {
        return difference.kind == DifferenceKind::Advance && (edits.players >> difference.player & 1u) == 0;
    });

    // o3save diff's output of the one comparison, which the checks below also take.
    DiffRequest request;
    request.json = edits.json;
    request.allPlayers = edits.allPlayers;
    const std::size_t shown = ShownChanges(asked, edits.allPlayers);
    const std::size_t lines = shown + asked.unknown.size() + kLinesBesides;
    BoundedSink sink(lines * kLongestLine);
    std::ostream out(&sink);
    Differences found;
    bool same = false;
    const int status = WriteDiffOf(a, b, request, out, [&](const DifferenceSink& diff) {
        same = CompareSaves(a, b, edits.players,
                            {[&](const SaveDifference& difference) {
                                 found.changes.push_back(difference);
                                 diff.change(difference);
                             },
                             [&](const ByteRange& range) {
                                 found.unknown.push_back(range);
                                 diff.unknown(range);
                             }});
        return same;
    });
    Require(Same(found, asked), "CompareSaves finds what the slow comparison finds, for the players asked for");
    Require(same == std::equal(imageA.begin(), imageA.end(), imageB.begin(), imageB.end()),
            "the saves are the same exactly when their bytes are");
    Require(!onlyTheModel || found.unknown.empty(), "edits through the model leave no unknown bytes");

    Require(status == (same ? kDiffSame : kDiffDiffer), "diff's status says whether the saves are the same");
    Require(!sink.full() && out.good(), "diff's output is written whole");
    CheckDiffOutput(sink.text(), edits.json, asked, shown, same, lines);
    return 0;
}
