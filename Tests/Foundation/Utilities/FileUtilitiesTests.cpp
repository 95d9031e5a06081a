/*
 * Exercises the file helpers on a real file system. The fixture gives each test its own folder
 * under /tmp and makes it the current one, so relative paths land there too, and it removes the
 * folder afterwards. P turns a relative name into a full path inside that folder, while WriteFile
 * and ReadFile set up and inspect contents without using the helpers under test. The application
 * folder test also installs a fake path provider, which it has to remove before returning.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace FileUtilitiesTestsSupport
{
// Each test works in a fresh temporary folder that is the current folder while it runs.
class UtilFileUtilities : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/utilfileXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        m_Root = templ;
        // The old folder has to be saved before chdir, because TearDown returns to it.
        ASSERT_NE(nullptr, getcwd(m_OldCwd, sizeof(m_OldCwd)));
        ASSERT_EQ(0, chdir(m_Root.c_str()));
    }
    void TearDown() override
    {
        // Leaves the folder before deleting it, so that later tests do not start in a current
        // folder that is gone.
        ASSERT_EQ(0, chdir(m_OldCwd));
        DeleteFileOrDirectoryIfExists(m_Root, true);
    }
    std::string P(const char* rel) const { return AppendPathName(m_Root, rel); }
    // A failed ASSERT returns from this helper alone and the calling test continues. The macro
    // also needs the function to return void.
    static void WriteFile(const std::string& path, const char* text)
    {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        fputs(text, f);
        fclose(f);
    }
    static std::string ReadFile(const std::string& path)
    {
        FILE* f = fopen(path.c_str(), "r");
        // The marker separates an absent file from an empty one. At most 256 bytes are read, which
        // is enough for the short texts used here.
        if (!f)
            return "<missing>";
        char buf[256];
        size_t n = fread(buf, 1, sizeof(buf), f);
        fclose(f);
        return std::string(buf, n);
    }

    std::string m_Root;
    char m_OldCwd[4096];
};

class FakePlayerPaths : public IUtilityPlayerServices
{
public:
    std::string persistent, cache;
    std::string GetPlayerSettingsString(const char*) override { return std::string(); }
    std::string GetPersistentDataPath() override { return persistent; }
    std::string GetTemporaryCachePath() override { return cache; }
    double GetTimeSinceStartup() override { return 0; }
};
}
using namespace FileUtilitiesTestsSupport;

TEST_F(UtilFileUtilities, CreateDirectoryRecursiveBuildsEveryLevel)
{
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    EXPECT_TRUE(CreateDirectoryRecursive(P("a/b/c")));
    EXPECT_TRUE(IsDirectoryOnDisk(P("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(P("a/b/c"))); // already there

    WriteFile(P("a/file"), "x");
    // A file in the way makes the call fail, both as the last component and, on the next line, as
    // a parent.
    EXPECT_FALSE(CreateDirectoryRecursive(P("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(P("a/file/sub")));
}

TEST_F(UtilFileUtilities, CreateDirectoryRecursiveCreatesASingleRelativeComponent)
{
    // A one-component relative path has an empty parent: it must really be created.
    EXPECT_TRUE(CreateDirectoryRecursive("single"));
    EXPECT_TRUE(IsDirectoryOnDisk(P("single")));
    EXPECT_TRUE(CreateAsDirectoryIfNotExists("other", true));
    EXPECT_TRUE(IsDirectoryOnDisk(P("other")));
}

TEST_F(UtilFileUtilities, CreateAsAndDeleteIfExists)
{
    // For both CreateAs functions, something of the right kind that already exists counts as
    // success, and something of the other kind is a failure.
    EXPECT_TRUE(CreateAsFileIfNotExists(P("f")));
    EXPECT_TRUE(IsFileOnDisk(P("f")));
    EXPECT_TRUE(CreateAsFileIfNotExists(P("f")));
    EXPECT_FALSE(CreateAsDirectoryIfNotExists(P("f"), false));
    EXPECT_TRUE(CreateAsDirectoryIfNotExists(P("d"), false));
    EXPECT_FALSE(CreateAsFileIfNotExists(P("d")));
    // The flag decides whether missing parents are created: x does not exist, so the call fails
    // with false and makes both levels with true.
    EXPECT_FALSE(CreateAsDirectoryIfNotExists(P("x/y"), false));
    EXPECT_TRUE(CreateAsDirectoryIfNotExists(P("x/y"), true));

    WriteFile(P("x/y/inner"), "1");
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists(P("x"), false)); // not empty
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(P("x"), true));
    // The folder went away on the line before, and deleting something absent reports false.
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists(P("x"), true));
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(P("f"), false));
}

TEST_F(UtilFileUtilities, RecursiveDeleteDoesNotFollowLinks)
{
    CreateDirectoryRecursive(P("keep"));
    WriteFile(P("keep/precious"), "data");
    CreateDirectoryRecursive(P("gone"));
    // The link inside gone points at a folder outside it. A recursive delete that entered the link
    // would remove keep/precious as well.
    ASSERT_EQ(0, symlink(P("keep").c_str(), P("gone/link").c_str()));
    EXPECT_TRUE(IsSymlink(P("gone/link")));
    EXPECT_EQ(P("keep"), ResolveSymlinks(P("gone/link")));
    // A path that is not a link comes back unchanged.
    EXPECT_EQ(P("keep"), ResolveSymlinks(P("keep")));
    EXPECT_EQ("", ResolveSymlinks(""));

    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(P("gone"), true));
    EXPECT_EQ("data", ReadFile(P("keep/precious")));
}

TEST_F(UtilFileUtilities, MoveRules)
{
    WriteFile(P("src"), "new");
    EXPECT_FALSE(MoveFileOrDirectory(P("src"), P("missing/dst"))); // parent absent
    CreateDirectoryRecursive(P("dir"));
    // Both refused moves must leave src in place, since the successful move below still needs it.
    EXPECT_FALSE(MoveFileOrDirectory(P("src"), P("dir")));          // onto a folder
    WriteFile(P("dst"), "old");
    EXPECT_TRUE(MoveFileOrDirectory(P("src"), P("dst")));           // replaces a file
    EXPECT_EQ("new", ReadFile(P("dst")));
    EXPECT_FALSE(IsFileOnDisk(P("src")));

    // Where names ignore case, DIR already seems to exist as a folder, yet the rename has to work
    // despite the rule against moving onto a folder.
    EXPECT_TRUE(MoveFileOrDirectory(P("dir"), P("DIR")));           // case-only rename
    EXPECT_TRUE(IsDirectoryOnDisk(P("DIR")));
    EXPECT_FALSE(MoveFileOrDirectory(P("nothing"), P("z")));
}

TEST_F(UtilFileUtilities, UniqueTempNamesAndWritability)
{
    std::string name = GetUniqueTempPath(P("pre-"));
    // The generated part is 32 characters long and is appended directly to the given prefix.
    EXPECT_EQ(P("pre-").size() + 32, name.size());
    EXPECT_FALSE(IsFileOnDisk(name)); // named, not created
    EXPECT_NE(name, GetUniqueTempPath(P("pre-")));

    EXPECT_TRUE(IsDirectoryWritable(m_Root));
    EXPECT_FALSE(IsDirectoryWritable(P("no/such/folder")));
    // The probe file is removed again.
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(m_Root, true));
    // Puts back the folder that the check above removed, so the fixture has its root again.
    CreateDirectoryRecursive(m_Root);
}

TEST_F(UtilFileUtilities, CreateUniqueTempDirectoryCreatesAndWarnsOnFailure)
{
    EXPECT_EQ("", CreateUniqueTempDirectory(P("t-"), 0));

    std::string made = CreateUniqueTempDirectory(P("t-"), 3);
    ASSERT_EQ(P("t-").size() + 32, made.size());
    EXPECT_TRUE(IsDirectoryOnDisk(made));

    testing::internal::CaptureStdout();
    // The parent folder is missing, so no attempt can succeed. The message is compared up to the
    // prefix because the generated part of the name cannot be predicted.
    EXPECT_EQ("", CreateUniqueTempDirectory(P("absent/t-"), 2));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Failed to create temporary cache directory '" + P("absent/t-")));
}

TEST_F(UtilFileUtilities, ModificationDateAndProjectRelativePath)
{
    WriteFile(P("f"), "x");
    // A fixed time in the past for both access and modification, so the current time set further
    // down is certain to be later.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, P("f").c_str(), times, 0));
    DateTime d = GetContentModificationDate(P("f"));
    EXPECT_EQ(1000000000, d.GetSecondsSinceEpoch());
    EXPECT_TRUE(SetContentModificationDateToCurrentTime(P("f")));
    EXPECT_LT(1000000000, GetContentModificationDate(P("f")).GetSecondsSinceEpoch());
    EXPECT_FALSE(SetContentModificationDateToCurrentTime(P("missing")));

    char cwd[4096];
    // Asks the system for the current folder instead of using m_Root, because the two texts can
    // differ when the path contains a symbolic link.
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ("Sub/File.txt", GetProjectRelativePath(std::string(cwd) + "/Sub/File.txt"));
    EXPECT_EQ("", GetProjectRelativePath("/elsewhere/x"));
}

TEST_F(UtilFileUtilities, ApplicationFolders)
{
    SetApplicationPath("/opt/game");
    EXPECT_EQ("/opt/game/resources/Data", GetAppDataPath());
    EXPECT_EQ("/opt/game/resources/Data/Raw", GetStreamingAssetsPath());
    EXPECT_EQ("Shared", GetDefaultApplicationIdentifierForCache());

    FakePlayerPaths paths;
    SetUtilityPlayerServices(&paths);
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
    // The provider merely names these folders; asking for them must create them with their missing
    // parents, as store does not exist yet.
    paths.persistent = P("store/_persist/game");
    paths.cache = P("store/_persist/game/temp");
    EXPECT_EQ(paths.persistent, GetPersistentDataPathApplicationSpecific());
    EXPECT_TRUE(IsDirectoryOnDisk(paths.persistent));
    EXPECT_EQ(paths.cache, GetTemporaryCachePathApplicationSpecific());
    EXPECT_TRUE(IsDirectoryOnDisk(paths.cache));

    WriteFile(P("blocked"), "x");
    // A file stands where the parent folder should be, so creation fails and the result is empty
    // rather than a path nobody can use.
    paths.persistent = P("blocked/sub");
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
    // The provider is a local object, so the pointer to it must be cleared before the test ends.
    SetUtilityPlayerServices(nullptr);
}
