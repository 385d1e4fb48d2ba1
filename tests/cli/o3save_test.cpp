// End-to-end runs of o3save on small saves built here.
#include "calendar.h"
#include "cities.h"
#include "run_o3save.h"
#include "save_lock.h"
#include "two_city_save.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Offset of the second city's tag in the save. The tests reach that city's fields by fixed
// distances from it, such as 148 bytes before it for the culture.
constexpr std::size_t kMunich = kSecondCity;

// Byte offset of an advance's 32-bit little-endian word, in which bit n says whether player n
// knows the advance. Advances count from 1 to 82.
std::size_t Word(int advance)
{
    return AdvanceWord(advance);
}

// The two-city save with "München" second (ü as the game stores it, one byte); player 1 knows
// advance 1, and bit 8 is set in every advance word.
Bytes Save()
{
    // The name goes in as the single byte 0xFC, while o3save prints it and takes it on its command
    // line as the two UTF-8 bytes C3 BC.
    Bytes save = TwoCitySave("M\xFCnchen");
    // 0x102 is bit 1 and bit 8 together, and 0x100 is bit 8 alone. The extra bit shows up an edit
    // that overwrites a word instead of changing one player's bit: a grant to player 1 must turn
    // 0x100 into 0x102, and a withdrawal must turn 0x102 back into 0x100.
    for (int advance = 1; advance <= 82; ++advance)
        PutLittleEndian(save, Word(advance), advance == 1 ? 0x102 : 0x100, 4);
    return save;
}

// Gives each test a scratch folder of its own with a fresh game.sav in it. The data folder is
// inside it too, so backups made by one test are not counted by another.
class O3save : public testing::Test {
protected:
    ScratchFolder folder;
    // Built from folder, so it must stay declared after it: members are initialized in the order
    // of their declaration.
    std::string save = folder.file("game.sav");
    // Fixtures that need another image override this and write the file themselves, without
    // calling this version first.
    void SetUp() override { WriteFile(save, Save()); }

    // Runs o3save to its end, with the data folder that backups() looks into. Since the arguments
    // go straight to the program, a test can give options in whatever order it wants to check.
    O3saveRun run(std::vector<std::string> arguments)
    {
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    }
    // No test creates this folder itself, so its absence after a run shows that no backup was
    // made.
    std::string backups() const { return folder.file("data/o3edit/backups"); }
};

TEST_F(O3save, InfoShowsTheSaveAsText)
{
    // Without --player the report is about player 1, who knows just advance 1, hence "1 of 82".
    const O3saveRun info = run({"info", save});
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* expected : {"3000 bytes", "turn      140", "250 (250 A.D.)", "1 of 82 known by player 1",
                                 "Bronze Working", "Rome", "M\xC3\xBCnchen", "food_total"})
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << " in\n" << info.out;
}

TEST_F(O3save, InfoJsonHoldsEveryField)
{
    // Player 8 is the one whose bit is set in all 82 words, so here advances that player 1 lacks
    // are known.
    const O3saveRun info = run({"info", "--json", "--player", "8", save});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto report = nlohmann::json::parse(info.out);
    EXPECT_EQ(report["file"], save);
    EXPECT_EQ(report["size"], 3000);
    EXPECT_EQ(report["turn"], 140);
    EXPECT_EQ(report["year"], 250);
    EXPECT_EQ(report["date"], "250 A.D.");
    EXPECT_EQ(report["player"], 8);
    ASSERT_EQ(report["advances"].size(), 82u);
    // Compares the whole object, so a key added to an advance's entry fails here as well as a
    // wrong value.
    EXPECT_EQ(report["advances"][0], (nlohmann::json{{"number", 1}, {"name", "Bronze Working"}, {"known", true}}));
    EXPECT_EQ(report["advances"][1]["known"], true);  // bit 8 is set in every word
    ASSERT_EQ(report["cities"].size(), 2u);
    EXPECT_EQ(report["cities"][1]["index"], 1);
    EXPECT_EQ(report["cities"][1]["offset"], kMunich);
    EXPECT_EQ(report["cities"][1]["name"], "M\xC3\xBCnchen");
    // The fixture's numbers tell cities and fields apart: Rome's culture is 1000 and its
    // production waste 1006, München's culture is 2000 and its income 2011. A field read from the
    // wrong city or the wrong offset therefore gives a visibly different number.
    EXPECT_EQ(report["cities"][1]["culture"], 2000);
    EXPECT_EQ(report["cities"][1]["income"], 2011);
    EXPECT_EQ(report["cities"][0]["production_waste"], 1006);
}

TEST_F(O3save, InfoJsonIsOneDocumentWithAnEntryForEveryFile)
{
    const std::string missing = folder.file("missing.sav");
    const std::string directory = folder.path().string();
    // The failing files come before and between the good ones, and the save is given twice: a
    // failure must not end the run, entries keep the order of the arguments, and a repeated file
    // is not merged with its first entry.
    const O3saveRun info = run({"info", "--json", missing, save, directory, save});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err,
              "o3save: " + missing + ": File not found\no3save: " + directory + ": This is a folder, not a file\n");
    const auto reports = nlohmann::json::parse(info.out);
    ASSERT_TRUE(reports.is_array());
    ASSERT_EQ(reports.size(), 4u);
    // A failed file gets an entry with its path and error and no other key, so a script can match
    // entries to arguments by position.
    EXPECT_EQ(reports[0], (nlohmann::json{{"file", missing}, {"file_bytes", missing}, {"error", "File not found"}}));
    EXPECT_EQ(reports[1]["turn"], 140);
    EXPECT_EQ(reports[2]["error"], "This is a folder, not a file");
    EXPECT_EQ(reports[3]["file"], save);

    // A single file gives a bare object instead of an array of one, also when that file fails.
    const O3saveRun one = run({"info", "--json", missing});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(nlohmann::json::parse(one.out),
              (nlohmann::json{{"file", missing}, {"file_bytes", missing}, {"error", "File not found"}}));
}

