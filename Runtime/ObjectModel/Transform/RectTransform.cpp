/*
 * Lays out a rectangle inside the parent's rectangle and keeps two results in step with it: the
 * transform's local position and a cached rectangle measured from the pivot. Setters change one
 * layout value and start a pass that recalculates this rectangle, then those of child rect
 * transforms as long as rectangles keep changing. The reverse path listens for position changes
 * made from outside and folds them back into the anchored position. A small binding object lets
 * animation drive the one coordinate the layout leaves alone, local z.
 */
#include "Runtime/ObjectModel/Transform/RectTransform.h"

#include "Runtime/ObjectModel/Managers/ManagerContext.h"

#include <string.h>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/ImmediateDestructionScope.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace UI
{
namespace
{
struct Vector2Field
{
    Vector2f& v;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};

enum
{
    kVector2MetaFlags = 0x200000,
};

const RectTransformSpriteFunctions* gSpriteFunctions = nullptr;
RectTransformReapplyDrivenFunction gReapplyDrivenFunction = nullptr;

// The tolerance is relative for large values and has a fixed floor for small ones. The two meet at
// magnitude 80: at 100 the limit is 0.0001, at 10 it is the floor of 0.00008. A NaN on either side
// never compares equal.
bool ApproximatelyEqual(float a, float b)
{
    float fa = std::fabs(a), fb = std::fabs(b);
    float scale = 0.000001f * (fa > fb ? fa : fb);
    return std::fabs(a - b) < (scale > 0.00008f ? scale : 0.00008f);
}

// Tests the exact class ID rather than derivation, and accepts null. A plain Transform gives null,
// which callers treat as having no rectangle.
RectTransform* AsRectTransform(Transform* t)
{
    return t != nullptr && t->GetClassID() == RectTransform::kClassID ? static_cast<RectTransform*>(t) : nullptr;
}

void OnTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data.GetInt());
}

// The rectangle pass goes on over the parent's other children and up the tree after each send.
void SendDimensionsChange(Transform& t)
{
    // The loops that call this still hold references to transforms and positions in child lists,
    // so a receiver must not destroy an object on the spot while the message runs.
    const ImmediateDestructionRefusedScope refused;
    t.SendMessage(kOnRectTransformDimensionsChange);
}
} // namespace

void SetRectTransformSpriteFunctions(const RectTransformSpriteFunctions* functions)
{
    gSpriteFunctions = functions;
}

const RectTransformSpriteFunctions* GetRectTransformSpriteFunctions()
{
    return gSpriteFunctions;
}

void SetRectTransformReapplyDrivenFunction(RectTransformReapplyDrivenFunction function)
{
    gReapplyDrivenFunction = function;
}

RectTransformReapplyDrivenFunction GetRectTransformReapplyDrivenFunction()
{
    return gReapplyDrivenFunction;
}

bool CompareApproximatelyUI(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual(a.x, b.x) && ApproximatelyEqual(a.y, b.y);
}

// The cached rectangle starts empty but marked dirty, so the first GetRect calculates it instead
// of returning zeros.
RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Rect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0, 0), m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f), m_RectDirty(true)
{
}

RectTransform::~RectTransform() {}

Rectf RectTransform::CalculateRectInParentSpace()
{
    Rectf parent(0, 0, 0, 0);
    if (RectTransform* p = AsRectTransform(GetParent()))
        parent = p->GetRect();
    float minX = parent.x + parent.width * m_AnchorMin.x;
    float maxX = parent.x + parent.width * m_AnchorMax.x;
    float minY = parent.y + parent.height * m_AnchorMin.y;
    float maxY = parent.y + parent.height * m_AnchorMax.y;
    float sizeX = maxX - minX + m_SizeDelta.x;
    float sizeY = maxY - minY + m_SizeDelta.y;
    // The offset uses the size delta times the pivot, not the full size. The size delta therefore
    // cancels out of the pivot's place, which is the pivot-weighted point between the anchors plus
    // the anchored position; resizing leaves the pivot where it is.
    return Rectf(minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y, sizeX, sizeY);
}

Vector3f RectTransform::CalculateLocalPosition()
{
    Rectf r = CalculateRectInParentSpace();
    // The layout yields only x and y. Depth is carried over from the hierarchy record, or from the
    // serialized value while there is no record.
    float z = GetHierarchyInternal() != nullptr ? GetLocalPosition().z : GetSerializedLocalPosition().z;
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, z);
}

