// End-to-end runs of o3save diff on two small saves built here: B is A with one kind of change,
// or with all of them.
#include "run_o3save.h"
#include "save_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

using Json = nlohmann::json;

constexpr std::size_t kSize = 4000;
constexpr std::size_t kRome = 1800;
constexpr std::size_t kVeii = 2400;
constexpr std::size_t kOstia = 3000;
constexpr std::size_t kAntium = 2700;  // only in B
// Where each of a city's 12 values lies, counted from the city's offset; negative ones lie before
// it. The position in this list sets the value written: 120 is entry 5, so Rome's food_store is
// 1005, and 136 is entry 10, so Veii's research is 2010. Reordering the list breaks the expected
// old values below.
constexpr std::array<int, 12> kDistances{-148, -16, -12, -8, 108, 120, 112, 124, 116, 132, 136, 140};

// Offset of an advance's word while the count at 1058 is 2: advance 1 at 1074, advance 7 at 1098,
// advance 82 at 1398. Each further entry in the list moves the table on by 4, which
// MoveTheAdvanceTable adds itself.
std::size_t Word(int advance)
{
    return 1070 + 4 * static_cast<std::size_t>(advance);
}

void PutValues(Bytes& save, std::size_t city, std::uint32_t first)
{
    // A negative distance becomes a huge unsigned number, and the addition wraps round to the
    // right place: 1800 with -148 gives 1652. The city must therefore lie at least 148 bytes into
    // the save.
    for (std::size_t f = 0; f < kDistances.size(); ++f)
        PutLittleEndian(save, city + static_cast<std::size_t>(kDistances[f]), first + static_cast<std::uint32_t>(f), 4);
}

// 4000 bytes: turn 140, 250 A.D., count 2; player 1 knows advance 1; cities "Rome", "Veii" and
// "Ostia" with values 1000+field, 2000+field and 3000+field.
Bytes SaveA()
{
    // The noise must come out the same on every call, since write() builds A and B from separate
    // calls and only the change may tell them apart. All the known values are then written over
    // it.
    Bytes save = RandomBytes(kSize, 97);
    PutLittleEndian(save, 822, 140, 2);
    PutLittleEndian(save, 826, 250, 2);
    PutLittleEndian(save, 1058, 2, 4);
    // Bit p of an advance's word stands for player p: 0x102 has bit 1 set, so player 1 knows
    // advance 1, and 0x100 leaves bits 1 to 7 clear.
    for (int advance = 1; advance <= 82; ++advance)
        PutLittleEndian(save, Word(advance), advance == 1 ? 0x102 : 0x100, 4);
    // Cities are numbered by their place in the file, so these offsets make Rome 0, Veii 1 and
    // Ostia 2.
    PutCity(save, kRome, "Rome");
    PutCity(save, kVeii, "Veii");
    PutCity(save, kOstia, "Ostia");
    PutValues(save, kRome, 1000);
    PutValues(save, kVeii, 2000);
    PutValues(save, kOstia, 3000);
    return save;
}

// The changes, each with what o3save must say of it.
void NextTurn(Bytes& b)
{
    PutLittleEndian(b, 822, 141, 2);
    PutLittleEndian(b, 826, 260, 2);
}
const Json kTurnChanges = Json::parse(R"([{"what": "turn", "offset": 822, "old": 140, "new": 141},
                                          {"what": "year", "offset": 826, "old": 250, "new": 260}])");

void GrantCeremonialBurial(Bytes& b)
{
    PutLittleEndian(b, Word(7), 0x102, 4);
}
const Json kAdvanceChanges = Json::parse(
    R"([{"what": "advance", "offset": 1098, "offset_b": 1098, "old": false, "new": true, "number": 7,
         "name": "Ceremonial Burial", "player": 1}])");

void StoreFoodInRome(Bytes& b)
{
    // Overwrites entry 5 of kDistances, at 1800 + 120 = 1920, where A holds 1005.
    PutLittleEndian(b, kRome + 120, 55, 4);
}
void RenameRome(Bytes& b)
{
    // The city stays at its offset and only the name differs, which is what makes this a renaming
    // and not one city lost and another founded.
    PutCity(b, kRome, "Roma");
}
// The order matters: entry 0 is the renaming and entry 1 the field, and the cases below pick them
// by index. Both rows carry A's name for the city, even where B calls it "Roma".
const Json kRomeChanges = Json::parse(R"([
    {"what": "city_renamed", "offset": 1808, "old": "Rome", "new": "Roma", "index": 0, "index_b": 0, "name": "Rome"},
    {"what": "city_field", "offset": 1920, "old": 1005, "new": 55, "index": 0, "index_b": 0, "name": "Rome",
     "field": "food_store"}])");

