/*
 * Chooses the OpenGL ES version to ask for by trying the allowed graphics APIs in order against
 * the EGL configurations of a display. SelectGLApiOn turns the stored renderer list into
 * candidates; for each, a ConfigEGL request gets a coarse list from eglChooseConfig and Match
 * filters it. Attributes are read through GetConfigAttrib, which remembers those the driver
 * refuses. That memory, the ES 3.1 result, the renderer list and the wanted surface type are
 * process-wide and held without a lock, so probes must run one at a time.
 * SetSelectableGraphicsAPIs has to come before a selection for its list to count.
 */
#include "Runtime/GfxDevice/egl/ConfigEGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <vector>

#include "Platform/SDLGLES/SDL_gles.h"
#include "Runtime/Foundation/Utilities/Log.h"

#ifndef EGL_OPENGL_ES3_BIT_KHR
// These fallbacks let the code build with EGL headers that lack the names. A driver without the NV
// extensions answers EGL_BAD_ATTRIBUTE for their attributes, which GetConfigAttrib turns into the
// default value.
#define EGL_OPENGL_ES3_BIT_KHR 0x40
#endif
#ifndef EGL_COVERAGE_SAMPLES_NV
#define EGL_COVERAGE_SAMPLES_NV 0x30E1
#endif
#ifndef EGL_DEPTH_ENCODING_NV
#define EGL_DEPTH_ENCODING_NV 0x30E2
#define EGL_DEPTH_ENCODING_NONLINEAR_NV 0x30E3
#endif

namespace
{
enum { kMaxRejectedAttributes = 15 };
// Attributes the driver answered with EGL_BAD_ATTRIBUTE, ended by a 0. The extra element keeps
// room for that 0 when all 15 places are taken.
int s_RejectedAttributes[kMaxRejectedAttributes + 1] = {};
int s_RejectedCount = 0;
// Whether the ES 3.1 context test has run. Its outcome, good or bad, is reused by later Match
// calls until ResetEGLProbeState.
bool s_ES31Probed = false;
bool s_ES31Supported = false;
// Held without the heap: the list is set before the memory manager's leak report and lives on.
enum { kMaxGraphicsAPIs = 16 };
int s_GraphicsAPIs[kMaxGraphicsAPIs] = {};
int s_GraphicsAPICount = 0;
// The kind of surface the probed configurations must offer: the host's window, or the pbuffer the
// window layer draws into when there is no window system.
EGLint s_ProbeSurfaceType = EGL_WINDOW_BIT;

// ES 3.1 has no renderable bit of its own, so it shares the ES 3 bit; this is why Match has to
// create a real context to tell 3.0 from 3.1.
EGLint RenderableBitFor(GLApi api)
{
    switch (api)
    {
    case kGLApiES1: return EGL_OPENGL_ES_BIT;
    case kGLApiES30: case kGLApiES31: case kGLApiES31AEP: return EGL_OPENGL_ES3_BIT_KHR;
    default: return EGL_OPENGL_ES2_BIT;
    }
}

// Callers pass as many numbers as their format uses; printf ignores surplus arguments, so the zero
// defaults do no harm. Text beyond 63 characters is cut off.
std::string Format(const char* format, int a, int b = 0, int c = 0, int d = 0, int e = 0)
{
    char buffer[64];
    snprintf(buffer, sizeof(buffer), format, a, b, c, d, e);
    return buffer;
}
}

void SetSelectableGraphicsAPIs(const int* renderers, int count)
{
    // Each call replaces the previous list. The entries are copied, so the caller's array need not
    // outlive the call.
    s_GraphicsAPICount = 0;
    // Only the OpenGL ES renderers mean anything to the probe; a longer list repeats them.
    for (int i = 0; renderers && i < count && s_GraphicsAPICount < kMaxGraphicsAPIs; ++i)
        if (renderers[i] == 8 || renderers[i] == 11)
            s_GraphicsAPIs[s_GraphicsAPICount++] = renderers[i];
}

