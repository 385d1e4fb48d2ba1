// set: changes a save as the window would, listing every change first.
#pragma once

#include "advances.h"
#include "cities.h"
#include "command_line.h"
#include "editor_state.h"
#include "settle_policy.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct CityEdit {
    std::string city;  // as given: an index or a unique name
    std::vector<std::pair<CityField, std::int32_t>> values;
    CityNaming naming = CityNaming::IndexOrName;
};

// The city each edit names, in order, as FindCity finds it. Throws FileError as FindCity does,
// and UsageError where a field is given twice for one city.
std::vector<std::size_t> CitiesOf(const EditorState& state, const std::vector<CityEdit>& edits);

struct SetRequest {
    std::string file;
    std::optional<std::int32_t> turn;  // kFirstTurn .. kLastTurn
    bool resetDate = false;
    std::vector<int> grant;  // advance numbers
    std::vector<int> withdraw;
    int player = kDefaultPlayer;
    std::vector<CityEdit> cities;
    bool dryRun = false;
    std::string output;  // another file to write; empty: the file itself
    bool backup = true;
    bool replaceAnyFile = false;                  // output may replace a file that is not a save
    SettlePolicy settle = DefaultSettlePolicy();  // when a read of a save may be trusted
};

// Loads the save, applies the request, prints each change (what, offset, old and new value) to
// out and, unless it is a dry run, writes the save as the window's Save does: after a backup,
// and only if the file did not change on disk since it was read. Throws FileError naming the
// file when it cannot read, edit or write it, or when memory runs short, FileBeingWritten when
// another program keeps writing it; nothing is written then. Nothing is written either when out
// fails to take the list of changes.
void RunSet(const SetRequest& request, std::ostream& out);
