// Fuzz target: arbitrary bytes as a save file. Runs the whole Load of the model from the file,
// which must give what the Load of the same bytes from memory gives, edits the first and the
// last cities, turn, year and advances, and stores the image to a second file. The stored file
// must have the input's length and differ from the input only where something was written, and
// the changes listed before the Save must be exactly what the file then holds; a refused write
// must change nothing. (image_edit edits any city of images in memory, far faster.)
#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "file_error.h"
#include "fuzz_support.h"
#include "image_file.h"
#include "pending_changes.h"
#include "save_game.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The bytes city k's fields can reach, clamped to the image: begin and end offsets.
std::pair<std::int64_t, std::int64_t> FieldsReach(const EditorState& state, std::size_t k)
{
    std::int64_t begin = INT64_MAX;
    std::int64_t end = INT64_MIN;
    for (std::size_t f = 0; f < kCityFieldCount; ++f) {
        const std::int64_t position = CityFieldPosition(state, k, static_cast<CityField>(f));
        begin = std::min(begin, position);
        end = std::max(end, position + 4);
    }
    const auto size = static_cast<std::int64_t>(state.SaveBuf.size());
    return {std::clamp<std::int64_t>(begin, 0, size), std::clamp<std::int64_t>(end, 0, size)};
}

// Marks bytes position .. position+width-1 as written.
void Mark(std::vector<bool>& written, std::int64_t position, int width)
{
    for (int i = 0; i < width; ++i)
        written.at(static_cast<std::size_t>(position + i)) = true;
}

// The Load from the file gave what the Load of its bytes from memory gives.
void RequireLoadedAlike(const EditorState& fromFile)
{
    EditorState fromMemory;
    SelectPlayer(fromMemory, kDefaultPlayer);
    LoadSaveImage(fromMemory, fromFile.SaveBuf, fromFile.SavePath);
    Require(fromMemory.LoadedTurn == fromFile.LoadedTurn && fromMemory.LoadedYear == fromFile.LoadedYear &&
                fromMemory.AdvBase == fromFile.AdvBase && fromMemory.AdvValue == fromFile.AdvValue &&
                fromMemory.CityPos == fromFile.CityPos && fromMemory.CityLongNameEnds == fromFile.CityLongNameEnds &&
                fromMemory.DiskStamp.size == fromFile.DiskStamp.size &&
                fromMemory.DiskStamp.hash == fromFile.DiskStamp.hash,
            "a Load from the file and one from memory read the same");
}

// The first four and the last four cities: where fields fall off the file or lie on the header.
std::vector<std::size_t> EdgeCities(const EditorState& state)
{
    std::vector<std::size_t> cities;
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        if (k < 4 || k + 4 >= CityCount(state))
            cities.push_back(k);
    }
    return cities;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettleAtOnce();
    const std::string input = ScratchFolder() + "/input.sav";
    const std::string output = ScratchFolder() + "/output.sav";
    WriteWhole(input, data, size);

    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    try {
        LoadSaveGame(state, input);
    } catch (const FileError&) {
        Require(state.SaveBuf.empty() && state.SavePath.empty(), "a refused Load changes nothing");
        return 0;
    }
    Require(state.SaveBuf.size() == size, "the image has the file's length");
    RequireLoadedAlike(state);

    std::vector<bool> written(size, false);
    for (const std::size_t k : EdgeCities(state)) {
        Require(CityName(state, k).data() + CityName(state, k).size() <=
                    reinterpret_cast<const char*>(state.SaveBuf.data() + size),
                "a name ends inside the data");
        // Only the bytes the city's fields can reach, so that the target stays linear in the file.
        const auto [begin, end] = FieldsReach(state, k);
        const ImageBytes before(state.SaveBuf.begin() + begin, state.SaveBuf.begin() + end);
        try {
            CityValues values = CityValuesOf(state, k);
            for (std::int32_t& value : values)
                value = ~value;
            ApplyCityValues(state, k, values);
        } catch (const FileError&) {
            Require(std::equal(before.begin(), before.end(), state.SaveBuf.begin() + begin),
                    "a refused city write changes nothing");
            continue;
        }
        for (std::size_t f = 0; f < kCityFieldCount; ++f)
            Mark(written, CityFieldPosition(state, k, static_cast<CityField>(f)), 4);
    }

    SetTurn(state, static_cast<std::int32_t>(size % 600));
    Mark(written, state.Layout.turn, 2);
    Mark(written, state.Layout.year, 2);

    const AdvanceFlags known = KnownAdvances(state);
    for (int number = 1; number <= kAdvanceCount; number += 2)
        SetAdvanceKnown(state, number, !known[static_cast<std::size_t>(number - 1)]);
    for (int number = 1; number <= kAdvanceCount; ++number)
        Mark(written, AdvancePosition(state, number), 4);

    const std::vector<FieldChange> changes = PendingChanges(state);
    StoreImage(state, output, disk::StatusOf(output));
    const ImageBytes stored = ReadWhole(output);
    Require(stored.size() == size, "the stored file has the input's length");
    Require(stored == state.SaveBuf, "the stored file is the image");
    std::vector<bool> listed(size, false);
    for (const FieldChange& change : changes) {
        std::uint32_t value = 0;
        for (int i = change.width - 1; i >= 0; --i)
            value = (value << 8) | stored.at(static_cast<std::size_t>(change.offset + i));
        const std::int32_t held = change.width == 2 ? static_cast<std::int16_t>(value)
                                                    : static_cast<std::int32_t>(value);
        Require(held == change.after, "a listed change is what the file holds");
        Mark(listed, change.offset, change.width);
    }
    for (std::size_t i = 0; i < size; ++i) {
        Require(written[i] || stored[i] == data[i], "only written bytes differ");
        Require(listed[i] || stored[i] == data[i], "every changed byte is in a listed change");
    }
    return 0;
}
