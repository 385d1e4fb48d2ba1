// Reads o3save's JSON documents as they are parsed, without building them: one object whose
// members are values, flat objects, or arrays of flat objects. A document a thousand cities long
// then costs the fuzz targets a pass of the parser, not a tree of thousands of nodes. Keys and
// strings are copied out of the parser's buffer, never moved: moved, it would grow again for every
// string of the document.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FlatJsonReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    using Json = nlohmann::json;
    // A flat object's members, in their order.
    using Fields = std::vector<std::pair<std::string, Json>>;

    // A member of the outer object that is a value.
    std::function<void(const std::string& key, const Json& value)> member;
    // A flat object: the outer member that holds it, its index in that member's array (0 for an
    // object member), and its members.
    std::function<void(const std::string& key, std::size_t index, const Fields& fields)> object;
    // Whether object is handed the fields at all: a reader that only counts objects spares itself
    // a value made for each member.
    bool keepFields = true;

    // Whether text is such a document; member and object have seen all of it when it is.
    bool read(std::string_view text) { return Json::sax_parse(text, this) && open_.empty(); }

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(v); }
    bool binary(binary_t&) override { return false; }

    bool key(string_t& key) override
    {
        (open_.size() == 1 ? outerKey_ : key_) = key;
        return true;
    }

    bool start_object(std::size_t) override
    {
        const bool outer = open_.empty();
        const bool flat = open_ == "o" || open_ == "oa";
        if (!outer && !flat)
            return false;
        if (flat)
            fields_.clear();
        open_ += 'o';
        return true;
    }

    bool end_object() override
    {
        open_.pop_back();
        if (!open_.empty()) {
            object(outerKey_, index_, fields_);
            index_ += open_ == "oa";
        }
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (open_ != "o")
            return false;
        open_ += 'a';
        index_ = 0;
        return true;
    }

    bool end_array() override
    {
        open_.pop_back();
        index_ = 0;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    template <typename Value>
    bool value(const Value& v)
    {
        if (open_ == "o") {
            member(outerKey_, Json(v));
            return true;
        }
        if (open_ == "oo" || open_ == "oao") {
            if (keepFields)
                fields_.emplace_back(key_, v);
            return true;
        }
        return false;  // a value straight in an array, or outside any object
    }

    std::string open_;  // 'o' and 'a' for each object and array open, outermost first
    std::string outerKey_;
    std::string key_;
    std::size_t index_ = 0;
    Fields fields_;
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
