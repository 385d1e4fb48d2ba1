// EditorState: the one record of the editor's state, the loaded save image and everything
// derived from it. Whoever runs the program owns one instance and hands it to every model
// function; nothing in the model keeps state of its own.
#pragma once

#include "save_layout.h"
#include "settle_policy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

inline constexpr int kAdvanceCount = 82;

// Blocks of at least this many bytes start on a boundary of this size: where the system backs
// them with pages this large, a few page faults map a whole image instead of one per 4 KiB.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// An allocator that leaves new bytes as they are: a Load overwrites every byte of a fresh
// image anyway, and zeroing 5 MiB first would cost as much again as the read.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) < kLargePageBytes)
            return std::allocator<T>::allocate(n);
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{kLargePageBytes}));
    }
    void deallocate(T* block, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLargePageBytes)
            std::allocator<T>::deallocate(block, n);
        else
            ::operator delete (block, std::align_val_t{kLargePageBytes});
    }
};

// The bytes of a save image. ImageBytes(n) leaves its n bytes unset: fill them before use.
using ImageBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// Which version of a file the editor last read or wrote, and what it held.
struct FileStamp {
    std::uint64_t device = 0;  // device and file id: which file, whatever its name
    std::uint64_t fileId = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
    std::int64_t changedNs = 0;   // change time (of the file or its status)
    std::uint64_t hash = 0;       // ContentHash of its bytes
};

// One end shared by city names longer than 256 bytes: every city from first on whose name starts
// at or before end has a name that runs to end. Two such ends lie over 256 bytes apart, so a
// file holds few of them however many cities it has.
struct LongNameEnd {
    std::int32_t first;  // the first city whose name runs to end
    std::int32_t end;    // offset of the zero byte that ends those names, or SaveSize where none does
    bool operator==(const LongNameEnd&) const = default;
};

struct EditorState {
    std::string LastDir;   // folder the file dialog opens in
    std::string SavePath;  // file the image was read from; empty until a Load completed

    ImageBytes SaveBuf;                           // the save image, sized to the file; index = file offset
    SaveLayout Layout = kSaveLayout;              // where its fields lie: LayoutOf(SaveBuf), chosen at Load
    FileStamp DiskStamp;                          // the file as last loaded or saved, to notice changes by others
    SettlePolicy Settle = DefaultSettlePolicy();  // when a read of a file may be trusted
    bool BackupMade = false;                      // the file was backed up since it was loaded
    std::uint32_t FileMode = 0666;  // permission bits of the file the image was read from, for a file made anew
    // A seam for tests: called in each attempt of a Save once the file on disk was read and judged
    // (and backed up, where a backup is due), right before it is replaced: where another program
    // may act on it. A Load clears it.
    std::function<void()> AfterBackup;
    // What the file holds at every offset an edit wrote since the last Load or Save: edits go into
    // the image as they are made, and these bytes tell which of them a Save would still write.
    std::map<std::int64_t, std::uint8_t> FileBytes;

    std::int32_t LoadedTurn = 0;  // turn and year as read at Load
    std::int32_t LoadedYear = 0;
    std::int32_t CurTurn = 0;  // turn and year that Save writes
    std::int32_t CurYear = 0;

    std::int32_t PlayerMask = 0;     // the edited player's bit in an advance word
    std::int32_t PlayerMaskInv = 0;  // its complement
    std::int64_t AdvBase = 0;        // image offset of the advance table (wide: the count is untrusted)
    std::array<std::int32_t, kAdvanceCount> AdvValue{};  // advance words as read at Load

    std::int32_t CityIdx = 0;                   // city shown in the city panel
    std::vector<std::int32_t> CityPos;          // image offset of each city tag, in file order
    std::vector<LongNameEnd> CityLongNameEnds;  // where long names end, in file order; short ones are found when asked
};

// Number of bytes of the loaded file.
inline std::int32_t SaveSize(const EditorState& state)
{
    return static_cast<std::int32_t>(state.SaveBuf.size());
}
