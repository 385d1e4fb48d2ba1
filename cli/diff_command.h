// diff: what changed between two saves, in the file's own terms, as the columns of set's change
// list or as one JSON document, written as it is found (diff_report.cpp; the command itself is
// diff_command.cpp).
#pragma once

#include "editor_state.h"
#include "save_diff.h"

#include <functional>
#include <ostream>
#include <string>

// Exit status of diff, as diff(1) has it.
inline constexpr int kDiffSame = 0;
inline constexpr int kDiffDiffer = 1;
inline constexpr int kDiffTrouble = 2;

struct DiffRequest {
    std::string a;
    std::string b;
    bool json = false;
    bool allPlayers = false;  // every player's advances, not only player 1's
};

// Prints the differences of two saves already loaded to out (request's files are not read).
// Returns kDiffSame or kDiffDiffer.
int WriteDiff(const EditorState& a, const EditorState& b, const DiffRequest& request, std::ostream& out);

// The same, of what compare hands its sink and returns: CompareSaves of a and b, whose players'
// advances it chooses, in one comparison for a caller that keeps the differences too.
int WriteDiffOf(const EditorState& a, const EditorState& b, const DiffRequest& request, std::ostream& out,
                const std::function<bool(const DifferenceSink&)>& compare);
