// End-to-end runs of o3save on small saves built here.
#include "run_o3save.h"
#include "save_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

#include "save_lock.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRome = 1800;
constexpr std::size_t kMunich = 2300;
constexpr std::array<int, 12> kDistances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};

std::size_t Word(int advance)
{
    return 1070 + 4 * static_cast<std::size_t>(advance);
}

// 3000 bytes: turn 140, 250 A.D., count 2; player 1 knows advance 1; cities "Rome" and
// "München" (ü as the game stores it, one byte) with values 1000+field and 2000+field.
Bytes Save()
{
    Bytes save = RandomBytes(3000, 71);
    PutLittleEndian(save, 822, 140, 2);
    PutLittleEndian(save, 826, 250, 2);
    PutLittleEndian(save, 1058, 2, 4);
    for (int advance = 1; advance <= 82; ++advance)
        PutLittleEndian(save, Word(advance), advance == 1 ? 0x102 : 0x100, 4);
    PutCity(save, kRome, "Rome");
    PutCity(save, kMunich, "M\xFCnchen");
    for (std::size_t f = 0; f < kDistances.size(); ++f) {
        PutLittleEndian(save, kRome + static_cast<std::size_t>(kDistances[f]), static_cast<std::uint32_t>(1000 + f), 4);
        PutLittleEndian(save, kMunich + static_cast<std::size_t>(kDistances[f]), static_cast<std::uint32_t>(2000 + f), 4);
    }
    return save;
}

class O3save : public testing::Test {
protected:
    ScratchFolder folder;
    std::string save = folder.file("game.sav");
    void SetUp() override { WriteFile(save, Save()); }

    O3saveRun run(std::vector<std::string> arguments)
    {
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    }
    std::string backups() const { return folder.file("data/o3edit/backups"); }
};

TEST_F(O3save, InfoShowsTheSaveAsText)
{
    const O3saveRun info = run({"info", save});
    EXPECT_EQ(info.status, 0) << info.err;
    for (const char* expected : {"3000 bytes", "turn      140", "250 (250 A.D.)", "1 of 82 known by player 1",
                                 "Bronze Working", "Rome", "M\xC3\xBCnchen", "food_total"})
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << " in\n" << info.out;
}

TEST_F(O3save, InfoJsonHoldsEveryField)
{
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
    EXPECT_EQ(report["advances"][0], (nlohmann::json{{"number", 1}, {"name", "Bronze Working"}, {"known", true}}));
    EXPECT_EQ(report["advances"][1]["known"], true);  // bit 8 is set in every word
    ASSERT_EQ(report["cities"].size(), 2u);
    EXPECT_EQ(report["cities"][1]["index"], 1);
    EXPECT_EQ(report["cities"][1]["offset"], kMunich);
    EXPECT_EQ(report["cities"][1]["name"], "M\xC3\xBCnchen");
    EXPECT_EQ(report["cities"][1]["culture"], 2000);
    EXPECT_EQ(report["cities"][1]["income"], 2011);
    EXPECT_EQ(report["cities"][0]["production_waste"], 1006);
}

