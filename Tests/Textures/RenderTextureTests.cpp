/*
 * Checks the life of a render texture: configured by setters or read from stored bytes, created on
 * the device with fallbacks, bound, resolved, grabbed into, discarded and released. Tests set up
 * capabilities or device answers, run one operation, and compare the texture's state, the surface
 * map, the memory total and the recorded device calls. The call log and the memory total add up
 * over a test, so the expected counts depend on where the log was last cleared and on which
 * textures are still created.
 */
#include <gtest/gtest.h>

#include <functional>

#include "RenderTextureTestSupport.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

using namespace rttest;

namespace
{
// Adds nothing to the base; it gives these tests a suite name of their own.
class RenderTextureTest : public RenderTextureTestBase
{
};

// One row of the creation table: the request, the size limit and capability changes it meets, and
// the expected outcome.
struct CreateCase
{
    const char* name;
    int width, height;
    TextureDimension dimension;
    RenderTextureFormat format;
    int maxSize;
    // Runs after maxSize is applied and before the texture is made, so it has the last word on the
    // capabilities.
    std::function<void(GraphicsCaps&, RenderTargetDevice&)> setup;
    bool created;
    // Differs from the requested size where Create halves it; a failed Create is expected to leave
    // the requested size in place.
    int finalWidth, finalHeight;
    const char* message; // logged error, or null
};

// Each row gets its own texture and its own copy of the capabilities to change, so that no row
// depends on the one before.
TEST_F(RenderTextureTest, CreateChecksTheDeviceAndFallsBack)
{
    // A do-nothing function rather than an empty one, because calling an empty std::function
    // throws.
    const std::function<void(GraphicsCaps&, RenderTargetDevice&)> none = [](GraphicsCaps&, RenderTargetDevice&) {};
    // With a limit of 512, 2048 x 1024 is halved twice, to 1024 x 512 and then 512 x 256, while
    // 1000 x 600 is not a power of two and fails at once. In the 4 x 4 row, 64 goes through 32, 16
    // and 8 to 4, far fewer than 100 queries. The device starts to agree at query 101, so a loop
    // that kept asking would end with a created texture and fail the row instead of hanging.
    const CreateCase cases[] = {
        {"fits", 640, 360, kTexDim2D, 0, 4096, none, true, 640, 360, nullptr},
        {"non-power-of-two too large", 1000, 600, kTexDim2D, 0, 512, none, false, 1000, 600,
         "RenderTexture.Create failed: requested size is too large."},
        {"power of two halved to the limit", 2048, 1024, kTexDim2D, 0, 512, none, true, 512, 256, nullptr},
        {"halving stops at 4 x 4", 64, 64, kTexDim2D, 0, 4096,
         // Refuses everything for a long while: halving must give up at 4 x 4, not keep asking.
         [](GraphicsCaps&, RenderTargetDevice& d) { d.configAnswer = [&d](unsigned, unsigned) { return d.configQueries > 100; }; },
         false, 64, 64, "RenderTexture.Create failed: requested size is too large."},
        {"limit below 4", 8, 8, kTexDim2D, 0, 2, none, false, 8, 8, "RenderTexture.Create failed: maxRenderTextureSize(2) is too small"},
        {"zero width", 0, 64, kTexDim2D, 0, 4096, none, false, 0, 64, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", 256, 128, kTexDimCUBE, 0, 4096, none, false, 256, 128,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"format unsupported", 64, 64, kTexDim2D, 4, 4096, [](GraphicsCaps& c, RenderTargetDevice&) { c.supportsRenderTextureFormat[4] = false; },
         false, 64, 64, "RenderTexture.Create failed: format unsupported - 4."},
        {"non-power-of-two unsupported", 100, 64, kTexDim2D, 0, 4096, [](GraphicsCaps& c, RenderTargetDevice&) { c.npotRenderTextureSupport = 0; },
         false, 100, 64, "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"depth cube", 64, 64, kTexDimCUBE, 1, 4096, none, false, 64, 64, "RenderTexture.Create failed: cubemap not supported."},
        {"no volume targets", 64, 64, kTexDim3D, 0, 4096, [](GraphicsCaps& c, RenderTargetDevice&) { c.hasRenderTo3DAndArrays = false; },
         false, 64, 64, "RenderTexture.Create failed: volume texture not supported."},
        {"no arrays", 64, 64, kTexDim2DArray, 0, 4096, [](GraphicsCaps& c, RenderTargetDevice&) { c.has2DArrayTextures = false; },
         false, 64, 64, "RenderTexture.Create failed: 2DArray textures are not supported."},
        {"random writes", 64, 64, kTexDim2D, 0, 4096, [](GraphicsCaps& c, RenderTargetDevice&) { c.supportsRandomWriteFormat[0] = false; },
         false, 64, 64, "RenderTexture.Create failed: format unsupported for random writes - 0."},
    };
    for (const CreateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture restores the capabilities after the whole test, so each row has to undo its
        // own changes.
        GraphicsCaps saved = GetGraphicsCaps();
        GetGraphicsCaps().maxRenderTextureSize = c.maxSize;
        // An answer left by an earlier row would decide this one too, and the row that counts
        // queries needs to start from 0.
        m_Device->configAnswer = nullptr;
        m_Device->configQueries = 0;
        c.setup(GetGraphicsCaps(), *m_Device);
        RenderTexture& rt = Make(c.width, c.height);
        rt.SetWidth(c.width); // AwakeFromLoad lifts 0 to 1
        rt.SetDimension(c.dimension);
        rt.SetColorFormat(c.format);
        // The table has no column for random writes, so this row is picked out by its name;
        // renaming it there without changing it here would skip the setter, and Create would no
        // longer fail.
        if (std::string(c.name) == "random writes")
            rt.SetEnableRandomWrite(true);
        // Capturing starts after the setters, so the counts below concern Create alone.
        LogCapture log;
        EXPECT_EQ(c.created, rt.Create());
        EXPECT_EQ(c.created, rt.IsCreated());
        EXPECT_EQ(c.finalWidth, rt.GetWidth());
        EXPECT_EQ(c.finalHeight, rt.GetHeight());
        const size_t expectedErrors = c.message != nullptr ? 1u : 0u;
        // A failing row must log its message exactly once. A row without a message counts the
        // common start of the errors instead and expects 0.
        EXPECT_EQ(expectedErrors, log.Count(c.message != nullptr ? c.message : "RenderTexture.Create failed"));
        if (c.created)
        {
            EXPECT_EQ(c.finalWidth, rt.GetColorSurfaceHandle().object->width);
            // This is the one created texture at this point, so the total over all textures equals
            // its own size.
            EXPECT_EQ(rt.GetRuntimeMemorySize(), (int)RenderTexture::GetTotalRenderTextureMemory());
        }
        DestroySingleObject(&rt);
        // Make pushed this texture's ID last, so removing the last entry drops the one just
        // destroyed.
        m_Made.pop_back();
        // The texture was not released explicitly, so this shows that destruction also takes its
        // memory off the total.
        EXPECT_EQ(0, RenderTexture::GetTotalRenderTextureMemory());
        GetGraphicsCaps() = saved;
    }
}

// Four textures show how Create adjusts what was asked: sample count, mips, depth format and
// creation hint.
TEST_F(RenderTextureTest, CreateChoosesSamplesIdentifiersAndFlags)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // 3 and 8 samples are not allowed for format 0; 4 is.
    caps.msaaSampleMasks[0] = (1 << 1) | (1 << 2) | (1 << 4);

    RenderTexture& aa = Make(128, 128);
    aa.SetMipMap(true);
    aa.SetAntiAliasing(8);
    ASSERT_TRUE(aa.Create());
    const RenderSurfaceBase* color = aa.GetColorSurfaceHandle().object;
    const RenderSurfaceBase* resolve = aa.GetResolveSurfaceHandle().object;
    ASSERT_NE(nullptr, resolve);
    EXPECT_EQ(4, color->samples);
    EXPECT_FALSE(color->textureID.IsValid()); // the multisampled buffer is not sampled
    // Sampling goes through the resolve surface, so the texture's public ID has to be the one of
    // that single-sample copy.
    EXPECT_EQ(aa.GetTextureID().m_ID, resolve->textureID.m_ID);
    EXPECT_EQ(1, resolve->samples);
    EXPECT_EQ(0u, color->flags & kRTSurfaceMipmap); // anti-aliasing drops the mips
    EXPECT_EQ(1, aa.GetMipmapCount());
    EXPECT_EQ(aa.GetRuntimeMemorySize(), aa.GetCountedMemorySize());

    // Cube maps take one sample whatever is asked.
    RenderTexture& cube = Make(64, 64);
    cube.SetDimension(kTexDimCUBE);
    cube.SetAntiAliasing(4);
    ASSERT_TRUE(cube.Create());
    EXPECT_EQ(1, cube.GetColorSurfaceHandle().object->samples);
    EXPECT_EQ(nullptr, cube.GetResolveSurfaceHandle().object);

    // A depth texture without a depth buffer gets a 16-bit one, a placeholder colour surface and
    // its own ID on the depth surface.
    RenderTexture& depth = Make(64, 64);
    depth.SetColorFormat(kRTFormatDepth);
    depth.SetDepthFormat(kDepthFormatNone);
    {
        LogCapture log;
        ASSERT_TRUE(depth.Create());
        // The message is logged although Create succeeds: the missing depth buffer is repaired,
        // not refused.
        EXPECT_EQ(1u, log.Count("Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer."));
    }
    EXPECT_EQ(kDepthFormat16, depth.GetDepthFormat());
    EXPECT_NE(0u, depth.GetColorSurfaceHandle().object->flags & kRTSurfaceNeverAllocated);
    EXPECT_EQ(depth.GetTextureID().m_ID, depth.GetDepthSurfaceHandle().object->textureID.m_ID);
    // Its data lives in the depth buffer alone.
    EXPECT_EQ(64 * 64 * 2, depth.GetRuntimeMemorySize());

    // The pool's creation hint reaches both surfaces; every surface maps back to its texture.
    RenderTexture& later = Make(32, 32);
    later.SetCreateLaterHint(true);
    m_Device->ClearLog();
    ASSERT_TRUE(later.Create());
    // The mask is printed as an unsigned number: 4294967292 is 0xFFFFFFFC, all bits but the lowest
    // two. The two calls are for colour and depth.
    EXPECT_EQ(2u, Calls("SetSurfaceFlags 2 4294967292").size());
    EXPECT_EQ(&later, RenderTextureMap::Query(later.GetColorSurfaceHandle().object));
    EXPECT_EQ(&later, RenderTextureMap::Query(later.GetDepthSurfaceHandle().object));
    EXPECT_EQ(&later, Texture::FindTextureByID(later.GetTextureID()));
}

// A creation that fails on the device must undo its partial work: no surface handle, map entry or
// counted memory may remain, and the texture must stay usable for another try.
TEST_F(RenderTextureTest, FailedDeviceAllocationLeavesNothingBehind)
{
    RenderTexture& rt = Make(64, 64);
    m_Device->SetFailSurfaceCreation(true);
    LogCapture log;
    EXPECT_FALSE(rt.Create());
    EXPECT_EQ(1u, log.Count("RenderTexture.Create failed"));
    EXPECT_FALSE(rt.IsCreated());
    EXPECT_EQ(nullptr, rt.GetColorSurfaceHandle().object);
    EXPECT_EQ(0, RenderTextureMap::GetEntryCount());
    EXPECT_EQ(0, RenderTexture::GetTotalRenderTextureMemory());
    // Colour and depth both go through the destroy call, even though their creation failed.
    EXPECT_EQ(2u, Calls("DestroyRenderSurfacePlatform").size());
    // SetActive falls back to the back buffer.
    RenderTexture::SetActive(&rt);
    // The device still refuses surfaces during this bind, so the texture cannot be created on
    // demand and the back buffer is bound in its place.
    EXPECT_EQ(m_Device->BackColor(), m_Device->GetActiveRenderColorSurface(0).object);
    // The failure is not remembered in the texture: the same object is created once the device
    // allows it.
    m_Device->SetFailSurfaceCreation(false);
    EXPECT_TRUE(rt.Create());
}

// The estimate needs no texture, just the parameters. It adds a colour part and a depth part,
// multiplied by the slices of a volume or the six faces of a cube.
TEST_F(RenderTextureTest, EstimatedSizes)
{
    // In the first row, colour is 256 * 256 * 4 = 262144 bytes, mips add a third of that rounded
    // down, 87381, and 24-bit depth counts 4 bytes a pixel, another 262144. The volume row has 1
    // byte of colour and 2 of depth over 4 slices: 4096 + 8192 = 12288. Depth and shadow map
    // formats have no colour part. The negative width is multiplied as unsigned, so -80 pixels at
    // 6 bytes wrap round and come out as -480.
    const struct
    {
        int width, height, depth;
        RenderTextureFormat color;
        DepthBufferFormat depthFormat;
        TextureDimension dimension;
        bool mips;
        int expected;
    } cases[] = {
        {256, 256, 1, 0, 2, kTexDim2D, true, 262144 + 87381 + 262144},
        {256, 256, 1, 0, 2, kTexDim2D, false, 262144 + 262144},
        {64, 64, 1, 11, 0, kTexDimCUBE, false, 64 * 64 * 16 * 6},
        {32, 32, 4, 16, 1, kTexDim3D, false, 32 * 32 * 4 + 32 * 32 * 4 * 2},
        {16, 16, 1, kRTFormatDepth, 1, kTexDim2D, false, 16 * 16 * 2},
        {16, 16, 1, kRTFormatShadowMap, 2, kTexDim2D, false, 16 * 16 * 4},
        // Values read from a file that lie outside the tables count nothing for that part.
        {16, 16, 1, 99, 1, kTexDim2D, false, 16 * 16 * 2},
        {16, 16, 1, 0, 7, kTexDim2D, false, 16 * 16 * 4},
        {-5, 16, 1, 0, 1, kTexDim2D, false, (int)((uint32_t)-80 * 6u)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, EstimateRenderTextureSize(c.width, c.height, c.depth, c.color, c.depthFormat, c.dimension, c.mips))
            << c.width << "x" << c.height << " format " << c.color;
    // The first row again, but mips are now unsupported, so the 87381 bytes for them are left out
    // even though they are asked for.
    GetGraphicsCaps().hasRenderTextureMipMaps = false;
    EXPECT_EQ(262144 + 262144, EstimateRenderTextureSize(256, 256, 1, 0, 2, kTexDim2D, true));
}

// Once surfaces exist, a setter that changed the description would make it disagree with them, so
// the setters log an error and keep the old value.
TEST_F(RenderTextureTest, SettersRefuseOnceCreated)
{
    RenderTexture& rt = Make(64, 64);
    ASSERT_TRUE(rt.Create());
    // The rows with 3 samples, depth format 3, colour format 23 and dimension 6 expect the
    // invalid-value message although the texture is created, so the value is checked before the
    // created state. Setting the width to 64, which it already is, is refused as well.
    const struct
    {
        std::function<void()> set;
        const char* message;
    } cases[] = {
        {[&] { rt.SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {[&] { rt.SetHeight(32); }, "Setting height of already created render texture is not supported!"},
        {[&] { rt.SetMipMap(true); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[&] { rt.SetGenerateMips(false); }, "Setting mipmap generation of already created render texture is not supported!"},
        {[&] { rt.SetAntiAliasing(2); }, "Setting anti-aliasing of already created render texture is not supported!"},
        {[&] { rt.SetAntiAliasing(3); }, "Invalid antiAliasing value (must be 1, 2, 4 or 8)"},
        {[&] { rt.SetDepthFormat(1); }, "Setting depth format of already created render texture is not supported!"},
        {[&] { rt.SetDepthFormat(3); }, "Invalid DepthBufferFormat!"},
        {[&] { rt.SetColorFormat(0); }, "Setting color format of already created render texture is not supported!"},
        {[&] { rt.SetColorFormat(23); }, "Invalid RenderTextureFormat!"},
        {[&] { rt.SetDimension(kTexDimCUBE); }, "Setting dimension of already created render texture is not supported!"},
        {[&] { rt.SetDimension(6); }, "Setting unsupported RenderTexture dimension 6 (only 2D, Cube, 3D, 2DArray are supported)"},
        {[&] { rt.SetVolumeDepth(4); }, "Setting volume depth of already created render texture is not supported!"},
        {[&] { rt.SetVRUsage(1); }, "Setting VR usage of already created render texture is not supported!"},
        {[&] { rt.SetEnableRandomWrite(true); }, "Setting random write mode of already created render texture is not supported!"},
    };
    for (const auto& c : cases)
    {
        // A capture of its own for each row keeps the errors of earlier setters out of the count.
        LogCapture log;
        c.set();
        EXPECT_EQ(1u, log.Count(c.message)) << c.message;
    }
    // The height row asked for 32 and the others for different samples, depth and dimension, so
    // these values show that the refused calls stored nothing.
    EXPECT_EQ(64, rt.GetWidth());
    EXPECT_EQ(64, rt.GetHeight());
    EXPECT_EQ(1, rt.GetAntiAliasing());
    EXPECT_EQ(kDepthFormat24, rt.GetDepthFormat());
    EXPECT_EQ(kTexDim2D, rt.GetDimension());

    // Before creation: 7 becomes the device's default, equal values are silent, and sRGB needs
    // linear rendering.
    RenderTexture& fresh = Make(16, 16);
    LogCapture log;
    fresh.SetColorFormat(kRTFormatDefault);
    // The default is replaced in the setter, not at creation: the getter gives the device's format
    // while the texture is still uncreated.
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), fresh.GetColorFormat());
    fresh.SetAntiAliasing(1);
    fresh.SetSRGBReadWrite(true);
    // The sRGB request is dropped without a message, which the empty log below confirms.
    EXPECT_FALSE(fresh.GetSRGBReadWrite());
    EXPECT_EQ(0u, log.Size());
}

// The steps build on each other: the texture stays bound or created from one block to the next,
// and the call log is cleared where a count has to start again.
TEST_F(RenderTextureTest, ActiveTargetsAndRelease)
{
    RectT<int> cameraRect(10, 20, 300, 200);
    // The viewport query installed below captures nothing, so it reaches the local rectangle
    // through this static pointer.
    static RectT<int>* s_Rect = nullptr;
    s_Rect = &cameraRect;
    RenderTexture& rt = Make(256, 128);
    rt.SetMipMap(true);
    rt.SetAllowProjectionFlip(true);
    // The fixture turns this on; it is turned off here because the test expects an inverted
    // projection for a render texture that allows the flip.
    GetGraphicsCaps().usesOpenGLTextureCoords = false;

    // A render texture: created on demand, viewport of the clamped mip level, projection inverted.
    m_Device->ClearLog();
    // A 256 x 128 texture has levels 0 to 8, so 20 is clamped to 8. There 256 >> 8 is 1 and 128 >>
    // 8 is 0, which is lifted to 1, giving the 1 x 1 viewport below. Level 1 later gives 128 x 64.
    EXPECT_TRUE(RenderTexture::SetActive(&rt, 20));
    EXPECT_TRUE(rt.IsCreated());
    EXPECT_EQ(&rt, RenderTexture::GetActive());
    EXPECT_EQ(1u, Calls("SetRenderTargets colors=1 mip=8 face=-1 slice=0").size());
    EXPECT_EQ(1u, Calls("SetViewport 0 0 1 1").size());
    EXPECT_TRUE(m_Device->GetInvertProjectionMatrix());
    RenderTexture::SetActive(&rt, 1);
    EXPECT_EQ(1u, Calls("SetViewport 0 0 128 64").size());

    // Flag 1 leaves the viewport alone.
    m_Device->ClearLog();
    RenderTexture::SetActive(&rt, 0, kCubeFaceUnknown, 0, kRTActiveKeepViewport);
    EXPECT_TRUE(Calls("SetViewport").empty());

    // The back buffer: no map entry, the installed viewport, no inversion; the mip level is ignored.
    SetBackBufferViewportQuery([](RectT<int>& r) {
        r = *s_Rect;
        return true;
    });
    m_Device->ClearLog();
    RenderTexture::SetActive(nullptr, 3);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(1u, Calls("SetRenderTargets colors=1 mip=0").size());
    EXPECT_EQ(1u, Calls("SetViewport 10 20 300 200").size());
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    // The query is removed while cameraRect still exists, since it reads that local through
    // s_Rect. Without a query the viewport becomes the whole 1280 x 720 back buffer.
    SetBackBufferViewportQuery(nullptr);
    RenderTexture::SetBackbufferActive();
    EXPECT_EQ(1u, Calls("SetViewport 0 0 1280 720").size());

    // Pending actions are taken into the setup; flag 4 asks for no load of the colour.
    RenderSurfaceBase* color = rt.GetColorSurfaceHandle().object;
    // Both actions are set to something other than 0, so the zeros checked after the bind can come
    // just from SetActive having consumed them.
    color->loadAction = 1;
    color->storeAction = 1;
    RenderTexture::SetActive(&rt, 0, kCubeFaceUnknown, 0, kRTActiveDontKeepColor);
    EXPECT_EQ(0, color->loadAction);
    EXPECT_EQ(0, color->storeAction);

    // Releasing the active texture rebinds the back buffer first.
    {
        LogCapture log;
        // The texture is still active from the bind above. Release logs the error but goes on and
        // frees the surfaces.
        rt.Release();
        EXPECT_EQ(1u, log.Count("Releasing render texture that is set to be RenderTexture.active!"));
    }
    EXPECT_FALSE(rt.IsCreated());
    EXPECT_EQ(m_Device->BackColor(), m_Device->GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(0, RenderTextureMap::GetEntryCount());
    EXPECT_EQ(0, RenderTexture::GetTotalRenderTextureMemory());
    // It can be created again.
    EXPECT_TRUE(rt.Create());
    // Frees the device surfaces but not the object, so rt can still be asked here and is destroyed
    // by the fixture later.
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(rt.IsCreated());
}

// A multisampled target has to be resolved before it can be sampled; this happens on leaving it or
// on request, not on binding it again.
TEST_F(RenderTextureTest, AntiAliasedTargetsResolveWhenUnbound)
{
    RenderTexture& aa = Make(64, 64);
    aa.SetAntiAliasing(2);
    RenderTexture& other = Make(64, 64);
    RenderTexture::SetActive(&aa);
    // The first bind also creates the texture. Clearing the log after it leaves just the calls of
    // the later binds to count.
    m_Device->ClearLog();
    RenderTexture::SetActive(&aa);
    EXPECT_TRUE(Calls("ResolveColorSurface").empty()); // stays bound
    RenderTexture::SetActive(&aa, 0, kCubeFaceUnknown, 0, kRTActiveForceResolve);
    EXPECT_EQ(1u, Calls("ResolveColorSurface").size());
    RenderTexture::SetActive(&other);
    // The count runs on from the forced resolve: one from that and one from switching to the other
    // texture make 2.
    EXPECT_EQ(2u, Calls("ResolveColorSurface").size());
}

TEST_F(RenderTextureTest, GrabAndDiscardStayInsideTheTexture)
{
    RenderTexture& rt = Make(64, 32);
    m_Device->ClearLog();
    // The request covers x from -10 to 90 and y from -5 to 95; cut to the texture, that leaves 0
    // to 64 and 0 to 32. The texture was not created before, so the grab has to do that too.
    rt.GrabPixels(-10, -5, 100, 100);
    EXPECT_TRUE(rt.IsCreated());
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture 0 0 64 32").size());
    // Nothing left after clipping: nothing grabbed.
    rt.GrabPixels(-200, 0, 100, 10);
    EXPECT_EQ(1u, Calls("GrabIntoRenderTexture").size());
    rt.DiscardContents(true, false);
    EXPECT_EQ(1u, Calls("DiscardContents").size());
    RenderTextureDiscardContents(nullptr, true, true);
    // Discarding one buffer made one call; asking for both with a null texture is accepted and
    // adds two, which makes 3.
    EXPECT_EQ(3u, Calls("DiscardContents").size());

    // Bound as a shader's texture property under its own ID.
    ShaderPassContext context;
    const ZazovoDor::FastPropertyName name("_GrabTarget");
    rt.SetGlobalProperty(name, context);
    const int offset = context.properties.FindTextureOffset(name);
    // A negative offset means that the property was not set. This is an assertion because the next
    // line uses the offset as an index.
    ASSERT_GE(offset, 0);
    EXPECT_EQ(rt.GetTextureID().m_ID, context.properties.GetTexture(offset).texEnv.m_TextureID.m_ID);
}

TEST_F(RenderTextureTest, StoredFormRoundTripsAndDamagedValuesStaySafe)
{
    // These values differ from the 256 x 256, 1 sample and 24-bit depth of a fresh texture, so a
    // field that is not read back shows up in the comparisons.
    RenderTexture& stored = Make(640, 360);
    stored.SetAntiAliasing(4);
    stored.SetDepthFormat(kDepthFormat16);
    stored.SetColorFormat(2);
    stored.SetMipMap(true);
    stored.SetFilterMode(kTexFilterTrilinear);
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "byte-swapped" : "native");
        dynamic_array<uint8_t> bytes = WriteObjectBytes(stored, swap);
        // Name (4-byte length + 0 characters), five int32, three bools aligned to 4, four settings.
        EXPECT_EQ(4u + 20u + 4u + 16u, bytes.size());
        TypeTree tree;
        GenerateTypeTree(stored, tree);
        RenderTexture& loaded = Make();
        ReadObjectBytes(loaded, tree, bytes, swap);
        // Reading just fills the fields; this step makes them consistent, as after a real load.
        loaded.AwakeFromLoad(0);
        EXPECT_EQ(640, loaded.GetWidth());
        EXPECT_EQ(360, loaded.GetHeight());
        EXPECT_EQ(4, loaded.GetAntiAliasing());
        EXPECT_EQ(kDepthFormat16, loaded.GetDepthFormat());
        EXPECT_EQ(2, loaded.GetColorFormat());
        EXPECT_TRUE(loaded.GetMipMap());
        EXPECT_EQ(kTexFilterTrilinear, loaded.GetFilterMode());
        EXPECT_EQ(kTexWrapClamp, loaded.GetWrapMode());
    }

    // Damaged values: sizes and samples are repaired on load, formats outside the tables fail Create.
    const struct
    {
        // The first two rows hold sizes and sample counts that loading brings back into range, so
        // Create succeeds. Formats 1000 and -7 are kept as read, and Create has to refuse them
        // before using them.
        int width, height, antiAliasing, depthFormat, colorFormat;
        bool created;
        const char* message;
    } damaged[] = {
        {-3, 0, 0, 2, 0, true, nullptr},
        {64, 64, 99, 2, 0, true, nullptr},
        {64, 64, 1, 2, 1000, false, "RenderTexture.Create failed: format unsupported - 1000."},
        {64, 64, 1, -7, 0, false, "RenderTexture.Create failed: depth format unsupported - -7."},
    };
    for (const auto& d : damaged)
    {
        // Supplies just the type tree; its own values are not written to the bytes.
        RenderTexture& source = Make();
        // The stored form written field by field, as a damaged file would hold it.
        dynamic_array<uint8_t> bytes;
        // Appends four bytes in the machine's own order, which is why the reader below is told not
        // to swap. The 11 values make 44 bytes, the size checked for the stored form above.
        auto put = [&bytes](int32_t v) {
            const uint8_t* p = (const uint8_t*)&v;
            bytes.insert(bytes.end(), p, p + 4);
        };
        // The name's length: 0, so no characters follow and the width comes next.
        put(0);
        put(d.width);
        put(d.height);
        put(d.antiAliasing);
        put(d.depthFormat);
        put(d.colorFormat);
        put(0x00010000); // no mips, generate mips, no sRGB, padding
        put(1);
        put(1);
        put(0);
        put(1);
        TypeTree tree;
        GenerateTypeTree(source, tree);
        RenderTexture& loaded = Make();
        ReadObjectBytes(loaded, tree, bytes, false);
        loaded.AwakeFromLoad(0);
        // The checks are ranges, not exact values, so that the same lines serve both the damaged
        // rows and those whose sizes were valid.
        EXPECT_GE(loaded.GetWidth(), 1);
        EXPECT_GE(loaded.GetHeight(), 1);
        EXPECT_GE(loaded.GetAntiAliasing(), 1);
        EXPECT_LE(loaded.GetAntiAliasing(), 8);
        // Capturing starts after loading, so messages from the repair are not mixed with those of
        // Create.
        LogCapture log;
        EXPECT_EQ(d.created, loaded.Create());
        if (d.message != nullptr)
        {
            EXPECT_EQ(1u, log.Count(d.message));
        }
    }
}
} // namespace
