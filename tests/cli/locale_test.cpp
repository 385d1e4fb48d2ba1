// o3save whatever locale its caller has (none, C, POSIX, C.UTF-8): a file name is bytes, opened,
// backed up and named in the JSON exactly as given, and a city named in UTF-8 on the command line
// is found in the C locale too.
#include "backup_store.h"
#include "run_o3save.h"
#include "two_city_save.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

struct Locale {
    // Becomes part of the test's name, where only letters, digits and underscores may stand.
    const char* name;
    std::vector<std::string> environment;  // replaces the test's own settings
};

struct FileName {
    // Goes into the test's name in place of the raw bytes, and also tells the test whether the
    // file name is UTF-8.
    const char* name;
    std::string folder;  // below the scratch folder
    std::string file;
};

// Runs one save through several commands under one locale. The members are initialised in the
// order declared, so `scratch` must stay first and `folder` before `save`.
class O3saveInLocale : public testing::TestWithParam<std::tuple<Locale, FileName>> {
protected:
    ScratchFolder scratch;
    std::string folder = scratch.file(std::get<1>(GetParam()).folder);
    std::string save = folder + "/" + std::get<1>(GetParam()).file;
    std::string backups = scratch.file("data/o3edit/backups");

    // The save holds the city's name with the single byte FC for its second letter, while the
    // command line and the reports use the two bytes C3 BC.
    void SetUp() override
    {
        std::filesystem::create_directory(folder);
        WriteFile(save, TwoCitySave("M\xFCnchen"));
    }

    // Each run shares one data folder, so later commands find the backup that `set` made.
    O3saveRun run(std::vector<std::string> arguments)
    {
        return RunO3save(O3saveSpawn{std::move(arguments),
                                     scratch.file("data"),
                                     scratch.path().string(),
                                     {},
                                     std::get<0>(GetParam()).environment,
                                     OutputTo::File});
    }
};

// The steps depend on their order: `set` edits the save and leaves one backup, the reports then
// describe that edited state, and `restore` undoes it at the end.
TEST_P(O3saveInLocale, NamesFilesByteForByteAndFindsCitiesNamedInUtf8)
{
    const O3saveRun set = run({"set", save, "--turn", "141", "--city", "M\xC3\xBCnchen", "--culture", "5"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<std::string> made = BackupsOf(backups, save);
    ASSERT_EQ(made.size(), 1u);
    // `rfind` from position 0 can match only at the start, so this asks that the backup's name
    // begin with the save's own name, byte for byte, and a dot.
    EXPECT_EQ(std::filesystem::path(made[0]).filename().string().rfind(std::get<1>(GetParam()).file + ".", 0), 0u)
        << made[0];
    EXPECT_TRUE(ReadFile(made[0]) == TwoCitySave("M\xFCnchen"));
    EXPECT_EQ(GetLittleEndian(ReadFile(save), kTurnAt, 2), 141u);

    const O3saveRun info = run({"info", save});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("M\xC3\xBCnchen"), std::string::npos) << info.out;
    // The Latin-1 name is not valid UTF-8, so for it only the exact bytes in the JSON below are
    // compared.
    if (std::string_view(std::get<1>(GetParam()).name) == "Utf8") {
        EXPECT_NE(info.out.find(save), std::string::npos) << "a name in UTF-8 shown as it is\n" << info.out;
    }

    const O3saveRun json = run({"info", "--json", save});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto report = nlohmann::json::parse(json.out);
    // A JSON string cannot carry bytes that are not UTF-8, so the path is compared through its
    // percent-encoded form.
    EXPECT_EQ(PercentDecoded(report.at("file_bytes")), save);
    EXPECT_EQ(report["cities"][1]["name"], "M\xC3\xBCnchen");
    EXPECT_EQ(report["cities"][1]["culture"], 5);

    const O3saveRun listed = run({"backups", save, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto list = nlohmann::json::parse(listed.out);
    ASSERT_EQ(list["backups"].size(), 1u);
    EXPECT_EQ(PercentDecoded(list["backups"][0].at("backup_bytes")), made[0]);

    const O3saveRun diff = run({"diff", "--json", made[0], save});
    // Status 1 means the files differ, as they must: the backup predates the new turn and culture.
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(PercentDecoded(nlohmann::json::parse(diff.out)["b"].at("file_bytes")), save);

    const O3saveRun restore = run({"restore", save});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(ReadFile(save) == TwoCitySave("M\xFCnchen"));
}

// Four locales by two file names make eight tests, named like None_Utf8. An empty LC_ALL, LC_CTYPE
// or LANG counts as unset, which gives the caller with no locale.
INSTANTIATE_TEST_SUITE_P(
    Locales, O3saveInLocale,
    testing::Combine(testing::Values(Locale{"None", {"LC_ALL=", "LC_CTYPE=", "LANG="}}, Locale{"C", {"LC_ALL=C"}},
                                     Locale{"Posix", {"LC_ALL=POSIX"}}, Locale{"CUtf8", {"LC_ALL=C.UTF-8"}}),
                     testing::Values(FileName{"Utf8", "Spielst\xC3\xA4nde \xC3\x98rbantis \xE5\xAD\x98\xE6\xA1\xA3",
                                              "Z\xC3\xBCrich.sav"},
                                     FileName{"Latin1", "Spielst\xE4nde", "\xC9t\xE9.sav"})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

}  // namespace
