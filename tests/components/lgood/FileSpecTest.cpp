/*
 * Checks how a path is split into drive, folder, name and extension, and how it is put together
 * again when a part is replaced. FullPath and the four fields are kept in step: setting a path
 * splits it, and file, ext and fileext join the fields, then split the result again. Tables of
 * cases cover ordinary and odd paths in both separator styles. The later tests put a FileSpec
 * between guard bytes and feed it text longer than the 4,095 bytes it keeps.
 */
#include "components/lgood/FileSpec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace file_spec_test {

namespace {

// The drive keeps its colon, the folder its trailing separator and the extension its dot, so no
// character of the path is lost between the fields.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

class FileSpecSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FileSpecSplit, SplitsIntoFieldsAndRebuildsTheSameText)
{
    const SplitCase& c = GetParam();
    FileSpec fs(c.path);
    EXPECT_STREQ(fs.FullPath, c.path);
    EXPECT_STREQ(fs.Drive, c.drive);
    EXPECT_STREQ(fs.Dir, c.dir);
    EXPECT_STREQ(fs.Name, c.name);
    EXPECT_STREQ(fs.Ext, c.ext);

    // Joining the fields gives the original text back, separators included.
    std::string joined = std::string(fs.Drive) + fs.Dir + fs.Name + fs.Ext;
    EXPECT_EQ(joined, c.path);
    // Replacing the name by itself changes nothing.
    std::string name = fs.Name;
    // The argument is a copy, because file() rewrites the Name field while it works.
    EXPECT_STREQ(fs.file(name.c_str()), c.path);
}

// The extension starts at the last dot of the last component: "box.tar.gz" gives "box.tar" and
// ".gz", and the dot in "/home/u.v/readme" does not count. ".dvv" is all extension, but ".." is a
// name. A drive needs a letter, so "1:" falls into the folder.
INSTANTIATE_TEST_SUITE_P(Paths, FileSpecSplit, ::testing::Values(
    SplitCase{"C:\\labels\\a.lbl", "C:", "\\labels\\", "a", ".lbl"},
    SplitCase{"\\\\server\\share\\x.lbl", "", "\\\\server\\share\\", "x", ".lbl"},
    SplitCase{"/home/u/a.lbl", "", "/home/u/", "a", ".lbl"},
    SplitCase{"a.lbl", "", "", "a", ".lbl"},
    SplitCase{"C:a.lbl", "C:", "", "a", ".lbl"},
    SplitCase{"c:/labels\\sub/box.tar.gz", "c:", "/labels\\sub/", "box.tar", ".gz"},
    SplitCase{"..\\labels\\box", "", "..\\labels\\", "box", ""},
    SplitCase{"/home/u.v/readme", "", "/home/u.v/", "readme", ""},
    SplitCase{".dvv", "", "", "", ".dvv"},
    SplitCase{"C:\\labels\\", "C:", "\\labels\\", "", ""},
    SplitCase{"C:", "C:", "", "", ""},
    SplitCase{"", "", "", "", ""},
    SplitCase{"/home/u/..", "", "/home/u/", "..", ""},
    SplitCase{"name.", "", "", "name", "."},
    SplitCase{"1:\\x.job", "", "1:\\", "x", ".job"}));

struct ReplaceCase {
    const char* start;
    char op; // 'f' file, 'e' ext, 'x' fileext
    const char* arg;
    const char* full;
    const char* dir;
    const char* name;
    const char* ext;
};

class FileSpecReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(FileSpecReplace, ReplacesOnePartAndSplitsAgain)
{
    const ReplaceCase& c = GetParam();
    FileSpec fs(c.start);
    const char* result = c.op == 'f' ? fs.file(c.arg) : c.op == 'e' ? fs.ext(c.arg) : fs.fileext(c.arg);
    // The methods return the object's own FullPath buffer, so the text behind the pointer changes
    // with the next replacement.
    EXPECT_EQ(result, fs.FullPath);
    EXPECT_STREQ(fs.FullPath, c.full);
    EXPECT_STREQ(fs.Dir, c.dir);
    EXPECT_STREQ(fs.Name, c.name);
    EXPECT_STREQ(fs.Ext, c.ext);
}

// ext() adds a missing dot, and an empty or null argument removes the extension. file() keeps the
// old extension, so "a.b" becomes "a.b.lbl". fileext() replaces both parts, and a separator in its
// argument extends the folder.
INSTANTIATE_TEST_SUITE_P(Replacements, FileSpecReplace, ::testing::Values(
    ReplaceCase{"C:\\labels\\box.lbl", 'e', ".dvv", "C:\\labels\\box.dvv", "\\labels\\", "box", ".dvv"},
    ReplaceCase{"C:\\labels\\box.lbl", 'e', "dvv", "C:\\labels\\box.dvv", "\\labels\\", "box", ".dvv"},
    ReplaceCase{"/home/u/box.lbl", 'e', "", "/home/u/box", "/home/u/", "box", ""},
    ReplaceCase{"/home/u/box.lbl", 'e', nullptr, "/home/u/box", "/home/u/", "box", ""},
    ReplaceCase{"", 'e', ".dvv", ".dvv", "", "", ".dvv"},
    ReplaceCase{"box", 'e', "lbl", "box.lbl", "", "box", ".lbl"},
    ReplaceCase{"C:\\labels\\box.lbl", 'f', "tray", "C:\\labels\\tray.lbl", "\\labels\\", "tray", ".lbl"},
    ReplaceCase{"C:\\labels\\box.lbl", 'f', "a.b", "C:\\labels\\a.b.lbl", "\\labels\\", "a.b", ".lbl"},
    ReplaceCase{"C:\\labels\\box.lbl", 'f', "", "C:\\labels\\.lbl", "\\labels\\", "", ".lbl"},
    ReplaceCase{"C:\\labels\\box.lbl", 'x', "tray.job", "C:\\labels\\tray.job", "\\labels\\", "tray", ".job"},
    ReplaceCase{"C:\\labels\\box.lbl", 'x', "tray", "C:\\labels\\tray", "\\labels\\", "tray", ""},
    ReplaceCase{"/home/u/box.lbl", 'x', "sub/x.lbl", "/home/u/sub/x.lbl", "/home/u/sub/", "x", ".lbl"},
    ReplaceCase{"/home/u/box.lbl", 'x', nullptr, "/home/u/", "/home/u/", "", ""}));

