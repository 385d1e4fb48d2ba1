// The manual page (doc/man/o3save.1.scd) against the table of commands: its synopsis has a line
// for every command, each command is described, every option a command takes is documented, and
// the page names no option that no command takes. A command or an option added to the table and
// not to the page, or dropped from the table and left in the page, fails here.
#include "command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ManPageLines()
{
    std::ifstream page(O3SAVE_MAN_PAGE);
    EXPECT_TRUE(page) << "cannot read " << O3SAVE_MAN_PAGE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(page, line);)
        lines.push_back(line);
    return lines;
}

// The lines under "# TITLE", up to the next heading.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.starts_with("# ")) {
            inside = line == "# " + title;
            continue;
        }
        if (inside)
            section.push_back(line);
    }
    EXPECT_FALSE(section.empty()) << "the page has no section " << title;
    return section;
}

// Every "*--name*" the lines hold (bold in scdoc); "*--*_FIELD_" stands for the field options.
std::set<std::string> NamedOptions(const std::vector<std::string>& lines)
{
    static const std::regex option(R"(\*(--[a-z][a-z-]*)\*)");
    std::set<std::string> names;
    for (const std::string& line : lines) {
        for (auto match = std::sregex_iterator(line.begin(), line.end(), option); match != std::sregex_iterator();
             ++match)
            names.insert((*match)[1]);
    }
    return names;
}

std::set<std::string> LongOptionsOf(const CLI::App& app)
{
    std::set<std::string> options;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            options.insert("--" + name);
    }
    return options;
}

class ManPage : public testing::Test {
protected:
    std::vector<std::string> lines = ManPageLines();
    O3saveCommandLine commandLine;
};

TEST_F(ManPage, HasASynopsisLineAndADescriptionForEveryCommand)
{
    const std::vector<std::string> synopsis = Section(lines, "SYNOPSIS");
    const std::vector<std::string> described = Section(lines, "COMMANDS");
    for (const Command& command : Commands()) {
        const std::string name(command.name);
        EXPECT_TRUE(std::any_of(synopsis.begin(), synopsis.end(),
                                [&](const std::string& line) { return line.starts_with("*o3save " + name + "*"); }))
            << "no synopsis of " << name;
        EXPECT_TRUE(std::any_of(described.begin(), described.end(),
                                [&](const std::string& line) { return line.starts_with("*" + name + "*"); }))
            << name << " is not described";
    }
}

TEST_F(ManPage, DocumentsEveryOptionOfEveryCommandAndNoOther)
{
    const std::set<std::string> documented = NamedOptions(Section(lines, "OPTIONS"));
    std::set<std::string> taken = LongOptionsOf(commandLine.app());
    for (const CLI::App* command : commandLine.app().get_subcommands([](const CLI::App*) { return true; })) {
        for (const std::string& option : LongOptionsOf(*command)) {
            taken.insert(option);
            EXPECT_TRUE(documented.contains(option)) << command->get_name() << ' ' << option << " is not documented";
        }
    }
    for (const std::string& option : documented)
        EXPECT_TRUE(taken.contains(option)) << "the page documents " << option << ", which no command takes";
}

// The synopsis of each command shows its options, the field options as one "--FIELD".
TEST_F(ManPage, EachSynopsisLineShowsTheOptionsOfItsCommand)
{
    const std::vector<std::string> synopsis = Section(lines, "SYNOPSIS");
    for (const CLI::App* command : commandLine.app().get_subcommands([](const CLI::App*) { return true; })) {
        const std::string start = "*o3save " + command->get_name() + "*";
        const auto line = std::find_if(synopsis.begin(), synopsis.end(), [&](const std::string& text) {
            return text.starts_with(start);
        });
        if (line == synopsis.end())
            continue;  // said by the test above
        const std::set<std::string> shown = NamedOptions({*line});
        const bool showsFields = line->find("*--*_FIELD_") != std::string::npos;
        for (const std::string& option : LongOptionsOf(*command)) {
            if (option == "--help")
                continue;
            const bool field = showsFields && command->get_option(option)->get_group() == "City fields";
            EXPECT_TRUE(shown.contains(option) || field)
                << "the synopsis of " << command->get_name() << " does not show " << option;
        }
        for (const std::string& option : shown)
            EXPECT_TRUE(LongOptionsOf(*command).contains(option))
                << "the synopsis of " << command->get_name() << " shows " << option << ", which it does not take";
    }
}

}  // namespace
