// The process on POSIX systems.
#include "process_start.h"

#include <csignal>

void FailWritesPastFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void FailWritesToClosedPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void UseParentConsole() {}
