// The disk as players on either system meet it: a save in a folder named in their own letters,
// a read-only save, a save another program holds open.
#include "backup_names.h"
#include "backup_store.h"
#include "file_error.h"
#include "image_file.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#undef LoadImage  // Windows' own, for icons and cursors
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Gives the path as UTF-8 bytes in a plain string, the form in which these tests hand paths to the
// editor's functions. On Windows path.string() would use the system's code page instead and could
// not hold every name below.
std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Opens by fs::path, so the name reaches the system without passing through the editor's own path
// handling. The ASSERT needs a function returning void and leaves only this helper when it fails;
// the calling test goes on.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << Utf8(path);
}

// A file that cannot be opened reads as empty, so comparing the result with content that is not
// empty also proves that the file is there.
Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    Bytes bytes;
    for (std::istreambuf_iterator<char> byte(in), end; byte != end; ++byte)
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    return bytes;
}

// The text of the FileError that action throws, or "" when it succeeds.
std::string ErrorOf(const std::function<void()>& action)
{
    // Only a FileError becomes text. Any other exception passes through to GoogleTest and fails
    // the test.
    try {
        action();
        return {};
    } catch (const FileError& error) {
        return error.what();
    }
}

// The files are made and read back through fs::path, while the editor gets the same names as UTF-8
// text. A step that took that text in another encoding would miss the file on Windows or make a
// second one beside it.
TEST(DiskFaults, ASaveInAFolderNamedInOtherLettersLoadsSavesAndIsBackedUp)
{
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / fs::path(u8"Spielstände Ørbantis 存档");
    fs::create_directory(folder);
    const fs::path save = folder / fs::path(u8"Zürich.sav");
    const Bytes original = RandomBytes(500, 11);
    WriteBytes(save, original);

    EditorState state;
    LoadImage(state, Utf8(save));
    EXPECT_EQ(state.SaveBuf, original);
    // Longer than the 500 bytes on disk and different from them, so neither the old content nor a
    // cut-off write can pass for the new one.
    state.SaveBuf = RandomBytes(600, 12);
    StoreImage(state, Utf8(save), disk::StatusOf(Utf8(save)));
    EXPECT_EQ(ReadBytes(save), state.SaveBuf);
    EXPECT_TRUE(SameFile(Utf8(save), Utf8(save)));
    // The save is the folder's only entry: storing left no helper file behind and made no second
    // file under a garbled name.
    EXPECT_EQ(ScratchFolder::entriesOf(folder).size(), 1u);

    const std::string backups = Utf8(scratch.path() / fs::path(u8"Sicherungen ä"));
    const std::string backup = BackUp(original, 0600, Utf8(save), backups, std::chrono::system_clock::now());
    // The backup's path comes back as UTF-8, so it is turned into a u8string first; a path built
    // from the plain string would be read in the code page on Windows.
    EXPECT_EQ(ReadBytes(fs::path(std::u8string(backup.begin(), backup.end()))), original);
    EXPECT_EQ(BackupsOf(backups, Utf8(save)), std::vector<std::string>{backup});
    // The ü takes two bytes in UTF-8, so the ten characters of the name are 11 bytes.
    EXPECT_EQ(BackupPrefix(Utf8(save)).substr(0, 11), "Z\xC3\xBCrich.sav");
}

// Windows names a file the same whatever its letter case: a save named in other letters shares the
// backups of its true spelling, and finds them still once the save is gone.
TEST(DiskFaults, ASaveNamedInOtherLetterCaseSharesItsBackups)
{
#ifndef _WIN32
    GTEST_SKIP() << "only Windows names files whatever their letter case";
#else
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / fs::path(u8"SPIELSTÄNDE"));
    const fs::path save = scratch.path() / fs::path(u8"SPIELSTÄNDE") / fs::path(u8"rom ünd 日本.sav");
    // Folder and file both differ in case, in ü and ä as well as in plain letters, so folding
    // ASCII alone would not match the two spellings.
    const std::string other = Utf8(scratch.path() / fs::path(u8"spielstände") / fs::path(u8"ROM ÜND 日本.SAV"));
    const Bytes content = RandomBytes(500, 13);
    WriteBytes(save, content);
    const std::string backups = scratch.file("backups");
    const auto now = std::chrono::system_clock::now();
    // The list's elements are evaluated from left to right, so the backups are made in this order.
    // The second is a second later, which gives it a later time in its name and the later place in
    // the lists below.
    const std::vector<std::string> made{BackUp(content, 0600, Utf8(save), backups, now),
                                        BackUp(content, 0600, other, backups, now + std::chrono::seconds(1))};

    EXPECT_EQ(BackupsOf(backups, Utf8(save)), made);
    EXPECT_EQ(BackupsOf(backups, other), made);
    // From here on neither spelling leads to a file whose true name could be looked up; only the
    // folder is still there.
    fs::remove(save);
    EXPECT_EQ(BackupsOf(backups, Utf8(save)), made);
    EXPECT_EQ(BackupsOf(backups, other), made);
#endif
}

