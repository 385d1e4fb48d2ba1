// advances: the 82 advances with their numbers and ages, one a line.
#include "command.h"

#include "advances.h"
#include "text_table.h"

namespace {

// The caption of the first group whose range, both ends included, holds the number. With no such
// group the caption is empty and the row still prints.
std::string_view GroupOf(int number)
{
    for (const AdvanceGroup& group : kAdvanceGroups) {
        if (number >= group.first && number <= group.last)
            return group.caption;
    }
    return {};
}

int ListAdvances(std::ostream& out)
{
    const TextTable table({{"", 2, Align::Right}, {"", 20, Align::Left, "  "}, {"", 0, Align::Left, "  "}});
    // Numbers run from 1 but kAdvanceNames from 0, so advance 1 takes name 0.
    for (int number = 1; number <= kAdvanceCount; ++number)
        table.writeRow(out,
                       {std::to_string(number), kAdvanceNames[static_cast<std::size_t>(number - 1)], GroupOf(number)});
    return kExitOk;
}

}  // namespace

CommandRun DefineAdvances(CLI::App&)
{
    return ListAdvances;
}
