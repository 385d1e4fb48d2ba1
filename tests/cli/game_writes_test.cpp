// o3save set while the game writes the save: it writes only over a whole save, backs up only a
// whole save, and never puts an older copy over the game's newer one.
#include "game_writes.h"
#include "backup_store.h"
#include "file_error.h"
#include "run_o3save.h"
#include "set_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRomeCulture = kRome - 148;

Bytes WithCulture(Bytes save, std::uint32_t culture)
{
    PutLittleEndian(save, kRomeCulture, culture, 4);
    return save;
}

// The backup folder of a run in this process: XDG_DATA_HOME, as o3save takes it.
class DataHome {
public:
    explicit DataHome(const std::string& folder) { ::setenv("XDG_DATA_HOME", folder.c_str(), 1); }
    ~DataHome() { ::unsetenv("XDG_DATA_HOME"); }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
};

class SetWhileTheGameWrites : public testing::TestWithParam<GameWrites> {};

TEST_P(SetWhileTheGameWrites, WritesAndBacksUpOnlyWholeSaves)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("saves"));
    const DataHome data(folder.file("data"));
    Game game(GetParam(), folder.file("saves/game.sav"));
    game.advance(0ms);
    SetRequest request;
    request.file = game.save();
    request.cities = {{"0", {{Culture, 5}}}};
    request.settle = game.policy();
    std::ostringstream out;

    std::string refusal;
    try {
        RunSet(request, out);
    } catch (const FileError& error) {
        refusal = error.what();
    }
    game.finish();

    for (const std::string& backup : BackupsOf(folder.file("data/o3edit/backups"), game.save()))
        EXPECT_TRUE(GetParam().whole(ReadFile(backup))) << "a backup of " << ReadFile(backup).size() << " bytes";
    const Bytes onDisk = ReadFile(game.save());
    if (refusal.empty())
        EXPECT_TRUE(onDisk == GetParam().after || onDisk == WithCulture(GetParam().after, 5)) << out.str();
    else
        EXPECT_TRUE(onDisk == GetParam().after) << refusal;
}

INSTANTIATE_TEST_SUITE_P(GameWrites, SetWhileTheGameWrites, testing::ValuesIn(TheGamesWaysOfWriting()),
                         [](const testing::TestParamInfo<GameWrites>& info) { return info.param.name; });

TEST(SetWhileTheGameWrites, AFileThatNeverSettlesIsRefusedWithNothingChanged)
{
    ScratchFolder folder;
    const DataHome data(folder.file("data"));
    GameWrites endless("Endless", SaveOfTurn(140), SaveOfTurn(140));
    for (int second = 0; second < 60; ++second)
        endless.steps.emplace_back(milliseconds(1000 * second), [](const GameDisk& d) {
            const Bytes save = SaveOfTurn(140);
            d.write(d.save, save, 0, save.size());
        });
    Game game(endless, folder.file("game.sav"));
    game.advance(0ms);
    SetRequest request;
    request.file = game.save();
    request.turn = 141;
    request.settle = game.policy();
    std::ostringstream out;

    try {
        RunSet(request, out);
        FAIL() << "set wrote a file that is being written";
    } catch (const FileBeingWritten& error) {
        EXPECT_EQ(error.path(), game.save());
        EXPECT_NE(std::string(error.what()).find("nothing was changed"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(game.save()), SaveOfTurn(140));
    EXPECT_FALSE(std::filesystem::exists(folder.file("data")));
}

// The game rewrites its 32 KiB save of 30 cities in place, 1 KiB at a time, while the real
// o3save set runs with its own settle time. The pauses of 40 ms keep the game writing for longer
// than o3save takes to start, even under the sanitizers on a busy machine.
TEST(SetWhileTheGameWrites, TheRealO3saveWaitsForTheWholeSave)
{
    ScratchFolder folder;
    const std::string save = folder.file("g.sav");
    Bytes game = RandomBytes(32 * 1024, 5);
    for (std::size_t city = 0; city < 30; ++city)
        PutCity(game, 2000 + 1000 * city, "City" + std::to_string(city));
    PutLittleEndian(game, kTurnAt, 141, 2);
    PutLittleEndian(game, kAdvanceCountAt, 0, 4);
    WriteFile(save, RandomBytes(32 * 1024, 6));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = ::open(save.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        for (std::size_t chunk = 0; fd >= 0 && chunk < 32; ++chunk) {
            if (::write(fd, game.data() + 1024 * chunk, 1024) != 1024)
                _exit(1);
            if (chunk == 0 && ::write(ready[1], "x", 1) != 1)
                _exit(1);
            ::usleep(40000);
        }
        _exit(fd >= 0 && ::close(fd) == 0 ? 0 : 1);
    }
    char started = 0;
    ASSERT_EQ(::read(ready[0], &started, 1), 1);

    // With the settle time of a player's o3save.
    const O3saveRun set = RunO3save(
        O3saveSpawn{{"set", save, "--city", "0", "--culture", "5"},
                    folder.file("data"),
                    folder.path().string(),
                    {},
                    {"O3EDIT_SETTLE_MS="},
                    OutputTo::File});
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("wrote"), std::string::npos) << set.out;
    Bytes edited = game;
    PutLittleEndian(edited, 2000 - 148, 5, 4);
    const Bytes written = ReadFile(save);
    EXPECT_EQ(written.size(), game.size());
    EXPECT_TRUE(written == edited);
    const std::vector<std::string> backups = BackupsOf(folder.file("data/o3edit/backups"), save);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(ReadFile(backups[0]) == game) << "the backup holds " << ReadFile(backups[0]).size() << " bytes";
}

}  // namespace
