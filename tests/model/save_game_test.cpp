/*
 * Tests loading a save into an EditorState and storing it again. Most tests build an image, write
 * it to a scratch folder and load it, then compare the state or the file with what went in. The
 * same image is also loaded straight from memory, and a load made in a separate state is handed
 * over with TakeLoad; both must end up like an ordinary load. The damaged files at the end must be
 * refused without touching the state that was there before.
 */
#include "save_game.h"
#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "file_error.h"
#include "fixture_layout.h"
#include "pending_changes.h"
#include "save_contents.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

// A save with turn 600, a table behind a count of 5, and two cities.
Bytes SaveWithCities(unsigned seed)
{
    // The same seed gives the same bytes, so a test can tell its files apart by seed and still
    // repeat its run exactly.
    Bytes image = RandomBytes(5000, seed);
    PutLittleEndian(image, kTurnAt, 600, 2);
    PutLittleEndian(image, kAdvanceCountAt, 5, 4);
    PutCity(image, 2000, "Rome");
    PutCity(image, 3000, "Carthage");
    return image;
}

EditorState WindowPlayerState()
{
    // A load keeps the player chosen in the state, so the choice is made once here, before the
    // first load.
    EditorState state;
    SelectPlayer(state, kDefaultPlayer);
    return state;
}

TEST(SaveGame, LoadThenSaveRewritesTheFileUnchanged)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    const Bytes content = SaveWithCities(41);
    WriteFile(path, content);

    EditorState state = WindowPlayerState();
    LoadSaveGame(state, path);
    EXPECT_EQ(state.CurTurn, 600);
    // At least two, not exactly two: the random bytes around the cities are not cleared of chance
    // tags.
    EXPECT_GE(CityCount(state), 2u);
    EXPECT_EQ(StoreSaveGame(state, "", {}).outcome, SaveOutcome::NothingToWrite);

    EXPECT_EQ(ReadFile(path), content);
}

TEST(SaveGame, AFileWithoutCitiesLoads)
{
    ScratchFolder folder;
    Bytes content(1500, 0);
    WriteFile(folder.file("empty.sav"), content);

    EditorState state = WindowPlayerState();
    LoadSaveGame(state, folder.file("empty.sav"));
    EXPECT_EQ(CityCount(state), 0u);
    EXPECT_EQ(state.SavePath, folder.file("empty.sav"));
}

TEST(SaveGame, EditsReachTheLoadedFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    WriteFile(path, SaveWithCities(42));
    EditorState state = WindowPlayerState();
    LoadSaveGame(state, path);

    // Setting the turn moves the year with it: turn 141 is year 260, which is why the year is
    // checked below without being set.
    SetTurn(state, 141);
    SetAdvanceKnown(state, 1, true);
    SetAdvanceKnown(state, 2, false);
    EXPECT_EQ(StoreSaveGame(state, "", {}).outcome, SaveOutcome::Written);

    const Bytes saved = ReadFile(path);
    EXPECT_EQ(GetLittleEndian(saved, kTurnAt, 2), 141u);
    EXPECT_EQ(GetLittleEndian(saved, kYearAt, 2), 260u);
    // Each advance has a 32-bit word in which the default player owns the bit of value 2. The
    // other bits are random here, so they are masked out. The first argument, 5, is the count
    // stored in the image.
    EXPECT_EQ(GetLittleEndian(saved, AdvanceWordAt(5, 1), 4) & 2, 2u);
    EXPECT_EQ(GetLittleEndian(saved, AdvanceWordAt(5, 2), 4) & 2, 0u);
}

TEST(SaveGame, AnImageInMemoryLoadsAsTheFileHoldingIt)
{
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    const Bytes content = SaveWithCities(44);
    WriteFile(path, content);
    EditorState fromFile = WindowPlayerState();
    LoadSaveGame(fromFile, path);

    EditorState fromMemory = WindowPlayerState();
    // Set before the load to show that loading an image leaves the folder used last alone.
    fromMemory.LastDir = "/saves";
    LoadSaveImage(fromMemory, content, path);

    EXPECT_EQ(fromMemory.SavePath, path);
    EXPECT_EQ(fromMemory.SaveBuf, content);
    EXPECT_EQ(fromMemory.LastDir, "/saves");
    EXPECT_EQ(fromMemory.PlayerMask, fromFile.PlayerMask);
    EXPECT_EQ(fromMemory.LoadedTurn, 600);
    EXPECT_EQ(fromMemory.CurYear, fromFile.CurYear);
    EXPECT_EQ(fromMemory.AdvBase, fromFile.AdvBase);
    EXPECT_EQ(fromMemory.AdvValue, fromFile.AdvValue);
    EXPECT_EQ(fromMemory.CityPos, fromFile.CityPos);
    EXPECT_EQ(fromMemory.CityLongNameEnds, fromFile.CityLongNameEnds);
    EXPECT_EQ(fromMemory.DiskStamp.size, fromFile.DiskStamp.size);
    EXPECT_EQ(fromMemory.DiskStamp.hash, fromFile.DiskStamp.hash);
}

