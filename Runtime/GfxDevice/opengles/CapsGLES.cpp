#include "Runtime/GfxDevice/opengles/CapsGLES.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/opengles/ShaderBinaryCacheGLES.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
bool Contains(const char* s, const char* what) { return s && strstr(s, what) != nullptr; }

int ClampTo(int value, int limit) { return value < limit ? value : limit; }

// The highest level the context offers for its reported version.
int HighestLevelFor(int requested, int major, int minor)
{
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
    if (major == 4)
        return 8 + minor;
    return kGfxLevelCore45;
}
}

namespace
{
// Program binaries are usable: not on the GPUs whose binaries are known bad, and at ES 2.0 only
// through the extension; a driver listing no binary formats has none. A usable driver gets the
// shader binary cache set up.
bool ProgramBinaryRule(ApiGLES* api, GfxDeviceLevelGL level, const char* renderer, const GraphicsCapsGLES& g)
{
    if (Contains(renderer, "Immersion") || g.isVivante)
        return false;
    const bool es3OrDesktop = (level >= 9 && level <= 13) || (level >= 2 && level <= 4);
    if (!es3OrDesktop && !api->QueryExtension("GL_OES_get_program_binary") && !api->QueryExtension("GL_ARB_get_program_binary"))
        return false;
    if (api->Get(GL_NUM_PROGRAM_BINARY_FORMATS) <= 0)
        return false;
    InitShaderCacheGLES();
    return true;
}

// What GLSL program creation, the binary cache and GPU skinning read of the capabilities.
void InitProgramCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL level, const char* renderer)
{
    GraphicsCapsGLES& g = caps->gles;
    const bool core = IsGfxLevelCore(level);
    g.hasBinaryShaderCache = ProgramBinaryRule(api, level, renderer, g);
    g.hasProgramBinary = ProgramBinaryRule(api, level, renderer, g) &&
                         ((level >= 9 && level <= 13) || (level >= 2 && level <= 4) || api->QueryExtension("GL_ARB_get_program_binary"));
    g.hasFragmentHighPrecision = true;
    if (level == kGfxLevelES2 && api->glGetShaderPrecisionFormat)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        api->glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        g.hasFragmentHighPrecision = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    g.hasGeometryShaders = core || api->QueryExtension("GL_ARB_geometry_shader4") || api->QueryExtension("GL_OES_geometry_shader") ||
                           api->QueryExtension("GL_EXT_geometry_shader");
    g.hasTessellationShaders = (level >= 8 && level <= 13) || api->QueryExtension("GL_ARB_tessellation_shader") ||
                               api->QueryExtension("GL_OES_tessellation_shader") || api->QueryExtension("GL_EXT_tessellation_shader");
    g.hasVertexTextureUnits = api->Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
    g.maxVertexUniformComponents = level == kGfxLevelES2 ? 4 * api->Get(GL_MAX_VERTEX_UNIFORM_VECTORS)
                                                         : api->Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    g.maxUniformBlockSize = g.hasUniformBuffers ? api->Get(GL_MAX_UNIFORM_BLOCK_SIZE) : 0;
}
}

