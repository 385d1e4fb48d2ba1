// What the other users of a machine may see and do to a save: a file a Save makes is no more
// open to them than the one it comes from, no one who can only read a save holds its Save up, and
// no one but the user has a say in the backup folder, so none can steer a backup or a listing
// elsewhere with a link.
#include "advances.h"
#include "backup_folder.h"
#include "calendar.h"
#include "child_process.h"
#include "file_error.h"
#include "protect.h"
#include "restore.h"
#include "save_fixture.h"
#include "save_game.h"
#include "save_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 1500 bytes that load: turn 140, year 250, the advance table behind an empty list.
Bytes SaveBytes()
{
    Bytes save = RandomBytes(1500, 17);
    std::replace(save.begin(), save.end(), std::uint8_t{'C'}, std::uint8_t{'c'});  // no city tag
    PutLittleEndian(save, kTurnAt, 140, 2);
    PutLittleEndian(save, kYearAt, 250, 2);
    PutLittleEndian(save, kAdvanceCountAt, 0, 4);
    return save;
}

const auto kYes = [](DiskChange) { return true; };

std::uint32_t ModeOf(const std::string& path)
{
    return static_cast<std::uint32_t>(fs::status(path).permissions() & fs::perms::mask);
}

// The usual umask, which alone would make a new file readable by everyone.
class UsualUmask {
public:
    UsualUmask() : before_(::umask(022)) {}
    ~UsualUmask() { ::umask(before_); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t before_;
};

// A private save, deleted after it was loaded (and backed up), then made anew by a Save.
struct MadeAnew {
    const char* name;
    std::function<void(EditorState& state, const std::string& save, const std::string& backups)> makeAnew;
};

class PrivateSaveMadeAnew : public testing::TestWithParam<MadeAnew> {};

TEST_P(PrivateSaveMadeAnew, StaysPrivate)
{
    const UsualUmask umask;
    ScratchFolder folder;
    const std::string save = folder.file("private.sav");
    const std::string backups = folder.file("backups");
    WriteFile(save, SaveBytes());
    ::chmod(save.c_str(), 0600);
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, save);
    SetTurn(state, 141);
    StoreSaveGame(state, backups, kYes);
    fs::remove(save);

    GetParam().makeAnew(state, save, backups);

    EXPECT_EQ(ModeOf(save), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    OtherUsers, PrivateSaveMadeAnew,
    testing::Values(MadeAnew{"ByTheSaveThatWritesItAnew",
                             [](EditorState& state, const std::string&, const std::string& backups) {
                                 SetTurn(state, 142);
                                 StoreSaveGame(state, backups, kYes);
                             }},
                    MadeAnew{"ByARestore",
                             [](EditorState&, const std::string& save, const std::string& backups) {
                                 RestoreBackup(BackupsOf(backups, save).back(), save, backups);
                             }}),
    [](const testing::TestParamInfo<MadeAnew>& info) { return info.param.name; });

// Someone who may only read the save locks it, as flock(1) would, through a descriptor open for
// reading: the Save neither waits for them nor fails.
TEST(OtherUsers, AReadersLockHoldsNoSaveUp)
{
    ScratchFolder folder;
    const std::string save = folder.file("team.sav");
    WriteFile(save, SaveBytes());
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, save);
    SetTurn(state, 141);
    const int reader = ::open(save.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);

    const std::string error = FileErrorText([&] { StoreSaveGame(state, "", kYes); });

    ::close(reader);
    EXPECT_EQ(error, "");
    EXPECT_EQ(GetLittleEndian(ReadFile(save), kTurnAt, 2), 141u);
}

// A backup folder, "<scratch>/data/o3edit/backups", that someone else could steer: a Save that
// would back up into it writes nothing at all, and a listing of it refuses.
struct SteeredFolder {
    const char* name;
    std::function<void(const ScratchFolder& folder)> make;  // given the folder, data/ made
    const char* named;                                      // the folder refused, in the scratch folder
    const char* reason;
};

class UnsafeBackupFolder : public testing::TestWithParam<SteeredFolder> {};

