// The shell completion (dist/o3save.bash) against the table of commands: it offers every
// command and every option of each, and it knows which options take a value, so that it counts
// a command's files right after any of them. A command or an option added to the table and not
// to the completion fails here.
#include "command.h"
#include "run_o3save.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

// Reads one command line a line, the word to complete last (may be empty, after a space), and
// prints what the completion offers for it on one line, sorted. Files complete as FILE.
constexpr const char* kDriver = R"(
source /usr/share/bash-completion/bash_completion
source "$1"
_filedir() { COMPREPLY=(FILE); }
while IFS= read -r line; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _o3save
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' '
    echo
done <"$2"
)";

using Words = std::set<std::string>;

std::string Joined(const Words& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += word + ' ';
    return joined;
}

class Completion : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kBashCompletion))
            GTEST_SKIP() << "bash-completion is not installed";
    }

    // What the completion offers for each line.
    std::vector<std::string> offers(const std::vector<std::string>& lines)
    {
        const std::string driver = folder.file("driver.sh");
        const std::string input = folder.file("lines");
        std::ofstream(driver) << kDriver;
        std::ofstream queries(input);
        for (const std::string& line : lines)
            queries << line << '\n';
        queries.close();
        const O3saveRun run = RunO3save(
            O3saveSpawn{{driver, O3SAVE_COMPLETION, input},
                        folder.file("data"),
                        folder.path().string(),
                        {},
                        {},
                        OutputTo::File,
                        "/bin/bash"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> offered;
        std::istringstream out(run.out);
        for (std::string line; std::getline(out, line);)
            offered.push_back(line);
        EXPECT_EQ(offered.size(), lines.size()) << run.err;
        offered.resize(lines.size());
        return offered;
    }

    ScratchFolder folder;
    O3saveCommandLine commandLine;
};

Words LongOptions(const CLI::App& app)
{
    Words options;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            options.insert("--" + name);
    }
    return options;
}

std::vector<const CLI::App*> Subcommands(CLI::App& app)
{
    std::vector<const CLI::App*> commands;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.push_back(command);
    return commands;
}

TEST_F(Completion, OffersEveryCommandOfTheTableAndEveryOptionOfEach)
{
    Words names;
    for (const Command& command : Commands())
        names.insert(std::string(command.name));
    std::vector<std::string> lines{"o3save ", "o3save --"};
    std::vector<std::string> expected{Joined(names), Joined(LongOptions(commandLine.app()))};
    for (const CLI::App* command : Subcommands(commandLine.app())) {
        lines.push_back("o3save " + command->get_name() + " --");
        expected.push_back(Joined(LongOptions(*command)));
    }
    const std::vector<std::string> offered = offers(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(offered[i], expected[i]) << "for \"" << lines[i] << '"';
}

// After FILE arguments enough, no more files; an option's value is no FILE, a flag takes none.
TEST_F(Completion, CountsTheFilesOfEachCommandPastEveryOptionAndItsValue)
{
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const CLI::App* command : Subcommands(commandLine.app())) {
        const std::string start = "o3save " + command->get_name();
        std::size_t files = 0;
        bool unlimited = false;
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_positional()) {
                files += static_cast<std::size_t>(std::min(option->get_items_expected_max(), 3));
                unlimited = unlimited || option->get_items_expected_max() > 3;
            }
        }
        std::string given;
        for (std::size_t taken = 0; taken <= files; ++taken) {
            lines.push_back(start + given + ' ');
            expected.push_back(taken < files || unlimited ? "FILE " : "");
            given += " a.sav";
        }
        if (files == 0)
            continue;
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_positional() || option->get_lnames().empty())
                continue;
            const std::string name = "--" + option->get_lnames().front();
            if (name == "--help")
                continue;
            const bool flag = option->get_items_expected_max() == 0;
            lines.push_back(start + ' ' + name + (flag ? " " : " 5 "));
            expected.emplace_back("FILE ");
        }
    }
    const std::vector<std::string> offered = offers(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(offered[i], expected[i]) << "for \"" << lines[i] << '"';
}

}  // namespace
