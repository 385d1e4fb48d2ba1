// What the other users of a machine may see and do to a save: a file a Save makes is no more
// open to them than the one it comes from, and no one who can only read a save holds its Save up.
#include "advances.h"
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

}  // namespace
