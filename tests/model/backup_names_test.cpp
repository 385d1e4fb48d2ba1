#include "backup_names.h"
#include "backup_store.h"
#include "disk.h"
#include "restore.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(BackupNames, TheDigitsOfAPathArePinnedForThisVersionAnd030)
{
    const struct {
        const char* path;
        const char* digits;
        const char* digitsOf030;
    } cases[] = {
        {"/home/player/saves/game.sav", "f7fb6e93", "d09d2746"},
        {"C:\\Users\\player\\Saved Games\\Orbantis 3\\game.sav", "695eb049", "29c319c0"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(PathDigits(one.path), one.digits) << one.path;
        EXPECT_EQ(PathDigitsOf030(one.path), one.digitsOf030) << one.path;
    }
}

TEST(BackupNames, AreReadBackInTheirParts)
{
    const auto made = std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15)) +
                      5h + 50min + 12s + 345ms;
    const struct {
        std::string file;
        std::optional<BackupName> parts;
    } cases[] = {
        {NewBackupName("game.sav.1a2b3c4d", made, 1),
         BackupName{"game.sav", "1a2b3c4d", "2026-12-15T05-50-12.345Z", 1}},
        {NewBackupName("game.sav.1a2b3c4d", made, 12),
         BackupName{"game.sav", "1a2b3c4d", "2026-12-15T05-50-12.345Z", 12}},
        // The save's own name may look like anything, a backup's name too.
        {"a.Z.00000000.2026-12-15T05-50-12.345Z.ffffffff.2000-01-01T00-00-00.000Z-2",
         BackupName{"a.Z.00000000.2026-12-15T05-50-12.345Z", "ffffffff", "2000-01-01T00-00-00.000Z", 2}},
        {"x.00000000.2000-01-01T00-00-00.000Z", BackupName{"x", "00000000", "2000-01-01T00-00-00.000Z", 1}},
        {".00000000.2000-01-01T00-00-00.000Z", std::nullopt},   // no save's name
        {"x.0000000.2000-01-01T00-00-00.000Z", std::nullopt},   // seven digits
        {"x.0000000A.2000-01-01T00-00-00.000Z", std::nullopt},  // not as this editor writes hex
        {"x.00000000.2000-01-01T00:00:00.000Z", std::nullopt},
        {"x.00000000.2000-01-01T00-00-00.000Z-", std::nullopt},
        {"x.00000000.2000-01-01T00-00-00.000Z-123456", std::nullopt},
        {"x.00000000.2000-01-01T00-00-00.000Z.old", std::nullopt},
        {"x.00000000-2000-01-01T00-00-00.000Z", std::nullopt},
        {"game.sav.2026-01-01T00-00-00.000Z", std::nullopt},  // no digits
    };
    for (const auto& one : cases) {
        const std::optional<BackupName> parts = ParseBackupName(one.file);
        ASSERT_EQ(parts.has_value(), one.parts.has_value()) << one.file;
        if (!parts)
            continue;
        EXPECT_EQ(parts->save, one.parts->save) << one.file;
        EXPECT_EQ(parts->pathDigits, one.parts->pathDigits) << one.file;
        EXPECT_EQ(parts->time, one.parts->time) << one.file;
        EXPECT_EQ(parts->counter, one.parts->counter) << one.file;
    }
    EXPECT_EQ(ParseBackupName(NewBackupName("g.00000000", made, 1))->madeAt(),
              std::chrono::floor<std::chrono::milliseconds>(made));
    EXPECT_EQ(BackupTimeOf(NewBackupName("g.00000000", made, 3)), "2026-12-15T05:50:12.345Z");
    EXPECT_EQ(BackupTimeOf("g.00000000.bak"), "");
}

// A backup folder as version 0.30 left it: twenty backups of game.sav named with its own digits
// of the save's path, and one of another save of that name. They are the save's backups still:
// listed, restored and, as new backups are made under this version's names, pruned.
TEST(BackupNames, ThoseVersion030MadeAreFoundRestoredAndPruned)
{
    ScratchFolder folder;
    const std::string save = folder.file("game.sav");
    const std::string backups = folder.file("backups");
    const std::string prefix030 = "game.sav." + PathDigitsOf030(disk::FullPath(save));
    const auto inBackups = [&](const std::string& name) {
        return disk::TextOf(disk::PathOf(backups) / disk::PathOf(name));  // as BackupsOf spells it
    };
    fs::create_directory(backups);
    std::vector<std::string> made030;
    for (int day = 1; day <= 20; ++day) {
        made030.push_back(
            inBackups(prefix030 + ".2026-11-" + (day < 10 ? "0" : "") + std::to_string(day) + "T00-00-00.000Z"));
        WriteFile(made030.back(), RandomBytes(100, static_cast<unsigned>(day)));
    }
    const std::string elsewhere = inBackups(
        "game.sav." + PathDigitsOf030(disk::FullPath(folder.file("elsewhere/game.sav"))) + ".2026-11-01T00-00-00.000Z");
    WriteFile(elsewhere, {});
    WriteFile(save, RandomBytes(100, 99));

    EXPECT_EQ(BackupsOf(backups, save), made030);
    EXPECT_EQ(BackupTimeOf(fs::path(made030[4]).filename().string()), "2026-11-05T00:00:00.000Z");

    // Restoring the oldest backs the save up under this version's name, and the oldest 0.30
    // backup, now one too many, is pruned.
    const SaveResult restored = RestoreBackup(made030[0], save, backups);
    ASSERT_EQ(restored.outcome, SaveOutcome::Written);
    EXPECT_EQ(ReadFile(save), RandomBytes(100, 1));
    EXPECT_EQ(fs::path(restored.backup).filename().string().substr(0, 18),
              "game.sav." + PathDigits(TruePath(save)) + ".");
    EXPECT_EQ(ReadFile(restored.backup), RandomBytes(100, 99));
    const std::vector<std::string> kept = BackupsOf(backups, save);
    ASSERT_EQ(kept.size(), kBackupsKept);
    EXPECT_EQ(kept.front(), made030[1]);
    EXPECT_EQ(kept.back(), restored.backup);
    EXPECT_FALSE(fs::exists(made030[0]));
    EXPECT_TRUE(fs::exists(elsewhere)) << "another save's backup stays";
}

}  // namespace
