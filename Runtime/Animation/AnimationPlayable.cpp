/*
 * Evaluates graphs of animation nodes into value arrays, motion output and human poses, and runs
 * the allocation, pre-process and event walks that go with it. Nodes reach their animation inputs
 * through GetNextCompatibleDescendant, which looks through other kinds of playable.
 * AnimationWalkPlan flattens the graph below a root into a list and replays those three walks over
 * it, going back to the recursive methods when the plan cannot be used or a call changes the
 * graph. Shared change counters tell the plan which results of an earlier walk still hold. In
 * evaluation the mixer blends its inputs by weight, the layer mixer stacks them in port order, and
 * the pose node replays a copied state.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include <typeinfo>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Core/HumanPose.h"
#include "Runtime/Animation/Core/MotionOutput.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"

using namespace trelim;
using namespace trelim::animation;

namespace
{
// Room for every piece of a record over the layout: each value at most 16 bytes with its flag or
// weight, the motion output, two human poses, and the alignment of each part.
size_t OneBlockCapacity(const ValueArrayConstant* layout)
{
    const size_t count = layout != nullptr ? layout->m_Count : 0;
    // An upper bound, since the creators take every part from this one block. Only the last term
    // grows with the layout: 25 values add 1000 bytes to the fixed part, and a null layout leaves
    // just the fixed part.
    return 1024 + sizeof(AnimationNodeState) + sizeof(MotionOutput) + 2 * sizeof(human::HumanPose) + count * 40;
}

// The core's creators construct their record first, so the record is the block's start.
template<class T, class Make>
T* MakeInOneBlock(const ValueArrayConstant* layout, memory::Allocator& allocator, Make make)
{
    const size_t capacity = OneBlockCapacity(layout);
    void* block = allocator.Allocate(capacity, 16);
    if (block == nullptr)
        return nullptr;
    // The creator carves all its parts out of this block, and none of them is an allocation of its
    // own. That is why DestroyPlayableRecord can release a whole record with a single Deallocate.
    memory::InPlaceAllocator place(block, capacity);
    return make(place);
}
} // namespace

// The value layout is dereferenced here, so constant.valueConstant must not be null. The two
// creators below pass the layout on as a pointer instead.
AnimationNodeState* CreatePlayableNodeState(const AnimationPlayableEvaluationConstant& constant, memory::Allocator& allocator)
{
    return MakeInOneBlock<AnimationNodeState>(constant.valueConstant, allocator, [&](memory::Allocator& place) {
        return CreateAnimationNodeState(*constant.valueConstant, constant.hasRootMotion, constant.isHuman, constant.layersAffectMassCenter,
                                        place);
    });
}

ValueArray* CreatePlayableValues(const ValueArrayConstant* layout, memory::Allocator& allocator)
{
    return MakeInOneBlock<ValueArray>(layout, allocator, [&](memory::Allocator& place) { return CreateValueArray(layout, place); });
}

ValueArrayWeight* CreatePlayableWeights(const ValueArrayConstant* layout, memory::Allocator& allocator)
{
    return MakeInOneBlock<ValueArrayWeight>(layout, allocator, [&](memory::Allocator& place) { return CreateValueArrayWeight(layout, place); });
}

// The allocator must be the one the record was created with. Null is accepted, so callers need not
// test a record whose block could not be allocated.
void DestroyPlayableRecord(void* record, memory::Allocator& allocator)
{
    if (record != nullptr)
        allocator.Deallocate(record);
}

// Motion output is used by root motion and by humans, so either flag clears it, while the poses
// are touched for humans only. The base-layer pose is optional even then and is tested separately.
void ClearMotionAndPoses(const AnimationPlayableEvaluationConstant& constant, AnimationNodeState& state)
{
    if (constant.hasRootMotion || constant.isHuman)
        MotionOutputClear(state.m_MotionOutput);
    if (constant.isHuman)
    {
        human::HumanPoseClear(*state.m_HumanPose);
        if (state.m_HumanPoseBaseLayer != nullptr)
            human::HumanPoseClear(*state.m_HumanPoseBaseLayer);
    }
}

namespace
{
// The result refers either to the mask the input points at or to a static full mask, never to the
// input structure itself, so it stays valid after a temporary input is gone.
const bitset<66u>& HumanoidMaskOf(const AnimationPlayableEvaluationInput& input)
{
    static const bitset<66u> full = human::FullBodyMask();
    return input.humanoidMask != nullptr ? *input.humanoidMask : full;
}
} // namespace

void ScaleMotionVelocities(MotionOutput& motion, float factor)
{
    motion.m_LinearVelocity.x *= factor;
    motion.m_LinearVelocity.y *= factor;
    motion.m_LinearVelocity.z *= factor;
    motion.m_AngularVelocity.x *= factor;
    motion.m_AngularVelocity.y *= factor;
    motion.m_AngularVelocity.z *= factor;
}

// The player type passed to Playable is what GetNextCompatibleDescendant tests before it casts a
// playable to AnimationPlayable, so nodes of this class must carry it.
AnimationPlayable::AnimationPlayable() : Playable(kAnimationPlayerType), m_Allocator(kMemAnimation)
{
}

// Runs after the destructors of derived classes, so the Animator is handed a node of which only
// the base part is left. It may use the node's identity but not its former class.
AnimationPlayable::~AnimationPlayable()
{
    Animator::ForgetFreedAnimationNode(*this);
}

MonoClass* AnimationPlayable::DirectorClass(const char* name)
{
    return GetBuiltinScriptingClass(name, "OstraEngine.Experimental.Director", true);
}

MonoClass* AnimationPlayable::GetType() const
{
    return DirectorClass("AnimationPlayable");
}

// The base node, the mixers and the pose node keep the director's play state and preparation; the
// clip node keeps its play state but prepares its own time. Any other class answers for itself.
uint32_t AnimationPlayable::GetPrepareWalkTraits() const
{
    // typeid of *this names the most derived class, so a class derived from one of these gets 0
    // until it is listed here. Whoever overrides play state or preparation in a listed class must
    // adapt its answer.
    const std::type_info& type = typeid(*this);
    if (type == typeid(AnimationPlayable) || type == typeid(AnimationMixerPlayable) ||
        type == typeid(AnimationLayerMixerPlayable) || type == typeid(AnimationPosePlayable))
        return kPrepareWalkPlainPlayState | kPrepareWalkPlainPrepare;
    if (type == typeid(AnimationClipPlayable))
        return kPrepareWalkPlainPlayState;
    return 0;
}

bool AnimationPlayable::DerivesFrom(MonoClass* klass) const
{
    if (klass != nullptr && (klass == GetType() || klass == DirectorClass("AnimationPlayable")))
        return true;
    return Playable::DerivesFrom(klass);
}

// These counters are shared by all nodes, not kept per graph. A change in an unrelated graph also
// ends a plan's shortcuts, which costs one fuller walk but never leaves a plan relying on an
// outdated result.
ProcessChangeCount AnimationPlayable::s_DeallocationCount;
ProcessChangeCount AnimationPlayable::s_ChangedMarkCount;
ProcessChangeCount PoseCopyRequest::s_Count;

// Clears m_Allocated, so an override that tests the flag, as the layer mixer's does, must free its
// own memory before calling this. The noted count makes walk plans look at the nodes again.
void AnimationPlayable::DeallocateResources()
{
    s_DeallocationCount.Note();
    m_Allocated = false;
    Playable::DeallocateResources();
}

bool AnimationPlayable::SetInputConnection(Playable* source, int port)
{
    const bool connected = Playable::SetInputConnection(source, port);
    // Set even when the connection was refused, which leaves the shape as it was.
    s_ChangedMarkCount.Note();
    // Setting this mark and noting the count belong together: a walk plan that has seen every mark
    // cleared does not look at the marks again until the count moves.
    m_TopologyChanged = true;
    return connected;
}

// Only the first step uses the given port; each playable of another kind on the way is followed
// through its input 0. If port 2 holds such a playable with a clip node at its input 0, that clip
// node is returned, and the playable's other inputs are not looked at.
AnimationPlayable* AnimationPlayable::GetNextCompatibleDescendant(int port) const
{
    const Playable* node = this;
    // A cycle cannot be connected, so the walk ends; the bound guards a graph built around Connect.
    for (int steps = 0; steps < 4096; ++steps)
    {
        if (port < 0 || port >= node->GetInputCount())
            return nullptr;
        Playable* input = node->GetInput(port);
        if (input == nullptr)
            return nullptr;
        if (input->GetPlayerType() == kAnimationPlayerType)
            return static_cast<AnimationPlayable*>(input);
        node = input;
        port = 0;
    }
    return nullptr;
}

void AnimationPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                         AnimationPlayableEvaluationOutput& output)
{
    // The inputs all write into the same output with no blending between them, so where two write
    // the same value the later port's result stands.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->ProcessAnimation(constant, input, output);
}

void AnimationPlayable::GetAnimationClips(std::vector<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->GetAnimationClips(clips);
}

void AnimationPlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationNodeState* nodeState)
{
    // Only this node's mark is cleared here; the recursion clears the others. PreProcessRange does
    // the same for the known classes without calling this method, so work added here has to be
    // added there.
    m_TopologyChanged = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->PreProcessAnimation(constant, nodeState);
}

// Weights multiply on the way down: from a root at 1, inputs at 0.5 and then 0.4 give a clip node
// 0.2. An input at weight 0 is still walked here, unlike in the layer mixer.
void AnimationPlayable::PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->PrepareAnimationEvents(weight * GetInputWeightUnchecked(i), events);
}

void AnimationPlayable::ClearBindings()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->ClearBindings();
}

bool AnimationPlayable::ComputeNeedsBindingRebuilded()
{
    // The child's call stands left of the ||, so every subtree is asked even when a change is
    // already known.
    bool changed = m_TopologyChanged;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            changed = child->ComputeNeedsBindingRebuilded() || changed;
    return changed;
}

// A node is allocated before its inputs. AnimationWalkPlan::Allocate keeps the same order, since
// its entries list parents first.
void AnimationPlayable::AnimationPlayableAllocateRecursive(const AnimationPlayableEvaluationConstant& constant)
{
    AnimationPlayableAllocate(constant);
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->AnimationPlayableAllocateRecursive(constant);
}

// The reverse of the allocation's order: the inputs release their resources before the node does.
void AnimationPlayable::DeallocateResourcesRecursive()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->DeallocateResourcesRecursive();
    DeallocateResources();
}

// Connecting sets the destination's mark through SetInputConnection, so the marks are cleared
// afterwards to keep ComputeNeedsBindingRebuilded from reporting this connection. They are cleared
// outright, not restored: a mark left on either node by an earlier change goes as well.
bool AnimationPlayable::ConnectNoTopologyChange(Playable* source, AnimationPlayable* destination, int sourcePort, int destinationPort)
{
    const bool connected = Playable::Connect(source, destination, sourcePort, destinationPort);
    if (source != nullptr && source->GetPlayerType() == kAnimationPlayerType)
        static_cast<AnimationPlayable*>(source)->m_TopologyChanged = false;
    if (destination != nullptr)
        destination->m_TopologyChanged = false;
    return connected;
}

void AnimationPlayable::DisconnectNoTopologyChange(AnimationPlayable* destination, int port)
{
    Playable::Disconnect(destination, port);
    if (destination != nullptr)
        destination->m_TopologyChanged = false;
}

void AnimationPlayable::OwnAsset(NamedObject* asset)
{
    // Kept as an instance ID instead of a pointer, with 0 for no asset, so nothing here dangles if
    // the asset is destroyed elsewhere.
    m_OwnedAsset = asset != nullptr ? asset->GetInstanceID() : 0;
}

// ---- walk plan ---------------------------------------------------------------------------------

namespace
{
// Far beyond any real graph; a larger one is walked recursively.
const int kMaxPlanEntries = 32767;
// A plan entry stores its parent, port and end as int16_t, and 32767 is the largest value that
// type holds. Raising either limit needs wider fields.
const int kMaxPlanPort = 32767;
// The events walk keeps its weights on the stack up to this many entries.
const int kStackWeights = 64;

// Only the exact classes whose events walk is known: a class derived from any of them may walk
// its inputs its own way.
AnimationWalkPlan::Kind EventsKindOf(const AnimationPlayable& node)
{
    // Pass-on nodes only multiply weights, layers also drop inputs without a positive weight, clip
    // nodes have events of their own, and any other class is left to its virtual call. A listed
    // class that changes its PrepareAnimationEvents must be changed here too.
    const std::type_info& type = typeid(node);
    if (type == typeid(AnimationPlayable) || type == typeid(AnimationMixerPlayable) || type == typeid(AnimationPosePlayable) ||
        type == typeid(AnimatorControllerPlayable))
        return AnimationWalkPlan::kPassOn;
    if (type == typeid(AnimationLayerMixerPlayable))
        return AnimationWalkPlan::kLayers;
    if (type == typeid(AnimationClipPlayable))
        return AnimationWalkPlan::kClip;
    return AnimationWalkPlan::kOwnWalk;
}

// The exact classes whose allocation only marks an allocated node allocated again.
bool AllocationIsOnce(const AnimationPlayable& node)
{
    const std::type_info& type = typeid(node);
    // The clip node is left out on purpose: its allocation can notice that it was given another
    // clip, so it has to run on each walk even when the node is already allocated.
    return type == typeid(AnimationPlayable) || type == typeid(AnimationMixerPlayable) || type == typeid(AnimationPosePlayable) ||
           type == typeid(AnimationLayerMixerPlayable) || type == typeid(AnimatorControllerPlayable);
}

// The exact classes whose pre-process is known; any other class's call walks its own subtree.
uint8_t PreProcessFlagsOf(const AnimationPlayable& node)
{
    const std::type_info& type = typeid(node);
    if (type == typeid(AnimationPlayable) || type == typeid(AnimationMixerPlayable) || type == typeid(AnimationLayerMixerPlayable) ||
        type == typeid(AnimationClipPlayable))
        return AnimationWalkPlan::kPreProcessPlain;
    if (type == typeid(AnimationPosePlayable))
        return AnimationWalkPlan::kPreProcessPose;
    if (type == typeid(AnimatorControllerPlayable))
        return AnimationWalkPlan::kPreProcessController;
    return 0;
}

uint8_t FlagsOf(const AnimationPlayable& node, AnimationWalkPlan::Kind kind)
{
    // Starts the flag at the nodes that may report events themselves. Build then carries it up to
    // their ancestors, so a subtree without the flag can be skipped whole.
    uint8_t flags = kind == AnimationWalkPlan::kClip || kind == AnimationWalkPlan::kOwnWalk ? AnimationWalkPlan::kEventsBelow : 0;
    if (AllocationIsOnce(node))
        flags |= AnimationWalkPlan::kAllocationIsOnce;
    return flags | PreProcessFlagsOf(node);
}

// One node's loop over its inputs from `firstPort` in the pre-process, as the base class makes it.
void ContinuePreProcess(AnimationPlayable& node, int firstPort, const AnimationPlayableEvaluationConstant& constant,
                        const AnimationNodeState* state)
{
    for (int i = firstPort; i < node.GetInputCount(); ++i)
        if (AnimationPlayable* child = node.GetNextCompatibleDescendant(i))
            child->PreProcessAnimation(constant, state);
}

// One node's loop over its inputs from `firstPort` in the events walk, as its class makes it.
void ContinueEvents(AnimationPlayable& node, AnimationWalkPlan::Kind kind, float weight, int firstPort,
                    std::vector<AnimationClipEventInfo>& events)
{
    for (int i = firstPort; i < node.GetInputCount(); ++i)
    {
        AnimationPlayable* child = node.GetNextCompatibleDescendant(i);
        const float w = weight * node.GetInputWeightUnchecked(i);
        // Mirrors the two recursive versions: layers skip an input whose product is not above
        // zero, other kinds walk it at any weight. The condition must stay in step with
        // AnimationLayerMixerPlayable::PrepareAnimationEvents.
        if (child != nullptr && (kind != AnimationWalkPlan::kLayers || w > 0.0f))
            child->PrepareAnimationEvents(w, events);
    }
}

// Holds a reference to the plan's counter, so every return path of a walk, early ones included,
// lowers it again. As a count and not a flag it also stands for a walk started inside another.
struct WalkScope
{
    explicit WalkScope(int& walking) : m_Walking(walking) { ++m_Walking; }
    ~WalkScope() { --m_Walking; }
    int& m_Walking;
};
} // namespace

// Entries are listed parent first, each with the index just past its subtree. A root with inputs A
// and B, where A has the input A1, gives root 0, A 1, A1 2, B 3 with the ends 4, 3, 3, 4, so a
// walk skips A's subtree by jumping from 1 to 3.
void AnimationWalkPlan::Build(AnimationPlayable* root)
{
    ++m_Builds;
    m_Root = root;
    // Taken before the graph is read. The walks compare it with the live count after calls that
    // may change the graph, and stop using the entries as soon as the two differ.
    m_ShapeCount = Playable::GetShapeChangeCount();
    m_Entries.resize_uninitialized(0);
    // Stays false until the last line, so both early returns leave a plan that is not marked
    // usable.
    m_Usable = false;
    m_ClipEntryCount = kNoEntryList;
    m_PoseEntryCount = kNoEntryList;
    // Zero stands for nothing known. The walks store a counter plus one in these three fields, so
    // a counter that is still at 0 is remembered as 1 and cannot be mistaken for the unset state.
    m_AllocatedAt = 0;
    m_MarksClearAt = 0;
    m_CopiesTakenAt = 0;
    if (root == nullptr)
        return;
    const Kind rootKind = EventsKindOf(*root);
    m_Entries.push_back(Entry{root, -1, -1, 0, rootKind, FlagsOf(*root, rootKind)});
    // Each pending entry with the next of its ports to look at.
    struct Pending
    {
        int entry;
        int nextPort;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{0, 0});
    while (!stack.empty())
    {
        Pending& top = stack.back();
        AnimationPlayable* node = m_Entries[(size_t)top.entry].node;
        if (top.nextPort >= node->GetInputCount())
        {
            // Once all ports have been looked at, the current size is one past the node's last
            // descendant. The entry limit keeps it within int16_t.
            m_Entries[(size_t)top.entry].end = (int16_t)m_Entries.size();
            stack.pop_back();
            continue;
        }
        const int port = top.nextPort++;
        AnimationPlayable* child = node->GetNextCompatibleDescendant(port);
        if (child == nullptr)
            continue;
        // A shortened plan would silently leave nodes out, so the entries are dropped altogether
        // and the graph is walked recursively.
        if ((int)m_Entries.size() >= kMaxPlanEntries || port > kMaxPlanPort)
        {
            m_Entries.resize_uninitialized(0);
            return;
        }
        // Copied out because the push onto the stack below may move its storage, after which the
        // reference to the top entry must not be read.
        const int parent = top.entry;
        const Kind kind = EventsKindOf(*child);
        m_Entries.push_back(Entry{child, (int16_t)parent, (int16_t)port, 0, kind, FlagsOf(*child, kind)});
        stack.push_back(Pending{(int)m_Entries.size() - 1, 0});
    }
    // Parents come before their inputs: one pass from the end tells every node what is below it.
    for (size_t k = m_Entries.size(); k-- > 1;)
        if (m_Entries[k].flags & kEventsBelow)
            m_Entries[(size_t)m_Entries[k].parent].flags |= kEventsBelow;
    // The list is complete or absent. One class with a walk of its own, or one clip more than the
    // list holds, turns the count into kNoEntryList, which also ends the loop.
    int clips = 0;
    for (size_t k = 0; k < m_Entries.size() && clips != kNoEntryList; ++k)
    {
        if (m_Entries[k].kind == kOwnWalk || (m_Entries[k].kind == kClip && clips == kMaxListedEntries))
            clips = kNoEntryList;
        else if (m_Entries[k].kind == kClip)
            m_ClipEntries[clips++] = (int16_t)k;
    }
    m_ClipEntryCount = (uint8_t)clips;
    int poses = 0;
    // Starts after the root, which PreProcess handles itself; an Animator controller there would
    // otherwise void the list. A count other than kNoEntryList also proves that every node below
    // the root belongs to a class with known pre-process work.
    for (size_t k = 1; k < m_Entries.size() && poses != kNoEntryList; ++k)
    {
        const uint8_t flags = m_Entries[k].flags;
        if ((flags & (kPreProcessPlain | kPreProcessPose)) == 0 || ((flags & kPreProcessPose) && poses == kMaxListedEntries))
            poses = kNoEntryList;
        else if (flags & kPreProcessPose)
            m_PoseEntries[poses++] = (int16_t)k;
    }
    m_PoseEntryCount = (uint8_t)poses;
    m_Usable = true;
}

// Allocates in the order of AnimationPlayableAllocateRecursive. With a usable plan, nodes already
// allocated are skipped, and when nothing was deallocated since the last complete walk only the
// clip nodes are visited.
void AnimationWalkPlan::Allocate(AnimationPlayable* root, const AnimationPlayableEvaluationConstant& constant)
{
    if (!Ready(root))
    {
        if (root != nullptr)
            root->AnimationPlayableAllocateRecursive(constant);
        return;
    }
    WalkScope scope(m_Walking);
    const uint64_t shape = m_ShapeCount;
    const int count = (int)m_Entries.size();
    const Entry* entries = m_Entries.data();
    // Read before the walk, so that a deallocation during it makes the comparison at the end fail
    // and the shortcut is not armed.
    const uint64_t deallocations = AnimationPlayable::GetDeallocationCount();
    if (m_AllocatedAt == deallocations + 1)
    {
        // No node was deallocated since every node but the clips was found allocated: the full
        // walk would pass each of them.
        const int clips = m_ClipEntryCount;
        // The shortcut is armed only after AllButClipsAllocated, which answers false without a
        // clip list, so the count is a real one here and not kNoEntryList.
        for (int i = 0; i < clips; ++i)
        {
            const int k = m_ClipEntries[i];
            entries[k].node->AnimationPlayableAllocate(constant);
            if (__builtin_expect(Playable::GetShapeChangeCount() != shape, 0))
            {
                // The graph changed, so neither the remaining clip entries nor the claim that the
                // other nodes are allocated can be relied on. The rest is finished over the live
                // graph.
                m_AllocatedAt = 0;
                ResumeAllocate(k, constant);
                return;
            }
        }
        return;
    }
    for (int k = 0; k < count; ++k)
    {
        const Entry& entry = entries[k];
        if ((entry.flags & kAllocationIsOnce) != 0 && entry.node->IsAllocated())
            continue;
        entry.node->AnimationPlayableAllocate(constant);
        if (__builtin_expect(Playable::GetShapeChangeCount() != shape, 0))
        {
            ResumeAllocate(k, constant);
            return;
        }
    }
    // A clip given another clip deallocates itself inside its allocation: known again next walk.
    if (AnimationPlayable::GetDeallocationCount() == deallocations && AllButClipsAllocated())
        m_AllocatedAt = deallocations + 1;
}

// Every node other than a clip must be of a class whose allocation is done once and must be
// allocated now. A single other class makes the answer false, as its allocation has to run on each
// walk.
bool AnimationWalkPlan::AllButClipsAllocated() const
{
    if (m_ClipEntryCount == kNoEntryList)
        return false;
    for (const Entry& entry : m_Entries)
        if (entry.kind != kClip && ((entry.flags & kAllocationIsOnce) == 0 || !entry.node->IsAllocated()))
            return false;
    return true;
}

// Finishes the walk over the live inputs after the node at `at` was allocated. If that node sits
// at port 0 of A, and A at port 1 of the root, it walks the node's own inputs, then A's ports from
// 1, then the root's ports from 2. What came earlier is not walked again.
void AnimationWalkPlan::ResumeAllocate(int at, const AnimationPlayableEvaluationConstant& constant)
{
    AnimationPlayable* node = m_Entries[(size_t)at].node;
    for (int i = 0; i < node->GetInputCount(); ++i)
        if (AnimationPlayable* child = node->GetNextCompatibleDescendant(i))
            child->AnimationPlayableAllocateRecursive(constant);
    for (int e = at; m_Entries[(size_t)e].parent >= 0; e = m_Entries[(size_t)e].parent)
    {
        AnimationPlayable* parent = m_Entries[(size_t)m_Entries[(size_t)e].parent].node;
        for (int i = m_Entries[(size_t)e].port + 1; i < parent->GetInputCount(); ++i)
            if (AnimationPlayable* child = parent->GetNextCompatibleDescendant(i))
                child->AnimationPlayableAllocateRecursive(constant);
    }
}

// A clip node reports its clip's events only once entered and only when the clip has some, whatever
// its weight: the asking holds the clip's answer as its own events work would.
bool AnimationWalkPlan::MayReportEvents() const
{
    // Without a complete clip list the question cannot be answered from the plan, so the walk is
    // made.
    if (m_ClipEntryCount == kNoEntryList)
        return true;
    const Entry* entries = m_Entries.data();
    for (int i = 0; i < m_ClipEntryCount; ++i)
    {
        const AnimationClipPlayable& node = *static_cast<const AnimationClipPlayable*>(entries[m_ClipEntries[i]].node);
        if (node.GetEnterState() == 0)
            continue;
        const AnimationClip* clip = node.GetClip();
        if (clip != nullptr && !clip->GetEvents().empty())
            return true;
    }
    return false;
}

void AnimationWalkPlan::PrepareEvents(AnimationPlayable* root, std::vector<AnimationClipEventInfo>& events)
{
    if (!Ready(root))
    {
        if (root != nullptr)
            root->PrepareAnimationEvents(1.0f, events);
        return;
    }
    // Only clip nodes do events work here, and none has any to report: the walk would compute
    // weights that no one reads. The asking reaches no script, so the shape stays.
    if (!MayReportEvents())
        return;
    WalkScope scope(m_Walking);
    const uint64_t shape = m_ShapeCount;
    const Entry* entries = m_Entries.data();
    const int count = (int)m_Entries.size();
    // Indexed like the entries. An entry's weight is written only when the walk visits it, which
    // is enough: a parent is visited before its inputs, and a skipped subtree is never asked for
    // its weights.
    float stackWeights[kStackWeights];
    float* weights = stackWeights;
    if (count > kStackWeights)
    {
        m_Weights.resize_uninitialized((size_t)count);
        weights = m_Weights.data();
    }
    for (int k = 0; k < count;)
    {
        const Entry& entry = entries[k];
        // Nothing below reports events: the recursive walk would only read weights there.
        if ((entry.flags & kEventsBelow) == 0)
        {
            k = entry.end;
            continue;
        }
        float weight = 1.0f;
        if (entry.parent >= 0)
        {
            const Entry& parent = entries[entry.parent];
            weight = weights[entry.parent] * parent.node->GetInputWeightUnchecked(entry.port);
            // Written as a negated comparison so that a weight that is not a number also skips the
            // subtree, as it does in the layer mixer's own test.
            if (parent.kind == kLayers && !(weight > 0.0f))
            {
                k = entry.end;
                continue;
            }
        }
        weights[k] = weight;
        if (entry.kind == kPassOn || entry.kind == kLayers)
        {
            ++k;
            continue;
        }
        if (entry.kind == kClip)
            static_cast<AnimationClipPlayable*>(entry.node)->PrepareOwnAnimationEvents(weight, events);
        else
            entry.node->PrepareAnimationEvents(weight, events);
        if (__builtin_expect(Playable::GetShapeChangeCount() != shape, 0))
        {
            ResumeEvents(k, weights, events);
            return;
        }
        // A class of its own has walked its inputs inside the call, so its subtree is skipped. A
        // clip node did only its own events, and its inputs are the entries that follow.
        k = entry.kind == kOwnWalk ? entry.end : k + 1;
    }
}

void AnimationWalkPlan::ResumeEvents(int at, const float* weights, std::vector<AnimationClipEventInfo>& events)
{
    const Entry& entry = m_Entries[(size_t)at];
    // A class of its own walked its inputs inside its call.
    if (entry.kind != kOwnWalk)
        ContinueEvents(*entry.node, entry.kind, weights[at], 0, events);
    // Climbs to the root and continues each ancestor after the port the walk came from. The
    // ancestors' weights were stored on the way down, while the input weights are read from the
    // live graph.
    for (int e = at; m_Entries[(size_t)e].parent >= 0; e = m_Entries[(size_t)e].parent)
    {
        const int parent = m_Entries[(size_t)e].parent;
        const Entry& above = m_Entries[(size_t)parent];
        ContinueEvents(*above.node, above.kind, weights[parent], m_Entries[(size_t)e].port + 1, events);
    }
}

void AnimationWalkPlan::PreProcess(AnimationPlayable* root, const AnimationPlayableEvaluationConstant& constant)
{
    if (!Ready(root))
    {
        if (root != nullptr)
            root->PreProcessAnimation(constant, nullptr);
        return;
    }
    WalkScope scope(m_Walking);
    const Entry* entries = m_Entries.data();
    // Read before any node is handled: a mark set during the walk moves the counter, and the walk
    // then does not record that all marks are clear.
    const uint64_t marks = AnimationPlayable::GetChangedMarkCount();
    // Every mark below the root was cleared and none was set since: of the nodes' own work only the
    // poses' requested copies are left.
    const bool marksClear = m_MarksClearAt == marks + 1;
    // And no pose asked for a copy since a walk left none asking: the poses need not be read.
    const uint64_t requests = PoseCopyRequest::GetCount();
    const bool copiesTaken = m_CopiesTakenAt == requests + 1;
    if ((entries[0].flags & kPreProcessController) == 0)
    {
        if (marksClear)
        {
            entries[0].node->ClearTopologyChanged();
            // With no state to copy from, a requested copy cannot be taken and stays waiting. The
            // shortcut is therefore armed only if no pose was asking and no request came in
            // meanwhile.
            if (!copiesTaken && !TakePoseCopies(0, (int)m_Entries.size(), nullptr) && PoseCopyRequest::GetCount() == requests)
                m_CopiesTakenAt = requests + 1;
            return;
        }
        // Arming the shortcut takes a walk that ran to its end, a pose list (so only known classes
        // below), a plain root and no new mark. A pose node as root is excluded because the pose
        // list does not hold the root.
        if (PreProcessRange(0, (int)m_Entries.size(), -1, constant, nullptr) && m_PoseEntryCount != kNoEntryList &&
            (entries[0].flags & kPreProcessPlain) != 0 && AnimationPlayable::GetChangedMarkCount() == marks)
            m_MarksClearAt = marks + 1;
        return;
    }
    // The controller hands each layer's subtree that layer's kept state and sets the layer's
    // humanoid mask after it; its layer mixer is its first input, so the plan's second entry.
    AnimatorControllerPlayable& controller = *static_cast<AnimatorControllerPlayable*>(root);
    AnimationLayerMixerPlayable* layerMixer = controller.BeginPreProcess();
    if (layerMixer == nullptr)
        return;
    // Without the layer mixer as second entry the plan does not describe the layers, so the
    // controller pre-processes them all itself, from port 0.
    if (m_Entries.size() < 2 || entries[1].node != layerMixer)
    {
        controller.PreProcessLayers(*layerMixer, 0, constant);
        return;
    }
    if (marksClear)
    {
        bool waiting = false;
        // Steps from layer to layer, not from node to node: with the layer mixer at 1 and two
        // layers of three nodes and one node, k takes the values 2 and 5 and stops at 6.
        for (int k = 2; k < entries[1].end; k = entries[k].end)
        {
            const int port = entries[k].port;
            // The call stands left of the ||, so each layer's copies are taken even when an
            // earlier layer is still waiting.
            if (!copiesTaken)
                waiting = TakePoseCopies(k, entries[k].end, layerMixer->GetLayerNodeState(port)) || waiting;
            controller.SetLayerHumanoidMask(*layerMixer, port);
        }
        // The layers' ranges hold every entry after the layer mixer, so every listed pose.
        if (!copiesTaken && !waiting && PoseCopyRequest::GetCount() == requests)
            m_CopiesTakenAt = requests + 1;
        return;
    }
    for (int k = 2; k < entries[1].end; k = entries[k].end)
    {
        const int port = entries[k].port;
        // On false the range has already finished this layer over the live graph. What is left is
        // this layer's mask and the later ports, which the controller walks without the plan.
        if (!PreProcessRange(k, entries[k].end, 1, constant, layerMixer->GetLayerNodeState(port)))
        {
            controller.SetLayerHumanoidMask(*layerMixer, port);
            controller.PreProcessLayers(*layerMixer, port + 1, constant);
            return;
        }
        controller.SetLayerHumanoidMask(*layerMixer, port);
    }
    // The controller cleared its own mark and its layer mixer's, the walk every other one (a plan
    // with a class of its own keeps no pose list).
    if (m_PoseEntryCount != kNoEntryList && entries[1].end == (int)m_Entries.size() && AnimationPlayable::GetChangedMarkCount() == marks)
        m_MarksClearAt = marks + 1;
}

// Takes the copies requested by the listed poses within [begin, end) and returns whether any of
// them is still asking. It needs a real pose count: the callers come here only once the marks were
// found clear, which requires a complete list.
bool AnimationWalkPlan::TakePoseCopies(int begin, int end, const AnimationNodeState* state)
{
    const Entry* entries = m_Entries.data();
    const int count = m_PoseEntryCount;
    bool waiting = false;
    for (int i = 0; i < count; ++i)
    {
        const int k = m_PoseEntries[i];
        // The copy starts with the same test; most frames nothing is asked for.
        AnimationPosePlayable& pose = *static_cast<AnimationPosePlayable*>(entries[k].node);
        if (k >= begin && k < end && pose.m_MustCopy)
        {
            pose.TakeRequestedCopy(state);
            waiting = waiting || pose.m_MustCopy;
        }
    }
    return waiting;
}

// Pre-processes the entries in [begin, end). `top` is the entry at which a resumed walk stops
// climbing: -1 for the whole plan, 1 for one layer, whose siblings stay with the caller. False
// means the graph changed and the range was finished without the plan, so its entries must not be
// used further.
bool AnimationWalkPlan::PreProcessRange(int begin, int end, int top, const AnimationPlayableEvaluationConstant& constant,
                                        const AnimationNodeState* state)
{
    const uint64_t shape = m_ShapeCount;
    const Entry* entries = m_Entries.data();
    for (int k = begin; k < end;)
    {
        const Entry& entry = entries[k];
        // The known classes' own work (a mark cleared, a pose copied) reaches no script, so only
        // another class's call can change the shape.
        if (entry.flags & (kPreProcessPlain | kPreProcessPose))
        {
            if (entry.flags & kPreProcessPose)
                static_cast<AnimationPosePlayable*>(entry.node)->TakeRequestedCopy(state);
            entry.node->ClearTopologyChanged();
            ++k;
            continue;
        }
        // The virtual call covers the node's whole subtree, so the loop goes on at the entry's
        // end, unless the call changed the graph.
        entry.node->PreProcessAnimation(constant, state);
        if (__builtin_expect(Playable::GetShapeChangeCount() != shape, 0))
        {
            // Go on as the recursive walk would: the call walked the node's inputs, so each parent's
            // later ports, up to `top`'s loop.
            for (int e = k; entries[e].parent != top; e = entries[e].parent)
                ContinuePreProcess(*entries[entries[e].parent].node, entries[e].port + 1, constant, state);
            return false;
        }
        k = entry.end;
    }
    return true;
}

void AnimationPlayableEvaluateBegin(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput&,
                                    AnimationPlayableEvaluationOutput& output)
{
    // Starts with no value marked as written. AnimationPlayableEvaluateEnd uses the flags still
    // unset after the graph has run to choose the values that need a default.
    SetValueMask(output.nodeState->m_ValuesMask, false);
    ClearMotionAndPoses(constant, *output.nodeState);
}

void AnimationPlayableEvaluateEnd(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                  AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& state = *output.nodeState;
    // Both branches leave the mask inverted; with defaults the values the graph did not write are
    // filled in as well. Running this twice on one state would turn the mask back.
    if (constant.defaultValues != nullptr)
        ValueArrayCopyDefaultsInvertingMask(constant.defaultValues, state.m_Values, state.m_ValuesMask);
    else
        InvertValueMask(state.m_ValuesMask);
    if (!constant.hasRootMotion && !constant.isHuman)
        return;
    const float deltaTime = input.avatarInput != nullptr ? input.avatarInput->m_DeltaTime : 0.0f;
    state.m_MotionOutput->m_DeltaTime = deltaTime;
    // The velocities stay amounts per step for a caller that asked for them, though the step's
    // length has been recorded above.
    if (input.keepDeltas)
        return;
    // Avoids dividing by zero. A missing avatar input counts as a zero step as well, so it ends
    // here with both velocities at zero.
    if (deltaTime == 0.0f)
    {
        state.m_MotionOutput->m_LinearVelocity = math::_float3(0.0f, 0.0f, 0.0f);
        state.m_MotionOutput->m_AngularVelocity = math::_float3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Turns amounts per step into amounts per second: with a step of 0.02 the factor is 50, so a
    // movement of 0.1 becomes a velocity of 5.
    ScaleMotionVelocities(*state.m_MotionOutput, 1.0f / deltaTime);
}

// ---- mixer -------------------------------------------------------------------------------------

namespace
{
// GetNextCompatibleDescendant of a port whose input is known to be there: an animation node
// connected straight to it is the answer without the walk.
inline AnimationPlayable* DescendantOfConnectedPort(const AnimationPlayable& node, int port)
{
    Playable* input = node.GetInput(port);
    if (input->GetPlayerType() == kAnimationPlayerType)
        return static_cast<AnimationPlayable*>(input);
    return node.GetNextCompatibleDescendant(port);
}
} // namespace

MonoClass* AnimationMixerPlayable::GetType() const
{
    return DirectorClass("AnimationMixerPlayable");
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                              const AnimationPlayableEvaluationInput& input, AnimationPlayableEvaluationOutput& output)
{
    // The common frame plays one input at full weight: it is found without building the list.
    int activeCount = 0;
    int firstActive = -1;
    for (int i = 0; i < GetInputCount(); ++i)
        if (GetInput(i) != nullptr && GetInputWeightUnchecked(i) > 0.0f)
        {
            if (activeCount++ == 0)
                firstActive = i;
        }

    // Only a weight of exactly 1 may write straight into the output. A lone input at 0.5 still
    // goes through BlendInputs, whose end steps are told how much weight was gathered.
    if (activeCount == 1 && GetInputWeightUnchecked(firstActive) == 1.0f)
    {
        if (AnimationPlayable* descendant = DescendantOfConnectedPort(*this, firstActive))
            descendant->ProcessAnimation(constant, input, output);
        return;
    }
    BlendInputs(constant, input, output, activeCount, firstActive);
}

// Out of line, so that the frame of one input at full weight does not set up the blend's.
__attribute__((noinline)) void AnimationMixerPlayable::BlendInputs(const AnimationPlayableEvaluationConstant& constant,
                                                                   const AnimationPlayableEvaluationInput& input,
                                                                   AnimationPlayableEvaluationOutput& output, int activeCount,
                                                                   int firstActive)
{
    struct Active
    {
        AnimationPlayable* descendant;
        float weight;
    };
    AnimationNodeState& out = *output.nodeState;
    // The output may be a scratch record that still holds another input's result, so having
    // nothing to play must be written out explicitly.
    if (activeCount == 0)
    {
        SetValueMask(out.m_ValuesMask, false);
        ClearMotionAndPoses(constant, out);
        return;
    }
    // Descendants and weights are gathered before any input is evaluated, so the blend works from
    // one fixed list. Ports before firstActive are known to be inactive and are not tested again.
    dynamic_array<Active> active;
    active.reserve((size_t)activeCount);
    for (int i = firstActive; i < GetInputCount(); ++i)
        if (GetInput(i) != nullptr && GetInputWeightUnchecked(i) > 0.0f)
            active.push_back(Active{GetNextCompatibleDescendant(i), GetInputWeightUnchecked(i)});

    const bool motion = constant.hasRootMotion || constant.isHuman;
    const bitset<66u>& humanoidMask = HumanoidMaskOf(input);
    // The Begin calls prepare the output for adding up, the Node calls add one input each, and the
    // End calls finish with the gathered weight. Each Begin needs its End under the same flags, or
    // the output keeps half-finished sums.
    ValueArrayBlendBegin(*out.m_ValuesMask);
    if (motion)
        MotionOutputBlendBegin(out.m_MotionOutput, constant.hasRootMotion, constant.isHuman);
    if (constant.isHuman)
    {
        human::HumanPoseBlendBegin(*out.m_HumanPose);
        if (out.m_HumanPoseBaseLayer != nullptr)
            human::HumanPoseBlendBegin(*out.m_HumanPoseBaseLayer);
    }
    // Weights are kept per value because inputs need not write the same values. One scratch state
    // serves all the inputs in turn, so each result must be blended in before the next input is
    // evaluated.
    ValueArrayWeight* weights = CreatePlayableWeights(constant.valueConstant, m_Allocator);
    AnimationNodeState* temp = CreatePlayableNodeState(constant, m_Allocator);
    float weightSum = 0.0f;
    for (const Active& entry : active)
    {
        // A connected input that leads to no animation node adds nothing to the weight sum, so the
        // blend's end sees it as missing weight and not as a contribution.
        if (entry.descendant == nullptr)
            continue;
        weightSum += entry.weight;
        AnimationPlayableEvaluationOutput tempOutput;
        tempOutput.nodeState = temp;
        entry.descendant->ProcessAnimation(constant, input, tempOutput);
        output.ikOnFeet = output.ikOnFeet || tempOutput.ikOnFeet;
        ValueArrayBlendNode(*out.m_Values, *weights, *out.m_ValuesMask, *temp->m_Values, *temp->m_ValuesMask, entry.weight);
        if (motion)
            MotionOutputBlendNode(out.m_MotionOutput, temp->m_MotionOutput, entry.weight, constant.hasRootMotion, constant.isHuman,
                                  humanoidMask);
        if (constant.isHuman)
        {
            human::HumanPoseBlendNode(*out.m_HumanPose, temp->m_HumanPose, entry.weight);
            if (out.m_HumanPoseBaseLayer != nullptr)
                human::HumanPoseBlendNode(*out.m_HumanPoseBaseLayer, temp->m_HumanPoseBaseLayer, entry.weight);
        }
    }
    // Under an additive layer no defaults are handed over, so the end step cannot make up missing
    // weight from them. The poses and the motion get the plain sum instead: inputs at 0.3 and 0.5
    // give 0.8.
    ValueArrayBlendEnd(*out.m_Values, *out.m_ValuesMask, *weights, input.additive ? nullptr : constant.defaultValues);
    if (motion)
        MotionOutputBlendEnd(out.m_MotionOutput, constant.hasRootMotion, constant.isHuman, humanoidMask, weightSum);
    if (constant.isHuman)
    {
        human::HumanPoseBlendEnd(*out.m_HumanPose, weightSum);
        if (out.m_HumanPoseBaseLayer != nullptr)
            human::HumanPoseBlendEnd(*out.m_HumanPoseBaseLayer, weightSum);
    }
    DestroyPlayableRecord(weights, m_Allocator);
    DestroyPlayableRecord(temp, m_Allocator);
}

// ---- layer mixer -------------------------------------------------------------------------------

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    // Must happen here: the states go back to m_Allocator, a base-class member that still exists
    // while this destructor runs.
    FreeNodeStates();
}

MonoClass* AnimationLayerMixerPlayable::GetType() const
{
    return DirectorClass("AnimationLayerMixerPlayable");
}

// When set before allocation, m_FirstLayerValues stays null and ProcessAnimation finds the first
// layer's values through its node state each time. Both ways lead to the same array.
bool AnimationLayerMixerPlayable::s_KeptValuesThroughStates = false;

void AnimationLayerMixerPlayable::FreeNodeStates()
{
    // This pointer is borrowed from the first node state and owns nothing, so it is dropped
    // together with the states.
    m_FirstLayerValues = nullptr;
    for (AnimationNodeState* state : m_NodeStates)
        DestroyPlayableRecord(state, m_Allocator);
    m_NodeStates.clear();
}

void AnimationLayerMixerPlayable::DeallocateResources()
{
    // Tested before the base call, which clears m_Allocated.
    if (m_Allocated)
        FreeNodeStates();
    AnimationPlayable::DeallocateResources();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int port)
{
    if (!AnimationPlayable::SetInputConnection(source, port))
        return false;
    // Keeps at least one parameter record for each input. The list only grows here, and new ports
    // start with default parameters.
    while ((int)m_Layers.size() < GetInputCount())
        m_Layers.push_back(LayerParameters());
    return true;
}

void AnimationLayerMixerPlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (m_UsesMemory && !m_Allocated)
    {
        // States are rebuilt only when their number no longer matches the inputs. After
        // DeallocateResources has freed them the list is empty, so any input at all leads to new
        // states.
        if ((int)m_NodeStates.size() != GetInputCount())
        {
            FreeNodeStates();
            for (int i = 0; i < GetInputCount(); ++i)
            {
                AnimationNodeState* state = CreatePlayableNodeState(constant, m_Allocator);
                // The children read the first layer's kept values as the previous ones, so before
                // the first evaluation these have to hold the defaults.
                if (constant.defaultValues != nullptr)
                    ValueArrayCopy(constant.defaultValues, state->m_Values);
                m_NodeStates.push_back(state);
            }
            const bool hold = !m_NodeStates.empty() && m_NodeStates[0] != nullptr && !s_KeptValuesThroughStates;
            m_FirstLayerValues = hold ? m_NodeStates[0]->m_Values : nullptr;
        }
    }
    m_Allocated = true;
}

void AnimationLayerMixerPlayable::PrepareAnimationEvents(float weight, std::vector<AnimationClipEventInfo>& events)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        AnimationPlayable* child = GetNextCompatibleDescendant(i);
        const float w = weight * GetInputWeightUnchecked(i);
        // A layer without a positive weight reports no events, nor does anything below it.
        // AnimationWalkPlan::PrepareEvents and ContinueEvents repeat this test.
        if (child != nullptr && w > 0.0f)
            child->PrepareAnimationEvents(w, events);
    }
}

void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant,
                                                   const AnimationPlayableEvaluationInput& input,
                                                   AnimationPlayableEvaluationOutput& output)
{
    AnimationNodeState& out = *output.nodeState;
    const bool memory = m_UsesMemory && !m_NodeStates.empty();
    // Makes one layer's input from a copy of the caller's. The humanoid mask falls back to the
    // caller's when the layer has none, but the additive flag is replaced, never inherited. With
    // memory, every layer gets the first layer's values as the previous ones.
    auto layerInput = [&](int layer) {
        AnimationPlayableEvaluationInput result = input;
        const LayerParameters* parameters = layer < (int)m_Layers.size() ? &m_Layers[layer] : nullptr;
        if (parameters != nullptr && parameters->humanoidMask != nullptr)
            result.humanoidMask = parameters->humanoidMask;
        result.additive = parameters != nullptr && parameters->additive;
        if (memory)
            result.previousValues = m_FirstLayerValues != nullptr ? m_FirstLayerValues : m_NodeStates[0]->m_Values;
        return result;
    };

    // A lone layer writes straight into the output and its weight is not read. Its masks are
    // applied to the output afterwards.
    if (GetInputCount() == 1)
    {
        const AnimationPlayableEvaluationInput single = layerInput(0);
        if (AnimationPlayable* child = GetNextCompatibleDescendant(0))
            child->ProcessAnimation(constant, single, output);
        if (!m_Layers.empty() && m_Layers[0].GetAppliedValueMask() != nullptr)
            AndValueMask(out.m_ValuesMask, m_Layers[0].GetAppliedValueMask());
        if (constant.isHuman)
            human::HumanPoseClear(*out.m_HumanPose, HumanoidMaskOf(single));
        // The child wrote into the output and not into the kept state, so the result is copied
        // back for a mixer that has to keep it.
        if (memory && m_KeepsLoneLayerState)
            CopyAnimationNodeState(&out, m_NodeStates[0], constant.hasRootMotion, constant.isHuman, HumanoidMaskOf(single));
        return;
    }

    // Flags mean the opposite here until the inversion at the end: set stands for not yet written.
    // If no layer has a positive weight, the all-set mask is inverted to all clear, which reports
    // that nothing was written.
    SetValueMask(out.m_ValuesMask, true);
    ClearMotionAndPoses(constant, out);
    AnimationNodeState* temp = nullptr;
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeightUnchecked(i);
        if (!(w > 0.0f))
            continue;
        // With memory each layer writes into its own lasting state. Otherwise one scratch state,
        // created when first needed, is shared, which works because each layer is added to the
        // output before the next one runs.
        AnimationNodeState* layerState = memory && i < (int)m_NodeStates.size() ? m_NodeStates[i] : nullptr;
        if (layerState == nullptr)
        {
            if (temp == nullptr)
                temp = CreatePlayableNodeState(constant, m_Allocator);
            layerState = temp;
        }
        const AnimationPlayableEvaluationInput single = layerInput(i);
        const LayerParameters parameters = i < (int)m_Layers.size() ? m_Layers[i] : LayerParameters();
        AnimationPlayableEvaluationOutput layerOutput;
        layerOutput.nodeState = layerState;
        // A layer that leads to no animation node has its flags cleared, because its state may
        // still hold values from an earlier frame or another layer.
        if (AnimationPlayable* child = GetNextCompatibleDescendant(i))
            child->ProcessAnimation(constant, single, layerOutput);
        else
            SetValueMask(layerState->m_ValuesMask, false);
        output.ikOnFeet = output.ikOnFeet || layerOutput.ikOnFeet;
        // Narrowed before the values are added, so values outside the layer's mask never reach the
        // output.
        if (parameters.GetAppliedValueMask() != nullptr)
            AndValueMask(layerState->m_ValuesMask, parameters.GetAppliedValueMask());
        ValueArrayAdd(constant.defaultValues, layerState->m_Values, layerState->m_ValuesMask, w, parameters.additive, out.m_Values,
                      out.m_ValuesMask);
        const bitset<66u>& humanoidMask = HumanoidMaskOf(single);
        // Additive layers contribute no motion output. Root motion further needs the layer to be
        // marked as a motion layer, while the human part does not depend on that mark.
        if (!parameters.additive && (constant.hasRootMotion || constant.isHuman))
            MotionAddOverrideLayer(out.m_MotionOutput, layerState->m_MotionOutput, w, constant.hasRootMotion && parameters.motionLayer,
                                   constant.isHuman, humanoidMask);
        if (constant.isHuman)
        {
            // A copy, since the bits for hands the character lacks are cleared below and the
            // layer's own mask must stay as it is. Without a human record both bits are cleared.
            bitset<66u> mask = humanoidMask;
            const human::Human* humanRecord = constant.avatarConstant != nullptr ? constant.avatarConstant->m_Human.Get() : nullptr;
            if (humanRecord == nullptr || humanRecord->m_HasLeftHand == false)
                mask.set(57, false);
            if (humanRecord == nullptr || humanRecord->m_HasRightHand == false)
                mask.set(58, false);
            if (parameters.additive)
                human::HumanPoseAddAdditiveLayer(*out.m_HumanPose, *layerState->m_HumanPose, w, mask);
            else
                human::HumanPoseAddOverrideLayer(*out.m_HumanPose, *layerState->m_HumanPose, w, mask);
            // The base-layer pose takes part only when both states have one and bit 0 of the
            // layer's mask is set.
            if (out.m_HumanPoseBaseLayer != nullptr && layerState->m_HumanPoseBaseLayer != nullptr && mask.test(0))
            {
                if (parameters.additive)
                    human::HumanPoseAddAdditiveLayer(*out.m_HumanPoseBaseLayer, *layerState->m_HumanPoseBaseLayer, w, mask);
                else
                    human::HumanPoseAddOverrideLayer(*out.m_HumanPoseBaseLayer, *layerState->m_HumanPoseBaseLayer, w, mask);
            }
        }
    }
    if (temp != nullptr)
        DestroyPlayableRecord(temp, m_Allocator);
    InvertValueMask(out.m_ValuesMask);
}

// ---- pose --------------------------------------------------------------------------------------

AnimationPosePlayable::~AnimationPosePlayable()
{
    if (m_NodeState != nullptr)
        DestroyPlayableRecord(m_NodeState, m_Allocator);
}

void AnimationPosePlayable::DeallocateResources()
{
    if (m_NodeState != nullptr)
        DestroyPlayableRecord(m_NodeState, m_Allocator);
    // Reset after freeing so that the destructor does not free the state again, and so that a
    // requested copy waits for the next allocation.
    m_NodeState = nullptr;
    AnimationPlayable::DeallocateResources();
}

void AnimationPosePlayable::AnimationPlayableAllocate(const AnimationPlayableEvaluationConstant& constant)
{
    if (!m_Allocated)
    {
        m_NodeState = CreatePlayableNodeState(constant, m_Allocator);
        // Remembered with the state, because a later copy must cover the parts the state was
        // created with, whatever the constants are by then.
        m_HasRootMotion = constant.hasRootMotion;
        m_IsHuman = constant.isHuman;
    }
    m_Allocated = true;
}

void AnimationPosePlayable::TakeRequestedCopy(const AnimationNodeState* nodeState)
{
    // Nothing to copy before the first allocation or without a state: the request waits.
    if (m_MustCopy && nodeState != nullptr && m_NodeState != nullptr)
    {
        // The whole body is copied whatever the layer's mask. The mask is applied later, when
        // ProcessAnimation reads the pose, so one copy serves any mask.
        CopyAnimationNodeState(nodeState, m_NodeState, m_HasRootMotion, m_IsHuman, human::FullBodyMask());
        m_MustCopy = false;
    }
}

void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationNodeState* nodeState)
{
    // The copy comes before the base class's walk. AnimationWalkPlan calls the same helper
    // directly for pose nodes, so further work added to this override would not run under a plan.
    TakeRequestedCopy(nodeState);
    AnimationPlayable::PreProcessAnimation(constant, nodeState);
}

void AnimationPosePlayable::ProcessAnimation(const AnimationPlayableEvaluationConstant& constant, const AnimationPlayableEvaluationInput& input,
                                             AnimationPlayableEvaluationOutput& output)
{
    // Before the first allocation there is no pose to give and the output is left as it came in.
    if (m_NodeState != nullptr)
        CopyAnimationNodeState(m_NodeState, output.nodeState, constant.hasRootMotion, constant.isHuman, HumanoidMaskOf(input));
}
