// A city's name as o3save shows it. The game stores one character per byte (Latin-1), and in a
// damaged file a name can run to the end of the file, so no face shows more than
// kShownNameBytes bytes of one.
#pragma once

#include <string>
#include <string_view>

// For people, in UTF-8: cut at kShownNameBytes and then ended with "…"; control characters
// escaped ("\n", "\t", "\r", "\x1b", also DEL and 0x80..0x9F) and the backslash doubled, so that
// no name can move the cursor or retitle a terminal, and every shown name reads back unambiguously.
std::string ShownName(std::string_view latin1);
void AppendShownName(std::string& out, std::string_view latin1);

// For scripts: appends the JSON string, with its quotes, of the name's first kShownNameBytes
// bytes in UTF-8.
void AppendJsonName(std::string& out, std::string_view latin1);
