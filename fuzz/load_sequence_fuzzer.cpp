// Fuzz target: arbitrary bytes as a save file. Runs the whole Load of the model, reads every
// city and writes it back changed, edits turn, year and advances, and stores the image to a
// second file. The stored file must have the input's length and differ from the input only
// where something was written, and the changes listed before the Save must be exactly what the
// file then holds; a refused write must change nothing.
#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "file_error.h"
#include "fuzz_support.h"
#include "pending_changes.h"
#include "save_game.h"
#include "save_image.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// How far in front of its tag a city's fields begin, and behind it they end.
std::int64_t FieldsBegin()
{
    std::int64_t begin = 0;
    for (const CityFieldInfo& field : kCityFields)
        begin = std::min<std::int64_t>(begin, field.distance);
    return begin;
}

std::int64_t FieldsEnd()
{
    std::int64_t end = 0;
    for (const CityFieldInfo& field : kCityFields)
        end = std::max<std::int64_t>(end, field.distance + 4);
    return end;
}

// Marks bytes position .. position+width-1 as written.
void Mark(std::vector<bool>& written, std::int64_t position, int width)
{
    for (int i = 0; i < width; ++i)
        written.at(static_cast<std::size_t>(position + i)) = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = ScratchFolder() + "/input.sav";
    const std::string output = ScratchFolder() + "/output.sav";
    WriteWhole(input, data, size);

    EditorState state;
    SelectPlayer(state, kWindowPlayer);
    try {
        LoadSaveGame(state, input);
    } catch (const FileError&) {
        Require(state.SaveBuf.empty() && state.SavePath.empty(), "a refused Load changes nothing");
        return 0;
    }
    Require(state.SaveBuf.size() == size, "the image has the file's length");

    std::vector<bool> written(size, false);
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        state.CityIdx = static_cast<std::int32_t>(k);
        Require(CityName(state, k).data() + CityName(state, k).size() <=
                    reinterpret_cast<const char*>(state.SaveBuf.data() + size),
                "a name ends inside the data");
        // Only the bytes the city's fields can reach, so that the target stays linear in the file.
        const auto reach = [&](std::int64_t distance) {
            return state.SaveBuf.begin() +
                   std::clamp<std::int64_t>(state.CityPos[k] + distance, 0, static_cast<std::int64_t>(size));
        };
        const ImageBytes before(reach(FieldsBegin()), reach(FieldsEnd()));
        try {
            CityValues values = ShowCity(state);
            for (std::int32_t& value : values)
                value = ~value;
            ApplyCity(state, values);
        } catch (const FileError&) {
            Require(std::equal(before.begin(), before.end(), reach(FieldsBegin())),
                    "a refused city write changes nothing");
            continue;
        }
        for (const CityFieldInfo& field : kCityFields)
            Mark(written, std::int64_t{state.CityPos[k]} + field.distance, 4);
    }

    SetTurn(state, static_cast<std::int32_t>(size % 600));
    Mark(written, kTurnOffset, 2);
    Mark(written, kYearOffset, 2);

    const AdvanceFlags known = KnownAdvances(state);
    for (int number = 1; number <= kAdvanceCount; number += 2)
        SetAdvanceKnown(state, number, !known[static_cast<std::size_t>(number - 1)]);
    for (int number = 1; number <= kAdvanceCount; ++number)
        Mark(written, state.AdvBase + 4 * number, 4);

    const std::vector<FieldChange> changes = PendingChanges(state);
    StoreImage(state, output);
    const ImageBytes stored = ReadWhole(output);
    Require(stored.size() == size, "the stored file has the input's length");
    Require(stored == state.SaveBuf, "the stored file is the image");
    std::vector<bool> listed(size, false);
    for (const FieldChange& change : changes) {
        std::uint32_t value = 0;
        for (int i = change.width - 1; i >= 0; --i)
            value = (value << 8) | stored.at(static_cast<std::size_t>(change.offset + i));
        const std::int32_t held = change.width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
        Require(held == change.after, "a listed change is what the file holds");
        Mark(listed, change.offset, change.width);
    }
    for (std::size_t i = 0; i < size; ++i) {
        Require(written[i] || stored[i] == data[i], "only written bytes differ");
        Require(listed[i] || stored[i] == data[i], "every changed byte is in a listed change");
    }
    return 0;
}
