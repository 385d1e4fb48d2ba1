/*
 * Checks which known fields of a save are found for a range of its bytes, against lists written
 * out by hand. One random image is laid out so that fields overlap, and each case is a half-open
 * range of it. FieldsIn hands each field to a callback, which turns it into a short text; the
 * sorted texts are compared. Each case runs for all fields and again for the values alone.
 */
#include "known_fields.h"

#include "cities.h"
#include "save_bytes.h"
#include "save_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// 3000 bytes with a list of two entries (advance 1 at 1074) and three cities: "Edge" at 970,
// whose culture lies on the turn and whose fields lie in the advance table; "Rome" at 1800; and
// at 2300 one whose 300-byte name holds its own fields.
EditorState ThreeCities()
{
    Bytes image = RandomBytes(3000, 5);
    // With two entries the table starts at 1062 + 2 * 4 + 4 = 1074, and its 82 advances of 4 bytes
    // end in front of 1402. Another count would move them all.
    PutLittleEndian(image, 1058, 2, 4);
    PutCity(image, 970, "Edge");
    PutCity(image, 1800, "Rome");
    PutCity(image, 2300, std::string(300, 'A'));
    EditorState state;
    LoadSaveImage(state, std::move(image), "known.sav");
    return state;
}

std::string Text(const KnownField& field)
{
    const std::string city = std::to_string(field.number);
    switch (field.kind) {
    case FieldKind::Turn:
        return "turn";
    case FieldKind::Year:
        return "year";
    case FieldKind::AdvanceCount:
        return "advance count";
    case FieldKind::Advance:
        return "advance " + std::to_string(field.number);
    case FieldKind::CityTag:
        return "tag " + city;
    case FieldKind::CityName:
        return "name " + city;
    case FieldKind::City:
        return "city " + city + " " + std::string(kCityFields[field.field].key);
    }
    return "?";
}

std::vector<std::string> FieldsAt(const EditorState& state, std::int64_t from, std::int64_t to,
                                  FieldSet set = FieldSet::All)
{
    std::vector<std::string> found;
    FieldsIn(
        state, from, to,
        [&](const KnownField& field) {
            // Both ends are half-open: the 4-byte count at 1058 holds 1061 but not 1062.
            EXPECT_TRUE(field.offset < to && field.offset + field.width > from) << Text(field) << " holds none of them";
            EXPECT_TRUE(set == FieldSet::All || IsValue(field.kind)) << Text(field) << " is no value";
            found.push_back(Text(field));
        },
        set);
    // Makes the order of the reports irrelevant. Duplicates stay, so a field reported twice fails
    // the comparison.
    std::sort(found.begin(), found.end());
    return found;
}

struct CoverCase {
    const char* name;
    std::int64_t from;
    std::int64_t to;
    std::vector<std::string> fields;  // sorted
};

class FieldsCovering : public testing::TestWithParam<CoverCase> {};

TEST_P(FieldsCovering, FindsEveryFieldThatHoldsAByteOfTheRange)
{
    static const EditorState state = ThreeCities();
    // A tag arising by chance in the random bytes would shift the city numbers that the cases
    // name.
    ASSERT_EQ(CityCount(state), 3u);
    EXPECT_EQ(FieldsAt(state, GetParam().from, GetParam().to), GetParam().fields);
}

TEST_P(FieldsCovering, FindsTheValuesAloneWhenAskedForThem)
{
    static const EditorState state = ThreeCities();
    std::vector<std::string> values = GetParam().fields;
    // The advances themselves are values, so only the longer prefix "advance count" may go.
    // Erasing keeps the list sorted.
    std::erase_if(values, [](const std::string& field) {
        return field.starts_with("advance count") || field.starts_with("tag") || field.starts_with("name");
    });
    EXPECT_EQ(FieldsAt(state, GetParam().from, GetParam().to, FieldSet::Values), values);
}

// Edge's culture lies at 970 - 148 = 822, over the turn, and ends in front of the year at 826. Its
// food_use at 970 + 108 = 1078 is advance 2 as well. The long name starts at 2308 and counts for
// 256 bytes, so 2564 is the first byte past it.
INSTANTIATE_TEST_SUITE_P(
    KnownFields, FieldsCovering,
    testing::Values(
        CoverCase{"TurnUnderACitysCulture", 822, 823, {"city 0 culture", "turn"}},
        CoverCase{"TurnsLastByte", 823, 824, {"city 0 culture", "turn"}},
        CoverCase{"TheCultureRunsOnToTheYear", 824, 826, {"city 0 culture"}}, CoverCase{"Year", 827, 828, {"year"}},
        CoverCase{"TheHeaderAsARange", 800, 830, {"city 0 culture", "turn", "year"}},
        CoverCase{"AdvanceCount", 1061, 1062, {"advance count"}}, CoverCase{"TheListInFrontOfTheTable", 1062, 1074, {}},
        CoverCase{"FirstAdvance", 1074, 1075, {"advance 1"}},
        CoverCase{"ACityFieldOnAnAdvance", 1081, 1082, {"advance 2", "city 0 food_use"}},
        CoverCase{"LastAdvance", 1401, 1402, {"advance 82"}}, CoverCase{"PastTheTable", 1402, 1403, {}},
        CoverCase{"FieldInFrontOfTheTag", 1786, 1787, {"city 1 food_total"}}, CoverCase{"Tag", 1800, 1805, {"tag 1"}},
        CoverCase{"NameAndItsZero", 1808, 1813, {"name 1"}}, CoverCase{"PastTheZero", 1813, 1814, {}},
        CoverCase{"AFieldInsideAName", 2408, 2409, {"city 2 food_use", "name 2"}},
        CoverCase{"LastShownByteOfALongName", 2563, 2564, {"name 2"}}, CoverCase{"PastTheShownBytes", 2564, 2565, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
