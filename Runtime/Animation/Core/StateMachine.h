#pragma once
// A controller layer's state machine as immutable constants: states with their outgoing
// transitions and one blend tree per motion set, the transitions from any state, the selector
// states that route a transition through sub-machine entry and exit nodes, and the conditions
// that gate transitions. With them the per-instance memory and output and the tests a frame runs:
// conditions, exit times, transition lists, selector routing and trigger consumption.
#include <stddef.h>
#include <stdint.h>

#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Serialize/Blobification/BlobAllocator.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace trelim
{
namespace animation
{
struct AnimationSet;
struct BlendTreeConstant;
struct BlendTreeInput;
struct BlendTreeOutput;
struct BlendTreeWorkspace;
} // namespace animation

namespace statemachine
{
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7
};

// Which lists may interrupt a running transition, searched after the any-state list. Stored as
// an int32: every value is representable, the unknown ones search nothing.
enum TransitionInterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionFromSource = 1,
    kInterruptionFromDestination = 2,
    kInterruptionFromSourceThenDestination = 3,
    kInterruptionFromDestinationThenSource = 4
};

enum TransitionSource : int32_t
{
    kTransitionSourceAnyState = 0,
    kTransitionSourceCurrentState = 1,
    kTransitionSourceNextState = 2
};

// Behaviour messages, bit flags; a message with kMessageNone set sends nothing.
enum StateMachineMessage : uint32_t
{
    kMessageStateEnter = 1,
    kMessageStateExit = 2,
    kMessageStateUpdate = 4,
    kMessageStateMove = 8,
    kMessageStateIK = 16,
    kMessageStateMachineEnter = 32,
    kMessageStateMachineExit = 64,
    kMessageNone = 128
};

// Destinations at and above this are selector states.
enum { kSelectorStateEncoding = 30000 };
const uint32_t kNoDestination = 0xFFFFFFFFu;

struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionModeIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f; // stored, never evaluated
    // Read in one copy (see StoredWordCount).
    static constexpr size_t kStoredWords = 4;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;
    uint32_t m_DestinationState = 0; // a state index, or kSelectorStateEncoding + selector index
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    // What follows the conditions, from a 4-byte boundary: ten words (the run of seven, two bools
    // padded to a word, the interruption source, two bools padded to a word).
    template<class TransferFunction>
    void CopyStoredTail(TransferFunction& transfer, const uint8_t* stored)
    {
        static_assert(offsetof(TransitionConstant, m_ExitTime) == offsetof(TransitionConstant, m_DestinationState) + 24, "one run");
        transfer.CopyWords(&m_DestinationState, stored, 7);
        m_HasExitTime = transfer.BoolAt(stored + 28);
        m_HasFixedDuration = transfer.BoolAt(stored + 29);
        transfer.CopyWords(&m_InterruptionSource, stored + 32, 1);
        m_OrderedInterruption = transfer.BoolAt(stored + 36);
        m_CanTransitionToSelf = transfer.BoolAt(stored + 37);
    }
    // A transition of up to eight conditions is 1 + 4 x count + 10 words from a 4-byte boundary:
    // the streamed reader takes it whole where it has them at hand, its pointer array and conditions
    // in one allocation (where the pointer by pointer read places them). The stored words, or null
    // with nothing read; `count` is then the stored count.
    static const size_t kMostConditionsAtOnce = 8;
    template<class TransferFunction>
    __attribute__((always_inline)) static const uint8_t* PeekStoredWhole(TransferFunction& transfer, uint32_t& count)
    {
        const uint8_t* stored = transfer.template PeekAlignedWords<1>();
        if (stored == nullptr)
            return nullptr;
        transfer.CopyWords(&count, stored, 1);
        if (count > kMostConditionsAtOnce)
            return nullptr;
        return transfer.PeekAlignedWords(StoredWholeWords(count));
    }
    static size_t StoredWholeWords(uint32_t count) { return 1 + 4 * (size_t)count + 10; }
    static size_t ConditionsSize(uint32_t count) { return count * (sizeof(OffsetPtr<ConditionConstant>) + sizeof(ConditionConstant)); }
    // The fields from the stored words, the pointer array and conditions made at `conditionMemory`
    // (ConditionsSize bytes); the caller then passes the words.
    template<class TransferFunction>
    __attribute__((always_inline)) void MakeStoredWhole(TransferFunction& transfer, const uint8_t* stored, uint32_t count,
                                                        uint8_t* conditionMemory)
    {
        static_assert(StoredWordCount<ConditionConstant>::value == 4, "conditions are four words");
        m_ConditionConstantCount = 0;
        m_ConditionConstantArray = nullptr;
        if (count != 0)
        {
            OffsetPtr<ConditionConstant>* pointers = (OffsetPtr<ConditionConstant>*)conditionMemory;
            ConditionConstant* conditions = (ConditionConstant*)(conditionMemory + count * sizeof(OffsetPtr<ConditionConstant>));
            for (uint32_t i = 0; i < count; ++i)
            {
                // A copy of a known size each: a copy of a size known only here starts slowly.
                transfer.CopyWords(conditions + i, stored + 4 + 16 * i, 4);
                new (pointers + i) OffsetPtr<ConditionConstant>();
                pointers[i] = conditions + i;
            }
            m_ConditionConstantArray = pointers;
            // An array further away than an offset reaches (a 64-bit host) stays empty, as a read array does.
            if (m_ConditionConstantArray.Get() == pointers)
                m_ConditionConstantCount = count;
        }
        CopyStoredTail(transfer, stored + 4 + 16 * (size_t)count);
    }
    // Read over this transition; false, with nothing read, where it is not taken whole.
    template<class TransferFunction>
    bool ReadStoredWhole(TransferFunction& transfer)
    {
        memory::Allocator* allocator = GetTransferAllocator(transfer);
        uint32_t count = 0;
        const uint8_t* stored = allocator != nullptr ? PeekStoredWhole(transfer, count) : nullptr;
        if (stored == nullptr)
            return false;
        uint8_t* conditionMemory = nullptr;
        if (count != 0 && (conditionMemory = (uint8_t*)allocator->AllocateInline(ConditionsSize(count), 4)) == nullptr)
            return false;
        MakeStoredWhole(transfer, stored, count, conditionMemory);
        transfer.PassWords(StoredWholeWords(count));
        return true;
    }
    // A new transition, made with its conditions in one allocation (where the transition's own
    // allocation and then its arrays' would place them); null, with nothing read, as above.
    template<class TransferFunction>
    __attribute__((always_inline)) static TransitionConstant* ReadNew(TransferFunction& transfer, memory::Allocator& allocator)
    {
        static_assert(alignof(TransitionConstant) == 4 && sizeof(TransitionConstant) % 4 == 0, "conditions follow the transition");
        uint32_t count = 0;
        const uint8_t* stored = PeekStoredWhole(transfer, count);
        if (stored == nullptr)
            return nullptr;
        uint8_t* memory = (uint8_t*)allocator.AllocateInline(sizeof(TransitionConstant) + ConditionsSize(count), 4);
        if (memory == nullptr)
            return nullptr;
        TransitionConstant* transition = new (memory) TransitionConstant();
        transition->MakeStoredWhole(transfer, stored, count, memory + sizeof(TransitionConstant));
        transfer.PassWords(StoredWholeWords(count));
        return transition;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (ReadsWordRuns<TransferFunction>::value)
            if (ReadStoredWhole(transfer))
                return;
        TransferOffsetPtr(m_ConditionConstantArray, "m_ConditionConstantArray", m_ConditionConstantCount, transfer);
        if constexpr (ReadsWordRuns<TransferFunction>::value)
        {
            if (const uint8_t* stored = transfer.template PeekAlignedWords<10>())
            {
                CopyStoredTail(transfer, stored);
                transfer.PassWords(10);
                return;
            }
            transfer.template ReadWordRun<7>(&m_DestinationState);
        }
        else
        {
            transfer.Transfer(m_DestinationState, "m_DestinationState");
            transfer.Transfer(m_FullPathID, "m_FullPathID");
            transfer.Transfer(m_ID, "m_ID");
            transfer.Transfer(m_UserID, "m_UserID");
            transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
            transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
            transfer.Transfer(m_ExitTime, "m_ExitTime");
        }
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant> > m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferOffsetPtr(m_ConditionConstantArray, "m_ConditionConstantArray", m_ConditionConstantCount, transfer);
    }
};

struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant> > m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_TransitionConstantArray, "m_TransitionConstantArray", m_TransitionConstantCount, transfer);
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

