#pragma once
// Binding a curve's (path, class, script, attribute) to one live value: the custom bindings other
// classes register through the animation module, the game object's active flag, and the float and
// boolean fields of components and scripts, found once per class in its type tree and kept sorted by
// the CRC-32 of their dotted path.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"

class GameObject;
class Transform;

namespace OstraEngine
{
namespace Animation
{
enum
{
    kBindFloat = 5,
    kBindBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptReference = 9,
    kBindMaterialField = 10, // a component's own PPtr<Material> field
    kBindSpriteField = 11,   // a component's own PPtr<Sprite> field
    kClassMaterial = 21,
    kClassSprite = 213,
    kFirstCustomBinding = 20,
    kCustomBindingSlots = 29,
    kComponentCacheSlots = 327,
    kMuscleCustomType = 8,
    kBoundBool = 100001,
    kBoundFloat = 100002,
    kBindFailed = -1
};

struct CachedBinding
{
    uint32_t attribute; // CRC-32 of the dotted field path
    int32_t offset;     // within the component, or within the script instance
    int32_t bindType;   // kBindFloat, kBindBool, or kBindScriptReference for a script's object field
    int32_t classID;    // the class a script's object field accepts; -1 for values
};

struct CachedComponentBindings
{
    const void* scriptKey = nullptr; // the script of a script table, null for native classes
    int32_t classID = 0;
    std::vector<CachedBinding> bindings; // sorted by attribute
};

// A curve's binding as text: path below the animated root, attribute name, class, script (by
// instance ID, 0 for none) and whether the curve animates an object reference.
struct EditorCurveBinding
{
    std::string path;
    std::string attribute;
    int classID = 0;
    int scriptInstanceID = 0;
    bool isPPtrCurve = false;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // A null interface takes the type's registration back. Types outside 0-28 are refused.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding);
    const IAnimationBinding* GetCustomBinding(int customType) const;

    // The binding of a curve: hashes, then the first registered custom binding of the class (or of
    // a base of it) that recognises the attribute, or a muscle of the animator.
    void CreateGenericBinding(const char* path, int classID, int scriptInstanceID, const char* attribute, bool isPPtrCurve,
                              GenericBinding& out) const;

    // Each answers kBoundBool, kBoundFloat, the class ID an object reference accepts, or kBindFailed
    // with `bound` unbound. `transform` is where the binding's path led.
    int BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    // A reference curve on a native component's own material or sprite field (found in its stored
    // fields): the class the field accepts, or kBindFailed. Legacy animation binds these.
    int BindPPtrField(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    // Between a serialized property's path and the attribute a curve names it by, for the properties
    // the registered custom bindings serve; empty for any other.
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const;
    std::string CurveAttributeToSerializedPath(GameObject& root, const EditorCurveBinding& binding) const;
    // The object a curve animates below `root` (the game object, a script component or the first
    // component of the class); null when its path leads nowhere. Nothing missing is created.
    static Object* FindAnimatedObject(GameObject& root, const EditorCurveBinding& binding);

    void DidReloadDomain();
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

private:
    struct CustomBinding
    {
        int classID;
        int customType;
    };
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound) const;
    int BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    static int Lookup(const CachedComponentBindings& table, const GenericBinding& binding, Object& target, void* base,
                      BoundCurve& bound);

    std::vector<CustomBinding> m_CustomBindings;
    IAnimationBinding* m_CustomInterfaces[kCustomBindingSlots];
    CachedComponentBindings* m_ComponentCaches[kComponentCacheSlots];
    // Classes past the fixed table's end, kept as a list.
    std::vector<CachedComponentBindings*> m_LateClassCaches;
    std::vector<CachedComponentBindings*> m_ScriptCaches;
    uint32_t m_IsActiveHash;
};

// A bound value, read and written per bind type; writes answer whether a plain field changed.
float GetBoundCurveFloatValue(const BoundCurve& bound);
bool SetBoundCurveFloatValueOther(const BoundCurve& bound, float value);
// Inline for what a frame writes most, plain float fields and custom bindings.
inline bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
    case kBindFloat:
    {
        float& field = *static_cast<float*>(bound.targetPtr);
        const bool changed = field != value;
        field = value;
        return changed;
    }
    case kBindBool:
    case kBindGameObjectActive:
        return SetBoundCurveFloatValueOther(bound, value);
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}
int32_t GetBoundCurveIntValue(const BoundCurve& bound);
bool SetBoundCurveIntValue(const BoundCurve& bound, int32_t instanceID);
// Tells an object animation wrote its serialized fields.
void BoundCurveValueAwakeGeneric(Object& target);

GenericAnimationBindingCache& GetGenericAnimationBindingCache();
bool HasGenericAnimationBindingCache();
void InitializeGenericAnimationBindingCache();
void CleanupGenericAnimationBindingCache();
} // namespace Animation
} // namespace OstraEngine
