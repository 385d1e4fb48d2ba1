/*
 * Turns the Latin-1 bytes of a city's name into UTF-8 text, either for people or as a JSON string.
 * Two tables, built at compile time, hold the escape of each of the 256 byte values, and one loop
 * appends the entries for a name to the caller's string. Both forms cut the name to
 * kShownNameBytes before escaping, so the cut cannot fall inside an escape.
 */
#include "city_name_text.h"

#include "cities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// What one byte of a name becomes: at most six characters, looked up rather than worked out,
// since a million names of 256 bytes pass through here. Eight bytes in all, copied as one.
struct Escaped {
    std::array<char, 7> text{};
    std::uint8_t size = 0;
};
static_assert(sizeof(Escaped) == 8);
using EscapeTable = std::array<Escaped, 256>;

constexpr char kHexDigits[] = "0123456789abcdef";

// The text must fit the seven characters of Escaped; a longer one would stop the tables from
// compiling.
constexpr Escaped Literal(std::string_view text)
{
    Escaped escaped;
    for (char c : text)
        escaped.text[escaped.size++] = c;
    return escaped;
}

// Below 0x80 the byte stands as it is; above, it takes two. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80
// | 0x29 = 0xA9.
constexpr Escaped Utf8Of(unsigned byte)
{
    Escaped escaped;
    if (byte < 0x80) {
        escaped.text[0] = static_cast<char>(byte);
        escaped.size = 1;
        return escaped;
    }
    escaped.text[0] = static_cast<char>(0xC0 | byte >> 6);
    escaped.text[1] = static_cast<char>(0x80 | (byte & 0x3F));
    escaped.size = 2;
    return escaped;
}

// Appends two hex digits, high half first: the prefix "\x" and 0x1b give "\x1b".
constexpr Escaped Hex(std::string_view prefix, unsigned byte)
{
    Escaped escaped = Literal(prefix);
    escaped.text[escaped.size++] = kHexDigits[byte >> 4];
    escaped.text[escaped.size++] = kHexDigits[byte & 0xF];
    return escaped;
}

constexpr EscapeTable TextEscapes()
{
    EscapeTable table;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
        table[byte] = control ? Hex("\\x", byte) : Utf8Of(byte);
    }
    // These replace entries the loop has already filled, so they must come after it.
    table['\n'] = Literal("\\n");
    table['\r'] = Literal("\\r");
    table['\t'] = Literal("\\t");
    table['\\'] = Literal("\\\\");
    return table;
}

constexpr EscapeTable JsonEscapes()
{
    EscapeTable table;
    for (unsigned byte = 0; byte < 256; ++byte)
        table[byte] = byte < 0x20 ? Hex("\\u00", byte) : Utf8Of(byte);
    table['\b'] = Literal("\\b");
    table['\f'] = Literal("\\f");
    table['\n'] = Literal("\\n");
    table['\r'] = Literal("\\r");
    table['\t'] = Literal("\\t");
    table['"'] = Literal("\\\"");
    table['\\'] = Literal("\\\\");
    return table;
}

constexpr EscapeTable kTextEscapes = TextEscapes();
constexpr EscapeTable kJsonEscapes = JsonEscapes();

void AppendEscaped(std::string& out, std::string_view bytes, const EscapeTable& table)
{
    const std::size_t start = out.size();
    // Room for eight bytes a byte, because every copy writes a whole Escaped even where next then
    // moves on by one. The last resize drops the unused rest.
    out.resize(start + bytes.size() * sizeof(Escaped));
    char* next = out.data() + start;
    for (const char byte : bytes) {
        const Escaped& escaped = table[static_cast<unsigned char>(byte)];
        std::memcpy(next, &escaped, sizeof escaped);  // the characters and what follows, overwritten next
        next += escaped.size;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace

void AppendShownName(std::string& out, std::string_view latin1)
{
    AppendEscaped(out, latin1.substr(0, kShownNameBytes), kTextEscapes);
    if (latin1.size() > kShownNameBytes)
        out += "\u2026";  // …
}

std::string ShownName(std::string_view latin1)
{
    std::string shown;
    AppendShownName(shown, latin1);
    return shown;
}

// Unlike the text form, this adds no mark when the name was cut.
void AppendJsonName(std::string& out, std::string_view latin1)
{
    out += '"';
    AppendEscaped(out, latin1.substr(0, kShownNameBytes), kJsonEscapes);
    out += '"';
}
