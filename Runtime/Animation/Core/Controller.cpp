/*
 * Builds, checks and releases the records an animator controller runs on: the constant, and the
 * input, memory and workspace made from it. A constant is meant to pass IsValidControllerConstant
 * before LeavesNameClipsBelow walks it, since the walk follows pointers without testing them.
 * Memory and workspace are each made in two passes, one that adds up the room for all pieces and
 * one that places them in a single block, so the size and build functions must change together.
 * The workspace alone can fall back to separate allocations, and it remembers which way it was
 * made for its release.
 */
#include "Runtime/Animation/Core/Controller.h"

#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/RecordArrays.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

namespace trelim
{
namespace animation
{
namespace
{
using memory::Release;
using memory::StorePointers;

// Bools and triggers share the bool storage of a ValueArray, so both count when the workspace's
// flags are sized.
bool IsBoolKind(uint32_t type) { return type == kValueBool || type == kValueTrigger; }
} // namespace

// Must run before data with the earlier names is read, because Transfer asks for the current
// names.
void ControllerConstant::InitializeClass()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant* const* layers, uint32_t stateMachineCount,
                                             statemachine::StateMachineConstant* const* stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, uint32_t unused, memory::Allocator& allocator)
{
    (void)unused;
    ControllerConstant* constant = memory::Construct<ControllerConstant>(allocator, 4);
    if (constant == nullptr)
        return nullptr;
    // Arrays of pointers are stored here, not the layers and machines themselves, which is why
    // destroying the constant leaves those alone.
    StorePointers(constant->m_LayerCount, constant->m_LayerArray, layers, layerCount, allocator);
    StorePointers(constant->m_StateMachineCount, constant->m_StateMachineArray, stateMachines, stateMachineCount, allocator);
    constant->m_Values = values;
    constant->m_DefaultValues = defaultValues;
    return constant;
}

void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The arrays go before the record, since the pointers to them live inside it.
    Release(constant->m_LayerArray, allocator);
    Release(constant->m_StateMachineArray, allocator);
    allocator.Deallocate(constant);
}

// The indices are stored unchecked; IsValidControllerConstant later compares them with the counts
// of the controller that holds the layer. Returns null when the allocation fails.
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator)
{
    LayerConstant* layer = memory::Construct<LayerConstant>(allocator, 4);
    if (layer == nullptr)
        return nullptr;
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    return layer;
}

void DestroyLayerConstant(LayerConstant* layer, memory::Allocator& allocator) { Release(layer, allocator); }

// The checks build on each other: arrays first, then every machine, then the layers, which look
// into those machines, and last the value layout against its defaults. Moving the layer loop ahead
// of the machine loop would let it follow a null machine.
bool IsValidControllerConstant(const ControllerConstant& constant)
{
    if ((constant.m_LayerCount > 0 && constant.m_LayerArray.IsNull()) ||
        (constant.m_StateMachineCount > 0 && constant.m_StateMachineArray.IsNull()))
        return false;
    // A machine has one motion set per layer that plays it: a stored count past the layers would
    // only size (and walk) per-motion-set records nothing reads.
    const uint32_t mostMotionSets = constant.m_LayerCount > 1 ? constant.m_LayerCount : 1;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        if (constant.m_StateMachineArray[i].IsNull() || !statemachine::IsValidStateMachineConstant(*constant.m_StateMachineArray[i]) ||
            constant.m_StateMachineArray[i]->m_MotionSetCount > mostMotionSets)
            return false;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant* layer = constant.m_LayerArray[i].Get();
        if (layer == nullptr || layer->m_StateMachineIndex >= constant.m_StateMachineCount)
            return false;
        // Neither pointer can be null here: the index was just compared with the count, and the
        // loop above refused null machines.
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[layer->m_StateMachineIndex];
        if (layer->m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return false;
    }
    if (constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
        return false;
    // The defaults must have the storage the layout's indices point into.
    const ValueArrayConstant& layout = *constant.m_Values;
    const ValueArray& defaults = *constant.m_DefaultValues;
    if (layout.m_Count > 0 && layout.m_ValueArray.IsNull())
        return false;
    for (uint32_t i = 0; i < layout.m_Count; ++i)
    {
        const ValueConstant& value = layout.m_ValueArray[i];
        // A type without a case below keeps this start value, so its index is refused only if it
        // equals UINT32_MAX.
        uint32_t count = UINT32_MAX;
        switch (value.m_Type)
        {
            case kValueBool:
            case kValueTrigger: count = defaults.m_BoolCount; break;
            case kValueInt: count = defaults.m_IntCount; break;
            case kValueFloat: count = defaults.m_FloatCount; break;
            case kValuePosition: count = defaults.m_PositionCount; break;
            case kValueQuaternion: count = defaults.m_QuaternionCount; break;
            case kValueScale: count = defaults.m_ScaleCount; break;
            default: break;
        }
        // Indices count within the array of the value's own type, not within the layout: with
        // three default floats, a float value may use 0 to 2, however many values of other types
        // there are.
        if (value.m_Index >= count)
            return false;
    }
    return true;
}

// Visits each node of each blend tree in each state of each machine and stops at the first clip
// out of range. With a clip count of 4, clip 3 passes and 4 fails, while kBlendNoClip passes for
// any count. The constant must already be valid, as nothing here tests for null.
bool LeavesNameClipsBelow(const ControllerConstant& constant, uint32_t clipCount)
{
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const statemachine::StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
            {
                const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
                for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
                {
                    const uint32_t clip = tree.m_NodeArray[n]->m_ClipID;
                    if (clip != kBlendNoClip && clip >= clipCount)
                        return false;
                }
            }
        }
    }
    return true;
}

