#include "command_line.h"

#include "advances.h"
#include "file_error.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Plain decimal: an optional sign and digits, nothing else (no "0x", no octal, no "+-5").
// Values past the range of long long come back as its ends, for the callers' range checks.
std::optional<long long> ParseDecimal(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = !text.empty() && (text.front() == '+' || negative) ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const char* start = negative ? text.data() : digits.data();
    if (std::from_chars(start, text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return negative ? LLONG_MIN : LLONG_MAX;
    return value;
}

}  // namespace

std::vector<int> AdvanceNumbers(const std::vector<std::string>& names, const std::string& what)
{
    std::vector<int> numbers;
    for (const std::string& name : names) {
        if (SameIgnoringCase(name, "all")) {
            for (int number = 1; number <= kAdvanceCount; ++number)
                numbers.push_back(number);
            continue;
        }
        if (const auto number = ParseDecimal(name)) {
            if (*number < 1 || *number > kAdvanceCount)
                throw UsageError(what + ": there is no advance number " + name + " (advances are 1 to " +
                                 std::to_string(kAdvanceCount) + ")");
            numbers.push_back(static_cast<int>(*number));
            continue;
        }
        const auto found = std::find_if(kAdvanceNames.begin(), kAdvanceNames.end(), [&](std::string_view caption) {
            return SameIgnoringCase(caption, name);
        });
        if (found == kAdvanceNames.end())
            throw UsageError(what + ": there is no advance called \"" + name + "\" (o3save advances lists them)");
        numbers.push_back(static_cast<int>(found - kAdvanceNames.begin()) + 1);
    }
    return numbers;
}

CityField FieldByKey(std::string_view key)
{
    for (std::size_t i = 0; i < kCityFields.size(); ++i) {
        if (kCityFields[i].key == key)
            return static_cast<CityField>(i);
    }
    throw UsageError("there is no city field called \"" + std::string(key) + "\"");
}

std::int32_t ParseInt32(const std::string& text, const std::string& what)
{
    const auto value = ParseDecimal(text);
    if (!value)
        throw UsageError(what + ": \"" + text + "\" is not a whole number");
    if (*value < INT32_MIN || *value > INT32_MAX)
        throw UsageError(what + ": " + text + " is outside the 32-bit range (-2147483648 to 2147483647)");
    return static_cast<std::int32_t>(*value);
}

int ParseInRange(const std::string& text, const std::string& what, int lowest, int highest)
{
    const std::int32_t value = ParseInt32(text, what);
    if (value < lowest || value > highest)
        throw UsageError(
            what + ": " + text + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

std::size_t CityByIndexOrName(const EditorState& state, const std::string& city)
{
    const std::size_t count = CityCount(state);
    if (const auto index = ParseDecimal(city)) {
        if (*index < 0 || static_cast<std::size_t>(*index) >= count)
            throw FileError("There is no city " + city + ": the save has " + std::to_string(count) +
                                " cities, numbered from 0",
                            state.SavePath);
        return static_cast<std::size_t>(*index);
    }
    const std::optional<std::string> name = Utf8ToLatin1(city);
    std::vector<std::size_t> matches;
    for (std::size_t k = 0; name && k < count; ++k) {
        if (CityName(state, k) == *name)
            matches.push_back(k);
    }
    if (matches.empty())
        throw FileError("No city is called \"" + city + "\"", state.SavePath);
    if (matches.size() > 1)
        throw FileError(std::to_string(matches.size()) + " cities are called \"" + city + "\"; name one by its index",
                        state.SavePath);
    return matches.front();
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8)
{
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1.push_back(static_cast<char>(byte));
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            latin1.push_back(static_cast<char>((byte & 0x03) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return latin1;
}

std::size_t CharacterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& utf8, std::size_t width)
{
    const std::size_t characters = CharacterCount(utf8);
    return characters >= width ? utf8 : utf8 + std::string(width - characters, ' ');
}
