#pragma once
// The TV window and its GLES context: one SDL window whose OpenGL ES context comes from the SDL
// GLES layer over EGL, in the format the player settings choose.

// What the window reads of the player and quality settings; the player's start-up fills it
// before the graphics device is created (the settings managers live above this library).
struct ContextGLESSettings
{
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool ignoreAlphaClear = false;
    int defaultScreenWidth = 1280;
    int defaultScreenHeight = 720;
    bool defaultIsNativeResolution = false;
    int antiAliasing = 0; // of the current quality level
};

void SetContextGLESSettings(const ContextGLESSettings& settings);
const ContextGLESSettings& GetContextGLESSettings();

// Where Create reads the settings when the window is made: the player installs one that copies
// the loaded player and quality settings over the values above (it leaves them alone, and
// answers false, while no settings are loaded).
typedef bool (*ContextGLESSettingsSource)(ContextGLESSettings& settings);
void SetContextGLESSettingsSource(ContextGLESSettingsSource source);
ContextGLESSettingsSource GetContextGLESSettingsSource();

// Stores the window's real size where the player keeps it ("Screenmanager Resolution Width" and
// "Screenmanager Resolution Height" of the player preferences); installed by the player.
typedef void (*ContextGLESResolutionCallback)(int width, int height);
void SetContextGLESResolutionCallback(ContextGLESResolutionCallback callback);
ContextGLESResolutionCallback GetContextGLESResolutionCallback();

// The default framebuffer's binding and clear, used by Present before the swap; installed by the
// OpenGL ES device.
typedef void (*ContextGLESAlphaClearFunc)();
void SetContextGLESAlphaClear(ContextGLESAlphaClearFunc clear);

class ContextGLES
{
public:
    static bool Create(int glesMajorVersion);
    static bool Acquire();
    static void Release();
    static void Present();
    static void Destroy();
    static bool IsValid();
    static bool HandleInvalidState(bool* needsReload);
    static int GetWidth();
    static int GetHeight();
};
