// Runs part of a test in a child process: under limits or privileges the test process itself
// must not take on.
#pragma once

#include <functional>
#include <string>

#include "error_text.h"
#include "file_error.h"

#include <csignal>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs setup, then body, in a forked child and returns what body returned. Returns
// "child failed" when the child did not get as far as reporting.
inline std::string RunInChild(const std::function<bool()>& setup, const std::function<std::string()>& body)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "child failed";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (!setup())
            _exit(2);
        const std::string result = body();
        const bool reported = write(ends[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        _exit(reported ? 0 : 1);
    }
    close(ends[1]);
    std::string result;
    char buffer[256];
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(count));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// Permission bits deny nothing to root, so a test of them drops to this user when run as root.
inline constexpr uid_t kOrdinaryUser = 65534;  // nobody
inline constexpr gid_t kOrdinaryGroup = 65534;

inline bool BecomeOrdinaryUser()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(kOrdinaryGroup) == 0 && setuid(kOrdinaryUser) == 0;
}

// A child setup: files may not grow past bytes. A write past the limit then fails with EFBIG
// instead of killing the child with SIGXFSZ.
inline std::function<bool()> LimitFileSize(rlim_t bytes)
{
    return [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
}

// The text of the FileError that action throws, or "" when it succeeds.
inline std::string FileErrorText(const std::function<void()>& action)
{
    try {
        action();
        return {};
    } catch (const FileError& error) {
        return error.what();
    }
}
