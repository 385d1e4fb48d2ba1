// One save or backup as the backups and history listings show it, and its row of their tables.
#pragma once

#include "text_table.h"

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

// The table of the listings: time, size, turn and date in columns, then a label column (the
// backup, the file) headed label.
TextTable ListingTable(std::string_view label);

// The save's row of table, with label (shown as it is) and why the save does not load.
void WriteListedRow(const TextTable& table, const ListedSave& save, const std::string& label, std::ostream& out);