// Recalculates the layout, writes the local position if it differs and replaces the cached
// rectangle if it differs. The result tells the caller which of the two changed. The cached
// rectangle is relative to the pivot, so changing just the anchored position reports
// kPositionUpdated alone and child rectangles need no new pass.
int RectTransform::UpdateCachedRect(bool notify)
{
    Rectf r = CalculateRectInParentSpace();
    bool placed = GetHierarchyInternal() != nullptr;
    Vector3f old = placed ? GetLocalPosition() : GetSerializedLocalPosition();
    Vector3f pos(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, old.z);
    int result = 0;
    if (!(pos.x == old.x && pos.y == old.y && pos.z == old.z))
    {
        if (placed)
        {
            SetLocalT(GetTransformAccess(), pos);
            // kLayoutChange marks the move as the layout's own. OnTransformChanged ignores such
            // moves; otherwise it would derive the anchored position again from a position that
            // was itself derived from it.
            if (notify)
                SendTransformChanged(kLayoutChange | kPositionChanged);
        }
        else
            SetSerializedLocalValues(pos, GetSerializedLocalRotation(), GetSerializedLocalScale());
        result |= kPositionUpdated;
    }
    Rectf candidate(r.x - pos.x, r.y - pos.y, r.width, r.height);
    m_RectDirty = false;
    if (candidate == m_Rect)
        return result;
    m_Rect = candidate;
    return result | kRectUpdated;
}

const Rectf& RectTransform::GetRect()
{
    // A read can therefore write the local position and send messages, when it is the first one
    // after construction.
    if (m_RectDirty)
        UpdateCachedRect(true);
    return m_Rect;
}

// Children depend on this rectangle alone, so the pass ends here if it stayed the same. The
// subtree is updated before this object's message goes out, so its listeners find the children
// already laid out.
void RectTransform::DirtyRect(bool notify)
{
    if ((UpdateCachedRect(notify) & kRectUpdated) == 0)
        return;
    DirtyRectRecurse(*this, notify);
    if (notify)
        SendDimensionsChange(*this);
}

void RectTransform::DirtyRectRecurse(Transform& transform, bool notify)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        // A child that is not a rect transform ends the descent: rect transforms below it are laid
        // out against an empty rectangle, which this change does not affect.
        RectTransform* child = AsRectTransform(&transform.GetChild(i));
        if (child == nullptr)
            continue;
        // A child whose rectangle stayed the same, such as one of fixed size with both anchors
        // together, cuts off its whole subtree even if it moved.
        if ((child->UpdateCachedRect(true) & kRectUpdated) == 0)
            continue;
        DirtyRectRecurse(*child, notify);
        if (notify)
            SendDimensionsChange(*child);
    }
}

// Shared by the five setters. A difference within the tolerance is dropped without a write: 100 to
// 100.00005 changes nothing, as the limit there is about 0.0001.
bool RectTransform::SetVectorProperty(Vector2f& field, const Vector2f& value)
{
    if (CompareApproximatelyUI(field, value))
        return false;
    field = value;
    DirtyRect(true);
    return true;
}

void RectTransform::SetAnchorMin(const Vector2f& v) { SetVectorProperty(m_AnchorMin, v); }
void RectTransform::SetAnchorMax(const Vector2f& v) { SetVectorProperty(m_AnchorMax, v); }
void RectTransform::SetAnchoredPosition(const Vector2f& v) { SetVectorProperty(m_AnchoredPosition, v); }
void RectTransform::SetSizeDelta(const Vector2f& v) { SetVectorProperty(m_SizeDelta, v); }
void RectTransform::SetPivot(const Vector2f& v) { SetVectorProperty(m_Pivot, v); }

// Corners run from the minimum corner along the left side to the maximum y, then across and back
// down. They are relative to the pivot, which is the local origin.
void RectTransform::GetLocalCorners(Vector3f (&corners)[4])
{
    const Rectf& r = GetRect();
    corners[0] = Vector3f(r.x, r.y, 0);
    corners[1] = Vector3f(r.x, r.y + r.height, 0);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0);
    corners[3] = Vector3f(r.x + r.width, r.y, 0);
}

void RectTransform::GetWorldCorners(Vector3f (&corners)[4])
{
    GetLocalCorners(corners);
    for (Vector3f& c : corners)
        c = TransformPoint(c);
}

