// Reads o3save's JSON documents as they are parsed, without building them: one object whose
// members are values, flat objects, or arrays of flat objects. A document a thousand cities long
// then costs the fuzz targets one pass over its bytes, not a tree of thousands of nodes. The
// parser takes strict JSON only (RFC 8259: its grammar, escapes, surrogate pairs and UTF-8 as
// RFC 3629 has it) and hands over each value as nlohmann::json; it is written here rather than
// taken from nlohmann, whose lexer copies every byte twice and cost the report targets a third
// of their time under the sanitizers.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

class FlatJsonReader final {
public:
    using Json = nlohmann::json;
    // A flat object's members, in their order.
    using Fields = std::span<const std::pair<std::string, Json>>;

    // A member of the outer object that is a value.
    std::function<void(const std::string& key, const Json& value)> member;
    // A flat object: the outer member that holds it, its index in that member's array (0 for an
    // object member), and its members.
    std::function<void(const std::string& key, std::size_t index, const Fields& fields)> object;
    // Whether object is handed the fields at all: a reader that only counts objects spares itself
    // a value made for each member.
    bool keepFields = true;

    // Whether text is such a document; member and object have seen all of it when it is.
    bool read(std::string_view text)
    {
        at_ = text.data();
        end_ = text.data() + text.size();
        skipSpace();
        if (!outerObject())
            return false;
        skipSpace();
        return at_ == end_;
    }

private:
    // The outer object: its members are values, flat objects or arrays of flat objects.
    bool outerObject()
    {
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        do {
            skipSpace();
            if (!string(&outerKey_) || !colon())
                return false;
            if (peek('{')) {
                if (!flatObject(0))
                    return false;
            } else if (peek('[')) {
                if (!arrayOfObjects())
                    return false;
            } else {
                Json v;
                if (!scalar(&v))
                    return false;
                member(outerKey_, v);
            }
            skipSpace();
        } while (take(','));
        return take('}');
    }

    bool arrayOfObjects()
    {
        take('[');
        skipSpace();
        if (take(']'))
            return true;
        std::size_t index = 0;
        do {
            skipSpace();
            if (!peek('{') || !flatObject(index++))
                return false;
            skipSpace();
        } while (take(','));
        return take(']');
    }

