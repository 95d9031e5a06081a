// The bundle a finished download gives: none while it is pending or without a web stream, and a
// cached download's bundle only through the function its owner installs.
#include <gtest/gtest.h>

#include "Runtime/Networking/WWW.h"
#include "Runtime/Networking/WWWAssetBundle.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Tests/Support/LiveObjects.h"

namespace WWWAssetBundleTestsSupport
{
class WWWAssetBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_AssetBundle();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    AssetBundle* CreateBundle(const char* name)
    {
        AssetBundle* bundle = static_cast<AssetBundle*>(
            Object::Produce(AssetBundle::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->m_AssetBundleName = name;
        return bundle;
    }
};
} // namespace
using namespace WWWAssetBundleTestsSupport;

namespace
{
// A download that is finished (or not) and never had a web stream.
class FakeDownload : public WWW
{
public:
    FakeDownload(int type, bool downloaded) : WWW(type == 2, Hash128(), 0), m_Type(type), m_Downloaded(downloaded) {}
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 1; }
    float GetUploadProgress() const override { return 1; }
    const char* GetUrl() const override { return "file:///x"; }
    bool HasDownloadedOrMayBlock() override { return m_Downloaded; }
    void BlockUntilDone() override { ++blocked; }
    int GetType() const override { return m_Type; }
    bool IsDownloadingDone() const override { return m_Downloaded; }
    int blocked = 0;

private:
    int m_Type;
    bool m_Downloaded;
};

AssetBundle* gCachedBundle = nullptr;
AssetBundle* CachedDownloadBundle(WWW&) { return gCachedBundle; }
} // namespace

TEST_F(WWWAssetBundle, ExtractingABundleWaitsForTheDownloadAndAsksCachedOnesThemselves)
{
    gCachedBundle = CreateBundle("cached");
    FakeDownload* pending = new FakeDownload(1, false);
    EXPECT_EQ(nullptr, ExtractAssetBundle(*pending));
    EXPECT_EQ(0, pending->blocked);
    FakeDownload* plain = new FakeDownload(1, true);
    EXPECT_EQ(nullptr, ExtractAssetBundle(*plain));
    EXPECT_EQ(1, plain->blocked);
    FakeDownload* cached = new FakeDownload(2, true);
    EXPECT_EQ(nullptr, ExtractAssetBundle(*cached));
    SetCachedDownloadAssetBundleFunction(&CachedDownloadBundle);
    EXPECT_EQ(gCachedBundle, ExtractAssetBundle(*cached));
    SetCachedDownloadAssetBundleFunction(nullptr);
    pending->Release();
    plain->Release();
    cached->Release();
}
