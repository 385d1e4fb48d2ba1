/*
 * Loads save files into an EditorState and writes them back, working on real files in a
 * ScratchFolder. A round trip runs LoadImage, disk::StatusOf, then StoreImage, which is handed
 * that status and throws FileChangedMeanwhile when the file no longer matches it. Refusals are
 * table-driven: a row prepares a path and names part of the expected error, and the test body also
 * checks that the earlier state survived. Tests that need another user or a process limit act in a
 * child process and bring only the error text back. Tests that Windows cannot run have a twin of
 * the same name there that skips, so they stay visible in the results.
 */
#include "image_file.h"
#include "error_text.h"
#include "file_error.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#ifndef _WIN32
#include "child_process.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// The mask drops the file type and keeps the permission, set-id and sticky bits, so a regular
// file's 0100640 becomes 0640. If stat fails, the zeroed struct yields 0 and not leftover memory.
mode_t PermissionBits(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}
#endif

TEST(LoadImage, ThenStoreImageRewritesRandomContentUnchanged)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    const Bytes content = RandomBytes(3001, 1);
    WriteFile(path, content);

    EditorState state;
    LoadImage(state, path);
    EXPECT_EQ(state.SaveBuf, content);
    EXPECT_EQ(state.SavePath, path);
    StoreImage(state, path, disk::StatusOf(path));

    EXPECT_EQ(ReadFile(path), content);
    // The folder must list the save alone: a helper file left behind by the store would show up as
    // a second name.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sav"});
}

TEST(LoadImage, SizesTheImageToEachFile)
{
    ScratchFolder folder;
    WriteFile(folder.file("long.sav"), RandomBytes(2000, 2));
    const Bytes shortContent = RandomBytes(1000, 3);
    WriteFile(folder.file("short.sav"), shortContent);

    EditorState state;
    // The longer file has to come first. If the second load kept the 2000-byte buffer, the store
    // would write 1000 stale bytes after the short content and the comparison below would fail.
    LoadImage(state, folder.file("long.sav"));
    LoadImage(state, folder.file("short.sav"));
    StoreImage(state, folder.file("short.sav"), disk::StatusOf(folder.file("short.sav")));

    EXPECT_EQ(ReadFile(folder.file("short.sav")), shortContent);
}

TEST(LoadImage, AcceptsAnEmptyFileAndOneOfTheLargestSize)
{
    ScratchFolder folder;
    WriteFile(folder.file("empty.sav"), {});
    WriteFile(folder.file("largest.sav"), {});
    // Growing the empty file gives it exactly the largest size without the test having to hold
    // that many bytes itself.
    fs::resize_file(folder.file("largest.sav"), kMaxSaveSize);

    EditorState state;
    LoadImage(state, folder.file("empty.sav"));
    EXPECT_EQ(SaveSize(state), 0);
    LoadImage(state, folder.file("largest.sav"));
    EXPECT_EQ(SaveSize(state), kMaxSaveSize);
}

struct RefusedLoad {
    const char* name;
    // A function and not a fixed path, because the scratch folder exists only once the test runs.
    std::function<std::string(const ScratchFolder&)> prepare;  // returns the path to load
    const char* message;                                       // part of the error text
};

class LoadImageRefuses : public testing::TestWithParam<RefusedLoad> {};

TEST_P(LoadImageRefuses, AndKeepsThePreviousImage)
{
    ScratchFolder folder;
    const Bytes previous = RandomBytes(900, 4);
    WriteFile(folder.file("previous.sav"), previous);
    EditorState state;
    // A successful load comes first so that the refused one has an image and a path it could
    // damage.
    LoadImage(state, folder.file("previous.sav"));

    const std::string path = GetParam().prepare(folder);
    try {
        LoadImage(state, path);
        // FAIL records the failure and returns from the test, so the checks below run only after a
        // FileError. An exception of another type is not caught here and fails the test too.
        FAIL() << "loading was not refused";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_EQ(error.path(), path);
    }
    // Buffer and path must both stay: a new path beside the old bytes would send the next store of
    // this state to the wrong file.
    EXPECT_EQ(state.SaveBuf, previous);
    EXPECT_EQ(state.SavePath, folder.file("previous.sav"));
}

