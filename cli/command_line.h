// What o3save reads from its command line: plain decimal numbers, advances, city fields and
// cities by index or by a name typed in UTF-8.
#pragma once

#include "cities.h"
#include "editor_state.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A command line that is wrong in itself, whatever the files: exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

// Advance numbers named by "7", "Masonry" (any case) or "all", in the order given; spaces
// around a name do not count. Throws UsageError naming what (the option) for a name that is no
// advance.
std::vector<int> AdvanceNumbers(const std::vector<std::string>& names, const std::string& what);

// "0..539": one of the model's ranges as the help shows it.
std::string RangeText(int first, int last);

// The help of --player: whose advances, and the players there are.
std::string PlayerOptionHelp();

// The option that sets field: "--food-total".
std::string FieldOption(CityField field);

// A 32-bit value written in plain decimal: an optional sign and digits, leading zeros meaning
// nothing. Throws UsageError naming what for anything else ("0x10", "+-5", " 5").
std::int32_t ParseInt32(const std::string& text, const std::string& what);

// The same, and lowest .. highest.
int ParseInRange(const std::string& text, const std::string& what, int lowest, int highest);

// How a city is named on the command line: --city takes an index or a name, and refuses a
// value that is both; --city-index and --city-name take only the one.
enum class CityNaming { IndexOrName, Index, Name };

// The city named by city: its index in the list, or its exact name when no other city has it.
// Throws FileError naming the loaded file when there is no such city, when the name is shared,
// or when city is a valid index and a city's name at once (naming both).
std::size_t FindCity(const EditorState& state, const std::string& city, CityNaming naming);

// A name typed in UTF-8 as the game stores it, one byte a character; nothing for text with a
// character beyond U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);
