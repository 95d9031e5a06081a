#pragma once
// The component that animates its game object's hierarchy from a controller asset or from a playable
// graph, optionally through an avatar. It binds the controller's clips to the hierarchy through the
// animation core's per-instance records (its data sets), plays the controller through its own
// controller playable, and runs in two batched director passes a frame: the forward pass (evaluation,
// root motion, events, state-machine messages, OnAnimatorMove) and the IK and write pass. Parameters,
// IK, target matching, exposure, sampling and the recorder are in files of their own.
#include <stdint.h>

#include <string>
#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorRecording.h"
#include "Runtime/Animation/AnimatorSkeleton.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/ObjectModel/Messages/UserList.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimationClip;
class AnimatorController;
class AnimatorOverrideController;
class Avatar;
class DavaVurudirov;
class Renderer;
class RuntimeAnimatorController;
class Transform;
typedef struct _MonoString MonoString;
typedef struct _MonoClass MonoClass;

namespace trelim
{
namespace animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarOutput;
struct AvatarMemory;
struct AvatarWorkspace;
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct BlendTreeNodeConstant;
struct BlendTreeWorkspace;
} // namespace animation
} // namespace trelim

namespace OstraEngine
{
namespace Animation
{
struct AnimatorGenericBindingConstant;
struct AnimationSetBindings;
struct AvatarBindingConstant;
} // namespace Animation
} // namespace OstraEngine

// How much of a target a match reaches: per position axis and for the rotation.
struct MatchTargetWeightMask
{
    MatchTargetWeightMask() : positionXYZWeight(1, 1, 1), rotationWeight(0) {}
    MatchTargetWeightMask(const Vector3f& position, float rotation) : positionXYZWeight(position), rotationWeight(rotation) {}
    Vector3f positionXYZWeight;
    float rotationWeight;
};

// What a body moved by root motion is handed; a body that moved sets handled.
struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight;
    bool didApply;
};

enum AnimatorCullingMode
{
    kCullAlwaysAnimate = 0,
    kCullUpdateTransforms = 1,
    kCullCompletely = 2
};

enum AnimatorUpdateMode
{
    kAnimatorUpdateNormal = 0,
    kAnimatorUpdateAnimatePhysics = 1,
    kAnimatorUpdateUnscaledTime = 2
};

enum AnimatorRecorderMode
{
    kRecorderOffline = 0,
    kRecorderPlayback = 1,
    kRecorderRecord = 2
};

// The state-machine messages as the passes ask for them.
enum StateMachineMessage
{
    kStateMachineEnter = 1,
    kStateMachineExit = 2,
    kStateMachineUpdate = 4,
    kStateMachineMove = 8,
    kStateMachineIK = 16
};

class Animator : public DirectorPlayer, public AnimatorSkeleton
{
    DECLARE_OBJECT_CLASS(Animator, DirectorPlayer, 95, false, false)

public:
    // The avatar's per-instance records and what binds its skeleton to the transforms.
    struct AvatarDataSet
    {
        trelim::animation::AvatarConstant* m_AvatarConstant = nullptr;
        trelim::animation::AvatarInput* m_AvatarInput = nullptr;
        trelim::animation::AvatarOutput* m_AvatarOutput = nullptr;
        trelim::animation::AvatarMemory* m_AvatarMemory = nullptr;
        trelim::animation::AvatarWorkspace* m_AvatarWorkspace = nullptr;
        OstraEngine::Animation::AvatarBindingConstant* m_AvatarBindingConstant = nullptr;
        uint32_t m_AvatarMemorySize = 0; // a flat copy's byte size; 0 while a core record
        bool m_OwnsAvatarConstant = false;
        bool m_IsInitialized = false;

        // The records from `records`, a flat memory copy from `memory`.
        void Reset(trelim::memory::Allocator& records, trelim::memory::Allocator& memory);
        void Reset(trelim::memory::Allocator& allocator) { Reset(allocator, allocator); }
    };

