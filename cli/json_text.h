// Text in o3save's JSON documents. A path is given twice: as text, with U+FFFD for bytes that are
// not UTF-8, and as "<field>_bytes", every byte exactly, for scripts that pass it on.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// A JSON string, with its quotes, for text that should be UTF-8: bytes that are not become U+FFFD.
std::string JsonText(const std::string& text);

// Every byte but ASCII letters, digits and -._~/ as %XX: the path exactly, whatever its encoding
// (urllib.parse.unquote_to_bytes in Python reads it back).
std::string PercentEncoded(std::string_view path);

// Sets field to path as text and field + "_bytes" to it percent-encoded.
void PutPath(nlohmann::ordered_json& object, const std::string& field, const std::string& path);

// The same two members as a piece of a JSON object: "\"file\": \"a.sav\", \"file_bytes\": \"a.sav\"".
std::string PathMembers(const std::string& field, const std::string& path);

// A whole JSON document as o3save prints it: two spaces an indent, U+FFFD for bytes that are not
// UTF-8, and a line end.
std::string JsonDocument(const nlohmann::ordered_json& document);
