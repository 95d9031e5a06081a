// The cache's text files, version keys and path rules.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Tests/Persistence/Cache/CacheTestSupport.h"

namespace
{
    // One input text with the expected outcome. The time stamp and names matter only when valid is
    // true.
    struct VersionInfoCase
    {
        const char* text;
        bool valid;
        int32_t timeStamp;
        std::vector<std::string> files;
    };

    // The text is a marker line, a time stamp, a count and then that many names. A file list is
    // passed here, which is what makes the parser check the count against the names.
    TEST(CacheVersionInfoFormat, ParsesAndValidatesLikeTheStoredFormat)
    {
        // The large time stamp shows the 32-bit cut: 4294967396 is 4294967296 + 100, so 100
        // remains.
        const VersionInfoCase cases[] = {
            {"-1\n100\n1\n__data\n", true, 100, {"__data"}},
            {"-1\n100\n2\n__data\n", false, 0, {}},             // fewer names than announced
            {"-1\n100\n0\n", false, 0, {}},                     // no names and nothing after line 3
            {"-1\n100\n0\nextra\n", true, 100, {}},             // a line left over makes it valid
            {"-1\n100\n1\na\nb\n", true, 100, {"a"}},           // extra lines are allowed
            {"0\n100\n1\n__data\n", false, 0, {}},              // marker line must be negative
            {"-1\n100\n-1\nx\n", false, 0, {}},                 // negative count
            {"", false, 0, {}},
            {"-1\n100\n", false, 0, {}},
            {"-1\n\n\n100\n\n1\n\n__data", true, 100, {"__data"}}, // empty lines are ignored
            {"-1\n4294967396\n1\n__data\n", true, 100, {"__data"}}, // time stamps are 32-bit
            {"-1\n5\n99999999999999999999\n__data\n", false, 0, {}}, // count far beyond the lines
            {"-7x\n12abc\n1zz\n__data\n", true, 12, {"__data"}},      // numbers end at a non-digit
        };
        for (const VersionInfoCase& c : cases)
        {
            int32_t timeStamp = 0;
            std::vector<std::string> files;
            EXPECT_EQ(c.valid, CachingManager::ParseInfoFile(c.text, &timeStamp, &files)) << c.text;
            // Outputs of a rejected text are not compared, so callers must not rely on them after
            // a false result.
            if (c.valid)
            {
                EXPECT_EQ(c.timeStamp, timeStamp) << c.text;
                EXPECT_EQ(c.files, files) << c.text;
            }
        }
    }

    // With a null file list the count line has to be present but its value is not checked. That is
    // why -3 passes here, and also 4 with no names after it, although both fail when a list is
    // requested.
    TEST(CacheVersionInfoFormat, WithoutFileListOnlyMarkerAndThreeLinesCount)
    {
        int32_t timeStamp = 0;
        EXPECT_TRUE(CachingManager::ParseInfoFile("-1\n55\n-3\n", &timeStamp, nullptr));
        EXPECT_EQ(55, timeStamp);
        // Both outputs are optional, so a caller can ask for validity alone.
        EXPECT_TRUE(CachingManager::ParseInfoFile("-1\n55\n4\n", nullptr, nullptr));
        EXPECT_FALSE(CachingManager::ParseInfoFile("1\n55\n1\n__data\n", nullptr, nullptr));
        EXPECT_FALSE(CachingManager::ParseInfoFile("-1\n55\n", nullptr, nullptr));
    }

    // Here valid and hasLines are separate results: a text with a readable first line but a bad
    // version is invalid and still has lines.
    struct CacheInfoCase
    {
        const char* text;
        bool valid;
        bool hasLines;
        int32_t expiration;
        int32_t oldest;
    };

    TEST(CacheInfoFormat, ParsesExpirationVersionAndOldestTimeStamp)
    {
        // The first line is the expiration, the second the version, the third the oldest time
        // stamp. The expiration alone is enough, but once a version line is there the third line
        // is needed too. 18446744073709551615 is 2^64 - 1, which becomes -1 as a signed 32-bit
        // value, and one less becomes -2.
        const CacheInfoCase cases[] = {
            {"", false, false, 0, 0},
            {"\n\n", false, false, 0, 0},
            {"1700000000\n", true, true, 1700000000, 0},
            {"1700000000\n1\n123\n", true, true, 1700000000, 123},
            {"1700000000\n0\n123\n", false, true, 1700000000, 0}, // version 0: invalid, expiration still read
            {"1700000000\n1\n", false, true, 1700000000, 0},      // version without the oldest line
            {"18446744073709551615\n1\n18446744073709551614\n", true, true, -1, -2}, // sign-extended times
            {"2147483647\n1\n0\n", true, true, 2147483647, 0},
            {"12abc\n1\n7\n", true, true, 12, 7},
        };
        for (const CacheInfoCase& c : cases)
        {
            // A new object for each case keeps results of the previous text from leaking into this
            // one.
            CacheInfoFile info;
            EXPECT_EQ(c.valid, Cache::ParseCacheInfo(c.text, info)) << c.text;
            EXPECT_EQ(c.hasLines, info.hasLines) << c.text;
            // Compared for invalid texts as well, since the expiration is kept even when the
            // version line is refused. Without lines it stays 0.
            EXPECT_EQ(c.expiration, info.expiration) << c.text;
            if (c.valid)
            {
                EXPECT_EQ(c.oldest, info.oldest) << c.text;
            }
        }
    }

