#include "diff_command.h"

#include "advances.h"
#include "calendar.h"
#include "city_name_text.h"
#include "command_line.h"
#include "save_diff.h"
#include "save_game.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <memory>

namespace {

// The what column: a longer description pushes its row, as a long name does in info's table.
constexpr std::size_t kWhatWidth = 40;

constexpr std::uint32_t kAllPlayers = 0xFFFFFFFFu;

std::string JsonText(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CityFieldKey(CityField field)
{
    return std::string(kCityFields[field].key);
}

// The two saves and which of their differences are shown; the writers below print them.
struct Compared {
    const EditorState& a;
    const EditorState& b;
    bool allPlayers;

    bool shown(const SaveDifference& difference) const
    {
        return allPlayers || difference.kind != DifferenceKind::Advance || difference.player == kDefaultPlayer;
    }
};

class DiffWriter {
public:
    virtual ~DiffWriter() = default;
    virtual void change(const SaveDifference& difference) = 0;
    virtual void unknown(const ByteRange& range) = 0;
    // hidden: advance changes of players not shown.
    virtual void finish(bool same, std::size_t hidden) = 0;
};

class TextWriter : public DiffWriter {
public:
    TextWriter(const Compared& compared, std::ostream& out)
        : out_(out), namesA_(compared.a, CityNameForms::Form::Text), namesB_(compared.b, CityNameForms::Form::Text)
    {
        describe('A', compared.a);
        describe('B', compared.b);
        const std::int32_t sizeA = SaveSize(compared.a);
        const std::int32_t sizeB = SaveSize(compared.b);
        if (sizeA != sizeB)
            out_ << "the lengths differ: the first " << std::min(sizeA, sizeB) << " bytes compared, B is "
                 << (sizeB > sizeA ? "longer" : "shorter") << " by " << std::abs(sizeB - sizeA) << '\n';
    }

    void change(const SaveDifference& d) override
    {
        if (changes_++ == 0)
            out_ << PadRight("what", kWhatWidth) << std::setw(10) << "offset" << std::setw(13) << "old" << std::setw(13)
                 << "new" << '\n';
        switch (d.kind) {
        case DifferenceKind::Turn:
            row("turn", d, std::to_string(d.before), std::to_string(d.after));
            break;
        case DifferenceKind::Year:
            row("year", d, std::to_string(d.before), std::to_string(d.after));
            break;
        case DifferenceKind::AdvanceTable:
            row("advance table", d, std::to_string(d.before), std::to_string(d.after));
            break;
        case DifferenceKind::Advance:
            row("advance " + std::to_string(d.advance) + " \"" +
                    std::string(kAdvanceNames[static_cast<std::size_t>(d.advance - 1)]) + "\", player " +
                    std::to_string(d.player),
                d, d.before ? "known" : "not known", d.after ? "known" : "not known");
            break;
        case DifferenceKind::CityField:
            row(city(d) + ' ' + CityFieldKey(d.field), d, std::to_string(d.before), std::to_string(d.after));
            break;
        case DifferenceKind::CityMoved: {
            std::string what = city(d) + " moved";
            if (d.cityInB != d.city)
                what += ", city " + std::to_string(d.cityInB) + " in B";
            row(what, d, std::to_string(d.before), std::to_string(d.after));
            break;
        }
        case DifferenceKind::CityRenamed: {
            std::string after;
            namesB_.append(after, d.cityInB);
            row(city(d) + " name", d, name(namesA_, d.city), '"' + after + '"');
            break;
        }
        case DifferenceKind::CityOnlyInA:
            row(city(d), d, "present", "absent");
            break;
        case DifferenceKind::CityOnlyInB:
            row("city " + std::to_string(d.city) + " in B " + name(namesB_, d.city), d, "absent", "present");
            break;
        }
    }

    void unknown(const ByteRange& range) override
    {
        if (ranges_++ == 0)
            out_ << "bytes that differ outside the known fields:\n"
                 << std::setw(10) << "offset" << std::setw(10) << "length" << '\n';
        out_ << std::setw(10) << range.offset << std::setw(10) << range.length << '\n';
        unknownBytes_ += range.length;
    }

    void finish(bool same, std::size_t hidden) override
    {
        if (same) {
            out_ << "the files are the same\n";
            return;
        }
        if (changes_ == 0)
            out_ << "no change in a known field\n";
        if (hidden > 0)
            out_ << hidden << " advance changes of other players not shown (--all-players shows them)\n";
        if (ranges_ > 0)
            out_ << unknownBytes_ << " unknown bytes differ, in " << ranges_
                 << (ranges_ == 1 ? " range\n" : " ranges\n");
    }

private:
    void describe(char label, const EditorState& state)
    {
        out_ << label << "  " << state.SavePath << ": " << SaveSize(state) << " bytes, turn " << state.LoadedTurn
             << ", " << FormatDate(state.LoadedYear) << '\n';
    }

    static std::string name(CityNameForms& names, std::size_t k)
    {
        std::string shown = "\"";
        names.append(shown, k);
        return shown + '"';
    }

    std::string city(const SaveDifference& d) { return "city " + std::to_string(d.city) + ' ' + name(namesA_, d.city); }

    void row(const std::string& what, const SaveDifference& d, const std::string& before, const std::string& after)
    {
        out_ << PadRight(what, kWhatWidth) << std::setw(10) << d.offset << std::setw(13) << before << std::setw(13)
             << after << '\n';
    }

    std::ostream& out_;
    CityNameForms namesA_;
    CityNameForms namesB_;
    std::size_t changes_ = 0;
    std::size_t ranges_ = 0;
    std::int64_t unknownBytes_ = 0;
};

// {"a": {...}, "b": {...}, ..., "changes": [...], "unknown": [...], "same": false}, one change
// or range a line.
class JsonWriter : public DiffWriter {
public:
    JsonWriter(const Compared& compared, std::ostream& out)
        : out_(out), namesA_(compared.a, CityNameForms::Form::Json), namesB_(compared.b, CityNameForms::Form::Json)
    {
        out_ << "{\n  \"a\": " << describe(compared.a) << ",\n  \"b\": " << describe(compared.b) << ",\n"
             << "  \"all_players\": " << (compared.allPlayers ? "true" : "false") << ",\n"
             << "  \"compared_bytes\": " << std::min(SaveSize(compared.a), SaveSize(compared.b)) << ",\n"
             << "  \"same_length\": " << (SaveSize(compared.a) == SaveSize(compared.b) ? "true" : "false") << ",\n"
             << "  \"changes\": [";
    }

    void change(const SaveDifference& d) override
    {
        line_.assign(changes_++ == 0 ? "\n    {\"what\": \"" : ",\n    {\"what\": \"");
        switch (d.kind) {
        case DifferenceKind::Turn:
            numbers("turn", d);
            break;
        case DifferenceKind::Year:
            numbers("year", d);
            break;
        case DifferenceKind::AdvanceTable:
            numbers("advance_table", d);
            break;
        case DifferenceKind::Advance:
            line_ += "advance\", \"offset\": " + std::to_string(d.offset) +
                     ", \"old\": " + (d.before ? "true" : "false") + ", \"new\": " + (d.after ? "true" : "false") +
                     ", \"number\": " + std::to_string(d.advance) +
                     ", \"name\": " + JsonText(std::string(kAdvanceNames[static_cast<std::size_t>(d.advance - 1)])) +
                     ", \"player\": " + std::to_string(d.player);
            break;
        case DifferenceKind::CityField:
            numbers("city_field", d);
            city(d);
            line_ += ", \"field\": \"" + CityFieldKey(d.field) + '"';
            break;
        case DifferenceKind::CityMoved:
            numbers("city_moved", d);
            city(d);
            break;
        case DifferenceKind::CityRenamed:
            line_ += "city_renamed\", \"offset\": " + std::to_string(d.offset) + ", \"old\": ";
            namesA_.append(line_, d.city);
            line_ += ", \"new\": ";
            namesB_.append(line_, d.cityInB);
            city(d);
            break;
        case DifferenceKind::CityOnlyInA:
        case DifferenceKind::CityOnlyInB: {
            const bool inA = d.kind == DifferenceKind::CityOnlyInA;
            line_ += inA ? "city_only_in_a" : "city_only_in_b";
            line_ += "\", \"offset\": " + std::to_string(d.offset) + ", \"old\": " + (inA ? "true" : "false") +
                     ", \"new\": " + (inA ? "false" : "true") + ", \"index\": " + std::to_string(d.city) +
                     ", \"name\": ";
            (inA ? namesA_ : namesB_).append(line_, d.city);
            break;
        }
        }
        line_ += '}';
        out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    }

    void unknown(const ByteRange& range) override
    {
        if (ranges_++ == 0)
            out_ << (changes_ > 0 ? "\n  ],\n" : "],\n") << "  \"unknown\": [\n";
        else
            out_ << ",\n";
        out_ << "    {\"offset\": " << range.offset << ", \"length\": " << range.length << '}';
    }

    void finish(bool same, std::size_t hidden) override
    {
        if (ranges_ == 0)
            out_ << (changes_ > 0 ? "\n  ],\n" : "],\n") << "  \"unknown\": [],\n";
        else
            out_ << "\n  ],\n";
        out_ << "  \"hidden_advance_changes\": " << hidden << ",\n  \"same\": " << (same ? "true" : "false") << "\n}\n";
    }

private:
    // The fields of info --json that say which save it is and where it stands.
    static std::string describe(const EditorState& state)
    {
        return "{\"file\": " + JsonText(state.SavePath) + ", \"size\": " + std::to_string(SaveSize(state)) +
               ", \"turn\": " + std::to_string(state.LoadedTurn) + ", \"year\": " + std::to_string(state.LoadedYear) +
               ", \"date\": " + JsonText(FormatDate(state.LoadedYear)) + '}';
    }

    void numbers(const char* what, const SaveDifference& d)
    {
        line_ += what;
        line_ += "\", \"offset\": " + std::to_string(d.offset) + ", \"old\": " + std::to_string(d.before) +
                 ", \"new\": " + std::to_string(d.after);
    }

    // A matched city: its index in each save and its name in A.
    void city(const SaveDifference& d)
    {
        line_ += ", \"index\": " + std::to_string(d.city) + ", \"index_b\": " + std::to_string(d.cityInB) +
                 ", \"name\": ";
        namesA_.append(line_, d.city);
    }

    std::ostream& out_;
    CityNameForms namesA_;
    CityNameForms namesB_;
    std::string line_;
    std::size_t changes_ = 0;
    std::size_t ranges_ = 0;
};

}  // namespace

int RunDiff(const DiffRequest& request, std::ostream& out)
{
    EditorState a;
    LoadSaveGame(a, request.a, Access::ReadOnly);
    EditorState b;
    LoadSaveGame(b, request.b, Access::ReadOnly);
    return WriteDiff(a, b, request, out);
}

int WriteDiff(const EditorState& a, const EditorState& b, const DiffRequest& request, std::ostream& out)
{
    const Compared compared{a, b, request.allPlayers};
    std::unique_ptr<DiffWriter> writer;
    if (request.json)
        writer = std::make_unique<JsonWriter>(compared, out);
    else
        writer = std::make_unique<TextWriter>(compared, out);
    std::size_t hidden = 0;
    const bool same = CompareSaves(a, b, kAllPlayers,
                                   {[&](const SaveDifference& difference) {
                                        if (!compared.shown(difference))
                                            ++hidden;
                                        else if (out)
                                            writer->change(difference);
                                    },
                                    [&](const ByteRange& range) {
                                        if (out)
                                            writer->unknown(range);
                                    }});
    writer->finish(same, hidden);
    return same ? kDiffSame : kDiffDiffer;
}
