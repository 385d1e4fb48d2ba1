// The long soak (script/soak SECONDS): the cycles of soak_test for SECONDS seconds, or for
// $O3_SOAK_CYCLES cycles where that comes first. Prints the figures; exits non-zero when a
// check broke.
#include "soak.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[])
{
    SoakOptions options;
    options.duration = std::chrono::seconds(argc > 1 ? std::atol(argv[1]) : 600);
    const char* cycles = std::getenv("O3_SOAK_CYCLES");
    options.cycles = cycles ? std::atol(cycles) : 100000000;
    options.warmUp = std::min<long>(100, std::max<long>(1, options.cycles / 10));
    const std::string figures = RunSoakOnSmallDisk(options);
    std::printf("%s\n", figures.c_str());
    return figures.find("FAILED") == std::string::npos && figures != "child failed" ? 0 : 1;
}
