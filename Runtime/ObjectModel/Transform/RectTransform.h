#pragma once
// The transform of user-interface objects: its local position is derived from a rectangle laid
// out inside the parent's rectangle (anchors, pivot, anchored position, size delta). It caches
// that rectangle and tells its game object and children when rectangles change.
#include <stdint.h>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

class AABB;
class Object;

namespace UI
{
// What a rect transform reads of a sprite renderer (class 212) and its sprite: installed by the
// sprite subsystem. getSprite returns the sprite object of a renderer, or null.
struct RectTransformSpriteFunctions
{
    Object* (*getSprite)(Ostra::Component& spriteRenderer);
    Rectf (*getSpriteRect)(Object& sprite);
    float (*getPixelsToUnits)(Object& sprite);
    AABB (*getSpriteBounds)(Object& sprite, const Vector2f& offset, bool, bool);
};
void SetRectTransformSpriteFunctions(const RectTransformSpriteFunctions* functions);
const RectTransformSpriteFunctions* GetRectTransformSpriteFunctions();

class RectTransform;
// Lets scripts re-apply the properties they drive on a rect transform: installed by the scripting
// runtime; null does nothing.
typedef void (*RectTransformReapplyDrivenFunction)(RectTransform& rectTransform);
void SetRectTransformReapplyDrivenFunction(RectTransformReapplyDrivenFunction function);
RectTransformReapplyDrivenFunction GetRectTransformReapplyDrivenFunction();

class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform, kClassID_RectTransform, false, true)

public:
    // Bits of UpdateCachedRect's result.
    enum
    {
        kPositionUpdated = 1,
        kRectUpdated = 2
    };
    typedef int DrivenProperties;

    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RectTransform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(DeactivateOperation operation) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Rectf CalculateRectInParentSpace();
    Vector3f CalculateLocalPosition();
    int UpdateCachedRect(bool notify);
    const Rectf& GetRect();
    void DirtyRect(bool notify);
    static void DirtyRectRecurse(Transform& transform, bool notify);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& v);
    void SetAnchorMax(const Vector2f& v);
    void SetAnchoredPosition(const Vector2f& v);
    void SetSizeDelta(const Vector2f& v);
    void SetPivot(const Vector2f& v);
    void SetAnchoredPositionWithoutNotification(const Vector2f& v) { m_AnchoredPosition = v; }

    void GetLocalCorners(Vector3f (&corners)[4]);
    void GetWorldCorners(Vector3f (&corners)[4]);
    void GetWorldSpace(Vector3f& position, Rectf& rect);
    void SetWorldSpace(Vector3f& position, Rectf& rect, bool notify);
    void OnTransformChanged(int mask);
    void SendReapplyDrivenProperties();

    // No property is ever recorded as driven.
    void SetDrivenByObject(const Object*) {}
    const Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenProperties(DrivenProperties) {}
    DrivenProperties GetDrivenProperties() const { return 0; }

    bool IsRectDirtyInternal() const { return m_RectDirty; }

    static void InitializeClass();
    static void CleanupClass();

private:
    bool SetVectorProperty(Vector2f& field, const Vector2f& value);

    Rectf m_Rect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty;
};

void RegisterClass_RectTransform();

// The animation binding of class 224: it binds only the local z coordinate, as a float curve.
extern const char* const kRectTransformSerializedPropertyPath; // "m_LocalPosition.z"
class RectTransformPropertyBinding
{
public:
    enum { kFloatCustomBinding = 100002 };
    float GetFloatValue(Object* target) const;
    void SetFloatValue(Object* target, float value) const;
    void SetPPtrValue(Object*, int) const {}
    int GetPPtrValue(Object*) const { return 0; }
    // True for the bound path as a float curve; the hash is the CRC-32 of the path.
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, uint32_t& outAttributeHash) const;
    int BindValue(Object& target, uint32_t attributeHash) const;
    const char* SerializedPropertyPathToCurveAttribute(Object* target, const char* path) const;
    const char* CurveAttributeToSerializedPath(Object* target) const { return kRectTransformSerializedPropertyPath; }
};
// The class's binding object; null without the animation module.
RectTransformPropertyBinding* GetRectTransformPropertyBinding();
void InitializeRectTransformAnimationBindingInterface();
void CleanupRectTransformAnimationBindingInterface();

// Equal per component when |a - b| < max(0.000001 * max(|a|, |b|), 0.00008).
bool CompareApproximatelyUI(const Vector2f& a, const Vector2f& b);
} // namespace UI

void RegisterClass_RectTransform();

// The class-range test of the object model.
inline UI::RectTransform* dynamic_rect_transform_cast(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kClassID_RectTransform) ? static_cast<UI::RectTransform*>(object) : nullptr;
}
