#pragma once
// The EGL configuration probe that tells the host, before any window exists, which OpenGL ES
// version to ask for, and the EGL error texts.
#include <string>

enum GLApi
{
    kGLApiNone = 0,
    kGLApiES1 = 1,
    kGLApiES20 = 2,
    kGLApiES30 = 3,
    kGLApiES31 = 4,
    kGLApiES31AEP = 5
};

struct ConfigEGL
{
    enum EGLBpp { kBppAny = 0, kBpp16 = 16, kBpp24 = 24, kBpp32 = 32 };

    void* display = nullptr;
    GLApi api = kGLApiNone;
    void* config = nullptr;
    int bpp = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
    int depth = 0, stencil = 0;
    int samples = 0;
    bool nonLinearDepth = false;
    int coverageSamples = 0;
    int furtherFlag = 0; // configuration attribute 1, printed as "AFBT"

    // A request for an API: display and API, everything else 0.
    ConfigEGL(void* d = nullptr, GLApi a = kGLApiNone) : display(d), api(a) {}

    void* FindFirstMatchingConfig() const;
    void* FindFirstMatch(void* const* configs, int count) const;
    bool Match(void* config) const;
    void SetFromEGLConfig(void* config);
    std::string Describe() const;
    static int GetConfigAttrib(void* display, void* config, int attribute, int defaultValue);
};

bool IsGLApiAvailable(void* display, GLApi api);
std::string GetEGLErrorString(int error);
void PrintEGLError(const char* message, const char* file, long line, int error);
bool CheckEGLError(const char* message, const char* file, long line, int ignoredError);

// The graphics APIs the build allows (GfxDeviceRenderer values, in the build settings' order);
// the player's start-up sets them from the build settings. Null or zero entries: none allowed.
void SetSelectableGraphicsAPIs(const int* renderers, int count);
// Forgets the process-wide probe state (the rejected attributes, the ES 3.1 probe); for tests.
void ResetEGLProbeState();

// The host's question: the default display, window configurations.
extern "C" int OstraGetSelectedGLESVersionImpl();
// The same choice for the context the window layer is about to make: on its display, for the
// surface it will draw into (a window, or a pbuffer without a window system).
int SelectGLApiForWindowLayer();
