#include "save_report.h"

#include "advances.h"
#include "cities.h"
#include "json_text.h"
#include "save_summary.h"
#include "shown_text.h"
#include "text_width.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iomanip>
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

// The advances' names as JSON strings, made once rather than for every report.
const std::array<std::string, kAdvanceCount>& AdvanceNamesJson()
{
    static const std::array<std::string, kAdvanceCount> names = [] {
        std::array<std::string, kAdvanceCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = JsonText(std::string(kAdvanceNames[i]));
        return texts;
    }();
    return names;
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

// How a report is rendered: the save's own figures, a line for each city, and the end.
class ReportForm {
public:
    virtual ~ReportForm() = default;
    virtual void head(const SaveSummary& save, std::ostream& out) = 0;
    // Appends the city's line to line.
    virtual void city(const CitySummary& city, std::string& line) = 0;
    virtual void tail(const SaveSummary& save, std::ostream& out) = 0;
};

// The one walk over a save for either form: its figures, then its cities as they are read,
// until a write fails.
void WriteReport(const EditorState& state, int player, ReportForm& form, std::ostream& out)
{
    const SaveSummary save = SummarizeSave(state, player);
    form.head(save, out);
    CitySummary city;
    std::string line;
    for (std::size_t k = 0; k < save.cities && out; ++k) {
        SummarizeCity(state, k, city);
        line.clear();
        form.city(city, line);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    form.tail(save, out);
}

// Aligned text: the figures, the known advances and a table of the cities.
class TextForm final : public ReportForm {
public:
    explicit TextForm(const EditorState& state) : state_(state), names_(state, CityNameForms::Form::Text) {}

    void head(const SaveSummary& save, std::ostream& out) override
    {
        out << ShownText(save.file) << '\n'
            << "  size      " << save.size << " bytes\n"
            << "  turn      " << save.turn << '\n'
            << "  year      " << save.year << " (" << save.date << ")\n";
        out << "  advances  " << std::count(save.known.begin(), save.known.end(), true) << " of " << kAdvanceCount
            << " known by player " << save.player << '\n';
        for (int number = 1; number <= kAdvanceCount; ++number) {
            if (save.known[static_cast<std::size_t>(number - 1)])
                out << "    " << std::setw(6) << number << "  " << kAdvanceNames[static_cast<std::size_t>(number - 1)]
                    << '\n';
        }
        out << "  cities    " << save.cities << '\n';
        if (save.cities > 0)
            tableHead(save, out);
    }

    void city(const CitySummary& city, std::string& line) override
    {
        line.append(4, ' ');
        AppendRight(line, static_cast<std::int64_t>(city.index), 6);
        AppendRight(line, city.offset, 10);
        line += "  ";
        const std::size_t nameStart = line.size();
        names_.append(line, city.index);
        const std::size_t shownWidth = DisplayWidth(std::string_view(line).substr(nameStart));
        if (shownWidth < nameWidth_)
            line.append(nameWidth_ - shownWidth, ' ');
        if (city.values) {
            for (std::size_t i = 0; i < city.values->size(); ++i)
                AppendRight(line, (*city.values)[i], FieldColumnWidth(kCityFields[i]));
        } else {
            line += "  (" + city.error + ")";
        }
        line += '\n';
    }

    void tail(const SaveSummary&, std::ostream&) override {}

private:
    // The name column is as wide as the widest shown name, up to kNameColumnMax.
    void tableHead(const SaveSummary& save, std::ostream& out)
    {
        nameWidth_ = 4;
        for (std::size_t k = 0; k < save.cities && nameWidth_ < kNameColumnMax; ++k)
            nameWidth_ = std::max(nameWidth_, DisplayWidth(ShownName(CityName(state_, k))));
        nameWidth_ = std::min(nameWidth_, kNameColumnMax);

        out << "    " << std::setw(6) << "#" << std::setw(10) << "offset"
            << "  " << PadRight("name", nameWidth_);
        for (const CityFieldInfo& field : kCityFields)
            out << std::setw(static_cast<int>(FieldColumnWidth(field))) << field.key;
        out << '\n';
    }

    const EditorState& state_;
    CityNameForms names_;
    std::size_t nameWidth_ = 0;
};

// One JSON object; indent goes before each of its lines but the first.
class JsonForm final : public ReportForm {
public:
    JsonForm(const EditorState& state, std::string_view indent)
        : indent_(indent), names_(state, CityNameForms::Form::Json), keys_(JsonFieldKeys())
    {
    }

    void head(const SaveSummary& save, std::ostream& out) override
    {
        const std::string& in = indent_;
        const std::string file(save.file);
        out << "{\n"
            << in << "  \"file\": " << JsonText(file) << ",\n"
            << in << "  \"file_bytes\": \"" << PercentEncoded(file) << "\",\n"
            << in << "  \"size\": " << save.size << ",\n"
            << in << "  \"turn\": " << save.turn << ",\n"
            << in << "  \"year\": " << save.year << ",\n"
            << in << "  \"date\": " << JsonText(save.date) << ",\n"
            << in << "  \"player\": " << save.player << ",\n"
            << in << "  \"advances\": [";
        for (int number = 1; number <= kAdvanceCount; ++number) {
            const auto index = static_cast<std::size_t>(number - 1);
            out << (number == 1 ? "\n" : ",\n") << in << "    {\"number\": " << number << ", \"name\": "
                << AdvanceNamesJson()[index] << ", \"known\": " << (save.known[index] ? "true" : "false") << '}';
        }
        out << '\n' << in << "  ],\n" << in << "  \"cities\": [";
    }

    // {"index": 0, "offset": 2000, "name": "Rome", "name_length": 4, ...}
    void city(const CitySummary& city, std::string& line) override
    {
        line += city.index == 0 ? "\n" : ",\n";
        line += indent_;
        line += "    {\"index\": ";
        AppendNumber(line, city.index);
        line += ", \"offset\": ";
        AppendNumber(line, city.offset);
        line += ", \"name\": ";
        names_.append(line, city.index);
        line += ", \"name_length\": ";
        AppendNumber(line, city.name.size());
        line += city.name.size() > kShownNameBytes ? ", \"name_truncated\": true" : ", \"name_truncated\": false";
        if (city.values) {
            for (std::size_t i = 0; i < city.values->size(); ++i) {
                line += keys_[i];
                AppendNumber(line, (*city.values)[i]);
            }
        } else {
            line += ", \"error\": " + JsonText(city.error);
        }
        line += '}';
    }

    void tail(const SaveSummary& save, std::ostream& out) override
    {
        out << (save.cities > 0 ? "\n" + indent_ + "  " : "") << "]\n" << indent_ << '}';
    }

private:
    std::string indent_;
    CityNameForms names_;
    FieldKeys keys_;
};

}  // namespace

void WriteSaveReportText(const EditorState& state, int player, std::ostream& out)
{
    TextForm form(state);
    WriteReport(state, player, form, out);
}

void WriteSaveReportJson(const EditorState& state, int player, std::string_view indent, std::ostream& out)
{
    JsonForm form(state, indent);
    WriteReport(state, player, form, out);
}

void WriteFailureJson(const std::string& file, const std::string& reason, std::ostream& out)
{
    out << '{' << PathMembers("file", file) << ", \"error\": " << JsonText(reason) << '}';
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