// Overwrites the input without releasing what it held, so an input in use must go through
// ReleaseControllerInput first or its array is lost. With no layers the array stays null.
void InitializeControllerInput(ControllerInput& input, const ControllerConstant* constant, memory::Allocator& allocator)
{
    input = ControllerInput();
    if (constant->m_LayerCount > 0)
        input.gotoStateInfos = memory::ConstructArray<GotoStateInfo>(allocator, constant->m_LayerCount, GotoStateInfo());
}

void ReleaseControllerInput(ControllerInput& input, memory::Allocator& allocator)
{
    Release(input.gotoStateInfos, allocator);
}

// A non-null result does not promise the goto array: if only that allocation fails, the input is
// still returned.
ControllerInput* CreateControllerInput(const ControllerConstant* constant, memory::Allocator& allocator)
{
    ControllerInput* input = memory::Construct<ControllerInput>(allocator);
    if (input != nullptr)
        InitializeControllerInput(*input, constant, allocator);
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    // The array has to go while the record that points to it still exists.
    ReleaseControllerInput(*input, allocator);
    allocator.Deallocate(input);
}

namespace
{
// Room for every piece of a controller memory, each with its worst alignment padding.
size_t ControllerMemorySize(const ControllerConstant& constant)
{
    const size_t slack = 16;
    size_t size = sizeof(ControllerMemory) + slack;
    size += constant.m_StateMachineCount * sizeof(OffsetPtr<statemachine::StateMachineMemory>) + slack;
    size += constant.m_LayerCount * sizeof(float) + slack;
    const uint32_t values = constant.m_Values.IsNull() ? 0 : constant.m_Values->m_Count;
    // The split of values among the six typed arrays is not counted; each value is given the room
    // of a _float4 and each array its own slack. Ten values thus reserve 160 bytes plus 96 of
    // slack, whatever their types.
    size += sizeof(ValueArray) + slack + 6 * slack + (size_t)values * sizeof(math::_float4);
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const statemachine::StateMachineConstant* machine = constant.m_StateMachineArray[i].Get();
        size += sizeof(statemachine::StateMachineMemory) + slack;
        size += (machine != nullptr ? machine->m_MotionSetCount : 0) * sizeof(float) + slack;
    }
    return size;
}

