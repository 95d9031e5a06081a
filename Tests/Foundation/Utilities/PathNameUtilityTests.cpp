/*
 * Pins the path helpers with tables of inputs and expected strings, looped over so that one test
 * covers many edge cases. Where a plain and a platform variant are run on the same rows, they must
 * give equal results. The expected values use forward slashes as separators, and several rows fix
 * what happens to empty strings, repeated slashes and malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace
{
struct TwoArgCase
{
    const char* a;
    const char* b;
    const char* expected;
};
// Holding plain char pointers works with EXPECT_EQ because the functions under test return
// std::string, which compares by content. Two raw pointers would compare by address, so results of
// that kind need EXPECT_STREQ.
struct OneArgCase
{
    const char* in;
    const char* expected;
};
}

TEST(UtilPathName, AppendPathNameJoinsWithOneSeparator)
{
    // At most one slash is dropped at the joint: "a//" and "//b" have four between them and keep
    // three. An empty side adds no separator.
    const TwoArgCase cases[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
                                {"a/", "b", "a/b"},  {"a", "/b", "a/b"}, {"a//", "//b", "a///b"}, {"/", "/", "/"}};
    for (const TwoArgCase& c : cases)
    {
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;
        EXPECT_EQ(c.expected, PlatformAppendPathName(c.a, c.b));
    }
    EXPECT_EQ("x", AppendPathNameExtension("x", ""));
    EXPECT_EQ("x.txt", AppendPathNameExtension("x", "txt"));
}

TEST(UtilPathName, ExtensionsAndComponents)
{
    EXPECT_EQ("gz", GetPathNameExtension("x/y.tar.gz"));
    // A dot counts only in the last component, so the one in the folder "x.y" is no extension.
    EXPECT_EQ("", GetPathNameExtension("x.y/z"));
    EXPECT_EQ("", GetPathNameExtension("noext"));
    EXPECT_EQ("", GetPathNameExtension("trailing."));
    // The number limits how much of the text is looked at: the first 4 characters are "a.gz".
    EXPECT_EQ("gz", GetPathNameExtension("a.gz and more", 4));
    EXPECT_EQ("x.y/z", DeletePathNameExtension("x.y/z"));
    EXPECT_EQ("x/y.tar", DeletePathNameExtension("x/y.tar.gz"));
    EXPECT_EQ("file", DeletePathNameExtension("file.txt"));

    EXPECT_EQ("c", GetLastPathNameComponent("a/b/c"));
    EXPECT_EQ("", GetLastPathNameComponent("a/b/"));
    EXPECT_EQ("abc", GetLastPathNameComponent("abc"));
    EXPECT_EQ("b", GetLastPathNameComponent("a/b/c", 3));
    EXPECT_EQ("b/c", DeleteFirstPathNameComponent("a/b/c"));
    EXPECT_EQ("", DeleteFirstPathNameComponent("abc"));
}

TEST(UtilPathName, ParentPathTable)
{
    // The whole run of slashes before the last component goes, so "a//b" gives "a". A parent at
    // the root stays "/", but a path of slashes alone gives an empty string.
    const OneArgCase cases[] = {{"a/b/c", "a/b"}, {"a/b/", "a"}, {"a//b", "a"}, {"/a", "/"}, {"a", ""},
                                {"", ""},         {"///", ""},   {"//a", "/"},  {"/a/b", "/a"}};
    for (const OneArgCase& c : cases)
    {
        EXPECT_EQ(c.expected, DeleteLastPathNameComponent(c.in)) << c.in;
        EXPECT_EQ(c.expected, PlatformDeleteLastPathNameComponent(c.in));
        EXPECT_EQ(c.expected, DeleteLastPathNameComponentWithAnySlash(c.in));
    }
}

TEST(UtilPathName, StandardizeVisibilityAndSeparators)
{
    // A single leading slash is removed unless it is the entire path; a double one is kept.
    EXPECT_EQ("a", StandardizePathName("/a"));
    EXPECT_EQ("//a", StandardizePathName("//a"));
    EXPECT_EQ("/", StandardizePathName("/"));
    EXPECT_FALSE(IsPathNameVisible(""));
    EXPECT_FALSE(IsPathNameVisible(".git/config"));
    EXPECT_FALSE(IsPathNameVisible("a/.hidden/b"));
    EXPECT_TRUE(IsPathNameVisible("a/b.c/d"));

    std::string s = "a\\b\\c";
    ConvertSeparatorsToOstra(s);
    EXPECT_EQ("a/b/c", s);
    std::string p = "a\\b";
    ConvertSeparatorsToPlatform(p);
    EXPECT_EQ("a\\b", p);
}

TEST(UtilPathName, SkipPrefixComponentsAndReplaceDirectory)
{
    const char* path = "Assets//Sub/file";
    EXPECT_STREQ("Sub/file", SkipPathPrefix(path, "Assets", 6, true));
    EXPECT_STREQ("Assets//Sub/file", SkipPathPrefix(path, "Other", 5, true));
    // With false the match may lie further inside the path. When nothing matches, the full path
    // comes back, not null.
    EXPECT_STREQ("file", SkipPathPrefix(path, "Sub", 3, false));
    EXPECT_STREQ("Assets//Sub/file", SkipPathPrefix(path, "zzz", 3, false));

    // 8 is the full length of the text. Empty pieces from leading, doubled and trailing separators
    // are dropped, leaving three.
    std::vector<std::string> parts = FindSeparatedPathComponents("/a//b/c/", 8, '/');
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ("a", parts[0]);
    EXPECT_EQ("c", parts[2]);

    EXPECT_EQ("new/x/y", ReplaceDirectoryInPath("old\\x/y", "old", "new"));
    // The old folder is not compared, only its length counts.
    EXPECT_EQ("new/x", ReplaceDirectoryInPath("abc/x", "zzz", "new"));
}

TEST(UtilPathName, RemoveMountpointTable)
{
    // For network paths both server and share are removed, and for drives the letter and colon.
    // Paths without such a prefix come back unchanged.
    const OneArgCase cases[] = {{"//?/C:/a/b", "/a/b"},
                                {"//?/UNC/server/share/a", "/a"},
                                {"//server/share/a", "/a"},
                                {"C:/a", "/a"},
                                {"C:\\a\\b", "/a/b"},
                                {"//./pipe/x", "/x"},
                                {"relative/path", "relative/path"},
                                {"/abs/path", "/abs/path"}};
    for (const OneArgCase& c : cases)
        EXPECT_EQ(c.expected, RemoveMountpoint(c.in)) << c.in;
}

TEST(UtilPathName, FlattenRelativePathTable)
{
    struct Case
    {
        const char* in;
        bool drop;
        const char* expected;
    };
    // The flag strips what leads out of a relative path: "../a" becomes "a" and "/x/y" becomes
    // "x/y". In "a/b/../../c" the two parent steps cancel b and then a, leaving "c". A trailing
    // slash survives, as in "a/c/".
    const Case cases[] = {{"a/./b/../c/", false, "a/c/"}, {"../a", false, "../a"}, {"../a", true, "a"},
                          {"/x/..", false, ""},           {"/x/y", false, "/x/y"}, {"/x/y", true, "x/y"},
                          {"a//b", false, "a/b"},         {"C:/a/../b", false, "/b"}, {"", false, ""},
                          {"./.", false, ""},             {"a/b/../../c", false, "c"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FlattenRelativePathAndRemoveMountpoint(c.in, c.drop)) << c.in << " " << c.drop;
}

TEST(UtilPathName, FileNameValidityTable)
{
    struct Case
    {
        const char* name;
        int detail;
    };
    // Reserved names are rejected here when a dot follows them in lower case: "con.txt" gives 1,
    // while "con" and "CON.txt" give 0. The com names need a digit, so "comx.txt" passes.
    const Case cases[] = {{"com1.txt", 1}, {" x", 2},     {"a:b", 2},    {"x.", 1},     {"ok.txt", 0},
                          {"con.txt", 1},  {"con", 0},    {"CON.txt", 0}, {"lpt9.a", 1}, {"comx.txt", 0},
                          {"a/b", 1},      {"a\\b", 1},   {".hidden", 1}, {"x ", 1},    {"a*b", 2},
                          {"q\"", 2},      {"nul.x", 1},  {"prn.", 1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.detail, CheckValidFileNameDetail(c.name)) << c.name;
        EXPECT_EQ(c.detail == 0, CheckValidFileName(c.name)) << c.name;
    }
    EXPECT_STREQ("/?<>\\:*|\"", GetInvalidFilenameChars());
    EXPECT_FALSE(IsValidFileNameSymbol('|'));
    EXPECT_TRUE(IsValidFileNameSymbol('a'));
    // The terminator needs its own check because a strchr search of the invalid list would find it
    // there.
    EXPECT_TRUE(IsValidFileNameSymbol('\0'));

    // Leading spaces are dropped, while the bad character and the final dot each become an
    // underscore. A reserved name or a blank one yields an empty string, so callers must be ready
    // for that.
    EXPECT_EQ("a_b_", MakeFileNameValid("  a?b."));
    EXPECT_EQ("", MakeFileNameValid("con.txt"));
    EXPECT_EQ("", MakeFileNameValid("   "));
    EXPECT_EQ("", MakeFileNameValid(""));
    EXPECT_EQ("x_y", MakeFileNameValid("x/y"));
}

TEST(UtilPathName, EncodeAndDecodePathTable)
{
    // Percent codes are decoded before the mapping, so "%2F" acts as a slash and turns into "-".
    // In the first row letters become lower case, ":" becomes "_3a", the double slash becomes one
    // "-", and the query is cut off. For "%4", too short to decode, the percent sign itself is
    // encoded as "_25" and the 4 follows.
    const OneArgCase encoded[] = {{"Data://Host/A%20B?q=1", "data_3a-host-a b"},
                                  {"%2F%41", "-a"},
                                  {"%2e", "_2e"},
                                  {"%zz", "_00"},
                                  {"%4", "_254"},
                                  {"a.b", "a_2eb"},
                                  {"\xC3\xA9", "_c3_a9"},
                                  {"?rest", ""}};
    for (const OneArgCase& c : encoded)
        EXPECT_EQ(c.expected, EncodePath(c.in)) << c.in;

    EXPECT_EQ("a/b", DecodePath("a_2fb"));
    // Digits that are not hexadecimal produce one space here, whereas EncodePath turns "%zz" into
    // "_00".
    EXPECT_EQ("a ", DecodePath("a_zz"));
    // A "-" is left alone, so decoding does not restore the slashes that encoding replaced.
    EXPECT_EQ("http:-x", DecodePath("http_3a-x"));
    // Decoding happily yields separators and parent references: it is a display form, never a path.
    EXPECT_EQ("../x", DecodePath("_2e_2e_2fx"));
}
