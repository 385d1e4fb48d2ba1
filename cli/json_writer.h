// o3save's JSON, written as it is produced: one writer for every document it prints, whether
// made whole (backups, history) or streamed a city or a change at a time (info, diff), in little
// memory whatever its length. A container shows one member a line, indented two spaces a level;
// one opened Inline shows on one line, {"index": 0, "offset": 2000}, with all it holds. Text
// that should be UTF-8 gets U+FFFD for each piece that is not. The document ends with a line end.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class JsonLayout { Lines, Inline };

// The member names of an inline object that is written again and again, a city's line say, with
// their quotes and separators made once.
class JsonRecordKeys {
public:
    explicit JsonRecordKeys(const std::vector<std::string_view>& names);

private:
    friend class JsonWriter;
    // "\"index\": ", then ", \"offset\": " and so on.
    struct Lead {
        std::array<char, 32> text{};
        std::size_t size = 0;
    };
    std::vector<Lead> leads_;
};

class JsonWriter {
public:
    // Writes to out; level is how deep in another document this one's value stands (1 for an
    // object in an array), which indents its lines and leaves the line end to that document.
    explicit JsonWriter(std::ostream& out, std::size_t level = 0);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();  // hands out what it holds

    JsonWriter& object(JsonLayout layout = JsonLayout::Lines);
    // An inline object whose members are keys' in their order: each value written next is the
    // next member's, with no key() before it. keys must outlive the object.
    JsonWriter& object(const JsonRecordKeys& keys);
    JsonWriter& array(JsonLayout layout = JsonLayout::Lines);
    JsonWriter& end();  // of the innermost object or array

    // The name of the next member: one of o3save's own, in ASCII with nothing to escape.
    JsonWriter& key(std::string_view name)
    {
        separate();
        reserve(name.size() + 4);
        *next_++ = '"';
        std::memcpy(next_, name.data(), name.size());
        next_ += name.size();
        std::memcpy(next_, "\": ", 3);
        next_ += 3;
        afterKey_ = true;
        return *this;
    }

    JsonWriter& text(std::string_view utf8);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    template <typename Integer>
    requires std::is_integral_v<Integer> JsonWriter& number(Integer value)
    {
        separate();
        reserve(kLongestNumber);
        if constexpr (std::is_signed_v<Integer>) {
            if (value < 0) {
                *next_++ = '-';
                next_ = WriteDecimal(next_, ~static_cast<std::uint64_t>(value) + 1);  // also the lowest value
                return *this;
            }
        }
        next_ = WriteDecimal(next_, static_cast<std::uint64_t>(value));
        return *this;
    }

    // A string whose characters are escaped already, as CityNameForms gives them.
    JsonWriter& escapedText(std::string_view escaped);

    // Two members: name with path as text, and name + "_bytes" with it percent-encoded (every
    // byte exactly, for scripts that pass it on).
    JsonWriter& path(std::string_view name, std::string_view path);

    // Hands out what it holds to the stream; false once a write to it failed.
    bool flush();

    // False once a write to the stream failed.
    bool good() const { return static_cast<bool>(out_); }

private:
    struct Level {
        bool inlined;
        char close;
        std::size_t members = 0;
        const JsonRecordKeys* keys = nullptr;
    };

    static constexpr std::size_t kLongestNumber = 24;

    // A city's line holds twenty of these: they are made inline.
    void separate()
    {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (levels_.empty())
            return;
        Level& level = levels_.back();
        if (level.keys) {
            const JsonRecordKeys::Lead& lead = level.keys->leads_[level.members++];
            reserve(sizeof lead.text);
            std::memcpy(next_, lead.text.data(), sizeof lead.text);  // a copy of known length is quicker
            next_ += lead.size;
            return;
        }
        const bool first = level.members++ == 0;
        if (!level.inlined) {
            newMember(first);
        } else if (!first) {
            reserve(2);
            *next_++ = ',';
            *next_++ = ' ';
        }
    }
    void newMember(bool first);
    void newLine(std::size_t depth);
    void reserve(std::size_t bytes)
    {
        if (static_cast<std::size_t>(end_ - next_) < bytes)
            flush();
    }
    static char* WriteDecimal(char* next, std::uint64_t value)
    {
        constexpr std::uint64_t kEightDigits = 100000000;
        if (value < kEightDigits || value >= kEightDigits * kEightDigits)
            return std::to_chars(next, next + kLongestNumber, value).ptr;
        return WriteEightDigits(WriteDecimal(next, value / kEightDigits),
                                static_cast<std::uint32_t>(value % kEightDigits));
    }
    // Eight digits, with the zeros in front, in pairs worked out side by side: a city's fields
    // mostly take ten.
    static char* WriteEightDigits(char* next, std::uint32_t value);
    void raw(std::string_view bytes);
    void open(char bracket, JsonLayout layout);

    std::ostream& out_;
    std::size_t base_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    std::unique_ptr<char[]> buffer_;
    char* next_;
    char* end_;
};

// Every byte but ASCII letters, digits and -._~/ as %XX: the path exactly, whatever its encoding
// (urllib.parse.unquote_to_bytes in Python reads it back).
std::string PercentEncoded(std::string_view path);