const std::vector<RefusedLoad> kRefusedLoads = {
    RefusedLoad{"MissingFile", [](const ScratchFolder& f) { return f.file("missing.sav"); }, "File not found"},
    RefusedLoad{"MissingFolder", [](const ScratchFolder& f) { return f.file("nowhere/game.sav"); }, "File not found"},
    RefusedLoad{"Folder",
                [](const ScratchFolder& f) {
                    fs::create_directory(f.file("saves"));
                    return f.file("saves");
                },
                "folder"},
#ifndef _WIN32                        // Windows has no pipes or devices among the files of a folder
    RefusedLoad{"PipeWithoutWriter",  // would block a plain open for reading
                [](const ScratchFolder& f) {
                    mkfifo(f.file("pipe").c_str(), 0600);
                    return f.file("pipe");
                },
                "pipe"},
    RefusedLoad{"Device", [](const ScratchFolder&) { return std::string("/dev/null"); }, "device"},
#endif
    RefusedLoad{"OneByteOverTheLimit",
                [](const ScratchFolder& f) {
                    WriteFile(f.file("huge.sav"), {});
                    // Together with the test of the largest size this pins the limit from both
                    // sides: kMaxSaveSize bytes load, one more is refused.
                    fs::resize_file(f.file("huge.sav"), kMaxSaveSize + 1);
                    return f.file("huge.sav");
                },
                "64 MiB"},
};

// The names become part of the test names, so they must be unique within the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, LoadImageRefuses, testing::ValuesIn(kRefusedLoads),
                         [](const testing::TestParamInfo<RefusedLoad>& info) { return info.param.name; });

#ifndef _WIN32
// The error text an ordinary user gets from action, or "" when it succeeds.
std::string AsOrdinaryUser(const ScratchFolder& folder, const std::function<void()>& action)
{
    // Permission bits do not hold root back, so the action has to run as a user they bind. The
    // folder is handed over here, before the child changes user.
    folder.giveTo(kOrdinaryUser, kOrdinaryGroup);
    // The child works on its own copy of memory: what the action does to captured variables is
    // lost, and only changes on disk and the returned text reach the test.
    return RunInChild(BecomeOrdinaryUser, [&] { return FileErrorText(action); });
}

TEST(LoadImage, RefusesAFileThatMayNotBeWritten)
{
    ScratchFolder folder;
    WriteFile(folder.file("locked.sav"), RandomBytes(100, 5));
    // Mode 0440 still lets the file be read, so the refusal must come from the missing write
    // permission, already at load time.
    fs::permissions(folder.file("locked.sav"), fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(AsOrdinaryUser(folder,
                             [&] {
                                 EditorState state;
                                 LoadImage(state, folder.file("locked.sav"));
                             }),
              "File access denied");
}

TEST(StoreImage, KeepsThePermissionBits)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, Bytes(10, 1));
    // This is 0640, which differs from the 0644 a new file gets under the common umask 022, so a
    // replacement that did not carry the bits over would be noticed there.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Four bytes replace ten, so a tail of the old content would also fail the comparison.
    StoreImage(StateWith(Bytes(4, 2)), path, disk::StatusOf(path));

    EXPECT_EQ(ReadFile(path), Bytes(4, 2));
    EXPECT_EQ(PermissionBits(path), 0640u);
}

TEST(StoreImage, WritesAMissingFileAnewWithTheUsualPermissions)
{
    ScratchFolder folder;
    const std::string path = folder.file("gone.sav");
    // The umask belongs to the whole process and varies between environments. Fixing it at 022
    // makes the result predictable, 0666 less 022 being 0644, and it is put back before the
    // checks.
    const mode_t mask = umask(022);

    // The status is taken while the file is missing and it is still missing at the store, so this
    // counts as unchanged and the file is created.
    StoreImage(StateWith(Bytes(5, 3)), path, disk::StatusOf(path));
    umask(mask);

    EXPECT_EQ(ReadFile(path), Bytes(5, 3));
    EXPECT_EQ(PermissionBits(path), 0644u);
}

#else
// These need what Windows lacks: a second user to drop to in a child process, permission bits.
TEST(LoadImage, RefusesAFileThatMayNotBeWritten)
{
    GTEST_SKIP() << "fork and setuid; on Windows: DiskFaults.AReadOnlySaveIsRefusedAndKept";
}
TEST(StoreImage, KeepsThePermissionBits)
{
    GTEST_SKIP() << "POSIX permission bits";
}
TEST(StoreImage, WritesAMissingFileAnewWithTheUsualPermissions)
{
    GTEST_SKIP() << "POSIX permission bits and umask";
}
#endif

