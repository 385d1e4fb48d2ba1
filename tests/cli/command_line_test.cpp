// o3save's command line as a script author meets it: cities named by digits, mistyped commands,
// and names of files that would reach the terminal as commands.
#include "run_o3save.h"
#include "text_table.h"
#include "text_width.h"
#include "two_city_save.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace {

// The two-city save with a city called "0" third and one called "12" fourth.
Bytes DigitNamesSave()
{
    // TwoCitySave already holds "Rome" as city 0 and "Veii" as city 1. The two cities put in below
    // get the next indexes because they lie further on: "0" becomes city 2 and "12" becomes city
    // 3. So the digit 0 is both an index and a name, 1 is only an index, and 12 is only a name,
    // since the indexes end at 3.
    Bytes save = TwoCitySave("Veii");
    PutCity(save, 2500, "0");
    PutCity(save, 2700, "12");
    return save;
}

struct Naming {
    const char* name;
    std::vector<std::string> city;  // the option and its value
    int status;
    const char* expected;  // in the change list, or in the message
};

class O3saveCityNaming : public testing::TestWithParam<Naming> {
protected:
    // Must stay declared before save, whose initializer calls folder.file; members are initialized
    // in the order of their declaration.
    ScratchFolder folder;
    std::string save = folder.file("game.sav");
};

TEST_P(O3saveCityNaming, TakesAValueThatIsOnlyAnIndexOrOnlyANameAndRefusesOneThatIsBoth)
{
    WriteFile(save, DigitNamesSave());
    std::vector<std::string> arguments{"set", save};
    arguments.insert(arguments.end(), GetParam().city.begin(), GetParam().city.end());
    // Each case asks for the same change, so the cases differ in nothing but the way the city is
    // given.
    arguments.insert(arguments.end(), {"--culture", "7", "--dry-run"});

    const O3saveRun set = RunO3save(arguments, folder.file("data"), folder.path().string());

    EXPECT_EQ(set.status, GetParam().status) << set.out << set.err;
    // A run that succeeds is searched on its standard output and a refused one on its standard
    // error, so a message on the wrong stream fails too. The expected text may stand anywhere in
    // the stream.
    EXPECT_NE((set.status == 0 ? set.out : set.err).find(GetParam().expected), std::string::npos) << set.out << set.err;
}

INSTANTIATE_TEST_SUITE_P(
    Set, O3saveCityNaming,
    testing::Values(
        Naming{"IndexThatIsAlsoAName",
               {"--city", "0"},
               1,
               "--city 0 is both city 0 \"Rome\" and the name of city 2: give --city-index 0 or --city-name 0"},
        Naming{"ThatIndexAlone", {"--city-index", "0"}, 0, "city 0 \"Rome\" culture"},
        Naming{"ThatNameAlone", {"--city-name", "0"}, 0, "city 2 \"0\" culture"},
        Naming{"DigitsThatAreOnlyAName", {"--city", "12"}, 0, "city 3 \"12\" culture"},
        Naming{"DigitsThatAreOnlyAnIndex", {"--city", "1"}, 0, "city 1 \"Veii\" culture"},
        Naming{"AnIndexPastTheList", {"--city-index", "12"}, 1, "There is no city 12: the save has 4 cities"},
        Naming{"ANameAlone", {"--city-name", "Rome"}, 0, "city 0 \"Rome\" culture"},
        Naming{"ANameThatIsNoCity", {"--city-name", "1"}, 1, "No city is called \"1\""}),
    [](const testing::TestParamInfo<Naming>& info) { return info.param.name; });

TEST(O3saveCommands, AnUnknownCommandIsNamedWithTheCommandsThereAre)
{
    ScratchFolder folder;
    const O3saveRun bogus = RunO3save({"bogus", "game.sav"}, folder.file("data"), folder.path().string());
    EXPECT_EQ(bogus.status, 2);
    // rfind with position 0 can match only at the very start, so the result 0 means that the
    // message begins with this text. Whatever follows the list of commands is left open.
    EXPECT_EQ(bogus.err.rfind("o3save: unknown command bogus; the commands are info, set, advances, backups, restore, "
                              "diff, history\n",
                              0),
              0u)
        << bogus.err;
}