void RectTransform::GetWorldSpace(Vector3f& position, Rectf& rect)
{
    rect = GetRect();
    position = GetPosition();
}

// Restores a rectangle taken with GetWorldSpace, typically after the parent changed. The first
// refresh measures what the current size delta gives under the new parent, and the difference
// corrects it: with anchors 0 and 1, size delta -20 and a new parent 300 wide, the width is 280;
// to get back to 180 the size delta becomes -120.
void RectTransform::SetWorldSpace(Vector3f& position, Rectf& rect, bool notify)
{
    UpdateCachedRect(notify);
    m_SizeDelta.x += rect.width - m_Rect.width;
    m_SizeDelta.y += rect.height - m_Rect.height;
    UpdateCachedRect(notify);
    Vector3f d = position - GetPosition();
    Transform* parent = GetParent();
    Matrix4x4f m = parent != nullptr ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The world offset is turned into the anchored position's space with the matrix's 3x3 part
    // alone. It is a difference of two points, so translation must not be applied.
    m_AnchoredPosition.x += m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    m_AnchoredPosition.y += m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    DirtyRect(notify);
}

void RectTransform::OnTransformChanged(int mask)
{
    // A new parent means a new parent rectangle, so the stored anchors are laid out afresh instead
    // of being adjusted to the position.
    if (mask & kParentingChanged)
    {
        DirtyRect(true);
        return;
    }
    if ((mask & kPositionChanged) == 0 || (mask & (kLayoutChange | kSiblingOrderChanged)) != 0)
        return;
    Rectf r = CalculateRectInParentSpace();
    Vector3f l = GetLocalPosition();
    // Moves the anchored position by the distance between the actual local position and the one
    // the layout would give. If the layout puts the pivot at x 0 and the position was set to 30,
    // the anchored x grows by 30.
    Vector2f candidate(m_AnchoredPosition.x + (l.x - (r.x + r.width * m_Pivot.x)),
                       m_AnchoredPosition.y + (l.y - (r.y + r.height * m_Pivot.y)));
    if (CompareApproximatelyUI(candidate, m_AnchoredPosition))
        return;
    m_AnchoredPosition = candidate;
    DirtyRect(true);
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The base call comes first because it creates the hierarchy record that the layout writes to.
    // Any of the mode bits 0x1, 0x4 and 0x8 keeps this object's own messages of the pass back.
    DirtyRect((mode & (0x1 | 0x4 | 0x8)) == 0);
    SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(DeactivateOperation operation)
{
    if (operation == 1)
    {
        MessageData empty;
        BroadcastMessageAny(kOnRectTransformRemoved, empty);
    }
    SendReapplyDrivenProperties();
}

// Driven properties are re-applied by script code, once the script manager exists.
void RectTransform::SendReapplyDrivenProperties()
{
    const int kScriptManagerSlot = 5;
    if (gReapplyDrivenFunction != nullptr && GetManagerPtrFromContext(kScriptManagerSlot) != nullptr)
        gReapplyDrivenFunction(*this);
}

// Sized (and pivoted) to the sprite of a sprite renderer on the same game object.
void RectTransform::SmartReset()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || gSpriteFunctions == nullptr)
        return;
    Ostra::Component* renderer = go->QueryComponentExactTypeImplementation(kClassID_SpriteRenderer);
    if (renderer == nullptr)
        return;
    Object* sprite = gSpriteFunctions->getSprite(*renderer);
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    // Sizes are converted from pixels to units: a 200 by 100 sprite at 100 pixels per unit gives a
    // size delta of 2 by 1.
    Rectf rect = gSpriteFunctions->getSpriteRect(*sprite);
    float pixelsToUnits = gSpriteFunctions->getPixelsToUnits(*sprite);
    Vector2f size(rect.width / pixelsToUnits, rect.height / pixelsToUnits);
    SetSizeDelta(size);
    // The pivot below is divided by the size, so a sprite without area keeps the old pivot.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    AABB bounds = gSpriteFunctions->getSpriteBounds(*sprite, Vector2f(0, 0), false, false);
    Vector3f minimum = bounds.GetCenter() - bounds.GetExtent();
    // The pivot is where the sprite's origin lies within its bounds, as a fraction. A minimum of
    // (-1, -0.25) and a size of (2, 1) give (0.5, 0.25).
    Vector2f pivot(-minimum.x / size.x, -minimum.y / size.y);
    SetVectorProperty(m_Pivot, pivot);
}

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    // Transform's Transfer template lives in its own .cpp: reach it through its redirect.
    Super::VirtualRedirectTransfer(transfer);
    Vector2Field anchorMin{m_AnchorMin}, anchorMax{m_AnchorMax}, anchored{m_AnchoredPosition}, size{m_SizeDelta},
        pivot{m_Pivot};
    transfer.Transfer(anchorMin, "m_AnchorMin", (TransferMetaFlags)kVector2MetaFlags);
    transfer.Transfer(anchorMax, "m_AnchorMax", (TransferMetaFlags)kVector2MetaFlags);
    transfer.Transfer(anchored, "m_AnchoredPosition", (TransferMetaFlags)kVector2MetaFlags);
    transfer.Transfer(size, "m_SizeDelta", (TransferMetaFlags)kVector2MetaFlags);
    transfer.Transfer(pivot, "m_Pivot", (TransferMetaFlags)kVector2MetaFlags);
}

