/*
 * Streams JSON through one fixed buffer that goes to the stream when the next piece does not fit.
 * Each value, key or bracket that opens a container first passes separate(), which writes the
 * comma, line break or prepared key that its place calls for. The stack levels_ records the open
 * containers, so calls must nest: each object() or array() needs its end(), and a key() needs a
 * value before that end(). A failed write shows in the stream's state and stops nothing here.
 */
#include "json_writer.h"

#include "byte_escapes.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace {

// A few writes for a long document; under 128 KiB, which AddressSanitizer's allocator would map
// and unmap afresh for each document.
constexpr std::size_t kBufferBytes = std::size_t{96} << 10;

// Text is escaped a piece at a time: each byte becomes at most six.
constexpr std::size_t kTextPiece = 4096;
constexpr std::size_t kMostPerByte = 6;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The bytes at position that begin a character but cannot be completed (at least one): each such
// piece becomes one U+FFFD, and the byte that breaks it off is read again on its own.
std::size_t IllFormedLength(std::string_view text, std::size_t position)
{
    // For E2 82 41 the lead asks for three bytes, 82 fits and 41 does not, so the result is 2: one
    // U+FFFD, then the letter A is read as usual.
    const auto lead = static_cast<unsigned char>(text[position]);
    unsigned char lowest = 0x80;
    unsigned char highest = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        highest = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = lead == 0xF0 ? 0x90 : 0x80;
        highest = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        // 80 to C1 and F5 to FF begin no character, so such a byte is replaced alone.
        return 1;
    }
    std::size_t taken = 1;
    const auto fits = [&](unsigned char byte, unsigned char low, unsigned char high) {
        return byte >= low && byte <= high;
    };
    // The narrowed range holds for the second byte alone. E0 80 stops at once with 1, since 80 is
    // below A0, and the 80 then gets a U+FFFD of its own.
    while (taken < length && position + taken < text.size() &&
           fits(static_cast<unsigned char>(text[position + taken]), taken == 1 ? lowest : 0x80,
                taken == 1 ? highest : 0xBF))
        ++taken;
    return taken;
}

}  // namespace

// next_ and end_ are worked out from buffer_, which works because the class declares buffer_
// before them. The buffer starts uninitialised, as bytes are read from it only up to next_.
JsonWriter::JsonWriter(std::ostream& out, std::size_t level)
    : out_(out),
      base_(level),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)),
      next_(buffer_.get()),
      end_(buffer_.get() + kBufferBytes)
{
}

JsonWriter::~JsonWriter()
{
    // The stream must still exist here, and a failure of this last write can be seen only in the
    // stream's state.
    flush();
}

bool JsonWriter::flush()
{
    if (next_ != buffer_.get())
        out_.write(buffer_.get(), next_ - buffer_.get());
    // Emptied even when the write failed: callers of reserve() write on without looking, and need
    // the room.
    next_ = buffer_.get();
    return static_cast<bool>(out_);
}

