#include "save_report.h"

#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "command_line.h"

#include <algorithm>
#include <sstream>
#include <iomanip>

namespace {

std::string_view GroupOf(int number)
{
    for (const AdvanceGroup& group : kAdvanceGroups) {
        if (number >= group.first && number <= group.last)
            return group.caption;
    }
    return {};
}

std::string CityTable(const EditorState& state)
{
    std::size_t nameWidth = 4;
    for (std::size_t k = 0; k < CityCount(state); ++k)
        nameWidth = std::max(nameWidth, CityName(state, k).size());  // one character a byte
    nameWidth = std::min<std::size_t>(nameWidth, 40);

    std::ostringstream out;
    out << "    " << std::setw(6) << "#" << std::setw(10) << "offset" << "  " << PadRight("name", nameWidth);
    for (const CityFieldInfo& field : kCityFields)
        out << std::setw(static_cast<int>(std::max<std::size_t>(field.key.size(), 11)) + 2) << field.key;
    out << '\n';
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        out << "    " << std::setw(6) << k << std::setw(10) << state.CityPos[k] << "  "
            << PadRight(Latin1ToUtf8(CityName(state, k)), nameWidth);
        try {
            const CityValues values = CityValuesOf(state, k);
            for (std::size_t i = 0; i < values.size(); ++i)
                out << std::setw(static_cast<int>(std::max<std::size_t>(kCityFields[i].key.size(), 11)) + 2) << values[i];
        } catch (const std::exception& error) {
            out << "  (" << error.what() << ")";
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace

std::string SaveReportText(const EditorState& state, int player)
{
    std::ostringstream out;
    out << state.SavePath << '\n'
        << "  size      " << SaveSize(state) << " bytes\n"
        << "  turn      " << state.LoadedTurn << '\n'
        << "  year      " << state.LoadedYear << " (" << FormatDate(state.LoadedYear) << ")\n";
    const AdvanceFlags known = KnownAdvances(state);
    out << "  advances  " << std::count(known.begin(), known.end(), true) << " of " << kAdvanceCount
        << " known by player " << player << '\n';
    for (int number = 1; number <= kAdvanceCount; ++number) {
        if (known[static_cast<std::size_t>(number - 1)])
            out << "    " << std::setw(6) << number << "  " << kAdvanceNames[static_cast<std::size_t>(number - 1)] << '\n';
    }
    out << "  cities    " << CityCount(state) << '\n';
    if (CityCount(state) > 0)
        out << CityTable(state);
    return out.str();
}

nlohmann::ordered_json SaveReportJson(const EditorState& state, int player)
{
    nlohmann::ordered_json report;
    report["file"] = state.SavePath;
    report["size"] = SaveSize(state);
    report["turn"] = state.LoadedTurn;
    report["year"] = state.LoadedYear;
    report["date"] = FormatDate(state.LoadedYear);
    report["player"] = player;

    const AdvanceFlags known = KnownAdvances(state);
    report["advances"] = nlohmann::ordered_json::array();
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto index = static_cast<std::size_t>(number - 1);
        report["advances"].push_back({{"number", number}, {"name", kAdvanceNames[index]}, {"known", known[index]}});
    }

    report["cities"] = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < CityCount(state); ++k) {
        nlohmann::ordered_json city;
        city["index"] = k;
        city["offset"] = state.CityPos[k];
        city["name"] = Latin1ToUtf8(CityName(state, k));
        try {
            const CityValues values = CityValuesOf(state, k);
            for (std::size_t i = 0; i < values.size(); ++i)
                city[std::string(kCityFields[i].key)] = values[i];
        } catch (const std::exception& error) {
            city["error"] = error.what();
        }
        report["cities"].push_back(std::move(city));
    }
    return report;
}

std::string AdvanceListText()
{
    std::ostringstream out;
    for (int number = 1; number <= kAdvanceCount; ++number) {
        out << std::setw(2) << number << "  " << std::left << std::setw(20)
            << kAdvanceNames[static_cast<std::size_t>(number - 1)] << std::right << "  " << GroupOf(number) << '\n';
    }
    return out.str();
}