TEST(DiskFaults, AReadOnlySaveIsRefusedAndKept)
{
#ifndef _WIN32
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits deny root nothing; StoreImage.RefusesReadOnlyFilesAndFolders drops to a user";
#endif
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, Bytes(10, 1));
    // All three write bits go, as a single one left could still let someone write. Windows has
    // only its read-only attribute to express them.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    EditorState state;
    // Loading for writing already reports the refusal, before anything is edited. The same file
    // loads when only reading is asked for, and a store is refused on its own account, without
    // relying on an earlier load.
    EXPECT_EQ(ErrorOf([&] { LoadImage(state, path); }), "File access denied");
    EXPECT_EQ(ErrorOf([&] { LoadImage(state, path, Access::ReadOnly); }), "");
    EXPECT_EQ(ErrorOf([&] { StoreImage(StateWith(Bytes(10, 2)), path, disk::StatusOf(path)); }), "File access denied");

    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadFile(path), Bytes(10, 1));
    // A refused store must also leave no half-made file beside the save.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sav"});
}

// Another program's hold on the save: what it lets others do with the file.
struct Hold {
    const char* name;
    unsigned long sharing;  // FILE_SHARE_* of the other program's open
    bool loads;             // whether the editor may still load the save for writing
};

class HeldSave : public testing::TestWithParam<Hold> {};

// The other handle stays open through both the load and the store. A load for writing fails where
// the holder does not share writing. The store fails in all cases, even where the load succeeds:
// Windows lets an open file be deleted or renamed only if its holder also shares deletion, which
// none of the cases does.
TEST_P(HeldSave, IsNamedInUseAndKeptWhole)
{
#ifndef _WIN32
    GTEST_SKIP() << "POSIX files have no sharing modes";
#else
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, Bytes(10, 1));
    const HANDLE other = CreateFileW(fs::path(path).c_str(), GENERIC_READ, GetParam().sharing, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);

    EditorState state;
    const std::string inUse = "The file is in use by another program";
    EXPECT_EQ(ErrorOf([&] { LoadImage(state, path); }), GetParam().loads ? "" : inUse);
    EXPECT_EQ(ErrorOf([&] { StoreImage(StateWith(Bytes(12, 2)), path, disk::StatusOf(path)); }), inUse);

    // Has to come before the file is read back: with a sharing mode of 0 even reading would be
    // refused while the handle is open.
    CloseHandle(other);
    EXPECT_EQ(ReadFile(path), Bytes(10, 1));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sav"});
#endif
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherProgram, HeldSave,
    testing::Values(Hold{"SharingNothing", 0, false}, Hold{"SharingReading", 1, false},
                    Hold{"SharingReadingAndWriting", 3, true}),  // FILE_SHARE_READ 1, FILE_SHARE_WRITE 2
    [](const testing::TestParamInfo<Hold>& info) { return info.param.name; });

// Names that Windows keeps for its devices, alone or with an extension, and in a folder.
class DeviceName : public testing::TestWithParam<const char*> {};

// Windows opens a name such as NUL without an error and drops what is written to it, so a store
// that did not refuse it would seem to succeed and lose the save. Both the bare name and the name
// inside a folder are tried, and reading is refused as well as writing.
TEST_P(DeviceName, IsRefusedAsOneAndNothingIsWritten)
{
#ifndef _WIN32
    GTEST_SKIP() << "only Windows keeps names for its devices";
#else
    ScratchFolder folder;
    const std::string inFolder = folder.file(GetParam());
    for (const std::string& path : {std::string(GetParam()), inFolder}) {
        EditorState state;
        const std::string device = "This is the name of a device, not a file";
        // Only the start of the message is compared, as more text may follow it. When nothing is
        // thrown the text is empty and the comparison fails.
        EXPECT_EQ(ErrorOf([&] { LoadImage(state, path, Access::ReadOnly); }).substr(0, device.size()), device) << path;
        EXPECT_EQ(ErrorOf([&] { StoreImage(StateWith(Bytes(12, 2)), path, disk::Status{}); }).substr(0, device.size()),
                  device)
            << path;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{});
#endif
}

INSTANTIATE_TEST_SUITE_P(Windows, DeviceName, testing::Values("NUL", "CON", "aux.sav", "com1.txt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which "aux.sav" would break. The index stands in for it:
                             // Case2 is "aux.sav".
                             return "Case" + std::to_string(info.index);
                         });

// What stands where the backup folder belongs: a missing folder holds no backups, anything else
// in its way is named.
TEST(DiskFaults, ABackupFolderThatCannotBeReadIsNamed)
{
    ScratchFolder scratch;
    const std::string save = scratch.file("game.sav");
    const std::string missing = scratch.file("gone/backups");
    EXPECT_EQ(BackupsOf(missing, save), std::vector<std::string>{});

    WriteFile(scratch.file("file"), Bytes(3, 0));
    // The file stands in the place of the folder itself in the first case and of its parent in the
    // second. Both must give the same message and name the file as the obstacle, not the path
    // asked for.
    for (const std::string& folder : {scratch.file("file"), scratch.file("file/backups")}) {
        try {
            BackupsOf(folder, save);
            // Reached only when nothing was thrown. It records the failure and lets the loop go on
            // to the other folder.
            ADD_FAILURE() << folder << " was listed";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "The backup folder cannot be read: This is a file, not a folder");
            EXPECT_EQ(error.path(), scratch.file("file"));
        }
    }
}

}  // namespace
