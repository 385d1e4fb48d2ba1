/*
 * Prints the differences between two loaded saves as text or JSON while the comparison is still
 * finding them. WriteDiffOf picks a DiffWriter and gives compare two callbacks: one counts the
 * advance changes to hide and passes the other changes to change(), the second passes byte ranges
 * to unknown(). finish() comes last, with the verdict and the hidden count. The JSON form needs
 * every change before the first range, because its first unknown() closes the array of changes.
 * Compared, shared by both writers, works out where a change lies in each save.
 */
#include "diff_command.h"

#include "advances.h"
#include "calendar.h"
#include "json_writer.h"
#include "save_diff.h"
#include "save_image.h"
#include "shown_text.h"
#include "text_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The what column: a longer description pushes its row, as a long name does in info's table.
constexpr std::size_t kWhatWidth = 40;

// The comparison is asked for every player's advances even when one player is shown, so that the
// others can be counted as hidden.
constexpr std::uint32_t kAllPlayers = 0xFFFFFFFFu;

// The two saves and which of their differences are shown; the writers below print them.
struct Compared {
    // References only: both saves must outlive this struct and the writer that uses it.
    const EditorState& a;
    const EditorState& b;
    bool allPlayers;

    bool shown(const SaveDifference& difference) const
    {
        // Only advances can be hidden. Without allPlayers, a turn change passes the second test,
        // while an advance of a player other than kDefaultPlayer fails all three.
        return allPlayers || difference.kind != DifferenceKind::Advance || difference.player == kDefaultPlayer;
    }

    // Where the change lies in A; nothing for a city only in B.
    static std::optional<std::int64_t> offsetInA(const SaveDifference& d)
    {
        if (d.kind == DifferenceKind::CityOnlyInB)
            return std::nullopt;
        // For the other kinds the comparison's offset is already a position in A.
        return d.offset;
    }

    // Where the change lies in B: a matched city's field, name or tag where that city is in B,
    // an advance's word where B's table is; nothing for a city only in A.
    std::optional<std::int64_t> offsetInB(const SaveDifference& d) const
    {
        switch (d.kind) {
        case DifferenceKind::CityOnlyInA:
            return std::nullopt;
        case DifferenceKind::Advance:
            // The table may start elsewhere in B, so the position is worked out from B's own
            // layout instead of being shifted from A's.
            return AdvancePosition(b, d.advance);
        case DifferenceKind::CityField:
        case DifferenceKind::CityMoved:
        case DifferenceKind::CityRenamed:
            // The change keeps its distance from its city's position. With the city at 5000 in A
            // and 5088 in B, offset 5020 becomes 5020 + 88 = 5108. The sum is done in 64 bits, and
            // the shift is negative when the city lies earlier in B.
            return d.offset + (std::int64_t{b.CityPos[d.cityInB]} - a.CityPos[d.city]);
        // Turn, year and the advance list length are given the same offset in both saves; for a
        // city only in B the offset is B's already.
        default:
            return d.offset;
        }
    }
};

// The length N of the list in front of the advance table, which places the table.
std::int32_t AdvanceListLength(const EditorState& state)
{
    return ReadInt32(state, state.Layout.advanceCount);
}

// What a form of the report must provide. WriteDiffOf calls finish() once, after the comparison
// has returned.
class DiffWriter {
public:
    // Virtual because WriteDiffOf destroys the writer through a pointer to this base.
    virtual ~DiffWriter() = default;
    virtual void change(const SaveDifference& difference) = 0;
    virtual void unknown(const ByteRange& range) = 0;
    // hidden: advance changes of players not shown.
    virtual void finish(bool same, std::size_t hidden) = 0;
};

// The text form. Rows collect in text_, and all other output goes through stream(), which writes
// the collected rows first; writing to out_ directly would put a line ahead of rows that belong
// before it.
class TextWriter : public DiffWriter {
public:
    TextWriter(const Compared& compared, std::ostream& out)
        : compared_(compared),
          out_(out),
          namesA_(compared.a, CityNameForms::Form::Text),
          namesB_(compared.b, CityNameForms::Form::Text)
    {
        describe('A', compared.a);
        describe('B', compared.b);
        const std::int32_t sizeA = SaveSize(compared.a);
        const std::int32_t sizeB = SaveSize(compared.b);
        // Sizes 1000 and 1200 give "the first 1000 bytes compared, B is longer by 200".
        if (sizeA != sizeB)
            stream() << "the lengths differ: the first " << std::min(sizeA, sizeB) << " bytes compared, B is "
                     << (sizeB > sizeA ? "longer" : "shorter") << " by " << std::abs(sizeB - sizeA) << '\n';
    }

