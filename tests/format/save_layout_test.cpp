#include "save_layout.h"

#include "advances.h"
#include "cities.h"
#include "save_bytes.h"
#include "save_contents.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The fixtures take their positions from the layout; these tests alone hold the layout against
// where the game writes each field, byte by byte and with numbers of their own.
TEST(SaveLayout, ALoadReadsEachFieldWhereTheGameWritesIt)
{
    Bytes image = RandomBytes(3000, 17);
    image[822] = 0x8C;  // turn 140
    image[823] = 0x00;
    image[826] = 0x60;  // year -4000
    image[827] = 0xF0;
    PutLittleEndian(image, 1058, 3, 4);                // three entries in front of the table
    PutLittleEndian(image, 1062 + 12 + 4, 0x0102, 4);  // advance 1
    const std::array<std::uint8_t, 5> tag{'C', 'I', 'T', 'Y', 0x94};
    std::copy(tag.begin(), tag.end(), image.begin() + 2000);
    const std::string name = "Nineveh";
    std::copy(name.begin(), name.end(), image.begin() + 2008);
    image[2008 + name.size()] = 0;
    const std::array<int, kCityFieldCount> distances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};
    for (std::size_t f = 0; f < distances.size(); ++f)
        PutLittleEndian(image, static_cast<std::size_t>(2000 + distances[f]), 7000 + static_cast<std::uint32_t>(f), 4);

    EditorState state;
    LoadSaveImage(state, image, "layout.sav");
    EXPECT_EQ(state.LoadedTurn, 140);
    EXPECT_EQ(state.LoadedYear, -4000);
    EXPECT_EQ(AdvancePosition(state, 1), 1062 + 12 + 4);
    EXPECT_EQ(state.AdvValue[0], 0x0102);
    ASSERT_EQ(CityCount(state), 1u);
    EXPECT_EQ(state.CityPos[0], 2000);
    EXPECT_EQ(CityName(state, 0), name);
    const CityValues values = CityValuesOf(state, 0);
    for (std::size_t f = 0; f < values.size(); ++f)
        EXPECT_EQ(values[f], 7000 + static_cast<std::int32_t>(f)) << kCityFields[f].key;
}

TEST(SaveLayout, ACitysFieldsSpanFromTheFirstToPastTheLast)
{
    EXPECT_EQ(kSaveLayout.cityFieldsFrom(), -148);
    EXPECT_EQ(kSaveLayout.cityFieldsTo(), 144);
}

}  // namespace
