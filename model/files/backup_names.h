// How a backup is named and how a name is read back, in this one place:
// "<save's file name>.<8 hex digits of its path>.<UTC time>[-<n>]". The digits are ContentHash's
// of the save's TruePath; version 0.30 wrote digits of a hash of its own, and those names are
// still read as the same save's.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// A backup's file name in its parts.
struct BackupName {
    std::string save;        // the save's file name, as cut
    std::string pathDigits;  // the 8 hex digits
    std::string time;        // "2026-12-15T05-50-12.345Z"
    int counter = 1;         // n of the "-n" that follows a time already taken, else 1

    // The time in the name, to the millisecond.
    std::chrono::sys_time<std::chrono::milliseconds> madeAt() const;
};

// The parts of a backup's file name; nothing for another file.
std::optional<BackupName> ParseBackupName(const std::string& file);

// "1a2b3c4d": the low 32 bits of ContentHash of path, which tell two folders' saves of one name apart.
std::string PathDigits(std::string_view path);

// The digits that version 0.30 put in its backups' names for path, of a hash of its own. Kept
// only to find the backups it named; nothing new is named with them.
std::string PathDigitsOf030(std::string_view path);

// A time in UTC to the millisecond, "2026-12-15T05:50:12.345Z" with clockSeparator ':'. A backup's
// name carries it with '-', which sorts in time order and which no file system minds.
std::string UtcTimeText(std::chrono::system_clock::time_point time, char clockSeparator);

// The time a backup was made, "2026-12-15T05:50:12.345Z", from its file name; "" for another file.
std::string BackupTimeOf(const std::string& name);

// The save's full path with its links resolved, the last one too where its target is gone, as the
// file system spells it (on Windows in its true letter case): a save reached through a link is the
// file the link names, even once that file was deleted.
std::string TruePath(const std::string& savePath);

// "<save's file name>.<8 hex digits>", how every new backup of the save at savePath begins: its
// file name (cut to leave room for the rest) and the PathDigits of its TruePath, so that two
// folders' "game.sav" never share backups.
std::string BackupPrefix(const std::string& savePath);

// The file name of a new backup of the save whose BackupPrefix is prefix, made at time, the
// counter-th to take that time.
std::string NewBackupName(const std::string& prefix, std::chrono::system_clock::time_point time, int counter);

// Which backup names are those of one save: its TruePath's, its path as given made full (how
// versions up to 0.30 keyed it), and, for a save that is gone, the spelling it had; each with the
// digits of this version or of 0.30.
class BackupsNamedFor {
public:
    explicit BackupsNamedFor(const std::string& savePath);

    bool operator()(const BackupName& name) const;

private:
    std::string truePath_;
    std::string fileName_;     // of the TruePath
    std::string cutName_;      // as a backup's name holds it
    std::string asGiven_;      // the path as given, made full
    std::string asGivenName_;  // its file name, as a backup's name holds it
};
