// A folder already opened, read on POSIX systems: the one readdir loop of the disk seam.
#pragma once

#include <dirent.h>

#include <functional>
#include <string>
#include <string_view>

namespace disk {

// Calls each with the name of every entry of entries but "." and "..", in the folder's order.
// Throws FileError naming folder where the folder cannot be read to its end.
void EachEntry(DIR* entries, const std::string& folder, const std::function<void(std::string_view)>& each);

}  // namespace disk
