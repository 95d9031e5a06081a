#pragma once
// The animation node that runs a controller asset: it owns the controller's per-instance records
// (input, memory, workspace), builds under itself the fixed sub-graph of mixers, clip and pose
// nodes its state machines drive, and answers the parameter, layer and state queries of scripts and
// of the animator. Its state-machine behaviours are fired through StateMachineBehaviourPlayer.
#include <stdint.h>

#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimationClip;
class Animator;
class AnimatorOverrideController;
class DavaVurudirov;
class RuntimeAnimatorController;
class UserList;
struct StateMachineBehaviourVectorDescription;

namespace trelim
{
namespace animation
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
} // namespace animation
namespace statemachine
{
class StateMachineGraphPlayable;
struct StateMachineConstant;
struct StateMachineMemory;
} // namespace statemachine
} // namespace trelim

// The result of every parameter get and set, as flags.
enum GetSetValueResult
{
    kParameterMatchType = 1,
    kParameterMismatchType = 2,
    kParameterDoesNotExist = 4,
    kAnimatorNotInitialized = 8,
    kParameterIsControlledByCurve = 16
};

// What scripts read of a state: nine words in this order.
struct AnimatorStateInfo
{
    int32_t nameHash;
    int32_t pathHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tagHash;
    int32_t loop;

    void Clear() { *this = AnimatorStateInfo(); }
};

struct AnimatorTransitionInfo
{
    int32_t fullPathHash;
    int32_t userNameHash;
    int32_t nameHash;
    float normalizedTime;
    MonoBoolean anyState;
    int32_t transitionType;
};

struct AnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};

class ControllerGraphNode;

