// The one Save sequence: what it writes (only what was edited, the later edit winning where
// fields share bytes), what it backs up, and how it treats the file on disk: another writer,
// a folder that takes no new files, a folder or pipe in the save's place, a folder gone.
#include "advances.h"
#include "backup_store.h"
#include "calendar.h"
#include "child_process.h"
#include "cities.h"
#include "disk_change.h"
#include "error_text.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "pending_changes.h"
#include "save_fixture.h"
#include "save_game.h"
#include "save_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Random bytes, 1500 unless told: turn 140, year 250, the advance table behind a count, no city tag.
Bytes Header(std::int32_t count, std::size_t size = 1500)
{
    Bytes save = RandomBytes(size, 81);
    // Spoils the first letter of chance tags before a city is put in. The tests edit city 0 and
    // need that to be the city they placed, not one that the random bytes happen to form further
    // forward.
    for (std::size_t i = 0; i + 5 <= save.size(); ++i) {
        if (save[i] == 'C')
            save[i] = 'c';  // no stray tag
    }
    PutLittleEndian(save, kTurnAt, 140, 2);
    // Year 250 is the one that belongs to turn 140. With any other year, setting the turn to 141
    // and back to 140 would leave the year changed and the edit would not count as undone.
    PutLittleEndian(save, kYearAt, 250, 2);
    // The cast keeps the bit pattern of a negative count, so -62 is stored as 0xFFFFFFC2 and reads
    // back as -62.
    PutLittleEndian(save, kAdvanceCountAt, static_cast<std::uint32_t>(count), 4);
    return save;
}

// A city whose culture field (in front of its tag) lies at offset culture.
Bytes WithCultureAt(Bytes save, std::size_t culture)
{
    // The distance runs from the tag to the field and is negative, as the field lies in front.
    // Cast to an unsigned type it wraps around, and the subtraction wraps back, so the tag lands
    // that many bytes after culture.
    PutCity(save, culture - static_cast<std::size_t>(kCityFieldDistances[Culture]), "Edge");
    return save;
}

// A save on disk together with the state that loaded it. The content stays as it was at the load,
// so tests can compare the file with it after a save.
struct Loaded {
    ScratchFolder folder;
    std::string path = folder.file("game.sav");
    Bytes content;
    EditorState state;

    explicit Loaded(Bytes bytes, mode_t mode = 0644) : content(std::move(bytes))
    {
        WriteFile(path, content);
        ::chmod(path.c_str(), mode);
        SelectPlayer(state, kDefaultPlayer);
        LoadSaveGame(state, path);
    }
    // Only names the folder. Nothing creates it here, so a test can tell whether the save did.
    std::string backups() const { return folder.file("backups"); }
};

