#include "save_game.h"

#include "calendar.h"
#include "cities.h"
#include "save_image.h"

#include <cassert>
#include <utility>

void LoadSaveGame(EditorState& state, const std::string& path)
{
    EditorState loaded;
    loaded.LastDir = state.LastDir;
    loaded.PlayerMask = state.PlayerMask;
    loaded.PlayerMaskInv = state.PlayerMaskInv;

    LoadImage(loaded, path);
    ReadTurnAndYear(loaded);
    LocateAdvances(loaded);
    LoadAdvances(loaded);
    ScanCities(loaded);
    loaded.CityIdx = 0;

    state = std::move(loaded);
}

void StoreSaveGame(EditorState& state, const AdvanceFlags& known)
{
    assert(!state.SavePath.empty());
    WriteTurnAndYear(state);
    StoreAdvances(state, known);
    StoreImage(state, state.SavePath);
}