TEST(O3saveMessages, AnAdvanceTablePastTheEndNamesTheWordThatDoesNotFit)
{
    ScratchFolder folder;
    const std::string save = folder.file("short.sav");
    Bytes bytes = RandomBytes(4096, 3);
    // The 82 advance words are 4 bytes each, so advance 82 lies 81 words after advance 1: 3770 + 4
    // * 81 = 4094. That word would need bytes 4094 to 4097, but the last byte of the file is 4095.
    // Advance 81, at 4090, still fits, so the message has to name exactly this word.
    PutLittleEndian(bytes, kAdvanceCountAt, 676, 4);  // advance 1 at 3770, advance 82 at 4094
    WriteFile(save, bytes);
    const O3saveRun info = RunO3save({"info", save}, folder.file("data"), folder.path().string());
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "o3save: " + save +
                            ": The 4 bytes at offset 4094 run past the end of the file's 4096 bytes; the file is "
                            "damaged or not an Orbantis 3 save\n");
}

// A file name that would retitle the terminal, ring its bell, split a line and that holds a byte
// that is no UTF-8, shown by every command that prints a path, and in a message.
struct PrintedPath {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the save, "MISSING" for a file not there
    // Chooses the stream that must show the escaped name: standard error when true, standard
    // output when false.
    bool inMessage;
};

class O3saveFileNames : public testing::TestWithParam<PrintedPath> {};

TEST_P(O3saveFileNames, AreEscapedAsNamesAre)
{
    ScratchFolder folder;
    // A hex escape in a literal swallows all hex digits after it. Each one here is followed by a
    // character that is no hex digit, so the bytes are the ones meant; keep that so when changing
    // the name.
    const std::string name = "g\x1b]0;x\x07\n\xFF.sav";
    const std::string save = folder.file(name);
    WriteFile(save, TwoCitySave("Veii"));
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        // The missing file's name ends in the same awkward bytes, so one search text below serves
        // both kinds of case. Only the name without "missing " was written to the folder.
        if (argument == "FILE" || argument == "MISSING")
            argument = folder.file(argument == "FILE" ? name : "missing " + name);
    }

    const O3saveRun run = RunO3save(arguments, folder.file("data"), folder.path().string());

    const std::string& shown = GetParam().inMessage ? run.err : run.out;
    EXPECT_NE(shown.find("g\\x1b]0;x\\x07\\n\\xff.sav"), std::string::npos) << shown;
    // Both streams are searched for the raw bytes, not just the one that must show the name. The
    // newline is not in the set of forbidden bytes because ordinary output has line ends of its
    // own.
    for (const std::string& text : {run.out, run.err}) {
        EXPECT_EQ(text.find_first_of("\x1b\x07\xFF"), std::string::npos) << text;
        EXPECT_EQ(text.find("\n\xFF"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, O3saveFileNames,
    testing::Values(
        PrintedPath{"Info", {"info", "FILE"}, false}, PrintedPath{"Set", {"set", "FILE", "--turn", "3"}, false},
        PrintedPath{"Diff", {"diff", "FILE", "FILE"}, false}, PrintedPath{"Backups", {"backups", "FILE"}, false},
        PrintedPath{"History", {"history", "FILE"}, false},
        PrintedPath{"InfoOfAMissingFile", {"info", "MISSING"}, true},
        PrintedPath{"DiffOfAMissingFile", {"diff", "FILE", "MISSING"}, true}),
    [](const testing::TestParamInfo<PrintedPath>& info) { return info.param.name; });

struct Width {
    const char* text;
    std::size_t cells;
};

class DisplayWidthOf : public testing::TestWithParam<Width> {};

TEST_P(DisplayWidthOf, CountsTheCellsOfATerminal)
{
    EXPECT_EQ(DisplayWidth(GetParam().text), GetParam().cells);
    // A text shorter than 12 cells must be filled to exactly 12 on either side, and a longer one
    // must come through uncut: "Rome" ends at 12 cells, "Constantinople" stays at 14.
    for (const Align align : {Align::Left, Align::Right}) {
        std::string padded;
        AppendPadded(padded, GetParam().text, 12, align);
        EXPECT_EQ(DisplayWidth(padded), std::max<std::size_t>(12, GetParam().cells));
    }
}

TEST(DisplayWidth, StopsCountingAtMost)
{
    const std::string ascii(20, 'a');
    // The whole text is 7 + 2 + 3 = 12 cells. With a limit of 8 the wide character would bring the
    // count to 9, yet the answer must be 8: the result never exceeds the limit, even when the
    // limit falls in the middle of a character.
    const std::string wide = "abcdefg\xE6\x97\xA5xyz";  // the wide character takes cells 8 and 9
    // All tuples must have one type for the braced list to be deduced. The plain literals make it
    // a string and two ints, hence the casts to std::size_t below.
    for (const auto& [text, most, cells] :
         {std::tuple{ascii, 7, 7}, std::tuple{ascii, 8, 8}, std::tuple{ascii, 9, 9}, std::tuple{ascii, 16, 16},
          std::tuple{ascii, 25, 20}, std::tuple{wide, 8, 8}, std::tuple{wide, 9, 9}, std::tuple{wide, 10, 10}})
        EXPECT_EQ(DisplayWidth(text, static_cast<std::size_t>(most)), static_cast<std::size_t>(cells))
            << text << " at most " << most;
}

TEST(NumberCell, WritesDecimalsAsToStringDoes)
{
    // The values sit where the number of digits or the sign changes. INT64_MIN is the hard one:
    // its magnitude does not fit in an int64_t, so code that simply negates a negative value would
    // overflow.
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{7}, std::int64_t{10}, std::int64_t{99},
                                     std::int64_t{100}, std::int64_t{-1}, std::int64_t{-10}, std::int64_t{-100},
                                     std::int64_t{1234567890}, std::int64_t{-2147483648}, INT64_MAX, INT64_MIN})
        EXPECT_EQ(std::string_view(NumberCell(value)), std::to_string(value));
}

