// End-to-end runs of o3save backups and o3save restore: saves changed with o3save set, their
// backups listed and put back.
#include "backup_names.h"
#include "backup_store.h"
#include "fixture_layout.h"
#include "run_o3save.h"
#include "save_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include <unistd.h>

namespace {

// 3000 bytes: turn and year, an advance table behind a list of 2, no city.
Bytes SaveAtTurn(std::uint32_t turn, std::uint32_t year)
{
    // The filler has to be the same in every call: the saves then differ only in turn and year,
    // and a file changed by set can be compared byte for byte with the constant for its new turn.
    Bytes save = RandomBytes(3000, 23);
    PutLittleEndian(save, kTurnAt, turn, 2);
    PutLittleEndian(save, kYearAt, year, 2);
    PutLittleEndian(save, kAdvanceCountAt, 2, 4);
    return save;
}

// The save as o3save set --turn leaves it: turn 141 is 260 A.D., turn 142 is 270 A.D.
const Bytes kTurn140 = SaveAtTurn(140, 250);
const Bytes kTurn141 = SaveAtTurn(141, 260);
const Bytes kTurn142 = SaveAtTurn(142, 270);

// A save written at turn 140 and changed by two runs of set, so that it has two backups: the
// older holds turn 140, the newer turn 141; the save holds turn 142.
class O3saveBackups : public testing::Test {
protected:
    // Declared before save, whose initializer asks it for a path; members are initialized in this
    // order.
    ScratchFolder folder;
    std::string save = folder.file("game.sav");

    void SetUp() override
    {
        WriteFile(save, kTurn140);
        // Each run backs up the file it finds before changing it: the first files turn 140, the
        // second turn 141.
        for (const char* turn : {"141", "142"})
            ASSERT_EQ(run({"set", save, "--turn", turn}).status, 0);
        // Equality of the whole file also shows that set touched nothing but turn and year. A
        // failed ASSERT in SetUp keeps the test body from running on a wrong starting point.
        ASSERT_TRUE(ReadFile(save) == kTurn142);
        ASSERT_EQ(backups().size(), 2u);
    }

    O3saveRun run(std::vector<std::string> arguments)
    {
        // Every run of a test gets the same data folder, so backups made by one run are found by
        // the next.
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    }
    std::string backupFolder() const { return folder.file("data/o3edit/backups"); }
    // The backups of the save, oldest first.
    std::vector<std::string> backups() const { return BackupsOf(backupFolder(), save); }
};

TEST_F(O3saveBackups, ListsEveryBackupNewestFirstWithItsTurnOrWhyItDoesNotLoad)
{
    // The prefix makes this file count as a backup of the save, and its time in the year 2999
    // makes it the newest. Its ten bytes are too few to load.
    const std::string broken = backupFolder() + "/" + BackupPrefix(save) + ".2999-01-01T00-00-00.000Z";
    WriteFile(broken, Bytes(10, 0));
    // Read after the broken file was added, so [0] is turn 140, [1] is turn 141 and [2] is the
    // broken one. The listing runs the other way round: listed[0] is broken and listed[2] is turn
    // 140.
    const std::vector<std::string> oldestFirst = backups();

    const O3saveRun list = run({"backups", save, "--json"});

    ASSERT_EQ(list.status, 0) << list.err;
    const auto report = nlohmann::json::parse(list.out);
    EXPECT_EQ(report["file"], save);
    EXPECT_EQ(report["folder"], backupFolder());
    const auto& listed = report["backups"];
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["backup"], broken);
    // The file name has dashes between hours, minutes and seconds; the report turns them into
    // colons.
    EXPECT_EQ(listed[0]["time"], "2999-01-01T00:00:00.000Z");
    EXPECT_EQ(listed[0]["size"], 10);
    // A backup that does not load still gets its entry with time and size, but with an error in
    // place of the turn.
    EXPECT_FALSE(listed[0]["error"].get<std::string>().empty());
    EXPECT_FALSE(listed[0].contains("turn"));
    EXPECT_EQ(listed[1]["backup"], oldestFirst[1]);
    EXPECT_EQ(listed[1]["turn"], 141);
    EXPECT_EQ(listed[1]["date"], "260 A.D.");
    EXPECT_EQ(listed[1]["size"], 3000);
    EXPECT_EQ(listed[2]["backup"], oldestFirst[0]);
    EXPECT_EQ(listed[2]["turn"], 140);
    EXPECT_EQ(listed[2]["date"], "250 A.D.");

