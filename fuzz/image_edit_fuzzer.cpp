// Fuzz target: arbitrary bytes as a save image in memory, with no file. Every way of scanning that
// the processor runs finds the tags a byte-by-byte scan finds, over the Load's range and over one
// the input picks. The Load takes exactly the images whose header and advance table fit, and reads
// turn, year, advance words and cities as the bytes say. Then the cities, the turn and the
// advances are edited as the input's first bytes pick: a city reads back what was written into it,
// a refused write changes nothing, only the player's bit of an advance word changes, only written
// bytes differ, and PendingChanges lists exactly the known fields whose value differs from the
// input's. Undoing every edit in reverse order gives back the input with nothing left to save.
#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "fuzz_support.h"
#include "naive_save.h"
#include "pending_changes.h"
#include "save_image.h"
#include "tag_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The input's byte at index, or zero past its end: the edits' choices.
std::uint8_t Choice(ImageView input, std::size_t index)
{
    return index < input.size() ? input[index] : 0;
}

// FindTagsWith of every scan this processor runs against the byte-by-byte scan, over first ..
// lastStart, on a copy of the bytes that ends where the scan may read no further.
void CheckScans(ImageView input, std::size_t first, std::size_t lastStart)
{
    const std::vector<std::uint8_t> exact(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(lastStart + 5));
    std::vector<std::int32_t> expected{-1};
    const std::vector<std::int32_t> tags = TagsBetween(exact, first, lastStart);
    expected.insert(expected.end(), tags.begin(), tags.end());
    std::vector<std::int32_t> found;
    found.reserve(expected.size());
    for (const TagScan scan : {TagScan::Portable, TagScan::Avx2, TagScan::Avx512}) {
        if (!CanRun(scan))
            continue;
        found.assign(1, -1);  // a scan appends
        FindTagsWith(scan, LayoutOf(exact).cityTag, exact.data(), first, lastStart, found);
        Require(found == expected, "every scan finds what the byte-by-byte scan finds");
    }
}

void CheckScans(ImageView input)
{
    if (input.size() < sizeof kTagBytes)
        return;
    const std::size_t last = input.size() - sizeof kTagBytes;
    CheckScans(input, 1, last);
    const std::size_t first = (Choice(input, 0) | std::size_t{Choice(input, 1)} << 8) % (last + 1);
    CheckScans(input, first, first + (Choice(input, 2) | std::size_t{Choice(input, 3)} << 8) % (last - first + 1));
}

bool HeaderFits(ImageView input)
{
    return Holds(input, kTurnAt, 2) && Holds(input, kYearAt, 2) && Holds(input, kAdvanceCountAt, 4) &&
           Holds(input, AdvanceBaseOf(input) + 4, 4 * std::int64_t{kAdvanceCount});
}

// tags: TagsOf(input).
void CheckLoaded(const EditorState& state, ImageView input, const std::vector<std::int32_t>& tags, int player)
{
    Require(std::equal(state.SaveBuf.begin(), state.SaveBuf.end(), input.begin(), input.end()),
            "the image is the input");
    Require(state.SavePath == kMemorySave && state.CityIdx == 0, "the image's name, city 0 shown");
    Require(state.DiskStamp.size == static_cast<std::int64_t>(input.size()), "the stamp has the image's size");
    Require(state.LoadedTurn == ValueAt(input, kTurnAt, 2) && state.CurTurn == state.LoadedTurn, "the turn");
    Require(state.LoadedYear == ValueAt(input, kYearAt, 2) && state.CurYear == state.LoadedYear, "the year");
    Require(state.AdvBase == AdvanceBaseOf(input), "the advance table's place");
    const AdvanceFlags known = KnownAdvances(state);
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto i = static_cast<std::size_t>(number - 1);
        const std::int32_t word = ValueAt(input, AdvanceWordOf(input, number), 4);
        Require(state.AdvValue[i] == word, "an advance word");
        Require(known[i] == ((static_cast<std::uint32_t>(word) >> player & 1u) != 0), "the player's bit");
    }
    Require(state.CityPos == tags, "the cities are the tags a byte-by-byte scan finds");
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        const std::string_view name = NameAt(input, state.CityPos[k]);
        const std::string_view loaded = CityName(state, k);
        Require(loaded.size() == name.size() && loaded.data() - reinterpret_cast<const char*>(state.SaveBuf.data()) ==
                                                    name.data() - reinterpret_cast<const char*>(input.data()),
                "a city's name runs to the next zero byte or the end");
        CityValues expected{};
        bool inside = true;
        for (std::size_t f = 0; f < kCityFieldDistances.size(); ++f) {
            const std::int64_t position = std::int64_t{state.CityPos[k]} + kCityFieldDistances[f];
            inside = inside && Holds(input, position, 4);
            expected[f] = inside ? ValueAt(input, position, 4) : 0;
        }
        try {
            const CityValues values = CityValuesOf(state, k);
            Require(inside, "a city with a field outside the image is refused");
            Require(values == expected, "a city's values are its fields' bytes");
        } catch (const FileError&) {
            Require(!inside, "a city's values read where all its fields lie in the image");
        }
    }
}