#ifndef _WIN32  // a symbolic link needs a privilege on Windows
TEST(StoreImage, ThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink)
{
    ScratchFolder folder;
    fs::create_directory(folder.file("real"));
    WriteFile(folder.file("real/game.sav"), Bytes(10, 1));
    // A relative link target is resolved from the folder holding the link, so it leads to
    // real/game.sav in the scratch folder wherever that lies.
    fs::create_symlink("real/game.sav", folder.file("link.sav"));

    StoreImage(StateWith(Bytes(6, 9)), folder.file("link.sav"), disk::StatusOf(folder.file("link.sav")));

    EXPECT_TRUE(fs::is_symlink(folder.file("link.sav")));
    EXPECT_EQ(ReadFile(folder.file("real/game.sav")), Bytes(6, 9));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.sav", "real"}));
    // The target's folder is checked as well as the link's, since a leftover of the replacement
    // could lie in either.
    EXPECT_EQ(ScratchFolder::entriesOf(folder.file("real")), std::vector<std::string>{"game.sav"});
}
#else
TEST(StoreImage, ThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink)
{
    GTEST_SKIP() << "a symbolic link needs a privilege on Windows";
}
#endif

struct RefusedStore {
    const char* name;
    std::function<std::string(const ScratchFolder&)> prepare;  // returns the path to store to
    const char* message;
};

class StoreImageRefuses : public testing::TestWithParam<RefusedStore> {};

TEST_P(StoreImageRefuses, AndLeavesTheFolderAsItWas)
{
    ScratchFolder folder;
    const std::string path = GetParam().prepare(folder);
    // Listed after prepare, so that the folder or link it makes counts as part of the state to
    // keep.
    const auto before = folder.entries();

    try {
        StoreImage(StateWith(Bytes(10, 1)), path, disk::StatusOf(path));
        FAIL() << "storing was not refused";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
        EXPECT_EQ(error.path(), path);
    }
    EXPECT_EQ(folder.entries(), before);
}