void LoseOstia(Bytes& b)
{
    // Spoiling the first byte of the tag is enough for the city no longer to be found in B. Its
    // name and values stay in place, and the spoilt byte must not turn up among the unknown ones.
    b[kOstia] = 'X';
}
const Json kOstiaLost = Json::parse(R"({"what": "city_only_in_a", "offset": 3000, "offset_b": null, "old": true,
                                       "new": false, "index": 2, "index_b": null, "name": "Ostia"})");

void FoundAntium(Bytes& b)
{
    // Antium lies between Veii at 2400 and Ostia at 3000, so it takes index 2 in B. Where Ostia is
    // still there it moves to index 3 in B, and that shift alone must not be reported. Antium gets
    // no values of its own; what lies at those places is the noise from A.
    PutCity(b, kAntium, "Antium");
}
const Json kAntiumFounded = Json::parse(R"({"what": "city_only_in_b", "offset": null, "offset_b": 2700, "old": false,
                                           "new": true, "index": null, "index_b": 2, "name": "Antium"})");

void ChangeUnknownBytes(Bytes& b)
{
    // XOR with a value other than 0 changes a byte whatever the noise holds there. Bytes 100 to
    // 102 touch and form one range of length 3; 300 stands alone, so 4 bytes make 2 ranges.
    for (const std::size_t offset : {100u, 101u, 102u, 300u})
        b[offset] ^= 0x5A;
}
const Json kUnknownRanges = Json::parse(R"([{"offset": 100, "length": 3}, {"offset": 300, "length": 1}])");

// Veii's tag, name and values written 100 bytes further on, and its tag at the old place gone.
void MoveVeii(Bytes& b, const char* name)
{
    PutCity(b, kVeii + 100, name);
    // The same values go to the new place, so a move by itself reports no changed field.
    PutValues(b, kVeii + 100, 2000);
    // Without this the tag at 2400 would still stand, and B would hold a city at both places.
    b[kVeii] = 'X';
}

// A list one longer in front of the advance table, which moves 4 bytes on with every word.
void MoveTheAdvanceTable(Bytes& b)
{
    // The words are read from a fresh A, not from b. Each one is written 4 bytes further on, right
    // where the next one lies, so reading from b would copy advance 1's word into all the others.
    const Bytes a = SaveA();
    PutLittleEndian(b, 1058, 3, 4);
    for (int advance = 1; advance <= 82; ++advance)
        PutLittleEndian(b, Word(advance) + 4, GetLittleEndian(a, Word(advance), 4), 4);
}

struct Case {
    const char* name;
    // Turns a copy of A into B, in place.
    std::function<void(Bytes&)> change;
    Json changes;
    // Left out, it demands that no differing byte is reported as unknown, so every byte the change
    // touches has to be accounted for by the listed changes.
    Json unknown = Json::array();
};

// GoogleTest finds this by the type of its argument when it prints a parameter. Without it a Case
// would be shown as a dump of its bytes.
void PrintTo(const Case& change, std::ostream* out)
{
    *out << change.name;
}

class O3saveDiff : public testing::Test {
protected:
    ScratchFolder folder;
    std::string a = folder.file("a.sav");
    std::string b = folder.file("b.sav");

