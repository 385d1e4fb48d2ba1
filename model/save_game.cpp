#include "save_game.h"

#include "calendar.h"
#include "cities.h"
#include "protect.h"
#include "save_image.h"

#include <cassert>
#include <utility>

void LoadSaveGame(EditorState& state, const std::string& path, Access access)
{
    EditorState loaded;
    loaded.LastDir = state.LastDir;
    loaded.PlayerMask = state.PlayerMask;
    loaded.PlayerMaskInv = state.PlayerMaskInv;

    LoadImage(loaded, path, access);
    ReadTurnAndYear(loaded);
    LocateAdvances(loaded);
    LoadAdvances(loaded);
    ScanCities(loaded);
    loaded.CityIdx = 0;
    loaded.DiskStamp.hash = ContentHash(loaded.SaveBuf);

    state = std::move(loaded);
}

std::string StoreSaveGame(EditorState& state, const AdvanceFlags& known, const std::string& backupFolder)
{
    assert(!state.SavePath.empty());
    std::string backup;
    if (!backupFolder.empty()) {
        const DiskChange change = CheckDisk(state);
        if (change == DiskChange::Changed || (change == DiskChange::None && !state.BackupMade)) {
            backup = BackUp(state, backupFolder, std::chrono::system_clock::now());
            state.BackupMade = true;
        }
    }
    WriteTurnAndYear(state);
    StoreAdvances(state, known);
    StoreImage(state, state.SavePath);
    RenewDiskStamp(state);
    return backup;
}