void RectTransform::InitializeClass()
{
    // Data stored under the name m_Position is read into m_AnchoredPosition.
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedHandler, kMessageParameterInt);
    InitializeRectTransformAnimationBindingInterface();
}

void RectTransform::CleanupClass()
{
    CleanupRectTransformAnimationBindingInterface();
}

// x and y are left out because the layout overwrites them; they follow from the anchored position.
const char* const kRectTransformSerializedPropertyPath = "m_LocalPosition.z";

namespace
{
RectTransformPropertyBinding* gPropertyBinding = nullptr;

uint32_t BoundPathHash()
{
    const char* path = kRectTransformSerializedPropertyPath;
    return CRCDone(CRCFeed(CRCBegin(), path, strlen(path)));
}
} // namespace

float RectTransformPropertyBinding::GetFloatValue(Object* target) const
{
    RectTransform* rect = AsRectTransform(dynamic_cast<Transform*>(target));
    return rect != nullptr && rect->GetHierarchyInternal() != nullptr ? rect->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(Object* target, float value) const
{
    RectTransform* rect = AsRectTransform(dynamic_cast<Transform*>(target));
    if (rect == nullptr || rect->GetHierarchyInternal() == nullptr)
        return;
    Vector3f position = rect->GetLocalPosition();
    if (position.z == value)
        return;
    position.z = value;
    // z is written silently and the awake call then runs the layout pass. That pass puts x and y
    // back to what the layout gives and keeps the new z.
    rect->SetLocalPositionWithoutNotification(position);
    rect->AwakeFromLoad(0x10);
}

bool RectTransformPropertyBinding::GenerateBinding(const char* attribute, bool isPPtrCurve, uint32_t& outAttributeHash) const
{
    if (isPPtrCurve || strcmp(attribute, kRectTransformSerializedPropertyPath) != 0)
        return false;
    outAttributeHash = BoundPathHash();
    return true;
}

int RectTransformPropertyBinding::BindValue(Object&, uint32_t attributeHash) const
{
    return attributeHash == BoundPathHash() ? kFloatCustomBinding : -1;
}

const char* RectTransformPropertyBinding::SerializedPropertyPathToCurveAttribute(Object*, const char* path) const
{
    return strcmp(path, kRectTransformSerializedPropertyPath) == 0 ? kRectTransformSerializedPropertyPath : "";
}

RectTransformPropertyBinding* GetRectTransformPropertyBinding()
{
    return gPropertyBinding;
}

// The animation module registers custom bindings by class; its registration call belongs to
// that module's interface, so only the binding object is made here.
void InitializeRectTransformAnimationBindingInterface()
{
    // Safe to repeat: an existing binding is kept. Without the animation module nothing is made,
    // and the getter keeps returning null.
    if (GetIAnimation() == nullptr || gPropertyBinding != nullptr)
        return;
    gPropertyBinding = new RectTransformPropertyBinding();
}

void CleanupRectTransformAnimationBindingInterface()
{
    delete gPropertyBinding;
    gPropertyBinding = nullptr;
}

void RegisterClass_RectTransform()
{
    RegisterInitializeClassCallback(RectTransform::kClassID, &RectTransform::RegisterClass, &RectTransform::InitializeClass,
                                    nullptr, &RectTransform::CleanupClass);
}
} // namespace UI

IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)

void RegisterClass_RectTransform()
{
    UI::RegisterClass_RectTransform();
}
