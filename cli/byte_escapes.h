// What one byte becomes in o3save's output, looked up rather than worked out, since a million
// names of 256 bytes pass through here: in text for people (a control character as "\n" or
// "\xHH") and inside a JSON string (as JSON requires). A byte of 0x80 and above stands for the
// Latin-1 character of that number, as a city's name holds it, and becomes UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// At most six characters; eight bytes in all, copied as one.
struct Escaped {
    std::array<char, 7> text{};
    std::uint8_t size = 0;
};
static_assert(sizeof(Escaped) == 8);
using EscapeTable = std::array<Escaped, 256>;

namespace byte_escapes {

inline constexpr char kHexDigits[] = "0123456789abcdef";

constexpr Escaped Literal(std::string_view text)
{
    Escaped escaped;
    for (const char c : text)
        escaped.text[escaped.size++] = c;
    return escaped;
}

constexpr Escaped Latin1AsUtf8(unsigned byte)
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
        table[byte] = control ? Hex("\\x", byte) : Latin1AsUtf8(byte);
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
        table[byte] = byte < 0x20 ? Hex("\\u00", byte) : Latin1AsUtf8(byte);
    table['\b'] = Literal("\\b");
    table['\f'] = Literal("\\f");
    table['\n'] = Literal("\\n");
    table['\r'] = Literal("\\r");
    table['\t'] = Literal("\\t");
    table['"'] = Literal("\\\"");
    table['\\'] = Literal("\\\\");
    return table;
}

}  // namespace byte_escapes

inline constexpr EscapeTable kTextEscapes = byte_escapes::TextEscapes();
inline constexpr EscapeTable kJsonEscapes = byte_escapes::JsonEscapes();

// Writes the escape of each of bytes from next on and returns where the last ends; next must have
// room for eight bytes a byte. Where starts is given, it receives where each escape begins,
// counted from next plus counted.
inline char* WriteEscaped(char* next, std::string_view bytes, const EscapeTable& table, std::uint32_t* starts = nullptr,
                          std::size_t counted = 0)
{
    const auto put = [&](char byte) {
        const Escaped& escaped = table[static_cast<unsigned char>(byte)];
        std::memcpy(next, &escaped, sizeof escaped);  // the characters and what follows, overwritten next
        next += escaped.size;
    };
    if (!starts) {
        for (const char byte : bytes)
            put(byte);
        return next;
    }
    const char* const first = next;
    for (const char byte : bytes) {
        *starts++ = static_cast<std::uint32_t>(counted + static_cast<std::size_t>(next - first));
        put(byte);
    }
    return next;
}

// Appends the escapes of bytes to out; where starts is given, it receives where each byte's
// escape begins in out. The escapes are made a piece at a time on the stack, so that out is not
// first filled with bytes that are overwritten.
inline void AppendEscaped(std::string& out, std::string_view bytes, const EscapeTable& table,
                          std::uint32_t* starts = nullptr)
{
    constexpr std::size_t kPiece = 512;
    std::array<char, kPiece * sizeof(Escaped)>
        piece;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const char* const end = WriteEscaped(piece.data(), bytes.substr(at, kPiece), table,
                                             starts ? starts + at : nullptr, out.size());
        out.append(piece.data(), static_cast<std::size_t>(end - piece.data()));
    }
}