    const O3saveRun text = run({"backups", save});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto at = [&](const std::string& path) {
        return text.out.find(std::filesystem::path(path).filename().string());
    };
    // find returns npos, the largest value, for a name that is missing. The two comparisons put
    // the three names in ascending order, and the check that the last is not npos then proves that
    // all three were found.
    EXPECT_LT(at(broken), at(oldestFirst[1])) << text.out;
    EXPECT_LT(at(oldestFirst[1]), at(oldestFirst[0])) << text.out;
    EXPECT_NE(at(oldestFirst[0]), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("does not load"), std::string::npos) << text.out;
}

TEST_F(O3saveBackups, RestoresTheNewestAfterBackingUpTheSave)
{
    // Without a backup named, restore takes the newest, here turn 141.
    const O3saveRun restore = run({"restore", save});

    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == kTurn141);
    const std::vector<std::string> after = backups();
    // Two backups from SetUp and one of the save at turn 142, which the restore was about to
    // replace.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(ReadFile(after.back()) == kTurn142) << "the save as it was before the restore";
    EXPECT_NE(restore.out.find("backup: " + after.back()), std::string::npos) << restore.out;
}

// BACKUP as its name in the backup folder, or as a path.
class O3saveRestoresNamed : public O3saveBackups, public testing::WithParamInterface<bool> {};

TEST_P(O3saveRestoresNamed, Backup)
{
    // The oldest is named on purpose: a restore that ignored its argument would bring back turn
    // 141 instead of 140.
    const std::string oldest = backups().front();
    const std::string named = GetParam() ? oldest : std::filesystem::path(oldest).filename().string();

    const O3saveRun restore = run({"restore", save, named});

    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == kTurn140);
}

// testing::Bool() runs the test for false, the bare file name, and for true, the whole path.
INSTANTIATE_TEST_SUITE_P(Restore, O3saveRestoresNamed, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "ByPath" : "ByName";
});

TEST_F(O3saveBackups, ARestoreIsUndoneByTheNextAndRepeatingOneWritesNothing)
{
    const std::string oldest = backups().front();
    // Leaves the save at turn 140 and adds a third backup, holding turn 142.
    ASSERT_EQ(run({"restore", save, oldest}).status, 0);
    ASSERT_TRUE(ReadFile(save) == kTurn140);

    const O3saveRun again = run({"restore", save, oldest});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nothing written"), std::string::npos) << again.out;
    // Still the three from before. A fourth, holding turn 140, would become the newest, and the
    // restore below would then bring that back instead of turn 142.
    EXPECT_EQ(backups().size(), 3u) << "no backup of a save that already holds the backup";

    // The newest backup is the one the first restore made, so restoring without a name undoes it.
    const O3saveRun undo = run({"restore", save});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(ReadFile(save) == kTurn142);
}

TEST_F(O3saveBackups, RestoresASaveThatIsGone)
{
    // With no save on disk there is nothing to back up first, and the restore must not fail over
    // that.
    std::filesystem::remove(save);
    const O3saveRun restore = run({"restore", save});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == kTurn141);
}

// A restore brings back exact bytes, whether they load as a save or not: every restore can be
// undone, even of a save the game cut short.
TEST_F(O3saveBackups, ACutSaveRestoredIsPutBackByTheNextRestore)
{
    // The first 100 of 3000 bytes. The first restore files them as the newest backup and brings
    // back turn 141; the second files turn 141 and brings back the cut bytes; the third swaps them
    // again.
    const Bytes cut(kTurn142.begin(), kTurn142.begin() + 100);
    WriteFile(save, cut);
    ASSERT_EQ(run({"restore", save}).status, 0);
    ASSERT_TRUE(ReadFile(save) == kTurn141);

    const O3saveRun undo = run({"restore", save});
    ASSERT_EQ(undo.status, 0) << undo.err;
    // Compared with the cut bytes themselves, since a file this short could not be checked by
    // loading it.
    EXPECT_TRUE(ReadFile(save) == cut);

    const O3saveRun redo = run({"restore", save});
    ASSERT_EQ(redo.status, 0) << redo.err;
    EXPECT_TRUE(ReadFile(save) == kTurn141);
}