    void change(const SaveDifference& d) override
    {
        // The head waits for the first row, so a report without shown changes has no empty table.
        // The count also tells finish() whether there were rows.
        if (changes_++ == 0)
            changeTable_.writeHead(stream());
        switch (d.kind) {
        case DifferenceKind::Turn:
            row("turn", d, NumberCell(d.before), NumberCell(d.after));
            break;
        case DifferenceKind::Year:
            row("year", d, NumberCell(d.before), NumberCell(d.after));
            break;
        case DifferenceKind::AdvanceTable:
            // Advance 1 is the first in the table, so its position shows where the table starts in
            // each save. The lengths are read from the saves, not taken from d.
            row("advance list length (table " + std::to_string(AdvancePosition(compared_.a, 1)) + " -> " +
                    std::to_string(AdvancePosition(compared_.b, 1)) + ")",
                d, std::to_string(AdvanceListLength(compared_.a)), std::to_string(AdvanceListLength(compared_.b)));
            break;
        case DifferenceKind::Advance:
            // Advances are numbered from 1 and the names are indexed from 0: advance 1 is element
            // 0.
            row("advance " + std::to_string(d.advance) + " \"" +
                    std::string(kAdvanceNames[static_cast<std::size_t>(d.advance - 1)]) + "\", player " +
                    std::to_string(d.player),
                d, d.before ? "known" : "not known", d.after ? "known" : "not known");
            break;
        case DifferenceKind::CityField: {
            // This refers to what_ itself, so the additions below go into the shared buffer; the
            // next call of city() starts it afresh.
            std::string& what = city(d);
            what += ' ';
            what += kCityFields[d.field].key;
            row(what, d, NumberCell(d.before), NumberCell(d.after));
            break;
        }
        case DifferenceKind::CityMoved: {
            std::string& what = city(d);
            what += " moved";
            // B's index is told only when it differs: a city 3 that is city 5 in B reads "moved,
            // city 5 in B".
            if (d.cityInB != d.city) {
                what += ", city ";
                what += NumberCell(static_cast<std::int64_t>(d.cityInB));
                what += " in B";
            }
            row(what, d, NumberCell(d.before), NumberCell(d.after));
            break;
        }
        case DifferenceKind::CityRenamed: {
            std::string after;
            namesB_.append(after, d.cityInB);
            const std::string before = name(namesA_, d.city);
            // The strings joined here last until row() returns, which is as long as its
            // string_views need them.
            row(city(d) + " name", d, before, '"' + after + '"');
            break;
        }
        case DifferenceKind::CityOnlyInA:
            row(city(d), d, "present", "absent");
            break;
        case DifferenceKind::CityOnlyInB:
            // Here d.city is an index into B's cities, so the name comes from namesB_; city()
            // would look it up in A.
            row("city " + std::to_string(d.city) + " in B " + name(namesB_, d.city), d, "absent", "present");
            break;
        }
    }

    void unknown(const ByteRange& range) override
    {
        // Heading and column head appear once, before the first range.
        if (ranges_++ == 0) {
            stream() << "bytes that differ outside the known fields:\n";
            rangeTable_.writeHead(stream());
        }
        rangeTable_.appendRow(text_, {NumberCell(range.offset), NumberCell(range.length)});
        endLine();
        unknownBytes_ += range.length;
    }

    void finish(bool same, std::size_t hidden) override
    {
        // Also writes the last rows, which never reached kChunkBytes; without this call they would
        // be lost.
        std::ostream& out = stream();
        if (same) {
            out << "the files are the same\n";
            return;
        }
        // changes_ counts shown rows only, so this line can be followed by the one about hidden
        // advance changes.
        if (changes_ == 0)
            out << "no change in a known field\n";
        if (hidden > 0)
            out << hidden << " advance changes of other players not shown (--all-players shows them)\n";
        if (ranges_ > 0)
            out << unknownBytes_ << " unknown bytes differ, in " << ranges_
                << (ranges_ == 1 ? " range\n" : " ranges\n");
    }

private:
    void describe(char label, const EditorState& state)
    {
        stream() << label << "  " << ShownText(state.SavePath) << ": " << SaveSize(state) << " bytes, turn "
                 << state.LoadedTurn << ", " << FormatDate(state.LoadedYear) << '\n';
    }

    static std::string name(CityNameForms& names, std::size_t k)
    {
        std::string shown = "\"";
        names.append(shown, k);
        return shown + '"';
    }

    // The 0 only fills the cell: row() prints "-" when there is no offset.
    static NumberCell offsetText(const std::optional<std::int64_t>& offset) { return NumberCell(offset.value_or(0)); }

