#pragma once
// Keyframed animation assets: Motion, the base of what an animator state can play, and
// AnimationClip with its legacy curves by transform path, its events and its stored muscle clip.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/Messages/UserList.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"


class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;
namespace Ostra
{
class Component;
}

struct Vector3Curve
{
    core::string path;
    AnimationCurveTpl<Vector3f> curve;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The stored fields of a curve of a property (a float or an object reference), in stream order.
template<class PropertyCurve, class TransferFunction>
void TransferPropertyCurve(PropertyCurve& c, TransferFunction& transfer)
{
    transfer.Transfer(c.curve, "curve");
    transfer.Transfer(c.attribute, "attribute");
    transfer.Transfer(c.path, "path");
    transfer.Transfer(c.classID, "classID");
    transfer.Transfer(c.script, "script");
}

struct FloatCurve
{
    core::string path;
    core::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurveTpl<float> curve;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPropertyCurve(*this, transfer);
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    core::string path;
    core::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    std::vector<PPtrKeyframe> curve;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPropertyCurve(*this, transfer);
    }
};

struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while a legacy state fires the event.
    AnimationState* stateSender = nullptr;
    // Set only while an Animator fires the event: the state playing the clip and the clip's part.
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

struct StoredGenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

struct AnimationClipBindingConstant
{
    std::vector<StoredGenericBinding> genericBindings;
    std::vector<PPtr<Object>> pptrCurveMapping;

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

// The muscle clip is the animation core's constant, kept in its own chained allocator; the legacy
// road never evaluates it.
namespace trelim
{
namespace animation
{
struct ClipMuscleConstant;
}
namespace memory
{
class ChainedAllocator;
}
} // namespace trelim

class Motion : public NamedObject
{
    DECLARE_OBJECT_CLASS(Motion, NamedObject, 207, true, false)

public:
    Motion(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Motion() override;

    void MainThreadCleanup() override;
    // The objects that depend on the motion (controllers link their dependency lists here) hear
    // its changes and its going.
    UserList& GetUserList() { return m_UserList; }
    void AddObjectUser(UserList& user) { m_UserList.AddUser(user); }
    void NotifyObjectUsers(const MessageIdentifier& message) { m_UserList.SendMessage(message); }

    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

protected:
    UserList m_UserList;
};

// A clip's curve counts, by kind of binding and by how the muscle clip stores them;
// an animator sums them over its clips.
struct AnimationClipStats
{
    int32_t size;
    int32_t positionCurves;
    int32_t quaternionCurves;
    int32_t eulerCurves;
    int32_t scaleCurves;
    int32_t muscleCurves;
    int32_t genericCurves;
    int32_t pptrCurves;
    int32_t totalCurves;
    int32_t constantCurves;
    int32_t denseCurves;
    int32_t streamCurves;

    void Reset();
    void Combine(const AnimationClipStats& other);
};

class AnimationClip : public Motion
{
    DECLARE_OBJECT_CLASS(AnimationClip, Motion, 74, false, false)

public:
    typedef void (*DidModifyClipCallback)(AnimationClip* clip, List<ListNode<AnimationState>>& states);

    AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnimationClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // A new name is a change the users hear of.
    void SetName(const char* name) override;

    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    bool IsLegacy() const override { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }

    std::pair<float, float> GetRange();
    float GetLength();
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate);
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<Vector3Curve>& GetEulerCurves() { return m_EulerCurves; }
    std::vector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    std::vector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    std::vector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    const std::vector<AnimationEvent>& GetEvents() const { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }

    // The stored form of the rotation curves of a compressed clip.
    void CompressCurves(std::vector<CompressedAnimationCurve>& out);
    void DecompressCurves(const std::vector<CompressedAnimationCurve>& in);

