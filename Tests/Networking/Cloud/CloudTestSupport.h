#pragma once
// Shared pieces of the cloud service tests: a fresh archive folder per test, the test clock, file
// helpers and a listener that records what the event manager hands over.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Networking/Cloud/CloudClock.h"
#include "Runtime/Networking/Cloud/CloudInterfaces.h"
#include "Runtime/Networking/Cloud/SessionContainer.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Tests/Support/TestTextFiles.h"

namespace CloudTestSupport
{
using namespace OstraEngine::CloudWebService;

inline uint64_t& TestNow()
{
    static uint64_t now = 1700000000;
    return now;
}

inline uint64_t TestClock()
{
    return TestNow();
}

using TestSupport::PathExists;
using TestSupport::ReadText;
using TestSupport::WriteText;

inline std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// A fresh archive root under /tmp, the test clock at a known second and the folder counter at 0.
class CloudFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        char pattern[] = "/tmp/ostra-cloud-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Root = pattern;
        TestNow() = 1700000000;
        SetSecondsSinceEpochFunction(&TestClock);
        SessionContainer::m_FolderCounter.store(0);
    }
    void TearDown() override
    {
        SetSecondsSinceEpochFunction(nullptr);
        system(("rm -rf '" + m_Root + "'").c_str());
    }
    std::string m_Root;
};

struct HandedOver
{
    bool ready;
    std::string folder;
    size_t events;
    std::string eventFile; // "e" as it was on disk at that moment
};

class RecordingListener : public IDataProducerListener
{
public:
    void OnSessionContainerArchived(SessionContainer& container) override { Record(false, container); }
    void OnSessionContainerArchivedAndReady(SessionContainer& container) override { Record(true, container); }

    std::vector<HandedOver> calls;

private:
    void Record(bool ready, SessionContainer& container)
    {
        const std::string folder = container.m_FolderName;
        calls.push_back({ready, folder, container.GetEventCount(),
                         ReadText(std::string(container.GetArchiveRoot()) + "/" + folder + "/e")});
    }
};
} // namespace CloudTestSupport
