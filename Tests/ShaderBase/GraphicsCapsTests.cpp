/*
 * Checks the defaults of the graphics capability record and the functions that derive a support
 * message, shader tier, version strings and memory estimate from driver data. Most of these are
 * table-driven, with expected results written out as literals. GetGraphicsCaps hands out one
 * global record that outlives a test, so the tests that change it hold a ScopedCaps, while the
 * others use a local record or plain arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// Restores the global record after a test that fills it.
struct ScopedCaps
{
    // A full copy taken on construction and assigned back on destruction, so the global record is
    // restored however the test leaves its scope.
    GraphicsCaps saved;
    ScopedCaps() : saved(GetGraphicsCaps()) {}
    ~ScopedCaps() { GetGraphicsCaps() = saved; }
};

// The callback takes no arguments, so its count has to live outside the test and be reset before
// use.
int s_PostInitCalls = 0;
void CountPostInit()
{
    ++s_PostInitCalls;
}
} // namespace

TEST(GraphicsCapsTest, FreshRecordIsConservative)
{
    GraphicsCaps caps;
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(1, caps.maxRenderTargets);
    EXPECT_EQ(16.0f, caps.graphicsMemoryMB);
    EXPECT_EQ(2, caps.activeTier);
    EXPECT_EQ(20, caps.shaderLevel);
    EXPECT_EQ(4u, caps.defaultStreamChannels);
    EXPECT_EQ(64, caps.maxCubeMapSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_TRUE(caps.hasRenderTextures);
    EXPECT_TRUE(caps.hasBlendSpecialFactors);
    EXPECT_TRUE(caps.immediateUsesDynamicVBO);
    EXPECT_FALSE(caps.hasNativeQuads);
    EXPECT_TRUE(caps.rendererString.empty());
    // Texture formats 0 to 21 start as supported and later ones do not; among render texture
    // formats only 7 and 9 do.
    for (int i = 0; i < kCapsTextureFormatCount; ++i)
        EXPECT_EQ(i <= 21, caps.supportsTextureFormat[i]) << i;
    for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
    {
        EXPECT_EQ(i == 7 || i == 9, caps.supportsRenderTextureFormat[i]) << i;
        EXPECT_FALSE(caps.supportsRandomWriteFormat[i]);
        EXPECT_EQ(-1, caps.msaaSampleMasks[i]);
    }
    EXPECT_EQ(0, caps.gles.deviceLevel);
}

// The renderer number and device level together choose the required version, and an empty result
// means supported. Renderer 11 needs 3.0 at level 2 but 3.1 at level 3, so driver 3.0 passes the
// first and fails the second. Version 0.0 gets a message of its own without a version number.
TEST(GraphicsCapsTest, CheckGPUSupportedByRendererLevelAndDriverVersion)
{
    struct Case
    {
        int renderer;
        int level;
        int major, minor;
        const char* message; // "" when supported
    } cases[] = {
        {11, 2, 3, 0, ""},
        {11, 2, 2, 0, "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {11, 2, 0, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {17, 7, 3, 2, ""},
        {17, 7, 3, 1, "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {8, 1, 2, 0, ""},
        {8, 1, 1, 9, "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {11, 3, 3, 0, "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 4, 3, 1, ""},
        {8, 5, 0, 0, ""},  // a desktop level under an ES renderer: nothing to check
        {0, 1, 0, 0, ""},  // another renderer
    };
    ScopedCaps restore;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererString = "TestGPU";
    for (const Case& c : cases)
    {
        // Only the renderer is an argument; level, driver version and GPU name are read from the
        // global record, so they must be set before the call.
        caps.gles.deviceLevel = c.level;
        caps.gles.driverMajorVersion = c.major;
        caps.gles.driverMinorVersion = c.minor;
        EXPECT_EQ(std::string(c.message), CheckGPUSupported(c.renderer).c_str())
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}

// The renderer text matters at level 1, where the listed older GPUs give tier 0 and others tier 1.
// At higher levels it no longer lowers the tier: "Mali-400" gives 1 at level 2 and 2 at level 7.
TEST(GraphicsCapsTest, ShaderHardwareTierFromLevelAndRenderer)
{
    struct Case
    {
        int level;
        const char* renderer;
        int tier;
    } cases[] = {
        {1, "ARM Mali-400 MP", 0}, {1, "PowerVR SGX 544MP", 0}, {1, "Adreno (TM) 205", 0}, {1, "VideoCore IV HW", 0},
        {1, "llvmpipe (LLVM 15.0.6, 256 bits)", 1}, {1, "Mali-T760", 1}, {2, "Mali-400", 1}, {3, "x", 1},
        {4, "x", 1}, {5, "x", 2}, {7, "Mali-400", 2}, {13, "x", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tier, GetGLShaderHardwareTier(c.level, c.renderer)) << c.level << " " << c.renderer;
}

// The driver text is kept unchanged, and the full string gains "OpenGL " in front only if it does
// not already start that way. The driver part is what follows the "OpenGL ES" version number, with
// runs of spaces skipped, or "n/a" if nothing follows or the text is not in that form.
TEST(GraphicsCapsTest, VersionStringsFromTheDriverText)
{
    struct Case
    {
        const char* version;
        const char* full;
        const char* driver;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"},
        {"OpenGL  ES   2.0   build 1.2", "OpenGL  ES   2.0   build 1.2", "build 1.2"},
        {"OpenGL ES 2.0", "OpenGL ES 2.0", "n/a"},
        {"4.5 (Core Profile) Mesa", "OpenGL 4.5 (Core Profile) Mesa", "n/a"},
        {"OpenGL 4.5 driver", "OpenGL 4.5 driver", "n/a"},
        {"", "OpenGL ", "n/a"},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        SetGLVersionStrings(caps, c.version);
        EXPECT_STREQ(c.version, caps.versionString.c_str());
        EXPECT_STREQ(c.full, caps.fullVersionString.c_str()) << c.version;
        EXPECT_STREQ(c.driver, caps.driverString.c_str()) << c.version;
    }
}

TEST(GraphicsCapsTest, VideoMemoryEstimateFromPhysicalMemory)
{
    // Smaller sizes give a sixteenth without the fraction: 1000 / 16 = 62.5 becomes 62. The larger
    // ones jump to fixed steps, 512 for 1500 and 1024 for 3000.
    struct Case
    {
        int physical;
        float estimate;
    } cases[] = {{1000, 62}, {3000, 1024}, {1024, 64}, {512, 32}, {1500, 512}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.estimate, EstimateGraphicsMemoryMB(c.physical)) << c.physical;
}

TEST(GraphicsCapsTest, PostInitialiseClearsDeferredPathsAndRunsTheCallbacks)
{
    ScopedCaps restore;
    GraphicsCaps& caps = GetGraphicsCaps();
    // Both flags are raised first, so finding them false later proves the call cleared them.
    caps.hasRenderPath2 = caps.hasRenderPath3 = true;
    s_PostInitCalls = 0;
    GlobalCallbacks::Get().sharedCapsPostInitialize.Register(CountPostInit);
    caps.SharedCapsPostInitialize();
    // The callback list is global, so the function is removed before the checks and cannot be run
    // by later tests.
    GlobalCallbacks::Get().sharedCapsPostInitialize.Unregister(CountPostInit);
    EXPECT_FALSE(caps.hasRenderPath2);
    EXPECT_FALSE(caps.hasRenderPath3);
    EXPECT_EQ(1, s_PostInitCalls);

    caps.rendererString = "some renderer with a name long enough to live on the heap, not inline";
    GraphicsCaps::CleanupGraphicsCapsMemory();
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    // Empty text alone could still hold its old buffer. A capacity above 15 counts as heap memory
    // not released.
    EXPECT_EQ(0u, GetGraphicsCaps().rendererString.capacity() > 15 ? 1u : 0u);
}
