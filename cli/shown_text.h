// Text from outside o3save as it shows it: city names and the names of files, and messages that
// hold them. One escape for all: a control character or a byte that is no character becomes
// "\n", "\r", "\t" or "\xHH", so that no name can move the cursor, retitle a terminal or split
// a line. The game stores a city's name one character a byte (Latin-1), and in a damaged file a
// name can run to the end of the file, so no face shows more than kShownNameBytes bytes of one.
#pragma once

#include "editor_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// For people, in UTF-8: cut at kShownNameBytes and then ended with "…"; control characters
// escaped ("\n", "\t", "\r", "\x1b", also DEL and 0x80..0x9F) and the backslash doubled, so that
// every shown name reads back unambiguously.
std::string ShownName(std::string_view latin1);

// Text that should be UTF-8 (a path as the system gives it, a message naming one) for people:
// control characters (C0, DEL and C1) escaped as in ShownName, byte by byte, and so is every byte
// that is not part of a UTF-8 character. A backslash stays as it is: Windows separates folders
// with it. The JSON's "_bytes" fields give a path exactly.
std::string ShownText(std::string_view utf8);

// The names of a save's cities, asked for in file order: as ShownName shows them (Text), or as
// the characters of a JSON string of the name's first kShownNameBytes bytes in UTF-8 (Json).
// In a damaged file the names of neighbouring cities overlap (each runs to the next zero byte),
// so each byte is escaped once here, not once for every name it belongs to.
class CityNameForms {
public:
    enum class Form { Text, Json };
    CityNameForms(const EditorState& state, Form form);

    // The escapes of city k's first kShownNameBytes bytes, in the form (the characters of a JSON
    // string, without its quotes); valid until the next call. k is no smaller than in the call
    // before.
    std::string_view escapes(std::size_t k);

    // Appends city k's name as ShownName shows it (the Text form), "…" where it is cut.
    void append(std::string& out, std::size_t k);

private:
    // The same for a name of the image, given as CityName gives it.
    std::string_view escapesOf(std::string_view name);

    const EditorState& state_;
    Form form_;
    std::size_t from_ = 0;               // image offset of the first byte escaped in text_
    std::string text_;                   // the escapes of the bytes from from_ on
    std::vector<std::uint32_t> starts_;  // where each of those bytes' escape begins in text_
};