// The leaf clip ids of a state stored before version 3, read only to renumber its leaves.
struct LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_IDArray, "m_IDArray", m_IDCount, transfer);
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct StateConstant;
// Version 2 and older states: leaves named clips by id through the leaf infos.
void UpgradeStateLeafClipIDs(StateConstant& state, const LeafInfoConstant* leafInfos, uint32_t leafInfoCount,
                             memory::Allocator& allocator);

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0; // the motion-set count
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray; // per motion set, -1 for no motion
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<animation::BlendTreeConstant> > m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    // Stored data of the old field name "m_ID" loads into m_PathID.
    static void InitializeClass();

    static const char* GetTypeString() { return "StateConstant"; }
    // What follows the arrays, from a 4-byte boundary: ten words (the run of nine, the four bools).
    template<class TransferFunction>
    __attribute__((always_inline)) void CopyStoredTail(TransferFunction& transfer, const uint8_t* stored)
    {
        static_assert(offsetof(StateConstant, m_CycleOffset) == offsetof(StateConstant, m_NameID) + 32, "one run");
        // Eight and one: GCC makes a 36-byte copy a string move, which starts slowly.
        transfer.CopyWords(&m_NameID, stored, 8);
        transfer.CopyWords(&m_CycleOffset, stored + 32, 1);
        m_IKOnFeet = transfer.BoolAt(stored + 36);
        m_WriteDefaultValues = transfer.BoolAt(stored + 37);
        m_Loop = transfer.BoolAt(stored + 38);
        m_Mirror = transfer.BoolAt(stored + 39);
    }
    // A state whose transitions and blend-tree nodes are all ones taken whole (see those records) is
    // made in one pass over its stored words, in the allocator's bump run, each record where its own
    // inline allocation in the record by record read places it; the words and the run are taken
    // only once the whole state is made. Null, with nothing read or taken, for any other state (one
    // not at hand in the reader's block, or past the end of the run), which then reads as before.
    template<class TransferFunction>
    __attribute__((always_inline)) static StateConstant* ReadNew(TransferFunction& transfer, memory::Allocator& allocator)
    {
        using animation::BlendTreeConstant;
        using animation::BlendTreeNodeConstant;
        static_assert(alignof(StateConstant) == 4 && sizeof(StateConstant) % 4 == 0 && alignof(BlendTreeConstant) == 4 &&
                          sizeof(BlendTreeConstant) % 4 == 0 && alignof(TransitionConstant) == 4 &&
                          sizeof(TransitionConstant) % 4 == 0 && alignof(BlendTreeNodeConstant) == 4 &&
                          sizeof(BlendTreeNodeConstant) % 4 == 0,
                      "records follow one another at 4-byte boundaries");
        size_t words = 0;
        const uint8_t* const first = transfer.PeekAlignedBlockWords(words);
        if (first == nullptr)
            return nullptr;
        uint8_t* end = nullptr;
        uint8_t* const start = allocator.BumpRunFrom(4, end);
        if (start == nullptr)
            return nullptr;
        // `left` stored words from `stored` on, `end - memory` bytes of the run from `memory` on.
        const uint8_t* stored = first;
        size_t left = words;
        uint8_t* memory = start;
        const auto room = [&](size_t size) { return size <= (size_t)(end - memory); };
        uint32_t count = 0;
        // An array's count, then no more elements than the words left could hold.
        const auto takeCount = [&]() {
            if (left == 0)
                return false;
            transfer.CopyWords(&count, stored, 1);
            stored += 4;
            --left;
            return count <= left;
        };
        if (!takeCount() || !room(sizeof(StateConstant) + 4 * (size_t)count))
            return nullptr;
        StateConstant* state = new (memory) StateConstant();
        memory += sizeof(StateConstant);
        if (count != 0)
        {
            const uint32_t transitionCount = count;
            OffsetPtr<TransitionConstant>* pointers = (OffsetPtr<TransitionConstant>*)memory;
            memory += 4 * (size_t)transitionCount;
            for (uint32_t i = 0; i < transitionCount; ++i)
            {
                uint32_t conditions = 0;
                if (left == 0)
                    return nullptr;
                transfer.CopyWords(&conditions, stored, 1);
                if (conditions > TransitionConstant::kMostConditionsAtOnce || TransitionConstant::StoredWholeWords(conditions) > left ||
                    !room(sizeof(TransitionConstant) + TransitionConstant::ConditionsSize(conditions)))
                    return nullptr;
                TransitionConstant* transition = new (memory) TransitionConstant();
                transition->MakeStoredWhole(transfer, stored, conditions, memory + sizeof(TransitionConstant));
                new (pointers + i) OffsetPtr<TransitionConstant>();
                pointers[i] = transition;
                memory += sizeof(TransitionConstant) + TransitionConstant::ConditionsSize(conditions);
                stored += 4 * TransitionConstant::StoredWholeWords(conditions);
                left -= TransitionConstant::StoredWholeWords(conditions);
            }
            state->m_TransitionConstantArray = pointers;
            state->m_TransitionConstantCount = transitionCount;
        }
        // The tree index of each motion set.
        if (!takeCount() || !room(4 * (size_t)count))
            return nullptr;
        if (count != 0)
        {
            int32_t* indices = (int32_t*)memory;
            for (uint32_t i = 0; i < count; ++i)
                transfer.CopyWords(indices + i, stored + 4 * i, 1);
            stored += 4 * (size_t)count;
            left -= count;
            memory += 4 * (size_t)count;
            state->m_BlendTreeConstantIndexArray = indices;
            state->m_BlendTreeConstantIndexCount = count;
        }
        if (!takeCount() || !room(4 * (size_t)count))
            return nullptr;
        if (count != 0)
        {
            const uint32_t treeCount = count;
            OffsetPtr<BlendTreeConstant>* trees = (OffsetPtr<BlendTreeConstant>*)memory;
            memory += 4 * (size_t)treeCount;
            for (uint32_t i = 0; i < treeCount; ++i)
            {
                if (!takeCount() || !room(sizeof(BlendTreeConstant) + 4 * (size_t)count))
                    return nullptr;
                BlendTreeConstant* tree = new (memory) BlendTreeConstant();
                memory += sizeof(BlendTreeConstant);
                if (count != 0)
                {
                    const uint32_t nodeCount = count;
                    OffsetPtr<BlendTreeNodeConstant>* nodes = (OffsetPtr<BlendTreeNodeConstant>*)memory;
                    memory += 4 * (size_t)nodeCount;
                    for (uint32_t j = 0; j < nodeCount; ++j)
                    {
                        BlendTreeNodeConstant::StoredShape shape;
                        if (!BlendTreeNodeConstant::StoredShapeAt(transfer, stored, left, shape) ||
                            !room(sizeof(BlendTreeNodeConstant) + shape.ArraysSize()))
                            return nullptr;
                        BlendTreeNodeConstant* node = new (memory) BlendTreeNodeConstant();
                        node->MakeStored(transfer, shape, memory + sizeof(BlendTreeNodeConstant));
                        new (nodes + j) OffsetPtr<BlendTreeNodeConstant>();
                        nodes[j] = node;
                        memory += sizeof(BlendTreeNodeConstant) + shape.ArraysSize();
                        stored += 4 * shape.Words();
                        left -= shape.Words();
                    }
                    tree->m_NodeArray = nodes;
                    tree->m_NodeCount = nodeCount;
                }
                new (trees + i) OffsetPtr<BlendTreeConstant>();
                trees[i] = tree;
            }
            state->m_BlendTreeConstantArray = trees;
            state->m_BlendTreeConstantCount = treeCount;
        }
        // The fields after the arrays; the last record must leave the slack AllocateInline keeps.
        if (left < 10 || !room(3))
            return nullptr;
        state->CopyStoredTail(transfer, stored);
        stored += 40;
        allocator.TakeBumpRunTo(memory);
        transfer.PassWords((size_t)(stored - first) / 4);
        return state;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferOffsetPtr(m_TransitionConstantArray, "m_TransitionConstantArray", m_TransitionConstantCount, transfer);
        TransferOffsetPtr(m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", m_BlendTreeConstantIndexCount, transfer);
        TransferOffsetPtr(m_BlendTreeConstantArray, "m_BlendTreeConstantArray", m_BlendTreeConstantCount, transfer);
        bool tailRead = false;
        if constexpr (ReadsWordRuns<TransferFunction>::value)
        {
            // From a 4-byte boundary the run of nine and the four bools are ten words.
            if (const uint8_t* stored = transfer.template PeekAlignedWords<10>())
            {
                CopyStoredTail(transfer, stored);
                transfer.PassWords(10);
                tailRead = true;
            }
            else
                transfer.template ReadWordRun<9>(&m_NameID);
        }
        else
        {
            transfer.Transfer(m_NameID, "m_NameID");
            transfer.Transfer(m_PathID, "m_PathID");
            transfer.Transfer(m_FullPathID, "m_FullPathID");
            transfer.Transfer(m_TagID, "m_TagID");
            transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
            transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
            transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
            transfer.Transfer(m_Speed, "m_Speed");
            transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        }
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
            m_CycleOffset = 0.0f;
        if (!tailRead)
        {
            transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
            transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
            transfer.Transfer(m_Loop, "m_Loop");
            transfer.Transfer(m_Mirror, "m_Mirror");
            transfer.Align();
        }
        if constexpr (!math::IsBlobLayoutTransfer<TransferFunction>::value)
        {
            memory::Allocator* allocator = GetTransferAllocator(transfer);
            if (transfer.IsReading() && allocator != nullptr && transfer.IsVersionSmallerOrEqual(2))
            {
                uint32_t leafInfoCount = 0;
                OffsetPtr<LeafInfoConstant>* leafInfos = memory::Construct<OffsetPtr<LeafInfoConstant> >(*allocator, 4);
                if (leafInfos != nullptr)
                {
                    TransferOffsetPtr(*leafInfos, "m_LeafInfoArray", leafInfoCount, transfer);
                    UpgradeStateLeafClipIDs(*this, leafInfos->Get(), leafInfoCount, *allocator);
                }
            }
        }
    }
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant> > m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant> > m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant> > m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_StateConstantArray, "m_StateConstantArray", m_StateConstantCount, transfer);
        TransferOffsetPtr(m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray", m_AnyStateTransitionConstantCount,
                          transfer);
        TransferOffsetPtr(m_SelectorStateConstantArray, "m_SelectorStateConstantArray", m_SelectorStateConstantCount, transfer);
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// Whether the evaluation can trust a loaded state machine: every state, transition, condition
// and selector present, valid blend trees, a default state inside the states. Owners refuse one
// that fails.
bool IsValidStateMachineConstant(const StateMachineConstant& constant);

