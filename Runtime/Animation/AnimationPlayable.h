#pragma once
// The animation nodes of a playable graph: their common base, the records an animator's evaluation
// hands them, the mixer and the layer mixer. Evaluation descends only through animation nodes;
// generic and script nodes between them are passed through their first input.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"

class AnimationClip;
class NamedObject;
class Object;
struct ObjectUserList;

// A node's answer from the instance-ID table (its clip, its controller), held while nothing has
// been taken out of any table since: the ID then still names the same object, so the frame's
// repeated look-ups cost a load. The evaluation jobs may hold an answer at the same time; within
// a pass nothing is destroyed, so they all store the same one.
class HeldObjectAnswer
{
public:
    HeldObjectAnswer() = default;
    HeldObjectAnswer(const HeldObjectAnswer&) = delete;
    HeldObjectAnswer& operator=(const HeldObjectAnswer&) = delete;

    // The object held at this removal count, else null.
    Object* Get(uint64_t removals) const
    {
        return m_HeldAt.load(std::memory_order_acquire) == removals + 1 ? m_Object.load(std::memory_order_relaxed) : nullptr;
    }
    void Hold(Object* object, uint64_t removals)
    {
        m_Object.store(object, std::memory_order_relaxed);
        m_HeldAt.store(removals + 1, std::memory_order_release);
    }
    void Drop() { m_HeldAt.store(0, std::memory_order_release); }

private:
    std::atomic<Object*> m_Object{nullptr};
    // The removal count plus one when the answer was found; 0 holds nothing.
    std::atomic<uint64_t> m_HeldAt{0};
};

// Read-only for a pass: one per animator.
struct AnimationPlayableEvaluationConstant
{
    struct ClipBinding
    {
        AnimationClip* clip;
        int curveCount;
        trelim::animation::ClipBindings* bindings;
    };

    const trelim::ValueArrayConstant* valueConstant = nullptr;
    const trelim::ValueArray* defaultValues = nullptr;
    const trelim::animation::AvatarConstant* avatarConstant = nullptr;
    const trelim::animation::SkeletonTQSMap* skeletonMap = nullptr;
    const ClipBinding* clipBindings = nullptr;
    uint32_t clipBindingCount = 0;
    int gravityWeightIndex = -1;
    int clipValueOffset = 0;
    bool bindingsGiveCurveCounts = false;
    bool hasRootMotion = false;
    bool isHuman = false;
    bool layersAffectMassCenter = false;
};

struct AnimationPlayableEvaluationInput
{
    const trelim::animation::AvatarInput* avatarInput = nullptr;
    bool additive = false;
    const trelim::bitset<66u>* humanoidMask = nullptr;
    const trelim::ValueArray* previousValues = nullptr;
    // The animator keeps the motion as step deltas rather than velocities.
    bool keepDeltas = false;
};

struct AnimationPlayableEvaluationOutput
{
    trelim::animation::AnimationNodeState* nodeState = nullptr;
    bool ikOnFeet = false;
};

// One clip's events of one evaluation, as the animator fires them.
struct AnimationClipEventInfo
{
    AnimationClip* clip;
    float time;
    float previousTime;
    uint32_t stateInfo[9];
    int instanceID;
    float weight;
    float effectiveSpeed;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    MonoClass* GetType() const override;
    bool DerivesFrom(MonoClass* klass) const override;
    void DeallocateResources() override;
    bool SetInputConnection(Playable* source, int port) override;
    uint32_t GetPrepareWalkTraits() const override;

    virtual void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant&) { m_Allocated = true; }
    virtual void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  AnimationPlayableEvaluationOutput& output);
    const char* GetPlayableClassName() const { return "AnimationPlayable"; }
    virtual void GetAnimationClips(std::vector<AnimationClip*>& clips);
    virtual void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const trelim::animation::AnimationNodeState* nodeState);
    virtual void PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events);
    virtual void ClearBindings();
    virtual bool ComputeNeedsBindingRebuilded();
    virtual NamedObject* GetAsset() const { return nullptr; }
    virtual void SetStateMachineMessage(int) {}

    // The animation node at the end of the given input, walking through other nodes' port 0.
    AnimationPlayable* GetNextCompatibleDescendant(int port) const;
    void AnimationPlayableAllocateRecursive(const AnimationPlayableEvaluationConstant& constant);
    void DeallocateResourcesRecursive();
    static bool ConnectNoTopologyChange(Playable* source, AnimationPlayable* destination, int sourcePort, int destinationPort);
    static void DisconnectNoTopologyChange(AnimationPlayable* destination, int port);
    void OwnAsset(NamedObject* asset);
    int GetOwnedAssetInstanceID() const { return m_OwnedAsset; }

    bool IsTopologyChanged() const { return m_TopologyChanged; }
    void ClearTopologyChanged() { m_TopologyChanged = false; }
    bool IsAllocated() const { return m_Allocated; }
    // Move every time any animation node is deallocated (the only way a node stops being allocated),
    // and every time any node's changed mark is set by a connection (a node made with its mark set
    // joins a graph only through a connection, which moves the shape count), whatever the node's kind.
    // A walk that found every node allocated, or every mark clear, knows it still holds while these
    // and the shape count stay.
    static uint64_t GetDeallocationCount() { return s_DeallocationCount.Get(); }
    static uint64_t GetChangedMarkCount() { return s_ChangedMarkCount.Get(); }

