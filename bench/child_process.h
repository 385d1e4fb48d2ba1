// Programs the benchmarks start (o3save, the floors, o3bench itself): what they wrote, how they
// ended and their peak memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChildRun {
    int status = -1;               // the exit status; -1 where it was not started or was killed
    std::int64_t outputBytes = 0;  // written to standard output, where it went to a pipe
    std::string output;            // the same bytes, where kept
};

// Where a child's standard output goes: thrown away, into a pipe this process drains (as a
// script reading the output would), or into a pipe whose bytes are kept.
enum class ChildOutput { Discarded, Drained, Kept };

// Where a child's standard error goes: where this process's goes, or thrown away.
enum class ChildErrors { Shown, Discarded };

// Starts arguments[0] (a path, or a name looked up in PATH) with the rest as its arguments and
// waits for its end.
ChildRun RunChild(const std::vector<std::string>& arguments, ChildOutput output,
                  ChildErrors errors = ChildErrors::Shown);

// The peak resident memory of command in MiB, or -1 where it failed. It is started by o3floor,
// whose own memory is small: a child's peak as the system counts it includes that of the
// process that started it, and o3bench holds the benchmarks' files.
double PeakMiB(const std::vector<std::string>& command);

// Where the child said "NAME NUMBER" as its last line, the number; else -1.
double LastNumber(const std::string& output);
