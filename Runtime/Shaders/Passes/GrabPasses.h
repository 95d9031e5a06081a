#pragma once
// Grab passes copy what has been rendered so far into a texture that later passes read as a
// property. An unnamed grab pass publishes "_GrabTexture" and grabs again at every application; a
// named one grabs once per frame, and every later use of the name in that frame sees the same
// texture. The textures are temporaries of the render-texture pool ("GrabPass Temp"), given back at
// the end of each render loop.
//
// Two roads: on the main thread a grab happens when the pass is applied; the forward render loop
// prepares a GrabPasses set per camera ahead of drawing (Add) and copies when the pass is applied
// (ApplyGrabPass, which reads only what Add prepared). Everything else runs on the main thread.
#include <map>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

class Camera;
class RenderTexture;

namespace ZazovoDor
{
class Pass;

// What grab passes read of the cameras, which live above this library: the camera library installs
// its table. A null camera stands for the screen. Without a table the screen is always rendering
// and every rectangle is the whole active render target, in SDR.
struct GrabPassCameraFunctions
{
    // False when no camera is being rendered; otherwise true with the camera being rendered.
    bool (*getCurrentCamera)(const Camera*& camera);
    // The camera's pixel rectangle in its target, clamped to the target.
    Rectf (*getCameraRect)(const Camera* camera);
    // The rectangle the camera renders into.
    Rectf (*getRenderRectangle)(const Camera* camera);
    // Whether the camera renders in HDR (grab textures then take the HDR format).
    bool (*usesHDR)(const Camera* camera);
};
// Null restores the default answers.
void SetGrabPassCameraFunctions(const GrabPassCameraFunctions* functions);
const GrabPassCameraFunctions& GetGrabPassCameraFunctions();

// The property of unnamed grab passes; valid once GetGrabPassState has run.
extern FastPropertyName kSLPropGrabTexture;

// The textures grab passes made in this render loop.
struct GrabPassState
{
    struct FrameEntry
    {
        FastPropertyName name;
        RenderTexture* texture; // null when the pool had none to give
    };

    GrabPassState();

    RenderTexture* defaultTexture; // of unnamed grab passes, or null
    dynamic_array<FrameEntry> frameList; // named grab textures, in order of creation
};
GrabPassState& GetGrabPassState();

// The grab texture of a name (an invalid name or `unnamed` meaning "_GrabTexture") for a camera,
// made ready (created, bilinear, and grabbed when `grabNow`) unless `reused` comes back set, which
// only a named texture already made this frame does. Null when the pool gives none.
RenderTexture* GetGrabPassTexture(const Camera* camera, FastPropertyName name, bool unnamed, bool grabNow, bool& reused);

// Gives the default texture and every texture of the frame list back to the pool and forgets them.
void ClearGrabPassFrameState();

class GrabPasses
{
public:
    struct Entry
    {
        explicit Entry(MemLabelIdentifier label) : properties(label), flags(0) {}

        ShaderPropertySheet properties; // the texture under its name
        RenderSurfaceHandle colorSurface;
        int x = 0, y = 0, width = 0, height = 0;
        unsigned flags;
    };
    enum
    {
        kEntryUnnamed = 1 << 0,
        kEntryGrabbed = 1 << 1
    };
    typedef std::map<FastPropertyName, Entry*> EntryMap;

    explicit GrabPasses(MemLabelIdentifier label);
    // Frees the entries; the textures belong to the grab state.
    ~GrabPasses();

    // Prepares the pass's texture for the camera and publishes it in the shared pass context.
    // False when the pool gives no texture or one without a colour surface.
    bool Add(Pass* pass, const Camera* camera);
    // Copies into the entry's texture (a named entry only the first time) and publishes it in the
    // context; nothing for a name the set has not seen.
    static void ApplyGrabPass(const FastPropertyName& name, ShaderPassContext& ctx, const GrabPasses& set);
    // Grabs for the current camera and publishes the texture; nothing without a camera.
    static void ApplyGrabPassMainThread(const FastPropertyName& name, ShaderPassContext& ctx);
    // After the pool destroyed every temporary texture: forgets the grab state's textures.
    static void DidClearAllTempRenderTextures();

    const Entry* Find(FastPropertyName name) const;
    const EntryMap& GetEntries() const { return m_Entries; }

private:
    GrabPasses(const GrabPasses&) = delete;
    GrabPasses& operator=(const GrabPasses&) = delete;

    MemLabelIdentifier m_Label;
    EntryMap m_Entries;
};
} // namespace ZazovoDor
