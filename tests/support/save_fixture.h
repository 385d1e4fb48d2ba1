// Scratch folders for the tests, and save images written to and read from them.
#pragma once

#include "save_bytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
#ifdef _WIN32
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() / ("o3edit-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate))
                path_ = candidate;
        }
        if (path_.empty())
            throw std::runtime_error("cannot create a scratch folder");
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "o3edit-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
#endif
    }
    ~ScratchFolder()
    {
#ifndef _WIN32
        for (const std::string& mountPoint : mounts_)
            ::umount(mountPoint.c_str());
#endif
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Mounts a file system of size bytes at the new subfolder name, where the machine lets the
    // process mount one (as root). Returns false where it cannot.
    bool mountSmallFileSystem(const std::string& name, std::size_t size)
    {
#ifdef _WIN32
        (void)name;
        (void)size;
        return false;
#else
        const std::string mountPoint = file(name);
        std::filesystem::create_directory(mountPoint);
        // The user's own, as a folder of theirs would be, not open to all as a tmpfs is at first.
        const std::string options = "size=" + std::to_string(size) + ",mode=0700";
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        mounts_.push_back(mountPoint);
        return true;
#endif
    }

#ifndef _WIN32
    // Hands the folder and everything in it to user and group, as far as the process may.
    void giveTo(uid_t user, gid_t group) const
    {
        if (geteuid() != 0)
            return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            lchown(entry.path().c_str(), user, group);
        lchown(path_.c_str(), user, group);
    }
#endif

    std::string file(const std::string& name) const
    {
        return (path_ / name).string();
    }
    const std::filesystem::path& path() const
    {
        return path_;
    }

    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const
    {
        return entriesOf(path_);
    }

    static std::vector<std::string> entriesOf(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
    std::vector<std::string> mounts_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // In blocks: byte by byte, the large files of some tests took seconds under the sanitizers.
    Bytes bytes;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const auto* start = reinterpret_cast<const std::uint8_t*>(block);
        bytes.insert(bytes.end(), start, start + in.gcount());
    }
    return bytes;
}