namespace gles
{
int GetShaderTargetLevel(GfxDeviceLevelGL level)
{
    switch ((int)level)
    {
    case 11: case 12: case 13: case 3: case 4: return 50;
    case 9: case 10: return 41;
    case 6: case 7: case 8: case 2: return 40;
    default: return 30;
    }
}

void DetectGPUFamily(const char* renderer, const char* vendor, GfxDeviceLevelGL level, GraphicsCaps* caps)
{
    GraphicsCapsGLES& g = caps->gles;
    g.isPowerVR = Contains(renderer, "PowerVR");
    g.isMali = Contains(renderer, "Mali");
    g.isAdreno = Contains(renderer, "Adreno");
    g.isTegra = Contains(renderer, "Tegra");
    g.isIntel = Contains(renderer, "Intel");
    g.isNvidia = Contains(renderer, "NVIDIA");
    g.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    g.isVivante = Contains(vendor, "Vivante");
    g.isLegacyES2GPU = false;
    if (level == kGfxLevelES2)
    {
        static const char* const kLegacy[] = {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "PowerVR SGX",
                                               "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000",
                                               "VideoCore IV", "Bluestacks"};
        for (const char* name : kLegacy)
            if (Contains(renderer, name))
                g.isLegacyES2GPU = true;
    }
    g.hasAdrenoWorkarounds = g.isAdreno;
    g.hasPowerVROrMaliWorkarounds = g.isPowerVR || g.isMali;
    g.useDXTWithoutStorage = g.isVivante;
    g.useRequestedBufferTarget = g.isMali;
    g.needsAMDBlitRebind = g.isAMD && 10 * g.majorVersion + g.minorVersion >= 45;
    caps->isTiledGPU = g.isPowerVR || g.isAdreno || g.isMali || g.isVivante;
    caps->isPowerVR = g.isPowerVR;
    if (g.isVivante)
        caps->has2DArrayTextures = false;
}

void InitCaps(ApiGLES* api, GraphicsCaps* caps, GfxDeviceLevelGL& level)
{
    GraphicsCapsGLES& g = caps->gles;
    if (level == kGfxLevelES2)
    {
        g.majorVersion = 2;
        g.minorVersion = 0;
    }
    else
    {
        g.majorVersion = api->Get(GL_MAJOR_VERSION);
        g.minorVersion = api->Get(GL_MINOR_VERSION);
    }
    const int highest = HighestLevelFor(level, g.majorVersion, g.minorVersion);
    if (highest < (int)level)
        level = (GfxDeviceLevelGL)highest;
    g.deviceLevel = level;
    g.driverMajorVersion = g.majorVersion;
    g.driverMinorVersion = g.minorVersion;

    // Null strings (a context that never became current) read as empty so start-up survives.
    const std::string vendor = api->GetDriverString(gl::kDriverVendor);
    const std::string renderer = api->GetDriverString(gl::kDriverRenderer);
    const std::string version = api->GetDriverString(gl::kDriverVersion);
    caps->vendorString = vendor.c_str();
    caps->rendererString = renderer.c_str();
    caps->driverString = "n/a";
    std::vector<std::string> parts;
    {
        size_t pos = 0;
        while (pos < version.size() && parts.size() < 3)
        {
            const size_t space = version.find(' ', pos);
            const size_t end = space == std::string::npos ? version.size() : space;
            if (end > pos)
                parts.push_back(version.substr(pos, end - pos));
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
        g.versionFromString = atoi(parts[2].c_str());
        if (parts.size() == 4)
            caps->driverString = parts[3].c_str();
    }
    caps->versionString = version.c_str();
    caps->fullVersionString = (version.compare(0, 6, "OpenGL") == 0 ? version : "OpenGL " + version).c_str();

    DetectGPUFamily(renderer.c_str(), vendor.c_str(), level, caps);

    const bool es3 = IsGfxLevelES3(level);
    const bool core = IsGfxLevelCore(level);
    caps->isOpenGLES = IsGfxLevelES(level);
    caps->isES2Level = level == kGfxLevelES2;
    caps->usesOpenGLTextureCoords = true;
    caps->shaderLevel = GetShaderTargetLevel(level);
    g.hasReadDrawFramebuffer = es3 || core;
    g.hasBlitFramebuffer = es3 || core;
    g.hasCopyBuffer = es3 || core;
    g.hasSamplerObjects = es3 || core;
    g.hasInstancing = es3 || core || api->QueryExtension("GL_EXT_draw_instanced");
    caps->hasInstancing = g.hasInstancing;
    g.hasMapBufferRange = es3 || core || api->QueryExtension("GL_EXT_map_buffer_range");
    g.hasUniformBuffers = es3 || core;
    g.hasES3Features = es3 || core;
    g.hasDrawBaseVertex = api->glDrawElementsBaseVertex != nullptr;
    g.requiresVertexArrayObject = core || level == kGfxLevelES31 || level == kGfxLevelES31AEP;
    g.hasVertexArrayObject = api->glBindVertexArray != nullptr;
    g.hasPolygonMode = core;
    g.hasClearDepthf = true;
    g.sharedBufferTarget = g.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    g.hasAlphaClearBeforePresent = true;
    g.transformFeedbackBufferCount = es3 || core ? ClampTo(api->Get(GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS), 4) : 0;
    g.maxUniformBufferBindings = g.hasUniformBuffers ? ClampTo(api->Get(GL_MAX_UNIFORM_BUFFER_BINDINGS), ApiGLES::kMaxUniformBufferBindings) : 0;
    g.maxVertexAttributes = ClampTo(api->Get(GL_MAX_VERTEX_ATTRIBS), ApiGLES::kMaxVertexAttribs);
    g.maxTextureUnits = ClampTo(api->Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), ApiGLES::kMaxTextureUnits);
    caps->maxTextureUnits = ClampTo(api->Get(GL_MAX_TEXTURE_IMAGE_UNITS), ApiGLES::kMaxTextureUnits);
    caps->maxTextureSize = api->Get(GL_MAX_TEXTURE_SIZE);
    caps->maxCubeMapSize = api->Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps->maxRenderTextureSize = api->Get(GL_MAX_RENDERBUFFER_SIZE);
    caps->maxRenderTargets = es3 || core ? api->Get(GL_MAX_DRAW_BUFFERS) : 1;
    if (caps->maxRenderTargets < 1)
        caps->maxRenderTargets = 1;
    caps->has3DTextures = es3 || core || api->QueryExtension("GL_OES_texture_3D");
    caps->has2DArrayTextures = (es3 || core) && !g.isVivante;
    caps->hasComputeShaders = level == kGfxLevelES31 || level == kGfxLevelES31AEP || level >= 11;
    caps->hasTransformFeedback = es3 || core;

    InitProgramCaps(api, caps, level, renderer.c_str());

    // The tier: at ES 2.0 a known low-end GPU is tier 0.
    if (level == kGfxLevelES2 && Contains(renderer.c_str(), "Mali-400"))
        caps->activeTier = 0;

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
            pos = space + 1;
        }
    }
}
}