    // Has to run before any comparison, since it creates both files. B starts as an exact copy of
    // A, so what the diff reports comes from the change alone.
    void write(const std::function<void(Bytes&)>& change)
    {
        WriteFile(a, SaveA());
        Bytes changed = SaveA();
        change(changed);
        WriteFile(b, changed);
    }
    O3saveRun run(std::vector<std::string> arguments)
    {
        return RunO3save(arguments, folder.file("data"), folder.path().string());
    }
    // Only for saves that differ, because it expects status 1; a pair that is the same gives 0,
    // and trouble gives 2. Output that is not JSON makes the parser throw, which fails the test.
    Json diffJson(std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments{"diff", a, b, "--json"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const O3saveRun diff = run(arguments);
        EXPECT_EQ(diff.status, 1) << diff.err;
        EXPECT_EQ(diff.err, "");
        return Json::parse(diff.out);
    }
};

// Every key of expected, with its value, is in actual.
void ExpectChanges(const Json& actual, const Json& expected)
{
    // A fatal check, so that the loop below does not index past the end of a shorter list. It
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << actual.dump(1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (const auto& [key, value] : expected[i].items())
            EXPECT_EQ(actual[i].value(key, Json()), value) << "change " << i << ", key " << key << ": " << actual[i];
    }
}

// Takes the parameter through WithParamInterface because O3saveDiff is already a testing::Test;
// TestWithParam would bring in that base a second time.
class O3saveDiffs : public O3saveDiff, public testing::WithParamInterface<Case> {};

TEST_P(O3saveDiffs, ListEveryChangeInTheFilesOwnTerms)
{
    write(GetParam().change);
    const Json report = diffJson();
    ExpectChanges(report["changes"], GetParam().changes);
    EXPECT_EQ(report["unknown"], GetParam().unknown);
    EXPECT_EQ(report["same"], false);
    EXPECT_EQ(report["a"]["file"], a);
    EXPECT_EQ(report["b"]["file"], b);
}

// Joins the parts into one flat list: the entries of an array are added one by one, a single
// object such as kOstiaLost as one entry. The order of the parts is the order in which the report
// must list them.
Json Concatenated(std::initializer_list<Json> parts)
{
    Json all = Json::array();
    for (const Json& part : parts) {
        if (part.is_array())
            all.insert(all.end(), part.begin(), part.end());
        else
            all.push_back(part);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Diff, O3saveDiffs,
    testing::Values(
        Case{"Turn", NextTurn, kTurnChanges}, Case{"Advance", GrantCeremonialBurial, kAdvanceChanges},
        Case{"CityField", StoreFoodInRome, Json::array({kRomeChanges[1]})},
        Case{"CityRenamed", RenameRome, Json::array({kRomeChanges[0]})},
        Case{"CityMoved", [](Bytes& b) { MoveVeii(b, "Veii"); },
             Json::parse(R"([{"what": "city_moved", "offset": 2400, "offset_b": 2500, "old": 2400, "new": 2500,
                              "index": 1, "index_b": 1, "name": "Veii"}])")},
        Case{"CityMovedWithAFieldChanged",
             [](Bytes& b) {
                 MoveVeii(b, "Veii");
                 // The field is changed at the city's new place, 2400 + 100 + 136 = 2636, and must
                 // be compared with the one at 2536 in A: 2010 becomes 77.
                 PutLittleEndian(b, kVeii + 100 + 136, 77, 4);
             },
             Json::parse(R"([{"what": "city_moved", "offset": 2400, "offset_b": 2500},
                             {"what": "city_field", "offset": 2536, "offset_b": 2636, "old": 2010, "new": 77,
                              "field": "research"}])")},
        Case{"AdvanceTableMoved", MoveTheAdvanceTable,
             Json::parse(R"([{"what": "advance_table", "offset": 1058, "offset_b": 1058, "old": 2, "new": 3,
                              "table_offset": 1074, "table_offset_b": 1078}])")},
        Case{"CityMovedAndRenamedIsAnother", [](Bytes& b) { MoveVeii(b, "Vei"); },
             Json::parse(R"([{"what": "city_only_in_a", "offset": 2400, "index": 1, "name": "Veii"},
                             {"what": "city_only_in_b", "offset_b": 2500, "index_b": 1, "name": "Vei"}])")},
        Case{"CityOnlyInA", LoseOstia, Json::array({kOstiaLost})},
        Case{"CityOnlyInB", FoundAntium, Json::array({kAntiumFounded})},
        Case{"UnknownBytes", ChangeUnknownBytes, Json::array(), kUnknownRanges},
        Case{"UnknownBytesAroundTheTurn",
             [](Bytes& b) {
                 // Changes bytes 818 to 829 except the turn's two; XOR with 0 leaves those alone.
                 // The year at 826 and 827 is reported as a change, so it splits the rest into 818
                 // to 821, 824 to 825 and 828 to 829.
                 for (std::size_t offset = 818; offset < 830; ++offset)
                     b[offset] ^= offset == 822 || offset == 823 ? 0 : 0x01;
             },
             Json::parse(R"([{"what": "year"}])"),
             Json::parse(
                 R"([{"offset": 818, "length": 4}, {"offset": 824, "length": 2}, {"offset": 828, "length": 2}])")},
        Case{"AllTogether",
             [](Bytes& b) {
                 // The order of these calls is not the order of the report: Rome's food is changed
                 // before its name, yet the renaming is expected first.
                 NextTurn(b);
                 GrantCeremonialBurial(b);
                 StoreFoodInRome(b);
                 RenameRome(b);
                 LoseOstia(b);
                 FoundAntium(b);
                 ChangeUnknownBytes(b);
             },
             Concatenated({kTurnChanges, kAdvanceChanges, kRomeChanges, kOstiaLost, kAntiumFounded}), kUnknownRanges}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST_F(O3saveDiff, TextHasTheColumnsOfSetsChangeListAndBsOffsets)
{
    write([](Bytes& b) {
        NextTurn(b);
        MoveVeii(b, "Veii");
        FoundAntium(b);
    });
    const O3saveRun diff = run({"diff", a, b});
    EXPECT_EQ(diff.status, 1) << diff.err;
    // Everything before the list of unknown bytes is compared to the last space, so a change to a
    // column's width or a heading shows up here. A city found only in B is numbered by its index
    // in B and has "-" for its offset in A.
    EXPECT_EQ(diff.out.substr(0, diff.out.find("bytes that differ")),
              "A  " + a + ": 4000 bytes, turn 140, 250 A.D.\n" + "B  " + b + ": 4000 bytes, turn 141, 260 A.D.\n" +
                  "what                                        offset  offset B          old          new\n"
                  "turn                                           822       822          140          141\n"
                  "year                                           826       826          250          260\n"
                  "city 1 \"Veii\" moved                           2400      2500         2400         2500\n"
                  "city 2 in B \"Antium\"                             -      2700       absent      present\n");
}

TEST_F(O3saveDiff, TextColumnsStayInLineWhateverTheNames)
{
    write([](Bytes& b) {
        PutCity(b, kRome, "R\xF6m\xE9");  // Latin-1: two bytes each in UTF-8, one cell
        MoveVeii(b, "Veii");
        NextTurn(b);
    });
    const O3saveRun diff = run({"diff", a, b});
    EXPECT_EQ(diff.status, 1) << diff.err;
    // The table runs from its heading, which starts with "what", up to the part on unknown bytes.
    const std::string table = diff.out.substr(diff.out.find("what"),
                                              diff.out.find("bytes that differ") - diff.out.find("what"));
    EXPECT_NE(table.find("\"R\xC3\xB6m\xC3\xA9\""), std::string::npos) << table;
    std::size_t cells = 0;
    for (std::size_t start = 0, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = table.substr(start, end - start);
        // Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx,
        // and so counts characters. The two bytes C3 B6 count as 1. This equals the cells only
        // because no name here has wide or combining characters.
        const auto width = static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
        // The first line, the heading, sets the width that all the rows must have.
        if (start == 0)
            cells = width;
        EXPECT_EQ(width, cells) << "a row out of line:\n" << table;
    }
}

TEST_F(O3saveDiff, TextShowsNamesAsInfoDoesAndEachUnknownRange)
{
    write([](Bytes& b) {
        // A raw line break in the name would split the row in two; the text must show it as a
        // backslash and an n.
        PutCity(b, kRome, "Ro\nm");
        ChangeUnknownBytes(b);
    });
    const O3saveRun diff = run({"diff", a, b});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_NE(diff.out.find(
                  "city 0 \"Rome\" name                            1808      1808       \"Rome\"      \"Ro\\nm\"\n"),
              std::string::npos)
        << diff.out;
    EXPECT_NE(diff.out.find("       100         3\n       300         1\n4 unknown bytes differ, in 2 ranges\n"),
              std::string::npos)
        << diff.out;
}

TEST_F(O3saveDiff, TheAdvanceTableRowGivesTheListLengthsAndWhereTheTableLies)
{
    write(MoveTheAdvanceTable);
    const O3saveRun diff = run({"diff", a, b});
    EXPECT_EQ(diff.status, 1) << diff.err;
    // The line break in front makes sure that the row starts a line. The offsets 1058 are those of
    // the list's length, while 1074 and 1078 tell where advance 1 lies.
    EXPECT_NE(diff.out.find(
                  "\nadvance list length (table 1074 -> 1078)      1058      1058            2            3\n"),
              std::string::npos)
        << diff.out;
}

TEST_F(O3saveDiff, IdenticalFilesAreTheSame)
{
    write([](Bytes&) {});
    const O3saveRun text = run({"diff", a, b});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("the files are the same\n"), std::string::npos) << text.out;
    // With nothing to list, even the heading of the table is left out.
    EXPECT_EQ(text.out.find("what"), std::string::npos) << text.out;

    const O3saveRun json = run({"diff", a, b, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const Json report = Json::parse(json.out);
    EXPECT_EQ(report["same"], true);
    EXPECT_EQ(report["changes"], Json::array());
    EXPECT_EQ(report["unknown"], Json::array());
}

TEST_F(O3saveDiff, OtherPlayersAdvancesAreCountedAndShownOnRequest)
{
    // 0x120 is A's 0x100 with bit 5 added, so player 5 gains advance 7. Without --all-players that
    // change is only counted, but the files still differ: diffJson expects status 1, and the byte
    // is not listed as unknown either.
    write([](Bytes& b) { PutLittleEndian(b, Word(7), 0x120, 4); });
    const Json player1 = diffJson();
    EXPECT_EQ(player1["changes"], Json::array());
    EXPECT_EQ(player1["hidden_advance_changes"], 1);
    EXPECT_EQ(player1["unknown"], Json::array());

    const Json all = diffJson({"--all-players"});
    ExpectChanges(all["changes"],
                  Json::parse(R"([{"what": "advance", "number": 7, "player": 5, "old": false, "new": true}])"));
    EXPECT_EQ(all["hidden_advance_changes"], 0);
}

class O3saveDiffLengths : public O3saveDiff, public testing::WithParamInterface<std::size_t> {};

TEST_P(O3saveDiffLengths, CompareTheCommonPartAndSaySo)
{
    const std::size_t size = GetParam();
    // The longer B gets 10 bytes of 0x77 at its end. The shorter one is cut to 3500 bytes, and as
    // Ostia's last value ends at 3144, no city is lost. Bytes past the common part must not appear
    // as unknown.
    write([&](Bytes& b) { b.resize(size, 0x77); });
    const Json report = diffJson();
    EXPECT_EQ(report["same_length"], false);
    EXPECT_EQ(report["compared_bytes"], std::min(size, kSize));
    EXPECT_EQ(report["b"]["size"], size);
    EXPECT_EQ(report["changes"], Json::array());
    EXPECT_EQ(report["unknown"], Json::array());

    const O3saveRun text = run({"diff", a, b});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(
                  "the lengths differ: the first " + std::to_string(std::min(size, kSize)) + " bytes compared"),
              std::string::npos)
        << text.out;
}

INSTANTIATE_TEST_SUITE_P(Diff, O3saveDiffLengths, testing::Values(kSize + 10, kSize - 500), [](const auto& info) {
    return info.param > kSize ? "Longer" : "Shorter";
});

// The parameter tells which file is missing: true for the first, false for the second.
class O3saveDiffTrouble : public O3saveDiff, public testing::WithParamInterface<bool> {};

TEST_P(O3saveDiffTrouble, AFileThatCannotBeReadIsNamedWithStatus2)
{
    // Both files are written, so the missing one is the only thing wrong in either case.
    write([](Bytes&) {});
    const std::string missing = folder.file("missing.sav");
    const bool firstMissing = GetParam();
    const O3saveRun diff = run({"diff", firstMissing ? missing : a, firstMissing ? b : missing});
    EXPECT_EQ(diff.status, 2);
    EXPECT_EQ(diff.out, "");
    EXPECT_EQ(diff.err, "o3save: " + missing + ": File not found\n");
}

INSTANTIATE_TEST_SUITE_P(Diff, O3saveDiffTrouble, testing::Bool(), [](const auto& info) {
    return info.param ? "A" : "B";
});

TEST_F(O3saveDiff, AWrongCommandLineIsTrouble)
{
    // The two files are the same, so a proper command line would end with status 0, and the 2 can
    // only come from the arguments.
    write([](Bytes&) {});
    EXPECT_EQ(run({"diff", a}).status, 2);
    EXPECT_EQ(run({"diff", a, b, "--player", "3"}).status, 2);
}

}  // namespace