protected:
    // The scripting class of "OstraEngine.Experimental.Director" with this name, null when the
    // engine assembly lacks it.
    static MonoClass* DirectorClass(const char* name);

    bool m_TopologyChanged = true;
    trelim::memory::TrelimAllocator m_Allocator;
    static ProcessChangeCount s_DeallocationCount;
    static ProcessChangeCount s_ChangedMarkCount;
    bool m_Allocated = false;
    int m_OwnedAsset = 0;
};

// The animation nodes under a root in the order the recursive walks visit them (a node, then what
// each of its ports leads to, port by port), made once and used while the director's shape count is
// the one it was made at. Only the shape is kept: weights, play states and each node's own answers
// are read again every walk. A walk checks the count after each node's own work, since that work
// may reach a script; when it moved, the walk goes on recursively from where it was, reading the
// ports afresh exactly as the recursive walk would.
class AnimationWalkPlan
{
public:
    // How the events walk treats a node.
    enum Kind : uint8_t
    {
        kPassOn,     // no work of its own; every input gets the weight times the port's
        kLayers,     // as kPassOn, but an input whose weight is not above 0 is skipped, subtree and all
        kClip,       // the clip's own events, then as kPassOn
        kOwnWalk     // a class of its own: its virtual call walks its subtree itself
    };
    // Small, so that a frame of many Animators reads few lines of plans: a graph whose entries or
    // ports do not fit is walked recursively.
    struct Entry
    {
        AnimationPlayable* node;
        int16_t parent; // entry whose port leads here, -1 at the root
        int16_t port;   // that port, on the parent
        int16_t end;    // one past the entry of this node's last descendant
        Kind kind;
        uint8_t flags;
    };
    enum : uint8_t
    {
        // The class's allocation does nothing more once the node is allocated.
        kAllocationIsOnce = 1,
        // The node or one below it has events work of its own (a clip, a class of its own): the
        // events walk passes a subtree without any.
        kEventsBelow = 2,
        // The class's pre-process clears the node's changed mark and hands the state on to its inputs.
        kPreProcessPlain = 4,
        // The pose node: its requested copy, then as kPreProcessPlain.
        kPreProcessPose = 8,
        // The controller node: as the root, its pre-process walks its layer mixer's inputs.
        kPreProcessController = 16
    };

    explicit AnimationWalkPlan(MemLabelIdentifier label) : m_Entries(label), m_Weights(label) {}

    // The plan for `root` as the graph is now (made again when the root or the shape changed); false
    // when none could be made or a walk over it is under way (a script inside it walking the same
    // nodes again), and the caller walks recursively.
    bool Ready(AnimationPlayable* root)
    {
        if (m_Walking != 0)
            return false;
        if (m_Root != root || m_ShapeCount != Playable::GetShapeChangeCount())
            Build(root);
        return m_Usable;
    }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    // How many times a plan was made (for tests).
    uint32_t GetBuildCount() const { return m_Builds; }