TEST_F(O3save, InfoTakesThePlayerInPlainDecimal)
{
    // Read as octal, "010" would be player 8. The report must say 10.
    const O3saveRun octal = run({"info", "--json", "--player", "010", save});
    ASSERT_EQ(octal.status, 0) << octal.err;
    EXPECT_EQ(nlohmann::json::parse(octal.out)["player"], 10);
    // A hexadecimal number is refused as a usage mistake, status 2, and the message quotes the
    // text as it was given.
    const O3saveRun hexadecimal = run({"info", "--player", "0x8", save});
    EXPECT_EQ(hexadecimal.status, 2);
    EXPECT_NE(hexadecimal.err.find("--player: \"0x8\""), std::string::npos) << hexadecimal.err;
}

// Names that would move a terminal's cursor or split a line, a C1 control (0x9B starts a
// command on some terminals) and one longer than any real name.
class O3saveNames : public O3save {
protected:
    // 15 bytes as stored: "Evil", the escape byte, the eight of "]0;owned", then 0x07 and 0x9B.
    // The JSON test below relies on this count.
    static constexpr const char* kEscape = "Evil\x1b]0;owned\x07\x9b";
    static constexpr const char* kNewline = "Two\nLines";
    // 44 bytes past the limit, so a cut at the limit is certain to drop something.
    std::string longName = std::string(kShownNameBytes + 44, 'A');

    // Replaces the base version and starts from a fresh Save(). Offset 2500 puts the long name
    // behind the other two, which makes it city 2 in both reports.
    void SetUp() override
    {
        Bytes names = Save();
        PutCity(names, kRome, kEscape);
        PutCity(names, kMunich, kNewline);
        PutCity(names, 2500, longName);
        WriteFile(save, names);
    }
};

TEST_F(O3saveNames, AreEscapedAndCutInText)
{
    const std::string cut = std::string(kShownNameBytes, 'A') + "\u2026";
    // Both commands that print city names are tried: info in its table, and set in its list of
    // changes. The dry run edits each of the three cities so that each name appears there.
    for (const auto& arguments :
         {std::vector<std::string>{"info", save},
          std::vector<std::string>{"set", save, "--city", "0", "--culture", "5", "--city", "1", "--culture", "5",
                                   "--city", "2", "--culture", "5", "--dry-run"}}) {
        const O3saveRun shown = run(arguments);
        ASSERT_EQ(shown.status, 0) << shown.err;
        for (const std::string& expected :
             {std::string("Evil\\x1b]0;owned\\x07\\x9b"), std::string("Two\\nLines"), cut})
            EXPECT_NE(shown.out.find(expected), std::string::npos) << expected << " in\n" << shown.out;
        // One more A than the limit allows must not occur anywhere, which pins the cut to exactly
        // kShownNameBytes.
        EXPECT_EQ(shown.out.find(cut.substr(0, kShownNameBytes) + "A"), std::string::npos) << "not cut";
        // The newline can't be in this set, as the report has line ends of its own. A name that
        // splits a line is looked for separately, by the text "Lines" at the start of a line.
        EXPECT_EQ(shown.out.find_first_of("\x1b\x07"), std::string::npos) << "a control character reached the terminal";
        // The byte 0x9B turned into UTF-8 becomes C2 9B, which is still the same control
        // character. Converting the name is thus not enough, and it has to be escaped.
        EXPECT_EQ(shown.out.find("\xC2\x9B"), std::string::npos) << "a C1 control reached the terminal";
        EXPECT_EQ(shown.out.find("\nLines"), std::string::npos) << "a name split a line";
    }
}

TEST_F(O3saveNames, AreExactInJsonUpToTheCutWhichIsMarked)
{
    const O3saveRun info = run({"info", "--json", save});
    ASSERT_EQ(info.status, 0) << info.err;
    auto cities = nlohmann::json::parse(info.out)["cities"];
    ASSERT_EQ(cities.size(), 3u);
    // JSON carries the characters themselves instead of the text report's backslash forms. Stored
    // byte 0x9B arrives as U+009B, which is C2 9B in UTF-8.
    EXPECT_EQ(cities[0]["name"], "Evil\x1b]0;owned\x07\xC2\x9B");
    EXPECT_EQ(cities[1]["name"], kNewline);
    EXPECT_EQ(cities[2]["name"], longName.substr(0, kShownNameBytes));
    for (std::size_t k = 0; k < 3; ++k) {
        // The length counts bytes as stored and before the cut: 15 for the first name, although
        // its UTF-8 form takes 16, and kShownNameBytes + 44 for the last, although fewer are
        // shown.
        const std::size_t length = k == 0 ? 15 : k == 1 ? 9 : longName.size();
        EXPECT_EQ(cities[k]["name_length"], length) << k;
        EXPECT_EQ(cities[k]["name_truncated"], k == 2) << k;
    }
}

// A tag inside another city's name: the two names share their last bytes.
TEST_F(O3save, NamesThatOverlapAreEachShownFromTheirStart)
{
    Bytes overlapping = Save();
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow it:
    // "\x01C" would be read as one character and swallow the C of the tag.
    PutCity(overlapping, kRome,
            "Ab\x01"
            "CITY\x94"
            "zz\ncdef");  // the second tag at kRome + 11
    WriteFile(save, overlapping);

    const O3saveRun text = run({"info", save});
    ASSERT_EQ(text.status, 0) << text.err;
    // The outer name runs on through the inner tag to its own end, with the tag's unprintable
    // bytes escaped.
    EXPECT_NE(text.out.find("Ab\\x01CITY\\x94zz\\ncdef "), std::string::npos) << text.out;
    // The two spaces in front matter: the outer name ends in "cdef " as well, but there an escaped
    // newline stands before it, so this text is found only if the inner city has a row of its own.
    EXPECT_NE(text.out.find("  cdef "), std::string::npos) << text.out;

    const O3saveRun json = run({"info", "--json", save});
    ASSERT_EQ(json.status, 0) << json.err;
    auto cities = nlohmann::json::parse(json.out)["cities"];
    ASSERT_EQ(cities.size(), 3u);
    EXPECT_EQ(cities[0]["name"],
              "Ab\x01"
              "CITY\xC2\x94"
              "zz\ncdef");
    // The inner city comes second because cities are listed by offset, which moves München from
    // index 1 to index 2.
    EXPECT_EQ(cities[1]["offset"], kRome + 11);
    EXPECT_EQ(cities[1]["name"], "cdef");
    EXPECT_EQ(cities[2]["name"], "M\xC3\xBCnchen");
}

