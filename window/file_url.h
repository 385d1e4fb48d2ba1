// Files named by URLs, as a file manager hands them over in a drop or as "file://" on the
// command line.
#pragma once

#include <optional>
#include <string>

class QUrl;

// The path of the file url names, as the model takes paths, when it is a file URL of this
// computer (no host, "localhost" or this computer's name); nothing for any other URL. The
// path's escapes are decoded byte for byte, so a name that is not UTF-8 comes through exactly.
std::optional<std::string> LocalPathOf(const QUrl& url);
