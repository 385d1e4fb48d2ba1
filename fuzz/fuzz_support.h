// What every fuzz target shares: a check that aborts with its reason, a scratch folder in memory,
// and whole files written and read back.
#pragma once

#include "editor_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

// Aborts, so that libFuzzer keeps the input, when condition does not hold.
inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// One scratch folder for the process, in memory where the system has a tmpfs ($O3_FUZZ_TMP, else
// /dev/shm, else /tmp); removed when the process ends normally.
inline const std::string& ScratchFolder()
{
    struct Folder {
        Folder()
        {
            const char* chosen = std::getenv("O3_FUZZ_TMP");
            path = std::string(chosen ? chosen : "/dev/shm") + "/o3edit-fuzz-XXXXXX";
            if (!mkdtemp(path.data())) {
                path = "/tmp/o3edit-fuzz-XXXXXX";
                Require(mkdtemp(path.data()) != nullptr, "a scratch folder");
            }
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static const Folder folder;
    return folder.path;
}

inline void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good(), "the input written");
}

inline ImageBytes ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    ImageBytes bytes;
    for (std::istreambuf_iterator<char> byte(in), end; byte != end; ++byte)
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    return bytes;
}