std::int32_t FileValue(const Bytes& file, std::int64_t offset, int width)
{
    const std::uint32_t value = GetLittleEndian(file, static_cast<std::size_t>(offset), width);
    // Two-byte fields are widened with their sign, so 0xFFFF gives -1 and can be compared with the
    // 32-bit value of a listed change.
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// For saves that must not raise the question about the file on disk. Being asked counts as a
// failure, and the answer false keeps the file from being overwritten.
const auto kNeverAsked = [](DiskChange) -> bool {
    ADD_FAILURE() << "asked about the file on disk";
    return false;
};

struct Overlap {
    const char* name;
    Bytes save;
    std::function<void(EditorState&)> edits;                  // in the order the user makes them
    // May be empty; the case then rests on the comparison of the listed changes with the file.
    std::vector<std::pair<std::size_t, std::uint32_t>> held;  // 32-bit words the file must hold
};

class Overlaps : public testing::TestWithParam<Overlap> {};

// Fields that share bytes: the edit made last wins, an unchanged field is not written back over
// a changed one, and each listed change is exactly what the file holds afterwards.
TEST_P(Overlaps, TheLaterEditWinsAndTheListedChangesAreWhatTheFileHolds)
{
    Loaded save(GetParam().save);
    GetParam().edits(save.state);
    // Taken before the save, so that what the user would be shown beforehand is held against what
    // the file gets.
    const std::vector<FieldChange> changes = PendingChanges(save.state);
    ASSERT_EQ(StoreSaveGame(save.state, "", kNeverAsked).outcome, SaveOutcome::Written);

    const Bytes file = ReadFile(save.path);
    std::vector<bool> listed(file.size(), false);
    for (const FieldChange& change : changes) {
        // Where two changed fields share bytes, the value listed for the earlier edit must already
        // include what the later one did to it, or it would not match the file.
        EXPECT_EQ(FileValue(file, change.offset, change.width), change.after) << "listed at " << change.offset;
        for (int i = 0; i < change.width; ++i)
            listed[static_cast<std::size_t>(change.offset + i)] = true;
    }
    // The other direction: a byte that no listed change covers must still be the one that was
    // loaded.
    for (std::size_t i = 0; i < file.size(); ++i)
        EXPECT_TRUE(listed[i] || file[i] == save.content[i]) << "byte " << i << " changed without being listed";
    for (const auto& [offset, word] : GetParam().held)
        EXPECT_EQ(GetLittleEndian(file, offset, 4), word) << "at " << offset;
}

void SetCulture(EditorState& state, std::int32_t culture)
{
    // All the city's values are read and applied again with only the culture altered, as a form
    // holding the whole city would do. The values left alone must not count as edits.
    CityValues values = CityValuesOf(state, 0);
    values[Culture] = culture;
    ApplyCityValues(state, 0, values);
}

// The word of advance 5 when the count is 0. The cases below lay a city's culture exactly on it.
constexpr std::size_t kAdvance5 = AdvanceWordAt(0, 5);

INSTANTIATE_TEST_SUITE_P(
    SaveSequence, Overlaps,
    testing::Values(
        Overlap{"CityInsideTheAdvanceTable",
                WithCultureAt(Header(0), kAdvance5),
                [](EditorState& s) { SetCulture(s, 0x11111100); },
                {{kAdvance5, 0x11111100}}},
        Overlap{"AdvanceTickedThenCityWritten",
                WithCultureAt(Header(0), kAdvance5),
                [](EditorState& s) {
                    SetAdvanceKnown(s, 5, true);
                    // The culture covers all four bytes of the word, so the bit of value 2 that
                    // the tick has just set is gone again and 0x11111100 remains.
                    SetCulture(s, 0x11111100);
                },
                {{kAdvance5, 0x11111100}}},
        Overlap{"CityWrittenThenAdvanceTicked",
                WithCultureAt(Header(0), kAdvance5),
                [](EditorState& s) {
                    SetCulture(s, 0x11111100);
                    // In this order the tick comes on top of the culture and sets one bit in it:
                    // 0x11111100 becomes 0x11111102.
                    SetAdvanceKnown(s, 5, true);
                },
                {{kAdvance5, 0x11111102}}},
        Overlap{"CityOnTheTurn",
                WithCultureAt(Header(0), 820),
                [](EditorState& s) { SetCulture(s, 0x12345678); },
                {{820, 0x12345678}}},
        Overlap{"CityThenTurn",
                WithCultureAt(Header(0), 820),
                [](EditorState& s) {
                    SetCulture(s, 0x12345678);
                    // The culture's bytes from 820 on are 78 56 34 12. The turn takes the last
                    // two, 822 and 823, and 141 is 8D 00, so the word reads 0x008D5678.
                    SetTurn(s, 141);
                },
                {{820, 0x008D5678}}},
        Overlap{"AdvanceTableOverTheHeader",
                Header(-62),  // advance 1 on the turn, 2 on the year
                [](EditorState& s) {
                    SetTurn(s, 141);
                    // Reading the present value first makes this a real change whatever bit is
                    // there. The turn and the advance now edit the same bytes, and the year shares
                    // its bytes with advance 2.
                    SetAdvanceKnown(s, 1, !KnownAdvances(s)[0]);
                },
                {}}),
    [](const testing::TestParamInfo<Overlap>& info) { return info.param.name; });

TEST(SaveSequence, AnEditUndoneAgainLeavesNothingUnsaved)
{
    Loaded save(WithCultureAt(Header(0, 2000), 1500));  // clear of the advance table
    EXPECT_FALSE(HasUnsavedEdits(save.state));
    const std::int32_t culture = CityValuesOf(save.state, 0)[Culture];
    // The list starts at 0 while advances are numbered from 1, so index 9 is advance 10.
    const bool known = KnownAdvances(save.state)[9];
    SetAdvanceKnown(save.state, 10, !known);
    SetTurn(save.state, 141);
    SetCulture(save.state, 5);
    EXPECT_TRUE(HasUnsavedEdits(save.state));
    // Three edits give four changes because the turn brings its year along, from 250 to 260.
    EXPECT_EQ(PendingChanges(save.state).size(), 4u);  // advance, turn, year, culture

    SetAdvanceKnown(save.state, 10, known);
    SetTurn(save.state, 140);
    SetCulture(save.state, culture);
    EXPECT_FALSE(HasUnsavedEdits(save.state));
    // Edits are judged by the values they leave, not by whether something was touched, so there is
    // nothing to write or back up.
    EXPECT_EQ(StoreSaveGame(save.state, save.backups(), kNeverAsked).outcome, SaveOutcome::NothingToWrite);
}

TEST(SaveSequence, NothingEditedWritesNothingAndBacksNothingUp)
{
    Loaded save(Header(0));
    const auto written = fs::last_write_time(save.path);
    // Lets the clock move on, so that a needless write would show as a later time.
    std::this_thread::sleep_for(10ms);

    EXPECT_EQ(StoreSaveGame(save.state, save.backups(), kNeverAsked).outcome, SaveOutcome::NothingToWrite);

    EXPECT_EQ(fs::last_write_time(save.path), written);
    EXPECT_FALSE(fs::exists(save.backups()));
}

TEST(SaveSequence, ASecondWriterWaitsForTheFirstAndThenSeesItsChange)
{
    Loaded save(Header(0));
    SetTurn(save.state, 141);
    const Bytes theirs = RandomBytes(1500, 3);

    // The pipe tells the parent when the child holds the lock; without it the parent could save
    // first and the test would prove nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {  // another Save: holds the lock, writes a little later
        const SaveLock lock(save.path);
        if (write(ready[1], "x", 1) != 1)
            _exit(1);
        // Keeps the lock long enough for the parent to reach its own save and wait there.
        std::this_thread::sleep_for(300ms);
        WriteFile(save.path + ".new", theirs);
        fs::rename(save.path + ".new", save.path);
        // Leaves without running destructors, so the child does not remove the scratch folder that
        // the parent still uses, and does not go on with the tests.
        _exit(0);
    }
    char signal;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);

    std::vector<DiskChange> asked;
    // Started while the child holds the lock. A save that did not wait would find the file
    // unchanged and write it, and the child's rename would then wipe that out.
    const SaveResult result = StoreSaveGame(save.state, "", [&](DiskChange change) {
        asked.push_back(change);
        return false;
    });
    int status = 0;
    waitpid(other, &status, 0);

    EXPECT_EQ(result.outcome, SaveOutcome::Declined);
    // Being asked at all shows that the file was read after the lock was gained, not before.
    EXPECT_EQ(asked, std::vector<DiskChange>{DiskChange::Changed});
    EXPECT_EQ(ReadFile(save.path), theirs) << "one of the two changes was lost";
}

