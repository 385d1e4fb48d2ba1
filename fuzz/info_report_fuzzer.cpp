// Fuzz target: o3save's info report of arbitrary bytes loaded as a save in memory, as text or as
// JSON (alone, or indented as in the array of several files) as the first byte picks, into a sink
// of bounded size. The report is written whole in a line for each city and advance and a few more,
// none longer than a city's line with a name of kShownNameBytes escaped bytes: a name that runs on
// for the rest of the file is never printed whole, for no city. The text shows each city's index,
// offset and name as ShownName shows it. The JSON parses and holds the save's size, turn, year,
// player and advances, and each city's index, offset, name (its shown bytes in UTF-8), length and
// values, or why they cannot be read, as the bytes say.
#include "advances.h"
#include "byte_escapes.h"
#include "cities.h"
#include "flat_json.h"
#include "fuzz_support.h"
#include "naive_save.h"
#include "save_report.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A city's line: its name's bytes escaped in at most six characters each, and the rest.
constexpr std::size_t kLongestLine = kNameBytesShown * 6 + 512;
constexpr std::size_t kLinesBesides = kAdvanceCount + 32;

// The lines of text.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Whether text starts with name as ShownName shows it, worked out a byte at a time from the same
// escapes, without making it: a hundred names of 256 bytes an input are checked so.
bool StartsWithShownName(std::string_view text, std::string_view name)
{
    std::size_t at = 0;
    for (const char byte : name.substr(0, kNameBytesShown)) {
        const Escaped& escaped = kTextEscapes[static_cast<unsigned char>(byte)];
        if (text.size() - at < escaped.size)
            return false;
        for (std::size_t i = 0; i < escaped.size; ++i) {
            if (text[at++] != escaped.text[i])
                return false;
        }
    }
    return name.size() <= kNameBytesShown || text.substr(at).starts_with("\u2026");
}

void CheckText(const EditorState& state, std::string_view text, ImageView input)
{
    const std::vector<std::string_view> lines = Lines(text);
    const std::vector<std::int32_t> tags = TagsOf(input);
    Require(CityCount(state) == tags.size() && lines.size() >= tags.size(), "a line for each city");
    const std::size_t first = lines.size() - tags.size();
    char numbers[48];
    for (std::size_t k = 0; k < tags.size(); ++k) {
        std::snprintf(numbers, sizeof numbers, "    %6zu%10d  ", k, tags[k]);
        const std::string_view line = lines[first + k];
        Require(line.starts_with(numbers) &&
                    StartsWithShownName(line.substr(std::strlen(numbers)), NameAt(input, tags[k])),
                "a city's line shows its index, offset and name");
    }
}

// The members of a city's object that the checks read, each the first of its name as Field
// finds it, in one pass: a name is looked for first where the report writes it.
class CityMembers {
public:
    static constexpr std::size_t kIndex = 0, kOffset = 1, kName = 2, kNameLength = 3, kNameTruncated = 4,
                                 kFirstValue = 5, kError = kFirstValue + kCityFieldCount;

    explicit CityMembers(const FlatJsonReader::Fields& fields)
    {
        static const std::array<std::string_view, kError + 1> kNames = [] {
            std::array<std::string_view, kError + 1> names{"index", "offset", "name", "name_length", "name_truncated"};
            for (std::size_t f = 0; f < kCityFieldCount; ++f)
                names[kFirstValue + f] = kCityFields[f].key;
            names[kError] = "error";
            return names;
        }();
        static const nlohmann::json kNone;
        found_.fill(&kNone);
        std::array<bool, kNames.size()> seen{};
        for (std::size_t at = 0; at < fields.size(); ++at) {
            const std::string& name = fields[at].first;
            std::size_t n = at;
            if (n >= kNames.size() || kNames[n] != name) {
                n = 0;
                while (n < kNames.size() && kNames[n] != name)
                    ++n;
            }
            if (n < kNames.size() && !seen[n]) {
                seen[n] = true;
                found_[n] = &fields[at].second;
            }
        }
    }

