// The commands that compare saves, diff and history, as o3save's command line offers them.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>

class CompareCommands {
public:
    // Adds "diff" and "history" to app, which must outlive this.
    explicit CompareCommands(CLI::App& app);
    CompareCommands(const CompareCommands&) = delete;  // app holds the addresses of the members
    CompareCommands& operator=(const CompareCommands&) = delete;

    // After app parsed the command line: the exit status of diff or history when one of them was
    // chosen and has run, else nothing. diff reports a save it cannot read itself, with status 2;
    // history lets FileError through.
    std::optional<int> run(std::ostream& out) const;

    // After app parsed the command line: the exit status of a failure that befalls the chosen
    // command as a whole (standard output lost, memory short): diff's 2, else 1.
    int troubleStatus() const;

private:
    CLI::App* diff_;
    CLI::App* history_;
    std::string a_;
    std::string b_;
    bool diffJson_ = false;
    bool allPlayers_ = false;
    std::string historyOf_;
    bool historyJson_ = false;
};