    // AnimationPlayableAllocateRecursive over the plan.
    void Allocate(AnimationPlayable* root, const AnimationPlayableEvaluationConstant& constant);
    // root->PrepareAnimationEvents(1, events) over the plan.
    void PrepareEvents(AnimationPlayable* root, std::vector<AnimationClipEventInfo>& events);
    // root->PreProcessAnimation(constant, null) over the plan.
    void PreProcess(AnimationPlayable* root, const AnimationPlayableEvaluationConstant& constant);

private:
    void Build(AnimationPlayable* root);
    // The rest of the recursive walks once entry `at` did its own work and the shape moved.
    void ResumeAllocate(int at, const AnimationPlayableEvaluationConstant& constant);
    // Whether every node of the plan but its clips is allocated (so that its allocation does nothing
    // more), checked once a full allocation walk is over.
    bool AllButClipsAllocated() const;
    // The pose entries' requested copies among entries [begin, end), each handed `state`.
    // True when a pose in [begin, end) still asks for a copy after it (its copy waits for a state).
    bool TakePoseCopies(int begin, int end, const trelim::animation::AnimationNodeState* state);
    void ResumeEvents(int at, const float* weights, std::vector<AnimationClipEventInfo>& events);
    // Whether a clip below may report events this walk; false only when every event source is a
    // clip node that reports none whatever its weight.
    bool MayReportEvents() const;
    // The pre-process of the whole subtrees in entries [begin, end), each node handed `state`; false
    // when the shape moved and the rest went on recursively, up to the loop of entry `top`'s inputs.
    bool PreProcessRange(int begin, int end, int top, const AnimationPlayableEvaluationConstant& constant,
                         const trelim::animation::AnimationNodeState* state);

    dynamic_array<Entry> m_Entries;
    // The events walk's weights of a plan too large for the walk's own stack array.
    dynamic_array<float> m_Weights;
    // The clip entries, in walk order, when every node that does events work is an exact clip node
    // and they fit here; else m_ClipEntryCount is kNoEntryList and the events walk goes over the plan.
    enum : uint8_t
    {
        kMaxListedEntries = 6,
        kNoEntryList = 255
    };
    int16_t m_ClipEntries[kMaxListedEntries] = {};
    uint8_t m_ClipEntryCount = kNoEntryList;
    // The pose entries, in walk order, when every entry below the root is of a class whose
    // pre-process is only its changed mark cleared and a pose's requested copy, and they fit here.
    uint8_t m_PoseEntryCount = kNoEntryList;
    int16_t m_PoseEntries[kMaxListedEntries] = {};
    // The deallocation count plus one when a full allocation walk over this plan left every node but
    // the clips allocated; 0 when unknown. Then an allocation walk calls only the clips' allocation.
    uint64_t m_AllocatedAt = 0;
    // The changed-mark count plus one when a full pre-process over this plan cleared every mark; 0
    // when unknown. Then a pre-process takes only the poses' requested copies.
    uint64_t m_MarksClearAt = 0;
    // The pose copy request count plus one when a pre-process over this plan, marks clear, left no
    // listed pose asking for a copy; 0 when unknown. While the count stays no pose asks, and such a
    // pre-process reads no pose.
    uint64_t m_CopiesTakenAt = 0;
    AnimationPlayable* m_Root = nullptr;
    uint64_t m_ShapeCount = 0;
    uint32_t m_Builds = 0;
    int m_Walking = 0;
    bool m_Usable = false;
};

// Values no node wrote take their defaults; the motion becomes velocities of the step.
void AnimationPlayableEvaluateBegin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                    AnimationPlayableEvaluationOutput& output);
void AnimationPlayableEvaluateEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  AnimationPlayableEvaluationOutput& output);

// Value arrays and node states link their pieces by 32-bit offsets, which separate heap blocks on a
// 64-bit host may not reach: the animation nodes make each inside one block of the allocator, and
// free it as one.
trelim::animation::AnimationNodeState* CreatePlayableNodeState(const AnimationPlayableEvaluationConstant& constant,
                                                               trelim::memory::Allocator& allocator);
trelim::ValueArray* CreatePlayableValues(const trelim::ValueArrayConstant* layout, trelim::memory::Allocator& allocator);
trelim::ValueArrayWeight* CreatePlayableWeights(const trelim::ValueArrayConstant* layout, trelim::memory::Allocator& allocator);
// Frees what one of the three made; null is accepted.
void DestroyPlayableRecord(void* record, trelim::memory::Allocator& allocator);

// The motion output (with root motion or a human) and the human poses (with a human) cleared.
void ClearMotionAndPoses(const AnimationPlayableEvaluationConstant& constant, trelim::animation::AnimationNodeState& state);
// The x, y and z lanes of both velocities; w (unused by the blends) stays.
void ScaleMotionVelocities(trelim::animation::MotionOutput& motion, float factor);

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    MonoClass* GetType() const override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;