// The game saves again while the Save asks about its first save: the check right before the
// replacement finds it, nothing is written, and the Save asks again about what is there now.
TEST(SaveSequence, AFileReplacedWhileTheSaveAsksIsNotOverwritten)
{
    Loaded save(Header(0));
    SetTurn(save.state, 141);
    const Bytes newer = RandomBytes(1500, 4);
    const Bytes newest = RandomBytes(1500, 5);
    // Written after the load, so the save finds a changed file and asks for the first time.
    WriteFile(save.path, newer);

    std::vector<DiskChange> asked;
    const SaveResult result = StoreSaveGame(save.state, save.backups(), [&](DiskChange change) {
        asked.push_back(change);
        if (asked.size() > 1)
            return false;
        WriteFile(save.path + ".new", newest);
        fs::rename(save.path + ".new", save.path);
        // Agrees to overwrite the file it was asked about. That file is gone by now, so the answer
        // must not count for the one just put in its place.
        return true;
    });

    EXPECT_EQ(result.outcome, SaveOutcome::Declined);
    EXPECT_EQ(asked, (std::vector<DiskChange>{DiskChange::Changed, DiskChange::Changed}));
    EXPECT_EQ(ReadFile(save.path), newest);
    EXPECT_EQ(ScratchFolder::entriesOf(save.backups()), std::vector<std::string>{})
        << "a backup of a file not replaced";
    // Neither the second file being written nor any other helper file stays behind beside the
    // save.
    EXPECT_EQ(save.folder.entries(), (std::vector<std::string>{"backups", "game.sav"}));
}