    void AddRuntimeEvent(const AnimationEvent& event);
    void SetRuntimeEvents(const std::vector<AnimationEvent>& events);
    // The events an animator's step from `from` to `to` passes, in order, each handed to `visit` as a
    // copy with the time it falls at: a looping clip repeats them every average duration. A forward
    // step marked `reverse` passes none.
    void VisitAnimationEvents(float from, float to, bool reverse, const std::function<void(AnimationEvent&, double)>& visit);
    // Fires those events on the component's game object, with no legacy state as the sender; an
    // Animator passes the playing state's and the clip's information.
    void FireAnimationEvents(float from, float to, Ostra::Component& component, bool reverse,
                             const AnimatorStateInfo* stateInfo = nullptr, const AnimatorClipInfo* clipInfo = nullptr);
    // The muscle constant animators evaluate, null when the clip has none or was stored without one
    // (size 0: its constant is a default one read only to keep the stream whole).
    trelim::animation::ClipMuscleConstant* GetRuntimeAsset() { return m_MuscleClipSize != 0 ? m_MuscleClip : nullptr; }
    void GetStats(AnimationClipStats& stats);

    // Assigns one curve (a float curve's keys into one component of a transform curve, or a whole
    // property curve) or, with a null curve, removes it; clips that are not legacy are refused, as
    // the muscle clip animators play cannot be rebuilt here. With `notify` the change is sent on.
    void SetCurve(const core::string& path, int classID, PPtr<MonoScript> script, const core::string& attribute,
                  const AnimationCurveTpl<float>* curve, bool syncEditorCurves, bool notify);
    // Copies one curve out: a component of the path's first rotation, position or scale record
    // (class 4 only, by the attribute's last letter), else the float curve of those four keys.
    // False when there is none; a letter that names no component is refused with its error.
    bool GetCurve(const core::string& path, int classID, PPtr<MonoScript> script, const core::string& attribute,
                  AnimationCurveTpl<float>& out);
    // Append a new record holding a copy of the curve (no notice, the cached range kept).
    void AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, const core::string& path);
    void AddEulerCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path);
    void AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path);
    void AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const core::string& path);
    void AddFloatCurve(const AnimationCurveTpl<float>& curve, const core::string& path, int classID,
                       const core::string& attribute);
    // Empties every curve family (the events stay).
    void ClearCurves();
    // Keeps neighbouring rotation keys in one hemisphere, their slopes recomputed.
    void EnsureQuaternionContinuity();

    // Drops the cached range and sends the change to the users and to the states playing the clip.
    void ClipWasModified(bool cleanupMuscleData = false);
    void ClipWasModifiedAndUpdateClipSettings();
    void CleanupMuscleData();
    void ClearCachedRange();
    List<ListNode<AnimationState>>& GetStateList() { return m_StateList; }

    static void SetDidModifyClipCallback(DidModifyClipCallback callback);
    static void InitializeClass();
    static void CleanupClass() {}

private:
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    void CreateMuscleClip(uint32_t storedSize, size_t bytesLeft);
    // A read muscle clip is sampled only when its records agree with each other and with the
    // bindings; one that does not is dropped with an error, and the clip plays as one without.
    bool LoadedMuscleClipHoldsTogether() const;
    template<class TransferFunction>
    void CheckLoadedMuscleClip(TransferFunction& transfer);
    void DestroyMuscleClip();
    // Conversions of older stored data: the bindings a stored value array names, and the generic
    // motion curves that are the root's.
    void AppendValueArrayBindings();
    void RenameMotionCurvesToRoot();

    List<ListNode<AnimationState>> m_StateList;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int32_t m_WrapMode;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_EulerCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    bool m_Legacy;
    trelim::animation::ClipMuscleConstant* m_MuscleClip;
    trelim::memory::ChainedAllocator* m_MuscleClipAllocator;
    uint32_t m_MuscleClipSize;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};

void RegisterClass_Motion();
void RegisterClass_AnimationClip();

// Appends to the destination's rotation, Euler, position, scale and float curves the part of the
// source's between the two times (either order), moved to start at 0 and clamped at both ends; a
// curve with nothing in the range is left out. A loop frame repeats each curve's first key one
// frame (at the source's sample rate) after the range.
void ClipAnimation(AnimationClip& source, AnimationClip& destination, float time1, float time2, bool addLoopFrame);
// Replaces the destination's rotation, Euler, position, scale and float curves with copies of the
// source's (keys, paths, attributes, classes and scripts).
void CopyAnimation(AnimationClip& source, AnimationClip& destination);
