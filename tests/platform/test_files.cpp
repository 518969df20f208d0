/*
 * Checks the file helpers: splitting a path into folder, name and extension, existence, rename and
 * delete on real files in a TempDir, a lookup that matches each path part without regard to case,
 * FindFile's size, directory flag and day-based time, and the message EInOutError builds from a
 * path and either an errno value or a text reason.
 */
#include "Plt_files.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace cartaris {
namespace {

using testing::TempDir;

TEST(FileNames, SplitPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
    };
    // The folder keeps its trailing slash, the name is what follows the last slash, and the
    // extension starts at the last dot of the name, so a dot in a folder name gives none and
    // ".hidden" is its own extension.
    for (const Case& c : {Case{"/maps/alps.jpg", "alps.jpg", "/maps/", ".jpg"},
                          {"alps.v2.jpg", "alps.v2.jpg", "", ".jpg"},
                          {"/maps.old/alps", "alps", "/maps.old/", ""},
                          {"/maps/", "", "/maps/", ""},
                          {".hidden", ".hidden", "", ".hidden"},
                          {"", "", "", ""}}) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
}

TEST(FileSystem, ExistsRenameDelete) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "alpha");
    const std::string b = dir.write("b.txt", "beta");
    EXPECT_TRUE(FileExists(a));
    EXPECT_FALSE(FileExists(dir.path())); // a folder is not a file
    EXPECT_FALSE(FileExists(dir / "none"));
    // Folders, missing paths and the empty path all count as no file.
    EXPECT_FALSE(FileExists(""));

    // Renaming onto an existing file would lose that file's data.
    EXPECT_FALSE(RenameFile(a, b));
    EXPECT_EQ(TempDir::read(b), "beta");
    EXPECT_TRUE(RenameFile(a, dir / "c.txt"));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(TempDir::read(dir / "c.txt"), "alpha");
    EXPECT_FALSE(RenameFile(dir / "none", dir / "d.txt"));

    EXPECT_TRUE(DeleteFile(b));
    // A second delete of the same path fails because the file is gone.
    EXPECT_FALSE(DeleteFile(b));
}

TEST(FileSystem, FindFileIgnoringCase) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "Maps").c_str(), 0700), 0);
    const std::string alps = dir.write("Maps/Alps.JPG", "x");
    dir.write("Maps/twin.jpg", "x");
    dir.write("Maps/TWIN.jpg", "x");
    ASSERT_EQ(::mkdir((dir / "Maps/folder.jpg").c_str(), 0700), 0);

    EXPECT_EQ(FindFileIgnoringCase(alps), alps);
    EXPECT_EQ(FindFileIgnoringCase(dir / "maps/alps.jpg"), alps);
    EXPECT_EQ(FindFileIgnoringCase(dir / "MAPS/ALPS.jpg"), alps);
    // When several entries match without case, the one spelled exactly as asked is taken; with no
    // exact spelling the match is ambiguous and the result is empty.
    EXPECT_EQ(FindFileIgnoringCase(dir / "maps/twin.jpg"), dir / "Maps/twin.jpg"); // exact wins
    EXPECT_EQ(FindFileIgnoringCase(dir / "maps/Twin.jpg"), "");                    // two candidates
    EXPECT_EQ(FindFileIgnoringCase(dir / "maps/none.jpg"), "");
    EXPECT_EQ(FindFileIgnoringCase(dir / "maps/Folder.jpg"), ""); // a folder is not a file
    // Each folder in the path is matched too, so a missing folder gives an empty result.
    EXPECT_EQ(FindFileIgnoringCase(dir / "none/alps.jpg"), "");
    EXPECT_EQ(FindFileIgnoringCase(""), "");
}

TEST(FileSystem, FindFileGivesSizeAndLocalModificationTime) {
    TempDir dir;
    const std::string p = dir.write("photo.jpg", std::string(40000, 'x'));
    // 2020-02-29 12:00:00 UTC.
    const time_t t = 1582977600;
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);

    TSearchRec rec;
    ASSERT_TRUE(FindFile(p, rec));
    EXPECT_EQ(rec.Name, "photo.jpg");
    EXPECT_EQ(rec.Size, 40000);
    EXPECT_FALSE(rec.Directory);
    std::tm local{};
    ::localtime_r(&t, &local);
    // The expected time is 43890.5 days plus the local UTC offset in seconds divided by 86400; an
    // offset of +3600, for example, adds 0.041667.
    const double want = 43890.5 + static_cast<double>(local.tm_gmtoff) / 86400.0;
    EXPECT_NEAR(rec.Time, want, 1e-9);

    ASSERT_TRUE(FindFile(dir.path(), rec));
    EXPECT_TRUE(rec.Directory);
    TSearchRec untouched;
    untouched.Size = 7;
    EXPECT_FALSE(FindFile(dir / "none", untouched));
    // A failed lookup leaves the record as it was.
    EXPECT_EQ(untouched.Size, 7);
}

TEST(FileSystem, InOutErrorCarriesPathAndReason) {
    const EInOutError e("cannot open", "/no/such/file", ENOENT);
    EXPECT_EQ(e.Path(), "/no/such/file");
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    // The text joins the message, the quoted path and the system's description of the error code;
    // with a text reason that text is used instead and the code is 0.
    EXPECT_STREQ(e.what(), "cannot open \"/no/such/file\": No such file or directory");
    const EInOutError bad("cannot read image", "x.bmp", std::string_view("file is truncated"));
    EXPECT_STREQ(bad.what(), "cannot read image \"x.bmp\": file is truncated");
    EXPECT_EQ(bad.ErrorCode(), 0);
}

} // namespace
} // namespace cartaris