void ResetEGLProbeState()
{
    // Setting the count to 0 is what empties the list, since lookups stop at the count. The
    // renderer list and the surface type are left as they are.
    s_RejectedCount = 0;
    s_RejectedAttributes[0] = 0;
    s_ES31Probed = s_ES31Supported = false;
}

std::string GetEGLErrorString(int error)
{
    // The codes run without gaps from 0x3000 to 0x300E. Anything else keeps its number in the
    // text, so 0x3010 gives "Unknown error: 0x3010".
    switch (error)
    {
    case 0x3000: return "EGL_SUCCESS: The last function succeeded without error.";
    case 0x3001: return "EGL_NOT_INITIALIZED: EGL is not initialized, or could not be initialized, for the specified EGL display connection.";
    case 0x3002: return "EGL_BAD_ACCESS: EGL cannot access a requested resource (for example a context is bound in another thread).";
    case 0x3003: return "EGL_BAD_ALLOC: EGL failed to allocate resources for the requested operation.";
    case 0x3004: return "EGL_BAD_ATTRIBUTE: An unrecognized attribute or attribute value was passed in the attribute list.";
    case 0x3005: return "EGL_BAD_CONFIG: An EGLConfig argument does not name a valid EGL frame buffer configuration.";
    case 0x3006: return "EGL_BAD_CONTEXT: An EGLContext argument does not name a valid EGL rendering context.";
    case 0x3007: return "EGL_BAD_CURRENT_SURFACE: The current surface of the calling thread is a window, pixel buffer or pixmap that is no longer valid.";
    case 0x3008: return "EGL_BAD_DISPLAY: An EGLDisplay argument does not name a valid EGL display connection.";
    case 0x3009: return "EGL_BAD_MATCH: Arguments are inconsistent (for example, a valid context requires buffers not supplied by a valid surface).";
    case 0x300A: return "EGL_BAD_NATIVE_PIXMAP: A NativePixmapType argument does not refer to a valid native pixmap.";
    case 0x300B: return "EGL_BAD_NATIVE_WINDOW: A NativeWindowType argument does not refer to a valid native window.";
    case 0x300C: return "EGL_BAD_PARAMETER: One or more argument values are invalid.";
    case 0x300D: return "EGL_BAD_SURFACE: An EGLSurface argument does not name a valid surface (window, pixel buffer or pixmap) configured for GL rendering.";
    case 0x300E: return "EGL_CONTEXT_LOST: A power management event has occurred. The application must destroy all contexts and reinitialise OpenGL ES state and objects to continue rendering.";
    default: return Format("Unknown error: 0x%x", error);
    }
}

void PrintEGLError(const char* message, const char* file, long line, int error)
{
    const std::string text = message ? std::string("[EGL] ") + message + ": " + GetEGLErrorString(error)
                                     : std::string("[EGL] ") + GetEGLErrorString(error);
    DebugStringToFile(text.c_str(), 0, file, (int)line, 1);
}

bool CheckEGLError(const char* message, const char* file, long line, int ignoredError)
{
    // eglGetError also resets the thread's error to EGL_SUCCESS, so the code can be read only once
    // and must be passed on from here. Callers that want every error reported pass EGL_SUCCESS as
    // the ignored one.
    const EGLint error = eglGetError();
    if (error == EGL_SUCCESS || error == ignoredError)
        return false;
    PrintEGLError(message, file, line, error);
    return true;
}

int ConfigEGL::GetConfigAttrib(void* display, void* config, int attribute, int defaultValue)
{
    // A refused attribute is answered from memory, which spares a failing driver call for each
    // configuration. The memory is not kept per display: a refusal on one counts for all.
    for (int i = 0; i < s_RejectedCount; ++i)
        if (s_RejectedAttributes[i] == attribute)
            return defaultValue;
    // Starting from the default matters because EGL leaves the value alone when the query fails.
    EGLint value = defaultValue;
    eglGetConfigAttrib((EGLDisplay)display, (EGLConfig)config, attribute, &value);
    const EGLint error = eglGetError();
    if (error == EGL_SUCCESS)
        return value;
    if (error == EGL_BAD_ATTRIBUTE)
    {
        // With the list full, a further refused attribute still yields its default; it is just
        // asked for again next time.
        if (s_RejectedCount < kMaxRejectedAttributes)
        {
            s_RejectedAttributes[s_RejectedCount++] = attribute;
            s_RejectedAttributes[s_RejectedCount] = 0;
        }
        return defaultValue;
    }
    // Other errors, such as a bad display or configuration, are logged and not remembered, so the
    // next query goes to the driver again.
    PrintEGLError("eglGetConfigAttrib()", __FILE__, __LINE__, error);
    return defaultValue;
}

