// o3save's JSON, written as it is produced: one writer for every document it prints, whether
// made whole (backups, history) or streamed a city or a change at a time (info, diff), in little
// memory whatever its length. A container shows one member a line, indented two spaces a level;
// one opened Inline shows on one line, {"index": 0, "offset": 2000}, with all it holds. Text
// that should be UTF-8 gets U+FFFD for each piece that is not. The document ends with a line end.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class JsonLayout { Lines, Inline };

class JsonWriter {
public:
    // Writes to out; level is how deep in another document this one's value stands (1 for an
    // object in an array), which indents its lines and leaves the line end to that document.
    explicit JsonWriter(std::ostream& out, std::size_t level = 0);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter();  // hands out what it holds

    JsonWriter& object(JsonLayout layout = JsonLayout::Lines);
    JsonWriter& array(JsonLayout layout = JsonLayout::Lines);
    JsonWriter& end();  // of the innermost object or array

    // The name of the next member: one of o3save's own, in ASCII with nothing to escape.
    JsonWriter& key(std::string_view name);

    JsonWriter& text(std::string_view utf8);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    template <typename Integer>
        requires std::is_integral_v<Integer>
    JsonWriter& number(Integer value)
    {
        separate();
        reserve(24);
        next_ = std::to_chars(next_, next_ + 24, value).ptr;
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
    };

    void separate();
    void newLine(std::size_t depth);
    void reserve(std::size_t bytes);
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
