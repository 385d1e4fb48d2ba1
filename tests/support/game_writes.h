// The game writing its save the ways games do, on a clock of the test's own: one table of ways
// that the tests of every face run (the file layer, o3save set, the window's watcher).
//
// The game's clock runs an hour ahead of the system's: the change times the system gives files
// (which no program can set) are then always older than the game's writes, whose modification
// times the game sets on its own clock. So whether a file has settled depends on this clock
// alone, and a busy machine changes nothing.
#pragma once

#include "settle_policy.h"
#include "two_city_save.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using GameClock = std::chrono::system_clock;
using std::chrono::milliseconds;

// Where the game writes, and when by its clock.
struct GameDisk {
    std::string save;
    GameClock::time_point now;
    bool wholeSeconds = false;  // gives its files whole-second times, as FAT and ext3 do

    std::string folder() const { return std::filesystem::path(save).parent_path().string(); }

    // Gives path the game's time as its modification time.
    void stamp(const std::string& path) const
    {
        auto since = now.time_since_epoch();
        if (wholeSeconds)
            since = std::chrono::floor<std::chrono::seconds>(since);
        const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(seconds.count()),
                                    static_cast<long>(std::chrono::nanoseconds(since - seconds).count())}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // Writes bytes [from, to) of save at their offsets into path, which is truncated first if so
    // told, as a game that writes in place does.
    void write(const std::string& path, const Bytes& bytes, std::size_t from, std::size_t to,
               bool truncate = false) const
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
        if (fd < 0 || ::pwrite(fd, bytes.data() + from, to - from, static_cast<off_t>(from)) < 0 || ::close(fd) != 0)
            throw std::runtime_error("the game cannot write " + path);
        stamp(path);
    }

    void cut(const std::string& path, std::size_t size) const
    {
        if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
            throw std::runtime_error("the game cannot cut " + path);
        stamp(path);
    }
};

using GameStep = std::pair<milliseconds, std::function<void(const GameDisk&)>>;

// One way of writing: the save on disk before, the game's steps (each at its time since the
// game began), and the whole save on disk after.
struct GameWrites {
    GameWrites() = default;
    GameWrites(const char* name, Bytes before, Bytes after, std::vector<GameStep> steps = {}, bool wholeSeconds = false,
               std::vector<Bytes> between = {})
        : name(name),
          before(std::move(before)),
          after(std::move(after)),
          steps(std::move(steps)),
          wholeSeconds(wholeSeconds),
          between(std::move(between))
    {
    }

    const char* name = "";
    Bytes before;
    Bytes after;
    std::vector<GameStep> steps;
    bool wholeSeconds = false;
    std::vector<Bytes> between;  // other whole saves the game writes on the way

    // Whether bytes are one of the game's whole saves.
    bool whole(const Bytes& bytes) const
    {
        return bytes == before || bytes == after || std::find(between.begin(), between.end(), bytes) != between.end();
    }
};

// The two-city save in turn, padded with noise to size bytes.
inline Bytes SaveOfTurn(std::uint16_t turn, std::size_t size = 3000)
{
    Bytes save = TwoCitySave("Troy");
    PutLittleEndian(save, kTurnAt, turn, 2);
    const Bytes padding = RandomBytes(size - save.size(), turn);
    save.insert(save.end(), padding.begin(), padding.end());
    return save;
}

// The settle time of the table: every pause of the game is shorter.
inline constexpr milliseconds kGameSettle{2000};