TEST(Backups, OfTwoSavesOfOneNameInOneMillisecondBothStay)
{
    ScratchFolder folder;
    fs::create_directories(folder.file("a"));
    fs::create_directories(folder.file("b"));
    const auto now = std::chrono::system_clock::now();
    const std::string first = BackUp(Bytes(10, 1), 0644, folder.file("a/game.sav"), folder.file("backups"), now);
    // Same file name, same instant, same backup folder; only the save's own folder differs.
    // Without the path in the name the second backup would clash with the first or be listed as
    // the other save's.
    const std::string second = BackUp(Bytes(10, 2), 0644, folder.file("b/game.sav"), folder.file("backups"), now);

    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), Bytes(10, 1));
    EXPECT_EQ(ReadFile(second), Bytes(10, 2));
    EXPECT_EQ(BackupsOf(folder.file("backups"), folder.file("a/game.sav")), std::vector<std::string>{first});
}

TEST(Backups, KeepTheSavesPermissionBitsInAPrivateFolder)
{
    Loaded save(Header(0), 0600);
    SetTurn(save.state, 141);
    // A umask of 022 would leave an ordinary new folder at 0755, so the 0700 found below must have
    // been asked for. The old umask is put back right after the save, as it holds for the whole
    // process.
    const mode_t umask = ::umask(022);
    // Neither data nor the folder in it exists yet, so the save has to make both, and the outer
    // one is the one checked.
    const SaveResult result = StoreSaveGame(save.state, save.folder.file("data/backups"), kNeverAsked);
    ::umask(umask);

    struct stat backup {};
    struct stat data {};
    ASSERT_EQ(::stat(result.backup.c_str(), &backup), 0);
    ASSERT_EQ(::stat(save.folder.file("data").c_str(), &data), 0);
    EXPECT_EQ(backup.st_mode & 0777, 0600u);
    EXPECT_EQ(data.st_mode & 0777, 0700u);
}

TEST(Backups, OfASaveWithALongNameAreMade)
{
    ScratchFolder folder;
    // The name has 254 characters, just within the usual limit of 255. The date alone adds 25
    // more, so a backup cannot carry the whole name and must still be found again by the save's
    // path.
    const std::string path = folder.file(std::string(250, 'n') + ".sav");
    WriteFile(path, Header(0));
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, path);
    SetTurn(state, 141);

    const SaveResult result = StoreSaveGame(state, folder.file("backups"), kNeverAsked);

    EXPECT_EQ(result.outcome, SaveOutcome::Written);
    EXPECT_EQ(ReadFile(result.backup), Header(0));
    EXPECT_EQ(BackupsOf(folder.file("backups"), path), std::vector<std::string>{result.backup});
}

TEST(Backups, AreRemovedAgainWhenTheSaveFails)
{
    Loaded save(Header(0));
    SetTurn(save.state, 141);
    WriteFile(save.path, Bytes(900, 7));  // the game wrote a shorter file; the edited image does not fit
    // At 1000 bytes the backup of 900 can still be written but the image of 1500 cannot, so the
    // failure comes after the backup. The limit is set in a child to keep it off the test program
    // itself.
    const std::string result = RunInChild(LimitFileSize(1000), [&] {
        return FileErrorText([&] { StoreSaveGame(save.state, save.backups(), [](DiskChange) { return true; }); });
    });

    EXPECT_EQ(result, "Disk full");
    // The failed image never reached the save itself, so the backup is not needed and goes again.
    EXPECT_EQ(ReadFile(save.path), Bytes(900, 7));
    EXPECT_EQ(ScratchFolder::entriesOf(save.backups()), std::vector<std::string>{});
}