TEST_F(O3saveBackups, ASaveThatIsGoneGetsItsNewestBackupBackThoughItDoesNotLoad)
{
    const Bytes broken(10, 0);
    // The newest backup, turn 141, is overwritten under its own name. The restore must still
    // choose it and not fall back on the older backup, which does load.
    WriteFile(backups().back(), broken);
    std::filesystem::remove(save);

    const O3saveRun restore = run({"restore", save});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == broken);
}

// Twenty backups dated later than now, by their names and by the folder (the clock was set back
// since, or they were copied from a machine whose clock ran ahead, keeping their times).
TEST_F(O3saveBackups, BackupsDatedInTheFutureNeitherPushOutNorReplaceTheOneJustMade)
{
    // Minutes 10 to 29 give twenty names with two digits each, so that no padding is needed to
    // keep the form of a backup's name.
    for (int minute = 10; minute < 30; ++minute) {
        const std::string future = backupFolder() + "/" + BackupPrefix(save) + ".2030-01-01T00-" +
                                   std::to_string(minute) + "-00.000Z";
        WriteFile(future, kTurn140);
        // The name and the file's own time both lie ahead, so neither alone could show which
        // backup was made last.
        std::filesystem::last_write_time(future, std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::hours(24 * 365 * 3));
    }

    // Replaces turn 142 by 150, so the backup made here is the only one that holds turn 142; the
    // future ones all hold turn 140.
    const O3saveRun set = run({"set", save, "--turn", "150"});
    ASSERT_EQ(set.status, 0) << set.err;
    // The last in the list must be the backup just made, although its name bears an earlier time
    // than the twenty. The path that set prints confirms it.
    const std::string made = backups().back();
    EXPECT_NE(set.out.find("backup: " + made), std::string::npos) << set.out;
    EXPECT_TRUE(ReadFile(made) == kTurn142) << "the save that set replaced";

    const O3saveRun restore = run({"restore", save});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == kTurn142) << "the newest backup is the one set made, not a future one";
    // The restore makes another backup, and this must not push out the one it restored from.
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_NE(restore.out.find("backup: " + backups().back()), std::string::npos) << restore.out;
    // The save held turn 150 when restore replaced it, so the newest backup now holds that.
    EXPECT_EQ(GetLittleEndian(ReadFile(backups().back()), kTurnAt, 2), 150u) << "what restore replaced";
}

struct Refused {
    const char* name;
    // A function and not a fixed path, because the files it names exist only once the fixture has
    // set up its scratch folder.
    std::function<std::string(const std::string& save, ScratchFolder& folder)> backup;  // made in the test
    const char* message;
};

class O3saveRefusesToRestore : public O3saveBackups, public testing::WithParamInterface<Refused> {};

