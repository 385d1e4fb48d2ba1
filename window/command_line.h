// The command line of o3edit: o3edit [-h | --help | --version] [--] [FILE]. It is read from the
// arguments as the system gave them, so that a file name reaches the model byte for byte, and
// before Qt starts, so that --help and --version work where there is no display.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The arguments of main, split at the first "--". Qt takes its own options (-style, -platform,
// -session, ...) from those before it, never from the file names after it.
class Arguments {
public:
    Arguments(int argc, char** argv);

    // What QApplication gets: the program's name and the arguments before "--". Qt removes the
    // options it takes; both must outlive the application.
    int& qtArgc() { return qtArgc_; }
    char** qtArgv() { return qtArgv_.data(); }

    // The arguments before "--" that Qt has not taken (all of them before Qt starts).
    std::vector<std::string> options() const;
    // The arguments after "--": file names only.
    const std::vector<std::string>& files() const { return files_; }

private:
    std::vector<char*> qtArgv_;  // ends with a null pointer, as argv does
    int qtArgc_ = 0;
    std::vector<std::string> files_;
};

struct CommandLine {
    enum class Request { Edit, Help, Version, Wrong };
    Request request = Request::Edit;
    std::optional<std::string> file;  // the save to open, as the model takes paths
    std::string complaint;            // what is wrong, for Wrong
};

// What the arguments ask. Before "--": -h or --help, --version (either wins over anything
// else), a file name, or a file:// URL; after it, file names only. Wrong: an option that is no
// option of o3edit, more than one file, an empty name, a URL of a file on another computer.
CommandLine ReadCommandLine(const std::vector<std::string>& options, const std::vector<std::string>& files);

// The text --help prints.
std::string HelpText();
