/*
 * Gives each test its own folder under /tmp and a started file system, plus helpers that write and
 * read whole files through it. A derived fixture that mounts handlers calls this SetUp first and
 * this TearDown last, because the file system runs only between them. Paths built with P lie in
 * the folder and disappear with it.
 */
#pragma once
// A started file system and a fresh temporary folder per test.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Tests/Support/TestTextFiles.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/FileSystem/LocalFileSystem.h"
#include "Runtime/Persistence/FileSystem/MemoryFileSystem.h"

using TestSupport::PathExists;
using TestSupport::ReadText;
using TestSupport::WriteText;

class FileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char folder[] = "/tmp/vfstestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Root = folder;
        FileSystem::Start();
    }

    void TearDown() override
    {
        FileSystem::Shutdown();
        std::string command = "rm -rf '" + m_Root + "'";
        if (system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_Root;
    }

    std::string P(const char* relative) const { return AppendPathName(m_Root, relative); }


    static FileSystem& FS() { return GetFileSystem(); }
    static LocalFileSystemPosix& Local() { return *GetFileSystem().LocalFileSystem(); }

    // Writes text into a file of the memory file system through the virtual file system.
    static void WriteMemory(const char* path, const std::string& text)
    {
        FileAccessor file;
        // A failed ASSERT leaves only this helper; the calling test continues.
        ASSERT_TRUE(file.Open(path, kFilePermissionWrite)) << path;
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(text.size(), text.data(), &written));
        ASSERT_EQ(text.size(), written);
        ASSERT_TRUE(file.Close());
    }

    static std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFilePermissionRead))
            return "<cannot open>";
        std::string text(size_t(file.Size()), '\0');
        uint64_t got = 0;
        // An empty file skips the read and returns "", whatever a zero-byte read would report.
        if (!text.empty() && !file.Read(0, text.size(), &text[0], &got))
            return "<read failed>";
        text.resize(size_t(got));
        return text;
    }

    std::string m_Root;
};
