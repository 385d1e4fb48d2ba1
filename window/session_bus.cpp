#include "session_bus.h"

#include <string_view>

namespace {

// Where Debian's libdbus runs dbus-launch from before it searches the path.
constexpr std::string_view kDbusLaunchFolder = "/usr/bin";
// The path execvp searches where PATH is unset.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

std::string InFolder(std::string_view folder, std::string_view name)
{
    // An empty entry of a search path is the working folder, as for execvp.
    std::string path = folder.empty() ? std::string(".") : std::string(folder);
    path += '/';
    path += name;
    return path;
}

}  // namespace

bool SessionBusFindable(const SessionBusClues& clues,
                        const std::function<bool(const std::string& path, bool executable)>& isFile)
{
    if (!clues.address.empty())
        return true;
    if (!clues.runtimeFolder.empty() && isFile(InFolder(clues.runtimeFolder, "bus"), false))
        return true;
    if (isFile(InFolder(kDbusLaunchFolder, "dbus-launch"), true))
        return true;
    std::string_view rest = clues.searchPath.empty() ? kDefaultSearchPath : std::string_view(clues.searchPath);
    for (;;) {
        const std::size_t colon = rest.find(':');
        if (isFile(InFolder(rest.substr(0, colon), "dbus-launch"), true))
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}