void ConfigEGL::SetFromEGLConfig(void* c)
{
    // Overwrites the request's sizes with what the configuration really has. The display must be
    // set already, and api stays untouched because a configuration may support several versions.
    config = c;
    bpp = GetConfigAttrib(display, c, EGL_BUFFER_SIZE, 0);
    red = GetConfigAttrib(display, c, EGL_RED_SIZE, 0);
    green = GetConfigAttrib(display, c, EGL_GREEN_SIZE, 0);
    blue = GetConfigAttrib(display, c, EGL_BLUE_SIZE, 0);
    alpha = GetConfigAttrib(display, c, EGL_ALPHA_SIZE, 0);
    depth = GetConfigAttrib(display, c, EGL_DEPTH_SIZE, 0);
    stencil = GetConfigAttrib(display, c, EGL_STENCIL_SIZE, 0);
    samples = GetConfigAttrib(display, c, EGL_SAMPLES, 0);
    nonLinearDepth = GetConfigAttrib(display, c, EGL_DEPTH_ENCODING_NV, 0) == EGL_DEPTH_ENCODING_NONLINEAR_NV;
    coverageSamples = GetConfigAttrib(display, c, EGL_COVERAGE_SAMPLES_NV, 0);
    furtherFlag = GetConfigAttrib(display, c, 1, 0);
    // A 32-bit buffer without alpha holds 8 unused bits. With 8, 8, 8 and alpha 0 the depth
    // becomes 24, so Describe prints "RGB24 888".
    if (bpp == 32 && alpha == 0)
        bpp = 24;
}

std::string ConfigEGL::Describe() const
{
    // Serves both requests and found configurations; only the latter have an ID to print. An ES
    // 2.0 request with bpp 32, four 8-bit channels, depth 24, stencil 8 and 4 samples gives "ES
    // 2.0 RGBA32 8888 24/8 AAx4".
    std::string out;
    if (config)
        out += Format("ID[%d] ", GetConfigAttrib(display, config, EGL_CONFIG_ID, -1));
    switch (api)
    {
    case kGLApiES20: out += "ES 2.0"; break;
    case kGLApiES30: out += "ES 3.0"; break;
    case kGLApiES31: out += "ES 3.1"; break;
    case kGLApiES31AEP: out += "ES 3.1+AEP"; break;
    default: out += "ES-Unknown"; break;
    }
    if (alpha != 0)
        out += Format(" RGBA%d %d%d%d%d", bpp, red, green, blue, alpha);
    else
        out += Format(" RGB%d %d%d%d", bpp, red, green, blue);
    out += Format(" %d", depth);
    if (nonLinearDepth)
        out += "NLZ";
    out += Format("/%d", stencil);
    if (samples != 0)
        out += Format(" AAx%d", samples);
    if (coverageSamples != 0)
        out += Format(" CSAAx%d", coverageSamples);
    if (furtherFlag)
        out += " AFBT";
    return out;
}

