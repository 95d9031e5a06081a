#pragma once
// The command buffers attached to the named points of one camera's or one light's rendering: one
// ordered list per event number, each entry holding a reference. The rendering code of each point
// prepares and then executes the buffers of its event; after a camera has rendered, the buffers of
// its own events and of every light it rendered with are cleaned up.
//
// Preparing and executing a buffer needs the render-node queue and the render loops, which sit in
// the camera library above this one; the player installs that library's three run functions at
// start-up. Without them an event runs nothing.
#include "Runtime/Camera/Base/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class RenderNodeQueue;
class ShaderPassContext;

enum RenderCameraEventType
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    // 4 to 9 belong to rendering paths this platform does not build and never fire.
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    // 21 and 22 never fire either.
    kRenderCameraEventCount = 23
};

enum RenderLightEventType
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kRenderLightEventCount = 4
};

// The passes over one buffer that the camera library provides.
struct CommandBufferRunFunctions
{
    // Resolves references, takes temporaries and material data, appends the buffer's render nodes.
    void (*flatten)(RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue& queue);
    // Replays the commands on the device through those nodes.
    void (*execute)(RenderingCommandBuffer& buffer, ShaderPassContext& context, const RenderNodeQueue& queue);
    // Replays only the global shader-property commands into the context.
    void (*postExecute)(RenderingCommandBuffer& buffer, ShaderPassContext& context);
};
// The installed functions, or null before the camera library installs them (and after clean-up).
const CommandBufferRunFunctions* GetCommandBufferRunFunctions();
void SetCommandBufferRunFunctions(const CommandBufferRunFunctions* functions);

class RenderEventsContext
{
public:
    typedef dynamic_array<RenderingCommandBuffer*> CommandBufferList;

    explicit RenderEventsContext(int eventCount);
    // Takes over the source's buffers, list by list and in order, with their references; the source
    // gets, in each slot, a new copy of the buffer taken over. Used when a light's shared record is
    // split before a change: the changed light keeps the very buffers scripts attached to it.
    RenderEventsContext(RenderEventsContext& source);
    // Frees the lists; owners remove their buffers in their main-thread clean-up before this.
    ~RenderEventsContext();

    int GetEventCount() const { return m_EventCount; }
    // Event numbers outside 0..count-1 are ignored (lists of them are empty).
    void AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Removes every occurrence, keeping the order of the rest; one reference dropped per entry.
    void RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    const CommandBufferList& GetCommandBuffers(int event) const;
    // The sum over every event, the never-fired ones included.
    int GetCommandBufferCount() const;

    // Each calls the installed pass on every buffer of the event, in list order.
    void FlattenCommandBuffers(int event, ShaderPassContext& context, RenderNodeQueue& queue) const;
    void ExecuteCommandBuffers(int event, ShaderPassContext& context, const RenderNodeQueue& queue) const;
    void PostExecuteCommandBuffers(int event, ShaderPassContext& context) const;
    // Cleanup on every buffer of every event.
    void Cleanup() const;

private:
    RenderEventsContext& operator=(const RenderEventsContext&) = delete;
    bool IsValidEvent(int event) const { return event >= 0 && event < m_EventCount; }

    CommandBufferList* m_EventBuffers;
    int m_EventCount;
};