TEST(FileSpec, RebuildsFromFieldsWrittenDirectly)
{
    // A folder written without its trailing separator gets one in its own style.
    FileSpec fs("C:\\old\\box.lbl");
    // The fields are written without touching FullPath; file() has to build from the fields, or
    // the old folder would come back.
    std::strcpy(fs.Dir, "\\labels\\sub");
    EXPECT_STREQ(fs.file("box"), "C:\\labels\\sub\\box.lbl");

    FileSpec unix("/tmp/box.lbl");
    // This folder contains no separator to copy, and '/' is the one added.
    std::strcpy(unix.Dir, "labels");
    EXPECT_STREQ(unix.ext("dvv"), "labels/box.dvv");
}

TEST(FileSpec, NullAndDefaultAreEmpty)
{
    FileSpec a, b(nullptr);
    for (const FileSpec* fs : {&a, &b}) {
        EXPECT_STREQ(fs->FullPath, "");
        EXPECT_STREQ(fs->Drive, "");
        EXPECT_STREQ(fs->Dir, "");
        EXPECT_STREQ(fs->Name, "");
        EXPECT_STREQ(fs->Ext, "");
    }
}

// A FileSpec between guard bytes, to see that no field writes past its end.
struct Guarded {
    char before[16];
    FileSpec fs;
    char after[16];
    Guarded()
    {
        std::memset(before, 0x5A, sizeof before);
        std::memset(after, 0x5A, sizeof after);
    }
    bool Intact() const
    {
        // Both guards are checked, so a write before the first field is noticed as well as one
        // after the last.
        for (int i = 0; i < 16; ++i)
            if (before[i] != 0x5A || after[i] != 0x5A)
                return false;
        return true;
    }
};

// The numbers are byte lengths: full is how much of path survives, and the others are the lengths
// expected in the fields.
struct LongCase {
    std::string path;
    size_t full, dir, name, ext;
};

// A path as long as the file system takes (4,095 bytes) is kept whole; a
// longer text is cut to it, between two UTF-8 characters, before it is split.
TEST(FileSpec, PathsAsLongAsTheFileSystemTakesAreKeptAndLongerOnesCutBetweenCharacters)
{
    // Built by appending: a literal in front of a temporary string makes GCC 12
    // warn falsely.
    auto text = [](std::string head, size_t count, const std::string& unit, const char* tail) {
        for (size_t i = 0; i < count; ++i)
            head += unit;
        return head.append(tail);
    };
    const std::string ra = "\xE3\x83\xA9";  // three bytes
    // The first path is 3837 + 254 + 4 = 4,095 bytes and just fits. In the third, drive and folder
    // take 10 bytes, leaving 4,085 for the name, and the extension is cut off. In the fourth,
    // 4,094 bytes remain after the slash; 1,364 whole characters take 4,092, so 4,093 are kept.
    const LongCase cases[] = {
        {text("/", 3835, "d", "/") + std::string(254, 'n') + ".lbl", 4095, 3837, 254, 4},
        {text("/", 1300, ra, "/") + text("", 60, ra, ".lbl"), 4086, 3902, 180, 4},
        {text("C:\\labels\\", 5000, "n", ".lbl"), 4095, 8, 4085, 0},
        // 4,095 bytes would end inside a character: the cut falls before it.
        {text("/", 1400, ra, ""), 4093, 1, 4092, 0},
        {text("/a.", 1400, ra, ""), 4095, 1, 1, 4093},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.path.size());
        auto g = std::make_unique<Guarded>();
        g->fs.path(c.path.c_str());
        EXPECT_TRUE(g->Intact());
        EXPECT_EQ(std::string(g->fs.FullPath), c.path.substr(0, c.full));
        EXPECT_EQ(std::strlen(g->fs.Dir), c.dir);
        EXPECT_EQ(std::strlen(g->fs.Name), c.name);
        EXPECT_EQ(std::strlen(g->fs.Ext), c.ext);
    }
}

TEST(FileSpec, ReplacingWithOverLongTextStaysInBounds)
{
    auto g = std::make_unique<Guarded>();
    g->fs.path("C:\\labels\\box.lbl");
    const std::string huge(5000, 'x');
    g->fs.ext(huge.c_str());
    EXPECT_TRUE(g->Intact());
    EXPECT_EQ(std::strlen(g->fs.FullPath), 4095u);
    EXPECT_STREQ(g->fs.Name, "box");
    // "C:\labels\box" takes 13 of the 4,095 bytes, which leaves 4,082 for the extension with its
    // added dot.
    EXPECT_EQ(std::strlen(g->fs.Ext), 4082u);

    g->fs.fileext(huge.c_str());
    EXPECT_TRUE(g->Intact());
    // Drive and folder take 10 bytes, so 4,085 are left for the name.
    EXPECT_EQ(std::strlen(g->fs.Name), 4085u);
    EXPECT_STREQ(g->fs.Dir, "\\labels\\");

    g->fs.file(huge.c_str());
    EXPECT_TRUE(g->Intact());
    EXPECT_EQ(std::strlen(g->fs.FullPath), 4095u);
}

} // namespace

}  // namespace file_spec_test
