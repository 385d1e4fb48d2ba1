// advances: the 82 advances with their numbers and ages, one a line.
#include "command.h"

#include "advances.h"

#include <iomanip>

namespace {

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
    for (int number = 1; number <= kAdvanceCount; ++number) {
        out << std::setw(2) << number << "  " << std::left << std::setw(20)
            << kAdvanceNames[static_cast<std::size_t>(number - 1)] << std::right << "  " << GroupOf(number) << '\n';
    }
    return kExitOk;
}

}  // namespace

CommandRun DefineAdvances(CLI::App&)
{
    return ListAdvances;
}
