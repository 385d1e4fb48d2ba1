// A short soak: a few hundred Load, edit and Save cycles on a file system that fills up.
#include "soak.h"

#include <gtest/gtest.h>

TEST(Soak, EveryCycleLeavesTheFileWhollyOldOrNewAndNothingGrows)
{
    const std::string figures = RunSoakOnSmallDisk(SoakOptions{});
    RecordProperty("figures", figures);
    EXPECT_EQ(figures.find("FAILED"), std::string::npos) << figures;
    EXPECT_NE(figures, "child failed");
    EXPECT_NE(figures.find(" refused"), std::string::npos) << figures;
}