// One edit, with what undoes it.
struct Edit {
    enum { City, Date, Advance } kind;
    std::size_t city = 0;
    CityValues values{};    // the city's values before
    std::int16_t turn = 0;  // the bytes at the turn and the year before
    std::int16_t year = 0;
    int advance = 0;
    bool known = false;  // the player's bit before
};

class Editor {
public:
    Editor(EditorState& state, ImageView input) : state_(state), input_(input), written_(input.size(), 0) {}

    // Up to eight cities, as the input picks them (the same one again, too): their values
    // written back inverted or as they are.
    void cities()
    {
        const std::size_t count = CityCount(state_);
        for (std::size_t i = 0; i < Choice(input_, 16) % 9u && count > 0; ++i) {
            const std::size_t pick = Choice(input_, 17 + 2 * i) | std::size_t{Choice(input_, 18 + 2 * i)} << 8;
            const std::size_t k = pick % count;
            CityValues values{};
            try {
                values = CityValuesOf(state_, k);
            } catch (const FileError&) {
                const ImageBytes before = state_.SaveBuf;
                Require(throwsOnApply(k), "a city with a field outside the image is refused");
                Require(state_.SaveBuf == before, "a refused city write changes nothing");
                continue;
            }
            CityValues changed = values;
            if (pick & 0x8000u) {
                for (std::int32_t& value : changed)
                    value = ~value;
            }
            ApplyCityValues(state_, k, changed);
            Require(CityValuesOf(state_, k) == changed, "a city reads back what was written into it");
            for (std::size_t f = 0; f < kCityFieldCount; ++f)
                mark(CityFieldPosition(state_, k, static_cast<CityField>(f)), 4);
            Edit edit{Edit::City};
            edit.city = k;
            edit.values = values;
            log_.push_back(edit);
        }
    }

    void date()
    {
        Edit edit{Edit::Date};
        edit.turn = ReadInt16(state_, state_.Layout.turn);
        edit.year = ReadInt16(state_, state_.Layout.year);
        log_.push_back(edit);
        // Out of range too: a refused turn keeps the year.
        SetTurn(state_, (Choice(input_, 4) | Choice(input_, 5) << 8) % 640);
        if (Choice(input_, 6) & 1u)
            ResetDate(state_);
        mark(state_.Layout.turn, 2);
        mark(state_.Layout.year, 2);
    }

    // Up to eight advances, as the input picks them: each one's bit turned over.
    void advances()
    {
        for (std::size_t i = 0; i < Choice(input_, 7) % 9u; ++i) {
            const int number = Choice(input_, 8 + i) % kAdvanceCount + 1;
            const std::int64_t position = AdvancePosition(state_, number);
            const auto word = static_cast<std::uint32_t>(ReadInt32(state_, position));
            const auto mask = static_cast<std::uint32_t>(state_.PlayerMask);
            const bool known = (word & mask) != 0;
            SetAdvanceKnown(state_, number, !known);
            Require(static_cast<std::uint32_t>(ReadInt32(state_, position)) == (known ? word & ~mask : word | mask),
                    "only the player's bit of an advance word changes");
            mark(position, 4);
            Edit edit{Edit::Advance};
            edit.advance = number;
            edit.known = known;
            log_.push_back(edit);
        }
    }

    void undo()
    {
        for (auto edit = log_.rbegin(); edit != log_.rend(); ++edit) {
            switch (edit->kind) {
            case Edit::City:
                ApplyCityValues(state_, edit->city, edit->values);
                break;
            case Edit::Date:
                WriteInt16(state_, state_.Layout.turn, edit->turn);
                WriteInt16(state_, state_.Layout.year, edit->year);
                break;
            case Edit::Advance:
                SetAdvanceKnown(state_, edit->advance, edit->known);
                break;
            }
        }
    }

    bool written(std::size_t offset) const { return written_[offset] != 0; }

private:
    bool throwsOnApply(std::size_t k)
    {
        try {
            ApplyCityValues(state_, k, CityValues{});
        } catch (const FileError&) {
            return true;
        }
        return false;
    }

