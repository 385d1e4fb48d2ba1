// What the other users of a machine may see and do to a save: a file a Save makes is no more
// open to them than the one it comes from, no one who can only read a save holds its Save up, a
// Save by another member of the save's group leaves it theirs, no link planted in the save's
// folder while it is saved is followed, and no one but the user has a say in the backup folder,
// so none can steer a backup or a listing elsewhere with a link.
#include "advances.h"
#include "backup_folder.h"
#include "backup_names.h"
#include "backup_store.h"
#include "calendar.h"
#include "child_process.h"
#include "disk_change.h"
#include "error_text.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "restore.h"
#include "save_fixture.h"
#include "save_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Someone who may write the save's folder swaps the save for a link to a file of root's (with
// RENAME_EXCHANGE, so the save's name is never missing) once the Save has read and backed it up.
// Root's Save neither writes that file nor reads it into a backup.
TEST(OtherUsers, ALinkSwappedInDuringASaveIsNotFollowed)
{
    ScratchFolder folder;
    const std::string save = folder.file("team.sav");
    const std::string planted = folder.file("planted");
    const std::string secret = folder.file("secret.txt");
    const Bytes kept = RandomBytes(64, 5);
    WriteFile(save, SaveBytes());
    WriteFile(secret, kept);
    ASSERT_EQ(::symlink(secret.c_str(), planted.c_str()), 0);
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, save);
    SetTurn(state, 141);
    bool swapped = false;
    state.AfterBackup = [&] {
        if (!std::exchange(swapped, true)) {
            ASSERT_EQ(::renameat2(AT_FDCWD, planted.c_str(), AT_FDCWD, save.c_str(), RENAME_EXCHANGE), 0);
        }
    };

    const std::string error = FileErrorText([&] { StoreSaveGame(state, folder.file("backups"), kYes); });

    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(secret), kept);
    EXPECT_EQ(ReadFile(planted), SaveBytes());  // the save, under the name it was swapped to
    EXPECT_TRUE(fs::is_symlink(save));
    for (const std::string& backup : BackupsOf(folder.file("backups"), save))
        EXPECT_NE(ReadFile(backup), kept) << backup;
}

// Another member of the save's group, who may write the save and its folder (0660 and 0770) but
// may not give a file to the save's owner and group.
constexpr uid_t kSavesOwner = 4242;
constexpr gid_t kPlayers = 4243;

bool BecomeAnotherPlayer()
{
    const gid_t groups[] = {kPlayers};
    return ::setgroups(1, groups) == 0 && ::setgid(kOrdinaryGroup) == 0 && ::setuid(kOrdinaryUser) == 0;
}

struct TeamSave {
    ScratchFolder folder;
    std::string save = folder.file("team/team.sav");
    std::string backups = folder.file("backups");
    EditorState state;

    TeamSave()
    {
        ::chmod(folder.path().c_str(), 0755);
        fs::create_directory(folder.file("team"));
        WriteFile(save, SaveBytes());
        ::chown(folder.file("team").c_str(), 0, kPlayers);
        ::chmod(folder.file("team").c_str(), 0770);
        ::chown(save.c_str(), kSavesOwner, kPlayers);
        ::chmod(save.c_str(), 0660);
        fs::create_directory(backups);
        ::chown(backups.c_str(), kOrdinaryUser, kOrdinaryGroup);
        ::chmod(backups.c_str(), 0700);
        SelectPlayer(state, kDefaultPlayer);
        LoadSaveGame(state, save);
        SetTurn(state, 141);
    }

    // The error text of a Save by the other player, or "".
    std::string saveAsAnotherPlayer(const std::string& backupFolder)
    {
        return RunInChild(BecomeAnotherPlayer,
                          [&] { return FileErrorText([&] { StoreSaveGame(state, backupFolder, kYes); }); });
    }
};

void ExpectOwnedByTheTeam(const std::string& save)
{
    struct stat info {};
    ASSERT_EQ(::stat(save.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kSavesOwner);
    EXPECT_EQ(info.st_gid, kPlayers);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
}

TEST(OtherUsers, AnotherPlayersSaveIsWrittenInPlaceAndStaysTheOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root, the test saves as nobody in the save's group";
    TeamSave team;

    EXPECT_EQ(team.saveAsAnotherPlayer(team.backups), "");

    ExpectOwnedByTheTeam(team.save);
    EXPECT_EQ(GetLittleEndian(ReadFile(team.save), kTurnAt, 2), 141u);
    EXPECT_EQ(ScratchFolder::entriesOf(team.folder.file("team")), std::vector<std::string>{"team.sav"});
    ASSERT_EQ(::lchown(team.backups.c_str(), 0, 0), 0);  // no one lists another user's backup folder
    const std::vector<std::string> backups = BackupsOf(team.backups, team.save);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), SaveBytes());
}

TEST(OtherUsers, AnotherPlayersSaveWithoutABackupIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root, the test saves as nobody in the save's group";
    TeamSave team;

    const std::string error = team.saveAsAnotherPlayer("");

    EXPECT_NE(error.find("owner"), std::string::npos) << error;
    ExpectOwnedByTheTeam(team.save);
    EXPECT_EQ(ReadFile(team.save), SaveBytes());
}

std::string Attribute(const std::string& path, const char* name)
{
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

// A save whose access list denies its group what its mode's group bits (the list's mask) allow,
// and which carries an attribute of the user's: a Save keeps both.
TEST(OtherUsers, ASaveKeepsItsAccessListAndAttributes)
{
    ScratchFolder folder;
    const std::string save = folder.file("private.sav");
    WriteFile(save, SaveBytes());
    ::chmod(save.c_str(), 0640);
    const std::string setfacl = "setfacl -m u:" + std::to_string(kSavesOwner) + ":r,g::-,m::r '" + save + "'";
    if (std::system(setfacl.c_str()) != 0)
        GTEST_SKIP() << "no access lists here: setfacl is missing or the scratch folder's file system has none";
    if (::setxattr(save.c_str(), "user.o3edit-test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on the scratch folder's file system";
    const std::string list = Attribute(save, "system.posix_acl_access");
    ASSERT_FALSE(list.empty());
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, save);
    SetTurn(state, 141);

    StoreSaveGame(state, folder.file("backups"), kYes);

    EXPECT_EQ(GetLittleEndian(ReadFile(save), kTurnAt, 2), 141u);
    EXPECT_EQ(Attribute(save, "system.posix_acl_access"), list);
    EXPECT_EQ(Attribute(save, "user.o3edit-test"), "kept");
    EXPECT_EQ(ModeOf(save), 0640u);
    if (::geteuid() == 0) {
        ::chmod(folder.path().c_str(), 0755);
        ::chown(save.c_str(), 0, kOrdinaryGroup);
        const std::string read = RunInChild(BecomeOrdinaryUser, [&] {
            const int file = ::open(save.c_str(), O_RDONLY | O_CLOEXEC);
            if (file >= 0)
                ::close(file);
            return std::string(file >= 0 ? "read" : "denied");
        });
        EXPECT_EQ(read, "denied");  // the group may not read it
    }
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