// A folder that takes no new files from anyone but root.
void CloseFolder(const std::string& saves)
{
    ::chmod(saves.c_str(), 0555);
}

// Saves a save of 1500 bytes as an ordinary user, where close has made its folder take no new
// file in the save's place; the game may first have written a shorter file. Returns the error
// text, or "".
std::string SaveInAClosedFolder(ScratchFolder& folder, const Bytes& onDisk, const std::function<bool()>& limit,
                                const std::function<void(const std::string& saves)>& close = CloseFolder)
{
    fs::create_directories(folder.file("saves"));
    const std::string path = folder.file("saves/game.sav");
    WriteFile(path, Header(0));
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    LoadSaveGame(state, path);
    SetTurn(state, 141);
    // With the same bytes as before this is no change for the save; with a shorter file it is
    // another writer's, and the save asks.
    WriteFile(path, onDisk);
    // Comes after the files are written, so that they change hands too, and before close, which
    // may take some of them away again.
    folder.giveTo(kOrdinaryUser, kOrdinaryGroup);
    close(folder.file("saves"));
    // Root may write into a folder whatever its mode, so the save runs as an ordinary user in a
    // child. The limit is set only if the change of user worked.
    const std::string error = RunInChild([&] { return BecomeOrdinaryUser() && limit(); },
                                         [&] {
                                             return FileErrorText([&] {
                                                 StoreSaveGame(state, folder.file("backups"),
                                                               [](DiskChange) { return true; });
                                             });
                                         });
    // The test looks at the backups as the owner of their folder and of the one holding it: no
    // one lists another user's backup folder.
    EXPECT_EQ(::lchown(folder.path().c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(::lchown(folder.file("backups").c_str(), ::geteuid(), ::getegid()), 0);
    return error;
}

TEST(SaveInPlace, WhereTheFolderTakesNoNewFileTheFileIsWrittenAfterABackup)
{
    ScratchFolder folder;
    EXPECT_EQ(SaveInAClosedFolder(folder, Header(0), [] { return true; }), "");

    Bytes expected = Header(0);
    PutLittleEndian(expected, kTurnAt, 141, 2);
    // The turn and the year that goes with it are the only fields allowed to differ from the
    // loaded image.
    PutLittleEndian(expected, kYearAt, 260, 2);
    EXPECT_EQ(ReadFile(folder.file("saves/game.sav")), expected);
    // The attempt to put a new file beside the save leaves nothing behind.
    EXPECT_EQ(ScratchFolder::entriesOf(folder.file("saves")), std::vector<std::string>{"game.sav"});
    const auto backups = BackupsOf(folder.file("backups"), folder.file("saves/game.sav"));
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), Header(0));
}

// A shared folder (mode 1777) of another user, whose save is writable by all: the ordinary user
// may write the file but not rename a new one over it.
TEST(SaveInPlace, InAStickyFolderOfAnotherUserTheFileIsWrittenAfterABackup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root, the test saves as nobody";
    ScratchFolder folder;
    // Runs after the scratch folder was given to the ordinary user, so it takes back only the
    // saves folder and the file in it; backups can still be made next to them.
    const auto shareAsRoot = [](const std::string& saves) {
        const std::string save = saves + "/game.sav";
        ASSERT_EQ(::lchown(saves.c_str(), 0, 0), 0);
        ASSERT_EQ(::lchown(save.c_str(), 0, 0), 0);
        // With the sticky bit only the owner of the file or of the folder may replace the file,
        // and here both are root.
        ASSERT_EQ(::chmod(saves.c_str(), 01777), 0);
        ASSERT_EQ(::chmod(save.c_str(), 0666), 0);
    };
    EXPECT_EQ(SaveInAClosedFolder(
                  folder, Header(0), [] { return true; }, shareAsRoot),
              "");

    Bytes expected = Header(0);
    PutLittleEndian(expected, kTurnAt, 141, 2);
    PutLittleEndian(expected, kYearAt, 260, 2);
    EXPECT_EQ(ReadFile(folder.file("saves/game.sav")), expected);
    struct stat save {};
    ASSERT_EQ(::stat(folder.file("saves/game.sav").c_str(), &save), 0);
    EXPECT_EQ(save.st_uid, 0u);  // still the other user's file
    EXPECT_EQ(ScratchFolder::entriesOf(folder.file("saves")), std::vector<std::string>{"game.sav"});
    const auto backups = BackupsOf(folder.file("backups"), folder.file("saves/game.sav"));
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), Header(0));
}

