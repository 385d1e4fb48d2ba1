/*
 * Splits main's arguments at the first "--" and reduces them to a single request. Arguments owns
 * the pointer array and count that Qt edits in place, and options() reads that same pair, so its
 * answer shrinks once Qt has taken its own. ReadCommandLine then applies its rules in order and
 * returns at the first that settles the matter; nothing is opened here.
 */
#include "command_line.h"

#include "file_url.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// A path as the model takes it: the argument's bytes; on Windows, where main gets its
// arguments in the ANSI code page, their UTF-8.
std::string PathOfArgument(const char* argument)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(argument).toStdString();
#else
    return argument;
#endif
}

bool IsUrl(const std::string& argument)
{
    constexpr std::string_view kScheme = "file:/";
    return argument.size() > kScheme.size() &&
           std::equal(kScheme.begin(), kScheme.end(), argument.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

CommandLine Wrong(const std::string& complaint)
{
    return {CommandLine::Request::Wrong, std::nullopt, complaint};
}

}  // namespace

Arguments::Arguments(int argc, char** argv)
{
    int i = 0;
    // The program's name is kept whatever it is. Without a "--", i stops at argc and the second
    // loop adds no files.
    for (; i < argc && (i == 0 || std::string_view(argv[i]) != "--"); ++i)
        qtArgv_.push_back(argv[i]);
    // Counted before the null pointer goes in, so the count leaves it out.
    qtArgc_ = static_cast<int>(qtArgv_.size());
    qtArgv_.push_back(nullptr);
    for (++i; i < argc; ++i)
        files_.push_back(PathOfArgument(argv[i]));
}

std::vector<std::string> Arguments::options() const
{
    std::vector<std::string> left;
    for (int i = 1; i < qtArgc_; ++i)
        left.push_back(PathOfArgument(qtArgv_[static_cast<std::size_t>(i)]));
    return left;
}

CommandLine ReadCommandLine(const std::vector<std::string>& options, const std::vector<std::string>& files)
{
    const auto given = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(options.begin(), options.end(), [&](const std::string& option) {
            return std::find(names.begin(), names.end(), option) != names.end();
        });
    };
    if (given({"-h", "--help"}))
        return {CommandLine::Request::Help, std::nullopt, {}};
    if (given({"--version"}))
        return {CommandLine::Request::Version, std::nullopt, {}};

    std::vector<std::string> names;
    for (const std::string& option : options) {
        // A lone "-" passes as a file name, and so does an empty argument, which gets its own
        // complaint below.
        if (option.size() > 1 && option.front() == '-')
            return Wrong(
                "unknown option " + option + "\nA file whose name begins with \"-\" is opened as o3edit -- " + option);
        names.push_back(option);
    }
    names.insert(names.end(), files.begin(), files.end());
    if (names.size() > 1)
        return Wrong(std::to_string(names.size()) + " files were given; o3edit opens one save file at a time");
    if (names.empty())
        return {};
    std::string file = names.front();
    if (file.empty())
        return Wrong("the name of the file to open is empty");
    // With files empty, the one name left came from options.
    if (files.empty() && IsUrl(file)) {  // after "--" it is a path
        const std::optional<std::string> local = LocalPathOf(QUrl::fromEncoded(QByteArray::fromStdString(file)));
        if (!local)
            return Wrong("only a save file on this computer can be opened, not " + file);
        file = *local;
    }
    return {CommandLine::Request::Edit, file, {}};
}

std::string HelpText()
{
    return "Usage: o3edit [FILE]\n"
           "       o3edit -- FILE\n"
           "Orbantis 3 Savegame Editor: opens the window, with the save FILE loaded when one is given.\n"
           "FILE is a path or a file:// URL; after -- every argument is a path, even one that begins\n"
           "with \"-\".\n"
           "\n"
           "Options:\n"
           "  -h, --help     Shows this help and exits.\n"
           "  --version      Prints the version and exits.\n";
}