// Whether, left to itself, the state machine never reads the pose its layer ended the pass before
// with: every state writes defaults (no clip takes its unwritten values from that pose, no state
// holds it), and there is no transition at all, so none runs to be interrupted (the interruption
// snapshots that pose). A script's request for a state can still start a transition: the owner
// takes the pose at every pass from the first such request on. False for a missing state.
bool NeverReadsPreviousLayerPose(const StateMachineConstant& constant);

// The event id is kept only for the modes that read a parameter, the threshold only for the
// comparing modes.
ConditionConstant* CreateConditionConstant(uint32_t mode, uint32_t eventID, float threshold, memory::Allocator& allocator);
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& allocator);
TransitionConstant* CreateTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount, uint32_t destinationState,
                                             float transitionDuration, float transitionOffset, float exitTime, bool hasExitTime,
                                             bool hasFixedDuration, TransitionInterruptionSource interruptionSource,
                                             bool orderedInterruption, bool canTransitionToSelf, uint32_t fullPathID, uint32_t id,
                                             uint32_t userID, memory::Allocator& allocator);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& allocator);
SelectorTransitionConstant* CreateSelectorTransitionConstant(ConditionConstant* const* conditions, uint32_t conditionCount,
                                                             uint32_t destination, memory::Allocator& allocator);
