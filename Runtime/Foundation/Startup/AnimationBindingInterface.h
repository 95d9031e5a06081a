#pragma once
// The animation module's custom property bindings: a class registers one IAnimationBinding per
// custom binding type, and the module asks it to bind curve attributes and to read and write the
// bound values. The module itself is reached through GetIAnimation() (null when it is absent).
#include <cstdint>
#include <string>

class Matrix4x4f;
class Object;
class SharedMeshData;
struct JobFence;

// A curve's binding as the animation module generates it.
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0; // for custom bindings, the CRC-32 of the attribute name
    int32_t classID = 0;
    uint8_t customType = 0;
    bool isPPtrCurve = false;
    int32_t scriptInstanceID = 0; // the script of a script component's binding, 0 otherwise
};

class IAnimationBinding;

// A binding resolved against its target object.
// The pointers first and the three 32-bit fields after them: 40 bytes on 64-bit, not 48 (a frame
// reads one of these for every curve it writes).
struct BoundCurve
{
    Object* targetObject = nullptr;
    // Filled by the animation module's binding cache: the field's address for plain fields, the
    // interface serving a custom kind and how the value is reached (0 unbound, 5 float, 6 boolean,
    // 7 active flag, 9 script reference, 20-28 a custom binding).
    void* targetPtr = nullptr;
    const IAnimationBinding* customBinding = nullptr;
    uint32_t boundValue = 0; // what the binding's BindValue derived from the attribute
    int32_t targetType = 0;
    uint32_t bindType = 0;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t value) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    virtual bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const = 0;
    // The value kind of the bound curve, or -1 when it cannot be bound.
    virtual int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const { return std::string(); }
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve&) const { return std::string(); }
};

class IAnimation
{
public:
    virtual ~IAnimation() {}
    // Makes the binding answer for that custom binding type of objects of that class.
    virtual void RegisterIAnimationBinding(int classID, int customBindingType, IAnimationBinding* binding) = 0;
    // Maps path hashes to the 16-bit skeleton indices of the animator's avatar; false (after the
    // module's message) when the animator keeps a transform hierarchy, has no avatar, or a hash names
    // no skeleton node. A module without skeletons answers false.
    virtual bool PathHashesToIndices(Object& /*animator*/, const uint32_t* /*hashes*/, int /*count*/, uint16_t* /*outIndices*/)
    {
        return false;
    }
    // The fence guarding the animator's global skeleton pose; null when the module keeps none.
    virtual JobFence* GetReadWriteGlobalSpaceSkeletonPoseFence(Object& /*animator*/) { return nullptr; }
};

// What the animator's skin-matrix hook computes for a renderer of an optimised hierarchy: with
// `posesOnly` each bone's global pose, otherwise each bone's pose relative to the root skeleton index
// times the bind pose of `sharedMeshData`. Allocated with the temporary job label; the hook releases
// the mesh data reference and frees the task.
struct CalculateSkinMatricesTask
{
    Object* animator;
    const uint16_t* skeletonIndices;
    uint16_t rootIndex;
    int count;
    SharedMeshData* sharedMeshData; // null without bind poses
    bool posesOnly;
    Matrix4x4f* outMatrices;
};
// Installed by the animation module; null without one. Its argument is a CalculateSkinMatricesTask,
// so that it can run as a job.
typedef void (*CalculateAnimatorSkinMatricesFunc)(void* task);
extern CalculateAnimatorSkinMatricesFunc gCalculateAnimatorSkinMatricesFunc;
