// How wide text stands on a terminal, for o3save's columns: a character of the East Asian wide
// blocks takes two cells, a combining mark none, any other character or stray byte one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The cells the UTF-8 text takes.
std::size_t DisplayWidth(std::string_view utf8);

// text followed, or preceded, by spaces up to width cells; text as it is when it is wider.
std::string PadRight(const std::string& text, std::size_t width);
std::string PadLeft(const std::string& text, std::size_t width);
