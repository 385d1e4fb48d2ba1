#include "save_listing.h"

#include "calendar.h"
#include "disk.h"
#include "file_error.h"
#include "shown_text.h"

#include <iomanip>

std::optional<std::uintmax_t> ListedSizeOf(const std::string& path)
{
    try {
        if (const disk::Status status = disk::StatusOf(path); status.kind == disk::Kind::File)
            return static_cast<std::uintmax_t>(status.size);
    } catch (const FileError&) {
    }
    return std::nullopt;
}

void WriteListedRow(const ListedSave& save, const std::string& label, std::ostream& out)
{
    std::string time = save.time.empty() ? "?" : save.time;
    if (time.size() == 24) {  // "2026-12-15 05:50:12.345"
        time[10] = ' ';
        time.pop_back();
    }
    out << std::left << std::setw(25) << time << std::right << std::setw(10)
        << (save.size ? std::to_string(*save.size) : "?") << std::setw(6)
        << (save.loads ? std::to_string(save.turn) : "-") << "  " << std::left << std::setw(11)
        << (save.loads ? FormatDate(save.year) : "-") << label;
    if (!save.loads)
        out << "  (does not load: " << ShownText(save.error) << ")";
    out << std::right;
}