TEST_P(O3saveRefusesToRestore, AndChangesNothing)
{
    // Called before the backups are listed, so that whatever it creates is not taken for a change
    // made by the restore.
    const std::string backup = GetParam().backup(save, folder);
    const std::vector<std::string> before = backups();

    const O3saveRun restore = run({"restore", save, backup});

    EXPECT_EQ(restore.status, 1) << restore.out;
    // The message has to start with the backup just as it was given on the command line, be it a
    // path or a bare name.
    EXPECT_NE(restore.err.find("o3save: " + backup + ": "), std::string::npos) << restore.err;
    EXPECT_NE(restore.err.find(GetParam().message), std::string::npos) << restore.err;
    // A refusal comes before any step with an effect: the save keeps turn 142, and no backup of it
    // was added or removed.
    EXPECT_TRUE(ReadFile(save) == kTurn142);
    EXPECT_EQ(backups(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Restore, O3saveRefusesToRestore,
    testing::Values(Refused{"AnotherSavesBackup",
                            [](const std::string&, ScratchFolder& folder) {
                                const std::string other = folder.file("other.sav");
                                WriteFile(other, kTurn140);
                                // Changing the other save files a genuine backup in the very same
                                // folder, so only the save it belongs to can be the reason for
                                // refusing it.
                                RunO3save({"set", other, "--turn", "1"}, folder.file("data"), folder.path().string());
                                return BackupsOf(folder.file("data/o3edit/backups"), other).at(0);
                            },
                            "not one of the backups of"},
                    Refused{"ACopyOutsideTheBackupFolder",
                            [](const std::string& save, ScratchFolder& folder) {
                                // The copy bears the exact name of a real backup of this save but
                                // lies in the scratch folder itself, so a check of the name alone
                                // would accept it.
                                const std::string copy = folder.file(
                                    std::filesystem::path(BackupsOf(folder.file("data/o3edit/backups"), save).at(0))
                                        .filename()
                                        .string());
                                WriteFile(copy, kTurn140);
                                return copy;
                            },
                            "not one of the backups of"},
                    Refused{"ANameThatIsNoBackup",
                            [](const std::string& save, ScratchFolder&) {
                                // For game.sav this gives "game.sav.nosuch": a bare name, looked
                                // for in the backup folder, where no such file exists.
                                return std::filesystem::path(save).filename().string() + ".nosuch";
                            },
                            "There is no backup of that name in "}),
    [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

TEST_F(O3saveBackups, HistoryListsTheBackupsThenTheSaveWithWhatChangedAtEachStep)
{
    // Player 1 learns or forgets advance 3, whichever the save's random word allows.
    const bool knew = (GetLittleEndian(kTurn142, 1070 + 4 * 3, 4) & 2) != 0;
    // Picking the option that flips the bit guarantees a real change. Granting an advance already
    // known would leave nothing to write, and the third backup expected below would be missing.
    ASSERT_EQ(run({"set", save, knew ? "--withdraw" : "--grant", "3"}).status, 0);
    const std::vector<std::string> oldestFirst = backups();
    ASSERT_EQ(oldestFirst.size(), 3u);

    const O3saveRun history = run({"history", save, "--json"});

    ASSERT_EQ(history.status, 0) << history.err;
    const auto report = nlohmann::json::parse(history.out);
    EXPECT_EQ(report["folder"], backupFolder());
    const auto& entries = report["entries"];
    ASSERT_EQ(entries.size(), 4u);
    // Oldest first, with the save itself at the end. The turn 142 appears twice: once as the
    // backup made before the advance changed, once as the save after it.
    const std::vector<std::string> paths{oldestFirst[0], oldestFirst[1], oldestFirst[2], save};
    const int turns[] = {140, 141, 142, 142};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i]["path"], paths[i]);
        EXPECT_EQ(entries[i]["turn"], turns[i]);
        EXPECT_EQ(entries[i]["size"], 3000);
        // The length of a time such as "2999-01-01T00:00:00.000Z".
        EXPECT_EQ(entries[i]["time"].get<std::string>().size(), 24u) << entries[i];
        // The oldest entry has no predecessor to be compared with.
        EXPECT_EQ(entries[i].contains("since_previous"), i > 0);
    }
    // The whole object is compared, so a field added or left out fails the test too. Zero unknown
    // bytes shows that the change of year is accounted for along with the turn.
    EXPECT_EQ(entries[1]["since_previous"],
              nlohmann::json::parse(R"({"same": false, "turn_before": 140, "turn": 141, "advances_gained": 0,
                                        "advances_lost": 0, "cities_changed": 0, "unknown_bytes_changed": 0})"));
    // One flipped bit is one advance gained or one lost, never both.
    EXPECT_EQ(entries[3]["since_previous"]["advances_gained"], knew ? 0 : 1);
    EXPECT_EQ(entries[3]["since_previous"]["advances_lost"], knew ? 1 : 0);
    EXPECT_EQ(entries[3]["since_previous"]["turn_before"], 142);

    const O3saveRun text = run({"history", save});
    ASSERT_EQ(text.status, 0) << text.err;
    // Each step must be printed between the two files it compares: first path, step from 140 to
    // 141, second path, and so on down to the save.
    const std::size_t first = text.out.find(oldestFirst[0]);
    const std::size_t step = text.out.find(
        "    turn 140 -> 141; advances of player 1: 0 gained, 0 lost; 0 cities changed; 0 unknown bytes changed\n");
    const std::size_t second = text.out.find(oldestFirst[1]);
    const std::size_t last = text.out.find(
        std::string("    turn 142 still; advances of player 1: ") + (knew ? "0 gained, 1 lost;" : "1 gained, 0 lost;"));
    EXPECT_LT(first, step) << text.out;
    EXPECT_LT(step, second) << text.out;
    EXPECT_LT(second, last) << text.out;
    // The search starts at the last step, so it finds the save's own line only after it. It also
    // fails if that step was not found, which the comparison above would let pass, npos being the
    // largest value.
    EXPECT_NE(text.out.find(save + "\n", last), std::string::npos) << text.out;
}

TEST_F(O3saveBackups, HistoryOfASaveThatIsGoneListsItsBackupsAndSaysWhyWithStatus1)
{
    // The two backups can still be shown, so the report is complete but for the save: its entry
    // carries the error, and the status tells scripts that something failed.
    std::filesystem::remove(save);
    const O3saveRun history = run({"history", save, "--json"});
    EXPECT_EQ(history.status, 1);
    // auto copies the array out of the parsed report, which is destroyed at the end of this
    // statement.
    const auto entries = nlohmann::json::parse(history.out)["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1]["turn"], 141);
    EXPECT_EQ(entries[2]["error"], "File not found");
    EXPECT_FALSE(entries[2].contains("since_previous"));
}

// What stands where the backup folder belongs, in the test's scratch folder.
struct Unreadable {
    const char* name;
    // Gets the path of the backup folder SetUp has filled, and puts the obstacle there or above
    // it. The path returned is the one the error must name, which is not always the backup folder.
    std::function<std::string(const std::string& backups, ScratchFolder& folder)> make;  // returns the path named
    const char* reason;  // what o3save says after the path
};

// GoogleTest finds this by the argument's type and prints the case's name; without it, it would
// dump the bytes of the struct.
void PrintTo(const Unreadable& unreadable, std::ostream* out)
{
    *out << unreadable.name;
}

// Combined below, four obstacles with two commands make eight tests.
class O3saveUnreadableBackups : public O3saveBackups,
                                public testing::WithParamInterface<std::tuple<Unreadable, const char*>> {};

TEST_P(O3saveUnreadableBackups, AreAFailureNamingWhatIsInTheWay)
{
    const auto& [unreadable, command] = GetParam();
    const std::string named = unreadable.make(backupFolder(), folder);
    O3saveSpawn spawn{{command, save}, folder.file("data"), folder.path().string(), {}, {}, OutputTo::File};
    // The case is recognized by its name, which has to stay the same as in the list of cases
    // below.
    if (std::string(unreadable.name) == "WithoutLeaveToRead" && geteuid() == 0) {
        // The ids are those the wrapper switches to. The folder's mode of none denies access to
        // its owner as well, so the case still holds after the change of owner.
        folder.giveTo(65534, 65534);  // permission bits deny root nothing: nobody runs o3save
        // Supplementary groups are dropped too, so that no right of root's groups carries over.
        spawn.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }

    const O3saveRun list = RunO3save(spawn);

    EXPECT_EQ(list.status, 1) << list.out;
    // Neither command may print a partial or empty list that a script could mistake for "no
    // backups".
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "o3save: " + named + ": " + unreadable.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Listing, O3saveUnreadableBackups,
    testing::Combine(
        testing::Values(
            Unreadable{"AFileInItsPlace",
                       [](const std::string& backups, ScratchFolder&) {
                           std::filesystem::remove_all(backups);
                           WriteFile(backups, Bytes(3, 0));
                           return backups;
                       },
                       "The backup folder cannot be read: This is a file, not a folder"},
            Unreadable{"AFileInThePlaceOfItsParent",
                       [](const std::string& backups, ScratchFolder&) {
                           // Here the obstacle is one level higher, so the message must name the
                           // parent and not the backup folder, which cannot exist below a file.
                           const std::string parent = std::filesystem::path(backups).parent_path().string();
                           std::filesystem::remove_all(parent);
                           WriteFile(parent, Bytes(3, 0));
                           return parent;
                       },
                       "The backup folder cannot be read: This is a file, not a folder"},
            Unreadable{"ASymbolicLinkToNothing",
                       [](const std::string& backups, ScratchFolder& folder) {
                           std::filesystem::remove_all(backups);
                           // The target "gone" is never created. A check that follows the link
                           // would see no folder at all and report no backups, so the link itself
                           // has to be noticed.
                           std::filesystem::create_directory_symlink(folder.file("gone"), backups);
                           return backups;
                       },
                       "This folder is not safe for backups: it is a symbolic link, which may lead anywhere"},
            Unreadable{"WithoutLeaveToRead",
                       [](const std::string& backups, ScratchFolder&) {
                           // The folder and its backups stay in place; only the permission to list
                           // them is taken away.
                           std::filesystem::permissions(backups, std::filesystem::perms::none);
                           return backups;
                       },
                       "The backup folder cannot be read: File access denied"}),
        testing::Values("backups", "history")),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "For" + std::get<1>(info.param); });

TEST_F(O3saveBackups, ABackupFolderThatIsNotThereYetHoldsNoBackups)
{
    // Removes the whole data folder, unlike the cases above: nothing stands in the way, so both
    // commands succeed.
    std::filesystem::remove_all(folder.file("data"));
    const O3saveRun list = run({"backups", save});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "No backups of " + save + " in " + backupFolder() + "\n");
    const O3saveRun history = run({"history", save, "--json"});
    EXPECT_EQ(history.status, 0) << history.err;
    // The one entry is the save itself.
    EXPECT_EQ(nlohmann::json::parse(history.out)["entries"].size(), 1u);
}

