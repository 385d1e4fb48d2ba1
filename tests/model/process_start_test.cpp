// What a program sets up as it starts: a write past the file-size limit fails as "Disk full"
// instead of ending the program.
#include "process_start.h"
#include "child_process.h"
#include "disk.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

namespace {

// A child setup: files limited to 50000 bytes, no core file, SIGXFSZ as a program starts with
// it, then FailWritesPastFileSizeLimit where prepared.
std::function<bool()> LimitedChild(bool prepared)
{
    return [prepared] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (prepared)
            FailWritesPastFileSizeLimit();
        const rlimit noCore{0, 0};
        const rlimit limit{50000, 50000};
        return setrlimit(RLIMIT_CORE, &noCore) == 0 && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
}

TEST(ProcessStart, AWritePastTheFileSizeLimitFailsAsDiskFullInsteadOfEndingTheProgram)
{
    ScratchFolder scratch;
    const auto writeTooMuch = [&scratch](const std::string& name) {
        return [&scratch, name] {
            return FileErrorText([&] { disk::WritePrivateFile(scratch.file(name), std::string(100000, 'x')); });
        };
    };

    EXPECT_EQ(RunInChild(LimitedChild(true), writeTooMuch("prepared")), "Disk full");
    EXPECT_EQ(RunInChild(LimitedChild(false), writeTooMuch("unprepared")), "child failed");  // ended by SIGXFSZ
}

}  // namespace