    // "city 3 \"Rome\"", in a string used again from row to row.
    std::string& city(const SaveDifference& d)
    {
        what_.assign("city ");
        what_ += NumberCell(static_cast<std::int64_t>(d.city));
        what_ += " \"";
        namesA_.append(what_, d.city);
        what_ += '"';
        return what_;
    }

    void row(std::string_view what, const SaveDifference& d, std::string_view before, std::string_view after)
    {
        const std::optional<std::int64_t> inA = Compared::offsetInA(d);
        const std::optional<std::int64_t> inB = compared_.offsetInB(d);
        // Named so that the string_views taken from the cells stay valid while the row is built.
        const NumberCell offsetA = offsetText(inA);
        const NumberCell offsetB = offsetText(inB);
        changeTable_.appendRow(text_, {what, inA ? std::string_view(offsetA) : "-",
                                       inB ? std::string_view(offsetB) : "-", before, after});
        endLine();
    }

    // Rows are gathered and written a chunk at a time: a million moved cities make a million rows.
    void endLine()
    {
        text_ += '\n';
        // Called for its effect alone: it empties text_ into out_. The test follows a finished
        // row, so a chunk ends at a line end and may run a little over the limit.
        if (text_.size() >= kChunkBytes)
            stream();
    }

    // The stream, with the rows gathered so far written to it.
    std::ostream& stream()
    {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        // Clearing is what keeps these rows from being written again by the next call.
        text_.clear();
        return out_;
    }

    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

    // Owned by WriteDiffOf, which declares it before the writer so that it is destroyed after it.
    const Compared& compared_;
    std::ostream& out_;
    CityNameForms namesA_;
    CityNameForms namesB_;
    TextTable changeTable_ = ChangeTable(kWhatWidth, true);
    TextTable rangeTable_{{{"offset", 10, Align::Right}, {"length", 10, Align::Right}}};
    std::string what_;
    std::string text_;
    std::size_t changes_ = 0;
    std::size_t ranges_ = 0;
    std::int64_t unknownBytes_ = 0;
};

// {"a": {...}, "b": {...}, ..., "changes": [...], "unknown": [...], "same": false}, one change
// or range a line. A change has "offset" where it lies in A and "offset_b" where it lies in B,
// each where the change is in that save; "index" and "index_b" likewise for a city.
class JsonForm : public DiffWriter {
public:
    JsonForm(const Compared& compared, std::ostream& out)
        : compared_(compared),
          json_(out),
          namesA_(compared.a, CityNameForms::Form::Json),
          namesB_(compared.b, CityNameForms::Form::Json)
    {
        // The constructor leaves two levels open, this outer object and the "changes" array;
        // change() adds to the array, and unknown() or finish() closes it.
        json_.object();
        describe("a", compared.a);
        describe("b", compared.b);
        json_.key("all_players")
            .boolean(compared.allPlayers)
            .key("compared_bytes")
            .number(std::min(SaveSize(compared.a), SaveSize(compared.b)))
            .key("same_length")
            .boolean(SaveSize(compared.a) == SaveSize(compared.b))
            .key("changes")
            .array();
    }

    void change(const SaveDifference& d) override
    {
        json_.object(JsonLayout::Inline);
        switch (d.kind) {
        case DifferenceKind::Turn:
            numbers("turn", d, d.before, d.after);
            break;
        case DifferenceKind::Year:
            numbers("year", d, d.before, d.after);
            break;
        case DifferenceKind::AdvanceTable:
            // "old" and "new" are the list lengths read from the saves; the table's own positions
            // follow under separate keys, since "offset" is where the change lies.
            numbers("advance_table", d, AdvanceListLength(compared_.a), AdvanceListLength(compared_.b));
            json_.key("table_offset")
                .number(AdvancePosition(compared_.a, 1))
                .key("table_offset_b")
                .number(AdvancePosition(compared_.b, 1));
            break;
        case DifferenceKind::Advance:
            // start() and not numbers(), because "old" and "new" are booleans here.
            start("advance", d);
            json_.key("old")
                .boolean(d.before != 0)
                .key("new")
                .boolean(d.after != 0)
                .key("number")
                .number(d.advance)
                .key("name")
                .text(kAdvanceNames[static_cast<std::size_t>(d.advance - 1)])
                .key("player")
                .number(d.player);
            break;
        case DifferenceKind::CityField:
            numbers("city_field", d, d.before, d.after);
            city(d);
            json_.key("field").text(kCityFields[d.field].key);
            break;
        case DifferenceKind::CityMoved:
            numbers("city_moved", d, d.before, d.after);
            city(d);
            break;
        case DifferenceKind::CityRenamed:
            start("city_renamed", d);
            // Names from the Json form are escaped already, hence escapedText(); text() is for
            // strings that are not.
            json_.key("old").escapedText(namesA_.escapes(d.city));
            json_.key("new").escapedText(namesB_.escapes(d.cityInB));
            city(d);
            break;
        case DifferenceKind::CityOnlyInA:
            start("city_only_in_a", d);
            // No "index_b", since B has no such city.
            json_.key("old").boolean(true).key("new").boolean(false).key("index").number(d.city);
            json_.key("name").escapedText(namesA_.escapes(d.city));
            break;
        case DifferenceKind::CityOnlyInB:
            start("city_only_in_b", d);
            // d.city counts in B for this kind, so it goes out as "index_b" and there is no
            // "index".
            json_.key("old").boolean(false).key("new").boolean(true).key("index_b").number(d.city);
            json_.key("name").escapedText(namesB_.escapes(d.city));
            break;
        }
        // Closes the object opened above the switch; each case leaves it open.
        json_.end();
    }

