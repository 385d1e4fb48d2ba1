#include "cities.h"

#include "save_image.h"
#include "tag_scan.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

const std::array<CityFieldInfo, kCityFieldCount> kCityFields{{
    {"culture"},
    {"food_total"},
    {"production_total"},
    {"commerce_total"},
    {"food_use"},
    {"food_store"},
    {"production_waste"},
    {"production_eff"},
    {"corruption"},
    {"happiness"},
    {"research"},
    {"income"},
}};

namespace {

std::size_t ShownCity(const EditorState& state)
{
    return static_cast<std::size_t>(state.CityIdx);
}

std::int32_t WrappingSum(std::initializer_list<std::int32_t> values)
{
    std::uint32_t sum = 0;
    for (const std::int32_t value : values)
        sum += static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(sum);
}

// A name of up to this many bytes is looked up when asked: its zero lies this near.
constexpr std::size_t kLookedUpNameBytes = kShownNameBytes;

// Where the name of the city whose tag is at position starts (the end of the data at the latest).
std::size_t NameStartAt(const EditorState& state, std::int32_t position)
{
    return std::min(static_cast<std::size_t>(position) + static_cast<std::size_t>(state.Layout.cityNameDistance),
                    state.SaveBuf.size());
}

std::size_t NameStart(const EditorState& state, std::size_t k)
{
    return NameStartAt(state, state.CityPos.at(k));
}

// The first zero byte at or after from, or size where none is.
std::size_t NextZero(const std::uint8_t* data, std::size_t from, std::size_t size)
{
    const void* zero = std::memchr(data + from, 0, size - from);
    return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
}

// The first city from k on whose name starts after offset, or CityCount; names start in file order.
std::size_t FirstNameStartingAfter(const EditorState& state, std::size_t k, std::size_t offset)
{
    const std::size_t count = state.CityPos.size();
    std::size_t step = 1;
    while (k < count && NameStart(state, k) <= offset) {
        k += step;
        step *= 2;
    }
    // Now k - step/2 (or the first k) starts at or before offset, or was the first looked at.
    const auto from = state.CityPos.begin() + static_cast<std::ptrdiff_t>(k - std::min(k, step / 2));
    const auto to = state.CityPos.begin() + static_cast<std::ptrdiff_t>(std::min(k, count));
    return static_cast<std::size_t>(
        std::partition_point(from, to, [&](std::int32_t position) { return NameStartAt(state, position) <= offset; }) -
        state.CityPos.begin());
}

}  // namespace

std::int64_t CityFieldPosition(const EditorState& state, std::size_t k, CityField field)
{
    return std::int64_t{state.CityPos.at(k)} + state.Layout.cityFieldDistance[field];
}

std::size_t ScanCities(EditorState& state)
{
    state.CityPos.clear();
    state.CityLongNameEnds.clear();
    const std::uint8_t* const data = state.SaveBuf.data();
    const std::size_t size = state.SaveBuf.size();
    const CityTag& tag = state.Layout.cityTag;
    if (size <= tag.size())
        return 0;
    // Room for as many tags as fit, so that the list never moves while it grows; pages that no
    // tag fills are never touched.
    state.CityPos.reserve(size / tag.size());
    FindTags(tag, data, 1, size - tag.size(), state.CityPos);  // offset 0 is never a city

    // Only the ends of long names are kept; a short name's zero is near enough to find when asked.
    // The first name that ends at a zero is the longest of all that do, and they follow it in
    // file order: found by steps that double, a run of m names over back-to-back tags costs log m
    // steps, and each zero is searched for once.
    const std::size_t count = state.CityPos.size();
    for (std::size_t k = 0; k < count;) {
        const std::size_t nameStart = NameStart(state, k);
        const std::size_t end = NextZero(data, nameStart, size);
        if (end - nameStart > kLookedUpNameBytes)
            state.CityLongNameEnds.push_back({static_cast<std::int32_t>(k), static_cast<std::int32_t>(end)});
        k = FirstNameStartingAfter(state, k + 1, end);
    }
    return state.CityPos.size();
}

std::size_t CityCount(const EditorState& state)
{
    return state.CityPos.size();
}

std::string_view CityName(const EditorState& state, std::size_t k)
{
    const std::size_t start = NameStart(state, k);
    const std::size_t size = state.SaveBuf.size();
    const char* const name = reinterpret_cast<const char*>(state.SaveBuf.data()) + start;
    // The last long end from a city up to k on: k's name runs there too if it starts no later.
    const auto& ends = state.CityLongNameEnds;
    const auto after = std::upper_bound(ends.begin(), ends.end(), k, [](std::size_t city, const LongNameEnd& end) {
        return city < static_cast<std::size_t>(end.first);
    });
    if (after != ends.begin() && start <= static_cast<std::size_t>(std::prev(after)->end))
        return {name, static_cast<std::size_t>(std::prev(after)->end) - start};
    // Else the name is short: its zero, or the end of the data, lies within reach.
    const std::size_t reach = std::min(kLookedUpNameBytes + 1, size - start);
    const void* zero = std::memchr(name, 0, reach);
    return {name, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name) : reach};
}

CityValues CityValuesOf(const EditorState& state, std::size_t k)
{
    const std::int64_t position = state.CityPos.at(k);
    CityValues values{};
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        values[i] = ReadInt32(state, position + state.Layout.cityFieldDistance[i]);
    return values;
}

std::optional<std::int64_t> ReadCityValues(const EditorState& state, std::size_t k, CityValues& values)
{
    const std::int64_t position = state.CityPos.at(k);
    CityValues read{};
    for (std::size_t i = 0; i < kCityFieldCount; ++i) {
        const std::int64_t at = position + state.Layout.cityFieldDistance[i];
        if (!InsideImage(state, at, 4))
            return at;
        read[i] = ReadInt32(state, at);
    }
    values = read;
    return std::nullopt;
}

CityValues ShowCity(const EditorState& state)
{
    return CityValuesOf(state, ShownCity(state));
}

void ApplyCity(EditorState& state, const CityValues& values)
{
    ApplyCityValues(state, ShownCity(state), values);
}

void ApplyCityValues(EditorState& state, std::size_t k, const CityValues& values)
{
    const std::int64_t position = state.CityPos.at(k);
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        CheckRange(state, position + state.Layout.cityFieldDistance[i], 4);
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        WriteInt32(state, position + state.Layout.cityFieldDistance[i], values[i]);
}

CityTotals SumTotals(const CityValues& values)
{
    return {
        WrappingSum({values[FoodUse], values[FoodStore]}),
        WrappingSum({values[ProductWaste], values[ProductEff]}),
        WrappingSum({values[Corrupt], values[CommHappy], values[CommResearch], values[CommIncome]}),
    };
}