TEST_F(O3save, InfoGoesOnPastABadFile)
{
    const std::string missing = folder.file("missing.sav");
    const O3saveRun info = run({"info", "--json", missing, save});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "o3save: " + missing + ": File not found\n");
    const auto reports = nlohmann::json::parse(info.out);
    ASSERT_TRUE(reports.is_array());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["file"], save);
}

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

    Bytes expected = Save();
    GetParam().expected(expected);
    EXPECT_TRUE(ReadFile(save) == expected) << set.out;
    EXPECT_NE(set.out.find("wrote " + save), std::string::npos) << set.out;
    ASSERT_NE(set.out.find("backup: " + backups()), std::string::npos) << set.out;
    EXPECT_EQ(ScratchFolder::entriesOf(backups()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Set, O3saveEdits,
    testing::Values(
        Edit{"Turn", {"--turn", "141"},
             [](Bytes& b) {
                 PutLittleEndian(b, 822, 141, 2);
                 PutLittleEndian(b, 826, 260, 2);
             }},
        Edit{"ResetDate", {"--reset-date"},
             [](Bytes& b) {
                 PutLittleEndian(b, 822, 0, 2);
                 PutLittleEndian(b, 826, 0xF060, 2);
             }},
        Edit{"AdvancesByNumberAndCaption", {"--grant", "2,iron working", "--withdraw", "Bronze Working"},
             [](Bytes& b) {
                 PutLittleEndian(b, Word(1), 0x100, 4);
                 PutLittleEndian(b, Word(2), 0x102, 4);
                 PutLittleEndian(b, Word(8), 0x102, 4);
             }},
        Edit{"AllAdvancesForPlayer0", {"--player", "0", "--grant", "all"},
             [](Bytes& b) {
                 for (int advance = 1; advance <= 82; ++advance)
                     PutLittleEndian(b, Word(advance), GetLittleEndian(b, Word(advance), 4) | 1, 4);
             }},
        Edit{"CitiesByIndexAndName", {"--city", "1", "--culture", "-77", "--city", "Rome", "--food-use", "5", "--income", "+9"},
             [](Bytes& b) {
                 PutLittleEndian(b, kMunich - 148, static_cast<std::uint32_t>(-77), 4);
                 PutLittleEndian(b, kRome + 108, 5, 4);
                 PutLittleEndian(b, kRome + 140, 9, 4);
             }},
        Edit{"CityByNameInUtf8", {"--city", "M\xC3\xBCnchen", "--research", "-2147483648"},
             [](Bytes& b) { PutLittleEndian(b, kMunich + 136, 0x80000000, 4); }}),
    [](const testing::TestParamInfo<Edit>& info) { return info.param.name; });

TEST_F(O3save, DryRunListsTheChangesAndWritesNothing)
{
    const O3saveRun set = run({"set", save, "--turn", "141", "--city", "0", "--culture", "5", "--dry-run"});
    ASSERT_EQ(set.status, 0) << set.err;
    for (const char* expected : {"turn", "822", "140", "141", "city 0 \"Rome\" culture", "1652", "1000",
                                 "dry run: nothing written"})
        EXPECT_NE(set.out.find(expected), std::string::npos) << expected << " in\n" << set.out;
    EXPECT_TRUE(ReadFile(save) == Save());
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

TEST_F(O3save, OutputWritesAnotherFileAndLeavesTheSaveAlone)
{
    const std::string output = folder.file("edited.sav");
    const O3saveRun set = run({"set", save, "--turn", "0", "--output", output, "--no-backup"});
    ASSERT_EQ(set.status, 0) << set.err;
    Bytes expected = Save();
    PutLittleEndian(expected, 822, 0, 2);
    PutLittleEndian(expected, 826, 0xF060, 2);
    EXPECT_TRUE(ReadFile(output) == expected);
    EXPECT_TRUE(ReadFile(save) == Save());
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;  // after "set FILE"
    int status;
    const char* message;
};

class O3saveRefuses : public O3save, public testing::WithParamInterface<Refusal> {};

TEST_P(O3saveRefuses, BeforeWritingAnything)
{
    WriteFile(folder.file("twins.sav"), [] {
        Bytes twins = Save();
        PutCity(twins, kMunich, "Rome");
        return twins;
    }());
    std::vector<std::string> arguments{"set", GetParam().name == std::string("AmbiguousCityName") ? folder.file("twins.sav") : save};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());

    const O3saveRun set = run(arguments);

    EXPECT_EQ(set.status, GetParam().status) << set.out << set.err;
    EXPECT_NE(set.err.find(GetParam().message), std::string::npos) << set.err;
    EXPECT_TRUE(ReadFile(save) == Save());
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

INSTANTIATE_TEST_SUITE_P(
    Set, O3saveRefuses,
    testing::Values(Refusal{"TurnOutOfRange", {"--turn", "540"}, 2, "--turn"},
                    Refusal{"TurnAndResetDate", {"--turn", "5", "--reset-date"}, 2, "excludes"},
                    Refusal{"UnknownAdvance", {"--grant", "Telepathy"}, 2, "no advance called \"Telepathy\""},
                    Refusal{"AdvanceNumberPastTheTable", {"--withdraw", "83"}, 2, "no advance number 83"},
                    Refusal{"UnknownField", {"--city", "0", "--mana", "5"}, 2, "--mana"},
                    Refusal{"ValueOutside32Bits", {"--city", "0", "--culture", "2147483648"}, 2, "32-bit range"},
                    Refusal{"FieldWithoutCity", {"--culture", "5"}, 2, "needs a --city"},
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
    const O3saveRun set = RunO3save({"set", save, "--turn", "1", "--no-backup"}, folder.file("data"),
                                    folder.path().string(), {"prlimit", "--fsize=100000", "--"});
    EXPECT_EQ(set.status, 1) << "killed by the limit rather than told";
    EXPECT_EQ(set.err, "o3save: " + save + ": Disk full\n");
    EXPECT_TRUE(ReadFile(save) == large);
    for (const std::string& entry : folder.entries())
        EXPECT_NE(entry.front(), '.') << "a temporary file was left: " << entry;
}

TEST_F(O3save, ListsTheAdvances)
{
    const O3saveRun list = run({"advances"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("48  Industrailization     Industrial Age"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 82);
}

}  // namespace

namespace {

// Starts o3save with arguments, its output going to files beside the save; returns its pid.
pid_t StartO3save(const std::vector<std::string>& arguments, const std::string& dataHome, const std::string& outPath)
{
    const pid_t child = fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        std::vector<std::string> words{O3SAVE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(O3SAVE, argv.data());
        _exit(127);
    }
    return child;
}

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
        const pid_t turn = StartO3save({"set", save, "--turn", "100"}, folder.file("data"), folder.file("turn.out"));
        const pid_t grant = StartO3save({"set", save, "--grant", "5"}, folder.file("data"), folder.file("grant.out"));
        const int turnStatus = ExitStatus(turn);
        const int grantStatus = ExitStatus(grant);

        const Bytes file = ReadFile(save);
        if (turnStatus == 0) {
            EXPECT_EQ(GetLittleEndian(file, 822, 2), 100u) << "trial " << trial << ": the turn change was lost";
        }
        if (grantStatus == 0) {
            EXPECT_EQ(GetLittleEndian(file, Word(5), 4) & 2, 2u) << "trial " << trial << ": the grant was lost";
        }
        EXPECT_TRUE(turnStatus == 0 || grantStatus == 0) << "trial " << trial << ": neither wrote";
        refused += (turnStatus != 0) + (grantStatus != 0);
    }
    std::cout << refused << " of 40 runs refused a file another run had just written\n";
}

TEST_F(O3save, ARunThatChangesNothingWritesNothingAndBacksNothingUp)
{
    ASSERT_EQ(run({"set", save, "--grant", "all"}).status, 0);
    const auto written = std::filesystem::last_write_time(save);
    const O3saveRun again = run({"set", save, "--grant", "all"});

    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("no changes"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("wrote"), std::string::npos) << again.out;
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
    for (const std::string& output : {std::string(), save, folder.file("link.sav")}) {
        WriteFile(save, Save());
        pid_t set = 0;
        {
            const SaveLock another(save);
            std::vector<std::string> arguments{"set", save, "--turn", "7"};
            if (!output.empty())
                arguments.insert(arguments.end(), {"--output", output});
            set = StartO3save(arguments, folder.file("data"), folder.file("set.out"));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // it has read the file by now
            const int fd = ::open(save.c_str(), O_WRONLY);
            ASSERT_EQ(::write(fd, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
            ::close(fd);
        }
        EXPECT_EQ(ExitStatus(set), 1) << (output.empty() ? "plain set" : output);
        EXPECT_EQ(ReadFile(save), theirs) << (output.empty() ? "plain set" : output);
    }
}

// A city whose culture lies on advance 5's word: what set prints is what the file holds.
TEST_F(O3save, PrintsWhatTheFileHoldsWhereACityLiesOnTheAdvanceTable)
{
    Bytes overlapping = Save();
    const std::size_t city = Word(5) + 148;
    PutCity(overlapping, city, "Inside");
    WriteFile(save, overlapping);
    const O3saveRun info = run({"info", "--json", save});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto cities = nlohmann::json::parse(info.out)["cities"];
    std::size_t index = 0;
    while (index < cities.size() && cities[index]["offset"] != city)
        ++index;
    ASSERT_LT(index, cities.size());

    const O3saveRun set = run({"set", save, "--city", std::to_string(index), "--culture", "286331136"});  // 0x11111100

    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(GetLittleEndian(ReadFile(save), Word(5), 4), 0x11111100u);
    EXPECT_NE(set.out.find("0x11111100"), std::string::npos) << "advance 5 changes too, and must be listed:\n"
                                                              << set.out;
}
