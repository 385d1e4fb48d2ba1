// o3save's tables for people: columns padded to their width in terminal cells, so that they
// stay in line whatever the names hold; a cell wider than its column pushes the rest of its row.
// Rows are appended to a line, which the caller writes; a row may give fewer cells than there
// are columns, and the caller may append more to it (a reason, say).
#pragma once

#include "text_width.h"

#include <cstddef>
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

    // The same for the row with cells, one a column in order from the first.
    void appendRow(std::string& line, const std::vector<std::string_view>& cells) const;

    // With its line end, written.
    void writeRow(std::ostream& out, std::initializer_list<std::string_view> cells) const;

private:
    template <typename Cells>
    void append(std::string& line, const Cells& cells) const;

    std::vector<TextColumn> columns_;
};

// The table of changes that set lists before it writes and diff lists between two saves: what,
// where it lies (in A; in B too for diff) and the two values. what is whatWidth cells wide.
TextTable ChangeTable(std::size_t whatWidth, bool withOffsetInB);
