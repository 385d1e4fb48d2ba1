// What the faces use to protect the player's saves: the backups (their names and their folder)
// and the notice that the file was changed on disk by someone else since this editor last read
// or wrote it. Each has a header of its own; this one gathers them.
#pragma once

#include "backup_names.h"
#include "backup_store.h"
#include "content_hash.h"
#include "disk_change.h"