void JsonWriter::raw(std::string_view bytes)
{
    // reserve() empties the buffer but cannot enlarge it, so no request may exceed kBufferBytes.
    // The largest from text() is (4096 + 3) * 6 = 24594 bytes, within the 4096 * 7 = 28672 checked
    // here.
    static_assert(kBufferBytes >= kTextPiece * (kMostPerByte + 1));
    // More than half a buffer goes straight to the stream, after a flush that keeps the bytes in
    // order.
    if (bytes.size() > kBufferBytes / 2) {
        flush();
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    reserve(bytes.size());
    std::memcpy(next_, bytes.data(), bytes.size());
    next_ += bytes.size();
}

void JsonWriter::newLine(std::size_t depth)
{
    reserve(1 + 2 * depth);
    *next_++ = '\n';
    next_ = std::fill_n(next_, 2 * depth, ' ');
}

void JsonWriter::newMember(bool first)
{
    if (!first)
        raw(",");
    // The open container is on the stack already, so a member of the outermost object at base 0
    // gets depth 1, two spaces.
    newLine(base_ + levels_.size());
}

// value must be below 100000000, or the first index would run past kPairs; WriteDecimal passes a
// remainder that is. 12345678 splits into 1234 and 5678, then into the pairs 12, 34, 56 and 78; 42
// gives 00000042.
char* JsonWriter::WriteEightDigits(char* next, std::uint32_t value)
{
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    const std::size_t high = value / 10000;
    const std::size_t low = value % 10000;
    std::memcpy(next, &kPairs[2 * (high / 100)], 2);
    std::memcpy(next + 2, &kPairs[2 * (high % 100)], 2);
    std::memcpy(next + 4, &kPairs[2 * (low / 100)], 2);
    std::memcpy(next + 6, &kPairs[2 * (low % 100)], 2);
    return next + 8;
}

JsonRecordKeys::JsonRecordKeys(const std::vector<std::string_view>& names)
{
    for (const std::string_view name : names) {
        const std::string lead = (leads_.empty() ? "\"" : ", \"") + std::string(name) + "\": ";
        Lead& added = leads_.emplace_back();
        // separate() copies all 32 bytes of a lead and moves on by its size. With quotes, colon
        // and separators a name may have 28 characters when first and 26 after that.
        if (lead.size() > added.text.size())
            throw std::length_error("a JSON record's key is too long");  // o3save's own keys are short
        std::memcpy(added.text.data(), lead.data(), lead.size());
        added.size = lead.size();
    }
}

void JsonWriter::open(char bracket, JsonLayout layout)
{
    // Must come before the push: the new container is a member of the one around it, and is
    // counted and separated there.
    separate();
    raw(std::string_view(&bracket, 1));
    // Inline passes down, so an array opened with Lines inside an inline object stays on its line.
    const bool inlined = layout == JsonLayout::Inline || (!levels_.empty() && levels_.back().inlined);
    levels_.push_back({inlined, bracket == '{' ? '}' : ']'});
}

JsonWriter& JsonWriter::object(JsonLayout layout)
{
    open('{', layout);
    return *this;
}

JsonWriter& JsonWriter::object(const JsonRecordKeys& keys)
{
    open('{', JsonLayout::Inline);
    // Set after open(), whose separate() still works on the parent. separate() takes the next lead
    // without a bounds check, so the object must not get more values than keys has names.
    levels_.back().keys = &keys;
    return *this;
}

JsonWriter& JsonWriter::array(JsonLayout layout)
{
    open('[', layout);
    return *this;
}

JsonWriter& JsonWriter::end()
{
    assert(!levels_.empty() && !afterKey_);
    const Level level = levels_.back();
    levels_.pop_back();
    // An empty container closes on the line it opened on, as {} or []. The level is popped first,
    // so the bracket lines up with the line that opened it.
    if (!level.inlined && level.members > 0)
        newLine(base_ + levels_.size());
    raw(std::string_view(&level.close, 1));
    // The outermost container ends the document; with a base above 0 the surrounding document goes
    // on.
    if (levels_.empty() && base_ == 0)
        raw("\n");
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view utf8)
{
    separate();
    raw("\"");
    std::size_t i = 0;
    while (i < utf8.size()) {
        // A character may run up to three bytes past the piece.
        const std::size_t pieceEnd = std::min(utf8.size(), i + kTextPiece);
        // Reserved once for the whole piece, so the loop below writes without checking for room.
        // The 3 covers a four-byte character that begins on the piece's last byte.
        reserve((pieceEnd - i + 3) * kMostPerByte);
        while (i < pieceEnd) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte < 0x80) {
                next_ = WriteEscaped(next_, utf8.substr(i, 1), kJsonEscapes);
                ++i;
                continue;
            }
            if (const std::size_t length = Utf8At(utf8, i).length; length > 0) {
                std::memcpy(next_, utf8.data() + i, length);
                next_ += length;
                i += length;
                continue;
            }
            std::memcpy(next_, kReplacement, 3);
            next_ += 3;
            // A whole ill-formed piece is skipped for one U+FFFD, at least one byte, so the loop
            // always moves on.
            i += IllFormedLength(utf8, i);
        }
    }
    raw("\"");
    return *this;
}

JsonWriter& JsonWriter::escapedText(std::string_view escaped)
{
    separate();
    reserve(2);
    *next_++ = '"';
    raw(escaped);
    // Needed again, as raw() may have filled the buffer to its last byte.
    reserve(1);
    *next_++ = '"';
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    separate();
    raw(value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    raw("null");
    return *this;
}

JsonWriter& JsonWriter::path(std::string_view name, std::string_view path)
{
    key(name).text(path);
    const std::string bytesKey = std::string(name) + "_bytes";
    key(bytesKey).text(PercentEncoded(path));
    return *this;
}

std::string PercentEncoded(std::string_view path)
{
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Unsigned, so that the shift gives 0 to 15: the byte E9 becomes %E9.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += "0123456789ABCDEF"[byte >> 4];
            encoded += "0123456789ABCDEF"[byte & 0xF];
        }
    }
    return encoded;
}
