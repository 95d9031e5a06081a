// Assemblies are found and read through the virtual file system: a data folder that exists only
// in the in-memory file system starts the runtime and loads the game's assembly.
#include <gtest/gtest.h>

#include <string>

#include "Mono/MonoTestRuntime.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"

namespace
{
bool CopyIntoMemory(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadAssemblyFile(from, bytes) && !bytes.empty() && WriteBytesToFile(bytes.data(), bytes.size(), to);
}

// The runtime starts on the in-memory folder: a process of its own.
TEST(AssemblyFileSystemOwnProcess, AnEngineAndGameAssemblyServedFromMemoryLoad)
{
    MonoTest::RegisterScriptingClasses();
    FileSystem::Start();
    ASSERT_NE(nullptr, GetFileSystem().MountMemoryFileSystem());
    const std::string managed = std::string(kMemoryFileSystemMountPoint) + "Data/Managed";
    ASSERT_TRUE(CreateDirectory(std::string(kMemoryFileSystemMountPoint) + "Data"));
    ASSERT_TRUE(CreateDirectory(managed));
    ASSERT_TRUE(CreateDirectory(managed + "/User"));
    ASSERT_TRUE(CopyIntoMemory(MonoTest::ManagedFolder() + "/OstraEngine.dll", managed + "/OstraEngine.dll"));
    ASSERT_TRUE(CopyIntoMemory(MonoTest::ManagedFolder() + "/User/Assembly-CSharp.dll",
                               managed + "/User/Assembly-CSharp.dll"));
    EXPECT_TRUE(AssemblyFileExists(managed + "/OstraEngine.dll"));
    EXPECT_FALSE(AssemblyFileExists(managed + "/User"));
    EXPECT_FALSE(AssemblyFileExists(managed + "/Missing.dll"));

    testing::internal::CaptureStdout();
    const int reload = MonoTest::StartWithGameAssembly(managed);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(MonoManager::kReloadOK, reload) << printed;
    EXPECT_NE(nullptr, MonoTest::GameClass("Game.Fields", "SmallElementArrays")) << printed;
}
} // namespace
