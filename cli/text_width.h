// How wide text stands on a terminal, for o3save's columns: a character of the East Asian wide
// blocks takes two cells, a combining mark none, any other character or stray byte one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The cells the UTF-8 text takes, or most where it takes more.
std::size_t DisplayWidth(std::string_view utf8, std::size_t most = SIZE_MAX);

enum class Align { Left, Right };

// Appends text to line, followed (Left) or preceded (Right) by spaces up to width cells; text as
// it is when it is wider.
void AppendPadded(std::string& line, std::string_view text, std::size_t width, Align align);

// The same for text whose cells are known.
void AppendPadded(std::string& line, std::string_view text, std::size_t cells, std::size_t width, Align align);
