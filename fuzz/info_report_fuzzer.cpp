// Fuzz target: o3save's info report of arbitrary bytes as a save, as text and as JSON, each
// written to a sink that holds at most a bound linear in the file. Neither form may reach the
// bound (a city's name that runs on for the rest of the file must not be printed whole for
// every city), and the JSON must parse.
#include "advances.h"
#include "file_error.h"
#include "fuzz_support.h"
#include "save_game.h"
#include "save_report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

// Generous for a save that is nothing but cities (one every five bytes, each a line of twelve
// values and a shortened name), and still far below what a report repeating names would print.
constexpr std::size_t kOutputPerInputByte = 256;
constexpr std::size_t kOutputBesides = 64 * 1024;

// Keeps what is written up to limit bytes; a write past it fails, which ends the report.
class BoundedSink : public std::streambuf {
public:
    explicit BoundedSink(std::size_t limit) : limit_(limit) {}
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
    std::size_t limit_;
    std::string text_;
    bool full_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = ScratchFolder() + "/input.sav";
    WriteWhole(input, data, size);
    EditorState state;
    const int player = size == 0 ? kDefaultPlayer : data[0] % (kLastPlayer + 1);
    SelectPlayer(state, player);
    try {
        LoadSaveGame(state, input, Access::ReadOnly);
    } catch (const FileError&) {
        return 0;
    }
    const std::size_t limit = kOutputPerInputByte * size + kOutputBesides;

    BoundedSink text(limit);
    std::ostream textOut(&text);
    WriteSaveReportText(state, player, textOut);
    Require(!text.full(), "the text report is linear in the file");
    Require(textOut.good(), "the text report is written whole");

    BoundedSink json(limit);
    std::ostream jsonOut(&json);
    WriteSaveReportJson(state, player, "", jsonOut);
    Require(!json.full(), "the JSON report is linear in the file");
    Require(jsonOut.good(), "the JSON report is written whole");
    Require(nlohmann::json::accept(json.text()), "the JSON report parses");
    return 0;
}