void DestroySelectorTransitionConstant(SelectorTransitionConstant* transition, memory::Allocator& allocator);
SelectorStateConstant* CreateSelectorStateConstant(SelectorTransitionConstant* const* transitions, uint32_t transitionCount,
                                                   uint32_t fullPathID, bool isEntry, memory::Allocator& allocator);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& allocator);
// One blend-tree pointer per motion set, null where the state has no motion for it: the index
// array holds running indices and -1, the tree array only the trees.
StateConstant* CreateStateConstant(TransitionConstant* const* transitions, uint32_t transitionCount, float speed, uint32_t speedParamID,
                                   bool ikOnFeet, bool writeDefaultValues, bool mirror, uint32_t mirrorParamID, float cycleOffset,
                                   uint32_t cycleOffsetParamID, animation::BlendTreeConstant* const* blendTrees, uint32_t blendTreeCount,
                                   uint32_t nameID, uint32_t pathID, uint32_t fullPathID, uint32_t tagID, bool loop,
                                   memory::Allocator& allocator);
void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator);
StateMachineConstant* CreateStateMachineConstant(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                                 TransitionConstant* const* anyStateTransitions, uint32_t anyStateTransitionCount,
                                                 SelectorStateConstant* const* selectorStates, uint32_t selectorStateCount,
                                                 uint32_t motionSetCount, memory::Allocator& allocator);
// Each Destroy frees the record's own arrays and the record, not the children it points at.
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& allocator);

// The first state whose full-path, path or name id is `id`; -1 for none.
int GetStateIndex(const StateMachineConstant* constant, uint32_t id);
// Null when the state has no motion for the set (or the set is beyond its count).
// Inline (as the transition lists' accessors below): the state machine's frame asks for these a few
// times each, and a call cost more than the look-up.
inline const animation::BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, int motionSetIndex)
{
    if (motionSetIndex < 0 || (uint32_t)motionSetIndex >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSetIndex];
    if (index < 0 || (uint32_t)index >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}
// The lists searched while a transition of this source runs, the any-state list included.
uint32_t GetTransitionInterruptionSourceCount(TransitionInterruptionSource source);
TransitionSource GetTransitionSource(TransitionInterruptionSource source, uint32_t position);
// The position of a list in the source's order; -1 for a list it does not search.
int GetTransitionSourceIndex(TransitionInterruptionSource source, TransitionSource list);

// ---- evaluation records

struct StateMachineMemory;

// What a state machine needs of the behaviour player: whether its sender is still initialised
// (a behaviour may tear the controller down), whether behaviours are present, and the
// sub-machine messages.
class StateMachineBehaviourPlayer
{
public:
    virtual bool IsSenderInitialized() const = 0;
    virtual bool HasStateMachineBehaviour() const = 0;
    virtual void FireStateMachineBehaviour(uint32_t fullPathID, uint32_t layerIndex, StateMachineMessage message) = 0;

protected:
    ~StateMachineBehaviourPlayer() = default;
};

// The messages a state machine sends: a state starting, running and ending.
enum
{
    kMessagesOnEnter = kMessageStateEnter | kMessageStateMove | kMessageStateIK,   // 25
    kMessagesOnUpdate = kMessageStateUpdate | kMessageStateMove | kMessageStateIK, // 28
    kMessagesOnExit = kMessageStateExit | kMessageStateMove | kMessageStateIK      // 26
};

// An external jump or cross-fade to a state (by its full-path, path or name id), or, with id 0,
// the hand-over of a fired transition.
struct GotoStateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TimeOffset = 0.0f; // seconds added to the target's start time
    bool m_FixedDuration = false;
};

