/*
 * Reports one loaded save as aligned text or as JSON. WriteReport walks the save once for both: it
 * summarizes the figures, hands them to the form's head(), then summarizes and hands over one city
 * at a time, and closes with tail(). The forms differ only in how they render this. A city whose
 * fields cannot be given is shown with its error, and the walk goes on to the next.
 */
#include "save_report.h"

#include "advances.h"
#include "cities.h"
#include "json_writer.h"
#include "save_summary.h"
#include "shown_text.h"
#include "text_table.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Columns of the city table: the name's is never wider than this, longer names push their row.
constexpr std::size_t kNameColumnMax = 40;

std::size_t FieldColumnWidth(const CityFieldInfo& field)
{
    // 11 characters hold the longest 32-bit value, -2147483648, and 2 more keep the columns apart.
    // A key of 15 characters gives a width of 17.
    return std::max<std::size_t>(field.key.size(), 11) + 2;
}

// How a report is rendered: the save's own figures, a line for each city, and the end.
class ReportForm {
public:
    virtual ~ReportForm() = default;
    // Comes once, before the first city: it sets up what city() relies on, the text table's
    // columns or the open JSON array.
    virtual void head(const SaveSummary& save) = 0;
    virtual void city(const CitySummary& city) = 0;
    virtual void tail() = 0;
    // False once a write failed.
    virtual bool good() const = 0;
};

// The one walk over a save for either form: its figures, then its cities as they are read,
// until a write fails.
void WriteReport(const EditorState& state, int player, ReportForm& form)
{
    const SaveSummary save = SummarizeSave(state, player);
    form.head(save);
    // One summary is refilled for each city, so a form must not keep a reference to it after
    // city() returns.
    CitySummary city;
    for (std::size_t k = 0; k < save.cities && form.good(); ++k) {
        SummarizeCity(state, k, city);
        form.city(city);
    }
    // Also reached after a failed write, so that the JSON form closes the containers head()
    // opened.
    form.tail();
}

// Aligned text: the figures, the known advances and a table of the cities.
class TextForm final : public ReportForm {
public:
    TextForm(const EditorState& state, std::ostream& out)
        : state_(state), out_(out), names_(state, CityNameForms::Form::Text)
    {
    }

    void head(const SaveSummary& save) override
    {
        std::ostream& out = out_;
        out << ShownText(save.file) << '\n'
            << "  size      " << save.size << " bytes\n"
            << "  turn      " << save.turn << '\n'
            << "  year      " << save.year << " (" << save.date << ")\n";
        out << "  advances  " << std::count(save.known.begin(), save.known.end(), true) << " of " << kAdvanceCount
            << " known by player " << save.player << '\n';
        const TextTable advances({{"", 6, Align::Right, "    "}, {"", 0, Align::Left, "  "}});
        // Advances are numbered from 1 and stored from 0: number 1 is at index 0 of both known and
        // kAdvanceNames. Those not known are left out here, while the JSON form lists them with
        // false.
        for (int number = 1; number <= kAdvanceCount; ++number) {
            if (save.known[static_cast<std::size_t>(number - 1)])
                advances.writeRow(out, {std::to_string(number), kAdvanceNames[static_cast<std::size_t>(number - 1)]});
        }
        out << "  cities    " << save.cities << '\n';
        // Without cities no heading is printed, and table_ stays as it was made, since city() is
        // not called either.
        if (save.cities > 0)
            tableHead(save);
    }

    void city(const CitySummary& city) override
    {
        // line_ and name_ are members so that their memory serves again for the next city.
        line_.clear();
        table_.appendNumber(line_, 0, static_cast<std::int64_t>(city.index));
        table_.appendNumber(line_, 1, city.offset);
        name_.clear();
        names_.append(name_, city.index);
        table_.appendCell(line_, 2, name_);
        if (city.values) {
            // Columns 0 to 2 are number, offset and name. The values follow from 3 on, so they
            // must come in the order of kCityFields, from which tableHead() makes the headings.
            std::size_t column = 3;
            for (const std::int32_t value : *city.values)
                table_.appendNumber(line_, column++, value);
        } else {
            line_ += "  (";
            line_ += city.error;
            line_ += ')';
        }
        line_ += '\n';
        // The row is built whole and handed to the stream in one write.
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

    void tail() override {}

    bool good() const override { return static_cast<bool>(out_); }

private:
    // The name column is as wide as the widest shown name, up to kNameColumnMax.
    void tableHead(const SaveSummary& save)
    {
        // Starts at the length of the heading "name", so short names do not make the column
        // narrower than that.
        std::size_t nameWidth = 4;
        // Reads the names once before any row is written, because the width must be known for the
        // heading. It stops at the first name that reaches the limit, as a wider one could change
        // nothing.
        for (std::size_t k = 0; k < save.cities && nameWidth < kNameColumnMax; ++k)
            nameWidth = std::max(nameWidth, DisplayWidth(ShownName(CityName(state_, k))));
        // A name 57 wide ends the loop with 57, which is cut back to 40 here.
        nameWidth = std::min(nameWidth, kNameColumnMax);

        std::vector<TextColumn> columns{
            {"#", 6, Align::Right, "    "}, {"offset", 10, Align::Right}, {"name", nameWidth, Align::Left, "  "}};
        for (const CityFieldInfo& field : kCityFields)
            columns.push_back({field.key, FieldColumnWidth(field), Align::Right});
        table_ = TextTable(std::move(columns));
        table_.writeHead(out_);
    }

    // Held by reference, so the state and the stream must outlive the form.
    const EditorState& state_;
    std::ostream& out_;
    CityNameForms names_;
    TextTable table_{{}};
    std::string name_;
    std::string line_;
};

// One JSON object: the figures, the advances and the cities, one a line.
class JsonForm final : public ReportForm {
public:
    JsonForm(const EditorState& state, JsonWriter& json) : json_(json), names_(state, CityNameForms::Form::Json) {}