void BuildControllerMemory(ControllerMemory& memory, const ControllerConstant* constant, memory::Allocator& allocator)
{
    memory.m_StateMachineCount = constant->m_StateMachineCount;
    memory.m_LayerCount = constant->m_LayerCount;
    // The entries start out null, so a machine missing from the constant leaves a null memory at
    // its index and the other indices still match.
    OffsetPtr<statemachine::StateMachineMemory>* memories = memory::ConstructArray<OffsetPtr<statemachine::StateMachineMemory> >(
        allocator, constant->m_StateMachineCount, OffsetPtr<statemachine::StateMachineMemory>(), 4);
    memory.m_StateMachineMemory = memories;
    float* weights = memory::ConstructArray<float>(allocator, constant->m_LayerCount, 0.0f, 4);
    memory.m_LayerWeights = weights;
    memory.m_Values = CreateValueArray(constant->m_Values.Get(), allocator);
    // The defaults are copied, so each instance starts from the controller's values and can then
    // change its own.
    if (!memory.m_Values.IsNull() && !constant->m_DefaultValues.IsNull())
        ValueArrayCopy(constant->m_DefaultValues.Get(), memory.m_Values.Get());
    for (uint32_t i = 0; weights != nullptr && i < constant->m_LayerCount; ++i)
        weights[i] = constant->m_LayerArray[i].IsNull() ? 0.0f : constant->m_LayerArray[i]->m_DefaultWeight;
    for (uint32_t i = 0; memories != nullptr && i < constant->m_StateMachineCount; ++i)
        if (!constant->m_StateMachineArray[i].IsNull())
            memories[i] = statemachine::CreateStateMachineMemory(constant->m_StateMachineArray[i].Get(), allocator);
}
} // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant* constant, memory::Allocator& allocator)
{
    // One allocation holds every piece, so that its offsets reach from any allocator on any host.
    const size_t size = ControllerMemorySize(*constant);
    void* block = allocator.Allocate(size, 16);
    if (block == nullptr)
        return nullptr;
    memory::InPlaceAllocator place(block, size);
    // The record must be the first piece placed: it then lies at the start of the block, and
    // DestroyControllerMemory hands its address to Deallocate as the block's.
    ControllerMemory* memory = memory::Construct<ControllerMemory>(place, 4);
    BuildControllerMemory(*memory, constant, place);
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    // The record starts the one allocation that holds all of it.
    if (memory != nullptr)
        allocator.Deallocate(memory);
}

namespace
{
// Read only when a workspace is made. Release goes by the workspace's own inOneAllocation, so
// changing this while workspaces exist does not upset them.
bool s_WorkspaceInPiecesForTests = false;

// Room for every piece of a controller workspace, each with its worst alignment padding;
// UINT64_MAX for counts too large to place together.
uint64_t ControllerWorkspaceSize(const ControllerConstant& constant)
{
    const uint64_t slack = 16;
    const uint64_t machines = constant.m_StateMachineCount;
    const ValueArrayConstant* layout = constant.m_Values.Get();
    // The limits are 65536 machines and 1048576 values. UINT64_MAX is above the block limit in
    // CreateControllerWorkspace, so such a controller gets separate pieces.
    if (machines > (1u << 16) || (layout != nullptr && layout->m_Count > (1u << 20)))
        return UINT64_MAX;
    // The doubled term is for the two pointer arrays, one of outputs and one of workspaces.
    uint64_t size = sizeof(ControllerWorkspace) + slack + 2 * (machines * sizeof(void*) + slack);
    uint64_t motionSets = 0;
    for (uint32_t j = 0; j < machines; ++j)
    {
        const statemachine::StateMachineConstant* machine = constant.m_StateMachineArray[j].Get();
        if (machine != nullptr && machine->m_MotionSetCount > motionSets)
            motionSets = machine->m_MotionSetCount;
        const uint64_t own = statemachine::StateMachineWorkspaceSize(machine, statemachine::GetMaxBlendTreeNodeCount(machine), slack);
        if (own == UINT64_MAX)
            return UINT64_MAX;
        size += sizeof(statemachine::StateMachineOutput) + slack + own;
    }
    size += motionSets * sizeof(float) + slack;
    // Reserves a flag for every value although only bools and triggers get one, which saves a pass
    // over the layout: ten values with three bools reserve 10 flags and use 3.
    size += (layout != nullptr ? layout->m_Count : 0) * sizeof(bool) + slack;
    return size;
}

// Places the pieces one after another in a buffer, noting whether any did not fit.
class WorkspaceBlock : public memory::Allocator
{
public:
    WorkspaceBlock(void* buffer, size_t size) : m_Place(buffer, size) {}
    void* Allocate(size_t size, size_t align) override
    {
        void* piece = m_Place.Allocate(size, align);
        m_Short = m_Short || piece == nullptr;
        return piece;
    }
    // Pieces cannot be freed one by one; they go when the owner of the buffer frees it.
    void Deallocate(void*) override {}
    bool Short() const { return m_Short; }

private:
    memory::InPlaceAllocator m_Place;
    bool m_Short = false;
};

// Works with any allocator: a WorkspaceBlock for the single block, or the caller's own for
// separate pieces. The record is made first, so in a block it shares the block's address.
ControllerWorkspace* BuildControllerWorkspace(const ControllerConstant* constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = memory::Construct<ControllerWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant->m_StateMachineCount;
    workspace->stateMachineOutputs = memory::ConstructArray<statemachine::StateMachineOutput*>(allocator, machines, nullptr);
    workspace->stateMachineWorkspaces = memory::ConstructArray<statemachine::StateMachineWorkspace*>(allocator, machines, nullptr);
    if (machines > 0 && (workspace->stateMachineOutputs == nullptr || workspace->stateMachineWorkspaces == nullptr))
        return workspace;
    // Set only once both arrays exist. After the early return above it is still 0, so
    // DestroyWorkspacePieces does not index an array that could not be made.
    workspace->stateMachineCount = machines;
    uint32_t motionSets = 0;
    for (uint32_t j = 0; j < machines; ++j)
    {
        const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[j].Get();
        if (machine != nullptr && machine->m_MotionSetCount > motionSets)
            motionSets = machine->m_MotionSetCount;
    }
    // One buffer serves all machines, sized for the largest: machines with 1 and 3 motion sets
    // share three weights.
    workspace->motionSetWeights = memory::ConstructArray<float>(allocator, motionSets, 0.0f);
    for (uint32_t j = 0; j < machines; ++j)
    {
        const statemachine::StateMachineConstant* machine = constant->m_StateMachineArray[j].Get();
        // The output and the workspace are sized by the same node count, taken from the machine's
        // largest blend tree.
        const uint32_t nodes = statemachine::GetMaxBlendTreeNodeCount(machine);
        workspace->stateMachineOutputs[j] = statemachine::CreateStateMachineOutput(machine, nodes, allocator);
        workspace->stateMachineWorkspaces[j] = statemachine::CreateStateMachineWorkspace(machine, nodes, allocator);
    }
    uint32_t flags = 0;
    const ValueArrayConstant* layout = constant->m_Values.Get();
    for (uint32_t i = 0; layout != nullptr && i < layout->m_Count; ++i)
        flags += IsBoolKind(layout->m_ValueArray[i].m_Type) ? 1 : 0;
    workspace->boolValueFlags = memory::ConstructArray<bool>(allocator, flags, false);
    // The count falls to 0 when the array could not be made, so a loop over the count does not
    // touch a null array.
    workspace->boolValueFlagCount = workspace->boolValueFlags != nullptr ? flags : 0;
    return workspace;
}

// Releases from the inside out: what each machine slot points to, then the arrays that hold the
// slots, then the record. Only for workspaces made of separate allocations, since pieces inside a
// block are not allocations of their own.
void DestroyWorkspacePieces(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    for (uint32_t j = 0; j < workspace->stateMachineCount; ++j)
    {
        statemachine::DestroyStateMachineOutput(workspace->stateMachineOutputs[j], allocator);
        statemachine::DestroyStateMachineWorkspace(workspace->stateMachineWorkspaces[j], allocator);
    }
    Release(workspace->motionSetWeights, allocator);
    Release(workspace->boolValueFlags, allocator);
    Release(workspace->stateMachineWorkspaces, allocator);
    Release(workspace->stateMachineOutputs, allocator);
    allocator.Deallocate(workspace);
}
} // namespace

