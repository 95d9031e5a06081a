#pragma once
// The legacy animation component: plays legacy clips on its game object's transform hierarchy
// through one AnimationState per clip, with play, cross-fade, blend, queue and stop. The animation
// manager runs the enabled components once per frame, or per fixed step with m_AnimatePhysics.
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Foundation/Startup/AnimationBindingInterface.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Renderer;
class Transform;

// A legacy material curve's attribute taken apart: "[1]._Color.a" is material 1's "_Color", colour
// component 3; "_MainTex.offset.y" material 0's texture offset y. Kinds: 10 a float property, 11 one
// component of a colour or vector, 12 one of a texture's scale (0, 1) and offset (2, 3).
struct LegacyMaterialCurve
{
    int materialIndex = 0;
    std::string property;
    int kind = 0;
    int component = 0;
};
bool ParseLegacyMaterialAttribute(const char* attribute, LegacyMaterialCurve& out);

class Animation : public Behaviour
{
    DECLARE_OBJECT_CLASS(Animation, Behaviour, 111, false, true)

public:
    enum PlayMode
    {
        kStopSameLayer = 0,
        kQueue = 1,
        kStopAll = 4,
    };

    Animation(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Animation() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    AnimationClip* GetClip() const { return m_Animation; }
    void SetClips(const std::vector<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    int GetClipCount() const { return int(m_Animations.size()); }
    AnimationClip* GetClipLegacyWarning(AnimationClip* clip);
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode);
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool value);
    int GetCullingType() const { return m_CullingType; }
    // 0 always animates; 1 (2 and 3 are stored as 1) only while a renderer of the hierarchy is visible.
    void SetCullingType(int type);
    bool GetVisible() const { return m_Visible; }
    void SetVisibleRenderers(bool visible) { SetVisibleInternal(visible); }
    void SetVisibleBounds(bool visible) { SetVisibleInternal(visible); }
    void RecomputeContainedRenderers();
    void ClearContainedRenderers();
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    void BuildAnimationStates();
    void ReleaseAnimationStates();
    void SortAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    size_t GetStateCount() const { return m_States.size(); }
    AnimationState* GetStateAt(size_t i) const { return m_States[i]; }

    void AddClip(AnimationClip* clip);
    // Adds the clip under `newName`; a frame range (at the clip's sample rate) or a loop frame cuts a
    // new clip from the source's curves. Frames INT_MIN to INT_MAX without a loop frame mean the whole
    // clip, used itself when the name is its own.
    void AddClip(AnimationClip* clip, const std::string& newName, int firstFrame, int lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);
    void RemoveClip(const std::string& name);

    bool Play(int mode);
    bool Play(const std::string& name, int mode);
    void Play(AnimationState& state, int mode);
    void CrossFade(const std::string& name, float fadeLength, int mode);
    void CrossFade(AnimationState& state, float fadeLength, int mode, bool stopQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, int queueMode, int playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode);
    AnimationState* CloneAnimation(AnimationState* state);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    void SyncLayerTime(int layer);
    void SyncLayer(int layer);

    void UpdateAnimation(double time);
    void Sample();

    static void InitializeClass();
    static void CleanupClass();

    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }

private:
    enum { kBoundProperty = 5, kBoundReference = 6 };
    // 48 bytes: a frame reads every one. The animated transform of kinds 1-4 is the handle's target.
    struct BoundCurve
    {
        ::BoundCurve value; // kinds 5 and 6: the handle from the binding cache
        int kind;           // 0 unbound, 1 position, 2 rotation, 3 scale, 4 Euler rotation, 5 float, 6 object reference
        int targetInstanceID; // of the transform, or for 5 and 6 of the object owning the value
        Transform* Target() const;
    };
    // One bound curve's part in a blending pass: the first state that takes part and the running sum.
    struct CurveBlend
    {
        float sum[4];
        int firstState;
    };
    // Neighbouring bound curves of one kind that the same states animate (a bit per state; with
    // more than 32 states every curve is a run of its own and the states' tables are asked).
    // Which states animate a curve changes only with a rebind or a change of the state list, so
    // a pass works out the weights once a run, not once a curve.
    struct BlendRun
    {
        uint32_t begin;
        uint32_t end;
        uint32_t states;
        int kind;
    };
    struct QueuedAnimation
    {
        int playMode;
        float fadeLength;
        AnimationState* state;
    };

    void SampleInternal();
    bool ValidateBoundCurves();
    void CleanupBoundCurves();
    void ClearBoundCurves();
    void IndexBoundCurves();
    void RebuildStateForEverything();
    void BlendCurves();
    // The states of blend mode 1, added onto what the blend wrote.
    void BlendAdditive();
    void BuildBlendRuns();
    void SendTransformChanged();
    void UpdateQueuedAnimations(bool& mustSample);
    void DestroyState(size_t index);
    template<class Pred>
    void DropQueued(Pred matches);
    bool OwnsState(const AnimationState* state) const;
    void LogWrongState(const AnimationState& state) const;
    void LogNotFound(const std::string& name) const;
    void SetVisibleInternal(bool visible);
    void CheckRendererVisibleState();
    void RemoveContainedRenderer(Renderer* renderer);
    static void RendererEventCallback(void* userData, void* sender, int eventType);

    int m_WrapMode;
    bool m_PlayAutomatically;
    bool m_AnimatePhysics;
    bool m_Visible;
    int m_CullingType;
    std::vector<Transform*> m_AffectedRootTransforms;
    int m_TransformChangeMask;
    // Each with this component's event callback registered on it while it is listed.
    std::vector<Renderer*> m_ContainedRenderers;
    std::vector<BoundCurve> m_BoundCurves;
    // Read every sample, kept beside the bound curves: their kinds, and each run of neighbouring
    // curves on one object with the object they were bound to.
    struct BoundTarget
    {
        int instanceID;
        Object* object;
    };
    std::vector<uint8_t> m_BoundKinds;
    std::vector<BoundTarget> m_BoundTargets;
    // The runs, and the states' curve tables (in state order) they were worked out from; empty
    // tables after a rebind, which may reuse a table's address for other curves.
    std::vector<BlendRun> m_BlendRuns;
    std::vector<const void**> m_BlendRunTables;
    // Counts the bound curves' clearings: a blending pass that outlived one writes nothing more.
    uint32_t m_BindGeneration = 0;
    std::vector<AnimationState*> m_States;
    int m_DirtyMask;
    ListNode<Animation> m_ManagerNode;
    std::vector<int> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedAnimation> m_Queued;
    // States destroyed by scripts during an update or a sampling pass: freed once the outermost
    // one is done with them.
    struct BusyScope
    {
        explicit BusyScope(Animation& a) : animation(a) { ++animation.m_Busy; }
        ~BusyScope();
        Animation& animation;
    };
    std::vector<AnimationState*> m_Doomed;
    int m_Busy = 0;
    bool m_Updating;
};

// Runs the legacy components: the frame list in the frame, the fixed list in the fixed step.
class AnimationManager
{
public:
    void Update();
    List<ListNode<Animation>>& GetUpdateList() { return m_Update; }
    List<ListNode<Animation>>& GetFixedUpdateList() { return m_FixedUpdate; }

    static void InitializeClass();
    static void CleanupClass();

private:
    List<ListNode<Animation>> m_Update;
    List<ListNode<Animation>> m_FixedUpdate;
};
AnimationManager* GetAnimationManager();

void RegisterClass_Animation();
