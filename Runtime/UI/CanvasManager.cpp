/*
 * Keeps the list of canvases and, for each canvas, the set of renderers waiting to be
 * synchronised, and runs the per-frame canvas passes over them. InitializeCanvasManager creates
 * the single manager and installs plain functions in the player loop, which forward to it while it
 * exists. The passes walk copies of the list and ask IsListed before touching a canvas, because
 * the work they start can change the list. Pending renderers are collected by AddDirtyRenderer and
 * handed out once by UpdateDirtyRenderers.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIBindings.h"

namespace UI
{
namespace
{
// Owned by the Initialize and Cleanup functions below; null outside that span, which is why the
// hooks and users of GetCanvasManager have to test it.
CanvasManager* gCanvasManager = nullptr;

// Lower render mode first; overlays by sorting order, camera canvases farther from the camera
// first; ties by instance ID so that the order holds from frame to frame.
bool DrawsBefore(const Canvas* a, const Canvas* b)
{
    const int modeA = a->GetRenderMode();
    const int modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kRenderModeScreenOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    // At plane distances 100 and 10 the canvas at 100 comes first, so the nearer one is drawn over
    // it.
    if (modeA == kRenderModeCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    // std::sort may swap equal elements, so without this last key tied canvases could change
    // places between sorts.
    return a->GetInstanceID() < b->GetInstanceID();
}

void UpdateCanvasRectTransformHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->UpdateCanvasRectTransform();
}

void AlignCanvasRectTransformWithCameraHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->AlignCanvasRectTransformWithCamera();
}

void WillRenderCanvasesHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->WillRenderCanvases();
}

void EmitWorldGeometryHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitWorldGeometry();
}

void EmitScreenSpaceCamerasGeometryHook()
{
    if (gCanvasManager != nullptr)
        gCanvasManager->EmitScreenSpaceCamerasGeometry();
}

void RenderOverlaysHook(int display)
{
    if (gCanvasManager != nullptr)
        gCanvasManager->RenderOverlays(display);
}
} // namespace

Vector2f GetScreenDisplaySize()
{
    const CameraScreenServices* services = GetCameraScreenServices();
    Rectf rect(0, 0, 0, 0);
    // The size is 0 by 0 when there are no services, no callback, or the callback reports failure,
    // so callers must be ready for an empty screen.
    if (services != nullptr && services->getScreenRect != nullptr && services->getScreenRect(rect))
        return Vector2f(rect.width, rect.height);
    return Vector2f(0, 0);
}

CanvasManager::CanvasManager() : m_Canvases(kMemGeometry) {}

bool CanvasManager::IsListed(const Canvas* canvas) const
{
    // Compares addresses only and never reads the canvas, so it can be asked about a pointer whose
    // canvas may be gone. The search is linear.
    return std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end();
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (canvas == nullptr || IsListed(canvas))
        return;
    if (canvas->GetRenderMode() == kRenderModeScreenOverlay)
    {
        const int order = canvas->GetSortingOrder();
        // Goes in front of the first canvas with a greater order, hence behind its equals: adding
        // 5 to 0, 5, 9 gives 0, 5, 5, 9 with the new one third. Other render modes are appended,
        // and SortList applies the full order.
        Canvas** at = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                                   [order](const Canvas* listed) { return listed->GetSortingOrder() > order; });
        m_Canvases.insert(at, canvas);
        return;
    }
    m_Canvases.push_back(canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    Canvas** found = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found);
    // Done even for a canvas that was not listed, so that no pending set stays behind under its
    // address.
    RemoveAllDirtyRenderers(canvas);
}

void CanvasManager::SortList()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), &DrawsBefore);
}

void CanvasManager::MarkAllCanvasesDirty()
{
    // Walks the list itself, not a copy, so marking must not add or remove canvases.
    for (Canvas* canvas : m_Canvases)
        canvas->MarkAllNestedCanvasesDirty();
}

int CanvasManager::GetRenderOrder(const Canvas* canvas) const
{
    // A canvas that is not listed gets the length of the list, one past the last valid position.
    return (int)(std::find(m_Canvases.begin(), m_Canvases.end(), canvas) - m_Canvases.begin());
}

Vector2f CanvasManager::GetDisplaySize(int) const
{
    return GetScreenDisplaySize();
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    if (canvas == nullptr || renderer == nullptr || !canvas->IsActive())
        return;
    // Creates the canvas's set on first use; flagging a renderer twice leaves one entry, so it is
    // synchronised once per update.
    m_PendingRenderers[canvas].insert(renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer)
{
    auto found = m_PendingRenderers.find(canvas);
    if (found != m_PendingRenderers.end())
        found->second.erase(renderer);
}

void CanvasManager::RemoveAllDirtyRenderers(Canvas* canvas)
{
    m_PendingRenderers.erase(canvas);
}

void CanvasManager::ForgetRenderer(CanvasRenderer* renderer)
{
    // The caller names no canvas, so each set is searched. A set emptied this way stays in the
    // map, where UpdateDirtyRenderers walks it without effect and drops it.
    for (auto& entry : m_PendingRenderers)
        entry.second.erase(renderer);
}

bool CanvasManager::HasDirtyRenderer(Canvas* canvas, CanvasRenderer* renderer) const
{
    auto found = m_PendingRenderers.find(canvas);
    return found != m_PendingRenderers.end() && found->second.count(renderer) != 0;
}

void CanvasManager::UpdateDirtyRenderers(JobFence& fence, Canvas* canvas)
{
    auto found = m_PendingRenderers.find(canvas);
    if (found == m_PendingRenderers.end())
        return;
    // Taken out first: a copy may flag its renderer again (that waits for the next update) and a
    // renderer leaving meanwhile must not be reached through the set being walked.
    std::set<CanvasRenderer*> pending;
    // The swap takes the whole set without copying it, and the entry is erased before any renderer
    // runs, so no map iterator is held while the map may change. A renderer flagged during the
    // loop lands in a new entry.
    pending.swap(found->second);
    m_PendingRenderers.erase(found);
    for (CanvasRenderer* renderer : pending)
        renderer->SyncDirtyElements(fence);
}

// Scripts the canvases reach may enable and disable canvases, which changes the list: the passes
// walk a copy and pass over what left the list meanwhile.
void CanvasManager::UpdateCanvasRectTransform()
{
    const std::vector<Canvas*> canvases(m_Canvases.begin(), m_Canvases.end());
    for (Canvas* canvas : canvases)
        if (IsListed(canvas))
            canvas->UpdateCanvasRectTransform(false);
}

void CanvasManager::AlignCanvasRectTransformWithCamera()
{
    const std::vector<Canvas*> canvases(m_Canvases.begin(), m_Canvases.end());
    // IsListed has to come first: it guards the read of the render mode, which is taken at the
    // canvas's turn and not when the copy was made.
    for (Canvas* canvas : canvases)
        if (IsListed(canvas) && canvas->GetRenderMode() == kRenderModeCamera)
            canvas->AlignCanvasRectTransformWithCamera();
}

void CanvasManager::WillRenderCanvases()
{
    // Scripts fill their meshes here; they may create, move or destroy canvases.
    SendWillRenderCanvases();
    // A snapshot: a canvas that leaves the list during the pass (disabled or destroyed by what a
    // rebuild sets off) is passed over, one that joins waits for the next frame.
    dynamic_array<Canvas*> canvases(m_Canvases);
    // The copy was made after the scripts ran, so canvases they have just added are already
    // rebuilt in this frame.
    for (Canvas* canvas : canvases)
        if (IsListed(canvas))
            canvas->UpdateBatches(false);
}

void InitializeCanvasManager()
{
    // A second call changes nothing, so the existing manager keeps its canvases and pending
    // renderers.
    if (gCanvasManager != nullptr)
        return;
    gCanvasManager = new CanvasManager();
    PlayerLoopCallbacks::Callback* slots = gPlayerLoopCallbacks.slots;
    slots[PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform] = &UpdateCanvasRectTransformHook;
    slots[PlayerLoopCallbacks::kPostLateUpdateUpdateCanvasRectTransform] = &UpdateCanvasRectTransformHook;
    slots[PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera] = &AlignCanvasRectTransformWithCameraHook;
    slots[PlayerLoopCallbacks::kUpdateCanvasesWillRender] = &WillRenderCanvasesHook;
    slots[PlayerLoopCallbacks::kEmitCanvasWorldGeometry] = &EmitWorldGeometryHook;
    slots[PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry] = &EmitScreenSpaceCamerasGeometryHook;
    // This callback takes a display number, unlike the parameterless ones above, so it is stored
    // through SetDisplay.
    gPlayerLoopCallbacks.SetDisplay(PlayerLoopCallbacks::kRenderCanvasOverlays, &RenderOverlaysHook);
    CallbackArray1<Camera&>& standalone = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    // The check keeps the callback from being registered twice, which would run it twice per
    // camera.
    if (!standalone.IsRegistered(&CanvasManager::EmitDataForCamera))
        standalone.Register(&CanvasManager::EmitDataForCamera);
}

void CleanupCanvasManager()
{
    // The callbacks are withdrawn before the manager is deleted, so the player loop has no way
    // into it afterwards. With no manager the deletion does nothing.
    PlayerLoopCallbacks::Callback* slots = gPlayerLoopCallbacks.slots;
    slots[PlayerLoopCallbacks::kEarlyUpdateUpdateCanvasRectTransform] = nullptr;
    slots[PlayerLoopCallbacks::kPostLateUpdateUpdateCanvasRectTransform] = nullptr;
    slots[PlayerLoopCallbacks::kUpdateCanvasesAlignWithCamera] = nullptr;
    slots[PlayerLoopCallbacks::kUpdateCanvasesWillRender] = nullptr;
    slots[PlayerLoopCallbacks::kEmitCanvasWorldGeometry] = nullptr;
    slots[PlayerLoopCallbacks::kEmitCanvasScreenSpaceCamerasGeometry] = nullptr;
    slots[PlayerLoopCallbacks::kRenderCanvasOverlays] = nullptr;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&CanvasManager::EmitDataForCamera);
    delete gCanvasManager;
    gCanvasManager = nullptr;
}

CanvasManager* GetCanvasManager()
{
    return gCanvasManager;
}
} // namespace UI
