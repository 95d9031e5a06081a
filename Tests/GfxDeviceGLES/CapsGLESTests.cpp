// Capability detection: tables of GPU-family, extension and version strings on the fake entry-point
// table, the render-texture format tests by their framebuffers, and the answers of real Mesa.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDeviceGLES/FakeGL.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/CapsGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace CapsGLESTestsSupport
{
// Runs ApiGLES::Init against a fake GL driver and checks what it leaves in the global GraphicsCaps
// record. A CapsCase row describes a driver; Probe clears the record, installs the fake with the
// row's answers and runs Init, and ExpectCases then compares values that CapsAnswer looks up by
// name. Tests that need a driver setting with no field in the row do these steps by hand, in the
// same order: set the answers first, then call Init. The record, the fake table, the command line
// and this counter of cache set-ups are shared by the whole process, so they are reset per probe
// or per test.
int s_CapsCacheInits = 0;
// Registered by the fixture as the shader cache initializer, so a test can tell how often a probe
// set the cache up without creating a real cache.
void CountCapsCacheInit() { ++s_CapsCacheInits; }

// One named answer of the probe, so that a table row lists only what it is about.
int CapsAnswer(const GraphicsCaps& c, const std::string& name)
{
    const GraphicsCapsGLES& g = c.gles;
    // Built once, on the first call. The lambdas capture nothing and so convert to plain function
    // pointers, and flags, enums and counts are all turned into int so that one table column can
    // hold any expectation. Texture format entries are read by their index in
    // supportsTextureFormat, so these indices must follow the order of that array.
    static const std::map<std::string, int (*)(const GraphicsCaps&)> kAnswers = {
        {"level", [](const GraphicsCaps& c) { return c.gles.deviceLevel; }},
        {"tier", [](const GraphicsCaps& c) { return c.activeTier; }},
        {"shaderLevel", [](const GraphicsCaps& c) { return c.shaderLevel; }},
        {"npot", [](const GraphicsCaps& c) { return c.npotSupport; }},
        {"3D", [](const GraphicsCaps& c) { return (int)c.has3DTextures; }},
        {"2DArray", [](const GraphicsCaps& c) { return (int)c.has2DArrayTextures; }},
        {"depthTextures", [](const GraphicsCaps& c) { return (int)c.hasDepthTextures; }},
        {"depthCubemaps", [](const GraphicsCaps& c) { return (int)c.hasDepthCubemaps; }},
        {"depthStencilTextures", [](const GraphicsCaps& c) { return (int)c.hasDepthStencilTextures; }},
        {"nativeDepth", [](const GraphicsCaps& c) { return (int)c.hasNativeDepthTexture; }},
        {"blendMinMax", [](const GraphicsCaps& c) { return (int)c.hasBlendMinMax; }},
        {"blendAdvanced", [](const GraphicsCaps& c) { return (int)c.hasBlendAdvanced; }},
        {"multiSample", [](const GraphicsCaps& c) { return (int)c.hasMultiSampleRenderTargets; }},
        {"autoResolve", [](const GraphicsCaps& c) { return (int)c.hasMultiSampleAutoResolve; }},
        {"maxSamples", [](const GraphicsCaps& c) { return c.gles.maxSamples; }},
        {"renderTargets", [](const GraphicsCaps& c) { return c.maxRenderTargets; }},
        {"instancing", [](const GraphicsCaps& c) { return (int)c.hasInstancing; }},
        {"compute", [](const GraphicsCaps& c) { return (int)c.hasComputeShaders; }},
        {"timerQuery", [](const GraphicsCaps& c) { return (int)c.hasTimerQuery; }},
        {"aniso", [](const GraphicsCaps& c) { return c.maxAnisotropy; }},
        {"tiled", [](const GraphicsCaps& c) { return (int)c.isTiledGPU; }},
        {"copyTexture", [](const GraphicsCaps& c) { return c.copyTextureSupport; }},
        {"mipMaxLevel", [](const GraphicsCaps& c) { return (int)c.hasMipMaxLevel; }},
        {"drawBuffers", [](const GraphicsCaps& c) { return (int)c.gles.hasDrawBuffers; }},
        {"swizzle", [](const GraphicsCaps& c) { return c.gles.textureSwizzleKind; }},
        {"textureStorage", [](const GraphicsCaps& c) { return (int)c.gles.hasTextureStorage; }},
        {"es2TextureStorage", [](const GraphicsCaps& c) { return (int)c.gles.hasES2TextureStorage; }},
        {"sRGB", [](const GraphicsCaps& c) { return (int)c.gles.hasSRGB; }},
        {"sRGBS3TC", [](const GraphicsCaps& c) { return (int)c.gles.hasSRGBS3TC; }},
        {"packedDepthStencil", [](const GraphicsCaps& c) { return (int)c.gles.hasPackedDepthStencil; }},
        {"disjointTimer", [](const GraphicsCaps& c) { return (int)c.gles.hasDisjointTimerQuery; }},
        {"binaryCache", [](const GraphicsCaps& c) { return (int)c.gles.hasBinaryShaderCache; }},
        {"programBinary", [](const GraphicsCaps& c) { return (int)c.gles.hasProgramBinary; }},
        {"readDraw", [](const GraphicsCaps& c) { return (int)c.gles.hasReadDrawFramebuffer; }},
        {"attachTarget", [](const GraphicsCaps& c) { return c.gles.framebufferAttachTarget; }},
        {"copyBuffer", [](const GraphicsCaps& c) { return (int)c.gles.hasCopyBuffer; }},
        {"sharedTarget", [](const GraphicsCaps& c) { return c.gles.sharedBufferTarget; }},
        {"uniformBuffers", [](const GraphicsCaps& c) { return (int)c.gles.hasUniformBuffers; }},
        {"vao", [](const GraphicsCaps& c) { return (int)c.gles.requiresVertexArrayObject; }},
        {"mapBufferRange", [](const GraphicsCaps& c) { return (int)c.gles.hasMapBufferRange; }},
        {"drawBaseVertex", [](const GraphicsCaps& c) { return (int)c.gles.hasDrawBaseVertex; }},
        {"highPrecision", [](const GraphicsCaps& c) { return (int)c.gles.hasFragmentHighPrecision; }},
        {"tfBuffers", [](const GraphicsCaps& c) { return c.gles.transformFeedbackBufferCount; }},
        {"vertexUniforms", [](const GraphicsCaps& c) { return c.gles.maxVertexUniformComponents; }},
        {"defaultColor", [](const GraphicsCaps& c) { return c.gles.defaultColorFormat; }},
        {"amdBlitRebind", [](const GraphicsCaps& c) { return (int)c.gles.needsAMDBlitRebind; }},
        {"dxtWithoutStorage", [](const GraphicsCaps& c) { return (int)c.gles.useDXTWithoutStorage; }},
        {"legacy", [](const GraphicsCaps& c) { return (int)c.gles.isLegacyES2GPU; }},
        {"tf:RGHalf", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[16]; }},
        {"tf:RGBAFloat", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[20]; }},
        {"tf:BGRA32", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[14]; }},
        {"tf:DXT1", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[10]; }},
        {"tf:ETC1", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[34]; }},
        {"tf:ETC2", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[45]; }},
        {"tf:EAC", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[41]; }},
        {"tf:ASTC", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[48]; }},
        {"tf:PVRTC", [](const GraphicsCaps& c) { return (int)c.supportsTextureFormat[30]; }},
        {"rw:RGBA8", [](const GraphicsCaps& c) { return (int)c.supportsRandomWriteFormat[0]; }},
    };
    (void)g;
    auto it = kAnswers.find(name);
    // EXPECT_NE records a failure but does not stop the test, so the return below must still avoid
    // reading through the end iterator. Its -12345 matches no expected value in the tables, so a
    // misspelt name also fails the comparison in ExpectCases.
    EXPECT_NE(kAnswers.end(), it) << "no answer named " << name;
    return it == kAnswers.end() ? -12345 : it->second(c);
}