// A save reached through a symbolic link: its backups are those of the file the link names, and
// they are found through the link once that file is deleted, the case restore exists for. A
// backup that an earlier version filed under the link's own path is found too.
TEST(O3saveLinkedSave, FindsTheBackupsOfTheLinksTargetOnceItIsGone)
{
    ScratchFolder folder;
    const std::string target = folder.file("saves/real.sav");
    const std::string link = folder.file("ln/g.sav");
    std::filesystem::create_directory(folder.file("saves"));
    std::filesystem::create_directory(folder.file("ln"));
    WriteFile(target, kTurn140);
    // A relative target is resolved from the link's own folder: "../saves/real.sav" seen from ln
    // leads to saves/real.sav in the scratch folder.
    std::filesystem::create_symlink("../saves/real.sav", link);
    const auto run = [&](const std::vector<std::string>& arguments) {
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    };
    // Run through the link, so the backup of turn 140 is filed under the target's path.
    ASSERT_EQ(run({"set", link, "--turn", "141"}).status, 0);
    // From here on the link dangles, so the target's path can only be had by reading the link, not
    // by asking for an existing file.
    std::filesystem::remove(target);
    // The name is built from the link's path instead of the target's, and the file holds turn 142
    // so that the two backups can be told apart.
    const std::string earlier = folder.file("data/o3edit/backups/g.sav.") + PathDigitsOf030(link) +
                                ".2026-01-01T00-00-00.000Z";
    WriteFile(earlier, kTurn142);

    const O3saveRun backups = run({"backups", link, "--json"});
    ASSERT_EQ(backups.status, 0) << backups.err;
    const auto listed = nlohmann::json::parse(backups.out)["backups"];
    ASSERT_EQ(listed.size(), 2u) << backups.out;
    // The backup just made is newer than the one placed by hand, so it leads this list and comes
    // second in the history, which runs oldest first.
    EXPECT_EQ(listed[0]["turn"], 140);
    EXPECT_EQ(listed[1]["backup"], earlier);

    const O3saveRun history = run({"history", link, "--json"});
    const auto entries = nlohmann::json::parse(history.out)["entries"];
    ASSERT_EQ(entries.size(), 3u) << history.out;
    EXPECT_EQ(entries[0]["turn"], 142);
    EXPECT_EQ(entries[1]["turn"], 140);
    // The save is reported by the path the user gave, not by the target it leads to.
    EXPECT_EQ(entries[2]["path"], link);

    const O3saveRun restore = run({"restore", link});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(link) == kTurn140);
}

