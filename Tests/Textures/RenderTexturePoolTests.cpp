#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "RenderTextureTestSupport.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

using namespace rttest;

namespace
{
// The camera library's answer, as a test sets it: the current camera's viewport, or none.
bool gHasCurrentCamera = false;
RectT<int> gCurrentCameraViewport;
bool CurrentCameraViewport(RectT<int>& viewport)
{
    if (!gHasCurrentCamera)
        return false;
    viewport = gCurrentCameraViewport;
    return true;
}
const RenderBufferCameraFunctions kTestCameraFunctions = {&CurrentCameraViewport};

class RenderTexturePoolTest : public RenderTextureTestBase
{
protected:
    void SetUp() override
    {
        RenderTextureTestBase::SetUp();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        SetRenderBufferCameraFunctions(nullptr);
        SetBackBufferViewportQuery(nullptr);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureTestBase::TearDown();
    }
    RenderTexture* Get(int width, int height, unsigned flags = 0, int depth = kDepthFormat24, int antiAliasing = 1)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, depth, kRTFormatARGB32, flags, 0, 0, antiAliasing);
    }
};

TEST_F(RenderTexturePoolTest, RequestsAreValidatedAndNamed)
{
    RenderTexture* first = Get(64, 32);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("TempBuffer 1 64x32", first->GetName());
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(kDepthFormat24, first->GetDepthFormat());
    // Created later: configured, not on the device yet.
    RenderTexture* later = Get(16, 16, RenderBufferManager::kRBCreatedLater | RenderBufferManager::kRBDepthHint);
    ASSERT_NE(nullptr, later);
    EXPECT_FALSE(later->IsCreated());
    EXPECT_TRUE(later->GetDepthSurfaceHint());
    RenderTexture* cube = Get(32, 32, RenderBufferManager::kRBCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCUBE, cube->GetDimension());

    // Null, silently: a cube that is not square and power of two, an invalid sample count, and a
    // screen-relative size without a rendering camera.
    LogCapture log;
    EXPECT_EQ(nullptr, Get(256, 128, RenderBufferManager::kRBCubemap));
    EXPECT_EQ(nullptr, Get(0, 0, RenderBufferManager::kRBCubemap));
    EXPECT_EQ(nullptr, Get(64, 64, 0, kDepthFormat24, 3));
    SetRenderBufferCameraFunctions(&kTestCameraFunctions);
    gHasCurrentCamera = false;
    EXPECT_EQ(nullptr, Get(-2, -2));
    EXPECT_EQ(0u, log.Size());
    EXPECT_EQ(3, GetRenderBufferManager().GetTempBufferCount());
    EXPECT_EQ(3, GetRenderBufferManager().GetTakenCount());
}

// A side of 0 or less is relative to the current camera's viewport (1000 x 600 here) once the
// cameras answer; before they do, to the screen (1920 x 1080) or else the back buffer (1280 x 720).
TEST_F(RenderTexturePoolTest, ScreenRelativeSizesComeFromTheCurrentCameraOrTheScreen)
{
    enum Source
    {
        kCamera,
        kNoCamera,
        kNoCameraLibrary
    };
    const struct
    {
        const char* what;
        Source source;
        int width, height;
        unsigned flags;
        int expectedWidth, expectedHeight; // 0: no texture
    } cases[] = {
        {"half the camera", kCamera, -2, -2, 0, 500, 300},
        {"a positive side beside a zero one", kCamera, 100, 0, 0, 1000, 600},
        {"a positive side beside a negative one", kCamera, 100, -4, 0, 1000, 150},
        {"thirds, rounded down", kCamera, -3, -7, 0, 333, 85},
        {"the whole camera", kCamera, 0, 0, 0, 1000, 600},
        {"a cube map", kCamera, -1, -1, RenderBufferManager::kRBCubemap, 0, 0},
        {"no current camera", kNoCamera, -2, -2, 0, 0, 0},
        {"no camera library to ask", kNoCameraLibrary, -2, -2, 0, 0, 0},
    };
    RenderBufferManager& pool = GetRenderBufferManager();
    gCurrentCameraViewport = RectT<int>(40, 30, 1000, 600);
    for (const auto& c : cases)
    {
        SetRenderBufferCameraFunctions(c.source == kCamera || c.source == kNoCamera ? &kTestCameraFunctions : nullptr);
        gHasCurrentCamera = c.source == kCamera;
        RenderTexture* texture = Get(c.width, c.height, c.flags);
        if (c.expectedWidth == 0)
        {
            EXPECT_EQ(nullptr, texture) << c.what;
            continue;
        }
        ASSERT_NE(nullptr, texture) << c.what;
        EXPECT_EQ(c.expectedWidth, texture->GetWidth()) << c.what;
        EXPECT_EQ(c.expectedHeight, texture->GetHeight()) << c.what;
        EXPECT_EQ(Format("TempBuffer %d %dx%d", pool.GetTempBufferCount(), c.expectedWidth, c.expectedHeight),
                  texture->GetName())
            << c.what;
    }
    EXPECT_EQ(5, pool.GetTempBufferCount());
}

