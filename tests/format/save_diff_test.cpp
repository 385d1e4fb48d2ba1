// CompareSaves on small saves built here where its shortcuts could hide a change: cities that
// all moved, among them one renamed, one gone or several of one name; names longer than any face
// shows; ranges of unknown bytes across the blocks and stretches it reads them in.
#include "save_diff.h"

#include "save_bytes.h"
#include "save_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 3000;
constexpr std::size_t kFirstCity = 1500;
constexpr std::size_t kSpacing = 40;
constexpr std::size_t kCities = 20;
constexpr std::size_t kInserted = 1200;  // where MoveEveryCity adds its bytes

std::size_t CityAt(std::size_t k)
{
    return kFirstCity + k * kSpacing;
}

// Zeros with cities "C0" .. "C19" 40 bytes apart from 1500 on.
Bytes TwentyCities()
{
    Bytes image(kSize, 0);
    for (std::size_t k = 0; k < kCities; ++k)
        PutCity(image, CityAt(k), "C" + std::to_string(k));
    return image;
}

void MoveEveryCity(Bytes& image, std::size_t bytes)
{
    image.insert(image.begin() + kInserted, bytes, 0);
}

std::string Text(const SaveDifference& d)
{
    const std::string cities = std::to_string(d.city) + "->" + std::to_string(d.cityInB);
    switch (d.kind) {
    case DifferenceKind::Turn:
        return "turn";
    case DifferenceKind::Year:
        return "year";
    case DifferenceKind::AdvanceTable:
        return "advance table";
    case DifferenceKind::Advance:
        return "advance " + std::to_string(d.advance);
    case DifferenceKind::CityField:
        return "field " + cities + " " + std::to_string(d.field) + " " + std::to_string(d.before) + "->" +
               std::to_string(d.after);
    case DifferenceKind::CityMoved:
        return "moved " + cities + " " + std::to_string(d.before) + "->" + std::to_string(d.after);
    case DifferenceKind::CityRenamed:
        return "renamed " + cities;
    case DifferenceKind::CityOnlyInA:
        return "only in A " + std::to_string(d.city);
    case DifferenceKind::CityOnlyInB:
        return "only in B " + std::to_string(d.city);
    }
    return "?";
}

struct Compared {
    std::vector<std::string> found;
    bool same = false;
};

Compared Compare(Bytes a, Bytes b)
{
    EditorState stateA;
    EditorState stateB;
    LoadSaveImage(stateA, std::move(a), "a.sav");
    LoadSaveImage(stateB, std::move(b), "b.sav");
    Compared compared;
    compared.same = CompareSaves(
        stateA, stateB, 0xFFFFFFFFu,
        {[&](const SaveDifference& d) { compared.found.push_back(Text(d)); },
         [&](const ByteRange& range) {
             compared.found.push_back("unknown " + std::to_string(range.offset) + "+" + std::to_string(range.length));
         }});
    return compared;
}

