#pragma once
// An animator controller as the core sees it: the immutable constant (layers, state machines, the
// parameter layout and its defaults) and the three records an animator makes from it: the input it
// fills each frame, the memory kept across frames (recorded and restored as a blob) and the scratch
// workspace of one evaluation.
#include <stdint.h>

#include "Runtime/Animation/Core/Skeleton.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/Animation/Core/ValueArray.h"

namespace trelim
{
namespace animation
{
// The humanoid parts a layer affects, one bit each.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};

enum LayerBlendingMode : int32_t
{
    kLayerBlendingModeOverride = 0,
    kLayerBlendingModeAdditive = 1
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0; // 0 for the owner, k for a layer synced to motion set k
    HumanPoseMask m_BodyMask;
    OffsetPtr<skeleton::SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = kLayerBlendingModeOverride;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant> > m_LayerArray; // bottom first
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineConstant> > m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    // Older data named the layer fields "m_HumanLayerCount" and "m_HumanLayerArray".
    static void InitializeClass();

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_LayerArray, "m_LayerArray", m_LayerCount, transfer);
        TransferOffsetPtr(m_StateMachineArray, "m_StateMachineArray", m_StateMachineCount, transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};

// One pending jump per layer: the target state's id, its start time, the cross-fade's duration
// and progress, the seconds added to the start time, and whether the duration is in seconds.
typedef statemachine::GotoStateRequest GotoStateInfo;

struct ControllerInput
{
    float speed = 1.0f;
    uint32_t reserved[2] = {0, 0};
    GotoStateInfo* gotoStateInfos = nullptr; // one per layer
};

// Per instance, but linked by offsets: CreateControllerMemory makes it one allocation (as the
// recorder's blob copy is one), so that the offsets reach from any allocator on any host.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<statemachine::StateMachineMemory> > m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0; // 1 once the animator prepared a frame with a time step
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(m_StateMachineMemory, "m_StateMachineMemory", m_StateMachineCount, transfer);
        TransferOffsetPtr(m_LayerWeights, "m_LayerWeights", m_LayerCount, transfer);
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

// Made as one allocation that starts with this record and holds every piece it points at (the
// frame reads a word or two of each, and pieces of their own would each take a line), unless that
// cannot be had: then each piece is an allocation of its own.
struct ControllerWorkspace
{
    statemachine::StateMachineWorkspace** stateMachineWorkspaces = nullptr;
    statemachine::StateMachineOutput** stateMachineOutputs = nullptr;
    bool* boolValueFlags = nullptr; // one per bool or trigger parameter
    uint32_t boolValueFlagCount = 0;
    uint32_t stateMachineCount = 0;
    float* motionSetWeights = nullptr; // room for the most motion sets of any state machine
    bool inOneAllocation = false;
};

// Null entries stay null; the layers, state machines and values stay the caller's.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, uint32_t unused, memory::Allocator& allocator);
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator);
void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator);

// Whether the evaluation can trust a loaded constant: every layer and (valid) state machine present,
// each layer's state machine and motion set inside their counts, a layout with default values
// made for it. Owners refuse a constant that fails.
bool IsValidControllerConstant(const ControllerConstant& constant);
// Whether every blend-tree leaf of a valid constant names a clip below `clipCount` or none: the
// owner's clip list is what the leaves index.
bool LeavesNameClipsBelow(const ControllerConstant& constant, uint32_t clipCount);

// The memory, input and workspace come from one constant and serve only it.
ControllerInput* CreateControllerInput(const ControllerConstant* constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
// An input held in place (inside a record of the caller's): made afresh for `constant`, and its own
// allocations released, as the two calls above do for one of their own.
void InitializeControllerInput(ControllerInput& input, const ControllerConstant* constant, memory::Allocator& allocator);
void ReleaseControllerInput(ControllerInput& input, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
// Tests: workspaces made while set take an allocation for each piece, as those too large for one do.
void SetControllerWorkspaceInPiecesForTests(bool inPieces);
} // namespace animation
} // namespace trelim
