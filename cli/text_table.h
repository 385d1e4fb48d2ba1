// o3save's tables for people: columns padded to their width in terminal cells, so that they
// stay in line whatever the names hold; a cell wider than its column pushes the rest of its row.
// Rows are appended to a line, which the caller writes; a row may give fewer cells than there
// are columns, and the caller may append more to it (a reason, say).
#pragma once

#include "text_width.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // The digits are written from the end, two at a time.
    explicit NumberCell(std::int64_t value)
    {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        std::uint64_t rest = value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
        char* next = digits_.data() + digits_.size();
        while (rest >= 100) {
            next -= 2;
            std::memcpy(next, &kPairs[2 * (rest % 100)], 2);
            rest /= 100;
        }
        if (rest >= 10) {
            next -= 2;
            std::memcpy(next, &kPairs[2 * rest], 2);
        } else {
            *--next = static_cast<char>('0' + rest);
        }
        if (value < 0)
            *--next = '-';
        start_ = static_cast<std::size_t>(next - digits_.data());
    }
    operator std::string_view() const  // NOLINT(google-explicit-constructor)
    {
        return {digits_.data() + start_, digits_.size() - start_};
    }

private:
    std::array<char, 24> digits_{};
    std::size_t start_;
};

// The table of changes that set lists before it writes and diff lists between two saves: what,
// where it lies (in A; in B too for diff) and the two values. what is whatWidth cells wide.
TextTable ChangeTable(std::size_t whatWidth, bool withOffsetInB);