// The per-frame input of the selector walk and the transition tests.
// The controller's clip overrides: the clip that stands in for a clip, or null when none does (or
// the override no longer exists).
class AnimationClipOverrides
{
public:
    virtual const void* GetOverrideClip(const void* clip) const = 0;

protected:
    ~AnimationClipOverrides() = default;
};

// The per-frame input of a state machine's evaluation.
struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const AnimationClipOverrides* m_AnimationClipOverrides = nullptr;
    const animation::AnimationSet* m_AnimationSet = nullptr; // the clips the states' leaves name
    float m_AnimatorSpeed = 1.0f;
    ValueArray* m_Values = nullptr;
    // Per motion set: 1 for the owning layer's, a synced layer's weight where it affects timing,
    // else 0. Null: 1 for motion set 0 and 0 for the rest.
    const float* m_MotionSetTimingWeights = nullptr;
    GotoStateRequest* m_GotoStateInfo = nullptr;
    uint32_t m_FirstEval = 0; // 1 on the controller's first evaluation
    StateMachineBehaviourPlayer* m_BehaviourPlayer = nullptr;
    uint32_t m_LayerIndex = 0;
};

// What a state hands each clip playable its blend trees weigh.
struct ClipPlayableLeafState
{
    float m_Speed = 1.0f; // the leaf's speed factor times the state's (signed) speed
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f; // not wrapped: a mirrored state adds 0.5
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    bool m_Loop = false;
};

// What a state hands each clip playable every frame: its times in the clip's seconds.
struct ClipPlayableStateTiming
{
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = false;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_NormalizedTime = 0.0f;
    uint32_t m_FirstEval = 0;
    StateMachineMemory* m_Memory = nullptr;
    float m_StateDuration = 0.0f;
    float m_StateSpeed = 1.0f;
    float m_SpeedModifier = 1.0f;
};

// The stretch of the playable graph a state machine drives, per motion set: a state-machine mixer
// whose inputs are 0 the current-state mixer, 1 the next-state mixer and 2 the interruption
// snapshot (a pose playable); each state mixer has the clip playables as inputs 0 ... K-1 and
// the hold pose as input K. The animator's playables implement this; inputs are reached by index.
class StateMachineGraphPlayable
{
public:
    virtual int GetInputCount() const = 0;
    virtual StateMachineGraphPlayable* GetInput(int index) const = 0;
    virtual float GetInputWeight(int index) const = 0;
    virtual void SetInputWeight(int index, float weight) = 0;
    // Rewire one input without rebuilding the graph.
    virtual void ConnectNoTopologyChange(int index, StateMachineGraphPlayable* input) = 0;
    virtual void DisconnectNoTopologyChange(int index) = 0;
    virtual void SetStateMachineMessage(uint32_t message) = 0;
    virtual uint32_t GetStateMachineMessage() const = 0;
    // Clip playables: their clip (null for none); pose playables: copy the arriving pose once.
    virtual void SetClip(const void* clip) = 0;
    virtual void RequestPoseCapture() = 0;
    // A clip playable holding a clip gives the clip's average duration; anything else false.
    virtual bool GetClipAverageDuration(float& duration) const = 0;
    virtual void SetLeafState(const ClipPlayableLeafState& state) = 0;
    virtual void SetStateTiming(const ClipPlayableStateTiming& timing) = 0;

protected:
    ~StateMachineGraphPlayable() = default;
};

enum
{
    kCurrentStateInput = 0,
    kNextStateInput = 1,
    kSnapshotInput = 2
};

struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    uint32_t m_CurrentStateMessage = kMessageNone;
    uint32_t m_NextStateMessage = kMessageNone;
    // One state-machine mixer per motion set, set by the caller.
    StateMachineGraphPlayable* const* m_Mixers = nullptr;
    uint32_t m_MixerCount = 0;
    bool m_Interrupted = false;
};

// Swaps the graph after a finished transition: the destination's mixer becomes the current one
// (after an interruption the snapshot goes back to input 2), the former current mixer's clips are
// cleared; then the memory's clean-up flags.
void EndTransition(StateMachineOutput& output, StateMachineMemory& memory);
// Sends the message to every weighted input of the side's state mixers (kMessageNone to the rest).
void SetMessageOnChildStates(uint32_t message, StateMachineMemory& memory, StateMachineOutput& output, bool current);
// The weighted inputs of the side's state mixer (the snapshot counts as one while interrupted).
uint32_t GetActiveChildCount(StateMachineOutput& output, StateMachineMemory& memory, uint32_t motionSet, bool current);
inline float GetMirrorOffset(bool mirror) { return mirror ? 0.5f : 0.0f; }

