/*
 * Loads into a fresh state and moves it over the caller's only as the last step, so a throw on the
 * way leaves the caller's state as it was.
 */
#include "save_contents.h"

#include "advances.h"
#include "calendar.h"
#include "cities.h"
#include "content_hash.h"

#include <utility>

namespace {

// What every Load keeps of the state it loads into.
void KeepAcrossLoad(const EditorState& state, EditorState& loaded)
{
    loaded.LastDir = state.LastDir;
    loaded.PlayerMask = state.PlayerMask;
    loaded.PlayerMaskInv = state.PlayerMaskInv;
    loaded.Settle = state.Settle;
}

}  // namespace

EditorState StateForLoad(const EditorState& state)
{
    EditorState loaded;
    KeepAcrossLoad(state, loaded);
    return loaded;
}

void TakeLoad(EditorState& state, EditorState loaded)
{
    // Copied again because state may have changed since loaded was made; it must come before the
    // move overwrites state.
    KeepAcrossLoad(state, loaded);
    state = std::move(loaded);
}

void ReadSaveContents(EditorState& loaded)
{
    // Layout comes first, as the city scan takes its tag from it.
    loaded.Layout = LayoutOf(loaded.SaveBuf);
    ReadTurnAndYear(loaded);
    LocateAdvances(loaded);
    LoadAdvances(loaded);
    ScanCities(loaded);
    loaded.CityIdx = 0;
}

void LoadSaveImage(EditorState& state, ImageBytes bytes, const std::string& path)
{
    EditorState loaded = StateForLoad(state);
    // Size and hash are taken while bytes still holds the image, before the move below.
    loaded.DiskStamp.size = static_cast<std::int64_t>(bytes.size());
    loaded.DiskStamp.hash = ContentHash(bytes);
    loaded.FileMode = 0;  // as a read with no file behind it
    loaded.SaveBuf = std::move(bytes);
    loaded.SavePath = path;
    ReadSaveContents(loaded);
    state = std::move(loaded);
}