inline std::vector<GameWrites> TheGamesWaysOfWriting()
{
    const Bytes before = SaveOfTurn(140);
    const Bytes after = SaveOfTurn(200);
    const Bytes second = SaveOfTurn(201);
    const std::string temporary = "game.sav.tmp";
    return {
        {"InPlaceInChunksWithPausesOfUpToASecond",
         before,
         after,
         {{milliseconds(0), [after](const GameDisk& d) { d.write(d.save, after, 0, 1000, true); }},
          {milliseconds(300), [after](const GameDisk& d) { d.write(d.save, after, 1000, 2000); }},
          {milliseconds(1300), [after](const GameDisk& d) { d.write(d.save, after, 2000, 2500); }},
          {milliseconds(2300), [after](const GameDisk& d) { d.write(d.save, after, 2500, 3000); }}}},
        {"CutThenWrittenWhole",
         before,
         after,
         {{milliseconds(0), [](const GameDisk& d) { d.cut(d.save, 0); }},
          {milliseconds(900), [after](const GameDisk& d) { d.write(d.save, after, 0, after.size()); }}}},
        {"WrittenBesideAndRenamedOver",
         before,
         after,
         {{milliseconds(0),
           [after, temporary](const GameDisk& d) { d.write(d.folder() + "/" + temporary, after, 0, 1500, true); }},
          {milliseconds(600),
           [after, temporary](const GameDisk& d) { d.write(d.folder() + "/" + temporary, after, 1500, 3000); }},
          {milliseconds(1000),
           [temporary](const GameDisk& d) { std::filesystem::rename(d.folder() + "/" + temporary, d.save); }}}},
        {"FolderDeletedAndMadeAgain",
         before,
         after,
         {{milliseconds(0), [after](const GameDisk& d) { d.write(d.save, after, 0, 1000, true); }},
          {milliseconds(300), [](const GameDisk& d) { std::filesystem::remove_all(d.folder()); }},
          {milliseconds(800), [](const GameDisk& d) { std::filesystem::create_directory(d.folder()); }},
          {milliseconds(1100), [after](const GameDisk& d) { d.write(d.save, after, 0, 2000, true); }},
          {milliseconds(1900), [after](const GameDisk& d) { d.write(d.save, after, 2000, 3000); }}}},
        {"TwoSameSizeSavesInOneSecondWithWholeSecondTimes",
         before,
         second,
         {{milliseconds(0), [after](const GameDisk& d) { d.write(d.save, after, 0, after.size()); }},
          {milliseconds(400), [second](const GameDisk& d) { d.write(d.save, second, 0, second.size()); }}},
         true,
         {after}},
        {"Shrinks",
         SaveOfTurn(140, 4000),
         after,
         {{milliseconds(0), [after](const GameDisk& d) { d.write(d.save, after, 0, after.size()); }},
          {milliseconds(700), [](const GameDisk& d) { d.cut(d.save, 3000); }}}},
    };
}

// Plays one way of writing against a reader that takes the game's clock as its own: the steps
// are taken as the clock passes their times.
class Game {
public:
    Game(GameWrites writes, std::string save) : writes_(std::move(writes))
    {
        disk_.save = std::move(save);
        disk_.wholeSeconds = writes_.wholeSeconds;
        // A whole second, so that whole-second times of the game's first second stay in it.
        disk_.now = std::chrono::floor<std::chrono::seconds>(GameClock::now()) + std::chrono::hours(1);
        start_ = disk_.now;
        WriteFile(disk_.save, writes_.before);  // long quiet: the system's own time
    }

    const GameWrites& writes() const { return writes_; }
    const std::string& save() const { return disk_.save; }
    GameClock::time_point now() const { return disk_.now; }

    // Moves the clock on by time, taking the steps due.
    void advance(milliseconds time)
    {
        disk_.now += time;
        while (next_ < writes_.steps.size() && start_ + writes_.steps[next_].first <= disk_.now)
            writes_.steps[next_++].second(disk_);
    }

    // Takes every step left.
    void finish()
    {
        while (!finished())
            advance(milliseconds(100));
    }

    bool finished() const { return next_ == writes_.steps.size(); }

    // A policy on this clock. A reader that ticks moves it on a millisecond at each look, so
    // that the game goes on writing between its reads, as it would while a read takes time.
    SettlePolicy policy(bool ticks = true)
    {
        SettlePolicy policy;
        policy.settle = kGameSettle;
        policy.bound = milliseconds(20000);
        policy.recheck = milliseconds(10);
        policy.now = [this, ticks] {
            if (ticks)
                advance(milliseconds(1));
            return disk_.now;
        };
        policy.sleep = [this](milliseconds time) { advance(time); };
        return policy;
    }

private:
    GameWrites writes_;
    GameDisk disk_;
    GameClock::time_point start_;
    std::size_t next_ = 0;
};