TEST_F(O3save, JsonNamesAFileThatIsNotUtf8Losslessly)
{
    // 0xFF can't occur in valid UTF-8, so a JSON string can't hold this path as it is. The space
    // and the percent sign are there to test the encoding of file_bytes.
    const std::string strange = folder.file("g\xFFme 100%.sav");
    WriteFile(strange, Save());
    const O3saveRun info = run({"info", "--json", strange});
    ASSERT_EQ(info.status, 0) << info.err;
    auto report = nlohmann::json::parse(info.out);
    // "file" is for reading and loses the odd byte: another path with a different invalid byte
    // there could look the same.
    EXPECT_EQ(report["file"], folder.file("g\xEF\xBF\xBDme 100%.sav"));  // U+FFFD for the byte

    const std::string encoded = report["file_bytes"];
    // Decoding "file_bytes" must give back the exact path. For that a literal percent sign has to
    // be encoded too, as %25, or it would be taken for the start of an escape.
    EXPECT_EQ(PercentDecoded(encoded), strange);
    EXPECT_NE(encoded.find("g%FFme%20100%25.sav"), std::string::npos) << encoded;
}

// A command whose standard output is going to fail. The table of these is built before a fixture
// has made its folder, so the path of the save can't be written in it and is filled in by the
// test.
struct LostOutput {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the save
    int status = 1;                      // diff's trouble is 2
};

class O3saveOutput : public O3save, public testing::WithParamInterface<std::tuple<LostOutput, OutputTo>> {};

TEST_P(O3saveOutput, ThatCannotBeWrittenIsAnError)
{
    const auto& [command, output] = GetParam();
    std::vector<std::string> arguments = command.arguments;
    std::replace(arguments.begin(), arguments.end(), std::string("FILE"), save);
    const O3saveRun lost = RunO3save(
        O3saveSpawn{arguments, folder.file("data"), folder.path().string(), {}, {}, output});
    EXPECT_EQ(lost.status, command.status);
    // Each kind of failure has its own wording. The comparison below is exact, so the message must
    // appear once and nothing else may be printed to standard error.
    const std::string reason = output == OutputTo::FullDisk ? "Disk full"
                               : output == OutputTo::Closed ? "not open for writing"
                                                            : "the program reading it has closed it";
    EXPECT_EQ(lost.err, "o3save: standard output: " + reason + "; the output is incomplete\n");
    // This matters most for the row "Set", which has no --dry-run: a set that can't print what it
    // changes must leave the save as it was.
    EXPECT_TRUE(ReadFile(save) == Save());
}

// Ten commands times three broken outputs give 30 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, O3saveOutput,
    testing::Combine(
        testing::Values(
            LostOutput{"Info", {"info", "FILE"}}, LostOutput{"InfoJson", {"info", "--json", "FILE"}},
            LostOutput{"Advances", {"advances"}}, LostOutput{"SetDryRun", {"set", "FILE", "--turn", "5", "--dry-run"}},
            LostOutput{"Set", {"set", "FILE", "--turn", "5"}}, LostOutput{"Help", {"--help"}},
            LostOutput{"Diff", {"diff", "FILE", "FILE"}, 2},
            LostOutput{"DiffJson", {"diff", "--json", "FILE", "FILE"}, 2}, LostOutput{"History", {"history", "FILE"}},
            LostOutput{"BackupsJson", {"backups", "--json", "FILE"}}),
        testing::Values(OutputTo::FullDisk, OutputTo::Closed, OutputTo::BrokenPipe)),
    [](const auto& info) {
        // Joins the two parts into one test name, such as "InfoToAFullDisk". GoogleTest takes
        // letters, digits and underscores here, so the parts have no spaces.
        const OutputTo output = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (output == OutputTo::FullDisk ? "ToAFullDisk"
                : output == OutputTo::Closed ? "ToAClosedStdout"
                                             : "ToABrokenPipe");
    });

// A save whose report runs to megabytes, far more than o3save's output holds at once: "City 1"
// to "City 4000", in file order.
class O3saveLongReport : public O3save {
protected:
    static constexpr std::size_t kCities = 4000;
    // Has to be wide enough for a tag and the longest name, "City 4000" with 9 bytes, or the next
    // city would overwrite its end. Fields of neighbours do overlap, as a culture lies 148 bytes
    // before its tag, so these tests look at names and order and not at values.
    static constexpr std::size_t kSpacing = 32;

    void SetUp() override
    {
        Bytes image = Save();
        // Grows the image from 3000 to 131064 bytes. The last city's tag is at 3000 + 3999 * 32 =
        // 130968, which leaves 96 bytes for it.
        image.resize(image.size() + kCities * kSpacing + 64, 0);
        for (std::size_t k = 0; k < kCities; ++k)
            PutCity(image, 3000 + k * kSpacing, "City " + std::to_string(k + 1));
        WriteFile(save, image);
    }

