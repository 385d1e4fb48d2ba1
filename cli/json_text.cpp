/*
 * Turns text and paths into JSON with nlohmann::json, and paths also into a percent-encoded ASCII
 * form that keeps their exact bytes.
 */
#include "json_text.h"

std::string JsonText(const std::string& text)
{
    // With its default handler dump would throw on bytes that are not UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PercentEncoded(std::string_view path)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        // Unsigned, because a byte from 0x80 up could be negative as a char and index outside
        // kHexDigits. A space, 0x20, gives the digits 2 and 0, so "a b" becomes a%20b.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0xF];
        }
    }
    return encoded;
}

void PutPath(nlohmann::ordered_json& object, const std::string& field, const std::string& path)
{
    object[field] = path;
    object[field + "_bytes"] = PercentEncoded(path);
}

std::string PathMembers(const std::string& field, const std::string& path)
{
    // field goes in unescaped, so it must hold nothing that JSON would escape.
    return '"' + field + "\": " + JsonText(path) + ", \"" + field + "_bytes\": \"" + PercentEncoded(path) + '"';
}

std::string JsonDocument(const nlohmann::ordered_json& document)
{
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}
