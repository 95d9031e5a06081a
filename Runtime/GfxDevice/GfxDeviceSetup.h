#pragma once
// Creation of the process's graphics device: the threading decision, the forcing options, the
// renderer table, and tear-down.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// What device creation reads of the player: filled by the player's start-up before
// InitializeGfxDevice (the settings manager and system info live above this library).
struct GfxDeviceStartupInputs
{
    bool hasPlayerSettings;     // the player settings are loaded
    bool mtRenderingRuntime;    // "m_MobileMTRendering"
    bool graphicsJobs;          // written by "force-gfx-jobs"
    int processorCount;         // 0 when unknown
    bool humanControlling;      // not batch mode and not automated

    GfxDeviceStartupInputs()
        : hasPlayerSettings(false), mtRenderingRuntime(true), graphicsJobs(false), processorCount(0), humanControlling(true)
    {
    }
};

// The real device for a renderer (the player installs the OpenGL ES factory); null when it cannot.
typedef GfxDevice* (*GfxRealDeviceFactory)(GfxDeviceRenderer renderer);
// A client in front of a real device: the threaded client unless replaced.
typedef GfxDevice* (*GfxClientDeviceFactory)(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);

void SetGfxRealDeviceFactory(GfxRealDeviceFactory factory);
GfxRealDeviceFactory GetGfxRealDeviceFactory();
void SetGfxClientDeviceFactory(GfxClientDeviceFactory factory);
GfxClientDeviceFactory GetDefaultGfxClientDeviceFactory();
void SetGfxDeviceStartupInputs(const GfxDeviceStartupInputs& inputs);
const GfxDeviceStartupInputs& GetGfxDeviceStartupInputs();
// The defaults the process can find by itself: processors online, the human-control test.
GfxDeviceStartupInputs GetDefaultGfxDeviceStartupInputs();
bool GfxDeviceGraphicsJobsEnabled();

extern int g_ForcedGfxThreadingMode; // 3: not forced
extern int g_ForcedGfxRenderer;      // -1: none
extern int g_ForcedGLLevel;          // 0: none

// The mode bits InitializeGfxDevice adds to the caller's flags before it makes the device. Writes
// g_ForcedGfxThreadingMode = 0 when the settings disable multithreaded rendering, as creation does.
GfxCreateDeviceFlags ComputeGfxDeviceCreationFlags(const GfxDeviceStartupInputs& inputs, GfxCreateDeviceFlags callerFlags);

GfxDevice* InitializeGfxDevice(GfxCreateDeviceFlags flags);
void DestroyGfxDevice();
void ParseGfxDeviceArgs();

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool unused);
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, GfxCreateDeviceFlags flags);

bool IsThreadableGfxDevice(GfxDeviceRenderer renderer);
bool IsUnifiedGLRenderer(GfxDeviceRenderer renderer);
const char* GetGfxDeviceTypeName(GfxDeviceRenderer renderer);