TEST_P(UnsafeBackupFolder, IsNeitherWrittenNorListed)
{
    ScratchFolder folder;
    const std::string save = folder.file("game.sav");
    const std::string backups = folder.file("data/o3edit/backups");
    fs::create_directories(folder.file("data"));
    fs::create_directory(folder.file("elsewhere"));
    GetParam().make(folder);
    if (IsSkipped())
        return;
    WriteFile(save, SaveBytes());
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, save);
    SetTurn(state, 141);

    try {
        StoreSaveGame(state, backups, kYes);
        ADD_FAILURE() << "saved with a backup in a folder others may steer";
    } catch (const BackupFailed& failure) {
        EXPECT_EQ(failure.path(), folder.file(GetParam().named));
        EXPECT_EQ(failure.cause(), std::string("This folder is not safe for backups: ") + GetParam().reason);
    }
    try {
        BackupsOf(backups, save);
        ADD_FAILURE() << "listed a folder others may steer";
    } catch (const disk::SharedFolder& refused) {
        EXPECT_EQ(refused.path(), folder.file(GetParam().named));
    }

    EXPECT_TRUE(ReadFile(save) == SaveBytes());
    EXPECT_TRUE(fs::is_empty(folder.file("elsewhere")));
}

INSTANTIATE_TEST_SUITE_P(
    OtherUsers, UnsafeBackupFolder,
    testing::Values(
        SteeredFolder{"ALinkInItsPlace",
                      [](const ScratchFolder& folder) {
                          fs::create_directory(folder.file("data/o3edit"));
                          fs::create_directory_symlink(folder.file("elsewhere"), folder.file("data/o3edit/backups"));
                      },
                      "data/o3edit/backups", "it is a symbolic link, which may lead anywhere"},
        SteeredFolder{"ALinkInThePlaceOfTheFolderHoldingIt",
                      [](const ScratchFolder& folder) {
                          fs::create_directory_symlink(folder.file("elsewhere"), folder.file("data/o3edit"));
                      },
                      "data/o3edit", "it is a symbolic link, which may lead anywhere"},
        SteeredFolder{"AFolderItsGroupMayWrite",
                      [](const ScratchFolder& folder) {
                          fs::create_directories(folder.file("data/o3edit/backups"));
                          ::chmod(folder.file("data/o3edit/backups").c_str(), 0770);
                      },
                      "data/o3edit/backups", "other users may write in it"},
        SteeredFolder{"AHoldingFolderEveryoneMayWrite",
                      [](const ScratchFolder& folder) {
                          fs::create_directories(folder.file("data/o3edit/backups"));
                          ::chmod(folder.file("data/o3edit").c_str(), 01777);
                      },
                      "data/o3edit", "other users may write in it"},
        SteeredFolder{"AnotherUsersFolder",
                      [](const ScratchFolder& folder) {
                          fs::create_directories(folder.file("data/o3edit/backups"));
                          // Only root may give a folder away; anyone else finds their own folder.
                          if (::chown(folder.file("data/o3edit/backups").c_str(), 65534, 65534) != 0)
                              GTEST_SKIP() << "only root can make a folder another user's";
                      },
                      "data/o3edit/backups", "it belongs to another user"}),
    [](const testing::TestParamInfo<SteeredFolder>& info) { return info.param.name; });

// A link among the backups, named as a backup of the save, to a save elsewhere: it is not listed,
// so it is neither read, nor put back, nor removed when old backups are.
TEST(OtherUsers, ALinkAmongTheBackupsIsNoBackup)
{
    ScratchFolder folder;
    const std::string save = folder.file("game.sav");
    const std::string backups = folder.file("backups");
    const std::string planted = folder.file("planted.sav");
    WriteFile(save, SaveBytes());
    Bytes plantedBytes = SaveBytes();
    PutLittleEndian(plantedBytes, kTurnAt, 7, 2);
    WriteFile(planted, plantedBytes);
    const std::string real = BackUp(SaveBytes(), 0600, save, backups, std::chrono::system_clock::now());
    const std::string link = backups + "/" + BackupPrefix(save) + ".2000-01-01T00-00-00.000Z";
    fs::create_symlink(planted, link);

    EXPECT_EQ(BackupsOf(backups, save), std::vector<std::string>{real});
    EXPECT_NE(FileErrorText([&] { RestoreBackup(link, save, backups); }), "");
    EXPECT_TRUE(ReadFile(save) == SaveBytes());
    for (int i = 0; i < static_cast<int>(kBackupsKept) + 2; ++i)
        BackUp(SaveBytes(), 0600, save, backups, std::chrono::system_clock::now() + std::chrono::seconds(i));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(ReadFile(planted) == plantedBytes);
}

}  // namespace
