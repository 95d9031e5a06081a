/*
 * Probes an OpenGL or OpenGL ES context and turns its version, strings, extensions and limits into
 * capability flags. InitCaps does the bulk of it: the device level is settled first, then the GPU
 * family, then rules that read those answers, so the order of its statements matters.
 * InitRenderTextureFormatSupport has to follow it, because its trial framebuffers depend on flags
 * InitCaps stores. Features that are core at a level are granted by level number, others by
 * extension name, with exceptions for particular GPU families. A shader cache initializer must be
 * registered before the probe for the probe to run it.
 */
#include "Runtime/GfxDevice/opengles/CapsGLES.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/sysinfo.h>
#include <vector>

#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

// Points into the GraphicsCaps last given to InitCaps and owns nothing, so that object must stay
// alive while this is used. It is null until the first probe.
GraphicsCapsGLES* g_GraphicsCapsGLES = nullptr;

namespace
{
gles::ShaderCacheInitFunc s_ShaderCacheInit = nullptr;

bool CapsContains(const char* s, const char* what) { return s && strstr(s, what) != nullptr; }
int CapsMin(int value, int limit) { return value < limit ? value : limit; }
// Both ends are inclusive. For OpenGL 4.x the level is 8 plus the minor version, so the range 11
// to 13 means 4.3 to 4.5.
bool CapsLevelIn(int level, int first, int last) { return level >= first && level <= last; }

// The highest level the context offers for its reported version.
int CapsHighestLevelFor(int requested, int major, int minor)
{
    // InitCaps only ever lowers the level, so kGfxLevelCore45 at the end of this branch means
    // "leave the request alone". A request above kGfxLevelES3 on a 3.0 context comes down to
    // kGfxLevelES3, while on a 3.1 context it stays as asked.
    if (requested <= kGfxLevelLegacy21)
    {
        if (major == 2)
            return kGfxLevelES2;
        if (major == 3 && minor == 0)
            return kGfxLevelES3;
        return kGfxLevelCore45;
    }
    if (major == 3)
        return minor < 3 ? kGfxLevelCore32 : kGfxLevelCore32 + 1;
    // A 4.1 context gives 9, so a request for level 13 drops to 9. A 4.6 context gives 14, which
    // is above any request here and changes nothing.
    if (major == 4)
        return 8 + minor;
    return kGfxLevelCore45;
}

// Extension questions of the probe: Ext counts only without "force-clamped", Any asks regardless.
struct CapsExtensions
{
    const ApiGLES* api;
    bool clamped;
    bool Ext(const char* name) const { return !clamped && api->QueryExtension(name); }
    bool Any(const char* name) const { return api->QueryExtension(name); }
};

// The render-texture formats the framebuffer test creates: the sized format beside the
// format/type pair an ES 2.0 driver takes instead.
struct CapsRenderTextureTest
{
    int format;
    GLenum sized;
    GLenum es2Format;
    GLenum type;
};
const CapsRenderTextureTest kCapsRenderTextureTests[] = {
    {4, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {5, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {6, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {14, GL_R32F, GL_RED_EXT, GL_FLOAT},
    {12, GL_RG32F, GL_RG_EXT, GL_FLOAT},
    {11, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {15, GL_R16F, GL_RED_EXT, GL_HALF_FLOAT_OES},
    {13, GL_RG16F, GL_RG_EXT, GL_HALF_FLOAT_OES},
    {2, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES},
    {8, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {17, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {18, GL_RG32I, GL_RG_INTEGER, GL_INT},
    {19, GL_R32I, GL_RED_INTEGER, GL_INT},
    {22, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
};

// Whether a 16x16 one-level texture of the format can be a complete colour attachment.
bool CapsFramebufferTest(ApiGLES& api, const CapsRenderTextureTest& test)
{
    if (!api.glGenTextures || !api.glGenFramebuffers || !api.glFramebufferTexture2D || !api.glCheckFramebufferStatus)
        return false;
    const gl::FramebufferHandle previous = api.GetFramebufferBinding(gl::kDrawFramebuffer);
    GLuint texture = 0, framebuffer = 0;
    api.glGenTextures(1, &texture);
    api.BindTexture(0, texture, kTexDim2D);
    // Immutable storage accepts sized formats only, so the ES 2.0 pair matters just for the
    // glTexImage2D path. If neither function exists the texture stays without an image, the
    // attachment is incomplete and the answer is false.
    if (GetGraphicsCaps().gles.hasTextureStorage && api.glTexStorage2D)
        api.glTexStorage2D(GL_TEXTURE_2D, 1, test.sized, 16, 16);
    else if (api.glTexImage2D)
    {
        // ES 2.0 requires the internal format to equal the unsized format argument; later levels
        // need the sized one, or the driver would be free to choose another precision than the one
        // being tested.
        const bool es2 = api.GetLevel() == kGfxLevelES2;
        api.glTexImage2D(GL_TEXTURE_2D, 0, es2 ? (GLint)test.es2Format : (GLint)test.sized, 16, 16, 0, test.es2Format,
                         test.type, nullptr);
    }
    api.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(gl::kDrawFramebuffer, gl::FramebufferHandle(framebuffer));
    // The attachment and the status check must address the framebuffer bound just above. Without
    // separate read and draw bindings, GL_FRAMEBUFFER is the only target there is.
    const GLenum target = GetGraphicsCaps().gles.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE;
    // The earlier framebuffer is bound again and texture unit 0 is cleared before the deletes, so
    // neither temporary name is still bound when it goes. Whatever 2D texture was on unit 0 before
    // is not restored.
    api.BindFramebuffer(gl::kDrawFramebuffer, previous);
    api.BindTexture(0, 0, kTexDim2D);
    if (api.glDeleteFramebuffers)
        api.glDeleteFramebuffers(1, &framebuffer);
    if (api.glDeleteTextures)
        api.glDeleteTextures(1, &texture);
    return complete;
}

// The program-binary rule; run twice by the probe, as each answer sets the cache up again.
bool CapsProgramBinaryRule(const ApiGLES& api, const CapsExtensions& x, const std::string& renderer, int level, bool vivante)
{
    if (CapsContains(renderer.c_str(), "Immersion") || vivante)
        return false;
    // Program binaries are core from OpenGL 4.1 (level 9) and in ES 3.x (levels 2 to 4). Other
    // levels need one of the extensions, and a clamped run refuses them.
    if (!CapsLevelIn(level, 9, 13) && !CapsLevelIn(level, 2, 4))
    {
        if (x.clamped || (!x.Any("GL_OES_get_program_binary") && !x.Any("GL_ARB_get_program_binary")))
            return false;
    }
    // A driver may expose the interface and still report zero formats; then no program could be
    // saved or loaded, so the answer is no.
    if (api.Get(GL_NUM_PROGRAM_BINARY_FORMATS) == 0)
        return false;
    // The initializer runs only once all tests have passed. It is called on each positive answer,
    // so it has to tolerate repeated calls; leaving it unset does not change the result.
    if (s_ShaderCacheInit)
        s_ShaderCacheInit();
    return true;
}
}

namespace gles
{
// Only stores the pointer. Registering it after InitCaps has run has no effect until the next
// probe.
void SetShaderCacheInitializer(ShaderCacheInitFunc init) { s_ShaderCacheInit = init; }

int GetPhysicalMemoryMBForCaps()
{
    struct sysinfo info;
    // If the system call fails, 1024 MB is assumed so that the video memory estimate still has
    // something to work from.
    if (sysinfo(&info) != 0)
        return 1024;
    // totalram counts units of mem_unit bytes. The cast comes before the multiplication because
    // the product can exceed 32 bits: 1048576 units of 4096 bytes are 4294967296 bytes, which
    // shifts down to 4096 MB but would wrap to 0 in 32 bits.
    return (int)(((uint64_t)info.totalram * info.mem_unit) >> 20);
}

int GetShaderTargetLevel(GfxDeviceLevelGL level)
{
    // The levels that yield 50 are the same ones InitCaps grants compute shaders to without asking
    // for extensions. Anything not listed falls to 30.
    switch ((int)level)
    {
    case 11: case 12: case 13: case 3: case 4: return 50;
    case 9: case 10: return 41;
    case 6: case 7: case 8: case 2: return 40;
    default: return 30;
    }
}

// Matching is by case-sensitive substring, and the flags are not exclusive. The version fields in
// caps->gles must already be set, because the AMD rule below reads them.
void DetectGPUFamily(const char* renderer, const char* vendor, GfxDeviceLevelGL level, GraphicsCaps* caps)
{
    GraphicsCapsGLES& g = caps->gles;
    g.isPowerVR = CapsContains(renderer, "PowerVR");
    // Several families share later rules: Vivante, for one, is recognised by the vendor string,
    // while the others come from the renderer string.
    g.isMali = CapsContains(renderer, "Mali");
    g.isAdreno = CapsContains(renderer, "Adreno");
    g.isTegra = CapsContains(renderer, "Tegra");
    g.isIntel = CapsContains(renderer, "Intel");
    g.isNvidia = CapsContains(renderer, "NVIDIA");
    g.isAMD = CapsContains(renderer, "AMD") || CapsContains(renderer, "ATI");
    g.isVivante = CapsContains(vendor, "Vivante");
    g.isLegacyES2GPU = false;
    if (level == kGfxLevelES2)
    {
        // Entries are prefixes of whole series: "Adreno (TM) 2" matches "Adreno (TM) 205" as well
        // as "Adreno (TM) 225". The flag is only raised at the ES 2.0 level, where it selects
        // activeTier 0 instead of 1.
        static const char* const kLegacy[] = {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "PowerVR SGX",
                                               "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000",
                                               "VideoCore IV", "Bluestacks"};
        for (const char* name : kLegacy)
            if (CapsContains(renderer, name))
                g.isLegacyES2GPU = true;
    }
    g.hasAdrenoWorkarounds = g.isAdreno;
    g.hasPowerVROrMaliWorkarounds = g.isPowerVR || g.isMali;
    g.useDXTWithoutStorage = g.isVivante;
    g.useRequestedBufferTarget = g.isMali;
    // Major and minor are folded into one number to compare them together: 4.5 becomes 45 and
    // qualifies, 4.4 becomes 44 and does not.
    g.needsAMDBlitRebind = g.isAMD && 10 * g.majorVersion + g.minorVersion >= 45;
    caps->isTiledGPU = g.isPowerVR || g.isAdreno || g.isMali || g.isVivante;
    caps->isPowerVR = g.isPowerVR;
    if (g.isVivante)
        caps->has2DArrayTextures = false;
}

// The level is both input and output: the caller passes what it asked for and gets back what the
// context can carry. hasRenderTextures must be set in caps beforehand, since it is read here but
// not assigned.
void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level)
{
    GraphicsCapsGLES& g = caps->gles;
    g_GraphicsCapsGLES = &g;
    g.forceClamped = HasARGV("force-clamped");
    const CapsExtensions x = {api, g.forceClamped};

    // Level lowering.
    if (level == kGfxLevelES2)
    {
        // GL_MAJOR_VERSION and GL_MINOR_VERSION do not exist in ES 2.0, so asking would only raise
        // a GL error; the version is fixed instead.
        g.majorVersion = 2;
        g.minorVersion = 0;
    }
    else
    {
        g.majorVersion = api->Get(GL_MAJOR_VERSION);
        g.minorVersion = api->Get(GL_MINOR_VERSION);
    }
    const int highest = CapsHighestLevelFor(level, g.majorVersion, g.minorVersion);
    // From here on every rule works with the lowered level, not the requested one.
    if (highest < (int)level)
        level = (GfxDeviceLevelGL)highest;
    const int lv = (int)level;
    g.deviceLevel = lv;
    // These keep the version the context reported, which can be higher than the level the device
    // runs at.
    g.driverMajorVersion = g.majorVersion;
    g.driverMinorVersion = g.minorVersion;

    const bool es2 = lv == kGfxLevelES2;
    const bool es3 = IsGfxLevelES3(lv);
    const bool desktop = IsGfxLevelCore(lv);
    const bool esLevel = IsGfxLevelES(lv);

    // Strings. Null strings (a context that never became current) read as empty so start-up survives.
    const std::string vendor = api->GetDriverString(gl::kDriverVendor);
    const std::string renderer = api->GetDriverString(gl::kDriverRenderer);
    const std::string version = api->GetDriverString(gl::kDriverVersion);
    caps->vendorString = vendor.c_str();
    caps->rendererString = renderer.c_str();
    caps->driverString = "n/a";
    std::vector<std::string> parts;
    {
        // Takes up to three space-separated words, then the rest as a fourth piece. "OpenGL ES 3.2
        // build 7 beta" becomes "OpenGL", "ES", "3.2" and "build 7 beta".
        size_t pos = 0;
        while (pos < version.size() && parts.size() < 3)
        {
            const size_t space = version.find(' ', pos);
            const size_t end = space == std::string::npos ? version.size() : space;
            // Repeated spaces give an empty piece, which is skipped so that it does not use up one
            // of the three words.
            if (end > pos)
                parts.push_back(version.substr(pos, end - pos));
            // After a last word without a trailing space this is one past the size. The code below
            // compares pos with the size before it indexes or calls substr, which would throw for
            // such a position.
            pos = end + 1;
        }
        while (pos < version.size() && version[pos] == ' ')
            ++pos;
        if (parts.size() == 3 && pos < version.size())
            parts.push_back(version.substr(pos));
    }
    g.versionFromString = 0;
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" gives 3. Desktop contexts keep 0, as their version
        // string does not begin with "OpenGL ES".
        g.versionFromString = atoi(parts[2].c_str());
        if (parts.size() == 4)
            caps->driverString = parts[3].c_str();
    }
    caps->versionString = version.c_str();
    // ES strings already start with "OpenGL" and stay as they are; a desktop string such as
    // "4.5.0" becomes "OpenGL 4.5.0".
    caps->fullVersionString = (version.compare(0, 6, "OpenGL") == 0 ? version : "OpenGL " + version).c_str();

    // Must come after the level has been lowered and the version stored, and before the first rule
    // that tests a GPU family flag.
    DetectGPUFamily(renderer.c_str(), vendor.c_str(), level, caps);
    const bool radeonOld = CapsContains(renderer.c_str(), "Radeon HD 2") || CapsContains(renderer.c_str(), "Radeon HD 3") ||
                           CapsContains(renderer.c_str(), "Radeon HD 4");

    // Video memory from the physical memory.
    caps->graphicsMemoryMB = EstimateGraphicsMemoryMB(GetPhysicalMemoryMBForCaps());

    caps->vendorID = 0;
    caps->deviceID = 0;
    caps->shaderLevel = GetShaderTargetLevel(level);
    caps->defaultStreamChannels = 134; // normal, colour and tangent
    caps->maxVSyncCount = 1;
    caps->usesOpenGLTextureCoords = true;
    // GL_STEREO is a desktop query, so ES contexts are not asked.
    caps->hasStereo = desktop && api->Get(0x0C33 /* GL_STEREO */) == 1;

    // Compute is core from level 11 on desktop and from level 3 on ES. Below that all three
    // extensions are needed together, as compute shaders alone would have no images or storage
    // buffers to write to.
    caps->hasComputeShaders = CapsLevelIn(lv, 11, 13) || CapsLevelIn(lv, 3, 4) ||
                              (x.Ext("GL_ARB_compute_shader") && x.Ext("GL_ARB_shader_image_load_store") &&
                               x.Ext("GL_ARB_shader_storage_buffer_object"));
    if (caps->hasComputeShaders)
    {
        // The driver's figure is cut to the given maximum: 96 storage buffer bindings become 24,
        // while 8 stay 8.
        g.maxShaderStorageBufferBindings = CapsMin(api->Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        g.maxAtomicCounterBufferBindings = CapsMin(api->Get(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }

    const bool imgMSRTT = x.Ext("GL_IMG_multisampled_render_to_texture");
    caps->hasMultiSampleAutoResolve = x.Ext("GL_EXT_multisampled_render_to_texture") || imgMSRTT;
    caps->hasMultiSampleRenderTargets = desktop || es3 || caps->hasMultiSampleAutoResolve ||
                                        x.Ext("GL_ARB_framebuffer_object") || x.Ext("GL_APPLE_framebuffer_multisample") ||
                                        (x.Ext("GL_NV_framebuffer_multisample") && x.Ext("GL_NV_framebuffer_blit"));
    g.maxSamples = 1;
    if (caps->hasMultiSampleRenderTargets || caps->hasMultiSampleAutoResolve)
    {
        // The IMG extension has its own enum for the sample limit, so the query must match the
        // extension that was found.
        const int samples = api->Get(imgMSRTT ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        // A limit of zero overrules the level and the extensions: both flags are withdrawn and
        // maxSamples stays 1.
        if (samples == 0)
            caps->hasMultiSampleRenderTargets = caps->hasMultiSampleAutoResolve = false;
        else
            g.maxSamples = samples;
    }

    caps->hasTextureLodBias = desktop;
    caps->hasMipMaxLevel = !es2 || x.Any("GL_APPLE_texture_max_level");
    // Plain ES 2.0 accepts non-power-of-two textures only without mipmaps and with clamped
    // wrapping, hence 1 there and not 2.
    caps->npotSupport = (desktop || es3 || x.Ext("GL_OES_texture_npot") || x.Ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps->npotRenderTextureSupport = caps->npotSupport;
    caps->sparseTextureSupport = (x.Ext("GL_ARB_sparse_texture") || x.Ext("GL_EXT_sparse_texture")) ? 1 : 0;
    caps->has3DTextures = es2 ? x.Any("GL_OES_texture_3D") : true;
    caps->has2DArrayTextures = !es2 && !g.isVivante;
    caps->hasLinearFilterHalfFloat = !es2 || x.Any("GL_OES_texture_half_float_linear") || x.Any("GL_ARB_texture_float");
    // ES 3.x filters half-float textures in its core but not 32-bit ones, so unlike the rule above
    // this one still asks an ES 3 device for an extension.
    caps->hasLinearFilterFloat = desktop || x.Any("GL_OES_texture_float_linear") || x.Any("GL_ARB_texture_float");
    caps->isOpenGLES = esLevel;

    // One clamped value feeds all three unit counts, so a driver reporting 192 units is treated as
    // having 32.
    const int units = CapsMin(api->Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps->maxTextureUnits = units;
    caps->maxTexCoords = units;
    g.maxTextureUnits = units;
    caps->maxTextureSize = api->Get(GL_MAX_TEXTURE_SIZE);
    caps->maxCubeMapSize = api->Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is queried only where array textures are usable; otherwise a single slice is
    // reported.
    caps->maxTextureArraySlices = caps->has2DArrayTextures ? api->Get(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    // An anisotropy of 1 means no filtering, and hasAnisotropicFiltering is derived from exactly
    // that.
    caps->maxAnisotropy = (x.Ext("GL_EXT_texture_filter_anisotropic") || x.Ext("WEBKIT_EXT_texture_filter_anisotropic"))
                              ? api->Get(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT)
                              : 1;
    caps->hasAnisotropicFiltering = caps->maxAnisotropy > 1;

    // GLES feature rules needed by the shared ones below.
    g.hasDebugLabels = x.Any("GL_EXT_debug_label");
    g.hasDepthNonlinear = x.Ext("GL_NV_depth_nonlinear");
    g.hasCoverageSample = x.Ext("GL_NV_coverage_sample");
    g.hasDrawIndirect = CapsLevelIn(lv, 8, 13) || CapsLevelIn(lv, 3, 4) || x.Ext("GL_ARB_draw_indirect");
    g.hasDrawBaseVertex = desktop || x.Ext("GL_EXT_draw_elements_base_vertex") || x.Ext("GL_OES_draw_elements_base_vertex") ||
                          x.Ext("GL_ARB_draw_elements_base_vertex");
    g.hasMultiDrawIndirect = CapsLevelIn(lv, 11, 13) || x.Ext("GL_EXT_multi_draw_indirect") || x.Ext("GL_ARB_multi_draw_indirect");
    g.hasDirectStateAccess = lv == 13 || x.Ext("GL_ARB_direct_state_access");

    printf_console("Renderer: %s\n", renderer.c_str());
    printf_console("Vendor:   %s\n", vendor.c_str());
    printf_console("Version:  %s\n", version.c_str());
    printf_console("GLES:     %d\n", g.versionFromString);
    const std::string extensions = api->GetExtensionString();
    if (extensions.empty())
        printf_console("glGetString(GL_EXTENSIONS) - failure");
    else
    {
        // One console line per extension.
        size_t pos = 0;
        while (pos < extensions.size())
        {
            size_t space = extensions.find(' ', pos);
            if (space == std::string::npos)
                space = extensions.size();
            if (space > pos)
                printf_console("%s\n", extensions.substr(pos, space - pos).c_str());
            // Steps over the space; after the last name this passes the end and stops the loop.
            pos = space + 1;
        }
    }

    g.hasCopyBuffer = desktop || es3 || x.Ext("GL_ARB_copy_buffer");
    // The copy-write binding point takes no part in drawing, so buffer work done through it leaves
    // the array buffer binding alone. Without copy buffers the array buffer target has to serve.
    g.sharedBufferTarget = g.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    g.hasSRGB = desktop || es3 || x.Ext("GL_EXT_sRGB") || x.Ext("GL_EXT_texture_sRGB");
    g.hasSRGBDecode = x.Ext("GL_EXT_texture_sRGB_decode");
    caps->hasS3TC = x.Ext("GL_EXT_texture_compression_s3tc") || x.Ext("WEBGL_compressed_texture_s3tc") ||
                    x.Ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    // On an unclamped desktop context plain S3TC support is enough; elsewhere, and in a clamped
    // run, the NV extension must be present.
    if (desktop && !g.forceClamped)
        g.hasSRGBS3TC = caps->hasS3TC || x.Any("GL_NV_sRGB_formats");
    else
        g.hasSRGBS3TC = x.Any("GL_NV_sRGB_formats");
    g.hasSRGBPVRTC = esLevel && x.Any("GL_EXT_pvrtc_sRGB");
    g.hasBaseLevel = !es2;
    // At the ES 2.0 level the EXT extension is not enough by itself: the maximum mip level must
    // also be controllable, or the version string must show a newer driver. An "OpenGL ES 3.1"
    // driver run at the ES 2.0 level has versionFromString 3 and passes.
    g.hasTextureStorage = CapsLevelIn(lv, 10, 13) || CapsLevelIn(lv, 2, 4) || x.Ext("GL_ARB_texture_storage") ||
                          (x.Ext("GL_EXT_texture_storage") &&
                           (!es2 || x.Any("GL_APPLE_texture_max_level") || g.versionFromString > 2));
    g.hasES2TextureStorage = es2 && g.hasTextureStorage;
    g.hasMultisampleTextures = CapsLevelIn(lv, 6, 13) || CapsLevelIn(lv, 3, 4) || x.Ext("GL_ARB_texture_multisample");
    // The first match wins, so an old Radeon gets 0 even at a level that would give 2. The texture
    // format rules below depend on the result: format 14 needs a nonzero kind and format 9 needs
    // kind 2.
    if (radeonOld)
        g.textureSwizzleKind = 0;
    else if (CapsLevelIn(lv, 7, 13) || CapsLevelIn(lv, 2, 4))
        g.textureSwizzleKind = 2;
    else if (lv == 6)
        g.textureSwizzleKind = 1;
    else if (x.Ext("GL_ARB_texture_swizzle") || x.Ext("GL_EXT_texture_swizzle"))
        g.textureSwizzleKind = 2;
    else if (x.Ext("GL_APPLE_texture_format_BGRA8888") || x.Ext("GL_EXT_texture_format_BGRA8888") ||
             x.Ext("GL_IMG_texture_format_BGRA8888"))
        g.textureSwizzleKind = 1;
    else
        g.textureSwizzleKind = 0;
    g.isESLevelOrLegacy = !desktop;
    g.hasCopyImage = CapsLevelIn(lv, 11, 13) || lv == 4 || x.Ext("GL_ARB_copy_image") || x.Ext("GL_OES_copy_image") ||
                     x.Ext("GL_EXT_copy_image");
    g.hasSeamlessCubeMap = desktop || HasARGV("force-desktop-glcontext");
    g.hasStencilTexturing = CapsLevelIn(lv, 11, 13) || CapsLevelIn(lv, 3, 4) || x.Ext("GL_ARB_stencil_texturing");
    g.hasSamplerObjects = CapsLevelIn(lv, 7, 13) || CapsLevelIn(lv, 2, 4) || x.Ext("GL_ARB_sampler_objects");
    g.hasInternalFormatQuery2 = CapsLevelIn(lv, 11, 13) || x.Ext("GL_ARB_internalformat_query2");
    if (desktop || es3)
        g.hasPackedDepthStencil = true;
    else if (es2)
        g.hasPackedDepthStencil = x.Any("GL_OES_packed_depth_stencil") || x.Any("GL_EXT_packed_depth_stencil");
    else
        g.hasPackedDepthStencil = false;
    g.hasInvalidateFramebuffer = CapsLevelIn(lv, 11, 13) || CapsLevelIn(lv, 2, 4) || x.Ext("GL_ARB_invalidate_subdata") ||
                                 x.Ext("GL_EXT_discard_framebuffer");
    g.hasBlitFramebuffer = desktop || es3 || (x.Ext("GL_NV_framebuffer_blit") && x.Ext("GL_NV_read_buffer")) ||
                           x.Ext("GL_ARB_framebuffer_blit");
    // Also decides which target CapsFramebufferTest attaches to, so it must be settled before the
    // render-texture formats are tried.
    g.hasReadDrawFramebuffer = g.hasBlitFramebuffer || x.Any("GL_APPLE_framebuffer_multisample");
    g.framebufferAttachTarget = g.hasReadDrawFramebuffer && g.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.hasScaledMultisampleBlit = x.Ext("GL_EXT_framebuffer_multisample_blit_scaled");
    const bool arbES2Compatibility = x.Any("GL_ARB_ES2_compatibility");
    // Desktop OpenGL without ES 2.0 compatibility treats a framebuffer as incomplete when its draw
    // buffer names a missing colour attachment, as in a depth-only pass. Intel and AMD get the
    // explicit setting even with the extension.
    if (desktop)
        g.needsDrawBufferNone = arbES2Compatibility ? (g.isIntel || g.isAMD) : true;
    else
        g.needsDrawBufferNone = false;
    if (es3 || desktop)
        g.hasDrawBuffers = true;
    else if (es2)
        g.hasDrawBuffers = x.Any("WEBGL_draw_buffers") || (x.Any("GL_NV_draw_buffers") && x.Any("GL_NV_fbo_color_attachments"));
    else
        g.hasDrawBuffers = false;
    g.hasDepth24 = es2 ? x.Any("GL_OES_depth24") : true;
    // ES levels have this by nature. On desktop an Intel GPU is refused whether the support comes
    // from the level or from the extension.
    if (esLevel)
        g.hasES2Compatibility = true;
    else if (CapsLevelIn(lv, 9, 13))
        g.hasES2Compatibility = !g.isIntel;
    else
        g.hasES2Compatibility = x.Ext("GL_ARB_ES2_compatibility") && !g.isIntel;
    g.hasSRGBWriteControl = desktop || x.Ext("GL_EXT_sRGB_write_control") || x.Ext("GL_ARB_framebuffer_sRGB");
    g.hasClearDepthf = CapsLevelIn(lv, 9, 13) || CapsLevelIn(lv, 1, 4) || x.Ext("GL_ARB_ES2_compatibility");
    g.hasMapBuffer = desktop || x.Ext("GL_OES_mapbuffer") || x.Ext("GL_ARB_vertex_buffer_object");
    g.hasMapBufferRange = desktop || es3 || x.Ext("GL_EXT_map_buffer_range") || x.Ext("GL_ARB_map_buffer_range");
    g.hasMapBufferRangeForClear = g.hasMapBufferRange;
    // A core profile has no default vertex array object, so one must be bound before drawing.
    // Availability, on the next line, is judged by the loaded entry point instead of the level.
    g.requiresVertexArrayObject = desktop || CapsLevelIn(lv, 3, 4);
    g.hasVertexArrayObject = api->glBindVertexArray != nullptr;
    g.hasIndirectParameters = x.Ext("GL_ARB_indirect_parameters");
    g.hasQueryBuffer = CapsLevelIn(lv, 12, 13) || x.Ext("GL_ARB_query_buffer_object") || x.Ext("GL_AMD_query_buffer_object");
    g.hasClearBuffer = CapsLevelIn(lv, 12, 13) || x.Ext("GL_ARB_clear_buffer_object");
    g.hasES3Compatibility = desktop && x.Any("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = desktop && x.Any("GL_ARB_ES3_1_compatibility");
    caps->hasES3Compatibility = g.hasES3Compatibility;
    caps->hasES31Compatibility = g.hasES31Compatibility;
    if (es2)
    {
        // High precision in fragment shaders is optional in ES 2.0, and a driver without it
        // reports zero for the range and the precision. The zero start values give the same answer
        // when the function is missing.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api->glGetShaderPrecisionFormat)
            api->glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        g.hasFragmentHighPrecision = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        g.hasFragmentHighPrecision = true;
    g.hasShaderTextureLod = es2 ? x.Any("GL_EXT_shader_texture_lod") : true;
    g.hasES3Features = desktop || es3;
    g.hasES3FeaturesForShaders = desktop || es3;

    // The sub-program tag the device runs.
    const char* platformName = desktop ? "glcore " : es2 ? "gles " : es3 ? "gles3 " : nullptr;
    g.shaderPlatformNameCount = 0;
    g.shaderPlatformNames[0] = nullptr;
    // The renderer tags name this device's programs: a tag an earlier OpenGL ES device of the process
    // added at another level goes, or this device would also take that level's programs (an ES 3
    // device after an ES 2.0 one read its comparison shadow maps through the "gles " programs).
    int kept = 0;
    // Compacts in place: kept never runs ahead of i, so no unread tag is overwritten. With three
    // tags of which the middle one is "gles ", the third moves to slot 1, kept ends at 2 and slot
    // 2 is set to null.
    for (int i = 0; i < caps->rendererTagCount; ++i)
    {
        const char* tag = caps->rendererTags[i];
        if (strcmp(tag, "glcore ") != 0 && strcmp(tag, "gles ") != 0 && strcmp(tag, "gles3 ") != 0)
            caps->rendererTags[kept++] = tag;
    }
    for (int i = kept; i < caps->rendererTagCount; ++i)
        caps->rendererTags[i] = nullptr;
    caps->rendererTagCount = kept;
    if (platformName)
    {
        g.shaderPlatformNames[0] = platformName;
        g.shaderPlatformNameCount = 1;
        // With a full tag array the tag is left out here, although shaderPlatformNames still holds
        // it.
        if (caps->rendererTagCount < kCapsMaxRendererTags)
            caps->rendererTags[caps->rendererTagCount++] = platformName;
    }

    g.hasBinaryShaderCache = CapsProgramBinaryRule(*api, x, renderer, lv, g.isVivante);
    // Narrower than the cache flag above: an ES 2.0 device that has only GL_OES_get_program_binary
    // can pass the rule and still get false here.
    g.hasProgramBinary = CapsProgramBinaryRule(*api, x, renderer, lv, g.isVivante) &&
                         (CapsLevelIn(lv, 9, 13) || CapsLevelIn(lv, 2, 4) || x.Any("GL_ARB_get_program_binary"));
    // For features that use this, "force-clamped" discards the extension except at level 4, where
    // it still counts.
    const bool level4Clamp = !g.forceClamped || lv == 4;
    g.hasGeometryShaders = desktop || ((x.Any("GL_ARB_geometry_shader4") || x.Any("GL_OES_geometry_shader") ||
                                        x.Any("GL_EXT_geometry_shader")) &&
                                       level4Clamp);
    g.hasTessellationShaders = CapsLevelIn(lv, 8, 13) || ((x.Any("GL_ARB_tessellation_shader") || x.Any("GL_OES_tessellation_shader") ||
                                                           x.Any("GL_EXT_tessellation_shader")) &&
                                                          level4Clamp);
    // Transform feedback is off at the two lowest kinds of level, up to 4 buffers from level 8,
    // and a single buffer in between. hasTransformFeedback later follows from a count above zero.
    if (es2 || lv == kGfxLevelLegacy21)
        g.transformFeedbackBufferCount = 0;
    else if (CapsLevelIn(lv, 8, 13))
        g.transformFeedbackBufferCount = CapsMin(api->Get(0x8E70 /* GL_MAX_TRANSFORM_FEEDBACK_BUFFERS */), 4);
    else
        g.transformFeedbackBufferCount = 1;
    // ES 2.0 states the limit in vectors of four components, so 128 vectors are stored as 512
    // components.
    g.maxVertexUniformComponents = es2 ? 4 * api->Get(GL_MAX_VERTEX_UNIFORM_VECTORS) : api->Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    g.hasBufferStorage = CapsLevelIn(lv, 12, 13) || x.Ext("GL_ARB_buffer_storage") || x.Ext("GL_EXT_buffer_storage");
    g.hasUniformBuffers = desktop || es3 || x.Ext("GL_ARB_uniform_buffer_object");
    g.maxUniformBlockSize = 0;
    g.maxUniformBufferBindings = 0;
    if (g.hasUniformBuffers)
    {
        g.maxUniformBlockSize = api->Get(GL_MAX_UNIFORM_BLOCK_SIZE);
        // The binding and attribute counts are held to the limits of ApiGLES, even when the driver
        // offers more.
        g.maxUniformBufferBindings = CapsMin(api->Get(GL_MAX_UNIFORM_BUFFER_BINDINGS), ApiGLES::kMaxUniformBufferBindings);
    }
    g.maxVertexAttributes = CapsMin(api->Get(GL_MAX_VERTEX_ATTRIBS), ApiGLES::kMaxVertexAttribs);
    // Stores 1 or 0, not the number of units.
    g.hasVertexTextureUnits = api->Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    g.hasPolygonMode = desktop;
    // NVIDIA, Tegra and Adreno are excluded even when they advertise the extension. hasTimerQuery
    // can still become true for them through the other routes.
    g.hasDisjointTimerQuery = !g.forceClamped && !g.isNvidia && !g.isTegra && !g.isAdreno &&
                              x.Any("GL_EXT_disjoint_timer_query");
    g.defaultColorFormat = 0;
    if (!desktop && api->glGetIntegerv)
    {
        // The default framebuffer's colour bits (the driver answers for the bound framebuffer 0).
        if (api->Get(GL_RED_BITS) == 5 && api->Get(GL_GREEN_BITS) == 6 && api->Get(GL_BLUE_BITS) == 5)
            g.defaultColorFormat = 4;
    }
    g.hasDebugKHR = g.hasDebugOutput = g.hasDebugMarkers = false;

    // Shared rules that need the GLES answers.
    caps->copyTextureSupport = g.hasCopyImage ? 31 : 0;
    caps->hasRenderTo3DAndArrays = caps->hasRenderTextures && caps->has3DTextures && caps->has2DArrayTextures;
    // Without it every render texture, a reflection probe's cube included, was made with level 0 alone.
    caps->hasRenderTextureMipMaps = caps->hasRenderTextures;
    if (desktop || es3)
        caps->hasDepthCubemaps = true;
    else if (es2)
        caps->hasDepthCubemaps = !g.isAdreno || x.Any("GL_OES_depth_texture_cube_map");
    else
        caps->hasDepthCubemaps = false;
    caps->hasDepthTextures = !es2 || x.Any("GL_OES_depth_texture") || x.Any("GL_GOOGLE_depth_texture") ||
                             x.Any("WEBGL_depth_texture") || x.Any("GL_WEBGL_depth_texture") || x.Any("GL_ARB_depth_texture");
    caps->hasDepthStencilTextures = caps->hasDepthTextures && g.hasPackedDepthStencil && caps->hasDepthCubemaps;
    caps->hasShadowSamplers = !es2;
    caps->hasNativeDepthTexture = es2 ? caps->hasDepthTextures : true;
    caps->hasRawShadowDepthSampling = caps->hasNativeDepthTexture;
    caps->isAboveES2 = !es2;
    caps->maxRenderTargets = 1;
    if (g.hasDrawBuffers)
    {
        const int attachments = api->Get(GL_MAX_COLOR_ATTACHMENTS);
        // Holds the count between 1 and 8, so an answer of 0 still leaves one target.
        caps->maxRenderTargets = attachments < 1 ? 1 : attachments > 8 ? 8 : attachments;
    }
    if (caps->hasRenderTextures)
        caps->maxRenderTextureSize = api->Get(GL_MAX_RENDERBUFFER_SIZE);
    caps->isES2Level = es2;
    // Point-light shadow maps are 8-bit colour cube maps at every level: depth cube maps and float
    // colour targets are not reliable across these drivers.
    caps->prefersRGBAPointShadows = true;
    caps->isDesktopGL = desktop;
    caps->hasHalfFloatVertices = desktop || es3 || x.Ext("GL_OES_vertex_half_float");
    caps->hasTransformFeedback = g.transformFeedbackBufferCount > 0;
    // Uniform buffers are required in every case, and desktop additionally needs level 9. A 4.0
    // context (level 8) therefore reports no instancing, even though drawing instances is core
    // there.
    caps->hasInstancing = g.hasUniformBuffers &&
                          (desktop || es3 || x.Ext("GL_NV_draw_instanced") || x.Ext("GL_EXT_draw_instanced") ||
                           x.Ext("GL_ARB_draw_instanced") || x.Ext("ANGLE_instanced_arrays")) &&
                          (!desktop || lv >= 9);
    g.hasInstancing = caps->hasInstancing;
    caps->hasSeparateAlphaBlend = true;
    caps->hasBlendSub = true;
    caps->hasBlendMinMax = es2 ? x.Any("GL_EXT_blend_minmax") : true;
    caps->hasBlendAdvanced = (x.Any("GL_KHR_blend_equation_advanced") || x.Any("GL_NV_blend_equation_advanced")) && level4Clamp;
    caps->hasBlendAdvancedCoherent = x.Ext("GL_KHR_blend_equation_advanced_coherent") ||
                                     x.Ext("GL_NV_blend_equation_advanced_coherent");
    caps->hasTimerQuery = CapsLevelIn(lv, 7, 13) || x.Ext("GL_ARB_timer_query") || x.Ext("GL_NV_timer_query") ||
                          g.hasDisjointTimerQuery;
    // Older ES 2.0 GPUs get tier 0, other ES 2.0 devices and ES 3 get 1, and the remaining levels
    // get 2.
    caps->activeTier = es2 ? (g.isLegacyES2GPU ? 0 : 1) : es3 ? 1 : 2;
    caps->hasSRGBReadWrite = false;

    // Texture formats.
    const bool rgTextures = desktop || es3 || x.Ext("GL_EXT_texture_rg") || x.Ext("GL_ARB_texture_rg");
    const bool floatTextures = desktop || es3 || x.Ext("GL_OES_texture_float") || x.Ext("GL_ARB_texture_float");
    const bool halfTextures = desktop || es3 || x.Ext("GL_OES_texture_half_float") || x.Ext("GL_ARB_texture_float");
    // AMD is excluded even at levels where ETC2 is core.
    const bool etc2 = !g.isAMD && (CapsLevelIn(lv, 11, 13) || CapsLevelIn(lv, 2, 4) || x.Ext("GL_ARB_ES3_compatibility") ||
                                   x.Ext("WEBGL_compressed_texture_es3"));
    // Indices that are not assigned below, such as 0, 1, 3, 4 and 13, keep the value they had on
    // entry.
    bool* tf = caps->supportsTextureFormat;
    tf[2] = tf[5] = tf[6] = false;
    tf[7] = true;
    tf[8] = desktop;
    tf[9] = g.textureSwizzleKind == 2 && (!esLevel || x.Ext("GL_EXT_texture_norm16"));
    tf[10] = caps->hasS3TC || x.Ext("GL_EXT_texture_compression_dxt1") || x.Ext("GL_ANGLE_texture_compression_dxt1");
    tf[11] = caps->hasS3TC || x.Ext("GL_CHROMIUM_texture_compression_dxt3") || x.Ext("GL_ANGLE_texture_compression_dxt3");
    tf[12] = caps->hasS3TC || x.Ext("GL_CHROMIUM_texture_compression_dxt5") || x.Ext("GL_ANGLE_texture_compression_dxt5");
    tf[14] = g.textureSwizzleKind != 0;
    tf[15] = tf[16] = rgTextures && halfTextures;
    tf[17] = halfTextures;
    tf[18] = tf[19] = rgTextures && floatTextures;
    tf[20] = floatTextures;
    const bool pvrtc = x.Ext("GL_IMG_texture_compression_pvrtc") || x.Ext("WEBGL_compressed_texture_pvrtc");
    for (int f = 30; f <= 33; ++f)
        tf[f] = pvrtc;
    // ETC2 decoders also read ETC1 data, so either kind of support is enough.
    tf[34] = etc2 || x.Ext("GL_OES_compressed_ETC1_RGB8_texture") || x.Ext("WEBGL_compressed_texture_etc1");
    tf[35] = tf[36] = x.Ext("GL_AMD_compressed_ATC_texture") || x.Ext("GL_ATI_texture_compression_atitc") ||
                      x.Ext("WEBGL_compressed_texture_atc");
    for (int f = 41; f <= 47; ++f)
        tf[f] = etc2;
    const bool astc = (x.Any("GL_KHR_texture_compression_astc_ldr") || x.Any("WEBGL_compressed_texture_astc_ldr")) && level4Clamp;
    for (int f = 48; f <= 59; ++f)
        tf[f] = astc;

    // Random-write render-texture formats.
    for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
        caps->supportsRandomWriteFormat[i] = false;
    if (caps->hasComputeShaders)
    {
        for (int f : {0, 2, 11, 14, 17, 19})
            caps->supportsRandomWriteFormat[f] = true;
        // The formats above are open to ES as well. ES 3.1 image access has no two-channel, 16-bit
        // single-channel or 10-bit formats, so these are added on desktop only.
        if (desktop)
            for (int f : {8, 12, 13, 15, 16, 18})
                caps->supportsRandomWriteFormat[f] = true;
    }
}

// Needs the finished InitCaps results and a usable context, since it creates real textures and
// framebuffers. Entries neither set directly nor listed in the test table are left unchanged.
void InitRenderTextureFormatSupport(ApiGLES* api, GraphicsCaps* caps)
{
    const int lv = (int)api->GetLevel();
    const bool es2 = lv == kGfxLevelES2;
    const bool full = IsGfxLevelCore(lv) || IsGfxLevelES3(lv);
    const CapsExtensions x = {api, caps->gles.forceClamped};
    const bool rg = full || x.Ext("GL_EXT_texture_rg") || x.Ext("GL_ARB_texture_rg");
    const bool colorFloat = full || x.Ext("GL_EXT_color_buffer_float") || x.Ext("GL_ARB_texture_float") ||
                            x.Ext("WEBGL_color_buffer_float");
    const bool colorHalf = full || x.Ext("GL_EXT_color_buffer_half_float") || x.Ext("GL_ARB_texture_float");
    // The Apple route needs both extensions, one for rendering to the packed format and one for
    // texturing from it.
    const bool packedFloat = full || (x.Ext("GL_APPLE_color_buffer_packed_float") && x.Ext("GL_APPLE_texture_packed_float")) ||
                             x.Ext("GL_EXT_packed_float");
    const bool rgb10a2 = !es2 || x.Any("GL_EXT_texture_type_2_10_10_10_REV");

    bool* rt = caps->supportsRenderTextureFormat;
    // Formats 0, 1, 3, 10 and 16 are answered by rule alone and are not tried on a framebuffer.
    rt[0] = true;
    rt[1] = caps->hasDepthTextures;
    rt[3] = caps->hasShadowSamplers;
    rt[10] = false;
    rt[16] = rg;
    // Only the formats the extensions allow are tried, in the table's order.
    for (const CapsRenderTextureTest& test : kCapsRenderTextureTests)
    {
        bool allowed = true;
        // Filtering first avoids handing the driver formats it would reject with GL errors.
        // Formats 4, 5 and 6 have no case and are tried on every device.
        switch (test.format)
        {
        case 2: allowed = colorHalf; break;
        case 8: allowed = rgb10a2; break;
        case 11: allowed = colorFloat; break;
        case 12: case 14: allowed = rg && colorFloat; break;
        case 13: case 15: allowed = rg && colorHalf; break;
        case 17: case 18: case 19: allowed = !es2; break;
        case 22: allowed = packedFloat; break;
        default: break;
        }
        // The short circuit skips the trial for a disallowed format. An allowed one still has to
        // yield a complete framebuffer, so an extension's promise is not enough.
        rt[test.format] = allowed && CapsFramebufferTest(*api, test);
    }
}
}
