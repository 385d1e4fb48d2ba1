/*
 * Lets only a regular file's status pass, throwing one message for a folder and another for other
 * kinds.
 */
#include "disk.h"

#include "file_error.h"

namespace disk {

void RefuseNonRegular(const Status& status, const std::string& path)
{
    if (status.kind == Kind::Folder)
        throw FileError("This is a folder, not a file", path);
    if (status.kind != Kind::File)
        throw FileError("This is a device or a pipe, not a save file", path);
}

}  // namespace disk