TEST_F(RenderTexturePoolTest, ReleasedTexturesAreReusedOnExactMatchOnly)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* a = Get(64, 64);
    a->SetFilterMode(kTexFilterTrilinear);
    a->SetAnisoLevel(8);
    a->SetWrapMode(kTexWrapRepeat);
    pool.ReleaseTempBuffer(a);
    EXPECT_EQ(1, pool.GetFreeCount());

    // Another depth hint, depth format or size is another texture.
    RenderTexture* hinted = Get(64, 64, RenderBufferManager::kRBDepthHint);
    RenderTexture* otherDepth = Get(64, 64, 0, kDepthFormat16);
    RenderTexture* otherSize = Get(64, 32);
    EXPECT_NE(a, hinted);
    EXPECT_NE(a, otherDepth);
    EXPECT_NE(a, otherSize);

    // The same parameters give the same object back, its sampler reset to clamped defaults.
    m_Device->ClearLog();
    RenderTexture* again = Get(64, 64, RenderBufferManager::kRBCreatedLater);
    EXPECT_EQ(a, again);
    EXPECT_EQ(kTexFilterBilinear, again->GetFilterMode());
    EXPECT_EQ(0, again->GetAnisoLevel());
    EXPECT_EQ(kTexWrapClamp, again->GetWrapMode());
    EXPECT_TRUE(again->GetCreateLaterHint());
    EXPECT_EQ(2u, Calls("DiscardContents").size()); // created later: its old contents are not kept
    EXPECT_EQ(0, pool.GetFreeCount());
    EXPECT_EQ(4, pool.GetTempBufferCount());

    // A texture destroyed behind the pool's back is never handed out.
    pool.ReleaseTempBuffer(otherSize);
    DestroySingleObject(otherSize);
    RenderTexture* fresh = Get(64, 32);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(5, pool.GetTempBufferCount());
}

TEST_F(RenderTexturePoolTest, FreeTexturesLiveFifteenCollectionsAndReleaseChecks)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* rt = Get(32, 32);
    const int id = rt->GetInstanceID();
    pool.ReleaseTempBuffer(rt);
    for (int frame = 1; frame <= 15; ++frame)
    {
        pool.GarbageCollect(15);
        ASSERT_NE(nullptr, Object::IDToPointer(id)) << "collection " << frame;
    }
    pool.GarbageCollect(15);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));
    EXPECT_EQ(0, pool.GetFreeCount());

    // Released twice: the second release is an error and changes nothing.
    RenderTexture* twice = Get(32, 32);
    pool.ReleaseTempBuffer(twice);
    {
        LogCapture log;
        pool.ReleaseTempBuffer(twice);
        EXPECT_EQ(1u, log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    }
    EXPECT_EQ(1, pool.GetFreeCount());
    // A texture the pool never made is refused the same way; null is ignored.
    RenderTexture& own = Make(8, 8);
    {
        LogCapture log;
        pool.ReleaseTempBuffer(&own);
        pool.ReleaseTempBuffer(nullptr);
        EXPECT_EQ(1u, log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    }
    // After a load everything free goes at once; handed-out textures stay.
    RenderTexture* kept = Get(8, 8);
    pool.GarbageCollect(0);
    EXPECT_EQ(0, pool.GetFreeCount());
    EXPECT_NE(nullptr, Object::IDToPointer(kept->GetInstanceID()));
    // Clean-up destroys handed-out textures too.
    const int keptID = kept->GetInstanceID();
    pool.Cleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(keptID));
    EXPECT_EQ(0, pool.GetTakenCount());
}

TEST_F(RenderTexturePoolTest, SurfaceMapGrowsShrinksAndFindsEveryEntry)
{
    // Fake surface addresses spaced like real allocations.
    std::vector<RenderSurfaceBase> surfaces(300);
    RenderTexture& owner = Make(8, 8);
    for (RenderSurfaceBase& s : surfaces)
        RenderTextureMap::Update(&s, &owner);
    EXPECT_EQ(300, RenderTextureMap::GetEntryCount());
    EXPECT_GE(RenderTextureMap::GetBucketCount(), 600);
    RenderTextureMap::Update(nullptr, &owner);
    RenderTextureMap::Update(&surfaces[7], nullptr); // overwrite
    EXPECT_EQ(300, RenderTextureMap::GetEntryCount());
    EXPECT_EQ(nullptr, RenderTextureMap::Query(&surfaces[7]));
    for (size_t i = 0; i < surfaces.size(); i += 2)
        RenderTextureMap::Remove(&surfaces[i]);
    for (size_t i = 1; i < surfaces.size(); i += 2)
        ASSERT_EQ(i == 7 ? nullptr : &owner, RenderTextureMap::Query(&surfaces[i])) << i;
    for (size_t i = 0; i < surfaces.size(); i += 2)
        ASSERT_EQ(nullptr, RenderTextureMap::Query(&surfaces[i])) << i;
    for (size_t i = 1; i < surfaces.size(); i += 2)
        RenderTextureMap::Remove(&surfaces[i]);
    EXPECT_EQ(0, RenderTextureMap::GetEntryCount());
    EXPECT_EQ(32, RenderTextureMap::GetBucketCount());
    // Churn of inserts and removals never fills the table with tombstones.
    for (int round = 0; round < 2000; ++round)
    {
        RenderTextureMap::Update(&surfaces[round % 300], &owner);
        RenderTextureMap::Remove(&surfaces[(round + 150) % 300]);
    }
    EXPECT_EQ(nullptr, RenderTextureMap::Query(&surfaces[299]));
}
} // namespace