    const nlohmann::json& operator[](std::size_t n) const { return *found_[n]; }

private:
    std::array<const nlohmann::json*, kError + 1> found_;
};

void CheckCity(const FlatJsonReader::Fields& fields, std::size_t k, const std::vector<std::int32_t>& tags,
               ImageView input)
{
    Require(k < tags.size(), "the JSON report lists no more cities than the save holds");
    const CityMembers city(fields);
    const std::string_view name = NameAt(input, tags[k]);
    Require(city[CityMembers::kIndex] == k && city[CityMembers::kOffset] == tags[k], "a city's index and offset");
    const auto* shown = city[CityMembers::kName].get_ptr<const std::string*>();
    Require(shown && IsUtf8Of(*shown, name.substr(0, kNameBytesShown)) &&
                city[CityMembers::kNameLength] == name.size() &&
                city[CityMembers::kNameTruncated] == (name.size() > kNameBytesShown),
            "a city's name, its shown bytes in UTF-8, and its length");
    bool inside = true;
    for (const int distance : kCityFieldDistances)
        inside = inside && Holds(input, std::int64_t{tags[k]} + distance, 4);
    Require(city[CityMembers::kError].is_string() != inside, "a city's values, or why they cannot be read");
    for (std::size_t f = 0; f < kCityFieldDistances.size() && inside; ++f) {
        const std::int64_t position = std::int64_t{tags[k]} + kCityFieldDistances[f];
        Require(city[CityMembers::kFirstValue + f] == ValueAt(input, position, 4), "a city's value");
    }
}

void CheckJson(std::string_view text, ImageView input, int player)
{
    const std::vector<std::int32_t> tags = TagsOf(input);
    std::size_t figures = 0;
    std::size_t advances = 0;
    std::size_t cities = 0;
    FlatJsonReader report;
    report.member = [&](const std::string& key, const nlohmann::json& value) {
        const std::pair<const char*, nlohmann::json> expected[] = {
            {"size", input.size()},
            {"turn", ValueAt(input, kTurnAt, 2)},
            {"year", ValueAt(input, kYearAt, 2)},
            {"player", player}};
        for (const auto& [name, figure] : expected) {
            if (key == name) {
                Require(value == figure, "the JSON report's size, turn, year and player");
                ++figures;
            }
        }
    };
    report.object = [&](const std::string& key, std::size_t index, const FlatJsonReader::Fields& fields) {
        if (key == "advances") {
            const auto number = static_cast<int>(index) + 1;
            Require(number <= kAdvanceCount, "the JSON report lists 82 advances");
            const auto word = static_cast<std::uint32_t>(ValueAt(input, AdvanceWordOf(input, number), 4));
            Require(Field(fields, "number") == number && Field(fields, "known") == ((word >> player & 1u) != 0),
                    "the JSON report says which advances the player knows");
            ++advances;
        } else {
            Require(key == "cities", "the JSON report holds advances and cities");
            CheckCity(fields, index, tags, input);
            ++cities;
        }
    };
    Require(report.read(text), "the JSON report parses");
    Require(figures == 4 && advances == kAdvanceCount && cities == tags.size(),
            "the JSON report holds the save's figures, every advance and every city");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ImageView input(data, size);
    EditorState state;
    // The first byte picks the player, the form, and the indent of JSON in an array.
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    const int player = choice % (kLastPlayer + 1);
    const bool json = choice & 0x40u;
    const std::string indent = choice & 0x20u ? "  " : "";
    SelectPlayer(state, player);
    if (!LoadInMemory(state, data, size))
        return 0;
    const std::size_t lines = CityCount(state) + kLinesBesides;

    BoundedSink sink(lines * kLongestLine);
    std::ostream out(&sink);
    if (json)
        WriteSaveReportJson(state, player, indent, out);
    else
        WriteSaveReportText(state, player, out);
    Require(!sink.full() && out.good(), "the report is written whole");
    Require(LinesWithin(sink.text(), lines, kLongestLine), "the report has a line of bounded length a city");
    if (json)
        CheckJson(sink.text(), input, player);
    else
        CheckText(state, sink.text(), input);
    return 0;
}
