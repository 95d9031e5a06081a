/*
 * Picks, creates and destroys the graphics device. ParseGfxDeviceArgs stores command line choices
 * in the g_Forced globals, InitializeGfxDevice merges them with the startup inputs into creation
 * flags, and CreateClientGfxDevice turns those flags into a direct device or a client. Arguments,
 * inputs and factories therefore have to be in place before InitializeGfxDevice runs.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <thread>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

// A value that matches none of the modes named in ComputeGfxDeviceCreationFlags leaves the choice
// to the startup inputs.
int g_ForcedGfxThreadingMode = 3;
// -1 is outside the renderer range, so InitializeGfxDevice skips the forced attempt and goes
// straight to OpenGL ES 2.
int g_ForcedGfxRenderer = -1;
int g_ForcedGLLevel = 0;

namespace
{
// While this is null, CreateRealGfxDevice returns null for every renderer.
GfxRealDeviceFactory s_RealFactory = nullptr;
// The threaded client serves modes 1 and 2; tests may put another in its place (null: direct).
GfxClientDeviceFactory s_ClientFactory = CreateGfxDeviceClient;
// Keeps the lazy defaults in GetGfxDeviceStartupInputs from overwriting inputs that were set
// explicitly.
bool s_InputsSet = false;
GfxDeviceStartupInputs s_Inputs;

struct RendererInfo
{
    const char* name;
    bool threadable;
};
// Indexed by renderer value, so the order must follow the enum and the empty names hold the place
// of unused numbers: entry 8 is OpenGL ES 2, entry 11 OpenGL ES 3.
const RendererInfo kRenderers[kGfxRendererCount] = {
    {"OpenGL", true},      {"Direct3D 9", true},  {"Direct3D 11", true}, {"PS3", false},          {"Null", false},
    {"", false},           {"Xbox 360", true},    {"", false},           {"OpenGL ES 2", true},   {"", false},
    {"", false},           {"OpenGL ES 3", true}, {"PS Vita", true},     {"PS4", true},           {"Xbox One", true},
    {"PSM", false},        {"Metal", true},       {"OpenGL Core", true}, {"Direct3D 12", false},  {"Nintendo 3DS", false},
    {"Wii U", true},
};
} // namespace

void SetGfxRealDeviceFactory(GfxRealDeviceFactory factory) { s_RealFactory = factory; }
GfxRealDeviceFactory GetGfxRealDeviceFactory() { return s_RealFactory; }
void SetGfxClientDeviceFactory(GfxClientDeviceFactory factory) { s_ClientFactory = factory; }
// Returns the built-in factory, not the current one, so a caller that replaced it can put it back.
GfxClientDeviceFactory GetDefaultGfxClientDeviceFactory() { return CreateGfxDeviceClient; }

void SetGfxDeviceStartupInputs(const GfxDeviceStartupInputs& inputs)
{
    s_Inputs = inputs;
    s_InputsSet = true;
}

GfxDeviceStartupInputs GetDefaultGfxDeviceStartupInputs()
{
    GfxDeviceStartupInputs inputs;
    // hardware_concurrency() may return 0 when the count is unknown; the "> 1" test then picks no
    // threading.
    inputs.processorCount = (int)std::thread::hardware_concurrency();
    inputs.humanControlling = IsHumanControllingUs();
    return inputs;
}

const GfxDeviceStartupInputs& GetGfxDeviceStartupInputs()
{
    if (!s_InputsSet)
    {
        s_Inputs = GetDefaultGfxDeviceStartupInputs();
        s_InputsSet = true;
    }
    return s_Inputs;
}

bool GfxDeviceGraphicsJobsEnabled()
{
    return GetGfxDeviceStartupInputs().graphicsJobs;
}

bool IsThreadableGfxDevice(GfxDeviceRenderer renderer)
{
    // The unsigned cast turns a negative value into a huge one, so -1 fails the range test and the
    // table is not read.
    return (unsigned)renderer < (unsigned)kGfxRendererCount && kRenderers[renderer].threadable;
}

bool IsUnifiedGLRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer)
{
    if ((unsigned)renderer >= (unsigned)kGfxRendererCount)
        return "Unknown device type";
    return kRenderers[renderer].name;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool)
{
    if (!IsUnifiedGLRenderer(renderer) || s_RealFactory == nullptr)
        return nullptr;
    return s_RealFactory(renderer);
}

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags)
{
    // Direct is tested first because ComputeGfxDeviceCreationFlags can set the direct and threaded
    // bits together.
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, (flags & 2) != 0);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    printf_console("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingModeThreaded : kGfxThreadingModeNonThreaded);
    if (s_ClientFactory)
    {
        GfxDevice* client = s_ClientFactory(renderer, flags);
        // No client exists to serve the mode set above, so it goes back to direct; the null result
        // lets InitializeGfxDevice try its fallback.
        if (client == nullptr)
            SetGfxThreadingMode(kGfxThreadingModeDirect);
        return client;
    }
    // Without a client the real device serves directly, as when the client cannot start it.
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    return CreateRealGfxDevice(renderer, (flags & 2) != 0);
}

// With no forced mode, 8 processors and a human in control give the threaded bit, while 1
// processor gives 0.
GfxCreateDeviceFlags ComputeGfxDeviceCreationFlags(const GfxDeviceStartupInputs& inputs, GfxCreateDeviceFlags callerFlags)
{
    bool threaded = inputs.humanControlling && inputs.processorCount > 1;
    if (inputs.hasPlayerSettings && !inputs.mtRenderingRuntime)
    {
        threaded = false;
        // Overrides a mode forced on the command line, and stays in the global for later calls as
        // well.
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    }
    GfxCreateDeviceFlags bits = 0;
    switch (g_ForcedGfxThreadingMode)
    {
        case kGfxThreadingModeThreaded: bits = kGfxCreateThreaded; break;
        case kGfxThreadingModeNonThreaded: bits = 0; break;
        case kGfxThreadingModeDirect: bits = kGfxCreateDirect | (threaded ? kGfxCreateThreaded : 0); break;
        default: bits = threaded ? kGfxCreateThreaded : 0; break;
    }
    // Caller flags can add bits but not clear any.
    return bits | callerFlags;
}

GfxDevice* InitializeGfxDevice(GfxCreateDeviceFlags flags)
{
    if (HasARGV("force-gfx-jobs"))
    {
        // Edits a copy, since the getter returns a const reference; the getter has filled in
        // defaults by then, so the other fields survive.
        GfxDeviceStartupInputs inputs = GetGfxDeviceStartupInputs();
        inputs.graphicsJobs = true;
        SetGfxDeviceStartupInputs(inputs);
    }
    // The callback, the global device slot and the texture map belong to the primary device, so a
    // secondary one skips all three.
    if (!(flags & kGfxCreateSecondary))
        GlobalCallbacks::Get().beforeInitializeEngineGraphics.Invoke();

    flags = ComputeGfxDeviceCreationFlags(GetGfxDeviceStartupInputs(), flags);

    GfxDevice* device = nullptr;
    if (g_ForcedGfxRenderer >= 0 && g_ForcedGfxRenderer < kGfxRendererCount)
    {
        printf_console("Forcing GfxDevice: %s\n", GetGfxDeviceTypeName(g_ForcedGfxRenderer));
        // The added bit also carries over to the fallback. Forcing renderer 4 ("Null") sets
        // direct, CreateRealGfxDevice rejects it as not a GL renderer, and OpenGL ES 2 is then
        // created directly too.
        if (!IsThreadableGfxDevice(g_ForcedGfxRenderer))
            flags |= kGfxCreateDirect;
        device = CreateClientGfxDevice(g_ForcedGfxRenderer, flags);
    }
    if (device == nullptr)
        device = CreateClientGfxDevice(kGfxRendererOpenGLES20, flags);
    if (device == nullptr)
        return nullptr;

    if (!(flags & kGfxCreateSecondary))
        SetGfxDevice(device);
    GetActiveColorSpace();
    gfxcaps::SharedCapsPostInitialize();
    // A secondary device is known only to the caller, and DestroyGfxDevice will not delete it.
    if (flags & kGfxCreateSecondary)
        return device;
    TextureIdMap::Initialize();
    return device;
}

void DestroyGfxDevice()
{
    if (!IsGfxDevice())
        return;
    GfxDevice* device = &GetGfxDevice();
    // The global pointer, caps and texture map stay in place until the delete is done, so the
    // device can still reach them while it shuts down.
    OSTRA_DELETE(device, kMemGfxDevice);
    SetGfxDevice(nullptr);
    gfxcaps::CleanupCapsMemory();
    TextureIdMap::Cleanup();
}

void ParseGfxDeviceArgs()
{
    // The first match wins: direct beats st, and st beats mt.
    if (HasARGV("force-gfx-direct"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    else if (HasARGV("force-gfx-st"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeNonThreaded;
    else if (HasARGV("force-gfx-mt"))
        g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;

    struct Option
    {
        const char* name;
        int renderer;
        int level;
    };
    static const Option kOptions[] = {{"force-gles20", kGfxRendererOpenGLES20, 1}, {"force-gles30", kGfxRendererOpenGLES3x, 2},
                                      {"force-gles31", kGfxRendererOpenGLES3x, 3}, {"force-gles31aep", kGfxRendererOpenGLES3x, 4},
                                      {"force-gles", kGfxRendererOpenGLES3x, 4}};
    // There is no break, so the last match in the table wins: force-gles20 with force-gles31 gives
    // OpenGL ES 3 at level 3.
    for (const Option& o : kOptions)
    {
        if (HasARGV(o.name))
        {
            g_ForcedGfxRenderer = o.renderer;
            g_ForcedGLLevel = o.level;
        }
    }
}
