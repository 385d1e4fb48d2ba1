/*
 * Finds the cities of a save by their tag and reads or writes the 32-bit numbers lying at fixed
 * distances around it. ScanCities fills two parallel lists in the editor state, tag positions and
 * name lengths, which the other functions index by city. Both describe SaveBuf as it was at the
 * scan, so a buffer with other contents needs a new scan before they are used.
 */
#include "cities.h"

#include "save_image.h"
#include "tag_scan.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

// Indexed by CityField, so the rows must keep that enum's order. Distances count from the tag's
// first byte: for a tag at 1000, culture is at 852 and income at 1140.
const std::array<CityFieldInfo, kCityFieldCount> kCityFields{{
    {-148, "culture"},
    {-16, "food_total"},
    {-12, "production_total"},
    {-8, "commerce_total"},
    {108, "food_use"},
    {120, "food_store"},
    {112, "production_waste"},
    {124, "production_eff"},
    {116, "corruption"},
    {132, "happiness"},
    {136, "research"},
    {140, "income"},
}};

namespace {

std::size_t ShownCity(const EditorState& state)
{
    return static_cast<std::size_t>(state.CityIdx);
}

// Adds as unsigned because signed overflow is undefined: 2147483647 plus 1 gives -2147483648.
std::int32_t WrappingSum(std::initializer_list<std::int32_t> values)
{
    std::uint32_t sum = 0;
    for (const std::int32_t value : values)
        sum += static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(sum);
}

}  // namespace

// Works in 64 bits and checks no bounds: a tag at 100 puts culture at -48, which the caller must
// refuse.
std::int64_t CityFieldPosition(const EditorState& state, std::size_t k, CityField field)
{
    return std::int64_t{state.CityPos.at(k)} + kCityFields[field].distance;
}

std::size_t ScanCities(EditorState& state)
{
    state.CityPos.clear();
    state.CityNameLen.clear();
    const std::uint8_t* const data = state.SaveBuf.data();
    const std::size_t size = state.SaveBuf.size();
    // Also keeps the subtraction below from wrapping around zero.
    if (size <= kCityTag.size())
        return 0;
    // Room for as many tags as fit, so that the list never moves while it grows; pages that no
    // tag fills are never touched.
    state.CityPos.reserve(size / kCityTag.size());
    FindTags(data, 1, size - kCityTag.size(), state.CityPos);  // offset 0 is never a city

    // Names end at the next zero byte. Tags only move forward, so one zero found serves every
    // name that starts before it: back-to-back tags cost linear time, not quadratic.
    state.CityNameLen.reserve(state.CityPos.size());
    std::size_t nextZero = 0;
    bool nextZeroKnown = false;
    for (const std::int32_t position : state.CityPos) {
        // A tag near the end could put its name past the buffer; the clamp makes that name empty.
        const std::size_t nameStart = std::min(static_cast<std::size_t>(position) + kCityNameDistance, size);
        // With names starting at 10 and 14 and a zero at 20, one search gives lengths 10 and 6.
        if (!nextZeroKnown || nextZero < nameStart) {
            const void* zero = std::memchr(data + nameStart, 0, size - nameStart);
            // Without a zero the name runs to the buffer's end, and no later name searches again.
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
    // The same clamp as in ScanCities, so start plus length stays inside the buffer. The view
    // points into SaveBuf and owns nothing.
    const std::size_t start = std::min(static_cast<std::size_t>(state.CityPos.at(k)) + kCityNameDistance,
                                       state.SaveBuf.size());
    return {reinterpret_cast<const char*>(state.SaveBuf.data()) + start,
            static_cast<std::size_t>(state.CityNameLen.at(k))};
}

CityValues CityValuesOf(const EditorState& state, std::size_t k)
{
    // A report reads every city: where all twelve fields lie in the image, one check serves them
    // all; elsewhere ReadInt32 refuses the first field outside.
    static const auto [nearest, farthest] = std::minmax_element(
        kCityFields.begin(), kCityFields.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    const std::int64_t position = state.CityPos.at(k);
    CityValues values{};
    // The 4 covers the farthest field's own bytes: with distances from -148 to 140, position must
    // be at least 148 and position + 144 at most the size.
    if (position + nearest->distance >= 0 && position + farthest->distance + 4 <= SaveSize(state)) {
        const std::uint8_t* const city = state.SaveBuf.data() + position;
        for (std::size_t i = 0; i < kCityFieldCount; ++i) {
            const std::uint8_t* const bytes = city + kCityFields[i].distance;
            // Lowest byte first, whatever the machine's byte order: 2C 01 00 00 reads as 300.
            values[i] = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                                  std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
        }
        return values;
    }
    for (std::size_t i = 0; i < kCityFieldCount; ++i)
        values[i] = ReadInt32(state, position + kCityFields[i].distance);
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
    // Every range is checked before the first write, so a throw here leaves no city half changed.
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