// A Load made into a state of its own (on another thread, at the window's start) and taken into
// the window's state is the Load the window would have made: what every Load keeps is the
// taker's, the file and all read from it the Load's, and the file loaded before is gone.
TEST(SaveGame, ALoadMadeApartIsTakenAsALoadIntoTheState)
{
    ScratchFolder folder;
    const std::string before = folder.file("before.sav");
    const std::string path = folder.file("game.sav");
    WriteFile(before, SaveWithCities(45));
    WriteFile(path, SaveWithCities(46));
    EditorState direct;
    SelectPlayer(direct, 3);
    direct.LastDir = "/saves";
    direct.Settle.settle = std::chrono::milliseconds(5);
    LoadSaveGame(direct, before);
    SetTurn(direct, 141);
    direct.CityIdx = 1;
    // The copy is taken with all that a load must replace or keep: an unsaved turn, a selected
    // city, a player, a folder and a settle time. From here direct takes the ordinary way and
    // serves as the measure for taker.
    EditorState taker = direct;

    LoadSaveGame(direct, path);
    // Left at its defaults on purpose: no player is selected here, so the masks found in taker
    // afterwards must be its own.
    EditorState apart;
    LoadSaveGame(apart, path);
    TakeLoad(taker, std::move(apart));

    EXPECT_EQ(taker.LastDir, "/saves");
    EXPECT_EQ(taker.PlayerMask, direct.PlayerMask);
    EXPECT_EQ(taker.PlayerMaskInv, direct.PlayerMaskInv);
    EXPECT_EQ(taker.Settle.settle, std::chrono::milliseconds(5));
    EXPECT_EQ(taker.SavePath, path);
    EXPECT_EQ(taker.SaveBuf, direct.SaveBuf);
    EXPECT_TRUE(SameVersion(taker.DiskStamp, direct.DiskStamp));
    EXPECT_EQ(taker.CurTurn, 600);
    EXPECT_EQ(taker.LoadedYear, direct.LoadedYear);
    EXPECT_EQ(taker.AdvValue, direct.AdvValue);
    // Which advances are known depends on both the taker's player mask and the table that came
    // with the new file, so this checks that the two halves fit together.
    EXPECT_EQ(KnownAdvances(taker), KnownAdvances(direct));
    EXPECT_EQ(taker.CityPos, direct.CityPos);
    // The index was 1 in the file before; it starts again at the first city because the list of
    // cities is a new one.
    EXPECT_EQ(taker.CityIdx, 0);
    EXPECT_FALSE(HasUnsavedEdits(taker));
}

struct DamagedFile {
    const char* name;
    // A function rather than the bytes themselves, so the content is built when the test asks for
    // it, once for the file and once for the image in memory.
    std::function<Bytes()> content;
};

class LoadSaveGameRefuses : public testing::TestWithParam<DamagedFile> {};

TEST_P(LoadSaveGameRefuses, AndKeepsThePreviousFileWhole)
{
    ScratchFolder folder;
    WriteFile(folder.file("good.sav"), SaveWithCities(43));
    WriteFile(folder.file("damaged.sav"), GetParam().content());
    EditorState state = WindowPlayerState();
    LoadSaveGame(state, folder.file("good.sav"));
    SetTurn(state, 141);
    state.CityIdx = 1;
    // Copied after the edits, so the comparison covers unsaved work as well as the loaded file.
    const EditorState before = state;

    EXPECT_THROW(LoadSaveGame(state, folder.file("damaged.sav")), FileError);
    // Runs on the state that the first refusal left, so damage done by either way of loading shows
    // in the checks below.
    EXPECT_THROW(LoadSaveImage(state, GetParam().content(), folder.file("damaged.sav")), FileError);

    EXPECT_EQ(state.SavePath, before.SavePath);
    EXPECT_EQ(state.SaveBuf, before.SaveBuf);
    EXPECT_EQ(state.CurTurn, 141);
    EXPECT_EQ(state.LoadedTurn, before.LoadedTurn);
    EXPECT_EQ(state.AdvBase, before.AdvBase);
    EXPECT_EQ(state.AdvValue, before.AdvValue);
    EXPECT_EQ(state.CityPos, before.CityPos);
    EXPECT_EQ(state.CityIdx, 1);
}

// The short files end inside a field: one of the year's two bytes is there, or three of the
// count's four.
INSTANTIATE_TEST_SUITE_P(
    SaveGame, LoadSaveGameRefuses,
    testing::Values(DamagedFile{"Empty", [] { return Bytes{}; }},
                    DamagedFile{"TooShortForTheYear", [] { return Bytes(kYearAt + 1, 0); }},
                    DamagedFile{"TooShortForTheCount", [] { return Bytes(kAdvanceCountAt + 3, 0); }},
                    DamagedFile{"AdvanceTablePastTheEnd",
                                [] {
                                    Bytes image(1500, 0);
                                    // An image of 1500 zero bytes loads when its count is 0, so
                                    // the count of 100 alone is what puts the table past the end.
                                    PutLittleEndian(image, kAdvanceCountAt, 100, 4);
                                    return image;
                                }}),
    [](const testing::TestParamInfo<DamagedFile>& info) { return info.param.name; });

}  // namespace
