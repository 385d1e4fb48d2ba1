// One save or backup as the backups and history listings show it, and its row of their tables.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct ListedSave {
    std::string path;
    std::string time;  // "2026-12-15T05:50:12.345Z", or "" when not known
    std::optional<std::uintmax_t> size;
    bool loads = false;
    std::int32_t turn = 0;  // as loaded
    std::int32_t year = 0;
    std::string error;  // why it does not load
};

// The size of the file at path; none when it is not a file or cannot be looked at.
std::optional<std::uintmax_t> ListedSizeOf(const std::string& path);

// Time, size, turn and date in columns, then label (shown as it is) and why the save does not
// load; no line end.
void WriteListedRow(const ListedSave& save, const std::string& label, std::ostream& out);