    // The key depends on the file name and version only, so the same bundle served from another
    // host or folder maps to the same version folder. A default-constructed hash adds nothing to
    // the hashed text.
    TEST(CacheVersionKey, HashesTheLastPathComponentBeforeTheQueryAndTheVersion)
    {
        // SHA-1 of "abc".
        EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Cache::URLToPath("http://host/a/b/abc", Hash128()));
        // The cut is at the first question mark; cutting at the second would hash "abc?x=1&y="
        // instead.
        EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d",
                  Cache::URLToPath("https://host/abc?x=1&y=?2", Hash128()));
        // Without a slash the whole string is the last component.
        EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", Cache::URLToPath("abc", Hash128()));

        // The bytes 0 to 15 become 32 lowercase hex digits appended to the name before hashing.
        unsigned char bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = (unsigned char)i;
        // SHA-1 of "abc000102030405060708090a0b0c0d0e0f".
        EXPECT_EQ("0e199ca487f945e4bc1cc7f7f8f55225e5535b35",
                  Cache::URLToPath("http://host/abc?v=2", Hash128(bytes, 16)));
    }

    TEST(CacheNames, OnlySinglePathComponentsAreCacheNames)
    {
        EXPECT_TRUE(IsValidCacheName("Shared"));
        EXPECT_TRUE(IsValidCacheName("my cache.v2"));
        EXPECT_TRUE(IsValidCacheName("...")); // an ordinary name, not a parent reference
        // The last entry is built with an explicit length of 3, because a plain literal would end
        // at the null character and become the valid name "a".
        const std::string bad[] = {"", ".", "..", "../x", "a/b", "/abs", "a\\b", "..\\x", std::string("a\0b", 3)};
        for (const std::string& name : bad)
            EXPECT_FALSE(IsValidCacheName(name)) << name;
    }
}

TEST_F(CacheTest, InfoFilesAreWrittenInOnePieceAndReadBack)
{
    std::string folder = AppendPathName(m_Dir, "version");
    MakeDirs(folder);
    std::vector<std::string> files = {"__data"};
    size_t written = CachingManager::WriteInfoFile(folder, files, 42);
    EXPECT_EQ("-1\n42\n1\n__data\n", ReadText(AppendPathName(folder, "__info")));
    // The return value is the number of bytes written, here 3 + 3 + 2 + 7 = 15, which leaves 0
    // free to mean failure.
    EXPECT_EQ(std::string("-1\n42\n1\n__data\n").size(), written);

    int32_t timeStamp = 0;
    std::vector<std::string> read;
    EXPECT_TRUE(CachingManager::ReadInfoFile(folder, &timeStamp, &read));
    EXPECT_EQ(42, timeStamp);
    EXPECT_EQ(files, read);

    // A folder that does not exist cannot take the file.
    EXPECT_EQ(0u, CachingManager::WriteInfoFile(AppendPathName(m_Dir, "missing"), files, 42));
    EXPECT_FALSE(CachingManager::ReadInfoFile(AppendPathName(m_Dir, "missing"), &timeStamp, &read));

    // The current time is the default time stamp.
    int32_t before = GetCacheTimeNow();
    ASSERT_NE(0u, CachingManager::WriteInfoFile(folder, files));
    ASSERT_TRUE(CachingManager::ReadInfoFile(folder, &timeStamp, nullptr));
    // The clock may advance during the write, so the stamp is checked against a time taken before
    // and one taken after.
    EXPECT_GE(timeStamp, before);
    EXPECT_LE(timeStamp, GetCacheTimeNow());
}

TEST_F(CacheTest, PathsLieUnderThePersistentDataFolder)
{
    EXPECT_EQ(m_Root, GetPlatformCachePath());
    // An empty name stands for the root of all caches.
    EXPECT_EQ(m_Root, GetCachingManagerPath("", false));
    EXPECT_EQ(CachePath("Shared"), GetCachingManagerPath("Shared", false));
    // With false the path is only put together; with true, as in the next call, the folder is
    // created as well.
    EXPECT_FALSE(PathExists(CachePath("Shared")));
    EXPECT_EQ(CachePath("Made"), GetCachingManagerPath("Made", true));
    EXPECT_TRUE(PathExists(CachePath("Made")));
    // A refused name gives an empty path even when creation is requested. Joined without the
    // check, "../Out" would land beside the cache root, which the next line rules out.
    EXPECT_EQ("", GetCachingManagerPath("../Out", true));
    EXPECT_FALSE(PathExists(AppendPathName(m_Services.persistentDataPath, "Out")));

    Cache cache("Made", 100);
    EXPECT_EQ(CachePath("Made"), cache.GetFolder("", false));
    EXPECT_EQ(VersionPath("Made", "key"), cache.GetFolder("key", false));
    // A cache without a name has no folder, so a key must not give a path either.
    Cache unnamed;
    EXPECT_EQ("", unnamed.GetFolder("key", false));
}

TEST_F(CacheTest, FolderSizeCountsAllFilesBelowTheFolder)
{
    std::string folder = AppendPathName(m_Dir, "sized");
    MakeDirs(AppendPathName(folder, "a/b"));
    WriteText(AppendPathName(folder, "one"), std::string(10, 'x'));
    WriteText(AppendPathName(folder, "a/two"), std::string(200, 'x'));
    WriteText(AppendPathName(folder, "a/b/three"), std::string(3000, 'x'));
    // The sizes 10, 200 and 3000 fill different digits, so a wrong sum tells which file was missed
    // or counted twice.
    EXPECT_EQ(3210u, GetFolderSizeRecursive(folder));
    // Only folders are measured; a plain file gives 0, the same as a missing path.
    EXPECT_EQ(0u, GetFolderSizeRecursive(AppendPathName(folder, "one")));
    EXPECT_EQ(0u, GetFolderSizeRecursive(AppendPathName(folder, "none")));
    // A link back up the tree is not followed.
    ASSERT_EQ(0, symlink(folder.c_str(), AppendPathName(folder, "a/loop").c_str()));
    EXPECT_EQ(3210u, GetFolderSizeRecursive(folder));
}