    // The generic bindings and the set bindings they were built from (not owned).
    struct BindingsDataSet
    {
        OstraEngine::Animation::AnimatorGenericBindingConstant* m_GenericBindingConstant = nullptr;
        OstraEngine::Animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
        // The Animator's own transform when the generic bindings were made, which the write leaves
        // alone: a game object keeps its transform, and one that takes another takes it unbound, so
        // the frame need not look it up on the game object again.
        Transform* m_Self = nullptr;

        void Reset(trelim::memory::Allocator& allocator);
    };

    // The private records of one-clip sampling, all owned.
    struct AutoTrelimDataSet
    {
        explicit AutoTrelimDataSet(trelim::memory::Allocator& allocator) : m_Allocator(allocator) {}
        ~AutoTrelimDataSet() { Reset(); }
        AutoTrelimDataSet(const AutoTrelimDataSet&) = delete;
        AutoTrelimDataSet& operator=(const AutoTrelimDataSet&) = delete;

        void Reset();

        trelim::memory::Allocator& m_Allocator;
        AvatarDataSet m_AvatarDataSet;
        BindingsDataSet m_BindingsDataSet;
        trelim::animation::ControllerConstant* m_ControllerConstant = nullptr;
        trelim::animation::ControllerMemory* m_ControllerMemory = nullptr;
        OstraEngine::Animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
    };

    // Sets one pass flag for its scope.
    class ScopedAnimatorPass
    {
    public:
        ScopedAnimatorPass(Animator& animator, int flag) : m_Animator(animator), m_Flag(flag) { m_Animator.m_PassFlags |= flag; }
        ~ScopedAnimatorPass() { m_Animator.m_PassFlags &= ~m_Flag; }
        ScopedAnimatorPass(const ScopedAnimatorPass&) = delete;
        ScopedAnimatorPass& operator=(const ScopedAnimatorPass&) = delete;

    private:
        Animator& m_Animator;
        int m_Flag;
    };

    enum PassFlags
    {
        kOnAnimatorMovePass = 2,
        kOnAnimatorIKPass = 4,
        kAnimationEventsPass = 8
    };