    // An object whose members are all values. The fields' slots are kept from object to object,
    // so that a key or a value of the same kind as the last one's costs no allocation.
    bool flatObject(std::size_t index)
    {
        take('{');
        std::size_t count = 0;
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                if (keepFields && count == slots_.size())
                    slots_.emplace_back();
                std::pair<std::string, Json>* const slot = keepFields ? &slots_[count++] : nullptr;
                if (!string(slot ? &slot->first : nullptr) || !colon() || !scalar(slot ? &slot->second : nullptr))
                    return false;
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return false;
        }
        object(outerKey_, index, Fields(slots_.data(), count));
        return true;
    }

    bool colon()
    {
        skipSpace();
        if (!take(':'))
            return false;
        skipSpace();
        return true;
    }

    // A string, number, true, false or null, into v unless it is null.
    bool scalar(Json* v)
    {
        if (peek('"')) {
            if (v && !v->is_string())
                *v = std::string();
            return string(v ? &v->get_ref<std::string&>() : nullptr);
        }
        Json scratch;
        Json& out = v ? *v : scratch;
        if (peek('t') && literal("true"))
            out = true;
        else if (peek('f') && literal("false"))
            out = false;
        else if (peek('n') && literal("null"))
            out = nullptr;
        else
            return number(out);
        return true;
    }

    bool literal(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: an unsigned or signed integer where it is
    // one and fits, else a double, as nlohmann reads numbers.
    bool number(Json& v)
    {
        const char* const start = at_;
        take('-');
        if (!take('0')) {
            if (at_ == end_ || *at_ < '1' || *at_ > '9')
                return false;
            skipDigits();
        }
        bool integer = true;
        if (take('.')) {
            integer = false;
            if (!skipDigits())
                return false;
        }
        if (take('e') || take('E')) {
            integer = false;
            if (!take('+'))
                take('-');
            if (!skipDigits())
                return false;
        }
        if (integer) {
            if (*start == '-') {
                std::int64_t n = 0;
                if (std::from_chars(start, at_, n).ec == std::errc{}) {
                    v = n;
                    return true;
                }
            } else {
                std::uint64_t n = 0;
                if (std::from_chars(start, at_, n).ec == std::errc{}) {
                    v = n;
                    return true;
                }
            }
        }
        // The process keeps the C locale, whose decimal point JSON's is.
        const std::string digits(start, at_);
        const double d = std::strtod(digits.c_str(), nullptr);
        if (!std::isfinite(d))
            return false;  // too large for a double
        v = d;
        return true;
    }

    bool skipDigits()
    {
        const char* const start = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9')
            ++at_;
        return at_ != start;
    }

    // A string, into kept unless it is null: escapes decoded, and only well-formed UTF-8. Each
    // run of characters between escapes is checked in place and handed over whole.
    bool string(std::string* kept)
    {
        if (kept)
            kept->clear();
        if (!take('"'))
            return false;
        for (;;) {
            const char* const run = at_;
            while (at_ != end_) {
                const auto byte = static_cast<unsigned char>(*at_);
                if (kPlain[byte])
                    ++at_;
                else if (byte < 0x80 || !utf8())
                    break;
            }
            if (kept)
                kept->append(run, static_cast<std::size_t>(at_ - run));
            if (take('"'))
                return true;
            if (!take('\\'))
                return false;  // the end of the text, a control character, or what is no UTF-8
            char piece[4];
            std::size_t used = 0;
            if (!escape(piece, used))
                return false;
            if (kept)
                kept->append(piece, used);
        }
    }

    // The bytes that stand for themselves in a string: ASCII but for controls, quote and backslash.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> plain{};
        for (int byte = 0x20; byte < 0x80; ++byte)
            plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
        return plain;
    }();

    // The escape behind a backslash, into out at used (room for four bytes).
    bool escape(char* out, std::size_t& used)
    {
        if (at_ == end_)
            return false;
        const char c = *at_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out[used++] = c;
            return true;
        case 'b':
            out[used++] = '\b';
            return true;
        case 'f':
            out[used++] = '\f';
            return true;
        case 'n':
            out[used++] = '\n';
            return true;
        case 'r':
            out[used++] = '\r';
            return true;
        case 't':
            out[used++] = '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF))
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            out[used++] = static_cast<char>(code);
        } else if (code < 0x800) {
            out[used++] = static_cast<char>(0xC0 | code >> 6);
            out[used++] = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out[used++] = static_cast<char>(0xE0 | code >> 12);
            out[used++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out[used++] = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out[used++] = static_cast<char>(0xF0 | code >> 18);
            out[used++] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out[used++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out[used++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    bool hex4(std::uint32_t& code)
    {
        for (int i = 0; i < 4; ++i) {
            if (at_ == end_)
                return false;
            const char c = *at_++;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // Past one character of two to four bytes, at a lead byte: no overlong form, no surrogate,
    // none past U+10FFFF; false, not moved, where it is none.
    bool utf8()
    {
        const auto lead = static_cast<unsigned char>(*at_);
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end_ - at_ <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const auto next = static_cast<unsigned char>(at_[i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
                return false;
        }
        at_ += more + 1;
        return true;
    }

    void skipSpace()
    {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r'))
            ++at_;
    }

    bool peek(char c) const { return at_ != end_ && *at_ == c; }

    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++at_;
        return true;
    }

    const char* at_ = nullptr;
    const char* end_ = nullptr;
    std::string outerKey_;
    std::vector<std::pair<std::string, Json>> slots_;
};

// The member called key of fields, or null.
inline const nlohmann::json& Field(const FlatJsonReader::Fields& fields, std::string_view key)
{
    static const nlohmann::json kNone;
    for (const auto& [name, value] : fields) {
        if (name == key)
            return value;
    }
    return kNone;
}
