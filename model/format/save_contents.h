// A save image made the loaded save: what a Load derives from the bytes, wherever they came from.
#pragma once

#include "editor_state.h"

#include <string>

// A state for a Load into state: empty but for what every Load keeps (LastDir, the selected
// player and the settle policy).
EditorState StateForLoad(const EditorState& state);

// Makes loaded, a Load into a state of its own (made on another thread, say, while no one used
// it), the Load of state: state keeps what every Load keeps, the rest is loaded's, as if the Load
// had been into state.
void TakeLoad(EditorState& state, EditorState loaded);

// Picks the image's layout, reads the turn and year, advances and cities of the image in loaded
// and shows city 0. Throws
// FileError where a field lies outside the image.
void ReadSaveContents(EditorState& loaded);

// The same Load for bytes already read from path (or made in memory, named path): all or nothing,
// as LoadSaveGame. DiskStamp gets the image's size and hash, and no file or time.
void LoadSaveImage(EditorState& state, ImageBytes bytes, const std::string& path);