    Animator(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animator() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object and component slots.
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void FixedUpdate() override {}
    void AddToManager() override;
    void RemoveFromManager() override;

    // Director player slots.
    void GetStages(dynamic_array<StageDesc>& descs) override;
    void PostProcessTopologyChangeMultithreaded(const FrameData& frame, Playable* playable, int port) override;
    DirectorUpdateMode GetTimeUpdateMode() const override;
    void Play(Playable* root, MonoObject* playerData) override;
    void SetPrepareStage() override;
    void OnBoundPlayableDestroyed(Playable* playable) override;

    // Its own controller node is being freed by someone else (a script destroyed it): the Animator
    // lets go of it and of everything it kept of its graph, and is unbound until a rebind.
    void ForgetDestroyedControllerPlayable(AnimatorControllerPlayable& playable);
    // A node of some graph is being freed: an Animator that plays a user graph from it (the first
    // animation node below a script's root, a node a script freed) lets go of it.
    static void ForgetFreedAnimationNode(AnimationPlayable& node);

    // Own virtual slots.
    virtual void TransformChanged(int mask);
    virtual std::vector<PPtr<DavaVurudirov> > GetStateMachineBehaviours() const;

    // The skeleton services' face.
    Avatar* GetAnimatorAvatar() const override { return GetAvatar(); }
    const trelim::animation::AvatarConstant* GetAvatarConstant() const override;
    bool IsOptimizable() const override;
    bool GetHasTransformHierarchy() const override { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) override;
    Transform* GetAvatarRoot() override;
    void ClearObject() override;
    const GlobalPose* GetGlobalSpaceSkeletonPose(GlobalPose** poseToFree, int node, math::_float4& rotation) override;
    void FreeGlobalSpaceSkeletonPose(GlobalPose* pose) override;
    JobFence& GetGlobalSpaceSkeletonPoseFence() override { return m_Fence; }

    // Class set-up.
    static void InitializeClass();
    static void CleanupClass();
    static void ClearBindingsOnDomainReload();

    // ---- Life cycle and binding.
    void Rebind();
    void CreateObject();
    bool Prepare();
    void InitializeAvatar();
    void SetupAvatarDataSet(const trelim::animation::AvatarConstant* constant, AvatarDataSet& set, bool forceHierarchy);
    void CreateBindings();
    void SetupBindingsDataSet(const trelim::animation::ControllerConstant* controllerConstant,
                              OstraEngine::Animation::AnimationSetBindings* animationSetBindings, BindingsDataSet& bindingsSet,
                              AvatarDataSet& avatarSet);
    void CreatePlayableMemory();
    void SetupPlayableConstant();
    void ClearBindings();
    void ClearPlayableMemory();
    void CreateStateMachineBehaviours();
    void ClearStateMachineBehaviours();
    void SetLayerParametersMask();
    // In line: the frame's passes ask it several times per Animator and step.
    bool IsInitialized() const { return m_AvatarDataSet.m_IsInitialized && m_BindingsDataSet.m_GenericBindingConstant != nullptr; }
    void WriteDefaultValuesNoDirty();

    // ---- Assets and graph.
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    AnimatorController* GetAnimatorController() const;
    AnimatorOverrideController* GetAnimatorOverrideController() const;
    AnimatorController* GetEffectiveAnimatorController();
    void SetAvatar(Avatar* avatar);
    Avatar* GetAvatar() const;
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    void SetPlayable(AnimationPlayable* playable);
    AnimationPlayable* GetCurrentPlayable() const { return m_BoundPlayable; }
    bool HasAnimatorController() const;
    trelim::animation::ControllerConstant* GetControllerConstant() const;
    trelim::animation::ControllerInput* GetControllerInput() const;
    trelim::animation::ControllerMemory* GetControllerMemory() const;
    trelim::animation::ControllerWorkspace* GetControllerWorkspace() const;
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    OstraEngine::Animation::AnimationSetBindings* GetAnimationSetBindings() const;
    // The controller nodes of the bound graph, collected when the list is empty and, for a user
    // graph, again whenever any graph's shape moved since: a script may free a node of it (at a
    // stage's start) or join one between frames. Main thread only: the passes call it through
    // Prepare, the script calls before they read the list.
    void PrepareAnimatorControllerPlayableCache();
    // Empties the list; the next PrepareAnimatorControllerPlayableCache collects it again.
    void ForgetControllerPlayableCache();
    AnimatorControllerPlayable* FindAnimatorControllerPlayable(AnimatorController* controller);
    void SetupAnimationClipsCache();
    const std::vector<AnimationClip*>& GetAnimationClips();
    const std::vector<AnimatorControllerPlayable*>& GetControllerPlayableCache() const { return m_ControllerPlayableCache; }

    // ---- Properties.
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    bool GetLayersAffectMassCenter() const;
    void SetLayersAffectMassCenter(bool value);
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool value) { m_LogWarnings = value; }
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool value) { m_FireEvents = value; }
    bool IsVisible() const { return m_Visible; }

    // Misuse of the script-facing operations: a text the player discards.
    void WarningStringIfLoggingActive(const char* text) const;
    void WarningStringIfLoggingActive(const std::string& text) const { WarningStringIfLoggingActive(text.c_str()); }

    // ---- Update passes.
    static void BatchedFKPass(const DirectorJobArray& jobs);
    static void BatchedIKPass(const DirectorJobArray& jobs);
    static void UpdateAvatars(const DirectorJobArray& jobs, bool forward, bool ikAndWrite, bool force);
    static void ReleasePassLists();
    void UpdateWithDelta(float dt);
    void InitStep(float dt);
    void EvaluateController(float dt);
    static void ProcessAnimationsJob(Animator* animator);
    static void RetargeterJob(Animator* animator);
    static void IKJob(Animator* animator);
    static void WriteJob(Animator* animator);
    void ProcessAnimationsStep();
    // Asks the cache for what the next Animator's animation pass reads first (its controller
    // node's sub-graph), while the one before it is evaluated; the links before it a job earlier
    // each: the node's key list two Animators ahead, the node's pointer three ahead.
    // These only read and prefetch: seen through, the compiler would take them for calls without
    // effect and drop them, so their callers are not allowed to look inside.
    __attribute__((noipa)) void AskForAnimationPass() const;
    __attribute__((noipa)) void AskForSubGraphList() const;
    __attribute__((noipa)) void AskForControllerNode() const;
    // The write's first reads, asked for ahead: the binding records, then the transforms they name.
    __attribute__((noipa)) void AskForWriteBindings() const;
    __attribute__((noipa)) void AskForWriteTargets() const;
    void PrepareAnimationEvents();
    void RetargetStep();
    void IKStep();
    void WriteStep();
    void FireAnimationEvents();
    bool FireBehaviours(int mask);
    // The sending itself, apart so that the frequent answer "no behaviour" stays a short call.
    __attribute__((noinline)) bool FireBehavioursOfNodes(int mask);
    void ApplyOnAnimatorMove();
    void ApplyBuiltinRootMotion();
    void ApplyOnAnimatorIK(int layer);
    bool IsInIKPass() const { return (m_PassFlags & kOnAnimatorIKPass) != 0; }
    bool IsInOnAnimatorMovePass() const { return (m_PassFlags & kOnAnimatorMovePass) != 0; }
    bool SupportsOnAnimatorMove() const;
    bool SupportsOnAnimatorIK() const;
    bool HasOnlySingleLayeredController() const;

    // ---- Culling and renderers.
    void InitializeVisibilityCulling();
    void SetVisibleRenderers(bool visible);
    static void AnimatorVisibilityCallback(void* userData, void* sender, int kind);
    bool IsAnyRendererVisible() const;
    void SyncPlayStateToCulling();
    void OnCullingModeChanged();
    void OnAddComponent(Ostra::Component* component);
    void CollectAnimatedRenderers(const BindingsDataSet& bindings);
    void ClearRelatedPropertyBlocks();
    void ClearContainedRenderers();
    void RemoveContainedRenderer(void* renderer);
    const dynamic_array<PPtr<Renderer> >& GetContainedRenderers() const { return m_ContainedRenderers; }
    const dynamic_array<PPtr<Renderer> >& GetAnimatedRenderers() const { return m_AnimatedRenderers; }

    // ---- Root motion and the avatar root.
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Quaternionf GetDeltaRotation() const { return m_DeltaRotation; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetAngualrVelocity() const { return m_AngularVelocity; }
    Vector3f GetPivotPosition() const { return m_PivotPosition; }
    Vector3f GetTargetPosition() const { return m_TargetPosition; }
    Quaternionf GetTargetRotation() const; // AnimatorIK.cpp: a goal target's carries the goal's offset
    float GetGravityWeight() const;
    Vector3f GetAvatarPosition() const;
    void SetAvatarPosition(const Vector3f& position);
    Quaternionf GetAvatarRotation() const;
    void SetAvatarRotation(const Quaternionf& rotation);
    Vector3f GetAvatarScale() const;
    void SetAvatarScale(const Vector3f& scale);
    bool IsRootTranslationOrRotationControllerByCurves() const;

    // ---- Parameters (AnimatorParameters.cpp).
    static uint32_t ScriptingStringToCRC32(MonoString* name);
    bool ValidateHasPlayable() const;
    int SetFloat(uint32_t id, float value);
    int SetFloatDamp(uint32_t id, float value, float dampTime, float deltaTime);
    int SetBool(uint32_t id, bool value);
    int SetInteger(uint32_t id, int value);
    int GetFloat(uint32_t id, float& value, bool log = false);
    int GetBool(uint32_t id, bool& value);
    int GetInteger(uint32_t id, int& value);
    int SetTrigger(uint32_t id);
    int ResetTrigger(uint32_t id);
    int ParameterControlledByCurve(uint32_t id);
    bool HasParameter(uint32_t id);
    std::vector<AnimatorControllerParameter> GetParameters();
    // A failed get or set's code as the misuse warning for the parameter (named, or "Hash %d").
    void ValidateParameterString(int result, const char* name) const;
    void ValidateParameterID(int result, uint32_t id) const;

    // ---- Layers and states (AnimatorParameters.cpp).
    int GetLayerCount();
    int GetLayerIndex(const char* name);
    core::string GetLayerName(int layer);
    float GetLayerWeight(int layer);
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer);
    bool GetAnimatorStateInfo(int layer, int which, AnimatorStateInfo& info);
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info);
    bool GetAnimatorClipInfo(int layer, bool current, std::vector<AnimatorClipInfo>& clips);
    bool HasState(int layer, uint32_t stateHash);
    core::string GetAnimatorStateName(int layer, bool current);
    void GotoState(int layer, uint32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, uint32_t stateHash, float fixedTime, float transitionDuration, float transitionTime);
    core::string ResolveHash(uint32_t hash);
    void GetRootBlendTreeConstantAndWorkspace(int layer, uint32_t stateHash, const trelim::animation::BlendTreeNodeConstant*& node,
                                              trelim::animation::BlendTreeWorkspace*& workspace);
    DavaVurudirov* GetBehaviour(MonoClass* klass);
    std::vector<DavaVurudirov*> GetBehaviours(MonoClass* klass);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);

    // ---- IK inputs (AnimatorIK.cpp).
    bool ValidateGoalIndex(int goal) const;
    void SetGoalPosition(int goal, const Vector3f& position);
    Vector3f GetGoalPosition(int goal) const;
    void SetGoalRotation(int goal, const Quaternionf& rotation);
    Quaternionf GetGoalRotation(int goal) const;
    void SetGoalWeightPosition(int goal, float weight);
    float GetGoalWeightPosition(int goal) const;
    void SetGoalWeightRotation(int goal, float weight);
    float GetGoalWeightRotation(int goal) const;
    void SetHintPosition(int goal, const Vector3f& position);
    Vector3f GetHintPosition(int goal) const;
    void SetHintWeightPosition(int goal, float weight);
    float GetHintWeightPosition(int goal) const;
    void SetLookAtPosition(const Vector3f& position);
    void SetLookAtClampWeight(float weight);
    void SetLookAtBodyWeight(float weight);
    void SetLookAtHeadWeight(float weight);
    void SetLookAtEyesWeight(float weight);
    void SetBodyPosition(const Vector3f& position);
    Vector3f GetBodyPosition() const;
    void SetBodyRotation(const Quaternionf& rotation);
    Quaternionf GetBodyRotation() const;
    float GetFeetPivotActive() const;
    void SetFeetPivotActive(float value);
    bool GetStabilizeFeet() const;
    void SetStabilizeFeet(bool value);
    float GetPivotWeight() const;

    // ---- Target matching (AnimatorIK.cpp); TargetMatch runs inside the forward pass.
    bool ValidateTargetIndex(int index) const;
    void SetTarget(int index, float normalizedTime);
    void MatchTarget(const Vector3f& position, const Quaternionf& rotation, int index, const MatchTargetWeightMask& mask,
                     float startNormalizedTime, float targetNormalizedTime);
    void InterruptMatchTarget(bool completeMatch);
    bool IsMatchingTarget() const { return m_MatchStartTime >= 0.0f; }
    bool IsInMatchTargetState() const;
    bool ShouldInterruptMatchTarget() const;
    void TargetMatch();

    // ---- Skeleton exposure and bones (AnimatorSampling.cpp).
    static void SetExposedSkeletonTransforms(const OstraEngine::Animation::AnimatorGenericBindingConstant& generic,
                                             const GlobalPose& pose, OstraEngine::Animation::AvatarBindingConstant& avatar);
    Transform* GetBoneTransform(int humanBoneId);
    bool IsBoneTransform(Transform* transform);
    void SetBoneLocalRotation(int humanBoneId, const Quaternionf& rotation);
    bool GetMuscleValue(int muscleId, float& value);
    bool Sample(AnimationClip& clip, float time);

    // ---- Recorder (AnimatorSampling.cpp).
    void StartRecording(int frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    void SetPlaybackTime(float time);
    float GetPlaybackTime();
    float GetRecorderStartTime();
    float GetRecorderStopTime();
    int GetRecorderMode() const { return m_RecorderMode; }
    bool IsPlayingBack() const;
    bool IsAutoPlayingBack() const;
    void Record(float dt);
    void PrepareForPlayback();
    void SetPlaybackTimeInternal(float time);
    template<class T>
    static T* CopyBlob(const T& data, trelim::memory::Allocator& allocator, uint32_t& size);

    // ---- Statistics (AnimatorSampling.cpp).
    std::string GetStats();
    AnimationClipStats GetClipStats();
    std::string GetPerformanceHints();

    // ---- Read by the passes' helpers and tests.
    const AvatarDataSet& GetAvatarDataSet() const { return m_AvatarDataSet; }
    AvatarDataSet& GetAvatarDataSet() { return m_AvatarDataSet; }
    const BindingsDataSet& GetBindingsDataSet() const { return m_BindingsDataSet; }
    const AnimationPlayableEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    trelim::memory::Allocator& GetAllocator() { return m_Allocator; }
    UserList& GetDependencyList() { return m_DependencyList; }
    const std::vector<AnimationClipEventInfo>& GetPendingEvents() const { return m_PendingEvents; }

private:
    // Whether the forward pass may prepare the job's graph itself, in its animation job (see
    // DirectorManager::LeftPreparations).
    bool CanTakePreparation(const DirectorJob& job) const;
    void ReallocateCurrentPlayable();
    bool PlaysControllerPlayable() const;
    Transform& GetTransformRef() const;
    void DestroyControllerPlayable();
    // Animation-set bindings this Animator built itself (a graph's clips); destroyed with the bindings.
    void DestroyOwnedAnimationSetBindings();
    // The bindings data set, the owned set bindings and the avatar output's values, then their blocks.
    void ReleaseBindingRecords();
    enum : uint8_t
    {
        kRootPositionOrRotationCurves = 1,
        kRootScaleCurves = 2
    };
    // What HasGenericRootTransformPropertyValues answers for the bound generic constant (only
    // where one is bound), from m_RootCurves: with root motion applied the root's position and
    // rotation curves are left to it.
    bool HasRootCurvesToWrite() const
    {
        return (m_RootCurves & (m_ApplyRootMotion ? kRootScaleCurves : kRootPositionOrRotationCurves | kRootScaleCurves)) != 0;
    }
    void UnlinkAvatarUser();
    // Every controller node at or below the playable (the node itself for a controller node).
    static void CollectControllerPlayables(AnimationPlayable& root, std::vector<AnimatorControllerPlayable*>& out);

    // What the main thread's loops over the Animators read of each one every frame (the checks,
    // the records' pointers, the controller nodes, the events and the fence), side by side: with
    // many Animators none stays in the cache from one loop to the next, so each loop pays for every
    // line it touches.
    bool m_Visible;
    bool m_ApplyRootMotion;
    bool m_FireEvents;
    bool m_HasTransformHierarchy;
    bool m_LinearVelocityBlending;
    // Which of the Animator's own transform's position/rotation and scale the bound generic
    // constant has curves for (kRoot... bits), kept when the bindings are made: the OnAnimatorMove
    // pass asks every frame, and the constant's line is not otherwise read there. Sits in the
    // padding before m_CullingMode.
    uint8_t m_RootCurves = 0;
    int32_t m_CullingMode;
    int32_t m_UpdateMode;
    int32_t m_PassFlags;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_RecorderMode;
    float m_Speed;
    // The director's prepare job this Animator's animation job runs first (set by the forward pass's
    // selection; see CanTakePreparation), which the selection writes and the job reads.
    DirectorJob* m_TakenPreparation = nullptr;
    AvatarDataSet m_AvatarDataSet;
    BindingsDataSet m_BindingsDataSet;
    AnimatorControllerPlayable* m_ControllerPlayable;
    AnimationPlayable* m_BoundPlayable;
    std::vector<AnimatorControllerPlayable*> m_ControllerPlayableCache;
    std::vector<AnimationClipEventInfo> m_PendingEvents;
    JobFence m_Fence;

    // What the animation job reads and writes of the Animator besides the fields above, in the run
    // that follows them: the root motion it clears and fills, the target match's start and the
    // completion flag it clears, the evaluation constant and the evaluation's walk plan. Kept
    // together so that the job's pass over many Animators touches few lines of each.
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    float m_MatchStartTime;
    bool m_MustCompleteMatch;
    float m_PlaybackDeltaTime;
    AnimationPlayableEvaluationConstant m_EvaluationConstant;
    // The order of the frame's allocation walk (over the controller node, else the bound node) and
    // of its events walk (over the bound node; the same plan when the two roots are one), kept while
    // the graph's shape stays.
    AnimationWalkPlan m_EvaluationPlan{kMemAnimation};
    AnimationWalkPlan m_EventsPlan{kMemAnimation};

    PPtr<Avatar> m_Avatar;
    trelim::memory::TrelimAllocator m_Allocator;
    // The bound records link their parts by 32-bit offsets: they are made in blocks of their own
    // (reserved per record), which the host's heap may place farther apart than that. The avatar's
    // are emptied when the Animator is unbound, the bindings' (with the output values) whenever the
    // bindings go, so rebuilding the bindings does not grow them.
    trelim::memory::ChainedAllocator m_RecordAllocator;
    trelim::memory::ChainedAllocator m_BindingRecords;
    AutoTrelimDataSet m_SamplingDataSet;
    Vector3f m_PivotPosition;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    int32_t m_MatchStateID;
    // The shape count when m_ControllerPlayableCache was collected (see PrepareAnimatorControllerPlayableCache).
    static constexpr uint64_t kControllerPlayableCacheUnmade = ~uint64_t(0);
    uint64_t m_ControllerPlayableCacheShape = kControllerPlayableCacheUnmade;
    Vector3f m_MatchPosition;
    Quaternionf m_MatchRotation;
    MatchTargetWeightMask m_MatchTargetMask;
    bool m_LogWarnings;
    dynamic_array<PPtr<Renderer> > m_ContainedRenderers;
    dynamic_array<PPtr<Renderer> > m_AnimatedRenderers;
    UserListNode m_AvatarUserNode;
    int m_AvatarUserID; // the avatar whose users this Animator joined
    UserList m_DependencyList;
    AvatarPlayback m_Recorder;
    float m_PlaybackTime;
    bool m_AllowConstantClipSamplingOptimization;
    std::vector<AnimationClip*> m_AnimationClipCache;
    // The set bindings built from a graph's clips, which this Animator owns (a controller's are the controller's).
    OstraEngine::Animation::AnimationSetBindings* m_OwnedAnimationSetBindings;
    // The evaluation constant's clip table, one entry per clip of the set.
    std::vector<AnimationPlayableEvaluationConstant::ClipBinding> m_ClipBindings;
    // Listed once it plays a user graph's node, until it goes: told when a node is freed.
    void ListAsUserGraphPlayer();

    // ---- One-clip sampling (AnimatorSampling.cpp): the last sample's one-clip controller, built in a
    // chained allocator of its own so that its records stay within reach of their 32-bit offsets.
    std::unique_ptr<trelim::memory::ChainedAllocator> m_SampledControllerAllocator;
    trelim::animation::ControllerConstant* m_SampledController = nullptr;
    // Frees the sampling records with the allocators they came from (the bound records' blocks).
    void ReleaseSamplingRecords();

    friend class ScopedAnimatorPass;
};

// The first playable of the player type at or below `playable`: the given input first, then input 0
// each step; null when an index is out of range or a link is empty.
struct PlayableTraverser
{
    static Playable* NextByType(Playable* playable, int port, DirectorPlayerType type);
};

void RegisterClass_Animator();

// ---- What scripts read of a clip info: its clip's instance ID (0 once the clip is gone) and weight.
struct MonoAnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& mono);
