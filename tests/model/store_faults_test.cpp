// Faults of the disk, made real: a full file system, a file-size limit, read-only folders and
// files, a file deleted or replaced behind the editor's back, a symbolic link, a killed save.
// Whatever happens, the file is wholly old or wholly new, nothing is left beside it, and its
// permission bits stay.
#include "child_process.h"
#include "file_error.h"
#include "image_file.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const Bytes kOriginal = RandomBytes(1000, 51);
const Bytes kImage = RandomBytes(200000, 52);

enum class Runner { InProcess, AsOrdinaryUser, WithFileSizeLimit };
enum class Outcome { Unchanged, Replaced };

struct Fault {
    const char* name;
    // Prepares the fault in folder and returns the path the save goes to, or "" where this
    // machine cannot make the fault.
    std::function<std::string(ScratchFolder&)> prepare;
    Runner runner;
    Outcome outcome;
    const char* message;  // "" where the save succeeds
    mode_t mode;          // of the file afterwards
};

std::string OriginalIn(const std::string& folder, mode_t mode = 0640)
{
    const std::string path = folder + "/game.sav";
    WriteFile(path, kOriginal);
    ::chmod(path.c_str(), mode);
    return path;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs the save the row's way; returns the error's text and file, or "" when it succeeded.
std::string Save(Runner runner, const ScratchFolder& folder, const std::string& path)
{
    const auto store = [&] {
        try {
            StoreImage(StateWith(kImage), path, disk::StatusOf(path));
            return std::string();
        } catch (const FileError& error) {
            return std::string(error.what()) + " | " + error.path();
        }
    };
    switch (runner) {
    case Runner::InProcess:
        return store();
    case Runner::AsOrdinaryUser:
        folder.giveTo(kOrdinaryUser, kOrdinaryGroup);
        return RunInChild(BecomeOrdinaryUser, store);
    case Runner::WithFileSizeLimit:
        return RunInChild(LimitFileSize(50000), store);
    }
    return "unknown runner";
}

class DiskFault : public testing::TestWithParam<Fault> {};

TEST_P(DiskFault, LeavesTheFileWhollyOldOrWhollyNew)
{
    const Fault& fault = GetParam();
    ScratchFolder folder;
    const std::string path = fault.prepare(folder);
    if (path.empty())
        GTEST_SKIP() << fault.name << ": this machine cannot make the fault (mounting needs root)";
    const fs::path target = fs::exists(path) ? fs::canonical(path)
                                             : fs::canonical(fs::path(path).parent_path()) / "game.sav";
    const auto before = ScratchFolder::entriesOf(fs::path(target).parent_path());

    const mode_t umask = ::umask(022);  // a file written anew gets 0644
    const std::string result = Save(fault.runner, folder, path);
    ::umask(umask);

    const std::string expected = *fault.message ? std::string(fault.message) + " | " + path : "";
    EXPECT_EQ(result, expected);
    const Bytes content = ReadFile(target.string());
    EXPECT_TRUE(content == (fault.outcome == Outcome::Unchanged ? kOriginal : kImage))
        << "the file holds " << content.size() << " bytes that are neither wholly old nor wholly new";
    auto after = ScratchFolder::entriesOf(fs::path(target).parent_path());
    if (std::find(before.begin(), before.end(), "game.sav") == before.end())
        after.erase(std::remove(after.begin(), after.end(), "game.sav"), after.end());
    EXPECT_EQ(after, before) << "something was left beside the file";
    EXPECT_EQ(ModeOf(target.string()), fault.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Disk, DiskFault,
    testing::Values(
        Fault{"FileSystemFillsUp",
              [](ScratchFolder& f) {
                  return f.mountSmallFileSystem("small", 64 * 1024) ? OriginalIn(f.file("small")) : std::string();
              },
              Runner::InProcess, Outcome::Unchanged, "Disk full", 0640},
        Fault{"FileSizeLimitReached", [](ScratchFolder& f) { return OriginalIn(f.path()); }, Runner::WithFileSizeLimit,
              Outcome::Unchanged, "Disk full", 0640},
        Fault{"FolderReadOnly",
              [](ScratchFolder& f) {
                  const std::string path = OriginalIn(f.path());
                  ::chmod(f.path().c_str(), 0555);
                  return path;
              },
              Runner::AsOrdinaryUser, Outcome::Unchanged, "File access denied", 0640},
        Fault{"FileReadOnly", [](ScratchFolder& f) { return OriginalIn(f.path(), 0444); }, Runner::AsOrdinaryUser,
              Outcome::Unchanged, "File access denied", 0444},
        Fault{"FileDeletedAfterLoad",
              [](ScratchFolder& f) {
                  const std::string path = OriginalIn(f.path());
                  fs::remove(path);
                  return path;
              },
              Runner::InProcess, Outcome::Replaced, "", 0644},
        Fault{"FileReplacedAfterLoad",
              [](ScratchFolder& f) {
                  const std::string path = OriginalIn(f.path());
                  WriteFile(f.file("newer"), RandomBytes(700, 53));
                  ::chmod(f.file("newer").c_str(), 0600);
                  fs::rename(f.file("newer"), path);
                  return path;
              },
              Runner::InProcess, Outcome::Replaced, "", 0600},
        Fault{"ThroughASymbolicLink",
              [](ScratchFolder& f) {
                  fs::create_directory(f.file("real"));
                  OriginalIn(f.file("real"), 0604);
                  fs::create_symlink("real/game.sav", f.file("link.sav"));
                  return f.file("link.sav");
              },
              Runner::InProcess, Outcome::Replaced, "", 0604}),
    [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

// A save of a large file killed at moments spread over its run: the file is always wholly the
// old or wholly the new image, and no temporary file stays behind.
TEST(KilledSave, LeavesTheFileWhollyOldOrWhollyNew)
{
    const Bytes oldImage(6 << 20, 0x11);
    const EditorState newState = StateWith(Bytes(8 << 20, 0x22));
    int old = 0;
    int replaced = 0;
    for (const int delayMs : {0, 1, 2, 5, 10, 20, 40, 80}) {
        ScratchFolder folder;
        const std::string path = folder.file("large.sav");
        WriteFile(path, oldImage);
        ::chmod(path.c_str(), 0640);

        const pid_t child = fork();
        if (child == 0) {
            try {
                StoreImage(newState, path, disk::StatusOf(path));
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const Bytes content = ReadFile(path);
        const bool isOld = content == oldImage;
        ASSERT_TRUE(isOld || content == newState.SaveBuf) << "killed after " << delayMs << " ms: a mixed or short file";
        (isOld ? old : replaced) += 1;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"large.sav"}) << "killed after " << delayMs << " ms";
        EXPECT_EQ(ModeOf(path), 0640u);
    }
    std::cout << "killed saves: " << old << " left the old file, " << replaced << " the new one\n";
}

}  // namespace
