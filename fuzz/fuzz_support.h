// What every fuzz target shares: a check that aborts with its reason, no settle time for the files
// a target writes, a save loaded from memory, an output stream of bounded size, a scratch folder
// in memory, and whole files written and read back.
#pragma once

#include "editor_state.h"
#include "file_error.h"
#include "save_game.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include <stdlib.h>

// Aborts, so that libFuzzer keeps the input, when condition does not hold.
inline void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The name of a save loaded from memory.
inline const std::string kMemorySave = "memory.sav";

// Makes every face read the files a target has just written at once, with no settle time (as
// O3EDIT_SETTLE_MS=0 does), so that a target run by hand behaves as under script/fuzz.
inline void SettleAtOnce()
{
    static const bool set = setenv("O3EDIT_SETTLE_MS", "0", 1) == 0;
    Require(set, "no settle time");
}

// Loads bytes as a save named kMemorySave, through every step of a file's Load but the read;
// false, with state unchanged, where the model refuses them.
inline bool LoadInMemory(EditorState& state, ImageBytes bytes)
{
    try {
        LoadSaveImage(state, std::move(bytes), kMemorySave);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

// The same for size bytes at data.
inline bool LoadInMemory(EditorState& state, const std::uint8_t* data, std::size_t size)
{
    return LoadInMemory(state, ImageBytes(data, data + size));
}

// Keeps what is written up to limit bytes; a write past it fails, which ends a report. The text
// goes into one buffer for the process, which keeps its memory from input to input.
class BoundedSink : public std::streambuf {
public:
    explicit BoundedSink(std::size_t limit) : limit_(limit), text_(Buffer()) { text_.clear(); }
    const std::string& text() const { return text_; }
    bool full() const { return full_; }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        const auto wanted = static_cast<std::size_t>(count);
        if (text_.size() + wanted > limit_) {
            full_ = true;
            return 0;
        }
        text_.append(bytes, wanted);
        return count;
    }
    int_type overflow(int_type byte) override
    {
        if (traits_type::eq_int_type(byte, traits_type::eof()))
            return traits_type::not_eof(byte);
        const char one = traits_type::to_char_type(byte);
        return xsputn(&one, 1) == 1 ? byte : traits_type::eof();
    }

private:
    static std::string& Buffer()
    {
        static std::string buffer;
        return buffer;
    }

    std::size_t limit_;
    std::string& text_;
    bool full_ = false;
};

// Whether text has at most lines lines (the last one may lack its end), none over width bytes.
inline bool LinesWithin(std::string_view text, std::size_t lines, std::size_t width)
{
    std::size_t count = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end;
        if (++count > lines || length > width)
            return false;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return true;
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
