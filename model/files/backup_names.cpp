#include "backup_names.h"

#include "backup_folder.h"
#include "content_hash.h"
#include "disk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTimeShape = "dddd-dd-ddTdd-dd-dd.dddZ";
constexpr std::size_t kDigits = 8;

// Room in a file name (255 bytes on the usual systems) for what follows the save's name.
constexpr std::size_t kBackupNameBytes = 200;

// Symbolic links a path may lead through before it counts as a loop, as Linux allows.
constexpr int kLinkHops = 40;

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether text has the shape of a backup's time, 'd' standing for a digit.
bool IsTime(std::string_view text)
{
    if (text.size() != kTimeShape.size())
        return false;
    for (std::size_t i = 0; i < kTimeShape.size(); ++i) {
        if (kTimeShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kTimeShape[i])
            return false;
    }
    return true;
}

// The counter of a name's end, "" for 1 or "-<n>" of up to five digits; nothing for another end.
std::optional<int> ParseCounter(std::string_view rest)
{
    if (rest.empty())
        return 1;
    if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' || !std::all_of(rest.begin() + 1, rest.end(), IsDigit))
        return std::nullopt;
    return std::stoi(std::string(rest.substr(1)));
}

// name cut to at most bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string DigitsText(std::uint64_t hash)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(hash & 0xFFFFFFFFU));
    return digits;
}

// The hash of version 0.30's backup names: four lanes of multiply and shift.
std::uint64_t Hash030(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        return hash ^ (hash >> 32);
    };
    std::array<std::uint64_t, 4> lanes{bytes.size(), 1, 2, 3};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i + 8 * lane, 8);
            lanes[lane] = mix(lanes[lane], word);
        }
    }
    std::uint64_t hash = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
    for (; i < bytes.size(); ++i)
        hash = mix(hash, bytes[i]);
    return hash;
}

// The cut file name of a full path, as a backup's name begins.
std::string CutFileName(const std::string& fullPath)
{
    return CutName(disk::TextOf(disk::PathOf(fullPath).filename()), kBackupNameBytes);
}

// Whether digits are those of path, as this version or 0.30 wrote them.
bool AreDigitsOf(const std::string& digits, const std::string& path)
{
    return digits == PathDigits(path) || digits == PathDigitsOf030(path);
}

}  // namespace

std::chrono::sys_time<std::chrono::milliseconds> BackupName::madeAt() const
{
    const auto number = [&](std::size_t at, std::size_t digits) { return std::stoi(time.substr(at, digits)); };
    using namespace std::chrono;
    const year_month_day date{year(number(0, 4)), month(static_cast<unsigned>(number(5, 2))),
                              day(static_cast<unsigned>(number(8, 2)))};
    return sys_days(date) + hours(number(11, 2)) + minutes(number(14, 2)) + seconds(number(17, 2)) +
           milliseconds(number(20, 3));
}

std::optional<BackupName> ParseBackupName(const std::string& file)
{
    // Read from the end: only the counter's digits follow the time's 'Z', and the save's own name
    // may hold anything.
    const std::size_t timeEnd = file.rfind('Z');
    if (timeEnd == std::string::npos || timeEnd + 1 < kTimeShape.size() + kDigits + 3)
        return std::nullopt;
    const std::size_t timeAt = timeEnd + 1 - kTimeShape.size();
    const std::size_t digitsAt = timeAt - 1 - kDigits;
    const std::string_view name(file);
    const std::optional<int> counter = ParseCounter(name.substr(timeEnd + 1));
    if (!counter || !IsTime(name.substr(timeAt, kTimeShape.size())) || file[timeAt - 1] != '.' ||
        file[digitsAt - 1] != '.' ||
        !std::all_of(file.begin() + static_cast<std::ptrdiff_t>(digitsAt),
                     file.begin() + static_cast<std::ptrdiff_t>(timeAt - 1),
                     [](char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return BackupName{file.substr(0, digitsAt - 1), file.substr(digitsAt, kDigits),
                      file.substr(timeAt, kTimeShape.size()), *counter};
}

std::string PathDigits(std::string_view path)
{
    return DigitsText(ContentHash(path));
}

std::string PathDigitsOf030(std::string_view path)
{
    return DigitsText(Hash030({reinterpret_cast<const std::uint8_t*>(path.data()), path.size()}));
}

std::string UtcTimeText(std::chrono::system_clock::time_point time, char clockSeparator)
{
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date(day);
    const hh_mm_ss clock(millis - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d%c%02d%c%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), clockSeparator, static_cast<int>(clock.minutes().count()),
                  clockSeparator, static_cast<int>(clock.seconds().count()),
                  static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string BackupTimeOf(const std::string& name)
{
    const std::optional<BackupName> parts = ParseBackupName(name);
    if (!parts)
        return {};
    std::string time = parts->time;
    time[13] = time[16] = ':';  // the colons a file name avoids, put back
    return time;
}

std::string TruePath(const std::string& savePath)
{
    fs::path path = disk::PathOf(disk::FullPath(savePath));
    for (int hop = 0; hop < kLinkHops; ++hop) {
        const std::optional<std::string> target = disk::LinkTargetAt(disk::TextOf(path));
        if (!target || target->empty())
            break;
        const fs::path next = path.parent_path() / disk::PathOf(*target);
        const fs::path name = next.filename();
        path = name.empty() || name == "." || name == ".."
                   ? disk::PathOf(disk::FullPath(disk::TextOf(next)))
                   : disk::PathOf(disk::FullPath(disk::TextOf(next.parent_path()))) / name;
    }
    return disk::TrueCase(disk::TextOf(path));
}

std::string BackupPrefix(const std::string& savePath)
{
    const std::string path = TruePath(savePath);
    return CutFileName(path) + "." + PathDigits(path);
}

std::string NewBackupName(const std::string& prefix, std::chrono::system_clock::time_point time, int counter)
{
    std::string name = prefix + "." + UtcTimeText(time, '-');
    if (counter != 1)
        name.append("-").append(std::to_string(counter));  // not "-" + ...: GCC 12 warns falsely (-Wrestrict)
    return name;
}

BackupsNamedFor::BackupsNamedFor(const std::string& savePath)
    : truePath_(TruePath(savePath)),
      fileName_(disk::TextOf(disk::PathOf(truePath_).filename())),
      cutName_(CutName(fileName_, kBackupNameBytes)),
      asGiven_(disk::FullPath(savePath)),
      asGivenName_(CutFileName(asGiven_))
{
}

bool BackupsNamedFor::operator()(const BackupName& name) const
{
    if (name.save == asGivenName_ && AreDigitsOf(name.pathDigits, asGiven_))
        return true;
    if (!disk::SameName(name.save, cutName_))
        return false;
    // A save that is gone is spelled as given; its backups keep the spelling it had.
    return AreDigitsOf(name.pathDigits, truePath_) ||
           (cutName_ == fileName_ &&
            AreDigitsOf(name.pathDigits,
                        disk::TextOf(disk::PathOf(truePath_).parent_path() / disk::PathOf(name.save))));
}
