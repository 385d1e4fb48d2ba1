/*
 * Tests how the editor notices that its save file was changed by another writer, and how it keeps
 * copies of what it is about to replace. CheckDiskAfter loads a save, lets each case alter the
 * file, and compares what is then on disk with the stamp taken at the load. The backup tests
 * either call BackUp and BackupsOf directly, with chosen times and folders, or go through
 * StoreSaveGame to see when a backup is made and what stops the save. Each test works in a scratch
 * folder of its own, so none sees another's files.
 */
#include "advances.h"
#include "backup_names.h"
#include "backup_store.h"
#include "calendar.h"
#include "disk_change.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "save_fixture.h"
#include "save_game.h"
#include "save_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A loaded save (no cities, count 0) of 1400 bytes, as Load leaves it.
struct LoadedSave {
    // The order of the members matters: path is built from folder, and the constructor body needs
    // both path and content ready before it writes and loads the file.
    ScratchFolder folder;
    std::string path = folder.file("game.sav");
    Bytes content = RandomBytes(1400, 61);
    EditorState state;

    LoadedSave()
    {
        // A random count could place the advance table past the end of the 1400 bytes, and the
        // load would then be refused.
        PutLittleEndian(content, kAdvanceCountAt, 0, 4);
        WriteFile(path, content);
        SelectPlayer(state, kDefaultPlayer);
        LoadSaveGame(state, path);
    }
};

void SetModified(const std::string& path, fs::file_time_type time)
{
    fs::last_write_time(path, time);
}

struct DiskCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::function<void(const std::string&)> change;
    DiskChange expected;
};

class CheckDiskAfter : public testing::TestWithParam<DiskCase> {};

TEST_P(CheckDiskAfter, TellsWhetherSomeoneElseWroteTheFile)
{
    LoadedSave save;
    GetParam().change(save.path);
    // The file is read afresh while DiskStamp still holds what the load saw, so the answer depends
    // on nothing but the change made in between.
    EXPECT_EQ(ChangeOf(ReadDiskFile(save.state, disk::Place(save.path)), save.state.DiskStamp), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Protect, CheckDiskAfter,
    testing::Values(
        DiskCase{"Nothing", [](const std::string&) {}, DiskChange::None},
        DiskCase{"ATouchOnly", [](const std::string& path) { SetModified(path, fs::last_write_time(path) + 1h); },
                 DiskChange::None},
        DiskCase{"SameSizeOtherBytes",
                 [](const std::string& path) {
                     Bytes bytes = ReadFile(path);
                     // Flipping the lowest bit changes the byte whatever its random value was, and
                     // the size stays 1400.
                     bytes[700] ^= 1;
                     // Taken before WriteFile, which gives the file a new time.
                     const auto time = fs::last_write_time(path);
                     WriteFile(path, bytes);
                     SetModified(path, time + 1s);
                 },
                 DiskChange::Changed},
        DiskCase{"SameSizeAndTimeOtherBytes",  // a writer that puts the time back is noticed all the same
                 [](const std::string& path) {
                     Bytes bytes = ReadFile(path);
                     bytes[700] ^= 1;
                     const auto time = fs::last_write_time(path);
                     WriteFile(path, bytes);
                     // Size and time now match the stamp again, so only a comparison of the
                     // contents can tell the files apart.
                     SetModified(path, time);
                 },
                 DiskChange::Changed},
        DiskCase{"Longer",
                 [](const std::string& path) {
                     Bytes bytes = ReadFile(path);
                     bytes.push_back(0);
                     WriteFile(path, bytes);
                 },
                 DiskChange::Changed},
        DiskCase{"Deleted", [](const std::string& path) { fs::remove(path); }, DiskChange::Gone}),
    [](const testing::TestParamInfo<DiskCase>& info) { return info.param.name; });

TEST(Protect, OurOwnSaveIsNoChange)
{
    LoadedSave save;
    SetTurn(save.state, 141);
    StoreSaveGame(save.state, "", {});
    // The new turn makes the file differ from the one loaded, so None is right only if
    // StoreSaveGame renewed DiskStamp to match what it wrote.
    EXPECT_EQ(ChangeOf(ReadDiskFile(save.state, disk::Place(save.path)), save.state.DiskStamp), DiskChange::None);
}

TEST(Backups, AreListedOldestFirstAndOnlyForTheirSave)
{
    ScratchFolder folder;
    const std::string save = folder.file("game.sav");
    const std::string prefix = BackupPrefix(save);
    // The same file name in another folder must give another prefix, or the two saves would share
    // one list of backups.
    const std::string other = BackupPrefix(folder.file("elsewhere/game.sav"));
    fs::create_directory(folder.file("backups"));
    // Nine files, of which four belong to the save. As plain text "-10" sorts before "-2", so the
    // number at the end has to be compared as a number. The endings .bak and .old, the other
    // folder's prefix and the bare file names must all be passed over.
    for (const std::string& name :
         {prefix + ".2026-01-02T00-00-00.000Z", prefix + ".2026-01-01T00-00-00.000Z-10",
          prefix + ".2026-01-01T00-00-00.000Z-2", prefix + ".2026-01-01T00-00-00.000Z", prefix + ".bak",
          prefix + ".2026-01-01T00-00-00.000Z.old", other + ".2026-01-01T00-00-00.000Z",
          std::string("game.sav.2026-01-01T00-00-00.000Z"), std::string("other.sav.2026-01-01T00-00-00.000Z")})
        WriteFile(folder.file("backups/" + name), {});

    std::vector<std::string> names;
    for (const std::string& path : BackupsOf(folder.file("backups"), save))
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{prefix + ".2026-01-01T00-00-00.000Z", prefix + ".2026-01-01T00-00-00.000Z-2",
                                        prefix + ".2026-01-01T00-00-00.000Z-10",
                                        prefix + ".2026-01-02T00-00-00.000Z"}));
}