class AnimatorControllerPlayable final : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    // What the per-instance records are, and the size of the memory when it is a copied blob.
    struct Memory
    {
        trelim::animation::ControllerConstant* constant = nullptr;
        trelim::animation::ControllerInput* input = nullptr;
        trelim::animation::ControllerMemory* memory = nullptr;
        trelim::animation::ControllerWorkspace* workspace = nullptr;
        size_t blobSize = 0;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // The Animator whose own controller node this is: told when the node is freed by anyone else
    // (a script may destroy it), so that it keeps no pointer to it. Null for a node a script made.
    void SetOwnerAnimator(Animator* owner) { m_OwnerAnimator = owner; }

    // Tests: the controller input made as an allocation of its own, as a record apart from the
    // node, instead of the node's own (for records made from now on).
    static void SetControllerInputApartForTests(bool apart);

    // Playable and animation node slots.
    // A controller with behaviours runs scripts in its preparation: never on a worker thread.
    bool IsMultithreadable() const override { return m_Multithreadable; }
    void PrepareFrame(const FrameData& frameData, Playable* parent) override;
    void SetPlayState(PlayState state) override { m_State = state; }
    PlayState GetPlayState() const override { return m_State; }
    MonoClass* GetType() const override;
    bool DerivesFrom(MonoClass* klass) const override;
    void DeallocateResources() override;
    void ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                          AnimationPlayableEvaluationOutput& output) override;
    void GetAnimationClips(std::vector<AnimationClip*>& clips) override;
    void PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const trelim::animation::AnimationNodeState* nodeState) override;
    // The pre-process in its parts, for a walk that follows a kept order: the marks cleared and the
    // layer mixer whose inputs it walks (null: nothing to walk); the layers' subtrees from a port on,
    // each handed its layer's kept state; the humanoid mask of a layer, set after its subtree.
    AnimationLayerMixerPlayable* BeginPreProcess();
    void PreProcessLayers(AnimationLayerMixerPlayable& layerMixer, int firstPort, const AnimationPlayableEvaluationConstant& constant);
    void SetLayerHumanoidMask(AnimationLayerMixerPlayable& layerMixer, int layer);
    void ClearBindings() override;
    NamedObject* GetAsset() const override;
    void CollectAnimatorControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables);
    void AddObjectUser(UserList& users);
    void Destroy(trelim::memory::Allocator& allocator);

    // Parameters, each answering a GetSetValueResult.
    virtual int GetFloat(uint32_t id, float& value);
    virtual int SetFloat(uint32_t id, const float& value);
    virtual int GetInteger(uint32_t id, int& value);
    virtual int SetInteger(uint32_t id, const int& value);
    virtual int GetBool(uint32_t id, bool& value);
    virtual int SetBool(uint32_t id, const bool& value);
    virtual int ResetTrigger(uint32_t id);
    virtual int SetTrigger(uint32_t id);

    // The sender face of the behaviour player.
    bool HasStateMachineBehaviour() const override { return !m_Behaviours.empty(); }
    const std::vector<PPtr<DavaVurudirov> >& GetStateMachineBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override;
    bool IsInitialized() const override;

    // Controller and memory.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    void SetOverrideController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const { return Controller(); }
    void RebuildMemory();
    void SyncControllerConstant();
    void GenerateGraph();
    void ClearPlayable();
    void ClearMemory();
    void PrepareForPlayback(trelim::memory::Allocator& allocator);
    void SetRecorderData(const trelim::animation::ControllerMemory* memory, trelim::memory::Allocator& allocator);
    trelim::animation::ControllerMemory* GetRecorderData() const { return m_Memory.memory; }
    void ClearFirstEvaluationFlag();
    const Memory& GetMemory() const { return m_Memory; }

    // One frame: with `force` even while a recording plays back.
    void PrepareFrame(const FrameData& frameData, Playable* parent, bool force);
    void UpdateGraph(float deltaTime);
    // Whether this frame's preparation would run no user code, rebuild nothing and touch no record
    // but this node's own and its sub-graph's (so it may run later in the frame, beside the node's
    // evaluation).
    bool PreparesAlone() const;

    bool HasParameter(uint32_t id) const;
    int ParameterControlledByCurve(uint32_t id) const;
    template<class T>
    int SetValue(uint32_t id, const T& value);
    void ValidateParameterID(int result, uint32_t id) const;
    void ValidateParameterString(int result, const char* name) const;
    std::vector<AnimatorControllerParameter> GetParameters() const;

    // Layers.
    int GetLayerCount() const;
    bool ValidateLayerIndex(int index) const;
    core::string GetLayerName(int index) const;
    int GetLayerIndex(const char* name) const;
    float GetLayerWeight(int index) const;
    void SetLayerWeight(int index, float weight);
    bool IsInTransition(int index) const;
    bool IsInTransitionInternal(int index) const;
    AnimationMixerPlayable* GetStateMachineMixer(int index) const;
    const trelim::statemachine::StateMachineConstant* GetStateMachineConstant(int index) const;
    trelim::statemachine::StateMachineMemory* GetStateMachineMemory(int index) const;

    // States.
    core::string ResolveHash(uint32_t id) const;
    bool HasState(int layer, uint32_t id) const;
    bool ValidateGoToState(int& layer, uint32_t& id) const;
    void GotoState(int layer, uint32_t id, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoStateInFixedTime(int layer, uint32_t id, float fixedTime, float transitionDuration, float transitionTime);
    enum { kCurrentState = 0, kNextState = 1, kExitState = 2 };
    bool GetAnimatorStateInfo(int layer, int which, AnimatorStateInfo& info) const;
    bool GetAnimatorStateInfoFromStateIndex(int layer, uint32_t stateIndex, int which, AnimatorStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    core::string GetAnimatorStateName(int layer, bool current) const;
    bool GetAnimatorClipInfo(int layer, bool current, std::vector<AnimatorClipInfo>& clips) const;

    // Behaviours: clones for this instance, shared ones as they are.
    DavaVurudirov* GetBehaviour(MonoClass* klass) const;
    std::vector<DavaVurudirov*> GetBehaviours(MonoClass* klass) const;
    void SetupStateMachineBehaviours(Object* animator);
    void CleanupStateMachineBehaviours();
    StateMachineBehaviourPlayer& GetBehaviourPlayer() { return m_BehaviourPlayer; }

    // The state machine's face of a node of the sub-graph; null for a node it did not build.
    ControllerGraphNode* FindGraphNode(const Playable* playable) const;
    // A node not told when its controller's constant changes in place (one a script made) keeps its
    // lone layer's state at every pass, whatever the constant says.
    void KeepLayerStateAlways();
    // The lone layer's state is kept while the sub-graph may read it (see NeverReadsPreviousLayerPose):
    // a node made while this is set keeps it at every pass (for tests comparing the two).
    static void SetKeepEveryLayerStateForTests(bool keep) { s_KeepEveryLayerState = keep; }

    // Asks the cache for the sub-graph's nodes (a pass is about to walk them).
    void AskForSubGraph() const
    {
        for (const Playable* node : m_GraphNodeKeys)
            __builtin_prefetch(node);
    }
    // Asks for the nodes' key list itself (its array's first and last pointers, which may lie on
    // two lines), a job before AskForSubGraph reads it.
    void AskForSubGraphList() const
    {
        const char* const list = reinterpret_cast<const char*>(&m_GraphNodeKeys);
        __builtin_prefetch(list);
        __builtin_prefetch(list + sizeof(m_GraphNodeKeys) - 1);
    }

private:
    struct MixerTableEntry
    {
        AnimationMixerPlayable** mixers = nullptr;
        trelim::statemachine::StateMachineGraphPlayable** faces = nullptr; // the mixers as the state machine sees them
        uint32_t count = 0;
    };

    RuntimeAnimatorController* Controller() const;
    trelim::animation::ControllerConstant* UsableConstant() const;
    AnimationLayerMixerPlayable* LayerMixer() const;
    template<class T>
    T* MakeNode();
    void DestroySubGraph();
    // 1 with the parameter's type, place in its kind's values and layout index; else 8 or 4.
    int FindValue(uint32_t id, uint32_t& type, uint32_t& index, int& at) const;
    bool IsCurveControlled(int valueIndex) const;

    // The controller and its instance ID: one the ID no longer names is gone.
    RuntimeAnimatorController* m_Controller = nullptr;
    int m_ControllerID = 0;
    // The behaviour copies of a node freed without its Animator's clean-up (a script destroyed it or
    // its graph) go as a script's Destroy sends objects, once the node is gone.
    void DestroyBehaviourCopiesLater();
    // The controller once the table answered it for the ID.
    mutable HeldObjectAnswer m_HeldController;
    Memory m_Memory;
    // The controller input the records point at while they are made (made afresh with them, its
    // request array from the allocator): the Animator writes its speed each frame and the forward
    // pass and the graph's update read it, beside the records they read anyway.
    trelim::animation::ControllerInput m_Input;
    // Beside the records and before the behaviours: the forward pass reads these of every node each
    // frame to tell whether its preparation can run alone (PreparesAlone), in as few lines as may be.
    MixerTableEntry* m_MixerTable = nullptr;
    PlayState m_State = kPlayStatePlaying;
    uint32_t m_StateMachineCount = 0;
    std::vector<PPtr<DavaVurudirov> > m_Behaviours;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    bool m_Multithreadable = true;
    // The state machine's faces of the sub-graph's nodes, sorted by node; their nodes beside them in
    // one array, searched every frame without reaching into each face.
    std::vector<ControllerGraphNode*> m_GraphNodes;
    std::vector<const Playable*> m_GraphNodeKeys;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    std::vector<trelim::bitset<66u> > m_HumanoidMasks; // per layer, read by the layer mixer
    // Whether the lone layer's state is kept, as the layer mixer is told: on unless the constant the
    // sub-graph was built for never reads it, no script asked for a state and no recorded memory
    // came in since the memory was made, and the node hears of its constant's changes.
    void KeepLayerStateIfRead();
    // A request for a state (which may interrupt a transition, snapshotting the layer's pose) or a
    // memory from elsewhere (which may be in a transition): the state is kept from now on.
    void KeepLayerStateFromNowOn();
    bool m_ConstantNeverReadsLayerState = false;
    bool m_LayerStateAsked = false;
    bool m_KeepLayerStateAlways = false;
    Animator* m_OwnerAnimator = nullptr;
    static bool s_KeepEveryLayerState;

    // The update runs behaviours' scripts, which may rebind the Animator, deactivate it or give it
    // another controller or avatar: the records, mixer table and faces that update still walks are
    // kept until the outermost update returns, and it stops once they changed.
    struct RetiredRecords
    {
        trelim::animation::ControllerInput input; // the node's own input, taken over
        trelim::animation::ControllerInput* apartInput = nullptr;
        trelim::animation::ControllerMemory* memory = nullptr;
        size_t blobSize = 0;
        trelim::animation::ControllerWorkspace* workspace = nullptr;
        MixerTableEntry* mixerTable = nullptr;
        uint32_t stateMachineCount = 0;
    };
    void ReleaseRecords(RetiredRecords& records);
    void ReleaseRetired();
    int m_UpdateDepth = 0;
    uint32_t m_RecordsGeneration = 0;
    std::vector<RetiredRecords> m_RetiredRecords;
    std::vector<ControllerGraphNode*> m_RetiredFaces;
};

// The first layer whose state machine (a layer owning its machine) has a state answering to `id`.
bool GetLayerAndStateIndex(const trelim::animation::ControllerConstant* constant, uint32_t id, int& layer, int& state);
