// Runs the real o3save executable, as a user's shell would, and collects what it printed.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

struct O3saveRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs o3save with arguments, with XDG_DATA_HOME set to dataHome (where backups go); its
// output goes through files in scratch. A wrapper command ("prlimit", ...) runs it if given.
inline O3saveRun RunO3save(const std::vector<std::string>& arguments, const std::string& dataHome,
                           const std::string& scratch, const std::vector<std::string>& wrapper = {})
{
    const std::string outPath = scratch + "/o3save.out";
    const std::string errPath = scratch + "/o3save.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> words = wrapper;
    words.push_back(O3SAVE);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string dataHomeSetting = "XDG_DATA_HOME=" + dataHome;
    std::vector<char*> environment{dataHomeSetting.data()};
    for (char** variable = environ; *variable; ++variable) {
        if (std::string(*variable).rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);

    O3saveRun run;
    pid_t child = 0;
    if (posix_spawnp(&child, words.front().c_str(), &actions, nullptr, argv.data(), environment.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}