TEST(Backups, CopyTheFileOnDiskUnderAFreshNameAndKeepTheNewest20)
{
    LoadedSave save;
    const std::string backups = save.folder.file("backups");
    const auto now = std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15)) +
                     5h;
    const std::string prefix = BackupPrefix(save.path);
    fs::create_directory(backups);
    for (int day = 1; day <= 20; ++day)  // twenty older backups
        WriteFile(save.folder.file("backups/" + prefix + ".2026-11-" + std::string(day < 10 ? "0" : "") +
                                   std::to_string(day) + "T00-00-00.000Z"),
                  {});

    // Both backups are made for the same instant, so the second finds its name taken and gets "-2"
    // at the end.
    const std::string first = BackUp(save.content, 0640, save.path, backups, now);
    const std::string second = BackUp(save.content, 0640, save.path, backups, now);

    EXPECT_EQ(fs::path(first).filename(), prefix + ".2026-12-15T05-00-00.000Z");
    EXPECT_EQ(fs::path(second).filename(), prefix + ".2026-12-15T05-00-00.000Z-2");
    EXPECT_EQ(ReadFile(first), save.content);
    const std::vector<std::string> kept = BackupsOf(backups, save.path);
    ASSERT_EQ(kept.size(), kBackupsKept);
    // Twenty old backups and two new ones make 22, so the oldest two, of November 1 and 2, are
    // gone and November 3 comes first.
    EXPECT_EQ(fs::path(kept.front()).filename(), prefix + ".2026-11-03T00-00-00.000Z");
    EXPECT_EQ(kept.back(), second);
}

// Made while the clock ran ahead (it was set back since): dated in the future by their names
// and by the folder. They never push out the backup just made, nor any other present one.
TEST(Backups, DatedInTheFutureNeverPushOutPresentOnes)
{
    LoadedSave save;
    const std::string backups = save.folder.file("backups");
    fs::create_directory(backups);
    const std::string prefix = BackupPrefix(save.path);
    // Minutes 10 to 34 give 25 files, more than are kept, and need no leading zero.
    for (int minute = 10; minute < 35; ++minute) {
        const std::string path = backups + "/" + prefix + ".2027-12-15T00-" + std::to_string(minute) + "-00.000Z";
        WriteFile(path, {});
        SetModified(path, fs::file_time_type::clock::now() + 24h * 365);
    }

    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(BackUp(save.content, 0640, save.path, backups, std::chrono::system_clock::now()));

    const std::vector<std::string> kept = BackupsOf(backups, save.path);
    EXPECT_EQ(kept.size(), kBackupsKept);
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(kept[kept.size() - made.size() + i], made[i]) << "the present backups are the newest";
}

TEST(Backups, AFolderThatCannotBeWrittenStopsTheSaveAndIsNamed)
{
    LoadedSave save;
    const std::string backups = save.folder.file("not-a-folder");
    // A plain file stands where the backup folder should go, so no folder can be made or written
    // there.
    WriteFile(backups, {});
    SetTurn(save.state, 141);

    try {
        StoreSaveGame(save.state, backups, {});
        FAIL() << "the save went ahead without a backup";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), backups);
        EXPECT_NE(std::string(error.what()).find("No backup could be made"), std::string::npos) << error.what();
    }
    // The save still holds the bytes that were loaded, which shows that the backup comes before
    // anything is written over it.
    EXPECT_EQ(ReadFile(save.path), save.content);
}

// A backup folder deeper than the system's longest path: the folders the failed backup made on
// the way down go again, and only those.
TEST(Backups, AFolderPathTooLongLeavesNoFolderItMadeBehind)
{
    LoadedSave save;
    fs::create_directory(save.folder.file("there"));
    std::string backups = save.folder.file("there");
    // Each name of 200 characters is allowed by itself; 40 of them with their slashes add 8040
    // characters, beyond the 4096 that Linux takes for a path. The failure thus comes only after
    // some folders could be made.
    for (int depth = 0; depth < 40; ++depth)
        backups += "/" + std::string(200, 'd');

    EXPECT_THROW(BackUp(save.content, 0600, save.path, backups, std::chrono::system_clock::now()), BackupFailed);

    EXPECT_EQ(ScratchFolder::entriesOf(save.folder.file("there")), std::vector<std::string>{});
    EXPECT_EQ(save.folder.entries(), (std::vector<std::string>{"game.sav", "there"}));
}

TEST(Backups, AreMadeAtTheFirstSaveAndWhenSomeoneElseWroteTheFile)
{
    LoadedSave save;
    const std::string backups = save.folder.file("backups");
    const auto overwrite = [](DiskChange) { return true; };
    SetTurn(save.state, 141);
    EXPECT_NE(StoreSaveGame(save.state, backups, overwrite).backup, "");
    SetTurn(save.state, 142);
    EXPECT_EQ(StoreSaveGame(save.state, backups, overwrite).backup, "");

    Bytes newer = save.content;
    newer.push_back(7);
    WriteFile(save.path, newer);
    // No edit was made since the last save. The other writer's file alone calls for a backup, and
    // the backup must hold that file, not the state's own image.
    const std::string backup = StoreSaveGame(save.state, backups, overwrite).backup;
    ASSERT_NE(backup, "");
    EXPECT_EQ(ReadFile(backup), newer);
    EXPECT_EQ(BackupsOf(backups, save.path).size(), 2u);
}

}  // namespace