// "moved k->j" for the cities from .. to-1 of A, j being k - gone in B, all moved by shift.
std::vector<std::string> Moved(std::size_t from, std::size_t to, std::size_t gone, std::size_t shift)
{
    std::vector<std::string> moved;
    for (std::size_t k = from; k < to; ++k)
        moved.push_back("moved " + std::to_string(k) + "->" + std::to_string(k - gone) + " " +
                        std::to_string(CityAt(k)) + "->" + std::to_string(CityAt(k) + shift));
    return moved;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Case {
    const char* name;
    std::function<Bytes()> a;
    std::function<void(Bytes&)> change;  // of a copy of a, for b
    std::vector<std::string> expected;
};

void PrintTo(const Case& change, std::ostream* out)
{
    *out << change.name;
}

class CompareSavesCases : public testing::TestWithParam<Case> {};

TEST_P(CompareSavesCases, FindEveryDifferenceInFileOrder)
{
    const Bytes a = GetParam().a();
    Bytes b = a;
    GetParam().change(b);
    const Compared compared = Compare(a, b);
    EXPECT_EQ(compared.found, GetParam().expected);
    EXPECT_EQ(compared.same, a == b);
}

// A 300-byte name of 'A's at 1500, in a file of zeros.
Bytes LongName()
{
    Bytes image(kSize, 0);
    PutCity(image, kFirstCity, std::string(300, 'A'));
    return image;
}

// Twenty tags back to back from 1500 and 'A's to a zero at 2100: the names all run there and
// overlap, and each shows its first 256 bytes, the last to 1859.
Bytes OverlappingNames()
{
    Bytes image(kSize, 0);
    const CityTag& tag = kSaveLayout.cityTag;
    for (std::size_t k = 0; k < kCities; ++k)
        std::copy(tag.begin(), tag.end(), image.begin() + static_cast<std::ptrdiff_t>(kFirstCity + 5 * k));
    std::fill(image.begin() + 1600, image.begin() + 2100, 'A');
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Diff, CompareSavesCases,
    testing::Values(
        Case{"NothingChanged", TwentyCities, [](Bytes&) {}, {}},
        Case{"EveryCityMoved", TwentyCities, [](Bytes& b) { MoveEveryCity(b, 3); }, Moved(0, kCities, 0, 3)},
        Case{"EveryCityMovedAndOneRenamed", TwentyCities,
             [](Bytes& b) {
                 PutCity(b, CityAt(5), "X5");
                 MoveEveryCity(b, 3);
             },
             Joined({Moved(0, 5, 0, 3), {"only in A 5"}, Moved(6, kCities, 0, 3), {"only in B 5"}})},
        Case{"EveryCityMovedAndOneGone", TwentyCities,
             [](Bytes& b) {
                 b[CityAt(5)] = 'X';
                 MoveEveryCity(b, 3);
             },
             // City 2's food store lies on the tag of the city gone, and in B on "XITY"; so does
             // the gone city's name, where no city of A or B has a field.
             Joined({Moved(0, 3, 0, 3),
                     {"field 2->2 5 1498696003->1498696024"},
                     Moved(3, 5, 0, 3),
                     {"only in A 5"},
                     Moved(6, kCities, 1, 3),
                     {"unknown 1711+1"}})},
        Case{"EveryCityMovedWithAFieldChanged", TwentyCities,
             [](Bytes& b) {
                 PutLittleEndian(b, CityAt(7) + 136, 77, 4);  // research
                 MoveEveryCity(b, 3);
             },
             Joined({Moved(0, 8, 0, 3), {"field 7->7 10 0->77"}, Moved(8, kCities, 0, 3)})},
        Case{"CitiesOfOneNamePairInTheirOrder",
             [] {
                 Bytes image = TwentyCities();
                 for (const std::size_t k : {0u, 2u, 3u})
                     PutCity(image, CityAt(k), "Rome");
                 return image;
             },
             [](Bytes& b) {
                 PutCity(b, CityAt(1), "Rome");
                 MoveEveryCity(b, 3);
             },
             Joined({{"moved 0->0 1500->1503", "only in A 1", "moved 2->1 1580->1543", "moved 3->2 1620->1583"},
                     Moved(4, kCities, 0, 3),
                     {"only in B 3"}})},
        Case{"ALongNameThatEndsElsewhereInPlace",
             LongName,
             [](Bytes& b) { b[kFirstCity + 8 + 290] = 0; },
             {"renamed 0->0", "unknown 1798+1"}},
        Case{"ALongNameChangedBeyondWhatIsShownInPlace",
             LongName,
             [](Bytes& b) { b[kFirstCity + 8 + 280] = 'B'; },
             {"unknown 1788+1"}},
        // Between the first city's tag and name, where no field lies; cities 0 to 3 reach it.
        Case{"OverlappingNamesChangedWhereOnlyTheLastShowIt",
             OverlappingNames,
             [](Bytes& b) { b[1850] = b[1900] = 'B'; },
             {"renamed 18->18", "renamed 19->19", "unknown 1900+1"}},
        Case{"AByteBesideCitiesInPlace", TwentyCities, [](Bytes& b) { b[CityAt(0) + 5] = 9; }, {"unknown 1505+1"}},
        Case{"AFieldOfACityInPlace",
             TwentyCities,
             [](Bytes& b) { b[CityAt(3) - 148] = 9; },
             // Culture of city 3 lies 148 bytes before it, over the other cities' fields.
             {"field 3->3 0 0->9"}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// 300 KiB of zeros but for the bytes given: more than one stretch of the blocks read together.
TEST(CompareSaves, UnknownRangesAcrossBlocksStretchesAndTheEnd)
{
    const std::size_t size = 300 * 1024;
    const Bytes a(size, 0);
    Bytes b = a;
    for (const std::size_t offset : {63u, 64u, 65u, 200u, 262'140u, 262'141u, 262'142u, 262'143u, 262'144u, 262'145u})
        b[offset] = 1;
    for (std::size_t offset = size - 70; offset < size; ++offset)
        b[offset] = 2;
    Bytes longer = b;
    longer.push_back(3);

    EXPECT_EQ(Compare(a, b).found, (std::vector<std::string>{"unknown 63+3", "unknown 200+1", "unknown 262140+6",
                                                             "unknown " + std::to_string(size - 70) + "+70"}));
    const Compared withLonger = Compare(a, longer);
    EXPECT_EQ(withLonger.found.back(), "unknown " + std::to_string(size - 70) + "+70");
    EXPECT_FALSE(withLonger.same);
    EXPECT_TRUE(Compare(a, a).same);
    EXPECT_FALSE(Compare(a, Bytes(size + 1, 0)).same) << "the same common part, but longer";
}

}  // namespace
