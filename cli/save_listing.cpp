/*
 * Lays out one row for a save or backup, with "?" for a time or size that is not known and "-" for
 * the turn and date of one that does not load.
 */
#include "save_listing.h"

#include "calendar.h"
#include "disk.h"
#include "file_error.h"
#include "shown_text.h"

std::optional<std::uintmax_t> ListedSizeOf(const std::string& path)
{
    try {
        // A file that cannot be looked at still gets its row: the error is dropped and the size
        // stays empty.
        if (const disk::Status status = disk::StatusOf(path); status.kind == disk::Kind::File)
            return static_cast<std::uintmax_t>(status.size);
    } catch (const FileError&) {
    }
    return std::nullopt;
}

TextTable ListingTable(std::string_view label)
{
    return TextTable({{"time (UTC)", 25, Align::Left},
                      {"size", 10, Align::Right},
                      {"turn", 6, Align::Right},
                      {"date", 11, Align::Left, "  "},
                      {label, 0, Align::Left}});
}

void WriteListedRow(const TextTable& table, const ListedSave& save, const std::string& label, std::ostream& out)
{
    std::string time = save.time.empty() ? "?" : save.time;
    // 24 is the length of the full form with T and Z. The T becomes a space and the Z goes,
    // leaving 23 characters for the column of 25; a time of another length is shown as it is.
    if (time.size() == 24) {  // "2026-12-15 05:50:12.345"
        time[10] = ' ';
        time.pop_back();
    }
    std::string line;
    table.appendRow(line,
                    {time, save.size ? std::to_string(*save.size) : "?", save.loads ? std::to_string(save.turn) : "-",
                     save.loads ? FormatDate(save.year) : "-", label});
    // Added after the last column, so the reason shifts nothing in the table.
    if (!save.loads)
        line += "  (does not load: " + ShownText(save.error) + ")";
    line += '\n';
    out << line;
}
