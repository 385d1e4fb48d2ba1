/*
 * Builds table rows as text: a cell is its column's separator, then the content padded to the
 * column's width, appended to a string. The functions that write to a stream gather the whole line
 * with its end first and hand it over in one piece. Numbers take a quicker way to the same result.
 */
#include "text_table.h"

#include <array>
#include <cstring>

template <typename Cells>
void TextTable::append(std::string& line, const Cells& cells) const
{
    std::size_t column = 0;
    for (const std::string_view cell : cells)
        appendCell(line, column++, cell);
}

void TextTable::appendRow(std::string& line, std::initializer_list<std::string_view> cells) const
{
    append(line, cells);
}

void TextTable::appendCell(std::string& line, std::size_t column, std::string_view text) const
{
    // at() throws std::out_of_range for a cell beyond the last column.
    const TextColumn& shape = columns_.at(column);
    line += shape.before;
    AppendPadded(line, text, shape.width, shape.align);
}

void TextTable::appendNumber(std::string& line, std::size_t column, std::int64_t value) const
{
    const TextColumn& shape = columns_.at(column);
    const NumberCell digits(value);
    const std::string_view text = digits;
    // The test keeps the unsigned subtraction from wrapping: -42 in a column of 10 gets 7 spaces,
    // a number wider than its column none.
    const std::size_t padding = shape.width > text.size() ? shape.width - text.size() : 0;
    // The cell made whole on the stack and appended at once.
    std::array<char, 64> cell{};
    const std::size_t size = shape.before.size() + padding + text.size();
    // A wide column or a long separator may need more than the 64 bytes.
    if (size > cell.size()) {
        line += shape.before;
        AppendPadded(line, text, text.size(), shape.width, shape.align);
        return;
    }
    char* const start = cell.data() + shape.before.size();
    shape.before.copy(cell.data(), shape.before.size());
    const bool right = shape.align == Align::Right;
    std::memset(right ? start : start + text.size(), ' ', padding);
    std::memcpy(right ? start + padding : start, text.data(), text.size());
    line.append(cell.data(), size);
}

void TextTable::writeRow(std::ostream& out, std::initializer_list<std::string_view> cells) const
{
    std::string line;
    append(line, cells);
    line += '\n';
    out << line;
}

void TextTable::writeHead(std::ostream& out) const
{
    std::string line;
    for (const TextColumn& column : columns_) {
        line += column.before;
        AppendPadded(line, column.header, column.width, column.align);
    }
    line += '\n';
    out << line;
}

TextTable ChangeTable(std::size_t whatWidth, bool withOffsetInB)
{
    // The order here numbers the cells: old is column 2, or 3 when the offset in B comes before
    // it.
    std::vector<TextColumn> columns{{"what", whatWidth, Align::Left}, {"offset", 10, Align::Right}};
    if (withOffsetInB)
        columns.push_back({"offset B", 10, Align::Right});
    columns.push_back({"old", 13, Align::Right});
    columns.push_back({"new", 13, Align::Right});
    return TextTable(std::move(columns));
}