bool ConfigEGL::Match(void* c) const
{
    if (!c)
        return false;
    // The default of 0 means that a failed query does not exclude the configuration.
    if (GetConfigAttrib(display, c, EGL_NATIVE_VISUAL_TYPE, 0) == 0x108)
        return false;
    // The range test leaves out kGLApiNone, so a request without an API accepts any renderable
    // type.
    const int renderable = GetConfigAttrib(display, c, EGL_RENDERABLE_TYPE, 0);
    if (api >= kGLApiES1 && api <= kGLApiES31AEP && !(renderable & RenderableBitFor(api)))
        return false;
    if (api == kGLApiES31 || api == kGLApiES31AEP)
    {
        // Both ES 3.1 values share one test and one stored result, so a context is created once at
        // most between resets, with the first configuration that gets this far.
        if (s_ES31Probed)
        {
            if (!s_ES31Supported)
                return false;
        }
        else
        {
            printf_console("[EGL] Checking ES 3.1 support...");
            // Set before the attempt so that a failure is remembered too; s_ES31Supported is still
            // false then.
            s_ES31Probed = true;
            const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 1, EGL_NONE};
            EGLContext context = eglCreateContext((EGLDisplay)display, (EGLConfig)c, EGL_NO_CONTEXT, attribs);
            if (context == EGL_NO_CONTEXT || eglGetError() != EGL_SUCCESS)
            {
                if (context != EGL_NO_CONTEXT)
                    eglDestroyContext((EGLDisplay)display, context);
                printf_console("[EGL] ES3.1 not supported");
                return false;
            }
            s_ES31Supported = true;
            // The context was never made current, so destroying it frees it at once and leaves the
            // thread's current context alone.
            eglDestroyContext((EGLDisplay)display, context);
            printf_console("[EGL] ES 3.1 support detected");
        }
    }
    const int cDepth = GetConfigAttrib(display, c, EGL_DEPTH_SIZE, 0);
    const int cStencil = GetConfigAttrib(display, c, EGL_STENCIL_SIZE, 0);
    const int cSamples = GetConfigAttrib(display, c, EGL_SAMPLES, 0);
    const int cCoverage = GetConfigAttrib(display, c, EGL_COVERAGE_SAMPLES_NV, 0);
    // A coverage count of n weighs as much as n - 1 plain samples. A request for 4 samples gives
    // max(4, -1) = 4, and a configuration with 0 samples and coverage 5 gives max(0, 4) = 4 and
    // passes. With nothing requested the result is 0, which any count satisfies.
    const int requestedSamples = samples > coverageSamples - 1 ? samples : coverageSamples - 1;
    // Depth, stencil and samples are lower limits, unlike the colour sizes below, which must be
    // equal.
    if (cDepth < depth || cStencil < stencil || (cSamples > cCoverage - 1 ? cSamples : cCoverage - 1) < requestedSamples)
        return false;
    if (nonLinearDepth && GetConfigAttrib(display, c, EGL_DEPTH_ENCODING_NV, 0) != EGL_DEPTH_ENCODING_NONLINEAR_NV)
        return false;
    // A request made from just a display and an API has bpp 0, so the version probe accepts any
    // colour layout.
    if (bpp == 0)
        return true;
    return GetConfigAttrib(display, c, EGL_RED_SIZE, 0) == red && GetConfigAttrib(display, c, EGL_GREEN_SIZE, 0) == green &&
           GetConfigAttrib(display, c, EGL_BLUE_SIZE, 0) == blue && GetConfigAttrib(display, c, EGL_ALPHA_SIZE, 0) == alpha;
}

void* ConfigEGL::FindFirstMatch(void* const* configs, int count) const
{
    // The order of the array decides between several matches, so the driver's own sorting from
    // eglChooseConfig is kept.
    for (int i = 0; i < count; ++i)
        if (Match(configs[i]))
            return configs[i];
    return nullptr;
}