    // An ASSERT here ends this function and not the test that calls it, so callers do their other
    // checks first. Stopping at the first wrong name also avoids thousands of messages when one
    // city is missing and the rest have shifted.
    static void ExpectEveryCityInOrder(const std::string& json)
    {
        const auto cities = nlohmann::json::parse(json)["cities"];
        ASSERT_EQ(cities.size(), kCities + 2);  // Rome and München come first
        for (std::size_t k = 0; k < kCities; ++k)
            ASSERT_EQ(cities[k + 2]["name"], "City " + std::to_string(k + 1)) << k;
    }
};

TEST_F(O3saveLongReport, ArrivesWholeAndInOrderInAFile)
{
    const O3saveRun info = run({"info", "--json", save});
    ASSERT_EQ(info.status, 0) << info.err;
    // Guards the premise of these tests: a report under 1 MiB might fit into buffers and prove
    // little.
    EXPECT_GT(info.out.size(), std::size_t{1} << 20);
    ExpectEveryCityInOrder(info.out);
}

TEST_F(O3saveLongReport, ArrivesWholeAndInOrderThroughAPipeReadSlowly)
{
    std::string json;
    const O3saveRun info = StreamO3save(
        O3saveSpawn{{"info", "--json", save}, folder.file("data"), folder.path().string(), {}, {}, OutputTo::Pipe},
        [&](std::string_view piece) {
            // Reading is held back until 512 KiB have come in, so the pipe fills up and o3save has
            // to wait in the middle of its report. The rest is read at full speed, which keeps the
            // test short.
            if (json.size() < (std::size_t{1} << 19))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // o3save runs ahead
            json.append(piece);
            return true;
        });
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    ExpectEveryCityInOrder(json);
}

TEST_F(O3saveLongReport, ThatCannotBeWrittenIsAnErrorToldOnce)
{
    // With a report this long the failure can come at more than one write, and the exact
    // comparison below fails if it is told twice.
    for (const OutputTo output : {OutputTo::FullDisk, OutputTo::BrokenPipe}) {
        const O3saveRun lost = RunO3save(
            O3saveSpawn{{"info", "--json", save}, folder.file("data"), folder.path().string(), {}, {}, output});
        EXPECT_EQ(lost.status, 1);
        const std::string reason = output == OutputTo::FullDisk ? "Disk full" : "the program reading it has closed it";
        EXPECT_EQ(lost.err, "o3save: standard output: " + reason + "; the output is incomplete\n");
    }
}

TEST_F(O3saveLongReport, ThatItsReaderStopsTakingIsAnError)
{
    // The pipe is made by hand because the test must close its reading end while o3save is still
    // writing.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const O3saveSpawn spawn{
        {"info", "--json", save}, folder.file("data"), folder.path().string(), {}, {}, OutputTo::Pipe};
    const pid_t child = run_o3save::Start(spawn, ends);
    // The parent must give up its own writing end. Otherwise, if o3save ended without writing, the
    // read below would wait forever instead of returning 0.
    close(ends[1]);
    // Takes at most 64 KiB of a report that runs to more than 1 MiB.
    std::array<char, 1 << 16> piece{};
    EXPECT_GT(read(ends[0], piece.data(), piece.size()), 0);
    close(ends[0]);  // as `head` does, with most of the report still to come
    EXPECT_EQ(run_o3save::Wait(child), 1);
    EXPECT_EQ(run_o3save::Slurp(folder.file("o3save.err")),
              "o3save: standard output: the program reading it has closed it; the output is incomplete\n");
}

// One successful run of set: the arguments that follow "set FILE", and the same change made by
// hand on a copy of the image.
struct Edit {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(Bytes&)> expected;  // the patches to the save
};

class O3saveEdits : public O3save, public testing::WithParamInterface<Edit> {};

TEST_P(O3saveEdits, WriteExactlyTheirBytesAfterABackup)
{
    std::vector<std::string> arguments{"set", save};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const O3saveRun set = run(arguments);
    ASSERT_EQ(set.status, 0) << set.err;

    // The expectation starts from a fresh image and the whole file is compared, so a byte changed
    // beyond the listed patches fails the test just as a missing change does.
    Bytes expected = Save();
    GetParam().expected(expected);
    EXPECT_TRUE(ReadFile(save) == expected) << set.out;
    EXPECT_NE(set.out.find("wrote " + save), std::string::npos) << set.out;
    ASSERT_NE(set.out.find("backup: " + backups()), std::string::npos) << set.out;
    // One run makes one backup, however many fields it changes.
    EXPECT_EQ(ScratchFolder::entriesOf(backups()).size(), 1u);
}