// One fake driver and what the probe should make of it. Rows are filled by position, so a new
// field in the middle would shift the values of the rows below.
struct CapsCase
{
    const char* what;
    const char* renderer;
    const char* vendor;
    const char* version;
    // The level asked for, which the probe may lower: a row asking for ES 3.1 on a 3.0 context
    // expects the ES 3.0 level.
    GfxDeviceLevelGL requested;
    // Answers to the GL_MAJOR_VERSION and GL_MINOR_VERSION queries. They are independent of the
    // version string, and one row makes use of this by pairing a string that says 3.0 with the
    // numbers 2 and 0.
    int major, minor;
    // Names separated by blanks; an empty string means a driver without extensions.
    const char* extensions;
    // Further integer answers, as pairs of GL enum and value.
    std::vector<std::pair<unsigned, int>> integers;
    // Pairs of a name known to CapsAnswer and its value. Capabilities not listed are not checked,
    // and an empty list leaves the checks to the test itself.
    std::vector<std::pair<const char*, int>> expected;
};

class CapsGLESTest : public ::testing::Test
{
protected:
    // Only the hook and the saved record are set up here. The fake table is installed by each
    // probe, because its strings differ from row to row.
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        gles::SetShaderCacheInitializer(&CountCapsCacheInit);
    }
    void TearDown() override
    {
        gles::SetShaderCacheInitializer(nullptr);
        // Drops the arguments a test may have set; otherwise -force-clamped would change the
        // answers of the tests that run after it.
        SetupArgv(0, nullptr);
        fakegl::Uninstall();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A fresh record probed on a fake driver with these answers; extensions are served both as
    // one string (ES 2.0) and by index (the other levels).
    GfxDeviceLevelGL Probe(const CapsCase& c)
    {
        // Starts from a default record, so that no capability of the row before can pass for one
        // detected now.
        GetGraphicsCaps() = GraphicsCaps();
        fakegl::Install(c.renderer, c.vendor, c.version, c.extensions);
        // Splitting at blanks yields one indexed entry per extension, and none for an empty
        // string.
        std::istringstream words(c.extensions);
        for (std::string w; words >> w;)
            fakegl::Get().indexedExtensions.push_back(w);
        fakegl::Get().integers[GL_MAJOR_VERSION] = c.major;
        fakegl::Get().integers[GL_MINOR_VERSION] = c.minor;
        // Written after the version numbers, so a row could also override those.
        for (const auto& i : c.integers)
            fakegl::Get().integers[i.first] = i.second;
        // The count then covers this one Init and does not add up over several probes.
        s_CapsCacheInits = 0;
        GfxDeviceLevelGL level = c.requested;
        // Declared before the ApiGLES object and so destroyed after it, which keeps output from
        // its whole lifetime inside the capture.
        gfxtest::ConsoleCapture console;
        ApiGLES api;
        // The api object ends with this function, but its results stay in the global record, and
        // the fake's call log also remains for the caller to read.
        api.Init(level);
        return level;
    }

    void ExpectCases(const std::vector<CapsCase>& cases)
    {
        for (const CapsCase& c : cases)
        {
            Probe(c);
            // A mismatch does not end the loop, so one run reports every wrong answer, each
            // labelled with its row and capability name.
            for (const auto& e : c.expected)
                EXPECT_EQ(e.second, CapsAnswer(GetGraphicsCaps(), e.first)) << c.what << ": " << e.first;
        }
    }

    GraphicsCaps m_SavedCaps;
};
} // namespace
using namespace CapsGLESTestsSupport;