void* ConfigEGL::FindFirstMatchingConfig() const
{
    printf_console("[EGL] Request: %s\n", Describe().c_str());
    // The surface type is checked here and not in Match, so arrays given straight to
    // FindFirstMatch must already hold configurations of the right kind.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, RenderableBitFor(api), EGL_SURFACE_TYPE, s_ProbeSurfaceType, EGL_NONE};
    EGLint eglConfigCount = 0;
    // A null array asks only for the number of configurations; the second call fetches them into a
    // vector of that size.
    eglChooseConfig((EGLDisplay)display, configAttribs, nullptr, 0, &eglConfigCount);
    CheckEGLError("eglChooseConfig(m_EGLDisplay, configAttribs, NULL, 0, &eglConfigCount)", __FILE__, __LINE__, EGL_SUCCESS);
    if (eglConfigCount <= 0)
        return nullptr;
    std::vector<EGLConfig> eglConfigurations((size_t)eglConfigCount);
    eglChooseConfig((EGLDisplay)display, configAttribs, eglConfigurations.data(), eglConfigCount, &eglConfigCount);
    CheckEGLError("eglChooseConfig(m_EGLDisplay, configAttribs, eglConfigurations, eglConfigCount, &eglConfigCount)",
                  __FILE__, __LINE__, EGL_SUCCESS);
    // The second call writes the count anew. It is held between 0 and the vector's size so that
    // the search stays inside the vector.
    if (eglConfigCount < 0)
        eglConfigCount = 0;
    if ((size_t)eglConfigCount > eglConfigurations.size())
        eglConfigCount = (EGLint)eglConfigurations.size();
    void* found = FindFirstMatch(reinterpret_cast<void* const*>(eglConfigurations.data()), eglConfigCount);
    if (found)
    {
        // A separate object is filled because this method is const and the request must stay as it
        // is. It takes over the request's api, so the log names the version asked for.
        ConfigEGL described(display, api);
        described.SetFromEGLConfig(found);
        printf_console("[EGL] Found: %s\n", described.Describe().c_str());
    }
    return found;
}

bool IsGLApiAvailable(void* display, GLApi api)
{
    ConfigEGL request(display, api);
    return request.FindFirstMatchingConfig() != nullptr;
}

namespace
{
int SelectGLApiOn(EGLDisplay display, EGLint surfaceType)
{
    // Returns 0, the value of kGLApiNone, when there is no usable display. This differs from the
    // ES 2.0 answer below, which means EGL works but no candidate matched.
    if (display == EGL_NO_DISPLAY)
    {
        DebugStringToFile("Unable to retrieve the default EGL display!", 0, __FILE__, __LINE__, 17);
        return 0;
    }
    // Initializing a display that is already initialized is allowed and has no effect. It is not
    // terminated here, as the window layer may be using the same display.
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
    {
        DebugStringToFile("Unable to initialize EGL!", 0, __FILE__, __LINE__, 17);
        return 0;
    }
    std::vector<GLApi> candidates;
    for (int i = 0; i < s_GraphicsAPICount; ++i)
    {
        const int renderer = s_GraphicsAPIs[i];
        if (renderer == 8)
            candidates.push_back(kGLApiES20);
        else if (renderer == 11)
        {
            // One ES 3 entry expands to three candidates, newest first. The list {11, 8} therefore
            // tries 3.1 with AEP, 3.1, 3.0 and then 2.0, while {8, 11} tries 2.0 first and stops
            // there if it matches.
            candidates.push_back(kGLApiES31AEP);
            candidates.push_back(kGLApiES31);
            candidates.push_back(kGLApiES30);
        }
    }
    s_ProbeSurfaceType = surfaceType;
    int selected = kGLApiES20;
    for (GLApi api : candidates)
        if (IsGLApiAvailable(display, api))
        {
            selected = api;
            break;
        }
    // Put back so that a later direct IsGLApiAvailable call looks for window configurations again.
    s_ProbeSurfaceType = EGL_WINDOW_BIT;
    return selected;
}
}

extern "C" int OstraGetSelectedGLESVersionImpl()
{
    return SelectGLApiOn(eglGetDisplay(EGL_DEFAULT_DISPLAY), EGL_WINDOW_BIT);
}

int SelectGLApiForWindowLayer()
{
    // Stays 0 unless the window layer reports a window surface, in which case pbuffer
    // configurations are probed.
    int windowSurface = 0;
    EGLDisplay display = (EGLDisplay)SDL_GLES_GetDisplayForProbe(&windowSurface);
    return SelectGLApiOn(display, windowSurface ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT);
}