private:
    // Any frame but one input at full weight: `activeCount` inputs of positive weight, the first at
    // `firstActive`.
    void BlendInputs(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                     AnimationPlayableEvaluationOutput& output, int activeCount, int firstActive);
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    struct LayerParameters
    {
        bool motionLayer = false;
        bool additive = false;
        const trelim::bitset<66u>* humanoidMask = nullptr;

        // A mask's flags are not changed once it is handed here (a changed one is set again), so
        // whether it is full is known now: a full one would leave every flag as it is, and the
        // layer does not apply it.
        void SetValueMask(const trelim::ValueArrayMask* mask)
        {
            m_ValueMask = mask;
            m_AppliedValueMask = mask != nullptr && !trelim::IsValueMaskFull(mask) ? mask : nullptr;
        }
        const trelim::ValueArrayMask* GetValueMask() const { return m_ValueMask; }
        // The mask the layer's values are anded with; null when none is set or it is full.
        const trelim::ValueArrayMask* GetAppliedValueMask() const { return m_AppliedValueMask; }

    private:
        const trelim::ValueArrayMask* m_ValueMask = nullptr;
        const trelim::ValueArrayMask* m_AppliedValueMask = nullptr;
    };

    ~AnimationLayerMixerPlayable() override;
    MonoClass* GetType() const override;
    void DeallocateResources() override;
    bool SetInputConnection(Playable* source, int port) override;
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events) override;
    LayerParameters& GetParameters(int index) { return m_Layers[index]; }
    const LayerParameters& GetParameters(int index) const { return m_Layers[index]; }
    int GetLayerParameterCount() const { return (int)m_Layers.size(); }
    // The state kept for a layer between passes; null before the first allocation.
    const trelim::animation::AnimationNodeState* GetLayerNodeState(int index) const
    {
        return index >= 0 && index < (int)m_NodeStates.size() ? m_NodeStates[index] : nullptr;
    }
    // Whether a lone layer's values are copied into its kept state at the end of each pass (on by
    // default): a controller turns it off for a sub-graph in which nothing can ever read that state,
    // and on again before anything could.
    void SetKeepsLoneLayerState(bool keeps) { m_KeepsLoneLayerState = keeps; }
    bool KeepsLoneLayerState() const { return m_KeepsLoneLayerState; }
    // A layer mixer allocated while this is set hands its inputs the first layer's kept values
    // through its state records, as every pass did before they were held beside the records' array
    // (for tests comparing the two).
    static void SetReadsKeptValuesThroughStatesForTests(bool through) { s_KeptValuesThroughStates = through; }

private:
    void FreeNodeStates();

    dynamic_array<trelim::animation::AnimationNodeState*> m_NodeStates;
    // m_NodeStates[0]->m_Values while the states are made, else null: every pass hands it to the
    // layers' inputs as their previous values, and the array and the record it sits in are lines of
    // their own that nothing else in a lone layer's pass reads.
    const trelim::ValueArray* m_FirstLayerValues = nullptr;
    static bool s_KeptValuesThroughStates;
    dynamic_array<LayerParameters> m_Layers;
    bool m_UsesMemory = true;
    bool m_KeepsLoneLayerState = true;
};

// A pose node's request for a snapshot, set and read as a bool. Every request set moves one count
// for all nodes, so a walk that found none left knows that none came since while the count stays.
class PoseCopyRequest
{
public:
    PoseCopyRequest& operator=(bool value)
    {
        if (value)
            s_Count.Note();
        m_Value = value;
        return *this;
    }
    // A request copied from another is set as any other.
    PoseCopyRequest& operator=(const PoseCopyRequest& other) { return *this = other.m_Value; }
    PoseCopyRequest() = default;
    PoseCopyRequest(const PoseCopyRequest&) = default;
    operator bool() const { return m_Value; }
    static uint64_t GetCount() { return s_Count.Get(); }

private:
    bool m_Value = false;
    static ProcessChangeCount s_Count;
};

// Replays a pose: the one it snapshots from the node state its animator hands the pass once asked to.
class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;
    void DeallocateResources() override;
    void AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant) override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const trelim::animation::AnimationNodeState* nodeState) override;
    // The pre-process's own work: the requested snapshot of `nodeState`, when there is one to take.
    void TakeRequestedCopy(const trelim::animation::AnimationNodeState* nodeState);
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;

    PoseCopyRequest m_MustCopy;

private:
    trelim::animation::AnimationNodeState* m_NodeState = nullptr;
    bool m_HasRootMotion = false;
    bool m_IsHuman = false;
};