void SetControllerWorkspaceInPiecesForTests(bool inPieces) { s_WorkspaceInPiecesForTests = inPieces; }

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant* constant, memory::Allocator& allocator)
{
    // One block, the pieces in the order they were made as allocations of their own: the records
    // the frame reads together (the workspace, its arrays, each machine's output and workspace, the
    // blend trees' input, output and scratch) then lie within a few lines instead of a line each.
    const uint64_t size = s_WorkspaceInPiecesForTests ? UINT64_MAX : ControllerWorkspaceSize(*constant);
    // A block is tried up to 1 MiB. A larger size, a failed allocation or a piece that did not fit
    // all lead to the separate build at the end.
    if (size <= (1u << 20))
    {
        if (void* block = allocator.Allocate((size_t)size, 64))
        {
            WorkspaceBlock place(block, (size_t)size);
            ControllerWorkspace* workspace = BuildControllerWorkspace(constant, place);
            if (workspace != nullptr && !place.Short())
            {
                // Marked only after every piece fitted, because the flag makes the release free
                // one address and nothing else.
                workspace->inOneAllocation = true;
                return workspace;
            }
            // Dropping the block is enough here, as the pieces placed so far lie inside it.
            allocator.Deallocate(block);
        }
    }
    return BuildControllerWorkspace(constant, allocator);
}

// Needs the allocator the workspace was made with, whichever way it was built.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // A block's record starts it; its pieces are released with it.
    if (workspace->inOneAllocation)
        allocator.Deallocate(workspace);
    else
        DestroyWorkspacePieces(workspace, allocator);
}
} // namespace animation
} // namespace trelim