TEST(SaveInPlace, AFailurePartWayNamesTheBackupThatHoldsTheSave)
{
    ScratchFolder folder;
    // The 900 bytes on disk fit into a backup under the limit of 1000, while the 1500 bytes
    // written over the save do not, so the write breaks off part way.
    const std::string error = SaveInAClosedFolder(folder, Bytes(900, 7), LimitFileSize(1000));

    const auto backups = BackupsOf(folder.file("backups"), folder.file("saves/game.sav"));
    // Here the backup must stay, unlike after a failed save that never touched the file: it is the
    // one whole copy left, and the message has to lead the user to it.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), Bytes(900, 7));
    EXPECT_NE(error.find("may now be damaged"), std::string::npos) << error;
    EXPECT_NE(error.find(backups[0]), std::string::npos) << error;
}

TEST(SaveInPlace, IsNotTriedWithoutABackup)
{
    ScratchFolder folder;
    fs::create_directories(folder.file("saves"));
    Loaded save(Header(0));
    SetTurn(save.state, 141);
    ::chmod(save.folder.path().c_str(), 0555);
    // The ordinary user owns the folder but has no write permission in it, so no new file can be
    // made there.
    save.folder.giveTo(kOrdinaryUser, kOrdinaryGroup);
    const std::string error = RunInChild(BecomeOrdinaryUser, [&] {
        return FileErrorText([&] { StoreSaveGame(save.state, "", kNeverAsked); });
    });
    ::chmod(save.folder.path().c_str(), 0755);

    EXPECT_NE(error.find("takes no new files"), std::string::npos) << error;
    // The refusal comes before the first byte is written, so the file is as it was loaded.
    EXPECT_EQ(ReadFile(save.path), save.content);
}

struct Blocked {
    const char* name;
    // Gets the whole Loaded, since a case may need to change the path in the state as well as the
    // files.
    std::function<std::string(Loaded&)> block;  // returns what the message must name
    const char* reason;
};

class BlockedSave : public testing::TestWithParam<Blocked> {};

// Each is reported at once, naming what is in the way, without the question about overwriting.
TEST_P(BlockedSave, SaysWhatIsInTheWay)
{
    Loaded save(Header(0));
    // Gives the save something to write; with nothing edited it could end before it meets the
    // obstacle.
    SetTurn(save.state, 141);
    // Called after the load, so the state holds a good save and only the disk is in the way.
    const std::string named = GetParam().block(save);
    try {
        StoreSaveGame(save.state, save.backups(), kNeverAsked);
        FAIL() << "the save went ahead";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
        EXPECT_EQ(error.path(), named);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SaveSequence, BlockedSave,
    testing::Values(Blocked{"AFolderInTheSavesPlace",
                            [](Loaded& s) {
                                fs::remove(s.path);
                                fs::create_directory(s.path);
                                return s.path;
                            },
                            "folder, not a file"},
                    Blocked{"APipeInTheSavesPlace",
                            [](Loaded& s) {
                                fs::remove(s.path);
                                ::mkfifo(s.path.c_str(), 0644);
                                return s.path;
                            },
                            "pipe"},
                    Blocked{"TheSavesFolderGone",
                            [](Loaded& s) {
                                const std::string folder = s.folder.file("sub");
                                fs::create_directory(folder);
                                // The state is pointed into a folder that is removed right after.
                                // The message must name that folder, as the missing file is only a
                                // result of it.
                                s.state.SavePath = folder + "/game.sav";
                                fs::remove_all(folder);
                                return folder;
                            },
                            "no longer there"},
                    Blocked{"AFileWhereTheBackupFolderGoes",
                            [](Loaded& s) {
                                // The save itself could be written; it is the backup that has no
                                // place to go, so the backup folder's path is the one reported.
                                WriteFile(s.folder.file("backups"), {});
                                return s.backups();
                            },
                            "a file, not a folder"}),
    [](const testing::TestParamInfo<Blocked>& info) { return info.param.name; });

}  // namespace