// A relative HOME names no place: backups there would land wherever o3save was started.
TEST(O3saveBackupFolder, IsNeverUnderARelativeHome)
{
    ScratchFolder folder;
    const std::string save = folder.file("game.sav");
    WriteFile(save, kTurn140);
    // The process id keeps parallel runs apart and makes it unlikely that a folder of this name is
    // already there.
    const std::string home = "o3edit-relative-home-" + std::to_string(getpid());

    const O3saveRun set = RunO3save({{"set", save, "--turn", "141"}, "", folder.path().string(), {}, {"HOME=" + home}});

    // Noted first, because the next line removes the folder in case the run did create it.
    const bool madeHere = std::filesystem::exists(home);
    std::filesystem::remove_all(home);
    EXPECT_FALSE(madeHere);
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err,
              "o3save: " + home +
                  ": No folder for backups: HOME is not an absolute path; --no-backup saves without a backup\n");
    // Without a place for the backup the save is not written either: it still holds turn 140.
    EXPECT_TRUE(ReadFile(save) == kTurn140);
}

// A save whose name is no UTF-8: every path in the JSON comes back exactly from its "_bytes"
// field, and restore takes the backup so named.
TEST(O3saveJsonPaths, GiveEveryPathsBytesForScriptsToPassOn)
{
    ScratchFolder folder;
    // The byte FF occurs in no UTF-8 text, and the escape ends before the "m", which is no
    // hexadecimal digit. The percent sign in the name checks that it is itself encoded, or
    // decoding would garble it.
    const std::string save = folder.file("g\xFFme 100%.sav");
    WriteFile(save, kTurn140);
    const auto run = [&](std::vector<std::string> arguments) {
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    };
    ASSERT_EQ(run({"set", save, "--turn", "141"}).status, 0);

    const O3saveRun backups = run({"backups", save, "--json"});
    ASSERT_EQ(backups.status, 0) << backups.err;
    const auto listed = nlohmann::json::parse(backups.out);
    EXPECT_EQ(PercentDecoded(listed.at("file_bytes")), save);
    EXPECT_EQ(PercentDecoded(listed.at("folder_bytes")), folder.file("data/o3edit/backups"));
    ASSERT_EQ(listed["backups"].size(), 1u);
    // Taken from the report and not from the folder, as a script would do; the commands below are
    // given this decoded path.
    const std::string backup = PercentDecoded(listed["backups"][0].at("backup_bytes"));
    EXPECT_EQ(backup, BackupsOf(folder.file("data/o3edit/backups"), save).at(0));
    EXPECT_EQ(std::filesystem::path(backup).filename().string(), PercentDecoded(listed["backups"][0].at("name_bytes")));

    const O3saveRun history = run({"history", save, "--json"});
    ASSERT_EQ(history.status, 0) << history.err;
    const auto entries = nlohmann::json::parse(history.out)["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(PercentDecoded(entries[0].at("path_bytes")), backup);
    EXPECT_EQ(PercentDecoded(entries[1].at("path_bytes")), save);

    const O3saveRun diff = run({"diff", "--json", backup, save});
    // Status 1 means here that the two files differ, turn 140 against 141, and not that the
    // command failed.
    ASSERT_EQ(diff.status, 1) << diff.err;
    const auto report = nlohmann::json::parse(diff.out);
    EXPECT_EQ(PercentDecoded(report["a"].at("file_bytes")), backup);
    EXPECT_EQ(PercentDecoded(report["b"].at("file_bytes")), save);

    // Closes the circle: the path decoded from the report is accepted as a backup of this save and
    // brings back turn 140.
    const O3saveRun restore = run({"restore", save, backup});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == kTurn140);
}

}  // namespace
