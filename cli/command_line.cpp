/*
 * Turns the words of a command line into checked values: advance numbers, bounded integers and the
 * index of a city. The number readers share ParseDecimal, which accepts plain decimal only, and
 * each applies its own range afterwards. Bad numbers and unknown advances throw UsageError with
 * the caller's description in front, while a city that cannot be settled throws FileError naming
 * the save, since the answer depends on what that save holds.
 */
#include "command_line.h"

#include "advances.h"
#include "file_error.h"
#include "shown_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>

namespace {

// The sizes are compared first, as std::equal reads as many characters of b as a has.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // above 0x7F can be, hence the casts.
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
    // std::from_chars takes a leading minus but no plus, so "-5" is read from its sign and "+5"
    // from its first digit.
    const char* start = negative ? text.data() : digits.data();
    if (std::from_chars(start, text.data() + text.size(), value).ec == std::errc::result_out_of_range)
        return negative ? LLONG_MIN : LLONG_MAX;
    return value;
}

// text without the spaces around it: "1, 2" is split at the comma into "1" and " 2".
std::string Trimmed(const std::string& text)
{
    // With nothing but spaces and tabs there is no first character to cut from, and the result is
    // empty.
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Each entry is tried as "all", then as a number, then as a name, the words without regard to
// case. The result keeps the order given and any duplicates: "2, all" yields 2 and then every
// number, 2 among them.
std::vector<int> AdvanceNumbers(const std::vector<std::string>& names, const std::string& what)
{
    std::vector<int> numbers;
    for (const std::string& given : names) {
        const std::string name = Trimmed(given);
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
        // The position in the table counts from 0 and advance numbers from 1.
        numbers.push_back(static_cast<int>(found - kAdvanceNames.begin()) + 1);
    }
    return numbers;
}

std::int32_t ParseInt32(const std::string& text, const std::string& what)
{
    const auto value = ParseDecimal(text);
    if (!value)
        throw UsageError(what + ": \"" + text + "\" is not a whole number");
    // Input too long even for long long arrives here as LLONG_MIN or LLONG_MAX, so this check
    // rejects it too.
    if (*value < INT32_MIN || *value > INT32_MAX)
        throw UsageError(what + ": " + text + " is outside the 32-bit range (-2147483648 to 2147483647)");
    return static_cast<std::int32_t>(*value);
}

// Both bounds are allowed values. Text that is no number, or is outside 32 bits, has already
// thrown in ParseInt32 with its own message.
int ParseInRange(const std::string& text, const std::string& what, int lowest, int highest)
{
    const std::int32_t value = ParseInt32(text, what);
    if (value < lowest || value > highest)
        throw UsageError(
            what + ": " + text + " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

std::string RangeText(int first, int last)
{
    return std::to_string(first) + ".." + std::to_string(last);
}

std::string PlayerOptionHelp()
{
    return "Whose advances: bit N of each advance word, " + RangeText(0, kLastPlayer) + " (default " +
           std::to_string(kDefaultPlayer) + ")";
}

// Derives the option from the field's key, so the two cannot drift apart: a key such as "a_b"
// becomes "--a-b".
std::string FieldOption(CityField field)
{
    std::string option = "--" + std::string(kCityFields[field].key);
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

// Reads city as an index, as a name, or as both, depending on naming, and returns an index only
// when exactly one reading fits. Names are compared exactly, case included.
std::size_t FindCity(const EditorState& state, const std::string& city, CityNaming naming)
{
    const std::size_t count = CityCount(state);
    const std::optional<long long> index = naming == CityNaming::Name ? std::nullopt : ParseDecimal(city);
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one.
    const bool isIndex = index && *index >= 0 && static_cast<std::size_t>(*index) < count;
    std::vector<std::size_t> named;
    if (naming != CityNaming::Index) {
        const std::optional<std::string> name = Utf8ToLatin1(city);
        // Text with characters outside Latin-1 has no value here, and the loop then does not run:
        // no stored name could equal it.
        for (std::size_t k = 0; name && k < count; ++k) {
            if (CityName(state, k) == *name)
                named.push_back(k);
        }
    }
    // A city may be named "12" while the save also has a city 12. Rather than prefer one, this
    // stops and tells the user which two options decide it.
    if (isIndex && !named.empty()) {
        const auto k = static_cast<std::size_t>(*index);
        throw FileError("--city " + city + " is both city " + city + " \"" + ShownName(CityName(state, k)) +
                            "\" and the name of city " + std::to_string(named.front()) +
                            (named.size() > 1 ? " and " + std::to_string(named.size() - 1) + " more" : "") +
                            ": give --city-index " + city + " or --city-name " + city,
                        state.SavePath);
    }
    if (isIndex)
        return static_cast<std::size_t>(*index);
    if (named.size() == 1)
        return named.front();
    if (named.size() > 1)
        throw FileError(std::to_string(named.size()) + " cities are called \"" + city +
                            "\"; name one by its index with --city-index",
                        state.SavePath);
    // A number that is no valid index and no city's name either; the message gives the count, so
    // the user sees the range.
    if (index)
        throw FileError("There is no city " + city + ": the save has " + std::to_string(count) +
                            " cities, numbered from 0",
                        state.SavePath);
    throw FileError("No city is called \"" + city + "\"", state.SavePath);
}

// Returns nothing as soon as one character does not fit in a single byte, or a two-byte sequence
// is cut short.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8)
{
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            // Only the lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF. 0xC3 0xA9 gives 3 << 6 |
            // 0x29 = 0xE9, and the extra step of i passes over the second byte.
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