    void head(const SaveSummary& save) override
    {
        // Leaves two containers open, this object and the array of cities, for city() to add to
        // and tail() to close.
        json_.object()
            .path("file", save.file)
            .key("size")
            .number(save.size)
            .key("turn")
            .number(save.turn)
            .key("year")
            .number(save.year)
            .key("date")
            .text(save.date)
            .key("player")
            .number(save.player)
            .key("advances")
            .array();
        for (int number = 1; number <= kAdvanceCount; ++number) {
            const auto index = static_cast<std::size_t>(number - 1);
            json_.object(JsonLayout::Inline)
                .key("number")
                .number(number)
                .key("name")
                .text(kAdvanceNames[index])
                .key("known")
                .boolean(save.known[index])
                .end();
        }
        // Closes the advances, then opens the cities in the same object.
        json_.end().key("cities").array();
    }

    // {"index": 0, "offset": 2000, "name": "Rome", "name_length": 4, ...}
    void city(const CitySummary& city) override
    {
        // The values below carry no names of their own, so their number and order must match
        // CityKeys: five that every city has, then either one for each field or the error.
        json_.object(city.values ? cityKeys_ : failedCityKeys_)
            .number(city.index)
            .number(city.offset)
            .escapedText(names_.escapes(city.index))
            .number(city.name.size())
            .boolean(city.name.size() > kShownNameBytes);
        if (city.values) {
            for (const std::int32_t value : *city.values)
                json_.number(value);
        } else {
            json_.text(city.error);
        }
        json_.end();
    }

    // The cities first, then the report's object; when that is the writer's outermost container,
    // its end also writes the line end.
    void tail() override { json_.end().end(); }

    // The writer buffers, so a failed write shows here only after a flush, and some cities may
    // still be walked after it.
    bool good() const override { return json_.good(); }

private:
    static std::vector<std::string_view> CityKeys(bool withValues)
    {
        // Must stay in step with the order in which city() writes its values.
        std::vector<std::string_view> keys{"index", "offset", "name", "name_length", "name_truncated"};
        if (!withValues) {
            keys.emplace_back("error");
            return keys;
        }
        for (const CityFieldInfo& field : kCityFields)
            keys.push_back(field.key);
        return keys;
    }

    JsonWriter& json_;
    CityNameForms names_;
    // The writer holds a pointer to these while a city's object is open, so they live as long as
    // the form.
    JsonRecordKeys cityKeys_{CityKeys(true)};
    JsonRecordKeys failedCityKeys_{CityKeys(false)};
};

}  // namespace

void WriteSaveReportText(const EditorState& state, int player, std::ostream& out)
{
    TextForm form(state, out);
    WriteReport(state, player, form);
}

void WriteSaveReportJson(const EditorState& state, int player, JsonWriter& json)
{
    JsonForm form(state, json);
    WriteReport(state, player, form);
}

void WriteSaveReportJson(const EditorState& state, int player, std::string_view indent, std::ostream& out)
{
    // Two spaces make a level: an indent of four gives level 2. Above level 0 the writer adds no
    // line end after the report. Its buffer reaches out when json is destroyed on return.
    JsonWriter json(out, indent.size() / 2);
    WriteSaveReportJson(state, player, json);
}

void WriteFailureJson(const std::string& file, const std::string& reason, JsonWriter& json)
{
    // On one line, and an entry that can stand in the same array as full reports: a script tells
    // them apart by the member "error" beside "file".
    json.object(JsonLayout::Inline).path("file", file).key("error").text(reason).end();
}