TEST_F(CapsGLESTest, GPUFamiliesAndLevelsGiveTheirCapabilityAnswers)
{
    // Some expectations are worked out from the answers given. A limit of 12 colour attachments
    // ends as 8 render targets. An ES 2.0 driver reports uniform vectors, so 128 of them become
    // 128 * 4 = 512 components, while the ES 3.0 row gives 1024 components directly. Several rows
    // come in pairs that differ mainly in the GPU, such as Mali-400 with tier 0 against another
    // Mali with tier 1, or Vivante against a neutral GPU with the same single program binary
    // format, so the difference in the answers comes from the renderer or vendor string.
    const std::vector<CapsCase> cases = {
        {"Mali-400 at ES 2.0 is a legacy tier-0 GPU", "Mali-400 MP", "ARM", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "", {},
         {{"level", 1}, {"tier", 0}, {"legacy", 1}, {"tiled", 1}, {"shaderLevel", 30}, {"npot", 1}, {"3D", 0}, {"2DArray", 0},
          {"depthTextures", 0}, {"nativeDepth", 0}, {"blendMinMax", 0}, {"drawBuffers", 0}, {"renderTargets", 1},
          {"instancing", 0}, {"uniformBuffers", 0}, {"copyBuffer", 0}, {"sharedTarget", 1}, {"tfBuffers", 0},
          {"swizzle", 0}, {"tf:BGRA32", 0}, {"mipMaxLevel", 0}}},
        {"another Mali at ES 2.0 is tier 1", "Mali-T860", "ARM", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "", {},
         {{"tier", 1}, {"legacy", 0}}},
        {"an ES 3.0 context requested as ES 3.1 ends at ES 3.0", "FakeGPU", "FakeVendor", "OpenGL ES 3.0 V1", kGfxLevelES31, 3, 0,
         "", {{GL_MAX_COLOR_ATTACHMENTS, 12}, {GL_MAX_VERTEX_UNIFORM_COMPONENTS, 1024}, {GL_MAX_UNIFORM_BUFFER_BINDINGS, 90}},
         {{"level", 2}, {"tier", 1}, {"shaderLevel", 40}, {"npot", 2}, {"3D", 1}, {"2DArray", 1}, {"depthTextures", 1},
          {"depthCubemaps", 1}, {"packedDepthStencil", 1}, {"depthStencilTextures", 1}, {"drawBuffers", 1},
          {"renderTargets", 8}, {"instancing", 1}, {"uniformBuffers", 1}, {"copyBuffer", 1}, {"sharedTarget", 2},
          {"tfBuffers", 1}, {"swizzle", 2}, {"tf:BGRA32", 1}, {"textureStorage", 1}, {"vao", 0}, {"compute", 0},
          {"vertexUniforms", 1024}, {"tf:ETC2", 1}, {"tf:EAC", 1}, {"mapBufferRange", 1}, {"readDraw", 1}}},
        {"ES 3.1 needs vertex arrays and offers compute", "FakeGPU", "FakeVendor", "OpenGL ES 3.1", kGfxLevelES31, 3, 1, "", {},
         {{"level", 3}, {"shaderLevel", 50}, {"vao", 1}, {"compute", 1}, {"rw:RGBA8", 1}, {"copyTexture", 0}}},
        {"an ES 2.0 context requested as ES 3.0 ends at ES 2.0", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES3, 2, 0, "",
         {{GL_MAX_VERTEX_UNIFORM_VECTORS, 128}}, {{"level", 1}, {"vertexUniforms", 512}}},
        {"AMD never reports ETC2 or EAC, even at ES 3.0", "AMD Radeon R9", "AMD", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "", {},
         {{"tf:ETC2", 0}, {"tf:EAC", 0}, {"tf:ETC1", 0}, {"amdBlitRebind", 0}}},
        {"old Radeon renderers have no swizzle at any level", "ATI Radeon HD 4850", "ATI", "OpenGL ES 3.0", kGfxLevelES3, 3, 0,
         "GL_EXT_texture_format_BGRA8888", {}, {{"swizzle", 0}, {"tf:BGRA32", 0}}},
        {"Vivante: no 2D arrays, no program binaries, DXT without storage, draw-framebuffer attachments", "GC2000",
         "Vivante Corporation", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "", {{GL_NUM_PROGRAM_BINARY_FORMATS, 1}},
         {{"2DArray", 0}, {"binaryCache", 0}, {"programBinary", 0}, {"dxtWithoutStorage", 1}, {"tiled", 1},
          {"attachTarget", GL_DRAW_FRAMEBUFFER}}},
        {"other GPUs attach through GL_FRAMEBUFFER", "FakeGPU", "FakeVendor", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "",
         {{GL_NUM_PROGRAM_BINARY_FORMATS, 1}},
         {{"attachTarget", GL_FRAMEBUFFER}, {"binaryCache", 1}, {"programBinary", 1}}},
        {"a high-precision fragment stage at ES 2.0", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "", {},
         {{"highPrecision", 1}}},
        {"a 565 default framebuffer", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "",
         {{GL_RED_BITS, 5}, {GL_GREEN_BITS, 6}, {GL_BLUE_BITS, 5}}, {{"defaultColor", 4}}},
        {"an 888 default framebuffer", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "",
         {{GL_RED_BITS, 8}, {GL_GREEN_BITS, 8}, {GL_BLUE_BITS, 8}}, {{"defaultColor", 0}}},
    };
    ExpectCases(cases);

    // A driver without high-precision floats in fragment shaders.
    fakegl::Install();
    GetGraphicsCaps() = GraphicsCaps();
    {
        // CapsCase has no field for shader precision, so this driver is set up by hand. A range
        // and precision of zero is how GL reports a precision format that the shader stage does
        // not support.
        fakegl::Get().highFloatRange[0] = fakegl::Get().highFloatRange[1] = 0;
        fakegl::Get().highFloatPrecision = 0;
        gfxtest::ConsoleCapture console;
        ApiGLES api;
        GfxDeviceLevelGL level = kGfxLevelES2;
        api.Init(level);
        EXPECT_FALSE(GetGraphicsCaps().gles.hasFragmentHighPrecision);
        // The trailing blank is part of the compared name, and the count below makes sure that no
        // second platform name follows it.
        EXPECT_STREQ("gles ", GetGraphicsCaps().gles.shaderPlatformNames[0]);
        EXPECT_EQ(1, GetGraphicsCaps().gles.shaderPlatformNameCount);
    }
}

