// A short soak: two hundred Load, edit and Save cycles on a file system that fills up.
#include "soak.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Soak, EveryCycleLeavesTheFileWhollyOldOrNewAndNothingGrows)
{
    const std::string figures = RunSoakOnSmallDisk(SoakOptions{});
    RecordProperty("figures", figures);
    ASSERT_NE(figures, "child failed");
    EXPECT_EQ(figures.find("FAILED"), std::string::npos) << figures;
    // Else the disk never filled up and the soak proved less than it says.
    EXPECT_TRUE(std::regex_search(figures, std::regex(" [1-9][0-9]* refused"))) << figures;
    EXPECT_TRUE(std::regex_search(figures, std::regex(" [1-9][0-9]* written"))) << figures;
}