// True when the behaviour player's sender is gone: every caller stops at once.
inline bool IsDisabled(const StateMachineInput* input)
{
    return input != nullptr && input->m_BehaviourPlayer != nullptr && !input->m_BehaviourPlayer->IsSenderInitialized();
}

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1; // 1, plus 2 past an entry node and 4 past an exit node
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray", m_MotionSetCount, transfer);
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
        transfer.Align();
    }
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant* constant, uint32_t unused, memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The running transition: null when none runs, else its entry in the any-state list (source -1)
// or in its source state's list.
inline const TransitionConstant* GetTransitionConstant(const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (memory->m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = (uint32_t)memory->m_TransitionIndex;
    if (memory->m_TransitionSourceStateIndex < 0)
        return index < constant->m_AnyStateTransitionConstantCount ? constant->m_AnyStateTransitionConstantArray[index].Get() : nullptr;
    const uint32_t source = (uint32_t)memory->m_TransitionSourceStateIndex;
    if (source >= constant->m_StateConstantCount)
        return nullptr;
    const StateConstant* state = constant->m_StateConstantArray[source].Get();
    return state != nullptr && index < state->m_TransitionConstantCount ? state->m_TransitionConstantArray[index].Get() : nullptr;
}
inline bool IsCurrentTransitionAnyState(const StateMachineMemory* memory) { return memory->m_TransitionSourceStateIndex == -1; }
inline int GetTransitionSourceStateIndex(TransitionSource source, const StateMachineMemory* memory)
{
    if (source == kTransitionSourceCurrentState)
        return (int)memory->m_CurrentStateIndex;
    if (source == kTransitionSourceNextState)
        return (int)memory->m_NextStateIndex;
    return -1;
}
// The state whose list a current- or next-state source names; null for any other source or a state out of range.
inline const StateConstant* GetTransitionSourceState(TransitionSource source, const StateMachineConstant* constant,
                                                     const StateMachineMemory* memory)
{
    const int index = GetTransitionSourceStateIndex(source, memory);
    if (index < 0 || (uint32_t)index >= constant->m_StateConstantCount)
        return nullptr;
    return constant->m_StateConstantArray[index].Get();
}
// The list of the current state, the next state, or (any other source) the any-state list.
inline const OffsetPtr<TransitionConstant>* GetTransitionArray(TransitionSource source, const StateMachineConstant* constant,
                                                               const StateMachineMemory* memory)
{
    if (source != kTransitionSourceCurrentState && source != kTransitionSourceNextState)
        return constant->m_AnyStateTransitionConstantArray.Get();
    const StateConstant* state = GetTransitionSourceState(source, constant, memory);
    return state != nullptr ? state->m_TransitionConstantArray.Get() : nullptr;
}
inline uint32_t GetTransitionCount(TransitionSource source, const StateMachineConstant* constant, const StateMachineMemory* memory)
{
    if (source != kTransitionSourceCurrentState && source != kTransitionSourceNextState)
        return constant->m_AnyStateTransitionConstantCount;
    const StateConstant* state = GetTransitionSourceState(source, constant, memory);
    return state != nullptr ? state->m_TransitionConstantCount : 0;
}

// One side of a state-machine output: the message describing the state and the mixers.
struct StateOutput
{
    uint32_t* m_Message = nullptr;
    StateMachineGraphPlayable* const* m_Mixers = nullptr;
    uint32_t m_MixerCount = 0;
};
StateOutput* CreateStateOutput(const StateConstant* state, memory::Allocator& allocator);
void DestroyStateOutput(StateOutput* output, memory::Allocator& allocator);

// Per motion set one blend-tree input, output (room for the motion capacity's leaves) and
// workspace (for the largest tree's nodes).
struct StateWorkspace
{
    animation::BlendTreeInput** m_BlendTreeInputArray = nullptr;
    animation::BlendTreeOutput** m_BlendTreeOutputArray = nullptr;
    animation::BlendTreeWorkspace** m_BlendTreeWorkspaceArray = nullptr;
    uint32_t m_MotionSetCount = 0;
};
StateWorkspace* CreateStateWorkspace(uint32_t motionSetCount, uint32_t maxNodeCount, uint32_t motionCapacity, memory::Allocator& allocator);
void DestroyStateWorkspace(StateWorkspace* workspace, memory::Allocator& allocator);

// The largest node count of the state machine's blend trees, 0 without any.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant* constant);

// A transition condition with its parameter found in a layout: what to compare, the value's
// place in its kind's array and the threshold.
struct ResolvedCondition
{
    uint32_t m_Test = 0; // 0: always false
    uint32_t m_Index = 0;
    float m_Threshold = 0.0f;
};

// A slot of a transition list: absent, tested by its conditions alone, or with an exit time too.
// A slot tested by one float condition alone also holds that condition (m_OneFloatTest not 0).
struct ResolvedTransition
{
    uint32_t m_Kind = 0;
    uint32_t m_ConditionCount = 0;
    uint32_t m_OneFloatTest = 0;
    uint32_t m_Index = 0;
    float m_Threshold = 0.0f;
};

// Where a list's resolved entries start, and the list (and its length) they were made from.
struct ResolvedList
{
    const OffsetPtr<TransitionConstant>* m_Transitions = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_FirstTransition = 0;
    uint32_t m_FirstCondition = 0;
    bool m_AllOneFloat = false; // every slot tested by one float condition alone
};

// The state workspace, the motion capacity (clip playables per state mixer), and the parameter
// layout and the controller's trigger-reset flags (one per bool value), both set by the caller.
// A workspace made for a machine also holds every condition of its transition lists (each
// state's, then the any-state list's) resolved against the layout the lists were last tested
// with, so that a frame's tests read the values without searching the layout; the table is
// resolved again whenever the tests are handed another layout.
struct StateMachineWorkspace
{
    StateWorkspace* m_StateWorkspace = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    bool* m_TriggerResetFlags = nullptr;
    uint32_t m_TriggerResetFlagCount = 0;
    uint32_t m_MotionCapacity = 0;

    const StateMachineConstant* m_ResolvedMachine = nullptr;
    ResolvedTransition* m_ResolvedTransitions = nullptr;
    ResolvedCondition* m_ResolvedConditions = nullptr;
    ResolvedList* m_ResolvedLists = nullptr; // per state, then the any-state list
    const ValueArrayConstant* m_ResolvedLayout = nullptr;
    const ValueConstant* m_ResolvedLayoutValues = nullptr;
    uint32_t m_ResolvedLayoutCount = 0;
};

struct TransitionInput
{
    const ValueArray* m_Values = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
};

struct TransitionOutput
{
    bool m_DoTransition = false;
    float m_ExitOvershoot = 0.0f;
};

struct TransitionMemory
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    bool m_InTransition = false;
};

