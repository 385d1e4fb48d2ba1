#include "set_command.h"

#include "advances.h"
#include "calendar.h"
#include "city_name_text.h"
#include "command_line.h"
#include "file_error.h"
#include "protect.h"
#include "save_game.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

namespace {

struct Change {
    std::string what;
    std::int64_t offset;
    std::string before;
    std::string after;
};

std::string Hex(std::int32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

void EditCities(EditorState& state, const std::vector<CityEdit>& edits, std::vector<Change>& changes)
{
    for (const CityEdit& edit : edits) {
        const std::size_t k = CityByIndexOrName(state, edit.city);
        const CityValues before = CityValuesOf(state, k);
        CityValues after = before;
        for (const auto& [field, value] : edit.values)
            after[field] = value;
        state.CityIdx = static_cast<std::int32_t>(k);
        ApplyCity(state, after);
        const std::string city = "city " + std::to_string(k) + " \"" + ShownName(CityName(state, k)) + "\" ";
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i])
                changes.push_back({city + std::string(kCityFields[i].key), state.CityPos[k] + kCityFields[i].distance,
                                   std::to_string(before[i]), std::to_string(after[i])});
        }
    }
}

void EditDate(EditorState& state, const SetRequest& request, std::vector<Change>& changes)
{
    if (request.turn)
        SetTurn(state, *request.turn);
    if (request.resetDate)
        ResetDate(state);
    if (state.CurTurn != state.LoadedTurn)
        changes.push_back({"turn", kTurnOffset, std::to_string(state.LoadedTurn), std::to_string(state.CurTurn)});
    if (state.CurYear != state.LoadedYear)
        changes.push_back({"year", kYearOffset, std::to_string(state.LoadedYear), std::to_string(state.CurYear)});
}

AdvanceFlags EditAdvances(const EditorState& state, const SetRequest& request, std::vector<Change>& changes)
{
    AdvanceFlags known = KnownAdvances(state);
    for (const int number : request.grant)
        known[static_cast<std::size_t>(number - 1)] = true;
    for (const int number : request.withdraw)
        known[static_cast<std::size_t>(number - 1)] = false;
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto index = static_cast<std::size_t>(number - 1);
        std::int32_t word = state.AdvValue[index];
        ApplyAdvanceBox(state, word, known[index]);
        if (word != state.AdvValue[index])
            changes.push_back({"advance " + std::to_string(number) + " \"" + std::string(kAdvanceNames[index]) +
                                   "\", player " + std::to_string(request.player),
                               state.AdvBase + 4 * number, Hex(state.AdvValue[index]), Hex(word)});
    }
    return known;
}

void PrintChanges(const std::vector<Change>& changes, std::ostream& out)
{
    if (changes.empty()) {
        out << "no changes\n";
        return;
    }
    std::size_t width = 4;
    for (const Change& change : changes)
        width = std::max(width, CharacterCount(change.what));
    out << PadRight("what", width) << std::setw(10) << "offset" << std::setw(13) << "old" << std::setw(13) << "new"
        << '\n';
    for (const Change& change : changes)
        out << PadRight(change.what, width) << std::setw(10) << change.offset << std::setw(13) << change.before
            << std::setw(13) << change.after << '\n';
}

}  // namespace

void RunSet(const SetRequest& request, std::ostream& out)
{
    EditorState state;
    SelectPlayer(state, request.player);
    const bool writesTheFile = !request.dryRun && request.output.empty();
    LoadSaveGame(state, request.file, writesTheFile ? Access::ReadWrite : Access::ReadOnly);

    std::vector<Change> changes;
    EditCities(state, request.cities, changes);
    EditDate(state, request, changes);
    const AdvanceFlags known = EditAdvances(state, request, changes);
    PrintChanges(changes, out);
    if (request.dryRun) {
        out << "dry run: nothing written\n";
        return;
    }

    if (writesTheFile && CheckDisk(state) != DiskChange::None)
        throw FileError("The file changed on disk after o3save read it; nothing was written", request.file);
    if (!request.output.empty())
        state.SavePath = request.output;
    const std::string backup = StoreSaveGame(state, known, request.backup ? DefaultBackupFolder() : "");
    if (!backup.empty())
        out << "backup: " << backup << '\n';
    out << "wrote " << state.SavePath << '\n';
}
