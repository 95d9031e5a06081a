#include <gtest/gtest.h>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"

namespace StaticGlobalsTestsSupport
{
typedef RegisterRuntimeInitializeAndCleanup Registry;

const Registry::OrderedCallback* FileSystemTableEntry(int* count)
{
    const Registry::OrderedCallback* found = nullptr;
    *count = 0;
    for (int i = 0; i < Registry::GetCallbackCount(); ++i)
        if (Registry::GetCallback(i).init == &FileSystem::StaticInitialize)
        {
            found = &Registry::GetCallback(i);
            ++*count;
        }
    return found;
}

class PersistenceStaticGlobals : public testing::Test
{
protected:
    void TearDown() override { FileSystem::Shutdown(); }
};
} // namespace
using namespace StaticGlobalsTestsSupport;

// Without a host that started it, the start-up table starts the file system and its clean-up
// shuts it down again.
TEST_F(PersistenceStaticGlobals, TableStartsAndStopsTheFileSystem)
{
    int count = 0;
    const Registry::OrderedCallback* entry = FileSystemTableEntry(&count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(&FileSystem::StaticDestroy, entry->cleanup);
    EXPECT_EQ(0, entry->order);

    FileSystem::Shutdown();
    ASSERT_FALSE(FileSystemIsMounted());
    entry->init(entry->userData);
    ASSERT_TRUE(FileSystemIsMounted());
    EXPECT_NE(nullptr, GetFileSystem().LocalFileSystem());
    entry->cleanup(entry->userData);
    EXPECT_FALSE(FileSystemIsMounted());
    entry->cleanup(entry->userData);
    EXPECT_FALSE(FileSystemIsMounted());
}

// A file system the host started before the table ran stays until the host's own shut-down,
// so clean-ups that run after the table's entry still find it.
TEST_F(PersistenceStaticGlobals, HostStartedFileSystemOutlivesTheTableCleanup)
{
    int count = 0;
    const Registry::OrderedCallback* entry = FileSystemTableEntry(&count);
    ASSERT_EQ(1, count);

    FileSystem::Start();
    FileSystem* started = &GetFileSystem();
    entry->init(entry->userData);
    EXPECT_EQ(started, &GetFileSystem());
    entry->cleanup(entry->userData);
    ASSERT_TRUE(FileSystemIsMounted());
    EXPECT_EQ(started, &GetFileSystem());
    FileSystem::Shutdown();
    EXPECT_FALSE(FileSystemIsMounted());

    // The host shutting down a table-started file system leaves nothing for the table to free.
    entry->init(entry->userData);
    FileSystem::Shutdown();
    FileSystem::Start();
    entry->cleanup(entry->userData);
    EXPECT_TRUE(FileSystemIsMounted());
}
