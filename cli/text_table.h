// o3save's tables for people: columns padded to their width in terminal cells, so that they
// stay in line whatever the names hold; a cell wider than its column pushes the rest of its row.
// Rows are appended to a line, which the caller writes; a row may give fewer cells than there
// are columns, and the caller may append more to it (a reason, say).
#pragma once

#include "text_width.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct TextColumn {
    std::string_view header;
    std::size_t width;  // 0: as wide as the cell, for a last column
    Align align;
    std::string_view before = {};  // between the column before and this one
};

class TextTable {
public:
    explicit TextTable(std::vector<TextColumn> columns) : columns_(std::move(columns)) {}

    // The headers as a row, with its line end.
    void writeHead(std::ostream& out) const;

    // The cells as a row, without a line end.
    void appendRow(std::string& line, std::initializer_list<std::string_view> cells) const;

    // One cell of a row built a cell at a time, in column order from the first (counted from 0).
    void appendCell(std::string& line, std::size_t column, std::string_view text) const;

    // The same for a number: its digits take a cell each, so no width is counted (a million
    // rows of fourteen numbers each).
    void appendNumber(std::string& line, std::size_t column, std::int64_t value) const;

    // With its line end, written.
    void writeRow(std::ostream& out, std::initializer_list<std::string_view> cells) const;

private:
    template <typename Cells>
    void append(std::string& line, const Cells& cells) const;

    std::vector<TextColumn> columns_;
};

// A number in decimal as a cell, held without an allocation (a million rows take many).
class NumberCell {
public:
    explicit NumberCell(std::int64_t value)
        : size_(static_cast<std::size_t>(
              std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr - digits_.data()))
    {
    }
    operator std::string_view() const { return {digits_.data(), size_}; }  // NOLINT(google-explicit-constructor)

private:
    std::array<char, 24> digits_{};
    std::size_t size_;
};

// The table of changes that set lists before it writes and diff lists between two saves: what,
// where it lies (in A; in B too for diff) and the two values. what is whatWidth cells wide.
TextTable ChangeTable(std::size_t whatWidth, bool withOffsetInB);
