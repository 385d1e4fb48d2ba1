/*
 * Measures UTF-8 text in terminal cells and pads it by that measure. DisplayWidth walks the text,
 * decodes what is not ASCII with Utf8At and has CellsOf look up code points from 0x300 on in a
 * constant table. One AppendPadded measures the text and passes the result to the other, which
 * does the padding; a caller that already knows the cells goes straight to the second.
 */
#include "text_width.h"

#include "utf8.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Both ends belong to the range. The search needs the ranges sorted and apart, so a wide block is
// split around the marks inside it, as at 0x302A to 0x302D.
struct CellRange {
    char32_t first;
    char32_t last;
    unsigned char cells;
};

// The blocks whose characters do not take one cell, in order: combining marks and zero-width
// characters take none, the East Asian wide and fullwidth blocks two.
constexpr std::array kCellRanges{
    CellRange{0x0300, 0x036F, 0},   CellRange{0x0483, 0x0489, 0},   CellRange{0x0591, 0x05BD, 0},
    CellRange{0x05BF, 0x05BF, 0},   CellRange{0x05C1, 0x05C2, 0},   CellRange{0x05C4, 0x05C5, 0},
    CellRange{0x05C7, 0x05C7, 0},   CellRange{0x0610, 0x061A, 0},   CellRange{0x064B, 0x065F, 0},
    CellRange{0x0670, 0x0670, 0},   CellRange{0x06D6, 0x06DC, 0},   CellRange{0x06DF, 0x06E4, 0},
    CellRange{0x06E7, 0x06E8, 0},   CellRange{0x06EA, 0x06ED, 0},   CellRange{0x0900, 0x0902, 0},
    CellRange{0x093C, 0x093C, 0},   CellRange{0x0941, 0x0948, 0},   CellRange{0x094D, 0x094D, 0},
    CellRange{0x0E31, 0x0E31, 0},   CellRange{0x0E34, 0x0E3A, 0},   CellRange{0x0E47, 0x0E4E, 0},
    CellRange{0x1100, 0x115F, 2},   CellRange{0x1AB0, 0x1AFF, 0},   CellRange{0x1DC0, 0x1DFF, 0},
    CellRange{0x200B, 0x200F, 0},   CellRange{0x20D0, 0x20FF, 0},   CellRange{0x231A, 0x231B, 2},
    CellRange{0x2329, 0x232A, 2},   CellRange{0x2E80, 0x3029, 2},   CellRange{0x302A, 0x302D, 0},
    CellRange{0x302E, 0x303E, 2},   CellRange{0x3041, 0x3098, 2},   CellRange{0x3099, 0x309A, 0},
    CellRange{0x309B, 0x33FF, 2},   CellRange{0x3400, 0x4DBF, 2},   CellRange{0x4E00, 0x9FFF, 2},
    CellRange{0xA000, 0xA4CF, 2},   CellRange{0xA960, 0xA97F, 2},   CellRange{0xAC00, 0xD7A3, 2},
    CellRange{0xF900, 0xFAFF, 2},   CellRange{0xFE00, 0xFE0F, 0},   CellRange{0xFE10, 0xFE19, 2},
    CellRange{0xFE20, 0xFE2F, 0},   CellRange{0xFE30, 0xFE6F, 2},   CellRange{0xFEFF, 0xFEFF, 0},
    CellRange{0xFF00, 0xFF60, 2},   CellRange{0xFFE0, 0xFFE6, 2},   CellRange{0x1F300, 0x1F64F, 2},
    CellRange{0x1F900, 0x1F9FF, 2}, CellRange{0x20000, 0x2FFFD, 2}, CellRange{0x30000, 0x3FFFD, 2},
    CellRange{0xE0100, 0xE01EF, 0},
};

std::size_t CellsOf(char32_t code)
{
    // Finds the first range that starts past code; only the one before it can hold code. For
    // 0x0301 that is 0x0300 to 0x036F, so 0 cells; 0x0400 finds the same range but lies past its
    // end, so 1.
    const auto range = std::upper_bound(kCellRanges.begin(), kCellRanges.end(), code,
                                        [](char32_t value, const CellRange& cells) { return value < cells.first; });
    return range != kCellRanges.begin() && code <= std::prev(range)->last ? std::prev(range)->cells : 1;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8, std::size_t most)
{
    std::size_t cells = 0;
    for (std::size_t i = 0; i < utf8.size() && cells < most;) {
        // Most text is ASCII, a cell a byte: up to eight bytes that may still count are looked at at once.
        const std::size_t run = std::min({utf8.size() - i, most - cells, std::size_t{8}});
        unsigned char any = 0;
        for (std::size_t j = 0; j < run; ++j)
            any |= static_cast<unsigned char>(utf8[i + j]);
        // The top bit is set in the combined byte if it is set in one of the run, so one test
        // covers them all.
        if (any < 0x80) {
            cells += run;
            i += run;
            continue;
        }
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++cells;
            ++i;
            continue;
        }
        const Utf8Character character = Utf8At(utf8, i);
        // Stepping over a single byte keeps the loop moving and lets the next byte start a
        // character.
        if (character.length == 0) {
            ++cells;
            ++i;
            continue;
        }
        cells += character.code < 0x300 ? 1 : CellsOf(character.code);
        i += character.length;
    }
    // A wide character can overshoot: with most at 5 and 4 cells counted, it makes 6.
    return std::min(cells, most);
}

void AppendPadded(std::string& line, std::string_view text, std::size_t width, Align align)
{
    AppendPadded(line, text, DisplayWidth(text, width), width, align);  // a long name need not be counted to its end
}

void AppendPadded(std::string& line, std::string_view text, std::size_t cells, std::size_t width, Align align)
{
    const std::size_t padding = cells >= width ? 0 : width - cells;
    const std::size_t at = line.size();
    // Padding counts cells, the text bytes: two wide characters of three bytes each in a width of
    // 10 add 6 spaces and 6 bytes. text must not point into line, whose buffer may move here.
    line.resize(at + padding + text.size(), ' ');
    text.copy(line.data() + at + (align == Align::Right ? padding : 0), text.size());
}
