/*
 * Runs an animator controller as a playable: it keeps records made from the controller's constant
 * (input, memory, workspace) and a sub-graph of mixers, clips and poses that the state machines
 * drive. Setting a controller rebuilds both through RebuildMemory and GenerateGraph. Each frame
 * PrepareFrame syncs the constant, then UpdateGraph evaluates the state machines, which act on the
 * sub-graph through ControllerGraphNode faces, and writes the layer weights. Parameter and state
 * calls edit the same memory and requests, which the next evaluation reads. Records and faces
 * dropped during an update are parked until it returns, because running code may still hold them.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/StateMachineGraph.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/ObjectModel/Cloning/CloneObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/Serialize/Blobification/BlobWrite.h"

using namespace trelim;
using namespace trelim::animation;
using trelim::statemachine::StateMachineGraphPlayable;

namespace
{
// Sub-graph nodes refuse script edits of their inputs and weights and script destruction.
const uint32_t kSubGraphFlags = Playable::kCannotChangeInputs | Playable::kCannotSetWeights | Playable::kCannotDestroy;
// Names longer than this are hashed over their first bytes only.
const size_t kLayerNameHashLength = 128;
// Below this a normalized or fixed time asks to keep the current one.
const float kKeepTime = -3.4028235e38f;

// Bools and triggers share one bool array, so both kinds are accepted wherever a bool slot is
// asked for. That is why SetTrigger and ResetTrigger can be plain bool writes.
bool IsBoolKind(uint32_t type)
{
    return type == kValueBool || type == kValueTrigger;
}

// Gives the bit pattern of a float, with memcpy because reading through a cast pointer would break
// the aliasing rules. Comparing words differs from comparing floats in two cases: 0.0 and -0.0 are
// unequal here, while a NaN equals another with the same bits.
uint32_t AsWord(float value)
{
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// Totals the values of all six kinds so that a memory can be checked against a constant's m_Count.
// With 2 bools, 1 int, 3 floats and no transform values it gives 6; a constant that now counts 7
// means the memory was sized for another layout.
uint32_t ValueCount(const ValueArray& values)
{
    return values.m_BoolCount + values.m_IntCount + values.m_FloatCount + values.m_PositionCount + values.m_QuaternionCount +
           values.m_ScaleCount;
}

bool AnswersTo(const statemachine::StateConstant& state, uint32_t id)
{
    return state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id;
}
} // namespace

// The state machine's view of one node of the sub-graph: inputs by index (through the real graph,
// so that a node another path removed is simply absent), weights, rewiring, messages, clips and
// the timing a state hands its clip nodes.
class ControllerGraphNode final : public StateMachineGraphPlayable
{
public:
    // The kind is fixed when MakeNode creates the face and takes the place of a dynamic_cast: the
    // static casts in Clip and RequestPoseCapture rely on it naming the node's real class.
    enum Kind
    {
        kMixer,
        kClip,
        kPose
    };

    ControllerGraphNode(const AnimatorControllerPlayable& owner, AnimationPlayable& node, Kind kind)
        : m_Owner(owner), m_Node(node), m_Kind(kind)
    {
    }
    virtual ~ControllerGraphNode() = default;

    AnimationPlayable& Node() const { return m_Node; }

    int GetInputCount() const override { return m_Node.GetInputCount(); }
    StateMachineGraphPlayable* GetInput(int index) const override
    {
        // The unsigned comparison rejects a negative index as well: -1 becomes 4294967295, which
        // is above any count an int can hold.
        if ((unsigned)index >= (unsigned)m_Node.GetInputCount())
            return nullptr;
        const Playable* input = m_Node.GetInput(index);
        if (index >= kRememberedInputs)
            return m_Owner.FindGraphNode(input);
        // The state machine asks for the same few inputs many times a frame: the face found last
        // for a port is kept with the node it was found for, and holds while that port still feeds
        // from that node. The owner has every face forget when it makes a face (a node at an
        // address once remembered as no face's may now have one) and drops them all together.
        Remembered& remembered = m_Remembered[index];
        if (__builtin_expect(remembered.input == input, 1))
            return remembered.face;
        // A node with no face is remembered too, as a null face, which saves repeating a search
        // that finds nothing. That is what makes Forget necessary once a new face appears.
        remembered.input = input;
        remembered.face = m_Owner.FindGraphNode(input);
        return remembered.face;
    }
    void Forget()
    {
        for (Remembered& remembered : m_Remembered)
            remembered = Remembered();
    }
    // Read here rather than through the node's out-of-line accessor: a port out of range reads -1
    // as it does there.
    float GetInputWeight(int index) const override
    {
        return (unsigned)index < (unsigned)m_Node.GetInputCount() ? m_Node.GetInputWeightUnchecked(index) : -1.0f;
    }
    // The state machine writes most weights each frame with the value they already hold: a port in
    // range whose weight has the same bits would be stored unchanged, so the node's out-of-line
    // setter is left out for it (a differing weight, a negative one included, still goes through it).
    void SetInputWeight(int index, float weight) override
    {
        if ((unsigned)index < (unsigned)m_Node.GetInputCount() && AsWord(m_Node.GetInputWeightUnchecked(index)) == AsWord(weight))
            return;
        m_Node.SetInputWeight(index, weight);
    }
    void ConnectNoTopologyChange(int index, StateMachineGraphPlayable* input) override
    {
        if (index < 0 || index >= m_Node.GetInputCount())
            return;
        // The static_cast holds because the faces FindGraphNode hands out are all
        // ControllerGraphNode objects. A null input is passed on as a null source.
        Playable* source = input != nullptr ? &static_cast<ControllerGraphNode*>(input)->Node() : nullptr;
        AnimationPlayable::ConnectNoTopologyChange(source, &m_Node, 0, index);
    }
    void DisconnectNoTopologyChange(int index) override
    {
        if (index >= 0 && index < m_Node.GetInputCount())
            AnimationPlayable::DisconnectNoTopologyChange(&m_Node, index);
    }
    void SetStateMachineMessage(uint32_t message) override
    {
        m_Message = message;
        // The controller made the node as exactly its kind's class (MakeNode), and of those only the
        // clip node keeps a message: the others' call is the base's, which does nothing.
        if (m_Kind == kClip)
            Clip().AnimationClipPlayable::SetStateMachineMessage((int)message);
    }
    uint32_t GetStateMachineMessage() const override { return m_Message; }
    void SetClip(const void* clip) override
    {
        if (m_Kind == kClip)
            Clip().SetClip(static_cast<AnimationClip*>(const_cast<void*>(clip)));
    }
    void RequestPoseCapture() override
    {
        if (m_Kind == kPose)
            static_cast<AnimationPosePlayable&>(m_Node).m_MustCopy = true;
    }
    bool GetClipAverageDuration(float& duration) const override
    {
        AnimationClip* clip = m_Kind == kClip ? Clip().GetClip() : nullptr;
        if (clip == nullptr)
            return false;
        duration = clip->GetAverageDuration();
        return true;
    }
    // Passes the fixed side of a state to a clip node: speed, mirroring, cycle offset and ids. It
    // fills slots 0 to 2, 7 and 8 of m_StateInfo, and SetStateTiming fills 3 to 6, so slots 0 to 8
    // are complete after both calls.
    void SetLeafState(const statemachine::ClipPlayableLeafState& state) override
    {
        if (m_Kind != kClip)
            return;
        AnimationClipPlayable& clip = Clip();
        clip.m_DirectionSpeed = state.m_Speed;
        clip.m_Mirror = state.m_Mirror;
        clip.m_CycleOffset = state.m_CycleOffset;
        clip.m_StateInfo[0] = state.m_NameID;
        clip.m_StateInfo[1] = state.m_PathID;
        clip.m_StateInfo[2] = state.m_FullPathID;
        clip.m_StateInfo[7] = state.m_TagID;
        clip.m_StateInfo[8] = state.m_Loop ? 1u : 0u;
    }
    void SetStateTiming(const statemachine::ClipPlayableStateTiming& timing) override
    {
        if (m_Kind != kClip)
            return;
        AnimationClipPlayable& clip = Clip();
        // The previous time first: the node keeps the time it is given as the new one.
        clip.SetTime(timing.m_PreviousTime);
        clip.SetTime(timing.m_Time);
        clip.MarkEntered();
        clip.m_WriteDefaults = timing.m_WriteDefaultValues;
        clip.SetApplyFootIK(timing.m_IKOnFeet);
        // The slots hold 32-bit words, so the floats are stored as bit patterns and not converted:
        // a normalized time of 1.0 is kept as 0x3F800000. A reader has to copy the bits back into
        // a float.
        clip.m_StateInfo[3] = AsWord(timing.m_NormalizedTime);
        clip.m_StateInfo[4] = AsWord(timing.m_StateDuration);
        clip.m_StateInfo[5] = AsWord(timing.m_StateSpeed);
        clip.m_StateInfo[6] = AsWord(timing.m_SpeedModifier);
    }

private:
    AnimationClipPlayable& Clip() const { return static_cast<AnimationClipPlayable&>(m_Node); }

    enum { kRememberedInputs = 4 };
    struct Remembered
    {
        const Playable* input = nullptr; // no input has no face: true from the start
        ControllerGraphNode* face = nullptr;
    };

    const AnimatorControllerPlayable& m_Owner;
    AnimationPlayable& m_Node;
    Kind m_Kind;
    uint32_t m_Message = statemachine::kMessageNone;
    mutable Remembered m_Remembered[kRememberedInputs];
};

namespace
{
template<class T>
constexpr ControllerGraphNode::Kind KindOf()
{
    return std::is_same<T, AnimationClipPlayable>::value   ? ControllerGraphNode::kClip
           : std::is_same<T, AnimationPosePlayable>::value ? ControllerGraphNode::kPose
                                                           : ControllerGraphNode::kMixer;
}

// Every controller node at or below `node`.
void CollectControllerNodes(AnimationPlayable& node, std::vector<AnimatorControllerPlayable*>& found, int depth)
{
    // Bounds the recursion: nodes more than 4096 levels below the start are not visited. Within
    // that depth a controller is added before its inputs are walked, and the walk goes on below
    // it, so nested controllers are listed after the one that contains them.
    if (depth > 4096)
        return;
    if (AnimatorControllerPlayable* controller = dynamic_cast<AnimatorControllerPlayable*>(&node))
        found.push_back(controller);
    for (int i = 0; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* child = node.GetNextCompatibleDescendant(i))
            CollectControllerNodes(*child, found, depth + 1);
}
} // namespace

// ---- construction and the controller ---------------------------------------------------------

bool AnimatorControllerPlayable::s_KeepEveryLayerState = false;

namespace
{
bool s_ControllerInputApartForTests = false;
}

void AnimatorControllerPlayable::SetControllerInputApartForTests(bool apart)
{
    s_ControllerInputApartForTests = apart;
}

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    SetCapabilityFlags(kCannotChangeInputs | kCannotSetWeights);
    // The state machines test transitions only with a player; the animator joins it later.
    m_BehaviourPlayer.Set(nullptr, this, this);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    if (Animator* owner = m_OwnerAnimator)
    {
        m_OwnerAnimator = nullptr;
        owner->ForgetDestroyedControllerPlayable(*this);
    }
    if (!m_Behaviours.empty())
        DestroyBehaviourCopiesLater();
    // ClearMemory parks the records instead of freeing them when an update is running, so
    // ReleaseRetired follows to free whatever is still parked. After that the faces go; their
    // nodes are playables and are not deleted here.
    ClearMemory();
    ReleaseRetired();
    for (ControllerGraphNode* node : m_GraphNodes)
        delete node;
    m_GraphNodes.clear();
    m_GraphNodeKeys.clear();
}

MonoClass* AnimatorControllerPlayable::GetType() const
{
    const AnimationScriptingClasses* classes = GetAnimationScriptingClasses();
    return classes != nullptr ? classes->animatorControllerPlayable : nullptr;
}

bool AnimatorControllerPlayable::DerivesFrom(MonoClass* klass) const
{
    return (klass != nullptr && klass == GetType()) || AnimationPlayable::DerivesFrom(klass);
}

RuntimeAnimatorController* AnimatorControllerPlayable::Controller() const
{
    // A destroyed controller reads as none.
    if (m_ControllerID == 0)
        return nullptr;
    // A lookup by id is needed again when objects have been removed from the id map since the last
    // one. While the removal count stands still, the held pointer is taken as proof that the
    // controller still exists.
    const uint64_t removals = InstanceIdToObjectPtrHashMap::RemovalCount();
    if (m_HeldController.Get(removals) != nullptr)
        return m_Controller;
    // The id must still lead to the same object. m_Controller may point at an object that is gone,
    // so it is compared here and not dereferenced.
    if (Object::IDToPointer(m_ControllerID) != m_Controller)
        return nullptr;
    m_HeldController.Hold(m_Controller, removals);
    return m_Controller;
}

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    // The comparison is by instance id, so setting the controller already in use keeps its
    // parameters and states. A constant that changed under the same controller is picked up by
    // SyncControllerConstant instead.
    if (m_ControllerID == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = controller;
    m_ControllerID = controller != nullptr ? controller->GetInstanceID() : 0;
    m_HeldController.Drop();
    RebuildMemory();
    // State machine behaviours are scripts, so a controller that has any is not marked
    // multithreadable, even when its state machine would allow it.
    m_Multithreadable = controller != nullptr && controller->HasMultiThreadedStateMachine() && controller->GetBehaviours().empty();
}

// Swaps the controller but keeps the memory, so parameter values, current states and layer weights
// carry on; the sub-graph alone is rebuilt. The records remain those of the earlier constant, and
// UpdateGraph goes on with them if the new controller yields that same constant.
void AnimatorControllerPlayable::SetOverrideController(RuntimeAnimatorController* controller)
{
    m_Controller = controller;
    m_ControllerID = controller != nullptr ? controller->GetInstanceID() : 0;
    m_HeldController.Drop();
    GenerateGraph();
}

NamedObject* AnimatorControllerPlayable::GetAsset() const
{
    return Controller();
}

ControllerConstant* AnimatorControllerPlayable::UsableConstant() const
{
    RuntimeAnimatorController* controller = Controller();
    ControllerConstant* constant = controller != nullptr ? controller->GetAsset(true) : nullptr;
    // The records made from a constant trust its indices: one that does not hold together is none.
    return constant != nullptr && IsValidControllerConstant(*constant) ? constant : nullptr;
}

// Replaces records and sub-graph together, in this order: old records out, new ones made from a
// usable constant, then the graph, whose clip ports are sized from the new workspace. Without a
// controller, or with one that is not valid, the node ends up with no records and IsInitialized
// reads false.
void AnimatorControllerPlayable::RebuildMemory()
{
    ClearMemory();
    RuntimeAnimatorController* controller = Controller();
    if (controller != nullptr)
    {
        ControllerConstant* constant = UsableConstant();
        if (constant != nullptr)
        {
            m_Memory.constant = constant;
            if (s_ControllerInputApartForTests)
                m_Memory.input = CreateControllerInput(constant, m_Allocator);
            else
            {
                InitializeControllerInput(m_Input, constant, m_Allocator);
                m_Memory.input = &m_Input;
            }
            m_Memory.memory = CreateControllerMemory(constant, m_Allocator);
            m_Memory.workspace = CreateControllerWorkspace(constant, m_Allocator);
            m_Memory.blobSize = 0;
            // The three records are all or nothing: if one could not be made, the others are
            // released. Code that finds a memory can therefore count on an input and a workspace.
            if (m_Memory.input == nullptr || m_Memory.memory == nullptr || m_Memory.workspace == nullptr)
                ClearMemory();
        }
        else
            DebugStringToFile(Format("The Animator Controller (%s) you have used is not valid. Animations will not play", controller->GetName()),
                              0, __FILE__, __LINE__, kLogModeWarning, controller->GetInstanceID());
    }
    // A new memory runs no transition and holds no request, and the new sub-graph's states are new.
    m_LayerStateAsked = false;
    GenerateGraph();
}

// Detects that the controller's constant is no longer the one the records were built from, and
// rebuilds if so. PrepareFrame runs it before UpdateGraph, which does nothing while the two
// disagree.
void AnimatorControllerPlayable::SyncControllerConstant()
{
    RuntimeAnimatorController* controller = Controller();
    if (controller == nullptr)
    {
        // The controller went: so did the constant the records were made from.
        if (m_Memory.memory != nullptr || m_MixerTable != nullptr)
            RebuildMemory();
        return;
    }
    const ControllerConstant* constant = controller->GetAsset(false);
    // A constant rebuilt in the same place is a change too when its counts tell (the records made
    // for the old one are sized by them); the controller's users hear of every change.
    const bool changed =
        constant != m_Memory.constant ||
        (constant != nullptr && m_Memory.memory != nullptr &&
         (constant->m_LayerCount != m_Memory.memory->m_LayerCount || constant->m_StateMachineCount != m_Memory.memory->m_StateMachineCount ||
          constant->m_Values.IsNull() || m_Memory.memory->m_Values.IsNull() ||
          constant->m_Values->m_Count != ValueCount(*m_Memory.memory->m_Values)));
    if (changed)
        RebuildMemory();
}

// Detaches the records from the node before letting go of them. The member input is moved out by
// value and replaced with an empty one, so later code cannot reach its old arrays through m_Input.
// During an update the records are parked, since UpdateGraph holds references into them on the
// stack.
void AnimatorControllerPlayable::ClearMemory()
{
    RetiredRecords records;
    if (m_Memory.input == &m_Input)
    {
        records.input = m_Input;
        m_Input = ControllerInput();
    }
    else
        records.apartInput = m_Memory.input;
    records.memory = m_Memory.memory;
    records.blobSize = m_Memory.blobSize;
    records.workspace = m_Memory.workspace;
    m_Memory = Memory();
    // UpdateGraph compares this number after each state machine and stops when it has moved, which
    // is how it learns that a behaviour replaced the records.
    ++m_RecordsGeneration;
    if (m_UpdateDepth > 0)
        m_RetiredRecords.push_back(records);
    else
        ReleaseRecords(records);
    ClearPlayable();
}

// Frees one set of records, parts of which may be empty: ClearMemory fills input, memory and
// workspace, ClearPlayable the mixer table. The set is reset at the end, so it no longer points at
// what was freed.
void AnimatorControllerPlayable::ReleaseRecords(RetiredRecords& records)
{
    ReleaseControllerInput(records.input, m_Allocator);
    DestroyControllerInput(records.apartInput, m_Allocator);
    if (records.memory != nullptr)
    {
        // A copied blob and a made memory are both one allocation.
        if (records.blobSize != 0)
            m_Allocator.Deallocate(records.memory);
        else
            DestroyControllerMemory(records.memory, m_Allocator);
    }
    if (records.workspace != nullptr)
        DestroyControllerWorkspace(records.workspace, m_Allocator);
    // Each table entry owns its two pointer arrays but not the mixers and faces they point to,
    // which are freed by other paths.
    for (uint32_t i = 0; records.mixerTable != nullptr && i < records.stateMachineCount; ++i)
    {
        delete[] records.mixerTable[i].mixers;
        delete[] records.mixerTable[i].faces;
    }
    delete[] records.mixerTable;
    records = RetiredRecords();
}

// Frees what was parked during an update. It must run with no evaluation on the stack:
// PrepareFrame calls it once the depth is back to zero, and the destructor as a last sweep.
void AnimatorControllerPlayable::ReleaseRetired()
{
    for (RetiredRecords& records : m_RetiredRecords)
        ReleaseRecords(records);
    m_RetiredRecords.clear();
    for (ControllerGraphNode* face : m_RetiredFaces)
        delete face;
    m_RetiredFaces.clear();
}

// Drops the mixer table and leaves nodes and faces alone. A second call finds no table and returns
// before it touches the generation, so ClearMemory, GenerateGraph and Destroy can each call it
// without checking first.
void AnimatorControllerPlayable::ClearPlayable()
{
    RetiredRecords table;
    table.mixerTable = m_MixerTable;
    table.stateMachineCount = m_StateMachineCount;
    m_MixerTable = nullptr;
    m_StateMachineCount = 0;
    if (table.mixerTable == nullptr)
        return;
    ++m_RecordsGeneration;
    if (m_UpdateDepth > 0)
        m_RetiredRecords.push_back(table);
    else
        ReleaseRecords(table);
}

bool AnimatorControllerPlayable::IsInitialized() const
{
    return m_Memory.memory != nullptr;
}

void AnimatorControllerPlayable::DeallocateResources()
{
    if (m_Allocated)
        SetAnimatorController(nullptr);
    AnimationPlayable::DeallocateResources();
}

void AnimatorControllerPlayable::Destroy(trelim::memory::Allocator&)
{
    ClearPlayable();
}

void AnimatorControllerPlayable::PrepareForPlayback(trelim::memory::Allocator&)
{
    if (m_Memory.memory == nullptr || m_Memory.blobSize != 0)
        return;
    // The copy comes from the allocator that frees it with the rest of the records.
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(*m_Memory.memory, m_Allocator, size);
    if (copy == nullptr)
        return;
    // The copy is complete before the old memory goes, so a failed copy leaves the node with its
    // original. From here a non-zero blobSize marks the memory as one copied block, which decides
    // how it is freed.
    DestroyControllerMemory(m_Memory.memory, m_Allocator);
    m_Memory.memory = copy;
    m_Memory.blobSize = size;
}

// Replaces the live memory with a copy of a recorded one and marks it as in playback, after which
// unforced PrepareFrame calls leave it alone. The temporary copy is made and freed with the
// caller's allocator, while the block that stays comes from m_Allocator, which also frees it
// later; the two must not be mixed.
void AnimatorControllerPlayable::SetRecorderData(const ControllerMemory* memory, trelim::memory::Allocator& allocator)
{
    KeepLayerStateFromNowOn();
    if (memory == nullptr || m_Memory.memory == nullptr)
        return;
    size_t size = 0;
    ControllerMemory* copy = CopyBlob(*const_cast<ControllerMemory*>(memory), allocator, size);
    if (copy == nullptr)
        return;
    // The block is reused when the copy fits: with a blobSize of 512, a copy of 480 bytes is
    // written in place and one of 600 takes the other branch. blobSize then stays at 512, because
    // it stands for the capacity of the block.
    if (m_Memory.blobSize != 0 && size <= m_Memory.blobSize)
    {
        // In place: the copy is self-relative, so it moves as bytes.
        memcpy(static_cast<void*>(m_Memory.memory), copy, size);
        allocator.Deallocate(copy);
    }
    else
    {
        if (m_Memory.blobSize != 0)
            m_Allocator.Deallocate(m_Memory.memory);
        else
            DestroyControllerMemory(m_Memory.memory, m_Allocator);
        void* block = m_Allocator.Allocate(size, 16);
        // The old memory is already gone at this point, so a failed allocation leaves none and
        // IsInitialized reads false from here on.
        if (block == nullptr)
        {
            allocator.Deallocate(copy);
            m_Memory.memory = nullptr;
            m_Memory.blobSize = 0;
            return;
        }
        memcpy(block, copy, size);
        allocator.Deallocate(copy);
        m_Memory.memory = static_cast<ControllerMemory*>(block);
        m_Memory.blobSize = size;
    }
    m_Memory.memory->m_InPlayback = true;
}

// m_FirstEval runs 0, 1, 2: PrepareFrame raises it to 1 on the first frame with a non-zero delta,
// and this moves it to 2. A value still at 0 is left alone, so frames in which no time passes do
// not use up the first evaluation.
void AnimatorControllerPlayable::ClearFirstEvaluationFlag()
{
    if (IsInitialized() && m_Memory.memory->m_FirstEval == 1)
        m_Memory.memory->m_FirstEval = 2;
}

// ---- the sub-graph ----------------------------------------------------------------------------

template<class T>
T* AnimatorControllerPlayable::MakeNode()
{
    T* node = OSTRA_NEW(T, kMemDirector)();
    node->SetCapabilityFlags(kSubGraphFlags);
    // The two vectors are kept in step and sorted by node address: m_GraphNodes[i] is the face of
    // m_GraphNodeKeys[i]. The binary search in FindGraphNode depends on both, so an insertion goes
    // to the same index in each.
    ControllerGraphNode* face = new ControllerGraphNode(*this, *node, KindOf<T>());
    const Playable* key = node;
    const size_t at = size_t(std::lower_bound(m_GraphNodeKeys.begin(), m_GraphNodeKeys.end(), key) - m_GraphNodeKeys.begin());
    m_GraphNodeKeys.insert(m_GraphNodeKeys.begin() + long(at), key);
    m_GraphNodes.insert(m_GraphNodes.begin() + long(at), face);
    for (ControllerGraphNode* other : m_GraphNodes)
        other->Forget();
    return node;
}

ControllerGraphNode* AnimatorControllerPlayable::FindGraphNode(const Playable* playable) const
{
    if (playable == nullptr)
        return nullptr;
    const std::vector<const Playable*>::const_iterator found = std::lower_bound(m_GraphNodeKeys.begin(), m_GraphNodeKeys.end(), playable);
    return found != m_GraphNodeKeys.end() && *found == playable ? m_GraphNodes[size_t(found - m_GraphNodeKeys.begin())] : nullptr;
}

// Unhooks each input before handing it on, and releases its animation resources at once while the
// node itself is left to the director to destroy. The faces are then deleted, or parked when an
// update is running, because the state machine on the stack may still call them.
void AnimatorControllerPlayable::DestroySubGraph()
{
    for (int port = GetInputCount() - 1; port >= 0; --port)
    {
        Playable* input = GetInput(port);
        if (input == nullptr)
            continue;
        DisconnectNoTopologyChange(this, port);
        if (input->GetPlayerType() == kAnimationPlayerType)
            static_cast<AnimationPlayable*>(input)->DeallocateResourcesRecursive();
        // Nodes go at the start of a stage, never inside a graph operation.
        if (GetDirectorManagerPtr() != nullptr)
            DirectorManager::ScheduleForDestruction(input);
    }
    for (ControllerGraphNode* node : m_GraphNodes)
    {
        if (m_UpdateDepth > 0)
            m_RetiredFaces.push_back(node);
        else
            delete node;
    }
    m_GraphNodes.clear();
    m_GraphNodeKeys.clear();
    m_LayerMixer = nullptr;
}

// Builds the tree under this node: a layer mixer, then per layer a machine mixer whose ports are
// two state mixers and a pose node. Each state mixer gets one paused clip node per motion and a
// pose node last. With 3 motions a layer has 1 + 2 + 1 + 6 + 2 = 12 nodes. GetAnimatorClipInfo
// relies on this port order.
void AnimatorControllerPlayable::GenerateGraph()
{
    ClearPlayable();
    DestroySubGraph();
    ControllerConstant* constant = Controller() != nullptr ? UsableConstant() : nullptr;
    if (constant == nullptr)
        return;

    AnimationLayerMixerPlayable* layerMixer = MakeNode<AnimationLayerMixerPlayable>();
    // DestroySubGraph disconnects the inputs but a port may remain, so port 0 is reused if there
    // is one. The connections below pass -1 and append, which is why the new port is found at
    // GetInputCount() - 1.
    ConnectNoTopologyChange(layerMixer, this, -1, GetInputCount() == 0 ? -1 : 0);
    m_LayerMixer = layerMixer;

    // SetLayerHumanoidMask gives the layer mixer pointers into this vector, so it must not be
    // resized while that mixer is in use. The size is set here, together with the new mixer.
    m_HumanoidMasks.assign(constant->m_LayerCount, bitset<66u>());
    m_StateMachineCount = constant->m_StateMachineCount;
    m_ConstantNeverReadsLayerState = true;
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
        if (constant->m_StateMachineArray[s].IsNull() || !statemachine::NeverReadsPreviousLayerPose(*constant->m_StateMachineArray[s]))
            m_ConstantNeverReadsLayerState = false;
    // The new mixer exists and the flag is settled by now; any earlier, the decision would rest on
    // a stale one of the two.
    KeepLayerStateIfRead();
    m_MixerTable = new MixerTableEntry[m_StateMachineCount];
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[s].Get();
        const uint32_t count = machine != nullptr ? machine->m_MotionSetCount : 0;
        m_MixerTable[s].count = count;
        if (count == 0)
            continue;
        // Zero-filled, so that a motion set no layer claims reads as a null mixer and a null face.
        m_MixerTable[s].mixers = new AnimationMixerPlayable*[count]();
        m_MixerTable[s].faces = new StateMachineGraphPlayable*[count]();
    }

    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant->m_LayerArray[l];
        const uint32_t s = layer.m_StateMachineIndex;
        const statemachine::StateMachineConstant& machine = *constant->m_StateMachineArray[s];
        // The new pose node has captured nothing, so the memory must not go on claiming an
        // interrupted transition. GetAnimatorClipInfo would otherwise refuse to list the current
        // clips.
        if (m_Memory.memory != nullptr)
            m_Memory.memory->m_StateMachineMemory[s]->m_InInterruptedTransition = false;

        AnimationMixerPlayable* machineMixer = MakeNode<AnimationMixerPlayable>();
        ConnectNoTopologyChange(machineMixer, layerMixer, -1, -1);
        AnimationMixerPlayable* stateMixers[2] = {MakeNode<AnimationMixerPlayable>(), MakeNode<AnimationMixerPlayable>()};
        ConnectNoTopologyChange(stateMixers[0], machineMixer, -1, -1);
        ConnectNoTopologyChange(stateMixers[1], machineMixer, -1, -1);
        ConnectNoTopologyChange(MakeNode<AnimationPosePlayable>(), machineMixer, -1, -1);
        machineMixer->SetInputWeight(0, 1.0f);
        machineMixer->SetInputWeight(1, 0.0f);
        machineMixer->SetInputWeight(2, 0.0f);

        const statemachine::StateMachineWorkspace* workspace =
            m_Memory.workspace != nullptr && s < m_Memory.workspace->stateMachineCount ? m_Memory.workspace->stateMachineWorkspaces[s] : nullptr;
        // The workspace's motion capacity decides the number of clip nodes when there is a
        // workspace, so both sides agree; the blend tree count is the fallback.
        const uint32_t motions = workspace != nullptr ? workspace->m_MotionCapacity : statemachine::GetMaxBlendTreeNodeCount(&machine);
        for (uint32_t k = 0; k < motions; ++k)
            for (AnimationMixerPlayable* stateMixer : stateMixers)
            {
                AnimationClipPlayable* clip = MakeNode<AnimationClipPlayable>();
                clip->SetPlayState(kPlayStatePaused);
                ConnectNoTopologyChange(clip, stateMixer, -1, -1);
                stateMixer->SetInputWeight(stateMixer->GetInputCount() - 1, 0.0f);
            }
        // Connected after the clips so that the pose takes the last port of each state mixer. With
        // 3 motions the clips sit at ports 0 to 2 and the pose at 3.
        for (AnimationMixerPlayable* stateMixer : stateMixers)
        {
            ConnectNoTopologyChange(MakeNode<AnimationPosePlayable>(), stateMixer, -1, -1);
            stateMixer->SetInputWeight(stateMixer->GetInputCount() - 1, 0.0f);
        }
        machineMixer->ClearTopologyChanged();
        machineMixer->SetCapabilityFlags(kSubGraphFlags);
        // Layers that share a state machine are told apart by their motion set index. The mixer
        // goes to row s, column m of the table, and UpdateGraph hands the whole row to the
        // evaluation of machine s.
        const uint32_t m = layer.m_StateMachineMotionSetIndex;
        if (s < m_StateMachineCount && m < m_MixerTable[s].count)
        {
            m_MixerTable[s].mixers[m] = machineMixer;
            m_MixerTable[s].faces[m] = FindGraphNode(machineMixer);
        }
    }
}

void AnimatorControllerPlayable::KeepLayerStateIfRead()
{
    // One of four reasons is enough to keep a lone layer's state. The first comes from the
    // constant, the second lasts until the records are next rebuilt, the third survives a rebuild,
    // and the last is a static flag that applies to all nodes.
    if (m_LayerMixer != nullptr)
        m_LayerMixer->SetKeepsLoneLayerState(!m_ConstantNeverReadsLayerState || m_LayerStateAsked || m_KeepLayerStateAlways ||
                                             s_KeepEveryLayerState);
}

void AnimatorControllerPlayable::KeepLayerStateFromNowOn()
{
    m_LayerStateAsked = true;
    KeepLayerStateIfRead();
}

void AnimatorControllerPlayable::KeepLayerStateAlways()
{
    m_KeepLayerStateAlways = true;
    KeepLayerStateIfRead();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::LayerMixer() const
{
    // Only the layer mixer this playable built and still feeds it counts.
    if (m_LayerMixer == nullptr || GetInputCount() == 0 || GetInput(0) != m_LayerMixer)
        return nullptr;
    return m_LayerMixer;
}

// Gives the mixer of a layer if the table entry and the live graph agree. A mixer that has been
// disconnected or replaced at its layer port is refused, so callers do not read weights from a
// detached branch.
AnimationMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(int index) const
{
    if (!IsInitialized() || m_MixerTable == nullptr || index < 0 || index >= GetLayerCount())
        return nullptr;
    const LayerConstant& layer = *m_Memory.constant->m_LayerArray[index];
    if (layer.m_StateMachineIndex >= m_StateMachineCount || layer.m_StateMachineMotionSetIndex >= m_MixerTable[layer.m_StateMachineIndex].count)
        return nullptr;
    AnimationMixerPlayable* mixer = m_MixerTable[layer.m_StateMachineIndex].mixers[layer.m_StateMachineMotionSetIndex];
    AnimationLayerMixerPlayable* layerMixer = LayerMixer();
    if (layerMixer == nullptr || index >= layerMixer->GetInputCount() || layerMixer->GetInput(index) != mixer)
        return nullptr;
    return mixer;
}

// ---- the frame --------------------------------------------------------------------------------

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frameData, Playable* parent)
{
    // The play state is tested here and not in the overload with force, so a direct call to that
    // one also prepares a paused node.
    if (GetPlayState() == kPlayStatePlaying)
        PrepareFrame(frameData, parent, false);
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frameData, Playable*, bool force)
{
    if (!IsInitialized() || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    // The state machine walks the sub-graph's faces and nodes one after the other, each first read
    // a miss: they are asked for together while the constant is checked (in one loop: the two arrays
    // are of one length).
    for (size_t i = 0, count = m_GraphNodes.size(); i < count; ++i)
    {
        __builtin_prefetch(m_GraphNodes[i]);
        __builtin_prefetch(m_GraphNodeKeys[i]);
    }
    // The sync may rebuild the records or drop them, hence the second IsInitialized test;
    // references into m_Memory must be taken after it.
    SyncControllerConstant();
    if (!IsInitialized())
        return;
    // Evaluation would write over a memory loaded by SetRecorderData, so it is left as recorded
    // unless the caller forces the update.
    if (!force && m_Memory.memory->m_InPlayback)
        return;
    const float deltaTime = (float)(frameData.time - frameData.lastTime);
    if (m_Memory.memory->m_FirstEval == 0 && deltaTime != 0.0f)
        m_Memory.memory->m_FirstEval = 1;
    // The depth counter makes ClearMemory, ClearPlayable and DestroySubGraph park what they drop.
    // Behaviours run inside UpdateGraph and may call back into this node, so release waits until
    // the outermost update returns.
    ++m_UpdateDepth;
    UpdateGraph(deltaTime);
    if (--m_UpdateDepth == 0 && (!m_RetiredRecords.empty() || !m_RetiredFaces.empty()))
        ReleaseRetired();
}

bool AnimatorControllerPlayable::PreparesAlone() const
{
    // No script and no behaviour: the preparation runs no user code. Playing, not held by a
    // recording, with records made for the controller's constant (SyncControllerConstant rebuilds
    // nothing): it reads and writes this node's own records and sub-graph alone.
    if (!HasNoScript() || !m_Behaviours.empty() || GetPlayState() != kPlayStatePlaying || !IsInitialized() ||
        m_Memory.memory->m_InPlayback || m_MixerTable == nullptr || m_Memory.input == nullptr)
        return false;
    RuntimeAnimatorController* controller = Controller();
    if (controller == nullptr)
        return false;
    // Repeats the tests SyncControllerConstant makes, so a true answer means the sync would find
    // nothing to rebuild. A change to one of the two has to be made in the other.
    const ControllerConstant* constant = controller->GetAsset(false);
    return constant != nullptr && constant == m_Memory.constant && controller->GetAsset(true) == constant &&
           constant->m_LayerCount == m_Memory.memory->m_LayerCount &&
           constant->m_StateMachineCount == m_Memory.memory->m_StateMachineCount && !constant->m_Values.IsNull() &&
           !m_Memory.memory->m_Values.IsNull() && constant->m_Values->m_Count == ValueCount(*m_Memory.memory->m_Values);
}

// Evaluates the state machines in index order, resets spent triggers, then writes each layer's
// blending mode and weight to the layer mixer. It returns early if the records go away underneath
// it, in which case this frame's trigger resets and weights are skipped.
void AnimatorControllerPlayable::UpdateGraph(float deltaTime)
{
    RuntimeAnimatorController* controller = Controller();
    // Records made for another constant are not walked over this one (SyncControllerConstant rebuilds them).
    if (!IsInitialized() || controller == nullptr || controller->GetAsset(true) == nullptr ||
        controller->GetAsset(true) != m_Memory.constant || m_MixerTable == nullptr)
        return;
    const ControllerConstant& constant = *m_Memory.constant;
    ControllerWorkspace& workspace = *m_Memory.workspace;
    ControllerMemory& memory = *m_Memory.memory;
    const uint32_t generation = m_RecordsGeneration;
    ValueArray* values = memory.m_Values.Get();
    // The flags gather the triggers used in this one update. A flag left over from the last frame
    // would switch off a trigger set since then.
    for (uint32_t i = 0; i < workspace.boolValueFlagCount; ++i)
        workspace.boolValueFlags[i] = false;

    OstraEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    for (uint32_t s = 0; s < constant.m_StateMachineCount && s < m_StateMachineCount; ++s)
    {
        statemachine::StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        // An override controller's set bindings already hold the clips played instead: looking its
        // pairs up again would swap a pair of exchanged clips back.
        input.m_AnimationClipOverrides = nullptr;
        input.m_AnimationSet = bindings != nullptr ? bindings->animationSet : nullptr;
        input.m_AnimatorSpeed = m_Memory.input->speed;
        input.m_Values = values;
        input.m_MotionSetTimingWeights = workspace.motionSetWeights;
        input.m_FirstEval = (uint32_t)memory.m_FirstEval;
        input.m_BehaviourPlayer = &m_BehaviourPlayer;
        // Several layers can share one state machine. The layer with motion set 0 supplies the
        // state request and the layer index; the others follow the machine and add a timing
        // weight.
        for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            if (layer.m_StateMachineIndex != s)
                continue;
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            if (m == 0)
            {
                input.m_GotoStateInfo = &m_Memory.input->gotoStateInfos[l];
                input.m_LayerIndex = l;
            }
            // The weights decide how far each motion set counts in the machine's timing. For a
            // base layer and a synced one of weight 0.4 the row is {1, 0.4} if the synced layer
            // affects timing, and {1, 0} if not.
            if (workspace.motionSetWeights != nullptr && m < m_MixerTable[s].count)
                workspace.motionSetWeights[m] =
                    m == 0 ? 1.0f : (layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[l] : 0.0f);
        }
        statemachine::StateMachineWorkspace* machineWorkspace = workspace.stateMachineWorkspaces[s];
        statemachine::StateMachineOutput* output = workspace.stateMachineOutputs[s];
        statemachine::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[s].Get();
        if (machineWorkspace == nullptr || output == nullptr || machineMemory == nullptr)
            continue;
        // The flag array is common to the state machines of this controller, so a trigger used in
        // one of them is marked in the same place as in another. The values themselves are
        // switched off after the loop, which lets two machines react to the same trigger in one
        // frame.
        machineWorkspace->m_ValuesConstant = constant.m_Values.Get();
        machineWorkspace->m_TriggerResetFlags = workspace.boolValueFlags;
        machineWorkspace->m_TriggerResetFlagCount = workspace.boolValueFlagCount;
        output->m_Mixers = m_MixerTable[s].faces;
        output->m_MixerCount = m_MixerTable[s].count;
        // Every face is a ControllerGraphNode: the frame calls them directly rather than through the view.
        statemachine::graph::EvaluateStateMachine<ControllerGraphNode>(*constant.m_StateMachineArray[s], input, *output, *machineMemory,
                                                                       *machineWorkspace);
        // A behaviour may have torn this playable down, or rebuilt its records: the old ones are
        // only kept until the update returns, and the new ones are the next frame's.
        if (statemachine::IsDisabled(&input) || !IsInitialized() || m_RecordsGeneration != generation)
            return;
        // Cleared after the evaluation that had the chance to act on it, so a request to reset
        // lasts for one evaluation.
        machineMemory->m_ResetPlayableGraph = false;
    }

    // A trigger a transition used is spent.
    for (uint32_t i = 0; i < workspace.boolValueFlagCount && i < values->m_BoolCount; ++i)
        if (workspace.boolValueFlags[i])
            values->m_BoolValues[i] = false;

    AnimationLayerMixerPlayable* layerMixer = LayerMixer();
    if (layerMixer == nullptr)
        return;
    for (uint32_t l = 0; l < constant.m_LayerCount && (int)l < layerMixer->GetInputCount(); ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        if ((int)l < layerMixer->GetLayerParameterCount())
            layerMixer->GetParameters((int)l).additive = layer.m_LayerBlendingMode == kLayerBlendingModeAdditive;
        float weight = 1.0f;
        // Layer 0 is written with weight 1 whatever SetLayerWeight stored for it. Higher layers
        // multiply the stored weight by the machine's automatic one: 0.5 times 0.5 gives 0.25, and
        // a missing automatic weight counts as 0.
        if (l > 0)
        {
            const statemachine::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[layer.m_StateMachineIndex].Get();
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            const float autoWeight = machineMemory != nullptr && m < machineMemory->m_MotionSetCount &&
                                             !machineMemory->m_MotionSetAutoWeightArray.IsNull()
                                         ? machineMemory->m_MotionSetAutoWeightArray[m]
                                         : 0.0f;
            weight = memory.m_LayerWeights[l] * autoWeight;
        }
        // Written only when it changes (a port in range, the same bits: the store would change nothing).
        if (AsWord(layerMixer->GetInputWeightUnchecked((int)l)) != AsWord(weight))
            layerMixer->SetInputWeight((int)l, weight);
    }
}

// ---- the animation pass -----------------------------------------------------------------------

void AnimatorControllerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                  const AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output)
{
    AnimationPlayable::ProcessAnimation(constant, input, output);
    RuntimeAnimatorController* controller = Controller();
    if (!IsInitialized() || controller == nullptr || constant.valueConstant == nullptr || output.nodeState == nullptr)
        return;
    OstraEngine::Animation::AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    if (set == nullptr || set->m_ValueIndexArray == nullptr)
        return;
    // Parameters that clip curves drive take the values the pass wrote.
    ValueArrayCopy(constant.valueConstant, output.nodeState->m_Values, m_Memory.constant->m_Values.Get(), m_Memory.memory->m_Values.Get(),
                   set->m_ValueIndexArray);
}

void AnimatorControllerPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationNodeState*)
{
    if (AnimationLayerMixerPlayable* layerMixer = BeginPreProcess())
        PreProcessLayers(*layerMixer, 0, constant);
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::BeginPreProcess()
{
    // This node's flag is cleared even when there is nothing to process, the layer mixer's only
    // when the passes go ahead. A null result tells the caller to skip the layers.
    m_TopologyChanged = false;
    AnimationLayerMixerPlayable* layerMixer = LayerMixer();
    if (!IsInitialized() || layerMixer == nullptr)
        return nullptr;
    layerMixer->ClearTopologyChanged();
    return layerMixer;
}

void AnimatorControllerPlayable::PreProcessLayers(AnimationLayerMixerPlayable& layerMixer, int firstPort,
                                                  const AnimationPlayableEvaluationConstant& constant)
{
    for (int i = firstPort; i < layerMixer.GetInputCount(); ++i)
    {
        AnimationPlayable* child = layerMixer.GetNextCompatibleDescendant(i);
        if (child == nullptr)
            continue;
        child->PreProcessAnimation(constant, layerMixer.GetLayerNodeState(i));
        SetLayerHumanoidMask(layerMixer, i);
    }
}

void AnimatorControllerPlayable::SetLayerHumanoidMask(AnimationLayerMixerPlayable& layerMixer, int i)
{
    // The constant is read here, after the layer's subtree: a node's work there may have rebuilt it.
    const ControllerConstant* controller = m_Memory.constant;
    if (controller != nullptr && i < layerMixer.GetLayerParameterCount() && (uint32_t)i < controller->m_LayerCount &&
        (size_t)i < m_HumanoidMasks.size())
    {
        // The mask is copied into m_HumanoidMasks and the mixer is given the address of that copy,
        // so its pointer does not lead into the constant, which can be rebuilt.
        const HumanPoseMask& mask = controller->m_LayerArray[i]->m_BodyMask;
        bitset<66u>& humanoid = m_HumanoidMasks[(size_t)i];
        humanoid.words[0] = mask.word0;
        humanoid.words[1] = mask.word1;
        humanoid.words[2] = mask.word2;
        layerMixer.GetParameters(i).humanoidMask = &humanoid;
    }
}

void AnimatorControllerPlayable::CollectAnimatorControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    CollectControllerNodes(*this, playables, 0);
}

void AnimatorControllerPlayable::AddObjectUser(UserList& users)
{
    if (RuntimeAnimatorController* controller = Controller())
        controller->GetUserList().AddUser(users);
}

void AnimatorControllerPlayable::ClearBindings()
{
    // The constant is brought up to date first, so bindings are not cleared while the records
    // still belong to a replaced constant.
    SyncControllerConstant();
    AnimationPlayable::ClearBindings();
}

void AnimatorControllerPlayable::GetAnimationClips(std::vector<AnimationClip*>& clips)
{
    RuntimeAnimatorController* controller = Controller();
    if (!IsInitialized() || controller == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
        clips.push_back(clip);
}

// ---- parameters -------------------------------------------------------------------------------

int AnimatorControllerPlayable::FindValue(uint32_t id, uint32_t& type, uint32_t& index, int& at) const
{
    if (!IsInitialized())
        return kAnimatorNotInitialized;
    // Two different indexes come out: at is the position in the layout, which IsCurveControlled
    // needs, and index is the position within the array of the value's own kind. The third float
    // of a layout might have at 7 and index 2. On failure type and index are left as they were.
    const ValueArrayConstant* layout = m_Memory.constant->m_Values.Get();
    at = FindValueIndex(layout, id);
    if (at < 0)
        return kParameterDoesNotExist;
    type = layout->m_ValueArray[at].m_Type;
    index = layout->m_ValueArray[at].m_Index;
    return kParameterMatchType;
}

// Takes the layout position, not the per-kind index. An entry other than -1 means a clip curve
// writes this value, and a position beyond the set's m_ValueCount counts as not driven.
bool AnimatorControllerPlayable::IsCurveControlled(int valueIndex) const
{
    RuntimeAnimatorController* controller = Controller();
    OstraEngine::Animation::AnimationSetBindings* bindings = controller != nullptr ? controller->GetAnimationSetBindings() : nullptr;
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    return set != nullptr && set->m_ValueIndexArray != nullptr && valueIndex >= 0 && (uint32_t)valueIndex < set->m_ValueCount &&
           set->m_ValueIndexArray[valueIndex] != -1;
}

namespace
{
// The value of one kind at its index, null past the part (a memory made for another layout).
template<class T>
T* ValueSlot(ValueArray& values, uint32_t type, uint32_t index);
// No conversion between kinds takes place: a float asked of an int parameter gives null, which the
// callers report as a type mismatch.
template<>
float* ValueSlot<float>(ValueArray& values, uint32_t type, uint32_t index)
{
    return type == kValueFloat && index < values.m_FloatCount ? &values.m_FloatValues[index] : nullptr;
}
template<>
int32_t* ValueSlot<int32_t>(ValueArray& values, uint32_t type, uint32_t index)
{
    return type == kValueInt && index < values.m_IntCount ? &values.m_IntValues[index] : nullptr;
}
// This form serves two value kinds through IsBoolKind, so GetBool also reads a trigger and SetBool
// also sets one.
template<>
bool* ValueSlot<bool>(ValueArray& values, uint32_t type, uint32_t index)
{
    return IsBoolKind(type) && index < values.m_BoolCount ? &values.m_BoolValues[index] : nullptr;
}
} // namespace

// The checks run in a fixed order: the node is initialized and the id known, no curve drives the
// value, the type fits. The first that fails supplies the code and nothing is written. A parameter
// that is both curve-driven and of another type therefore reports the curve.
template<class T>
int AnimatorControllerPlayable::SetValue(uint32_t id, const T& value)
{
    uint32_t type = 0, index = 0;
    int at = -1;
    const int found = FindValue(id, type, index, at);
    if (found != kParameterMatchType)
        return found;
    if (IsCurveControlled(at))
        return kParameterIsControlledByCurve;
    T* slot = ValueSlot<T>(*m_Memory.memory->m_Values, type, index);
    if (slot == nullptr)
        return kParameterMismatchType;
    *slot = value;
    return kParameterMatchType;
}

namespace
{
// Reads do not ask about curves: a curve-driven parameter can be read, and gives what the last
// animation pass copied in. out is set to the type's zero value first, so a failed read leaves 0
// or false and not the caller's old value.
template<class T>
int GetValueOf(const AnimatorControllerPlayable::Memory& memory, bool initialized, uint32_t id, T& out)
{
    out = T();
    if (!initialized)
        return kAnimatorNotInitialized;
    const int at = FindValueIndex(memory.constant->m_Values.Get(), id);
    if (at < 0)
        return kParameterDoesNotExist;
    const ValueConstant& value = memory.constant->m_Values->m_ValueArray[at];
    T* slot = ValueSlot<T>(*memory.memory->m_Values, value.m_Type, value.m_Index);
    if (slot == nullptr)
        return kParameterMismatchType;
    out = *slot;
    return kParameterMatchType;
}
} // namespace

int AnimatorControllerPlayable::GetFloat(uint32_t id, float& value)
{
    return GetValueOf(m_Memory, IsInitialized(), id, value);
}

int AnimatorControllerPlayable::SetFloat(uint32_t id, const float& value)
{
    return SetValue(id, value);
}

int AnimatorControllerPlayable::GetInteger(uint32_t id, int& value)
{
    int32_t stored = 0;
    const int result = GetValueOf(m_Memory, IsInitialized(), id, stored);
    value = stored;
    return result;
}

int AnimatorControllerPlayable::SetInteger(uint32_t id, const int& value)
{
    return SetValue(id, (int32_t)value);
}

int AnimatorControllerPlayable::GetBool(uint32_t id, bool& value)
{
    return GetValueOf(m_Memory, IsInitialized(), id, value);
}

int AnimatorControllerPlayable::SetBool(uint32_t id, const bool& value)
{
    return SetValue(id, value);
}

int AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    return SetValue(id, false);
}

int AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    // UpdateGraph switches the trigger back to false once a transition has used it. Until then, or
    // until ResetTrigger, it stays set across frames.
    return SetValue(id, true);
}

int AnimatorControllerPlayable::ParameterControlledByCurve(uint32_t id) const
{
    uint32_t type = 0, index = 0;
    int at = -1;
    const int found = FindValue(id, type, index, at);
    if (found != kParameterMatchType)
        return found;
    return IsCurveControlled(at) ? kParameterIsControlledByCurve : kParameterMatchType;
}

bool AnimatorControllerPlayable::HasParameter(uint32_t id) const
{
    return IsInitialized() && FindValueIndex(m_Memory.constant->m_Values.Get(), id) >= 0;
}

// The codes are tested as bits, so a result that carries several logs a warning for each. The
// controller's instance id goes with each message as its context.
void AnimatorControllerPlayable::ValidateParameterString(int result, const char* name) const
{
    const int instanceID = m_ControllerID;
    if (result & kParameterMismatchType)
        DebugStringToFile(Format("Parameter type '%s' does not match.", name), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
    if (result & kParameterDoesNotExist)
        DebugStringToFile(Format("Parameter '%s' does not exist.", name), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
    if (result & kAnimatorNotInitialized)
        DebugStringToFile("Animator has not been initialized.", 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
    if (result & kParameterIsControlledByCurve)
        DebugStringToFile(Format("Parameter '%s' is controlled by a curve.", name), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

void AnimatorControllerPlayable::ValidateParameterID(int result, uint32_t id) const
{
    // The id is printed as a signed number because of the cast: 0xFFFFFFFF appears as Hash -1.
    ValidateParameterString(result, Format("Hash %d", (int)id).c_str());
}

// Lists the parameters in layout order with their live values: the m_Default fields are filled
// from the running memory, not from the asset's defaults. The stored kind is cast straight to the
// enum, so both have to use the same numbers. m_Controller is not set on these copies.
std::vector<AnimatorControllerParameter> AnimatorControllerPlayable::GetParameters() const
{
    std::vector<AnimatorControllerParameter> parameters;
    if (!IsInitialized())
        return parameters;
    const ValueArrayConstant* layout = m_Memory.constant->m_Values.Get();
    ValueArray& values = *m_Memory.memory->m_Values;
    for (uint32_t i = 0; i < layout->m_Count; ++i)
    {
        const ValueConstant& value = layout->m_ValueArray[i];
        AnimatorControllerParameter parameter;
        parameter.m_Name = ResolveHash(value.m_ID);
        parameter.m_Type = (AnimatorControllerParameterType)value.m_Type;
        // At most one of the three fields is filled, according to the kind. A trigger matches none
        // of the branches, so its m_DefaultBool stays false even while the trigger is set.
        if (const int32_t* integer = value.m_Type == kValueInt ? ValueSlot<int32_t>(values, value.m_Type, value.m_Index) : nullptr)
            parameter.m_DefaultInt = *integer;
        else if (const bool* flag = value.m_Type == kValueBool ? ValueSlot<bool>(values, value.m_Type, value.m_Index) : nullptr)
            parameter.m_DefaultBool = *flag;
        else if (const float* number = ValueSlot<float>(values, value.m_Type, value.m_Index))
            parameter.m_DefaultFloat = *number;
        parameters.push_back(parameter);
    }
    return parameters;
}

// ---- layers -----------------------------------------------------------------------------------

int AnimatorControllerPlayable::GetLayerCount() const
{
    return IsInitialized() ? (int)m_Memory.constant->m_LayerCount : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int index) const
{
    // An uninitialized node is refused without a warning; a bad index is logged. With 3 layers, 0
    // to 2 pass and both -1 and 3 are reported.
    if (!IsInitialized())
        return false;
    if (index >= 0 && index < GetLayerCount())
        return true;
    DebugStringToFile(Format("Invalid Layer Index '%d'", index), 0, __FILE__, __LINE__, kLogModeWarning, m_ControllerID);
    return false;
}

core::string AnimatorControllerPlayable::GetLayerName(int index) const
{
    if (!ValidateLayerIndex(index))
        return core::string();
    return ResolveHash(m_Memory.constant->m_LayerArray[index]->m_Binding);
}

int AnimatorControllerPlayable::GetLayerIndex(const char* name) const
{
    if (!IsInitialized() || name == nullptr)
        return -1;
    // At most 128 bytes enter the hash, so two names of 130 bytes that differ in the last two find
    // the same layer, the first one whose m_Binding matches.
    const size_t length = std::min(strlen(name), kLayerNameHashLength);
    const uint32_t hash = CRCDone(CRCFeed(CRCBegin(), name, length));
    for (uint32_t i = 0; i < m_Memory.constant->m_LayerCount; ++i)
        if (m_Memory.constant->m_LayerArray[i]->m_Binding == hash)
            return (int)i;
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int index) const
{
    // An unusable index reads as a neutral answer, full weight for layer 0 and none for others.
    // ValidateLayerIndex also fails before initialization, so layer 0 gives 1 then too.
    if (!ValidateLayerIndex(index))
        return index == 0 ? 1.0f : 0.0f;
    return m_Memory.memory->m_LayerWeights[index];
}

void AnimatorControllerPlayable::SetLayerWeight(int index, float weight)
{
    // The weight is stored as given, without clamping, and reaches the mixer at the next
    // UpdateGraph. A value set for layer 0 can be read back but does not change that layer's mixer
    // weight.
    if (ValidateLayerIndex(index))
        m_Memory.memory->m_LayerWeights[index] = weight;
}

const statemachine::StateMachineConstant* AnimatorControllerPlayable::GetStateMachineConstant(int index) const
{
    if (!IsInitialized() || index < 0 || index >= GetLayerCount())
        return nullptr;
    return m_Memory.constant->m_StateMachineArray[m_Memory.constant->m_LayerArray[index]->m_StateMachineIndex].Get();
}

// This memory is kept per state machine, not per layer: changing what is reached through one layer
// changes it for each layer that uses the same machine. A bad index gives null without a warning.
statemachine::StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int index) const
{
    if (!IsInitialized() || index < 0 || index >= GetLayerCount())
        return nullptr;
    return m_Memory.memory->m_StateMachineMemory[m_Memory.constant->m_LayerArray[index]->m_StateMachineIndex].Get();
}

bool AnimatorControllerPlayable::IsInTransitionInternal(int index) const
{
    const statemachine::StateMachineMemory* memory = GetStateMachineMemory(index);
    return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::IsInTransition(int index) const
{
    // Logs a bad index, where IsInTransitionInternal answers false in silence.
    return ValidateLayerIndex(index) && IsInTransitionInternal(index);
}

// ---- states -----------------------------------------------------------------------------------

core::string AnimatorControllerPlayable::ResolveHash(uint32_t id) const
{
    RuntimeAnimatorController* controller = Controller();
    return controller != nullptr ? controller->StringFromID(id) : core::string();
}

// Searches the layers in order and takes the first whose machine knows the id, so a state name
// present in two layers resolves to the lower one. layer and state keep their values when nothing
// is found.
bool GetLayerAndStateIndex(const ControllerConstant* constant, uint32_t id, int& layer, int& state)
{
    for (uint32_t i = 0; constant != nullptr && i < constant->m_LayerCount; ++i)
    {
        const LayerConstant& entry = *constant->m_LayerArray[i];
        // Synced layers are passed over because they follow another layer's machine and cannot
        // take a request of their own.
        if (entry.m_StateMachineMotionSetIndex != 0 || entry.m_StateMachineIndex >= constant->m_StateMachineCount)
            continue;
        const int found = statemachine::GetStateIndex(constant->m_StateMachineArray[entry.m_StateMachineIndex].Get(), id);
        if (found >= 0)
        {
            layer = (int)i;
            state = found;
            return true;
        }
    }
    return false;
}

bool AnimatorControllerPlayable::HasState(int layer, uint32_t id) const
{
    const statemachine::StateMachineConstant* machine = ValidateLayerIndex(layer) ? GetStateMachineConstant(layer) : nullptr;
    return machine != nullptr && statemachine::GetStateIndex(machine, id) >= 0;
}

// Settles which layer a request goes to, and may change layer for the caller. Layer -1 means
// search by id, or layer 0 when the id is 0. When the search finds nothing, layer stays -1 and the
// index check below refuses it, which logs a second warning. With an explicit layer the id is not
// looked up, so a state the layer lacks still passes here.
bool AnimatorControllerPlayable::ValidateGoToState(int& layer, uint32_t& id) const
{
    if (!IsInitialized())
        return false;
    const int instanceID = m_ControllerID;
    if (layer == -1)
    {
        if (id != 0)
        {
            int state = -1;
            if (!GetLayerAndStateIndex(m_Memory.constant, id, layer, state))
                DebugStringToFile("Animator.GotoState: State could not be found", 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
        }
        else
            layer = 0;
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant& entry = *m_Memory.constant->m_LayerArray[layer];
    if (entry.m_StateMachineIndex == 0xFFFFFFFFu)
        return false;
    if (entry.m_StateMachineIndex >= m_Memory.constant->m_StateMachineCount)
    {
        DebugStringToFile("Animator.GotoState: Cannot find statemachine", 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
        return false;
    }
    // UpdateGraph reads requests from layers with motion set 0 alone, so one stored on a synced
    // layer would not be picked up.
    if (entry.m_StateMachineMotionSetIndex != 0)
    {
        DebugStringToFile("Calling Animator.GotoState on Synchronize layer", 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
        return false;
    }
    return true;
}

// Leaves a request for the next evaluation; the state does not change during this call. The
// details go to the layer's slot in the input and m_ActiveGotoState is raised in the machine's
// memory. A second request before that evaluation replaces the first.
void AnimatorControllerPlayable::GotoState(int layer, uint32_t id, float normalizedTime, float transitionDuration, float transitionTime)
{
    KeepLayerStateFromNowOn();
    if (!ValidateGoToState(layer, id))
        return;
    statemachine::StateMachineMemory& memory = *GetStateMachineMemory(layer);
    // kKeepTime is the lowest finite float, so only minus infinity passes this test; an ordinary
    // negative time such as -0.5 is used as given. A NaN fails the comparison and is passed on
    // too.
    if (normalizedTime < kKeepTime)
    {
        // Minus infinity keeps the time: nothing to do on the state that already plays.
        const statemachine::StateMachineConstant& machine = *GetStateMachineConstant(layer);
        if (memory.m_CurrentStateIndex < machine.m_StateConstantCount &&
            AnswersTo(*machine.m_StateConstantArray[memory.m_CurrentStateIndex], id))
            return;
        normalizedTime = 0.0f;
    }
    memory.m_ActiveGotoState = true;
    GotoStateInfo& request = m_Memory.input->gotoStateInfos[layer];
    // Resetting the slot first clears fields this call does not set, such as m_TimeOffset and
    // m_FixedDuration left by GotoStateInFixedTime.
    request = GotoStateInfo();
    request.m_StateID = id;
    request.m_NormalizedTime = normalizedTime;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}

// Works like GotoState but puts the start time into m_TimeOffset and marks the duration as fixed,
// leaving the normalized time at 0. Minus infinity becomes an offset of 0 here, and there is no
// early return when the state already plays.
void AnimatorControllerPlayable::GotoStateInFixedTime(int layer, uint32_t id, float fixedTime, float transitionDuration,
                                                      float transitionTime)
{
    KeepLayerStateFromNowOn();
    if (!ValidateGoToState(layer, id))
        return;
    GetStateMachineMemory(layer)->m_ActiveGotoState = true;
    GotoStateInfo& request = m_Memory.input->gotoStateInfos[layer];
    request = GotoStateInfo();
    request.m_StateID = id;
    request.m_NormalizedTime = 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    request.m_TimeOffset = fixedTime < kKeepTime ? 0.0f : fixedTime;
    request.m_FixedDuration = true;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int layer, int which, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const statemachine::StateMachineMemory& memory = *GetStateMachineMemory(layer);
    uint32_t index = 0;
    switch (which)
    {
        case kCurrentState: index = memory.m_CurrentStateIndex; break;
        case kNextState:
            // The next state index has a meaning during a transition, so it is refused otherwise.
            // The current and exit indexes are taken as they stand and range-checked by
            // GetAnimatorStateInfoFromStateIndex.
            if (!memory.m_InTransition)
                return false;
            index = memory.m_NextStateIndex;
            break;
        case kExitState: index = memory.m_ExitStateIndex; break;
        default: return false;
    }
    return GetAnimatorStateInfoFromStateIndex(layer, index, which, info);
}

// Combines two sources: stateIndex picks the constant data (ids, speed, loop) and which picks the
// timing fields of the memory. The caller has to pass a matching pair, or the times of one state
// come with the name of another. info is untouched when the result is false.
bool AnimatorControllerPlayable::GetAnimatorStateInfoFromStateIndex(int layer, uint32_t stateIndex, int which, AnimatorStateInfo& info) const
{
    const statemachine::StateMachineConstant* machine = GetStateMachineConstant(layer);
    const statemachine::StateMachineMemory* memory = GetStateMachineMemory(layer);
    if (machine == nullptr || memory == nullptr || stateIndex >= machine->m_StateConstantCount)
        return false;
    const statemachine::StateConstant& state = *machine->m_StateConstantArray[stateIndex];
    info.nameHash = (int32_t)state.m_NameID;
    info.pathHash = (int32_t)state.m_PathID;
    info.fullPathHash = (int32_t)state.m_FullPathID;
    info.speed = state.m_Speed;
    info.tagHash = (int32_t)state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    switch (which)
    {
        case kNextState:
            info.normalizedTime = memory->m_NextStatePreviousTime;
            info.length = memory->m_NextStateDuration;
            info.speedMultiplier = memory->m_NextStateSpeedModifier;
            break;
        case kExitState:
            // No running time is read for the exit state; it is reported at its end, 1.0.
            info.normalizedTime = 1.0f;
            info.length = memory->m_ExitStateDuration;
            info.speedMultiplier = memory->m_ExitStateSpeedModifier;
            break;
        default:
            info.normalizedTime = memory->m_CurrentStatePreviousTime;
            info.length = memory->m_CurrentStateDuration;
            info.speedMultiplier = memory->m_CurrentStateSpeedModifier;
            break;
    }
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const statemachine::StateMachineMemory& memory = *GetStateMachineMemory(layer);
    if (!memory.m_InTransition)
        return false;
    // The constant can be null while a transition runs. The hashes and type are then 0 and
    // anyState is 1; the time still comes from the memory, so progress can be followed.
    const statemachine::TransitionConstant* transition = statemachine::GetTransitionConstant(GetStateMachineConstant(layer), &memory);
    info.fullPathHash = transition != nullptr ? (int32_t)transition->m_FullPathID : 0;
    info.userNameHash = transition != nullptr ? (int32_t)transition->m_UserID : 0;
    info.nameHash = transition != nullptr ? (int32_t)transition->m_ID : 0;
    info.normalizedTime = memory.m_TransitionTime;
    info.anyState = transition != nullptr ? (statemachine::IsCurrentTransitionAnyState(&memory) ? 1 : 0) : 1;
    info.transitionType = transition != nullptr ? (int32_t)memory.m_TransitionType : 0;
    return true;
}

core::string AnimatorControllerPlayable::GetAnimatorStateName(int layer, bool current) const
{
    if (!ValidateLayerIndex(layer))
        return core::string();
    const statemachine::StateMachineConstant& machine = *GetStateMachineConstant(layer);
    const statemachine::StateMachineMemory& memory = *GetStateMachineMemory(layer);
    if (!current && !memory.m_InTransition)
        return core::string();
    const uint32_t index = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (index >= machine.m_StateConstantCount)
        return core::string();
    return ResolveHash(machine.m_StateConstantArray[index]->m_PathID);
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int layer, bool current, std::vector<AnimatorClipInfo>& clips) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const statemachine::StateMachineMemory& memory = *GetStateMachineMemory(layer);
    if (current && memory.m_InInterruptedTransition)
        return false;
    AnimationMixerPlayable* machineMixer = GetStateMachineMixer(layer);
    if (machineMixer == nullptr)
        return false;
    // A finished transition's destination sits at port 1 until the next frame swaps the ports.
    const int port = current ? (memory.m_CleanAfterTransition ? 1 : 0) : 1;
    // The two state mixers share the weight, so port 1 counts as 1 minus port 0. With 0.25 at port
    // 0 in a running transition, a clip of weight 0.5 is listed at 0.125 for the current state and
    // at 0.375 for the next.
    const float first = machineMixer->GetInputWeight(0);
    const float factor = port == 1 ? 1.0f - first : first;
    Playable* stateMixer = port < machineMixer->GetInputCount() ? machineMixer->GetInput(port) : nullptr;
    if (stateMixer == nullptr)
        return false;
    // The bound i + 1 leaves out the last port, where GenerateGraph put the pose node. Clips of
    // zero weight are skipped, so a blend tree lists what contributes; the layer's own weight is
    // not included.
    for (int i = 0; i + 1 < stateMixer->GetInputCount(); ++i)
    {
        Playable* input = stateMixer->GetInput(i);
        if (input == nullptr || input->GetPlayerType() != kAnimationPlayerType)
            continue;
        AnimationClip* clip = dynamic_cast<AnimationClip*>(static_cast<AnimationPlayable*>(input)->GetAsset());
        const float weight = stateMixer->GetInputWeight(i);
        if (clip != nullptr && weight != 0.0f)
            clips.push_back(AnimatorClipInfo{clip->GetInstanceID(), factor * weight});
    }
    return true;
}

// ---- behaviours -------------------------------------------------------------------------------

namespace
{
bool IsShared(const DavaVurudirov& behaviour)
{
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->isSharedBetweenAnimators;
}

// A behaviour each node plays a copy of its own of: one with a class, not shared between Animators.
bool IsCopiedPerNode(const DavaVurudirov* behaviour)
{
    return behaviour != nullptr && behaviour->GetClass() != nullptr && !IsShared(*behaviour);
}

bool IsOfClass(const DavaVurudirov* behaviour, MonoClass* klass)
{
    MonoClass* own = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    // Accepts derived classes as well as the exact one; a null class on either side matches
    // nothing.
    return own != nullptr && klass != nullptr && (own == klass || scripting_class_is_subclass_of(own, klass));
}
} // namespace

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription() const
{
    RuntimeAnimatorController* controller = Controller();
    return controller != nullptr ? &controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

// Fills m_Behaviours in the order of the controller's list. A non-empty list means this was done
// before, and the early return stops a second set of copies. Controllers nested below are then set
// up the same way with the same animator.
void AnimatorControllerPlayable::SetupStateMachineBehaviours(Object* animator)
{
    RuntimeAnimatorController* controller = Controller();
    if (!IsInitialized() || controller == nullptr || !m_Behaviours.empty())
        return;
    m_BehaviourPlayer.SetAnimator(animator);
    for (const PPtr<DavaVurudirov>& entry : controller->GetBehaviours())
    {
        DavaVurudirov* behaviour = entry;
        if (IsCopiedPerNode(behaviour))
        {
            // Each instance plays its own copy, which no scene or asset keeps.
            Object* clone = CloneObject(*behaviour);
            if (clone != nullptr)
            {
                DavaVurudirov* copy = static_cast<DavaVurudirov*>(clone);
                // A behaviour a script made has no script asset the copy could take its class from.
                if (copy->GetClass() == nullptr)
                    copy->SetClass(behaviour->GetClass());
                clone->SetHideFlags(61);
                m_Behaviours.push_back(PPtr<DavaVurudirov>(static_cast<DavaVurudirov*>(clone)));
                continue;
            }
        }
        m_Behaviours.push_back(entry);
    }
    // A nested controller can be reached twice, from here and through a controller above it that
    // runs this same method. The guard at the top keeps the second visit from copying its
    // behaviours again.
    std::vector<AnimatorControllerPlayable*> nested;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            CollectControllerNodes(*child, nested, 0);
    for (AnimatorControllerPlayable* playable : nested)
        playable->SetupStateMachineBehaviours(animator);
}

// IsCopiedPerNode is asked again here instead of being remembered, so a behaviour shared between
// Animators is dropped from the list but stays alive. The emptied list lets
// SetupStateMachineBehaviours run afresh.
void AnimatorControllerPlayable::CleanupStateMachineBehaviours()
{
    for (const PPtr<DavaVurudirov>& entry : m_Behaviours)
    {
        DavaVurudirov* behaviour = entry;
        if (IsCopiedPerNode(behaviour))
            DestroyObjectHighLevel(behaviour);
    }
    m_Behaviours.clear();
}

void AnimatorControllerPlayable::DestroyBehaviourCopiesLater()
{
    // Only while the game goes on: at the end of the game or of play every object goes anyway, and
    // the copies' scripts run their OnDestroy after this node is freed, when its handle says so.
    const DirectorManager* director = GetDirectorManagerPtr();
    if (director == nullptr || !director->FreesPendingAtStageStart() || GetDelayedCallManagerPtr() == nullptr)
        return;
    // The destructor comes through here, so the copies go to delayed destruction with a delay of
    // zero, where CleanupStateMachineBehaviours destroys them on the spot.
    for (const PPtr<DavaVurudirov>& entry : m_Behaviours)
    {
        DavaVurudirov* behaviour = entry;
        if (IsCopiedPerNode(behaviour))
            DestroyObjectDelayed(behaviour, 0.0f);
    }
    m_Behaviours.clear();
}

// The first match in list order wins, so with several behaviours of one class the controller's
// order decides.
DavaVurudirov* AnimatorControllerPlayable::GetBehaviour(MonoClass* klass) const
{
    for (const PPtr<DavaVurudirov>& entry : m_Behaviours)
    {
        DavaVurudirov* behaviour = entry;
        if (IsOfClass(behaviour, klass))
            return behaviour;
    }
    return nullptr;
}

std::vector<DavaVurudirov*> AnimatorControllerPlayable::GetBehaviours(MonoClass* klass) const
{
    std::vector<DavaVurudirov*> found;
    for (const PPtr<DavaVurudirov>& entry : m_Behaviours)
    {
        DavaVurudirov* behaviour = entry;
        if (IsOfClass(behaviour, klass))
            found.push_back(behaviour);
    }
    return found;
}

// SetValue is a template defined in this source, so the bool form is instantiated here for other
// sources that call it to link.
template int AnimatorControllerPlayable::SetValue<bool>(uint32_t, const bool&);
