// The stable read: a save the game is writing is read only once it is whole, whichever way the
// game writes it; a quiet file is read at once; a file that never settles is refused.
#include "stable_read.h"
#include "advances.h"
#include "file_error.h"
#include "game_writes.h"
#include "save_game.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The folder is declared before the game because members are built in declaration order: the
// game's path is made from the folder, and the folder is destroyed after the game.
struct Played {
    ScratchFolder folder;
    Game game;

    explicit Played(const GameWrites& writes) : game(writes, (MadeFolder(folder) / "game.sav").string())
    {
        game.advance(0ms);  // the game has begun to write when the reader comes
    }

    // Runs inside the initializer list of game, so the saves folder exists before the game is
    // given a path in it. It is static because the object is not yet fully built then.
    static std::filesystem::path MadeFolder(const ScratchFolder& folder)
    {
        std::filesystem::create_directory(folder.path() / "saves");
        return folder.path() / "saves";
    }
};

class GameWritesTheSave : public testing::TestWithParam<GameWrites> {};

TEST_P(GameWritesTheSave, ALoadTakesOnlyAWholeSave)
{
    Played played(GetParam());
    EditorState state;
    // The load has to run on the game's own policy, so this is set before LoadSaveGame.
    state.Settle = played.game.policy();
    SelectPlayer(state, kDefaultPlayer);

    LoadSaveGame(state, played.game.save());

    EXPECT_TRUE(GetParam().whole(state.SaveBuf)) << SaveSize(state) << " bytes, turn " << state.LoadedTurn;
    // The load may return before the game has made its last write, so the final bytes are compared
    // only after finish. This also shows that reading did not disturb the game's writing.
    played.game.finish();
    EXPECT_EQ(ReadFile(played.game.save()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(StableRead, GameWritesTheSave, testing::ValuesIn(TheGamesWaysOfWriting()),
                         [](const testing::TestParamInfo<GameWrites>& info) { return info.param.name; });

// A policy on a clock that stands still and a wait that fails the test.
SettlePolicy NeverWaits(GameClock::time_point now)
{
    // The time is captured by value, so every call gives the same answer. ADD_FAILURE marks the
    // test as failed but lets the load go on.
    SettlePolicy policy;
    policy.now = [now] { return now; };
    policy.sleep = [](milliseconds) { ADD_FAILURE() << "waited for a quiet file"; };
    return policy;
}

TEST(StableRead, AFileQuietForTheSettleTimeIsReadAtOnce)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, SaveOfTurn(140));
    EditorState state;
    // The clock is read after the file is written and set one second beyond kGameSettle, so the
    // file already counts as quiet at the first look.
    state.Settle = NeverWaits(GameClock::now() + kGameSettle + 1s);

    LoadSaveGame(state, path);

    EXPECT_EQ(state.LoadedTurn, 140);
}

TEST(StableRead, AFileThatNeverSettlesIsRefusedAndTheLoadedSaveStays)
{
    ScratchFolder folder;
    GameWrites endless("Endless", SaveOfTurn(140), SaveOfTurn(200));
    // Sixty full rewrites, at 0, 1000, up to 59000 ms, hold turns 200 to 259, so each differs from
    // the one before. The lambda copies the bytes because turn ends with each pass of the loop.
    for (int second = 0; second < 60; ++second) {
        const Bytes turn = SaveOfTurn(static_cast<std::uint16_t>(200 + second));
        endless.steps.emplace_back(milliseconds(1000 * second), [turn](const GameDisk& d) {
            d.write(d.save, turn, 0, turn.size());
        });
    }
    WriteFile(folder.file("other.sav"), SaveOfTurn(150));
    Game game(endless, folder.file("game.sav"));
    EditorState state;
    state.Settle = game.policy();
    // Turn 150 occurs in no version of game.sav, so finding it at the end proves the refused load
    // left the state alone.
    LoadSaveGame(state, folder.file("other.sav"));
    game.advance(0ms);
    const GameClock::time_point began = game.now();

    try {
        LoadSaveGame(state, game.save());
        FAIL() << "a file written all the time was read";
    } catch (const FileBeingWritten& error) {
        EXPECT_EQ(error.path(), game.save());
        EXPECT_NE(std::string(error.what()).find("is being written by another program"), std::string::npos);
    }
    EXPECT_EQ(state.LoadedTurn, 150);
    EXPECT_LE(game.now() - began, 21s);  // the bound, not the minute the game writes
}

TEST(StableRead, AFileDatedInTheFutureIsReadOnceSeenUnchangedForTheSettleTime)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, SaveOfTurn(140));
    // This game has no steps and a path of its own; it only supplies the clock and the policy.
    Game game(GameWrites("Nothing", {}, {}), folder.file("unused.sav"));
    GameDisk future{path, game.now() + 24h};
    future.stamp(path);
    SettlePolicy policy = game.policy();
    int waits = 0;
    // Counts the waits and still moves the game's time on by the time asked.
    policy.sleep = [&](milliseconds time) {
        ++waits;
        game.advance(time);
    };

    const FileRead read = StableRead(path, policy, [&] { return ReadSaveFile(path, Access::ReadOnly); });

    EXPECT_EQ(read.bytes, SaveOfTurn(140));
    EXPECT_EQ(waits, 1);
}

TEST(StableRead, WholeSecondTimesTellVersionsApartByTheirContent)
{
    // Both times are exactly 10 s in nanoseconds, with no fraction, so the hash has to decide: 7
    // against 8 is another version.
    const FileStamp whole{1, 2, 3000, 10'000'000'000, 10'000'000'000, 7};
    FileStamp rewritten = whole;
    rewritten.hash = 8;
    EXPECT_FALSE(SameVersion(whole, rewritten));
    EXPECT_TRUE(SameVersion(whole, whole));

    FileStamp precise = whole;
    // One time now ends in a fraction, 10'000'000'001 ns, which is enough for the differing hash
    // to be ignored.
    precise.changedNs += 1;
    FileStamp preciseRewritten = precise;
    preciseRewritten.hash = 8;
    EXPECT_TRUE(SameVersion(precise, preciseRewritten));  // the times tell, the bytes are not compared
    // Equal times and hash do not make two files the same version when the file id differs.
    FileStamp otherFile = precise;
    otherFile.fileId = 3;
    EXPECT_FALSE(SameVersion(precise, otherFile));
}

}  // namespace