    void mark(std::int64_t position, int width)
    {
        for (int i = 0; i < width; ++i)
            written_.at(static_cast<std::size_t>(position + i)) = 1;
    }

    EditorState& state_;
    ImageView input_;
    std::vector<std::uint8_t> written_;  // bytes, not bits: asked about every byte of the input
    std::vector<Edit> log_;
};

// In the order of offset, kind, number and field; written out, since the thousands of changes
// of an input cost a tuple's compare several calls each under the sanitizers.
bool Before(const FieldChange& x, const FieldChange& y)
{
    if (x.offset != y.offset)
        return x.offset < y.offset;
    if (x.kind != y.kind)
        return x.kind < y.kind;
    if (x.number != y.number)
        return x.number < y.number;
    return x.field < y.field;
}

bool SameChanges(const std::vector<FieldChange>& a, const std::vector<FieldChange>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FieldChange& x, const FieldChange& y) {
        return x.offset == y.offset && x.kind == y.kind && x.number == y.number && x.field == y.field &&
               x.width == y.width && x.before == y.before && x.after == y.after;
    });
}

// Every known field of the loaded save whose value in the image differs from the input's; tags:
// TagsOf(input).
std::vector<FieldChange> ChangedFields(const EditorState& state, ImageView input, const std::vector<std::int32_t>& tags)
{
    const ImageView image(state.SaveBuf.data(), state.SaveBuf.size());
    std::vector<FieldChange> changes;
    // The bytes of a field read as one word: values of one width differ exactly where their
    // bytes do, most do not, and a word costs the sanitizer one check rather than one a byte.
    const auto word = [](ImageView bytes, std::int64_t offset, int width) {
        std::uint32_t value = 0;
        if (width == 2)
            std::memcpy(&value, bytes.data() + offset, 2);
        else
            std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    const auto consider = [&](FieldKind kind, int number, CityField field, std::int64_t offset, int width) {
        if (!Holds(input, offset, width) || word(input, offset, width) == word(image, offset, width))
            return;
        const std::int32_t before = ValueAt(input, offset, width);
        const std::int32_t after = ValueAt(image, offset, width);
        if (before != after)
            changes.push_back({kind, number, field, offset, width, before, after});
    };
    consider(FieldKind::Turn, 0, Culture, kTurnAt, 2);
    consider(FieldKind::Year, 0, Culture, kYearAt, 2);
    for (int number = 1; number <= kAdvanceCount; ++number)
        consider(FieldKind::Advance, number, Culture, AdvanceWordOf(input, number), 4);
    for (std::size_t k = 0; k < tags.size(); ++k) {
        for (std::size_t f = 0; f < kCityFieldDistances.size(); ++f)
            consider(FieldKind::City, static_cast<int>(k), static_cast<CityField>(f),
                     std::int64_t{tags[k]} + kCityFieldDistances[f], 4);
    }
    std::sort(changes.begin(), changes.end(), Before);
    return changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ImageView input(data, size);
    CheckScans(input);

    EditorState state;
    const int player = Choice(input, 0) % (kLastPlayer + 1);
    SelectPlayer(state, player);
    if (!LoadInMemory(state, data, size)) {
        Require(state.SaveBuf.empty() && state.SavePath.empty(), "a refused Load changes nothing");
        Require(!HeaderFits(input), "only an image whose header or advance table does not fit is refused");
        return 0;
    }
    Require(HeaderFits(input), "an image whose header or advance table does not fit is refused");
    const std::vector<std::int32_t> tags = TagsOf(input);
    CheckLoaded(state, input, tags, player);

    Editor editor(state, input);
    const bool citiesLast = Choice(input, 6) & 2u;
    if (!citiesLast)
        editor.cities();
    editor.date();
    editor.advances();
    if (citiesLast)
        editor.cities();

    for (std::size_t i = 0; i < size; ++i)
        Require(editor.written(i) || state.SaveBuf[i] == data[i], "only written bytes differ");
    const std::vector<FieldChange> changes = PendingChanges(state);
    Require(SameChanges(changes, ChangedFields(state, input, tags)),
            "PendingChanges lists exactly the fields that differ");
    Require(HasUnsavedEdits(state) == !changes.empty(), "unsaved edits are the listed changes");

    editor.undo();
    Require(std::equal(state.SaveBuf.begin(), state.SaveBuf.end(), data, data + size),
            "undoing every edit gives back the input");
    Require(!HasUnsavedEdits(state) && PendingChanges(state).empty(), "nothing is left to save after the undo");
    return 0;
}
