#include "cities.h"

#include "save_image.h"
#include "tag_scan.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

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

}  // namespace

std::int64_t CityFieldPosition(const EditorState& state, std::size_t k, CityField field)
{
    return std::int64_t{state.CityPos.at(k)} + state.Layout.cityFieldDistance[field];
}

std::size_t ScanCities(EditorState& state)
{
    state.CityPos.clear();
    state.CityNameLen.clear();
    const std::uint8_t* const data = state.SaveBuf.data();
    const std::size_t size = state.SaveBuf.size();
    const CityTag& tag = state.Layout.cityTag;
    if (size <= tag.size())
        return 0;
    // Room for as many tags as fit, so that the list never moves while it grows; pages that no
    // tag fills are never touched.
    state.CityPos.reserve(size / tag.size());
    FindTags(tag, data, 1, size - tag.size(), state.CityPos);  // offset 0 is never a city

    // Names end at the next zero byte. Tags only move forward, so one zero found serves every
    // name that starts before it: back-to-back tags cost linear time, not quadratic.
    state.CityNameLen.reserve(state.CityPos.size());
    const auto nameDistance = static_cast<std::size_t>(state.Layout.cityNameDistance);
    std::size_t nextZero = 0;
    bool nextZeroKnown = false;
    for (const std::int32_t position : state.CityPos) {
        const std::size_t nameStart = std::min(static_cast<std::size_t>(position) + nameDistance, size);
        if (!nextZeroKnown || nextZero < nameStart) {
            const void* zero = std::memchr(data + nameStart, 0, size - nameStart);
            nextZero = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
            nextZeroKnown = true;
        }
        state.CityNameLen.push_back(static_cast<std::int32_t>(nextZero - nameStart));
    }
    return state.CityPos.size();
}

std::size_t CityCount(const EditorState& state)
{
    return state.CityPos.size();
}

std::string_view CityName(const EditorState& state, std::size_t k)
{
    const std::size_t start = std::min(static_cast<std::size_t>(state.CityPos.at(k)) +
                                           static_cast<std::size_t>(state.Layout.cityNameDistance),
                                       state.SaveBuf.size());
    return {reinterpret_cast<const char*>(state.SaveBuf.data()) + start,
            static_cast<std::size_t>(state.CityNameLen.at(k))};
}

CityValues CityValuesOf(const EditorState& state, std::size_t k)
{
    CityValues values{};
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        values[i] = ReadInt32(state, CityFieldPosition(state, k, static_cast<CityField>(i)));
    return values;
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
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        CheckRange(state, CityFieldPosition(state, k, static_cast<CityField>(i)), 4);
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        WriteInt32(state, CityFieldPosition(state, k, static_cast<CityField>(i)), values[i]);
}

CityTotals SumTotals(const CityValues& values)
{
    return {
        WrappingSum({values[FoodUse], values[FoodStore]}),
        WrappingSum({values[ProductWaste], values[ProductEff]}),
        WrappingSum({values[Corrupt], values[CommHappy], values[CommResearch], values[CommIncome]}),
    };
}
