#pragma once
// A bundle-load fixture: a persistent manager with the AssetBundle class and a loadable asset
// class, a started file system, bundle archives built on demand, helpers that run each kind of
// load synchronously or through the preload manager, and job schedulers that run the loads'
// preparation jobs inline, later, or on another thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/TestUtilityPlayerServices.h"
#include "Persistence/PersistentManager/PersistentManagerTestSupport.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManager.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestAssetBundleBuilder.h"
#include "Tests/Support/TestBytes.h"

namespace bundleloadtest
{
using TestSupport::TestBundleContents;
using TestSupport::TestBundleCompression;
using TestSupport::kTestBundleUncompressed;
using TestSupport::kTestBundleLz4;
using TestSupport::kTestBundleLzmaStream;
using TestSupport::Bytes;

inline const char* CompressionName(TestBundleCompression compression)
{
    return compression == kTestBundleUncompressed ? "raw" : compression == kTestBundleLz4 ? "lz4" : "lzma";
}

typedef TestSupport::PersistentPathPlayerServices LoadTestPlayerServices;

// Jobs kept until the test runs them (a queue that runs later than the caller).
struct DeferredJobs
{
    static std::vector<std::pair<JobFunc*, void*> >& Jobs()
    {
        static std::vector<std::pair<JobFunc*, void*> > jobs;
        return jobs;
    }
    static void Schedule(JobFunc* function, void* userData) { Jobs().push_back(std::make_pair(function, userData)); }
    static void RunAll()
    {
        while (!Jobs().empty())
        {
            std::pair<JobFunc*, void*> job = Jobs().front();
            Jobs().erase(Jobs().begin());
            job.first(job.second);
        }
    }
};

// Every job on a thread of its own, as a threaded job queue would run it.
struct ThreadedJobs
{
    static std::vector<std::thread>& Threads()
    {
        static std::vector<std::thread> threads;
        return threads;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static void Schedule(JobFunc* function, void* userData)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Threads().emplace_back([function, userData] { function(userData); });
    }
    static void JoinAll()
    {
        for (;;)
        {
            std::vector<std::thread> threads;
            {
                std::lock_guard<std::mutex> guard(Lock());
                threads.swap(Threads());
            }
            if (threads.empty())
                return;
            for (std::thread& t : threads)
                t.join();
        }
    }
};

class BundleLoadTest : public pmtest::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        pmtest::PersistentManagerTest::SetUp();
        FileSystem::Start();
        // The load tests the found object's class through the derived-from table.
        if (Object::ClassIDToRTTI(AssetBundle::GetClassIDStatic()) == nullptr)
        {
            RegisterClass_AssetBundle();
            Object::InitializeAllClasses();
        }
        SetAssetBundleLoadJobScheduler(nullptr);
        DeferredJobs::Jobs().clear();
    }

    void TearDown() override
    {
        ThreadedJobs::JoinAll();
        SetAssetBundleLoadJobScheduler(nullptr);
        for (int id : m_Loaded)
            if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(id)))
                UnloadAssetBundle(*bundle, true);
        m_Loaded.clear();
        ReleasePreloadManager();
        CleanupCachingManager();
        SetUtilityPlayerServices(nullptr);
        // The queued class registrations go with the class table, so the next suite starts clean.
        Object::CleanupAllClasses();
        pmtest::PersistentManagerTest::TearDown();
        FileSystem::Shutdown();
    }

    // A persistent data folder, so the download cache has a root.
    void EnableCache()
    {
        m_Services.persistentDataPath = P("persist");
        ASSERT_EQ(0, mkdir(m_Services.persistentDataPath.c_str(), 0755));
        SetUtilityPlayerServices(&m_Services);
    }

    // A bundle of three assets (PMThing objects with values 20, 30, 40 at path IDs 2, 3, 4).
    static TestBundleContents Contents(const std::string& fileName = "CAB-0123456789abcdef")
    {
        TestBundleContents contents;
        contents.fileName = fileName;
        const char* paths[] = {"assets/first.thing", "assets/second.thing", "assets/third.thing"};
        for (int i = 0; i < 3; ++i)
        {
            TestSupport::TestBundleAsset asset;
            asset.containerPath = paths[i];
            asset.pathID = 2 + i;
            asset.classID = 350;
            asset.bytes = pmtest::ThingBytes((int32_t)(20 + 10 * i), 0, 0);
            contents.assets.push_back(asset);
        }
        // Enough data for several blocks and CRC pieces.
        TestSupport::TestBundleSideFile side;
        side.path = fileName + ".resS";
        for (int i = 0; i < 70000; ++i)
            side.bytes.push_back((uint8_t)((i * 7) ^ (i >> 5)));
        contents.sideFiles.push_back(side);
        return contents;
    }

    Bytes Build(const TestBundleContents& contents, TestBundleCompression compression)
    {
        Bytes bytes = TestSupport::BuildTestAssetBundle(contents, compression, m_Dir);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    std::string WriteFile(const std::string& name, const Bytes& bytes, size_t leadingGarbage = 0)
    {
        Bytes whole(leadingGarbage, 0xAB);
        whole.insert(whole.end(), bytes.begin(), bytes.end());
        std::string path = P(name);
        EXPECT_TRUE(TestSupport::WriteTestBytes(path, whole));
        return path;
    }

    // Runs the main thread's side of the preload manager until the operation is done.
    static void PumpUntilDone(AsyncOperation& operation)
    {
        for (int i = 0; i < 5000 && !operation.IsDone(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            if (!operation.IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Integration is what finishes a successful load; a failure may be done before it.
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    }

    // Takes the operation's bundle (remembered for unloading) and releases the creator's reference.
    AssetBundle* Finish(AssetBundleLoadFromAsyncOperation* operation)
    {
        AssetBundle* bundle = operation->GetAssetBundle();
        if (bundle != nullptr)
            m_Loaded.push_back(bundle->GetInstanceID());
        operation->Release();
        return bundle;
    }

    AssetBundle* LoadFromMemory(const Bytes& bytes, bool async, uint32_t crc = 0)
    {
        AssetBundleLoadFromMemoryAsyncOperation* operation = new AssetBundleLoadFromMemoryAsyncOperation();
        operation->SetExpectedCRC(crc);
        if (async)
        {
            operation->Execute(bytes.data(), bytes.size());
            ThreadedJobs::JoinAll();
            PumpUntilDone(*operation);
        }
        else
            operation->ExecuteSynchronously(bytes.data(), bytes.size());
        m_LastResult = operation->GetResult();
        m_LastMessage = operation->GetResultStr();
        return Finish(operation);
    }

    AssetBundle* LoadFromFile(const std::string& path, bool async, uint64_t offset = 0, uint32_t crc = 0,
                              int checks = kAssetBundleCheckDefault)
    {
        AssetBundleLoadFromFileAsyncOperation* operation = new AssetBundleLoadFromFileAsyncOperation(path);
        operation->SetExpectedCRC(crc);
        operation->SetFilePath(path);
        operation->SetOffset(offset);
        operation->SetCompatibilityChecks(checks);
        if (async)
        {
            operation->Execute();
            ThreadedJobs::JoinAll();
            PumpUntilDone(*operation);
        }
        else
            operation->ExecuteSynchronously();
        m_LastResult = operation->GetResult();
        m_LastMessage = operation->GetResultStr();
        return Finish(operation);
    }

    // The stream operation as a download drives it: pieces of `piece` bytes (0: all at once).
    AssetBundle* LoadFromStream(const Bytes& bytes, size_t piece, bool threaded, uint32_t crc = 0,
                                const std::string& cachePath = std::string(), bool* cached = nullptr)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = new AssetBundleLoadFromStreamAsyncOperation("http://host/b");
        operation->SetThreadedConverter(threaded);
        operation->SetExpectedCRC(crc);
        operation->SetCachePath(cachePath);
        bool fed = true;
        const size_t step = piece == 0 ? bytes.size() : piece;
        for (size_t at = 0; fed && at < bytes.size(); at += step)
        {
            fed = operation->FeedStream(bytes.data() + at, std::min(step, bytes.size() - at));
            float progress = operation->GetProgress();
            EXPECT_GE(progress, 0.0f);
            EXPECT_LE(progress, 1.0f);
        }
        if (fed)
            operation->FinalizeStream();
        if (cached != nullptr)
            *cached = !operation->GetCachePath().empty();
        // Gives up the pipeline's reference; Finish drops the creator's, as the web stream does.
        operation->IntegrateImmediately();
        m_LastResult = operation->GetResult();
        m_LastMessage = operation->GetResultStr();
        if (operation->GetAssetBundleInstanceID() != 0)
        {
            EXPECT_EQ(1.0f, operation->GetProgress());
        }
        return Finish(operation);
    }

    AssetBundle* LoadFromCache(const std::string& url, const Hash128& version, bool async, uint32_t crc = 0)
    {
        AssetBundleLoadFromCacheAsyncOperation* operation = new AssetBundleLoadFromCacheAsyncOperation(url);
        operation->SetURL(url);
        operation->SetVersion(version);
        operation->SetExpectedCRC(crc);
        if (async)
        {
            operation->Execute();
            ThreadedJobs::JoinAll();
            PumpUntilDone(*operation);
        }
        else
            operation->ExecuteSynchronously();
        m_LastResult = operation->GetResult();
        m_LastMessage = operation->GetResultStr();
        return Finish(operation);
    }

    void Unload(AssetBundle* bundle)
    {
        ASSERT_NE(nullptr, bundle);
        int id = bundle->GetInstanceID();
        m_Loaded.erase(std::remove(m_Loaded.begin(), m_Loaded.end(), id), m_Loaded.end());
        UnloadAssetBundle(*bundle, true);
    }

    // The bundle names the three assets, and each loads from the archive with its value.
    void ExpectTheThreeAssets(AssetBundle* bundle, const std::string& fileName = "CAB-0123456789abcdef")
    {
        ASSERT_NE(nullptr, bundle);
        EXPECT_STREQ("testbundle", bundle->m_AssetBundleName.c_str());
        EXPECT_NE(0u, bundle->m_RuntimeCompatibility);
        ASSERT_EQ(3u, bundle->m_Container.size());
        const std::string file = "archive:/" + fileName + "/" + fileName;
        int i = 0;
        for (const auto& entry : bundle->m_Container)
        {
            const int expectedID = m_Manager->GetInstanceIDFromPathAndFileID(file, 2 + i);
            EXPECT_NE(0, expectedID);
            EXPECT_EQ(expectedID, entry.second.asset.GetInstanceID()) << entry.first.c_str();
            PMThing* thing = dynamic_cast<PMThing*>((Object*)entry.second.asset);
            ASSERT_NE(nullptr, thing) << entry.first.c_str();
            EXPECT_EQ(20 + 10 * i, thing->m_Value);
            ++i;
        }
        EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleWithName("testbundle"));
    }

    LoadTestPlayerServices m_Services;
    std::vector<int> m_Loaded;
    int m_LastResult = 0;
    std::string m_LastMessage;
};
} // namespace bundleloadtest
