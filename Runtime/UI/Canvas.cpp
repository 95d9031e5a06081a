/*
 * Canvases form a tree through Parent(), and setters and hierarchy messages set dirty bits that
 * UpdateBatches works off later. Render mode, camera and scale factor belong to the root of the
 * tree, while sorting and pixel-perfect come from the nearest canvas that overrides them.
 * UpdateBatchOrder walks the transforms to rebuild the instruction list, from which UpdateBatches
 * schedules the geometry jobs. A canvas is held by the CanvasManager or by its parent's nested
 * list, and a change of parent or override leaves the old holder before joining the new one.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ImmediateDestructionScope.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/UI/CanvasGeometry.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(Canvas)

namespace
{
// Hierarchy dirt rebuilds the instruction list, and instruction dirt rebuilds geometry from it.
// UpdateBatchOrder turns the first into the second.
const uint16_t kBothDirtyBits = kCanvasInstructionsDirty | kCanvasHierarchyDirty;
// The camera reference: not animated as a curve.
const TransferMetaFlags kCameraFieldFlags = (TransferMetaFlags)2048;
// Keeps the scale factor above zero, since UpdateCanvasRectTransform divides the screen size by
// it.
const float kMinScale = 0.0001f;


bool Approximately(const Vector2f& a, const Vector2f& b)
{
    for (int i = 0; i < 2; ++i)
    {
        const float x = i == 0 ? a.x : a.y;
        const float y = i == 0 ? b.x : b.y;
        // The tolerance grows with the values but has a floor: 0.00008 around 10, 0.001 around
        // 1000.
        const float tolerance = std::max(0.000001f * std::max(std::fabs(x), std::fabs(y)), 0.00008f);
        // Written as a negated less-than so that NaN counts as different and gets overwritten by
        // the caller.
        if (!(std::fabs(x - y) < tolerance))
            return false;
    }
    return true;
}

Canvas* CanvasOn(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    // The query matches the exact type, which is what makes the static cast valid.
    return static_cast<Canvas*>(gameObject->QueryComponentExactTypeImplementation(Canvas::GetClassIDStatic()));
}

CanvasRenderer* RendererOn(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<CanvasRenderer*>(
        gameObject->QueryComponentExactTypeImplementation(CanvasRenderer::GetClassIDStatic()));
}

void OnCanvasTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnCanvasHierarchyMessage(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

// Tells the renderers of the canvas's own subtree (not entering nested canvases) that their next
// transform change comes from the canvas.
void MarkRendererTransformsFromCanvas(Transform& node, const Canvas& canvas)
{
    GameObject* gameObject = node.GetGameObjectPtr();
    Canvas* owner = CanvasOn(gameObject);
    // The canvas's own object passes this test; the walk stops only at an object that carries
    // another canvas.
    if (owner != nullptr && owner != &canvas)
        return;
    if (CanvasRenderer* renderer = RendererOn(gameObject))
        renderer->SetNextTransformChangedTriggeredByCanvas();
    for (size_t i = 0; i < node.GetChildrenCount(); ++i)
        MarkRendererTransformsFromCanvas(node.GetChild(i), canvas);
}
} // namespace

Canvas* FindAncestorCanvas(GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformPtr()) : nullptr;
    // The search starts at the object itself, so an object with a canvas is its own answer.
    // Disabled canvases are found too, unlike a lookup by enabled state.
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
        if (Canvas* canvas = CanvasOn(t->GetGameObjectPtr()))
            return canvas;
    return nullptr;
}

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(kRenderModeWorldSpace),
      m_PlaneDistance(100.0f),
      m_PixelPerfect(0),
      m_ReceivesEvents(1),
      m_OverrideSorting(0),
      m_OverridePixelPerfect(0),
      m_SortingBucketNormalizedSize(0.0f),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_TargetDisplay(0),
      m_NestedOrder(0.0f),
      m_ScaleFactor(1.0f),
      m_ReferencePixelsPerUnit(100.0f),
      m_NestedCanvases(kMemGeometry),
      m_CachedSortingLayerValue(0),
      m_CachedMeshBoundsDirty(true),
      m_AppliedPlaneDistance(100.0f),
      m_AppliedPixelPerfect(false),
      m_AppliedOverrideSorting(false),
      m_AppliedSortingBucketNormalizedSize(0.0f)
{
}

Canvas::~Canvas()
{
    // A destroyed object's destructor may run on the batch-delete thread while the main thread
    // walks the manager's list and the canvases' users: MainThreadCleanup let go of them already.
    // Only a canvas whose clean-up never ran (its instance ID is still set) leaves them here.
    if (GetInstanceID() != 0)
    {
        // The users are told first, while the canvas is still intact and can be looked at.
        m_IntermediateUsers.Notify(kIntermediateNotifyAssetDeleted);
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(this);
    }
    DestroyCanvasData(m_Batches.fence, m_Data);
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The scale factor and the reference pixels per unit are not transferred, so loading leaves
    // them at their current values.
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kCameraFieldFlags);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
}

// ---- effective values ---------------------------------------------------------------------------

Canvas* Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    // Follows the canvas links and not the transforms, so the answer is only as fresh as the last
    // SyncTransformParent.
    while (canvas->Parent() != nullptr)
        canvas = canvas->Parent();
    return canvas;
}

const Canvas* Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Canvas* Canvas::GetOrderOverrideCanvas()
{
    Canvas* canvas = this;
    // Stops at the nearest canvas that overrides sorting, or at the root, whose own flag does not
    // matter.
    while (canvas->Parent() != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->Parent();
    return canvas;
}

const Canvas* Canvas::GetOrderOverrideCanvas() const
{
    return const_cast<Canvas*>(this)->GetOrderOverrideCanvas();
}

int Canvas::GetRenderMode() const
{
    const Canvas* root = GetRootCanvas();
    // Camera mode without a camera behaves as overlay. Code that sees camera mode from this method
    // can therefore use GetCamera without a null test, as UpdateCanvasRectTransform does.
    if (root->m_RenderMode == kRenderModeCamera && root->GetCamera() == nullptr)
        return kRenderModeScreenOverlay;
    return root->m_RenderMode;
}

Camera* Canvas::GetCamera() const
{
    const Canvas* root = GetRootCanvas();
    return root->m_Camera;
}

int Canvas::GetTargetDisplay() const
{
    return GetRootCanvas()->m_TargetDisplay;
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas()->m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

int Canvas::GetSortingOrder() const
{
    return GetOrderOverrideCanvas()->m_SortingOrder;
}

int Canvas::GetSortingLayerID() const
{
    return GetOrderOverrideCanvas()->m_SortingLayerID;
}

core::string Canvas::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    if (tags == nullptr)
        return core::string();
    const OstraStr name = tags->GetSortingLayerNameFromUniqueID(GetSortingLayerID());
    return core::string(name.c_str(), name.size());
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    // A nested canvas follows its parent until one in the chain overrides the setting; the root's
    // value is the last resort.
    while (canvas->Parent() != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->Parent();
    return canvas->m_PixelPerfect != 0;
}

float Canvas::GetSortingBucketNormalizedSize() const
{
    const float size = GetRootCanvas()->m_SortingBucketNormalizedSize;
    // A stored 0 means unset and reads as a tenth of the canvas.
    return size == 0.0f ? 0.1f : size;
}

// ---- setters ------------------------------------------------------------------------------------

void Canvas::SetRenderMode(int mode)
{
    if (Parent() != nullptr)
    {
        // The mode belongs to the tree, so a nested canvas passes the call to its root. SetCamera,
        // SetScaleFactor and SetReferencePixelsPerUnit do the same.
        GetRootCanvas()->SetRenderMode(mode);
        return;
    }
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    // The new mode is stored first because SetSortingLayerName takes its overlay branch by looking
    // at m_RenderMode.
    if (mode == kRenderModeScreenOverlay)
        SetSortingLayerName("Default");
    UpdateCanvasRectTransform(true);
}

void Canvas::SetCamera(Camera* camera)
{
    if (Parent() != nullptr)
    {
        GetRootCanvas()->SetCamera(camera);
        return;
    }
    // Compares instance IDs, with 0 for no camera, so the stored reference need not be resolved.
    if (m_Camera.GetInstanceID() == (camera != nullptr ? camera->GetInstanceID() : 0))
        return;
    m_Camera = PPtr<Camera>(camera);
    // In the other modes the camera is only remembered; it has no say in the rectangle.
    if (m_RenderMode == kRenderModeCamera)
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged();
    }
}

void Canvas::SetScaleFactor(float scale)
{
    if (Parent() != nullptr)
    {
        GetRootCanvas()->SetScaleFactor(scale);
        return;
    }
    // Tested before the maximum below, which would let NaN through and into the size division.
    if (std::isnan(scale))
        return;
    scale = std::max(scale, kMinScale);
    if (scale == m_ScaleFactor)
        return;
    m_ScaleFactor = scale;
    UpdateCanvasRectTransform(true);
    BroadcastDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    if (Parent() != nullptr)
    {
        GetRootCanvas()->SetReferencePixelsPerUnit(pixelsPerUnit);
        return;
    }
    // NaN compares unequal to everything, so it would be stored and broadcast again on each call.
    if (std::isnan(pixelsPerUnit))
        return;
    pixelsPerUnit = std::max(pixelsPerUnit, kMinScale);
    if (pixelsPerUnit == m_ReferencePixelsPerUnit)
        return;
    m_ReferencePixelsPerUnit = pixelsPerUnit;
    BroadcastDimensionsChanged();
}

void Canvas::ApplyPlaneDistance()
{
    // Records the value as handled, so AwakeFromLoad can tell a field changed by a transfer from
    // one changed by the setter.
    m_AppliedPlaneDistance = m_PlaneDistance;
    // A nested canvas only stores the distance, since the plane is placed for the root alone.
    if (Parent() == nullptr)
    {
        SortManagerList();
        SetDirty(kBothDirtyBits);
    }
}

void Canvas::SetPlaneDistance(float distance)
{
    if (distance == m_PlaneDistance)
        return;
    m_PlaneDistance = distance;
    ApplyPlaneDistance();
}

void Canvas::SetPixelPerfect(bool pixelPerfect)
{
    if (pixelPerfect == (m_PixelPerfect != 0))
        return;
    m_PixelPerfect = pixelPerfect ? 1 : 0;
    m_AppliedPixelPerfect = pixelPerfect;
    BroadcastDimensionsChanged();
}

void Canvas::SetOverrideSorting(bool value)
{
    // Has no effect on a root canvas, which has no parent's order to override.
    if (Parent() == nullptr || value == (m_OverrideSorting != 0))
        return;
    m_OverrideSorting = value ? 1 : 0;
    UpdateCanvasOverrideSorting();
}

void Canvas::SetSortingOrder(int order)
{
    // A nested canvas without an override takes its order from further up, so a value stored here
    // would not show.
    if (Parent() != nullptr && !m_OverrideSorting)
        return;
    // Stored in 16 bits: 40000 reads back as -25536.
    m_SortingOrder = (int16_t)(uint16_t)(order & 0xFFFF);
    // Overlay canvases are listed by order, so the manager's list has to be sorted again.
    if (GetRenderMode() == kRenderModeScreenOverlay)
        SortManagerList();
}

void Canvas::SetSortingLayerID(int id)
{
    // Tests the stored mode as well as the effective one, so a camera-mode root that still lacks
    // its camera may already be given a layer.
    if (GetRenderMode() == kRenderModeScreenOverlay && m_RenderMode == kRenderModeScreenOverlay)
        return;
    if (Parent() != nullptr && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManager();
    // An unknown layer becomes 0, and so does any layer when there is no tag manager.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

void Canvas::SetSortingLayerName(const core::string& name)
{
    TagManager* tags = GetTagManager();
    const int id = tags != nullptr ? (int)tags->GetSortingLayerUniqueIDFromName(OstraStr(name.c_str())) : 0;
    // Switching to overlay resets the layer even though overlay refuses layer changes.
    if (m_RenderMode == kRenderModeScreenOverlay && Parent() == nullptr)
    {
        // Writes the field directly, because SetSortingLayerID would refuse the change in overlay
        // mode.
        m_SortingLayerID = tags != nullptr && tags->IsSortingLayerUniqueIDValid(id) ? id : 0;
        RefreshSortingLayerValue();
        return;
    }
    SetSortingLayerID(id);
}

void Canvas::SetTargetDisplay(int display)
{
    if (Parent() != nullptr || GetRenderMode() != kRenderModeScreenOverlay)
        return;
    // Keeps the low 8 bits as a signed number: 3 stays 3, while 200 reads back as -56.
    m_TargetDisplay = (int8_t)(uint8_t)(display & 0xFF);
}

void Canvas::SetSortingBucketNormalizedSize(float size)
{
    if (Parent() != nullptr)
        return;
    // NaN is refused like an out-of-range value: it would reach the grid's cell size.
    size = std::isnan(size) ? 0.0f : std::min(std::max(size, 0.0f), 1.0f);
    if (size == m_SortingBucketNormalizedSize)
        return;
    m_SortingBucketNormalizedSize = size;
    // Marked as applied here, so that AwakeFromLoad does not treat the value as a new change.
    m_AppliedSortingBucketNormalizedSize = size;
    SetDirty(kBothDirtyBits);
}

void Canvas::RefreshSortingLayerValue()
{
    // The layer's sort value is cached because UpdateBatchOrder compares it many times in one
    // sort. It must be refreshed whenever the layer ID changes.
    TagManager* tags = GetTagManager();
    const int value = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID) : 0;
    m_CachedSortingLayerValue = (int16_t)value;
}

// ---- queries ------------------------------------------------------------------------------------

Rectf Canvas::GetPixelRect() const
{
    if (GetRenderMode() == kRenderModeCamera)
    {
        // Goes up parent by parent to the root, which holds the camera.
        if (Parent() != nullptr)
            return Parent()->GetPixelRect();
        if (Camera* camera = GetCamera())
            return camera->GetCameraRect(false);
    }
    const Vector2f size = GetScreenDisplaySize();
    return Rectf(0, 0, size.x, size.y);
}

float Canvas::CalculateCanvasAlpha() const
{
    // Alpha accumulates down the tree: the parent's result is the starting value for the groups
    // between the parent and this canvas.
    const float start = Parent() != nullptr ? Parent()->CalculateCanvasAlpha() : 1.0f;
    return CalculateNestedAlpha(GetTransform(), ComponentTransform(Parent()), start);
}

int Canvas::CalculateMinBucketSize() const
{
    RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return 120;
    const Vector2f size = rect->GetSizeDelta();
    // The longer side sets the cell. A 1920 x 1080 canvas with the default size of 0.1 gets cells
    // of 192.
    const double cell = (double)std::max(size.x, size.y) * GetSortingBucketNormalizedSize();
    // Bounded before the conversion: a NaN or huge size must not reach an integer cast.
    if (!(cell >= 1.0))
        return 1;
    if (cell >= 2147483647.0)
        return 2147483647;
    return (int)cell;
}

Matrix4x4f Canvas::GetRootWorldToLocalMatrix() const
{
    Transform* transform = GetRootCanvas()->GetTransform();
    // Identity when the root has no transform, so callers can multiply by it without a test.
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

// ---- the rect transform --------------------------------------------------------------------------

Transform* Canvas::GetTransform() const
{
    return ComponentTransform(this);
}

RectTransform* Canvas::GetRectTransform() const
{
    Transform* transform = GetTransform();
    // The class is checked before the cast, since an object may carry a plain Transform.
    if (transform == nullptr || transform->GetClassID() != RectTransform::GetClassIDStatic())
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

// The rectangle and hierarchy messages a canvas sends reach scripts, and the canvas goes on using
// itself, its transforms and its lists after them: scripts destroy only at the end of the frame.
void Canvas::UpdateCanvasRectTransform(bool align)
{
    const ImmediateDestructionRefusedScope refused;
    RectTransform* rect = GetRectTransform();
    const bool drives = Parent() == nullptr &&
                        (m_RenderMode == kRenderModeScreenOverlay || m_RenderMode == kRenderModeCamera);
    // World-space and nested canvases are not driven. The rectangle is released only if this
    // canvas drives it, so another driver is left in place.
    if (rect == nullptr || !drives)
    {
        if (rect != nullptr && rect->GetDrivenByObject() == this)
            rect->SetDrivenByObject(nullptr);
    }
    else
    {
        // Collects what the silent setters change, so that listeners get one message at the end
        // and not one for each property.
        int mask = 0;
        if (m_RenderMode == kRenderModeScreenOverlay)
        {
            Vector3f position = rect->GetLocalPosition();
            if (position.z != 0.0f)
            {
                position.z = 0.0f;
                rect->SetLocalPositionWithoutNotification(position);
                mask |= kPositionChanged;
            }
        }
        rect->SetDrivenByObject(this);
        // -1 sets every bit, marking all the properties as driven.
        rect->SetDrivenProperties(-1);
        // Each property is written only when it really differs, which avoids needless change
        // messages on every update.
        if (!Approximately(rect->GetAnchorMin(), Vector2f(0, 0)))
            rect->SetAnchorMin(Vector2f(0, 0));
        if (!Approximately(rect->GetAnchorMax(), Vector2f(0, 0)))
            rect->SetAnchorMax(Vector2f(0, 0));
        if (!Approximately(rect->GetPivot(), Vector2f(0.5f, 0.5f)))
            rect->SetPivot(Vector2f(0.5f, 0.5f));

        const int mode = GetRenderMode();
        float width = 0.0f;
        float height = 0.0f;
        float scale = m_ScaleFactor;
        if (mode == kRenderModeCamera)
        {
            Camera* camera = GetCamera();
            const Rectf pixels = camera->GetCameraRect(false);
            width = pixels.width;
            height = pixels.height;
            double pixelHeight = 1.0;
            // A camera rectangle without height would divide by zero; one unit per pixel is used
            // then.
            if (height != 0.0f)
            {
                // World height of the view at the plane. An orthographic size of 5 gives 10, and a
                // field of view of 90 degrees at distance 100 gives 200.
                const double viewHeight =
                    camera->GetOrthographic()
                        ? 2.0 * camera->GetOrthographicSize()
                        : 2.0 * m_PlaneDistance * std::tan((double)camera->GetFov() * 0.5 * 3.14159265358979323846 / 180.0);
                pixelHeight = viewHeight / height;
            }
            // With a view height of 10, 1000 pixels and a scale factor of 2, the scale is 0.02.
            // The canvas is then 500 units tall, and 500 * 0.02 is the view height of 10 again.
            scale = (float)(pixelHeight * m_ScaleFactor);
        }
        else
        {
            const Vector2f display = GetScreenDisplaySize();
            width = display.x;
            height = display.y;
        }
        // A larger scale factor makes the canvas smaller in its own units: 1920 x 1080 at factor 2
        // gives 960 x 540, drawn at scale 2.
        const Vector2f size(width / m_ScaleFactor, height / m_ScaleFactor);
        if (!(rect->GetSizeDelta() == size) && !Approximately(rect->GetSizeDelta(), size))
            rect->SetSizeDelta(size);
        const Vector3f localScale(scale, scale, mode == kRenderModeCamera ? scale : 1.0f);
        if (!(rect->GetLocalScale() == localScale))
        {
            rect->SetLocalScaleWithoutNotification(localScale);
            mask |= kScaleChanged;
        }
        if (mode == kRenderModeScreenOverlay)
        {
            // With the anchors at the corner and the pivot in the middle, half the display size
            // centres the canvas.
            const Vector2f anchored(width * 0.5f, height * 0.5f);
            if (!Approximately(rect->GetAnchoredPosition(), anchored))
                rect->SetAnchoredPosition(anchored);
            const Quaternionf identity = Quaternionf::identity();
            if (!(rect->GetLocalRotation() == identity))
            {
                rect->SetLocalRotationWithoutNotification(identity);
                mask |= kRotationChanged;
            }
        }
        else if (align)
            AlignWithCamera(mask);
        // Sent after every property is in place, so receivers see the final rectangle.
        if (mask != 0)
            rect->SendTransformChanged(mask);
    }
    // Runs for canvases that drive nothing too, because their nested canvases may still need
    // releasing from an earlier mode.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateCanvasRectTransform(true);
}

void Canvas::AlignWithCamera(int& mask)
{
    if (Parent() != nullptr || GetRenderMode() != kRenderModeCamera)
        return;
    Transform* transform = GetTransform();
    Camera* camera = GetCamera();
    Transform* cameraTransform = ComponentTransform(camera);
    // A camera on or below the canvas is not followed: moving the canvas would move the camera,
    // and the two would never settle.
    if (transform == nullptr || cameraTransform == nullptr || IsChildOrSameTransform(cameraTransform, transform))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    // The plane lies along the camera's forward axis. With no rotation, a camera at z = -10 and a
    // distance of 100 put the canvas at z = 90.
    const Vector3f position =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    if (!(transform->GetPosition() == position))
    {
        transform->SetPositionWithoutNotification(position);
        mask |= kPositionChanged;
    }
    if (!(transform->GetRotation() == rotation))
    {
        transform->SetRotationWithoutNotification(rotation);
        mask |= kRotationChanged;
    }
}

void Canvas::AlignCanvasRectTransformWithCamera()
{
    const ImmediateDestructionRefusedScope refused;
    int mask = 0;
    AlignWithCamera(mask);
    // A non-zero mask means AlignWithCamera got past its own transform check, so the transform is
    // not null here.
    if (mask != 0)
        GetTransform()->SendTransformChanged(mask);
}

// ---- hierarchy ----------------------------------------------------------------------------------

bool Canvas::IsActiveAndEnabled() const
{
    return IsActive() && GetEnabled();
}

void Canvas::BroadcastDimensionsChanged()
{
    if (Transform* transform = GetTransform())
    {
        const ImmediateDestructionRefusedScope refused;
        MessageData data;
        transform->BroadcastMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

void Canvas::BroadcastHierarchyChanged()
{
    if (Transform* transform = GetTransform())
    {
        const ImmediateDestructionRefusedScope refused;
        MessageData data;
        transform->BroadcastMessageAny(kCanvasHierarchyChanged, data);
    }
}

void Canvas::UpdateCanvasInvMatrix()
{
    // Cached for the jobs' data, so it goes stale whenever the root moves. Both bits are set
    // because each instruction matrix is built from it.
    m_Data.rootWorldToLocal = GetRootWorldToLocalMatrix();
    SetDirty(kBothDirtyBits);
}

void Canvas::SetCachedMeshBoundsDirty()
{
    // The bounds of a canvas take in those of its nested canvases, so the mark goes all the way
    // up.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->Parent())
        canvas->m_CachedMeshBoundsDirty = true;
}

void Canvas::AddNestedCanvas(Canvas& canvas)
{
    // The list holds each canvas once, so joining twice, as AddToManager may do, does not draw it
    // twice.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(&canvas);
    SetDirty(kCanvasHierarchyDirty);
}

void Canvas::RemoveNestedCanvas(Canvas& canvas)
{
    Canvas** found = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &canvas);
    if (found == m_NestedCanvases.end())
        return;
    // The list does not own its canvases; erasing only drops the pointer.
    m_NestedCanvases.erase(found);
    SetDirty(kCanvasHierarchyDirty);
}

void Canvas::MarkAllNestedCanvasesDirty()
{
    SetDirty(kCanvasHierarchyDirty);
    for (Canvas* nested : m_NestedCanvases)
        nested->MarkAllNestedCanvasesDirty();
}

void Canvas::SyncTransformParent()
{
    Canvas* found = nullptr;
    Transform* transform = GetTransform();
    // The search begins at the parent, since a canvas cannot be nested in itself.
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
    {
        Canvas* candidate = CanvasOn(t->GetGameObjectPtr());
        if (candidate != nullptr && (t->GetGameObjectPtr()->IsActive() || candidate->IsActiveAndEnabled()))
        {
            found = candidate;
            break;
        }
    }
    if (found == Parent())
        return;
    // Marks the old ancestors while the link to them still exists; after SetParent they could no
    // longer be reached.
    if (Parent() != nullptr)
        SetCachedMeshBoundsDirty();
    if (found != nullptr)
        found->SetCachedMeshBoundsDirty();
    // Must run with the old parent still set. After SetParent, the canvas would be looked up in
    // the new parent's list and its pointer would stay behind in the old one.
    LeaveManager(IsListedByManager());
    SetParent(found);
    JoinManager();
    // The root may have changed with the parent, and the cached matrix belongs to the root.
    UpdateCanvasInvMatrix();
}

void Canvas::JoinManager()
{
    // A canvas that the manager does not list always has a parent, so the pointer is used without
    // a test.
    if (!IsListedByManager())
        Parent()->AddNestedCanvas(*this);
    else if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
}

void Canvas::LeaveManager(bool listed)
{
    CanvasManager* manager = GetCanvasManager();
    // The caller says where the canvas sits now, because the override flag may already hold its
    // new value.
    if (listed)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(this);
        return;
    }
    if (Parent() != nullptr)
        Parent()->RemoveNestedCanvas(*this);
    if (manager != nullptr)
        manager->RemoveAllDirtyRenderers(this);
}

void Canvas::SortManagerList()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortList();
}

void Canvas::UpdateCanvasOverrideSorting()
{
    // Noted before the messages below go out, so the change is not applied a second time by
    // AwakeFromLoad.
    m_AppliedOverrideSorting = m_OverrideSorting != 0;
    if (Parent() != nullptr)
    {
        // It sits where the previous setting put it.
        LeaveManager(!m_OverrideSorting);
        JoinManager();
    }
    BroadcastHierarchyChanged();
    UpdateCanvasInvMatrix();
}

void Canvas::AppendNestedInstruction(Canvas& nested)
{
    UIInstruction instruction;
    instruction.isNestedCanvas = 1;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    MinMaxAABB local;
    // The rectangle's two corners give flat bounds at z = 0. With a plain transform the bounds
    // stay empty and only the matrix is filled in.
    if (RectTransform* rect = nested.GetRectTransform())
    {
        localToWorld = rect->GetLocalToWorldMatrix();
        const Rectf& r = rect->GetRect();
        local.Encapsulate(Vector3f(r.x, r.y, 0));
        local.Encapsulate(Vector3f(r.x + r.width, r.y + r.height, 0));
    }
    else if (Transform* transform = nested.GetTransform())
        localToWorld = transform->GetLocalToWorldMatrix();
    // Goes from the nested canvas's space to world and then to root space, the space its
    // neighbours' boxes are sorted in.
    MultiplyMatrices3x4(m_Data.rootWorldToLocal, localToWorld, instruction.canvasTransform);
    instruction.localBounds = local;
    MinMaxAABB box;
    if (local.IsValid())
        TransformAABBSlow(AABB(local), instruction.canvasTransform, box);
    // Empty bounds become a zero box, so that no inverted extents reach the sort.
    instruction.sortBox = box.IsValid() ? VectorizedBox::FromMinMax(box.m_Min.x, box.m_Min.y, box.m_Max.x, box.m_Max.y)
                                        : VectorizedBox::FromMinMax(0, 0, 0, 0);
    // Nested instructions get no handle, which is how AssignEventIndexes finds the gaps they
    // leave.
    m_Data.instructions.push_back(instruction);
}

void Canvas::CollectInstructions(Transform& node, int& nestedCounter)
{
    GameObject* gameObject = node.GetGameObjectPtr();
    CanvasRenderer* renderer = RendererOn(gameObject);
    // The owner is the nearest canvas at or above the object, so every renderer belongs to exactly
    // one canvas.
    Canvas* owner = FindAncestorCanvas(gameObject);
    const bool ours = owner == this;
    if (renderer != nullptr && ours)
        renderer->AttachToCanvas(m_Batches.fence, this, m_Data, kMainInstruction);
    else if (renderer != nullptr && owner != nullptr)
    {
        Canvas* nested = owner;
        // Climbs to the canvas directly below this one, since a renderer may sit several canvases
        // deep.
        while (nested->Parent() != nullptr && nested->Parent() != this)
            nested = nested->Parent();
        // An order of -1 means not placed yet, so a nested canvas adds one instruction however
        // many of its renderers are met. Canvases missing from the nested list, such as those that
        // override sorting, add none.
        if (nested->Parent() == this && nested->m_NestedOrder == -1.0f &&
            std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), nested) != m_NestedCanvases.end())
        {
            AppendNestedInstruction(*nested);
            nested->m_NestedOrder = (float)nestedCounter++;
        }
    }
    // A renderer of another canvas ends the descent, as that canvas collects its own children.
    // Objects without a renderer are walked through.
    if (renderer == nullptr || ours)
        for (size_t i = 0; i < node.GetChildrenCount(); ++i)
            CollectInstructions(node.GetChild(i), nestedCounter);
    // The pop instruction follows all the children, so it closes what the main instruction opened
    // around them.
    if (renderer != nullptr && ours && renderer->GetHasPopInstruction())
        renderer->AttachToCanvas(m_Batches.fence, this, m_Data, kPopInstruction);
}

void Canvas::UpdateBatches(bool updateRect)
{
    // Jobs from the previous update may still read the instructions, so they have to finish before
    // anything below changes them.
    SyncFence(m_Batches.fence);
    if (updateRect)
        UpdateCanvasRectTransform(true);
    const float alpha = CalculateCanvasAlpha();
    // Comes before the instruction test below, because rebuilding the order sets that very bit.
    UpdateBatchOrder();
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateDirtyRenderers(m_Batches.fence, this);
    if ((m_Data.dirtyFlags & kCanvasInstructionsDirty) != 0)
    {
        CanvasJobData job;
        job.cullEmptyBoxes = GetRenderMode() != kRenderModeWorldSpace ? 1 : 0;
        job.sortingGridNormalizedSize = GetSortingBucketNormalizedSize();
        job.minCellSize = CalculateMinBucketSize();
        // A canvas with an alpha of 0 schedules no instructions, but its dirty bit is still
        // cleared.
        const uint32_t count = alpha > 0.0f ? (uint32_t)m_Data.instructions.size() : 0u;
        ScheduleUIJobsForInstructions(m_Batches, count, m_Data.instructions.data(), alpha,
                                      (uint32_t)std::max(m_Data.potentialVertexCount, 0),
                                      (uint32_t)std::max(m_Data.potentialIndexCount, 0), job);
        m_Data.dirtyFlags = (uint16_t)(m_Data.dirtyFlags & ~kCanvasInstructionsDirty);
        SetCachedMeshBoundsDirty();
    }
    // Nested canvases follow their parent, in the order that UpdateBatchOrder has just given the
    // list.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateBatches(updateRect);
}

void Canvas::UpdateBatchOrder()
{
    if ((m_Data.dirtyFlags & kCanvasHierarchyDirty) == 0)
        return;
    ClearCanvasData(m_Batches.fence, m_Data);
    // Resets the placement marks, so CollectInstructions can tell which nested canvases it has
    // already met.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrder = -1.0f;
    int nestedCounter = 0;
    if (Transform* transform = GetTransform())
        CollectInstructions(*transform, nestedCounter);
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [](const Canvas* a, const Canvas* b) {
        // Canvases in one list share a root and therefore a render mode, so testing one of the two
        // is enough.
        if (a->GetRenderMode() != kRenderModeScreenOverlay && a->m_CachedSortingLayerValue != b->m_CachedSortingLayerValue)
            return a->m_CachedSortingLayerValue < b->m_CachedSortingLayerValue;
        if (a->GetSortingOrder() != b->GetSortingOrder())
            return a->GetSortingOrder() < b->GetSortingOrder();
        // Decides ties by the order met in the hierarchy. Canvases that were never met keep -1 and
        // go last.
        return a->m_NestedOrder != -1.0f && (b->m_NestedOrder == -1.0f || a->m_NestedOrder < b->m_NestedOrder);
    });
    UpdateEventIndexes();
    // Clears the hierarchy bit and sets the instruction bit in one step, since a new list always
    // needs new geometry.
    m_Data.dirtyFlags = (uint16_t)((m_Data.dirtyFlags & ~kCanvasHierarchyDirty) | kCanvasInstructionsDirty);
}

void Canvas::AssignEventIndexes(int& counter)
{
    size_t nextNested = 0;
    for (size_t step = 0; step < m_Data.handles.size(); ++step)
    {
        // The loop below spots a nested canvas by the gap in the indices. With instructions
        // renderer, nested, renderer, the second handle has step 1 and index 2; as 2 > 1 + 0, the
        // nested canvas is numbered first, and the renderer comes after it.
        CanvasHandle* handle = m_Data.handles[step];
        // A nested canvas's instruction (no handle) sits before this handle's instruction.
        while (handle != nullptr && handle->instructionIndex > (int32_t)step + (int32_t)nextNested &&
               nextNested < m_NestedCanvases.size())
            m_NestedCanvases[nextNested++]->AssignEventIndexes(counter);
        if (handle != nullptr)
            handle->eventIndex = counter++;
    }
    // Nested canvases left over come after the last handle, so they take the highest numbers.
    for (; nextNested < m_NestedCanvases.size(); ++nextNested)
        m_NestedCanvases[nextNested]->AssignEventIndexes(counter);
}

void Canvas::UpdateEventIndexes()
{
    int counter = 0;
    // Starts from the canvas that sets the order, so that one running count covers everything
    // drawn in its sequence.
    GetOrderOverrideCanvas()->AssignEventIndexes(counter);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Canvas::AddToManager()
{
    // A parent found here already placed the canvas; otherwise it joins where it sits.
    SyncTransformParent();
    JoinManager();
    BroadcastHierarchyChanged();
    UpdateCanvasInvMatrix();
    // The parent's instruction list has to take in the new canvas even if the parent has not
    // changed otherwise.
    if (Parent() != nullptr)
        Parent()->SetDirty(kBothDirtyBits);
}

void Canvas::RemoveFromManager()
{
    // Leaving needs the parent link, and the message goes out before that link is cut by
    // SetParent.
    LeaveManager(IsListedByManager());
    BroadcastHierarchyChanged();
    SetParent(nullptr);
    // Comes last, when nothing lists the canvas any more and no update can refill the data.
    DestroyCanvasData(m_Batches.fence, m_Data);
}

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetDirty(kBothDirtyBits);
    if (IsActiveAndEnabled() && (mode & (1 | 4)) != 0)
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged();
    }
    if ((mode & (1 | 4 | 8)) != 0)
        RefreshSortingLayerValue();
    if ((mode & 16) != 0)
    {
        // A transfer writes the fields without the setters. Each one is compared with its applied
        // copy, and only those that differ run the work their setter would have done.
        if (m_PlaneDistance != m_AppliedPlaneDistance)
            ApplyPlaneDistance();
        if ((m_PixelPerfect != 0) != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect != 0;
            BroadcastDimensionsChanged();
        }
        if ((m_OverrideSorting != 0) != m_AppliedOverrideSorting)
            UpdateCanvasOverrideSorting();
        const float size = std::isnan(m_SortingBucketNormalizedSize)
                               ? 0.0f
                               : std::min(std::max(m_SortingBucketNormalizedSize, 0.0f), 1.0f);
        // The clamped size is compared, so a stored 1.5 counts as 1 and brings no rebuild if 1 was
        // already applied.
        if (size != m_AppliedSortingBucketNormalizedSize)
        {
            m_SortingBucketNormalizedSize = size;
            m_AppliedSortingBucketNormalizedSize = size;
            SetDirty(kBothDirtyBits);
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    if (std::isnan(m_SortingBucketNormalizedSize))
        m_SortingBucketNormalizedSize = 0.0f;
    if (Parent() != nullptr && IsActiveAndEnabled())
    {
        const bool nested = std::find(Parent()->m_NestedCanvases.begin(), Parent()->m_NestedCanvases.end(),
                                      this) != Parent()->m_NestedCanvases.end();
        // True when the canvas sits with the wrong holder: in the parent's list despite
        // overriding, or missing from it without an override. The actual position is passed on,
        // since the flag does not describe it.
        if (nested == (m_OverrideSorting != 0))
        {
            LeaveManager(!nested);
            JoinManager();
        }
    }
    if (GetRenderMode() == kRenderModeScreenOverlay)
        SortManagerList();
    GameObject* gameObject = GetGameObjectPtr();
    // The missing component is added here because the canvas sizes itself through a RectTransform.
    if (gameObject != nullptr && GetRectTransform() == nullptr)
        AddComponent(*gameObject, "RectTransform", nullptr);
    SetDirty(kBothDirtyBits);
}

Canvas* CanvasReference::Get() const
{
    // The stored pointer is only compared and never followed until the ID confirms it. A new
    // canvas at the same address has another ID and is not mistaken for the old one.
    if (m_Canvas == nullptr || Object::IDToPointer(m_InstanceID) != m_Canvas)
        return nullptr;
    return m_Canvas;
}

void CanvasReference::Set(Canvas* canvas)
{
    m_Canvas = canvas;
    m_InstanceID = canvas != nullptr ? canvas->GetInstanceID() : 0;
}

void Canvas::MainThreadCleanup()
{
    // Nothing keeps a pointer to a canvas that is going.
    m_IntermediateUsers.Notify(kIntermediateNotifyAssetDeleted);
    // The parent's list and the manager hold plain pointers, so both must let go before the canvas
    // is freed.
    if (Canvas* parent = Parent())
        parent->RemoveNestedCanvas(*this);
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveCanvas(this);
    m_NestedCanvases.clear();
    ClearCanvasData(m_Batches.fence, m_Data);
    // The device buffers are released here, which leaves only the remaining canvas data to the
    // destructor.
    m_Batches.Destroy();
    Super::MainThreadCleanup();
}

void Canvas::UnloadFromGfxDevice()
{
    m_Batches.Destroy();
    // The geometry went with the buffers, so the next update has to build all of it again.
    SetDirty(kBothDirtyBits);
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsActiveAndEnabled())
        return;
    // The parent is settled first, because both the sibling check and the matrix update below
    // depend on it.
    if (mask & kParentingChanged)
        SyncTransformParent();
    // A new sibling order changes where the parent draws this canvas, though not the canvas's own
    // instructions.
    if ((mask & kSiblingOrderChanged) && Parent() != nullptr)
        Parent()->SetDirty(kCanvasHierarchyDirty);
    if (Transform* transform = GetTransform())
        MarkRendererTransformsFromCanvas(*transform, *this);
    UpdateCanvasInvMatrix();
}

void Canvas::OnCanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllCanvasesDirty();
    // A canvas the manager does not list yet (still being enabled) marks its own tree.
    GetRootCanvas()->MarkAllNestedCanvasesDirty();
    if (IsActiveAndEnabled())
        SyncTransformParent();
}

void Canvas::UnloadAllFromGfxDevice()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    // Finds canvases by type and not through the manager, so nested and inactive ones lose their
    // buffers too.
    Object::FindObjectsOfType(Canvas::GetClassIDStatic(), canvases);
    for (Object* canvas : canvases)
        static_cast<Canvas*>(canvas)->UnloadFromGfxDevice();
}

void Canvas::InitializeClass()
{
    // A device reset loses the canvases' vertex and index buffers: every canvas rebuilds.
    InitializeCanvasManager();
    CallbackArray& resets = GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks;
    // The check keeps a repeated class initialisation from registering the callback twice.
    if (!resets.IsRegistered(&Canvas::UnloadAllFromGfxDevice))
        resets.Register(&Canvas::UnloadAllFromGfxDevice);
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnCanvasTransformChangedMessage, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kCanvasHierarchyChanged, &OnCanvasHierarchyMessage,
                                       kMessageParameterNone);
}
void Canvas::CleanupClass()
{
    // Unregistered before the manager goes, so a device reset can no longer call into canvases
    // during shutdown.
    GfxDevice::ResetGfxDeviceDynamicResourcesCallbacks.Unregister(&Canvas::UnloadAllFromGfxDevice);
    CleanupCanvasManager();
}
} // namespace UI

void RegisterClass_Canvas()
{
    using UI::Canvas;
    RegisterInitializeClassCallback(Canvas::GetClassIDStatic(), &Canvas::RegisterClass, &Canvas::InitializeClass,
                                    nullptr, &Canvas::CleanupClass);
}