TEST_F(CapsGLESTest, EveryLevelPrefersColourPointShadowsAndKeepsAMemoryEstimate)
{
    // Shadow maps are budgeted from the memory estimate: a device reporting 0 MB would lose every shadow.
    const std::vector<CapsCase> levels = {
        {"ES 2.0", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0, "", {}, {}},
        {"ES 3.0", "FakeGPU", "FakeVendor", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "", {}, {}},
        {"ES 3.1", "FakeGPU", "FakeVendor", "OpenGL ES 3.1", kGfxLevelES31, 3, 1, "", {}, {}},
    };
    // The rows carry no expectations of their own, since the memory estimate is a float and only
    // has to lie above zero, which the exact int comparison of ExpectCases cannot express.
    for (const CapsCase& c : levels)
    {
        Probe(c);
        EXPECT_TRUE(GetGraphicsCaps().prefersRGBAPointShadows) << c.what;
        EXPECT_GT(GetGraphicsCaps().graphicsMemoryMB, 0.0f) << c.what;
    }
}

TEST_F(CapsGLESTest, ES2ExtensionsRaiseOnlyTheirCapabilities)
{
    // The list includes GL_EXT_draw_instanced on purpose: its row still expects instancing to be
    // off.
    const char* kMesaLike =
        "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_EXT_texture_rg GL_OES_texture_float GL_OES_texture_half_float "
        "GL_EXT_blend_minmax GL_OES_texture_3D GL_OES_texture_npot GL_EXT_texture_format_BGRA8888 GL_EXT_sRGB "
        "GL_EXT_texture_filter_anisotropic GL_OES_compressed_ETC1_RGB8_texture GL_EXT_draw_instanced GL_EXT_map_buffer_range";
    // Where a row gives a limit, the expected value is often not the limit itself. With the NV
    // pair 12 attachments are cut to 8, while GL_EXT_draw_buffers alone leaves 1 render target
    // although the driver offers 4. The IMG row sets GL_MAX_SAMPLES_IMG to 4 and GL_MAX_SAMPLES to
    // 8 and expects 4, which shows that the IMG query is the one used. A sample limit of 0 ends as
    // maxSamples 1 with both multisample flags off. The order of the rows matters, because two of
    // them are probed again by index after the table has been checked.
    const std::vector<CapsCase> cases = {
        {"Mesa-like ES 2.0 extensions", "llvmpipe", "Mesa", "OpenGL ES 2.0 Mesa", kGfxLevelES2, 2, 0, kMesaLike,
         {{GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16}},
         {{"npot", 2}, {"3D", 1}, {"depthTextures", 1}, {"depthCubemaps", 1}, {"packedDepthStencil", 1},
          {"depthStencilTextures", 1}, {"blendMinMax", 1}, {"tf:RGHalf", 1}, {"tf:RGBAFloat", 1}, {"swizzle", 1},
          {"tf:BGRA32", 1}, {"sRGB", 1}, {"aniso", 16}, {"tf:ETC1", 1}, {"tf:ETC2", 0},
          // Instancing needs uniform buffers, which ES 2.0 does not have.
          {"instancing", 0}, {"mapBufferRange", 1}, {"tiled", 0}, {"tier", 1}}},
        {"only GL_EXT_draw_buffers leaves draw buffers off", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_draw_buffers", {{GL_MAX_COLOR_ATTACHMENTS, 4}}, {{"drawBuffers", 0}, {"renderTargets", 1}}},
        {"the NV draw buffers pair turns them on, clamped to 8", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_NV_draw_buffers GL_NV_fbo_color_attachments", {{GL_MAX_COLOR_ATTACHMENTS, 12}},
         {{"drawBuffers", 1}, {"renderTargets", 8}}},
        {"IMG multisampling reads the IMG limit", "PowerVR SGX 544", "Imagination", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_IMG_multisampled_render_to_texture", {{GL_MAX_SAMPLES_IMG, 4}, {GL_MAX_SAMPLES, 8}},
         {{"multiSample", 1}, {"autoResolve", 1}, {"maxSamples", 4}, {"tier", 0}}},
        {"a multisample limit of 0 clears both flags", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_multisampled_render_to_texture", {{GL_MAX_SAMPLES, 0}},
         {{"multiSample", 0}, {"autoResolve", 0}, {"maxSamples", 1}}},
        {"Adreno at ES 2.0 has no depth cube maps without the extension", "Adreno (TM) 320", "Qualcomm", "OpenGL ES 2.0",
         kGfxLevelES2, 2, 0, "GL_OES_depth_texture GL_EXT_disjoint_timer_query", {},
         {{"depthCubemaps", 0}, {"depthStencilTextures", 0}, {"disjointTimer", 0}, {"timerQuery", 0}}},
        {"with the extension it has them", "Adreno (TM) 320", "Qualcomm", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_OES_depth_texture GL_OES_depth_texture_cube_map", {}, {{"depthCubemaps", 1}}},
        {"disjoint timer queries elsewhere", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_disjoint_timer_query", {}, {{"disjointTimer", 1}, {"timerQuery", 1}}},
        {"EXT texture storage alone is not enough at ES 2.0", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_texture_storage", {}, {{"textureStorage", 0}, {"es2TextureStorage", 0}, {"mipMaxLevel", 0}}},
        {"with the max-level extension it is", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_texture_storage GL_APPLE_texture_max_level", {},
         {{"textureStorage", 1}, {"es2TextureStorage", 1}, {"mipMaxLevel", 1}}},
        {"or when the version string says 3", "FakeGPU", "FakeVendor", "OpenGL ES 3.0 V", kGfxLevelES2, 2, 0,
         "GL_EXT_texture_storage", {}, {{"textureStorage", 1}}},
        {"program binaries at ES 2.0 feed the cache but are not retrievable", "FakeGPU", "FakeVendor", "OpenGL ES 2.0",
         kGfxLevelES2, 2, 0, "GL_OES_get_program_binary", {{GL_NUM_PROGRAM_BINARY_FORMATS, 1}},
         {{"binaryCache", 1}, {"programBinary", 0}}},
        {"no binary formats, no cache", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_OES_get_program_binary", {{GL_NUM_PROGRAM_BINARY_FORMATS, 0}}, {{"binaryCache", 0}, {"programBinary", 0}}},
        {"the Immersion renderer never uses binaries", "Immersion X", "FakeVendor", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "",
         {{GL_NUM_PROGRAM_BINARY_FORMATS, 2}}, {{"binaryCache", 0}, {"programBinary", 0}}},
        {"compressed formats by extension", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_texture_compression_dxt1 GL_IMG_texture_compression_pvrtc GL_KHR_texture_compression_astc_ldr", {},
         {{"tf:DXT1", 1}, {"tf:PVRTC", 1}, {"tf:ASTC", 1}, {"tf:ETC1", 0}}},
        {"base vertex draws by extension", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_OES_draw_elements_base_vertex", {}, {{"drawBaseVertex", 1}}},
        {"AMD on OpenGL 4.5 needs the blit rebind", "AMD Radeon", "AMD", "4.5.0 Core", kGfxLevelCore45, 4, 5, "", {},
         {{"level", 13}, {"amdBlitRebind", 1}, {"vao", 1}, {"drawBaseVertex", 1}, {"tier", 2}}},
        {"AMD on OpenGL 4.4 does not", "AMD Radeon", "AMD", "4.4.0 Core", kGfxLevelCore45, 4, 4, "", {},
         {{"level", 12}, {"amdBlitRebind", 0}}},
    };
    ExpectCases(cases);

    // The program-binary rule is evaluated twice, and each true answer sets the cache up.
    Probe(cases[11]);
    // cases[11] is the ES 2.0 row with one program binary format and cases[12] the same driver
    // with none. A row inserted before them would move both indices and make these counts test
    // other drivers.
    EXPECT_EQ(2, s_CapsCacheInits);
    Probe(cases[12]);
    // With no binary format the rule is false both times, so the cache is not set up at all.
    EXPECT_EQ(0, s_CapsCacheInits);
    // No extension is listed here, because program binaries are a core feature of ES 3.0.
    CapsCase es3 = {"", "FakeGPU", "FakeVendor", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "", {{GL_NUM_PROGRAM_BINARY_FORMATS, 1}}, {}};
    Probe(es3);
    // Two again and not four, as Probe sets the counter back to zero.
    EXPECT_EQ(2, s_CapsCacheInits);
}

TEST_F(CapsGLESTest, ForceClampedIgnoresExtensionsExceptThoseAskedRegardless)
{
    const char* argv[] = {"player", "-force-clamped"};
    // Has to come before the probes, which read the switch during Init. TearDown clears it again.
    SetupArgv(2, argv);
    // In the first row the driver offers every extension named, so each 0 is an extension that the
    // switch suppresses and each 1 next to it one that is asked for regardless. The npot answer 1
    // is the restricted one: without the switch the Mesa-like row gets 2 from the same
    // GL_OES_texture_npot. The second row shows that advanced blending and ASTC, both off in the
    // first, are on at the extension pack level.
    const std::vector<CapsCase> cases = {
        {"force-clamped at ES 2.0", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
         "GL_EXT_texture_rg GL_OES_texture_half_float GL_OES_texture_3D GL_NV_sRGB_formats GL_OES_depth_texture "
         "GL_OES_texture_npot GL_EXT_blend_minmax GL_KHR_blend_equation_advanced GL_KHR_texture_compression_astc_ldr "
         "GL_EXT_disjoint_timer_query",
         {},
         {{"tf:RGHalf", 0}, {"npot", 1}, {"3D", 1}, {"sRGBS3TC", 1}, {"depthTextures", 1}, {"blendMinMax", 1},
          {"blendAdvanced", 0}, {"tf:ASTC", 0}, {"disjointTimer", 0}}},
        {"force-clamped at ES 3.1 with the extension pack keeps advanced blending and ASTC", "FakeGPU", "FakeVendor",
         "OpenGL ES 3.2", kGfxLevelES31AEP, 3, 2, "GL_KHR_blend_equation_advanced GL_KHR_texture_compression_astc_ldr", {},
         {{"level", 4}, {"blendAdvanced", 1}, {"tf:ASTC", 1}, {"copyTexture", 31}}},
    };
    ExpectCases(cases);
    // Reads the record left by the last row, which was probed with the switch still set.
    EXPECT_TRUE(GetGraphicsCaps().gles.forceClamped);
}

TEST_F(CapsGLESTest, RenderTextureFormatsAreTestedByFramebufferInTheirOrder)
{
    // Used only to hold the strings. Probe does not fit here, since the rejected format has to be
    // set between Install and Init and the api object is still needed after Init.
    CapsCase c = {"", "FakeGPU", "FakeVendor", "OpenGL ES 2.0", kGfxLevelES2, 2, 0,
                  "GL_EXT_texture_rg GL_EXT_color_buffer_half_float GL_OES_depth_texture", {}, {}};
    GetGraphicsCaps() = GraphicsCaps();
    fakegl::Install(c.renderer, c.vendor, c.version, c.extensions);
    // The fake now reports a framebuffer as incomplete when its texture has the format GL_RGBA. ES
    // 2.0 uses unsized formats, so this one entry rejects several render texture formats at once.
    fakegl::Get().incompleteFormats = {GL_RGBA};
    {
        gfxtest::ConsoleCapture console;
        ApiGLES api;
        GfxDeviceLevelGL level = kGfxLevelES2;
        api.Init(level);
        const bool* rt = GetGraphicsCaps().supportsRenderTextureFormat;
        // True although GL_RGBA is rejected, because format 0 is not among those tried with a
        // framebuffer.
        EXPECT_TRUE(rt[0]);
        EXPECT_TRUE(rt[1]) << "depth textures";
        EXPECT_FALSE(rt[3]) << "no shadow comparison at ES 2.0";
        EXPECT_TRUE(rt[4]) << "RGB565 is GL_RGB at ES 2.0, complete";
        EXPECT_FALSE(rt[5]) << "RGBA4 is GL_RGBA here, which the driver rejects";
        // Format 6 is also a GL_RGBA texture at ES 2.0, differing from format 5 only in its packed
        // type.
        EXPECT_FALSE(rt[6]);
        EXPECT_TRUE(rt[13]) << "RG16F";
        EXPECT_TRUE(rt[15]) << "R16F";
        // No image in the list below belongs to this format, so its answer follows from the
        // extension alone.
        EXPECT_TRUE(rt[16]) << "R8 needs only RG textures";
        EXPECT_FALSE(rt[2]) << "RGBA16F is GL_RGBA at ES 2.0";
        for (int f : {8, 11, 12, 14, 17, 18, 19, 22})
            EXPECT_FALSE(rt[f]) << f << " is not tried without its extension";
        // Tried in order 4, 5, 6, 15, 13, 2 (the allowed ones), each framebuffer and texture deleted
        // again and framebuffer 0 bound back.
        const std::vector<std::string> images = fakegl::Calls("glTexImage2D");
        // Each entry lists target, level, internal format, width, height, format and type. At ES
        // 2.0 the internal format must equal the format, so both show the same value: 0x1907 is
        // GL_RGB, 0x1908 GL_RGBA, 0x1903 GL_RED and 0x8227 GL_RG. The type tells the GL_RGBA
        // attempts apart, for instance 0x8033 for 4444 and 0x8D61 for half floats.
        const std::vector<std::string> expected = {
            "glTexImage2D 0x0DE1 0 0x1907 16 16 0x1907 0x8363", "glTexImage2D 0x0DE1 0 0x1908 16 16 0x1908 0x8033",
            "glTexImage2D 0x0DE1 0 0x1908 16 16 0x1908 0x8034", "glTexImage2D 0x0DE1 0 0x1903 16 16 0x1903 0x8D61",
            "glTexImage2D 0x0DE1 0 0x8227 16 16 0x8227 0x8D61", "glTexImage2D 0x0DE1 0 0x1908 16 16 0x1908 0x8D61"};
        // Comparing whole vectors checks the order and also that nothing else was tried.
        EXPECT_EQ(expected, images);
        // One deletion per attempt, six of each kind, so rejected formats are cleaned up just like
        // accepted ones.
        EXPECT_EQ(images.size(), fakegl::Calls("glDeleteFramebuffers").size());
        EXPECT_EQ(images.size(), fakegl::Calls("glDeleteTextures").size());
        EXPECT_EQ(gl::FramebufferHandle(0), api.GetFramebufferBinding(gl::kDrawFramebuffer));
    }

    // At ES 3.0 the sized formats go through immutable storage, integer formats included.
    CapsCase es3 = {"", "FakeGPU", "FakeVendor", "OpenGL ES 3.0", kGfxLevelES3, 3, 0, "", {}, {}};
    Probe(es3);
    const bool* rt = GetGraphicsCaps().supportsRenderTextureFormat;
    // The driver lists no extensions and rejects no format, so these answers come from the ES 3.0
    // level itself.
    for (int f : {0, 2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22})
        EXPECT_TRUE(rt[f]) << f;
    // There are 14 storage calls for the 16 formats checked above, so at least two of them are
    // accepted without a storage call of their own.
    EXPECT_EQ(14u, fakegl::Calls("glTexStorage2D").size());
    // The first call is for 0x8D62, the sized GL_RGB565, with one level of 16 by 16: format 4 is
    // tried first here as well.
    EXPECT_EQ("glTexStorage2D 0x0DE1 1 0x8D62 16 16", fakegl::Calls("glTexStorage2D")[0]);
}

TEST_F(CapsGLESTest, TextureCopiesAreOfferedOnlyWithTheirEntryPointAtTheLevel)
{
    // A separate row type, because CapsCase has no switch for whether extension entry points
    // resolve.
    struct Case
    {
        const char* what;
        GfxDeviceLevelGL level;
        const char* version;
        int major;
        const char* extensions;
        bool entryPointsResolve;
        int expected;
    };
    // The last two rows differ only in that switch, so the drop from 31 to 0 comes from the
    // missing function and not from the level or the extension string.
    const Case cases[] = {
        {"ES 2.0 has no copy path, whatever the extensions say", kGfxLevelES2, "OpenGL ES 2.0", 2, "GL_OES_copy_image", true, 0},
        {"ES 3.0 with the extension and its entry point", kGfxLevelES3, "OpenGL ES 3.0", 3, "GL_EXT_copy_image", true, 31},
        {"ES 3.0 with the extension but no entry point", kGfxLevelES3, "OpenGL ES 3.0", 3, "GL_EXT_copy_image", false, 0},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps() = GraphicsCaps();
        fakegl::Install("FakeGPU", "FakeVendor", c.version, c.extensions);
        // The whole string is added as a single indexed extension. This works because each row
        // names just one; a row with two would need the splitting that Probe does.
        fakegl::Get().indexedExtensions.push_back(c.extensions);
        fakegl::Get().integers[GL_MAJOR_VERSION] = c.major;
        // Must be set before Init, which looks the entry points up.
        fakegl::Get().stubExtensions = c.entryPointsResolve;
        GfxDeviceLevelGL level = c.level;
        gfxtest::ConsoleCapture console;
        ApiGLES api;
        api.Init(level);
        EXPECT_EQ(c.expected, GetGraphicsCaps().copyTextureSupport) << c.what;
        // The flag has to agree with the support value, so that copying is never offered without
        // the function behind it.
        EXPECT_EQ(c.expected != 0, GetGraphicsCaps().gles.hasCopyImage) << c.what;
    }
}