// Field options belong to the --city before them. The last row finds the city by its UTF-8 name
// though the save holds a one-byte ü, and stores the smallest 32-bit value, -2147483648, as
// 0x80000000.
INSTANTIATE_TEST_SUITE_P(
    Set, O3saveEdits,
    testing::Values(
        Edit{"Turn",
             {"--turn", "141"},
             [](Bytes& b) {
                 // The turn is a 16-bit number at 822 and the year one at 826, and setting the
                 // turn must move both: turn 140 is the year 250, so turn 141 is 260.
                 PutLittleEndian(b, 822, 141, 2);
                 PutLittleEndian(b, 826, 260, 2);
             }},
        Edit{"ResetDate",
             {"--reset-date"},
             [](Bytes& b) {
                 // 0xF060 is -4000 as a signed 16-bit number: 61536 - 65536. It is the year that
                 // belongs to turn 0.
                 PutLittleEndian(b, 822, 0, 2);
                 PutLittleEndian(b, 826, 0xF060, 2);
             }},
        Edit{"AdvancesByNumberAndCaption",
             {"--grant", "2,iron working", "--withdraw", "Bronze Working"},
             [](Bytes& b) {
                 // Bit 1 is cleared in the first word and set in the other two, while bit 8 stays.
                 // Iron Working is advance 8, and the lower-case caption must find it.
                 PutLittleEndian(b, Word(1), 0x100, 4);
                 PutLittleEndian(b, Word(2), 0x102, 4);
                 PutLittleEndian(b, Word(8), 0x102, 4);
             }},
        Edit{"AdvancesWithSpacesAroundTheirCommas",
             {"--grant", " 2 , Iron Working,3 "},
             [](Bytes& b) {
                 for (const int advance : {2, 3, 8})
                     PutLittleEndian(b, Word(advance), 0x102, 4);
             }},
        Edit{"AllAdvancesForPlayer0",
             {"--player", "0", "--grant", "all"},
             [](Bytes& b) {
                 // Player 0 is bit 0, so 0x102 becomes 0x103 and the other words go from 0x100 to
                 // 0x101: what other players know is kept.
                 for (int advance = 1; advance <= 82; ++advance)
                     PutLittleEndian(b, Word(advance), GetLittleEndian(b, Word(advance), 4) | 1, 4);
             }},
        Edit{"CitiesByIndexAndName",
             {"--city", "1", "--culture", "-77", "--city", "Rome", "--food-use", "5", "--income", "+9"},
             [](Bytes& b) {
                 // City 1 is given by its index and Rome by its name. -77 is stored in two's
                 // complement as 0xFFFFFFB3, and "+9" as a plain 9.
                 PutLittleEndian(b, kMunich - 148, static_cast<std::uint32_t>(-77), 4);
                 PutLittleEndian(b, kRome + 108, 5, 4);
                 PutLittleEndian(b, kRome + 140, 9, 4);
             }},
        Edit{"PlainDecimalWhateverItsLeadingZeros",
             {"--turn", "08", "--player", "010", "--grant", "02", "--city", "01", "--culture", "012"},
             [](Bytes& b) {
                 // As octal, "08" would be no number at all, "010" would be 8 and "012" would be
                 // 10. Read as decimal they are turn 8, player 10 and culture 12, and player 10's
                 // grant gives 0x100 | 0x400 = 0x500.
                 PutLittleEndian(b, 822, 8, 2);
                 PutLittleEndian(b, 826, static_cast<std::uint32_t>(TurnToYear(8)), 2);
                 PutLittleEndian(b, Word(2), 0x100 | 1u << 10, 4);
                 PutLittleEndian(b, kMunich - 148, 12, 4);
             }},
        Edit{"CityByNameInUtf8",
             {"--city", "M\xC3\xBCnchen", "--research", "-2147483648"},
             [](Bytes& b) { PutLittleEndian(b, kMunich + 136, 0x80000000, 4); }}),
    [](const testing::TestParamInfo<Edit>& info) { return info.param.name; });

