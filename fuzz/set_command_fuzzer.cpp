// Fuzz target: o3save's set. The first bytes of the input make a command (turn or reset-date,
// advances granted and withdrawn, city edits, the player, in place or to another file); the rest
// is the save. The command runs as a dry run, then for real, without backups. Only FileError and
// UsageError may end it; the two runs print the same changes; the dry run writes nothing; and the
// file written holds exactly the image that the same edits make through the model, differing from
// the save only inside the changes PendingChanges lists.
#include "advances.h"
#include "calendar.h"
#include "command_line.h"
#include "file_error.h"
#include "fuzz_support.h"
#include "pending_changes.h"
#include "save_game.h"
#include "set_command.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes bytes from the front of the input; zeros once it is used up.
class CommandBytes {
public:
    CommandBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next()
    {
        if (used_ == size_)
            return 0;
        return data_[used_++];
    }
    std::int32_t next32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | next();
        return static_cast<std::int32_t>(value);
    }
    std::size_t used() const { return used_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// A name as the command line gives it: one byte a character, in UTF-8.
std::string Utf8Of(std::string_view latin1)
{
    std::string utf8;
    for (const char byte : latin1) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8.push_back(byte);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | code >> 6));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

// The command of the first bytes. City names are picked from the save as loaded for reference,
// when it loads; otherwise cities go by index.
SetRequest MakeRequest(CommandBytes& bytes, const EditorState* loaded)
{
    SetRequest request;
    const std::uint8_t flags = bytes.next();
    const std::uint8_t turn = bytes.next();
    if (flags & 1)
        request.turn = static_cast<std::int32_t>(turn % (kLastTurn + 1));
    else
        request.resetDate = (flags & 2) != 0;
    request.player = bytes.next() % (kLastPlayer + 1);
    for (int i = bytes.next() % 4; i > 0; --i)
        request.grant.push_back(bytes.next() % kAdvanceCount + 1);
    for (int i = bytes.next() % 4; i > 0; --i) {
        const int number = bytes.next() % kAdvanceCount + 1;
        // The command line refuses an advance both granted and withdrawn.
        if (std::find(request.grant.begin(), request.grant.end(), number) == request.grant.end())
            request.withdraw.push_back(number);
    }
    for (int i = bytes.next() % 4; i > 0; --i) {
        CityEdit edit;
        const std::uint8_t city = bytes.next();
        if ((city & 0x80) && loaded && CityCount(*loaded) > 0)
            edit.city = Utf8Of(CityName(*loaded, city % CityCount(*loaded)));
        else
            edit.city = std::to_string(city % 8);
        for (int j = bytes.next() % 4 + 1; j > 0; --j) {
            const auto field = static_cast<CityField>(bytes.next() % kCityFieldCount);
            edit.values.emplace_back(field, bytes.next32());
        }
        request.cities.push_back(edit);
    }
    request.backup = false;
    if (flags & 4)
        request.output = ScratchFolder() + "/output.sav";
    return request;
}

// The edits of request made through the model, as RunSet makes them, on the cities it names.
void Edit(EditorState& state, const SetRequest& request)
{
    const std::vector<std::size_t> cities = CitiesOf(state, request.cities);
    for (std::size_t i = 0; i < cities.size(); ++i) {
        CityValues values = CityValuesOf(state, cities[i]);
        for (const auto& [field, value] : request.cities[i].values)
            values[field] = value;
        ApplyCityValues(state, cities[i], values);
    }
    if (request.turn)
        SetTurn(state, *request.turn);
    if (request.resetDate)
        ResetDate(state);
    for (const int number : request.grant)
        SetAdvanceKnown(state, number, true);
    for (const int number : request.withdraw)
        SetAdvanceKnown(state, number, false);
}

// Runs RunSet; its printed text, or nothing when it ended with a FileError or UsageError.
std::optional<std::string> Run(const SetRequest& request)
{
    std::ostringstream out;
    try {
        RunSet(request, out);
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const UsageError&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Require(false, "set ends only with a FileError or a UsageError");
    }
    return out.str();
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SettleAtOnce();
    // The command's bytes are read twice: once to learn how many there are, once with the save
    // loaded, so that a city may be named.
    CommandBytes counted(data, size);
    MakeRequest(counted, nullptr);
    const std::size_t commandSize = std::min<std::size_t>(counted.used(), size);
    const std::uint8_t* save = data + commandSize;
    const std::size_t saveSize = size - commandSize;
    const std::string input = ScratchFolder() + "/input.sav";
    const std::string output = ScratchFolder() + "/output.sav";
    WriteWhole(input, save, saveSize);
    std::filesystem::remove(output);
    const ImageBytes original(save, save + saveSize);

    std::optional<EditorState> reference(std::in_place);
    try {
        LoadSaveGame(*reference, input, Access::ReadOnly);
    } catch (const FileError&) {
        reference.reset();
    }
    CommandBytes bytes(data, size);
    SetRequest request = MakeRequest(bytes, reference ? &*reference : nullptr);
    request.file = input;
    if (reference) {
        SelectPlayer(*reference, request.player);
        LoadSaveGame(*reference, input, Access::ReadOnly);
        try {
            Edit(*reference, request);
        } catch (const FileError&) {
            reference.reset();
        } catch (const UsageError&) {
            reference.reset();  // a field given twice for one city
        }
    }

    request.dryRun = true;
    const std::optional<std::string> dry = Run(request);
    Require(ReadWhole(input) == original && !std::filesystem::exists(output), "a dry run writes nothing");
    Require(dry.has_value() == reference.has_value(), "the dry run fails where the model's edits fail");
    request.dryRun = false;
    const std::optional<std::string> real = Run(request);
    Require(real.has_value() == dry.has_value(), "the real run fails where the dry run fails");
    if (!real) {
        Require(ReadWhole(input) == original, "a failed set writes nothing");
        Require(!std::filesystem::exists(output), "a failed set writes no other file");
        return 0;
    }

    const std::string dryTrailer = "dry run: nothing written\n";
    Require(dry->size() >= dryTrailer.size() && dry->ends_with(dryTrailer), "the dry run says it wrote nothing");
    const std::string table = dry->substr(0, dry->size() - dryTrailer.size());
    Require(StartsWith(*real, table), "the dry run and the real run print the same changes");
    const std::string written = request.output.empty() ? input : output;
    const std::string trailer = real->substr(table.size());
    const ImageBytes stored = ReadWhole(written);
    if (trailer == "nothing written: the file already holds these values\n") {
        Require(request.output.empty() && PendingChanges(*reference).empty(), "nothing written only without changes");
        Require(stored == original, "nothing written leaves the file as it was");
        return 0;
    }
    Require(trailer == "wrote " + written + "\n", "the real run names the file it wrote");
    Require(stored == reference->SaveBuf, "the file written holds the model's image");
    if (!request.output.empty())
        Require(ReadWhole(input) == original, "a set to another file leaves the save alone");

    std::vector<bool> listed(saveSize, false);
    for (const FieldChange& change : PendingChanges(*reference))
        for (int i = 0; i < change.width; ++i)
            listed.at(static_cast<std::size_t>(change.offset + i)) = true;
    for (std::size_t i = 0; i < saveSize; ++i)
        Require(listed[i] || stored[i] == original[i], "every changed byte is in a listed change");
    return 0;
}
