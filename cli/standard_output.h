// o3save's standard output: a stream buffer over the process's standard output that remembers
// the first write that failed, so that a full disk, a closed stdout or a pipe nobody reads any
// more ends o3save with a message instead of losing the output without a word.
#pragma once

#include <array>
#include <streambuf>
#include <string>

class StandardOutput : public std::streambuf {
public:
    // On POSIX, takes descriptors 0, 1 and 2 with /dev/null, read-only, where they are closed: no
    // file o3save opens lands on them then, and a write to a closed stdout still fails.
    StandardOutput();

    // The platform's error code of the first failed write; 0 while every write went through.
    int failure() const { return failure_; }

    // What went wrong with the first failed write, for the user.
    std::string failureText() const;

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    bool writeOut(const char* data, std::size_t count);
    bool drain();

    std::array<char, 1 << 16> buffer_{};
    int failure_ = 0;
};