TEST(TextTable, NumberCellsArePaddedAsText)
{
    const TextTable table({{"", 6, Align::Right, "  "}, {"", 4, Align::Left, "|"}, {"", 2, Align::Right}});
    for (const std::int64_t value : {std::int64_t{5}, std::int64_t{-1234}, std::int64_t{123456789}}) {
        for (std::size_t column = 0; column < 3; ++column) {
            // Both strings start with a character already in them, so a function that overwrites
            // instead of appending is caught. The values have 1, 5 and 9 characters: -1234 fits
            // the column of 6 but not those of 4 and 2, and 123456789 fits none.
            std::string asNumber = "x";
            std::string asText = "x";
            table.appendNumber(asNumber, column, value);
            table.appendCell(asText, column, std::to_string(value));
            EXPECT_EQ(asNumber, asText) << value << " in column " << column;
        }
    }
}

// Expected cells by kind: a two-byte letter takes 1, a wide character 2, a combining accent 0, and
// a byte that is no UTF-8 takes 1. The last text is 7 letters, 1 for the two-byte letter, 16
// letters and 0 for the accent, 24 in all. Its literal is split after \xBC because the a, b and c
// that follow are hex digits and would be taken into the escape. Cases are named by index since
// the texts are no valid test names.
INSTANTIATE_TEST_SUITE_P(
    Text, DisplayWidthOf,
    testing::Values(Width{"Rome", 4}, Width{"M\xC3\xBCnchen", 7}, Width{"\xE6\x97\xA5\xE6\x9C\xAC", 4},
                    Width{"e\xCC\x81t\xC3\xA9", 3}, Width{"\xEF\xBC\xA1", 2}, Width{"\xFF\xFE", 2}, Width{"", 0},
                    Width{"Constantinople", 14}, Width{"Alexandria \xE6\x97\xA5\xE6\x9C\xAC", 15},
                    Width{"abcdefg\xC3\xBC"
                          "abcdefghijklmnop\xCC\x81",
                          24}),
    [](const testing::TestParamInfo<Width>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