    void unknown(const ByteRange& range) override
    {
        // The first range ends "changes" and starts "unknown". A change written after this would
        // land in the wrong array.
        if (ranges_++ == 0)
            json_.end().key("unknown").array();
        json_.object(JsonLayout::Inline).key("offset").number(range.offset).key("length").number(range.length).end();
    }

    void finish(bool same, std::size_t hidden) override
    {
        // Without a range unknown() never ran, so "changes" is still open: it is closed here and
        // an empty "unknown" follows, which gives every document both arrays.
        if (ranges_ == 0)
            json_.end().key("unknown").array();
        // The first end() closes "unknown", the last one the outer object.
        json_.end().key("hidden_advance_changes").number(hidden).key("same").boolean(same).end();
    }

private:
    // The fields of info --json that say which save it is and where it stands.
    void describe(std::string_view label, const EditorState& state)
    {
        json_.key(label)
            .object(JsonLayout::Inline)
            .path("file", state.SavePath)
            .key("size")
            .number(SaveSize(state))
            .key("turn")
            .number(state.LoadedTurn)
            .key("year")
            .number(state.LoadedYear)
            .key("date")
            .text(FormatDate(state.LoadedYear))
            .end();
    }

    // The name of the change and where it lies in each save.
    void start(std::string_view what, const SaveDifference& d)
    {
        json_.key("what").text(what);
        // A save that does not hold the change gets no key at all, not a null.
        if (const auto offset = Compared::offsetInA(d))
            json_.key("offset").number(*offset);
        if (const auto offset = compared_.offsetInB(d))
            json_.key("offset_b").number(*offset);
    }

    void numbers(std::string_view what, const SaveDifference& d, std::int64_t before, std::int64_t after)
    {
        start(what, d);
        json_.key("old").number(before).key("new").number(after);
    }

    // A matched city: its index in each save and its name in A.
    void city(const SaveDifference& d)
    {
        json_.key("index").number(d.city).key("index_b").number(d.cityInB);
        json_.key("name").escapedText(namesA_.escapes(d.city));
    }

    const Compared& compared_;
    JsonWriter json_;
    CityNameForms namesA_;
    CityNameForms namesB_;
    std::size_t ranges_ = 0;
};

}  // namespace

int WriteDiff(const EditorState& a, const EditorState& b, const DiffRequest& request, std::ostream& out)
{
    // Capturing by reference is enough, as WriteDiffOf calls this before it returns.
    return WriteDiffOf(a, b, request, out,
                       [&](const DifferenceSink& sink) { return CompareSaves(a, b, kAllPlayers, sink); });
}

int WriteDiffOf(const EditorState& a, const EditorState& b, const DiffRequest& request, std::ostream& out,
                const std::function<bool(const DifferenceSink&)>& compare)
{
    const Compared compared{a, b, request.allPlayers};
    std::unique_ptr<DiffWriter> writer;
    if (request.json)
        writer = std::make_unique<JsonForm>(compared, out);
    else
        writer = std::make_unique<TextWriter>(compared, out);
    std::size_t hidden = 0;
    // The filter sits here, so neither writer sees a hidden change. Hidden ones are counted even
    // after out has failed.
    const bool same = compare({[&](const SaveDifference& difference) {
                                   if (!compared.shown(difference))
                                       ++hidden;
                                   else if (out)
                                       writer->change(difference);
                               },
                               [&](const ByteRange& range) {
                                   // Once out has failed, rows are no longer formatted, but the
                                   // comparison runs to its end and its verdict still counts.
                                   if (out)
                                       writer->unknown(range);
                               }});
    writer->finish(same, hidden);
    // The status follows the comparison, not what was printed, so leaving out other players'
    // advances does not alter it.
    return same ? kDiffSame : kDiffDiffer;
}