// A missing file in an existing folder is created, as tested above. These rows mark where that
// ends: no missing folder is made, and no target is made for a link that leads nowhere.
const std::vector<RefusedStore> kRefusedStores = {
    RefusedStore{"MissingFolder", [](const ScratchFolder& f) { return f.file("nowhere/game.sav"); }, "File not found"},
    RefusedStore{"Folder",
                 [](const ScratchFolder& f) {
                     fs::create_directory(f.file("saves"));
                     return f.file("saves");
                 },
                 "folder"},
#ifndef _WIN32  // a symbolic link needs a privilege on Windows
    RefusedStore{"LinkToNothing",
                 [](const ScratchFolder& f) {
                     fs::create_symlink("missing.sav", f.file("dangling.sav"));
                     return f.file("dangling.sav");
                 },
                 "File not found"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Targets, StoreImageRefuses, testing::ValuesIn(kRefusedStores),
                         [](const testing::TestParamInfo<RefusedStore>& info) { return info.param.name; });

// Another program's change between the read and the replacement: the file is not written.
struct ChangeBeforeTheWrite {
    const char* name;
    bool existed;                                    // the file was there when it was read
    std::function<void(const std::string&)> change;  // what the other program does then
    bool inPlaceToo;                                 // a write in place can meet it as well
};

class StoreImageFindsTheFile : public testing::TestWithParam<ChangeBeforeTheWrite> {};

TEST_P(StoreImageFindsTheFile, ChangedAndWritesNothing)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    if (GetParam().existed)
        WriteFile(path, Bytes(10, 1));
    // The status must be taken before the change, as a load would have seen the file. Taking it in
    // the StoreImage call, as other tests do, would describe the changed file and hide the
    // difference.
    const disk::Status read = disk::StatusOf(path);
    GetParam().change(path);
    const Bytes theirs = ReadFile(path);
    const auto entries = folder.entries();

    EXPECT_THROW(StoreImage(StateWith(Bytes(20, 3)), path, read), FileChangedMeanwhile);
    // The first refusal must leave the file alone, so the same old status serves for the second
    // attempt. Where no file existed at the read, there was nothing to write in place and the row
    // leaves this out.
    if (GetParam().inPlaceToo) {
        EXPECT_THROW(StoreImageInPlace(StateWith(Bytes(20, 3)), disk::Place(path), "a backup", read),
                     FileChangedMeanwhile);
    }

    EXPECT_EQ(ReadFile(path), theirs);
    EXPECT_EQ(folder.entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, StoreImageFindsTheFile,
    testing::Values(
        ChangeBeforeTheWrite{"WrittenAgain", true, [](const std::string& path) { WriteFile(path, Bytes(11, 2)); },
                             true},
        ChangeBeforeTheWrite{"Touched", true,
                             [](const std::string& path) {
                                 // The bytes and the size stay the same, so the modification time
                                 // has to give the change away. A whole hour exceeds the time step
                                 // of any usual file system.
                                 fs::last_write_time(path, fs::last_write_time(path) + std::chrono::hours(1));
                             },
                             true},
        ChangeBeforeTheWrite{"RenamedOver", true,
                             [](const std::string& path) {
                                 // The new file has the same ten bytes as the old one, so
                                 // comparing size or content would not reveal that another file
                                 // now bears the name.
                                 WriteFile(path + ".new", Bytes(10, 1));
                                 fs::rename(path + ".new", path);
                             },
                             true},
        ChangeBeforeTheWrite{"WrittenWhereThereWasNone", false,
                             [](const std::string& path) { WriteFile(path, Bytes(10, 4)); }, false}),
    [](const testing::TestParamInfo<ChangeBeforeTheWrite>& info) { return info.param.name; });

#ifndef _WIN32
// The error text StoreImage gives in a process whose files may not grow past limit bytes.
std::string StoreWithFileSizeLimit(const EditorState& state, const std::string& path, rlim_t limit)
{
    // A limit on file size holds for the whole process, so it is set in the child and the tests
    // that follow are not bound by it.
    return RunInChild(LimitFileSize(limit),
                      [&] { return FileErrorText([&] { StoreImage(state, path, disk::StatusOf(path)); }); });
}

TEST(StoreImage, ADiskThatFillsUpLeavesTheOriginalUnchanged)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    const Bytes original = RandomBytes(1000, 6);
    WriteFile(path, original);

    // The 100000 bytes pass the limit of 50000, so the write breaks off partway. The original
    // survives only if the new content goes to another file first, and that partial file must be
    // gone afterwards.
    EXPECT_EQ(StoreWithFileSizeLimit(StateWith(RandomBytes(100000, 7)), path, 50000), "Disk full");

    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"game.sav"});
}

TEST(StoreImage, RefusesReadOnlyFilesAndFolders)
{
    // Each pass makes its own scratch folder, so the permissions locked in one do not carry into
    // the next.
    for (const bool lockFolder : {false, true}) {
        ScratchFolder folder;
        const std::string path = folder.file("locked.sav");
        WriteFile(path, Bytes(10, 1));
        // These bits are 0540. The execute bit matters for the folder: without it the user could
        // not reach the file inside at all, and the refusal would not be about writing.
        const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read;
        fs::permissions(lockFolder ? folder.path().string() : path, readOnly);

        // The two cases differ in what stands in the way. A read-only folder admits no new file to
        // replace the save with, though the save itself is writable. A read-only file in a
        // writable folder could still be replaced by a rename, so its refusal depends on the
        // file's own permissions being respected.
        EXPECT_EQ(AsOrdinaryUser(folder, [&] { StoreImage(StateWith(Bytes(10, 2)), path, disk::StatusOf(path)); }),
                  "File access denied")
            << (lockFolder ? "read-only folder" : "read-only file");
        EXPECT_EQ(ReadFile(path), Bytes(10, 1));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"locked.sav"});
    }
}
#else
TEST(StoreImage, ADiskThatFillsUpLeavesTheOriginalUnchanged)
{
    GTEST_SKIP() << "a limit on the size of written files (setrlimit) in a forked child";
}
TEST(StoreImage, RefusesReadOnlyFilesAndFolders)
{
    GTEST_SKIP() << "fork and setuid; on Windows: DiskFaults.AReadOnlySaveIsRefusedAndKept";
}
#endif

}  // namespace
