#include "shown_text.h"

#include "cities.h"
#include "utf8.h"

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

constexpr Escaped Literal(std::string_view text)
{
    Escaped escaped;
    for (char c : text)
        escaped.text[escaped.size++] = c;
    return escaped;
}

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

// Appends the escapes of bytes to out; where starts is given, it receives where each byte's
// escape begins in out.
void AppendEscaped(std::string& out, std::string_view bytes, const EscapeTable& table, std::uint32_t* starts = nullptr)
{
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * sizeof(Escaped));
    char* next = out.data() + start;
    for (const char byte : bytes) {
        if (starts)
            *starts++ = static_cast<std::uint32_t>(next - out.data());
        const Escaped& escaped = table[static_cast<unsigned char>(byte)];
        std::memcpy(next, &escaped, sizeof escaped);  // the characters and what follows, overwritten next
        next += escaped.size;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

}  // namespace

CityNameForms::CityNameForms(const EditorState& state, Form form) : state_(state), form_(form) {}

void CityNameForms::append(std::string& out, std::size_t k)
{
    const std::string_view name = CityName(state_, k);
    const auto* image = reinterpret_cast<const char*>(state_.SaveBuf.data());
    const auto start = static_cast<std::size_t>(name.data() - image);
    const std::size_t end = start + std::min(name.size(), kShownNameBytes);

    // Keep the escapes of the bytes from start on; forget the rest once it is much.
    if (start < from_ || start > from_ + starts_.size()) {
        from_ = start;
        text_.clear();
        starts_.clear();
    } else if (start - from_ > 16 * kShownNameBytes) {
        const std::size_t dropped = start - from_;
        const std::uint32_t cut = dropped < starts_.size() ? starts_[dropped]
                                                           : static_cast<std::uint32_t>(text_.size());
        text_.erase(0, cut);
        starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(dropped));
        for (std::uint32_t& begin : starts_)
            begin -= cut;
        from_ = start;
    }
    const std::size_t escaped = from_ + starts_.size();
    if (end > escaped) {
        starts_.resize(starts_.size() + (end - escaped));
        AppendEscaped(text_, std::string_view(image + escaped, end - escaped),
                      form_ == Form::Text ? kTextEscapes : kJsonEscapes, starts_.data() + (escaped - from_));
    }
    // Where the escape of the byte at position begins, or the end of all for the first byte not escaped.
    const auto escapeAt = [&](std::size_t position) -> std::size_t {
        return position - from_ < starts_.size() ? starts_[position - from_] : text_.size();
    };
    const std::size_t first = escapeAt(start);
    const std::size_t last = escapeAt(end);

    if (form_ == Form::Json)
        out += '"';
    out.append(text_, first, last - first);
    if (form_ == Form::Json)
        out += '"';
    else if (name.size() > kShownNameBytes)
        out += "\u2026";  // …
}

std::string ShownName(std::string_view latin1)
{
    std::string shown;
    AppendEscaped(shown, latin1.substr(0, kShownNameBytes), kTextEscapes);
    if (latin1.size() > kShownNameBytes)
        shown += "\u2026";  // …
    return shown;
}

std::string ShownText(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Character character = Utf8At(utf8, i);
        const bool control = character.code < 0x20 || (character.code >= 0x7F && character.code < 0xA0);
        if (character.length > 0 && !control) {
            shown.append(utf8, i, character.length);
            i += character.length;
            continue;
        }
        // Each byte of a C1 control (two in UTF-8) or of what is no character, so that the text
        // reads back; "\n" and the others as in a name.
        for (const std::size_t end = i + std::max<std::size_t>(character.length, 1); i < end; ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            const Escaped escaped = byte < 0x80 ? kTextEscapes[byte] : Hex("\\x", byte);
            shown.append(escaped.text.data(), escaped.size);
        }
    }
    return shown;
}