// False for unknown modes, unknown parameters, kinds the mode does not apply to, and NaN values.
bool EvaluateCondition(const ConditionConstant* condition, const ValueArrayConstant* layout, const ValueArray* values);
// The exit time (with its overshoot), then every condition.
void EvaluateTransition(const TransitionConstant* transition, const TransitionInput* input, TransitionOutput* output,
                        const TransitionMemory* memory, StateMachineWorkspace* workspace);
// Flags the triggers that the If conditions of a taken transition consume.
void ResetTriggerConditions(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* layout,
                            StateMachineWorkspace* workspace);
// Tests a list in order and takes the first transition that fires (a transition to the current
// state only when it may go to itself or a transition runs): its triggers are consumed, its
// destination routed, the memory set to run it and the hand-over left in the input's request.
bool EvaluateTransitions(const OffsetPtr<TransitionConstant>* transitions, uint32_t count, TransitionInput& transitionInput,
                         TransitionOutput& transitionOutput, TransitionMemory& transitionMemory, const StateMachineConstant* constant,
                         const StateMachineInput* input, StateMachineOutput* output, StateMachineMemory* memory,
                         StateMachineWorkspace* workspace, int sourceStateIndex);
bool EvaluateSelectorTransition(const SelectorTransitionConstant* transition, const ValueArrayConstant* layout, const ValueArray* values);

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant, uint32_t motionCapacity, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
// At least the bytes CreateStateMachineWorkspace asks an allocator for, each piece with `slack`
// bytes of alignment padding (at least its alignment less one), so that one buffer of that size
// holds them all; UINT64_MAX for counts too large to be worth placing together.
uint64_t StateMachineWorkspaceSize(const StateMachineConstant* constant, uint32_t motionCapacity, uint64_t slack);

// Evaluates the state's blend trees into the side's state mixers (weights and leaf states) and
// returns the state's length in seconds, timed from the last motion set backwards.
float DoBlendTreeEvaluation(const StateConstant& state, StateOutput& output, StateWorkspace& workspace, const ValueArrayConstant& values,
                            const StateMachineInput& input, bool current);
// Advances one side: its duration, speed modifier and normalised time, the clips' timing, the
// hold pose and the messages.
void EvaluateState(const ValueArrayConstant& values, const StateConstant& state, const StateMachineInput& input,
                   StateMachineOutput& stateMachineOutput, StateMachineMemory& memory, StateOutput& output, StateWorkspace& workspace,
                   bool current, bool useGotoTime);
// Loads the side's clips (through the overrides) into its state mixers, in leaf order.
void StartState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                StateMachineMemory& memory, bool current);
// One frame of the state machine: the current state, requests, transition tests with
// interruptions, the next state, the motion-set weights and the end of a transition. A memory
// whose state indices are outside the constant (a damaged recording) evaluates nothing.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace);
// Routes a destination through selector states to a state index. No passing selector
// transition, a destination beyond the states or selectors, or a walk longer than the selectors
// (cyclic data) gives state 0.
uint32_t EvaluateSelectors(const StateMachineConstant* constant, const ValueArrayConstant* layout, ValueArray* values, uint32_t destination,
                           const StateMachineInput* input, StateMachineMemory* memory, StateMachineWorkspace* workspace);
} // namespace statemachine
} // namespace trelim
