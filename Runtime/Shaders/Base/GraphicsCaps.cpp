/*
 * Keeps the process-wide record of device abilities and turns raw driver answers into values for
 * it. The record is born with modest defaults, a backend overwrites them, and the
 * post-initialisation step then lets registered callbacks react to the result. The support check
 * reads driver version and device level back from that record, so it means something only once
 * they are filled in. The estimating, version and tier helpers work from their arguments alone.
 */
#include "Runtime/Shaders/Base/GraphicsCaps.h"

#include <cstdio>
#include <cstring>

#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
enum
{
    kRendererOpenGLES20 = 8,
    kRendererOpenGLES3x = 11,
    kRendererOpenGLCore = 17
};

// Each format must take the renderer first, then the two version numbers; a format may use fewer,
// since surplus arguments are ignored. Text beyond 511 characters is cut off.
OstraStr FormatMessage(const char* format, const OstraStr& renderer, int major, int minor)
{
    char text[512];
    snprintf(text, sizeof(text), format, renderer.c_str(), major, minor);
    return OstraStr(text);
}
} // namespace

// The arrays have no initialisers in the class, so they get their defaults here. Texture formats 0
// to 21 start as supported, render texture formats only 7 and 9.
GraphicsCaps::GraphicsCaps()
{
    for (int i = 0; i < kCapsTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kCapsRenderTextureFormatCount; ++i)
    {
        supportsRenderTextureFormat[i] = (i == 7 || i == 9);
        supportsRandomWriteFormat[i] = false;
        msaaSampleMasks[i] = -1;
        msaaSampleMasksAlternate[i] = -1;
    }
    for (int i = 0; i < kCapsDepthBufferFormatCount; ++i)
        msaaSampleMasksDepth[i] = -1;
}

void GraphicsCaps::SharedCapsPostInitialize()
{
    // Cleared before the callbacks run, so whatever a callback writes to these flags stays.
    hasRenderPath2 = false;
    hasRenderPath3 = false;
    GlobalCallbacks::Get().sharedCapsPostInitialize.Invoke();
}

void GraphicsCaps::ClearMemory()
{
    // Swapping with an empty temporary hands the old storage to that temporary, which releases it
    // at once. The numbers and flags of the record stay as they are.
    OstraStr().swap(rendererString);
    OstraStr().swap(vendorString);
    OstraStr().swap(versionString);
    OstraStr().swap(fullVersionString);
    OstraStr().swap(driverString);
}

void GraphicsCaps::CleanupGraphicsCapsMemory()
{
    GetGraphicsCaps().ClearMemory();
}

GraphicsCaps& GetGraphicsCaps()
{
    // Built on first use, so that static initialisers of other files may already read the defaults.
    static GraphicsCaps s_GraphicsCaps;
    return s_GraphicsCaps;
}

OstraStr CheckGPUSupported(int renderer)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int major = caps.gles.driverMajorVersion;
    const int minor = caps.gles.driverMinorVersion;
    // Packs the version into one number for comparing, so 3.1 becomes 31 and fails the desktop
    // minimum of 32. This relies on one-digit minor versions.
    const int v = major * 10 + minor;
    if (renderer == kRendererOpenGLCore)
    {
        if (v < 32)
            return FormatMessage("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                                 caps.rendererString, major, minor);
    }
    else if (renderer == kRendererOpenGLES20 || renderer == kRendererOpenGLES3x)
    {
        // The level the device was created at picks the required version: level 1 needs 2.0, level
        // 2 needs 3.0, levels 3 and 4 need 3.1. Other levels pass unchecked.
        switch (caps.gles.deviceLevel)
        {
            case 1:
                if (v <= 19)
                    return FormatMessage("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                         "OpenGL %i.%i",
                                         caps.rendererString, major, minor);
                break;
            case 2:
                // Version 0.0 means there is no number worth quoting, so this test must come
                // before the general one, which would also match.
                if (v == 0)
                    return FormatMessage("Your GPU (%s) or driver doesn't support OpenGL ES 3", caps.rendererString,
                                         major, minor);
                if (v <= 29)
                    return FormatMessage("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                         "OpenGL %i.%i",
                                         caps.rendererString, major, minor);
                break;
            case 3:
            case 4:
                if (v <= 30)
                    return FormatMessage("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports "
                                         "OpenGL %i.%i",
                                         caps.rendererString, major, minor);
                break;
            default: break;
        }
    }
    return OstraStr();
}

// Takes the gap between the physical memory and the next power of two, at most a quarter of that
// power and at least a sixteenth of the physical memory. For 3000 the power is 4096, the gap 1096
// and the quarter 1024, giving 1024. For 4096 the gap is 0, so the sixteenth, 256, wins. Zero or
// negative input gives 0.
float EstimateGraphicsMemoryMB(int physicalMemoryMB)
{
    int m = physicalMemoryMB > 0 ? physicalMemoryMB : 0;
    int p = 1;
    while (p < m)
        p <<= 1;
    int quarter = p / 4;
    int rest = p - m;
    int estimate = quarter < rest ? quarter : rest;
    int floor = m / 16;
    return (float)(estimate > floor ? estimate : floor);
}

void SetGLVersionStrings(GraphicsCaps& caps, const char* version)
{
    if (version == nullptr)
        version = "";
    caps.versionString = version;

    // Up to three blank-separated words (empty ones skipped); the fourth is the rest of the text.
    std::string words[4];
    int count = 0;
    const char* p = version;
    while (*p && count < 3)
    {
        while (*p == ' ')
            ++p;
        // Trailing blanks end the scan here, so no empty word is counted.
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        words[count++].assign(start, p - start);
    }
    while (*p == ' ')
        ++p;
    if (count == 3 && *p)
        words[count++] = p;

    if (count > 0 && words[0] == "OpenGL")
        caps.fullVersionString = version;
    else
        caps.fullVersionString = OstraStr("OpenGL ") + OstraStr(version);

    // "OpenGL ES 3.2 build 7" yields the driver string "build 7". With nothing after the number
    // only three words are counted and the result is "n/a".
    if (count == 4 && words[0] == "OpenGL" && words[1] == "ES")
        caps.driverString = OstraStr(words[3].c_str());
    else
        caps.driverString = "n/a";
}

int GetGLShaderHardwareTier(int deviceLevel, const char* renderer)
{
    if (deviceLevel >= 2 && deviceLevel <= 4)
        return 1;
    if (deviceLevel != 1)
        return 2;
    // Matched as case-sensitive substrings, so an entry that stops partway through a model number
    // covers the whole series. Only level 1 gets this far; a null renderer counts as not listed.
    static const char* const kLowEndGPUs[] = {"Mali-200",      "Mali-300", "Mali-400", "Mali-450",
                                              "PowerVR SGX",   "Adreno (TM) 2", "Tegra 3", "Tegra 4",
                                              "Vivante GC1000", "VideoCore IV", "Bluestacks"};
    if (renderer != nullptr)
        for (const char* gpu : kLowEndGPUs)
            if (strstr(renderer, gpu) != nullptr)
                return 0;
    return 1;
}