// A copy is no more open to other users than the save it comes from, whatever the umask allows.
TEST_F(O3save, OutputOfAPrivateSaveIsPrivate)
{
    const std::string output = folder.file("copy.sav");
    ::chmod(save.c_str(), 0600);
    // With umask 022 a new file could be readable by all, so a private copy must come from the
    // save's own mode. The umask belongs to the whole process and is inherited by o3save; it is
    // put back before the ASSERT, which could otherwise leave it changed for later tests.
    const mode_t umask = ::umask(022);
    const O3saveRun set = run({"set", save, "--turn", "7", "--output", output, "--no-backup"});
    ::umask(umask);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Another user planted a link, or the path names some file that is not a save: --output writes
// through no link and replaces no such file unless told to, and says which file it left alone.
TEST_F(O3save, OutputWritesThroughNoLinkAndOverNoOtherFileUnlessTold)
{
    // The middle case is the strict one: --replace-any-file permits replacing a file that is not a
    // save, but it doesn't permit writing through a link.
    struct Case {
        const char* name;
        bool link;            // out.sav is a link to precious.txt, else precious.txt itself
        bool replaceAnyFile;  // --replace-any-file given
        const char* saidToo;  // in the message besides the path given
    };
    const Bytes precious = RandomBytes(64, 9);
    for (const Case& test :
         {Case{"a link", true, false, "precious.txt"}, Case{"a link, told", true, true, "precious.txt"},
          Case{"a file", false, false, "--replace-any-file"}}) {
        const std::string target = folder.file("precious.txt");
        const std::string output = test.link ? folder.file("out.sav") : target;
        // Removes the link itself and not its target. Without this the second case could not
        // create its link, as one from the first would be in the way.
        std::filesystem::remove(output);
        WriteFile(target, precious);
        if (test.link)
            std::filesystem::create_symlink(target, output);
        std::vector<std::string> arguments{"set", save, "--turn", "7", "--output", output, "--no-backup"};
        if (test.replaceAnyFile)
            arguments.emplace_back("--replace-any-file");

        const O3saveRun set = run(arguments);

        EXPECT_EQ(set.status, 1) << test.name;
        EXPECT_TRUE(ReadFile(target) == precious) << test.name;
        // The message must name the path that was given and, for a link, also the file it leads
        // to. For a plain file it must name the option that would allow the replacement.
        EXPECT_NE(set.err.find(output), std::string::npos) << test.name << ": " << set.err;
        EXPECT_NE(set.err.find(test.saidToo), std::string::npos) << test.name << ": " << set.err;
    }

    // The same path that was just refused is accepted once the option is given. Reading turn 7 at
    // offset 822 shows that the file now holds the edited save.
    const O3saveRun told = run(
        {"set", save, "--turn", "7", "--output", folder.file("precious.txt"), "--no-backup", "--replace-any-file"});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(GetLittleEndian(ReadFile(folder.file("precious.txt")), 822, 2), 7u);
}

// An --output that cannot be written is refused with the true reason, naming what stands in the way.
TEST_F(O3save, OutputThatCannotBeWrittenSaysWhy)
{
    // An ordinary file, used below as if it were a folder.
    WriteFile(folder.file("a-file"), Bytes(3, 0));
    struct Case {
        std::string output;
        bool replaceAnyFile;
        std::string said;  // after "o3save: "
    };
    // The message begins with the folder at fault and not with the output path, which follows
    // later in the sentence. A missing folder and a file in a folder's place are told apart.
    std::vector<Case> cases{{folder.file("nodir/x.sav"), false,
                             folder.file("nodir") + ": This folder does not exist, so --output cannot write " +
                                 folder.file("nodir/x.sav") + " in it"},
                            {folder.file("a-file/x.sav"), false,
                             folder.file("a-file") + ": This is not a folder, so --output cannot write " +
                                 folder.file("a-file/x.sav") + " in it"}};
    // Only root may open a file there for writing at all, and then the folder refuses the new file.
    if (::geteuid() == 0)
        cases.push_back(
            {"/proc/version", true, "/proc/version: This file cannot be replaced: its folder takes no new files"});
    for (const Case& test : cases) {
        std::vector<std::string> arguments{"set", save, "--turn", "9", "--output", test.output, "--no-backup"};
        if (test.replaceAnyFile)
            arguments.emplace_back("--replace-any-file");

        const O3saveRun set = run(arguments);

        EXPECT_EQ(set.status, 1) << test.output;
        EXPECT_EQ(set.err, "o3save: " + test.said + "\n");
        EXPECT_TRUE(ReadFile(save) == Save()) << test.output;
    }
}

// A hard link or another spelling of FILE is FILE: --output, which leaves FILE alone, refuses it
// instead of writing FILE and saying so.
TEST_F(O3save, OutputThatIsTheSaveUnderAnotherNameIsRefused)
{
    const std::string hardLink = folder.file("copy.sav");
    // A hard link is a second name for the same file, with nothing in its path that points to the
    // first, so comparing paths would not notice it.
    std::filesystem::create_hard_link(save, hardLink);
    for (const std::string& output : {hardLink, save, folder.file("./game.sav")}) {
        const O3saveRun set = run({"set", save, "--turn", "9", "--output", output, "--no-backup"});

        EXPECT_EQ(set.status, 1) << output;
        EXPECT_NE(set.err.find("o3save: " + output + ": "), std::string::npos) << set.err;
        EXPECT_NE(set.err.find("itself"), std::string::npos) << set.err;
        EXPECT_TRUE(ReadFile(save) == Save()) << output;
    }
}

TEST_F(O3save, DryRunListsTheChangesAndWritesNothing)
{
    const O3saveRun set = run({"set", save, "--turn", "141", "--city", "0", "--culture", "5", "--dry-run"});
    ASSERT_EQ(set.status, 0) << set.err;
    // 1652 is the offset of Rome's culture, 148 bytes before its tag, and 1000 is the value there
    // before the change.
    for (const char* expected :
         {"turn", "822", "140", "141", "city 0 \"Rome\" culture", "1652", "1000", "dry run: nothing written"})
        EXPECT_NE(set.out.find(expected), std::string::npos) << expected << " in\n" << set.out;
    EXPECT_TRUE(ReadFile(save) == Save());
    // A dry run must not make a backup either, so even the folder for them does not appear.
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

// A backup folder that cannot take the backup (here a file stands in its place) blocks the save,
// and the message says how to save without one.
TEST_F(O3save, ABackupThatCannotBeMadeStopsTheSaveAndNamesNoBackup)
{
    std::filesystem::create_directories(folder.file("data"));
    // The folder for backups would have to be created below this path, which fails while a file
    // has that name.
    WriteFile(folder.file("data/o3edit"), Bytes(3, 0));

    const O3saveRun set = run({"set", save, "--turn", "9"});

    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("No backup could be made"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("--no-backup"), std::string::npos) << set.err;
    EXPECT_TRUE(ReadFile(save) == Save());
    // The obstacle is still there, so this shows that the advice in the message works: without a
    // backup the same edit goes through.
    EXPECT_EQ(run({"set", save, "--turn", "9", "--no-backup"}).status, 0);
}

TEST_F(O3save, OutputWritesAnotherFileAndLeavesTheSaveAlone)
{
    const std::string output = folder.file("edited.sav");
    const O3saveRun set = run({"set", save, "--turn", "0", "--output", output, "--no-backup"});
    ASSERT_EQ(set.status, 0) << set.err;
    Bytes expected = Save();
    // --turn 0 writes the same four bytes as --reset-date: turn 0 and the year -4000.
    PutLittleEndian(expected, 822, 0, 2);
    PutLittleEndian(expected, 826, 0xF060, 2);
    EXPECT_TRUE(ReadFile(output) == expected);
    EXPECT_TRUE(ReadFile(save) == Save());
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

// One run of set that must fail. Status 2 goes with a mistake in how set was called, and set's
// usage is then printed too. Status 1 is for the rows where the save has no such city, or more
// than one.
struct Refusal {
    const char* name;
    std::vector<std::string> arguments;  // after "set FILE"
    int status;
    const char* message;
};

class O3saveRefuses : public O3save, public testing::WithParamInterface<Refusal> {};

TEST_P(O3saveRefuses, BeforeWritingAnything)
{
    // A save in which both cities are called Rome. It is written for each row, though just one row
    // uses it.
    WriteFile(folder.file("twins.sav"), [] {
        Bytes twins = Save();
        PutCity(twins, kMunich, "Rome");
        return twins;
    }());
    // The std::string makes this a comparison of text. Two const char pointers would be compared
    // by address.
    std::vector<std::string> arguments{
        "set", GetParam().name == std::string("AmbiguousCityName") ? folder.file("twins.sav") : save};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());

    const O3saveRun set = run(arguments);

    EXPECT_EQ(set.status, GetParam().status) << set.out << set.err;
    EXPECT_NE(set.err.find(GetParam().message), std::string::npos) << set.err;
    if (GetParam().status == 2) {
        EXPECT_NE(set.err.find("Usage: o3save set [OPTIONS] FILE\n"), std::string::npos)
            << "how set is used:\n"
            << set.err;
    }
    EXPECT_TRUE(ReadFile(save) == Save());
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

// Several rows sit just past a limit: player 32 when the word's highest bit is 31, advance 83 of
// 82, 2147483648 where 2147483647 is the largest value, and city 2 when the indexes are 0 and 1. A
// field counts as given twice by the city it reaches and not by how that city was named, so "Rome"
// and index 0 clash even with another city between them.
INSTANTIATE_TEST_SUITE_P(
    Set, O3saveRefuses,
    testing::Values(
        Refusal{"TurnOutOfRange", {"--turn", "540"}, 2, "--turn"},
        Refusal{"TurnAndResetDate", {"--turn", "5", "--reset-date"}, 2, "excludes"},
        Refusal{"TurnInHexadecimal", {"--turn", "0x10"}, 2, "--turn: \"0x10\""},
        Refusal{"PlayerInHexadecimal", {"--player", "0x1", "--turn", "5"}, 2, "--player: \"0x1\""},
        Refusal{"PlayerPastBit31", {"--player", "32", "--turn", "5"}, 2, "--player"},
        Refusal{"ValueWithTwoSigns", {"--city", "0", "--culture", "+-5"}, 2, "--culture: \"+-5\""},
        Refusal{"ValueWithExponent", {"--city", "0", "--culture", "1e3"}, 2, "--culture: \"1e3\""},
        Refusal{"AdvanceWithTwoSigns", {"--grant", "+-5"}, 2, "--grant: there is no advance called \"+-5\""},
        Refusal{"EmptyOutput", {"--turn", "5", "--output", ""}, 2, "--output"},
        Refusal{"UnknownAdvance", {"--grant", "Telepathy"}, 2, "no advance called \"Telepathy\""},
        Refusal{"AdvanceNumberPastTheTable", {"--withdraw", "83"}, 2, "no advance number 83"},
        Refusal{"UnknownField", {"--city", "0", "--mana", "5"}, 2, "--mana"},
        Refusal{"ValueOutside32Bits", {"--city", "0", "--culture", "2147483648"}, 2, "32-bit range"},
        Refusal{"FieldWithoutCity", {"--culture", "5"}, 2, "needs a --city"},
        Refusal{"FieldTwice",
                {"--city", "0", "--culture", "5", "--culture", "6"},
                2,
                "--culture is given twice for city 0 \"Rome\""},
        Refusal{"FieldTwiceForOneCityNamedTwoWays",
                {"--city", "Rome", "--income", "5", "--city", "1", "--culture", "1", "--city-index", "0", "--income",
                 "6"},
                2,
                "--income is given twice for city 0 \"Rome\""},
        Refusal{"CityIndexThatIsNoNumber",
                {"--city-index", "Rome", "--culture", "5"},
                2,
                "--city-index: \"Rome\" is not a whole number"},
        Refusal{"NothingToChange", {}, 2, "nothing to change"},
        Refusal{"CityPastTheList", {"--city", "2", "--culture", "5"}, 1, "There is no city 2"},
        Refusal{"UnknownCityName", {"--city", "Troy", "--culture", "5"}, 1, "No city is called \"Troy\""},
        Refusal{"AmbiguousCityName", {"--city", "Rome", "--culture", "5"}, 1, "2 cities are called \"Rome\""}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(O3save, AMissingFileIsNamed)
{
    const std::string missing = folder.file("missing.sav");
    const O3saveRun set = run({"set", missing, "--turn", "1"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, "o3save: " + missing + ": File not found\n");
}

TEST_F(O3save, ASaveOverTheFileSizeLimitSaysDiskFull)
{
    Bytes large = Save();
    large.resize(200000, 0);
    WriteFile(save, large);
    // prlimit starts o3save with a limit of 100000 bytes on files it writes, half of what this
    // save needs. Writing past the limit raises SIGXFSZ, which kills a process that does not
    // handle or ignore it, and the test wants an ordinary error with status 1.
    const O3saveRun set = RunO3save({"set", save, "--turn", "1", "--no-backup"}, folder.file("data"),
                                    folder.path().string(), {"prlimit", "--fsize=100000", "--"});
    EXPECT_EQ(set.status, 1) << "killed by the limit rather than told";
    EXPECT_EQ(set.err, "o3save: " + save + ": Disk full\n");
    // The original must survive whole, although a new version of it could not be finished.
    EXPECT_TRUE(ReadFile(save) == large);
    // A leading dot is taken as the mark of a temporary file, and none may remain after the
    // failure.
    for (const std::string& entry : folder.entries())
        EXPECT_NE(entry.front(), '.') << "a temporary file was left: " << entry;
}

TEST_F(O3save, ListsTheAdvances)
{
    const O3saveRun list = run({"advances"});
    EXPECT_EQ(list.status, 0);
    // The caption must match letter for letter and space for space, in the spelling the program
    // prints.
    EXPECT_NE(list.out.find("48  Industrailization     Industrial Age"), std::string::npos) << list.out;
    // One line for each advance, so there is no room for a heading or a closing line.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 82);
}

}  // namespace

namespace {

// Starts o3save with arguments, its output going to files beside the save; returns its pid.
pid_t StartO3save(const std::vector<std::string>& arguments, const std::string& dataHome, const std::string& outPath)
{
    // Returns while o3save is still running, which lets a test start two at once or change the
    // file under a running one. The caller must pass the pid to ExitStatus to collect the child.
    const pid_t child = fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        // Set after the fork, so the test process keeps its own environment.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        std::vector<std::string> words{O3SAVE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Holds pointers into the strings of words, so words must be complete before this is
        // filled. execv needs the null pointer at the end.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(O3SAVE, argv.data());
        // Reached only if execv fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process, which exit would do a second time.
        _exit(127);
    }
    return child;
}

// Waits for the child to end. One killed by a signal gives -1, which can't be confused with an
// exit status, as those run from 0 to 255.
int ExitStatus(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Two writers started together, again and again: whatever the interleaving, a run that says
// it wrote has its change in the file; the later one refuses rather than overwrite the first.
TEST_F(O3save, TwoWritersAtOnceNeverLoseAChange)
{
    int refused = 0;
    for (int trial = 0; trial < 20; ++trial) {
        WriteFile(save, Save());
        // The two edits touch different bytes, so a save that holds both changes is possible, and
        // a lost one can be seen whichever run wrote last.
        const pid_t turn = StartO3save({"set", save, "--turn", "100"}, folder.file("data"), folder.file("turn.out"));
        const pid_t grant = StartO3save({"set", save, "--grant", "5"}, folder.file("data"), folder.file("grant.out"));
        const int turnStatus = ExitStatus(turn);
        const int grantStatus = ExitStatus(grant);

        const Bytes file = ReadFile(save);
        // Status 0 is a promise that must still hold after the other run has ended. A refused run
        // promises nothing, so its change is not looked for.
        if (turnStatus == 0) {
            EXPECT_EQ(GetLittleEndian(file, 822, 2), 100u) << "trial " << trial << ": the turn change was lost";
        }
        // Bit 1 of advance 5's word, as the grant goes to player 1 by default.
        if (grantStatus == 0) {
            EXPECT_EQ(GetLittleEndian(file, Word(5), 4) & 2, 2u) << "trial " << trial << ": the grant was lost";
        }
        // Refusing is allowed for one of the two, but if both refused, neither edit would have
        // been made.
        EXPECT_TRUE(turnStatus == 0 || grantStatus == 0) << "trial " << trial << ": neither wrote";
        refused += (turnStatus != 0) + (grantStatus != 0);
    }
    // How often the runs collide depends on timing, so the number is printed and not checked.
    std::cout << refused << " of 40 runs refused a file another run had just written\n";
}

TEST_F(O3save, ARunThatChangesNothingWritesNothingAndBacksNothingUp)
{
    // The first run does change the save and makes the one backup that is counted at the end. The
    // second finds all bits set already.
    ASSERT_EQ(run({"set", save, "--grant", "all"}).status, 0);
    const auto written = std::filesystem::last_write_time(save);
    const O3saveRun again = run({"set", save, "--grant", "all"});

    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("no changes"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("wrote"), std::string::npos) << again.out;
    // An unchanged time shows that the file was not even rewritten with the same bytes.
    EXPECT_EQ(std::filesystem::last_write_time(save), written);
    EXPECT_EQ(ScratchFolder::entriesOf(backups()).size(), 1u);
}

// The file changes between o3save's read and its write (the test holds the file's save lock
// meanwhile): --output naming the save itself, directly or through a link, refuses as a plain
// set does.
TEST_F(O3save, OutputNamingTheSaveItselfIsCheckedLikeAPlainSet)
{
    std::filesystem::create_symlink(save, folder.file("link.sav"));
    const Bytes theirs = RandomBytes(3000, 5);
    // The empty string stands for a plain set, run without --output.
    for (const std::string& output : {std::string(), save, folder.file("link.sav")}) {
        WriteFile(save, Save());
        // Declared outside the block because the child is waited for after the lock is gone.
        pid_t set = 0;
        {
            // Held to the end of the block. A plain set can read the save meanwhile but not write
            // it, and it goes on when the lock is released, by which time the file has changed.
            const SaveLock another(save);
            std::vector<std::string> arguments{"set", save, "--turn", "7"};
            if (!output.empty())
                arguments.insert(arguments.end(), {"--output", output});
            set = StartO3save(arguments, folder.file("data"), folder.file("set.out"));
            // The wait has to outlast o3save's read. If the bytes changed earlier, o3save would
            // simply read the new ones and the check before writing would not be tested.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // long read by then, even when busy
            // Opened without truncating and filled with 3000 bytes over 3000, so it stays the same
            // file with the same size and just its content differs.
            const int fd = ::open(save.c_str(), O_WRONLY);
            ASSERT_EQ(::write(fd, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
            ::close(fd);
        }
        EXPECT_EQ(ExitStatus(set), 1) << (output.empty() ? "plain set" : output);
        // The other writer's bytes must survive untouched.
        EXPECT_EQ(ReadFile(save), theirs) << (output.empty() ? "plain set" : output);
    }
}

// A city whose culture lies on advance 5's word: what set prints is what the file holds.
TEST_F(O3save, PrintsWhatTheFileHoldsWhereACityLiesOnTheAdvanceTable)
{
    Bytes overlapping = Save();
    // A culture lies 148 bytes before its city's tag, so a tag this far behind the word puts the
    // culture exactly on it.
    const std::size_t city = Word(5) + 148;
    PutCity(overlapping, city, "Inside");
    WriteFile(save, overlapping);
    const O3saveRun info = run({"info", "--json", save});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto cities = nlohmann::json::parse(info.out)["cities"];
    // The index depends on how many cities come before this one in the file, so it is looked up by
    // offset in the report. The ASSERT below stops the test if the city was not found.
    std::size_t index = 0;
    while (index < cities.size() && cities[index]["offset"] != city)
        ++index;
    ASSERT_LT(index, cities.size());

    // The new culture keeps bit 8 of the word and sets bits 12, 16, 20, 24 and 28, so through one
    // field of a city it also changes which players know advance 5.
    const O3saveRun set = run({"set", save, "--city", std::to_string(index), "--culture", "286331136"});  // 0x11111100

    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(GetLittleEndian(ReadFile(save), Word(5), 4), 0x11111100u);
    EXPECT_NE(set.out.find("0x11111100"), std::string::npos)
        << "advance 5 changes too, and must be listed:\n"
        << set.out;
}
