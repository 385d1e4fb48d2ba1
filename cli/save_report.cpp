#include "save_report.h"

#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "city_name_text.h"
#include "command_line.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <iomanip>
#include <optional>
#include <sstream>

namespace {

// Columns of the city table: the name's is never wider than this, longer names push their row.
constexpr std::size_t kNameColumnMax = 40;

std::string_view GroupOf(int number)
{
    for (const AdvanceGroup& group : kAdvanceGroups) {
        if (number >= group.first && number <= group.last)
            return group.caption;
    }
    return {};
}

// In the value's own width: a million cities' 32-bit values are cheaper that way.
template <typename Integer>
void AppendNumber(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

void AppendRight(std::string& out, std::int64_t value, std::size_t width)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const auto size = static_cast<std::size_t>(end - digits);
    if (size < width)
        out.append(width - size, ' ');
    out.append(digits, end);
}

std::size_t FieldColumnWidth(const CityFieldInfo& field)
{
    return std::max<std::size_t>(field.key.size(), 11) + 2;
}

std::optional<CityValues> ValuesOrError(const EditorState& state, std::size_t k, std::string& error)
{
    try {
        return CityValuesOf(state, k);
    } catch (const std::exception& failure) {
        error = failure.what();
        return std::nullopt;
    }
}

void WriteCityTable(const EditorState& state, std::ostream& out)
{
    std::size_t nameWidth = 4;
    for (std::size_t k = 0; k < CityCount(state) && nameWidth < kNameColumnMax; ++k)
        nameWidth = std::max(nameWidth, CharacterCount(ShownName(CityName(state, k))));
    nameWidth = std::min(nameWidth, kNameColumnMax);

    out << "    " << std::setw(6) << "#" << std::setw(10) << "offset" << "  " << PadRight("name", nameWidth);
    for (const CityFieldInfo& field : kCityFields)
        out << std::setw(static_cast<int>(FieldColumnWidth(field))) << field.key;
    out << '\n';
    CityNameForms names(state, CityNameForms::Form::Text);
    std::string line;
    std::string error;
    for (std::size_t k = 0; k < CityCount(state) && out; ++k) {
        line.assign(4, ' ');
        AppendRight(line, static_cast<std::int64_t>(k), 6);
        AppendRight(line, state.CityPos[k], 10);
        line += "  ";
        const std::size_t nameStart = line.size();
        names.append(line, k);
        const std::size_t shownWidth = CharacterCount(std::string_view(line).substr(nameStart));
        if (shownWidth < nameWidth)
            line.append(nameWidth - shownWidth, ' ');
        if (const auto values = ValuesOrError(state, k, error)) {
            for (std::size_t i = 0; i < values->size(); ++i)
                AppendRight(line, (*values)[i], FieldColumnWidth(kCityFields[i]));
        } else {
            line += "  (" + error + ")";
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

// A JSON string for text that should be UTF-8: bytes that are not become U+FFFD.
std::string JsonText(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Every byte but letters, digits and -._~/ as %XX: the path exactly, whatever its encoding.
std::string PercentEncoded(const std::string& path)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           std::string_view("-._~/").find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0xF];
        }
    }
    return encoded;
}

// ", \"culture\": " and the others, made once for a million cities.
using FieldKeys = std::array<std::string, kCityFieldCount>;

FieldKeys JsonFieldKeys()
{
    FieldKeys keys;
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        keys[i] = ", \"" + std::string(kCityFields[i].key) + "\": ";
    return keys;
}

// One city a line: {"index": 0, "offset": 2000, "name": "Rome", "name_length": 4, ...}
void AppendCityJson(const EditorState& state, std::size_t k, CityNameForms& names, const FieldKeys& keys,
                    std::string& line, std::string& error)
{
    const std::string_view name = CityName(state, k);
    line += "{\"index\": ";
    AppendNumber(line, k);
    line += ", \"offset\": ";
    AppendNumber(line, state.CityPos[k]);
    line += ", \"name\": ";
    names.append(line, k);
    line += ", \"name_length\": ";
    AppendNumber(line, name.size());
    line += name.size() > kShownNameBytes ? ", \"name_truncated\": true" : ", \"name_truncated\": false";
    if (const auto values = ValuesOrError(state, k, error)) {
        for (std::size_t i = 0; i < values->size(); ++i) {
            line += keys[i];
            AppendNumber(line, (*values)[i]);
        }
    } else {
        line += ", \"error\": " + JsonText(error);
    }
    line += '}';
}

}  // namespace

void WriteSaveReportText(const EditorState& state, int player, std::ostream& out)
{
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
        WriteCityTable(state, out);
}

void WriteSaveReportJson(const EditorState& state, int player, std::string_view indent, std::ostream& out)
{
    const std::string in(indent);
    out << "{\n"
        << in << "  \"file\": " << JsonText(state.SavePath) << ",\n"
        << in << "  \"file_bytes\": \"" << PercentEncoded(state.SavePath) << "\",\n"
        << in << "  \"size\": " << SaveSize(state) << ",\n"
        << in << "  \"turn\": " << state.LoadedTurn << ",\n"
        << in << "  \"year\": " << state.LoadedYear << ",\n"
        << in << "  \"date\": " << JsonText(FormatDate(state.LoadedYear)) << ",\n"
        << in << "  \"player\": " << player << ",\n"
        << in << "  \"advances\": [";
    const AdvanceFlags known = KnownAdvances(state);
    for (int number = 1; number <= kAdvanceCount; ++number) {
        const auto index = static_cast<std::size_t>(number - 1);
        out << (number == 1 ? "\n" : ",\n") << in << "    {\"number\": " << number
            << ", \"name\": " << JsonText(std::string(kAdvanceNames[index]))
            << ", \"known\": " << (known[index] ? "true" : "false") << '}';
    }
    out << '\n' << in << "  ],\n" << in << "  \"cities\": [";
    const FieldKeys keys = JsonFieldKeys();
    CityNameForms names(state, CityNameForms::Form::Json);
    std::string line;
    std::string error;
    for (std::size_t k = 0; k < CityCount(state) && out; ++k) {
        line.assign(k == 0 ? "\n" : ",\n");
        line += in;
        line += "    ";
        AppendCityJson(state, k, names, keys, line, error);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    out << (CityCount(state) > 0 ? "\n" + in + "  " : "") << "]\n" << in << '}';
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
