// disk::MakeFolders, which makes the window's settings folder: every missing folder of a path,
// and one answer where a file stands in the way.
#include "disk.h"
#include "save_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

struct FoldersCase {
    const char* name;
    const char* file;    // made first as an empty file, or ""
    const char* folder;  // made first as a folder, or ""
    const char* made;    // what MakeFolders is given
    int result;          // 0: made or there already; -1: a file stands in the way
};

const FoldersCase kFoldersCases[] = {
    {"AllMissing", "", "", "a/b/c", 0},
    {"TheLastMissing", "", "a/b", "a/b/c", 0},
    {"AllThere", "", "a/b/c", "a/b/c", 0},
    {"WithASeparatorAtTheEnd", "", "", "a/b/", 0},
    {"AFileWhereTheFolderBelongs", "a/b", "", "a/b", -1},
    {"AFileWhereAFolderAboveBelongs", "a", "", "a/b/c", -1},
};

class MakeFolders : public testing::TestWithParam<FoldersCase> {};

TEST_P(MakeFolders, MakesWhatIsMissingOrSaysAFileIsInTheWay)
{
    const FoldersCase& given = GetParam();
    ScratchFolder scratch;
    if (*given.folder)
        fs::create_directories(scratch.path() / given.folder);
    if (*given.file) {
        fs::create_directories((scratch.path() / given.file).parent_path());
        std::ofstream(scratch.path() / given.file).put('x');
    }

    EXPECT_EQ(disk::MakeFolders(scratch.file(given.made)), given.result);

    if (given.result == 0)
        EXPECT_TRUE(fs::is_directory(scratch.path() / given.made));
    else
        EXPECT_TRUE(fs::is_regular_file(scratch.path() / given.file));
}

INSTANTIATE_TEST_SUITE_P(Paths, MakeFolders, testing::ValuesIn(kFoldersCases),
                         [](const testing::TestParamInfo<FoldersCase>& info) { return info.param.name; });

#ifndef _WIN32
TEST(MakeFoldersOnPosix, GivesTheFoldersTheBitsTheUmaskLeaves)
{
    ScratchFolder scratch;
    const mode_t before = umask(027);
    const int result = disk::MakeFolders(scratch.file("a/b"));
    umask(before);

    ASSERT_EQ(result, 0);
    for (const char* made : {"a", "a/b"}) {
        struct stat info {};
        ASSERT_EQ(stat(scratch.file(made).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0750u) << made;
    }
}
#endif

}  // namespace
