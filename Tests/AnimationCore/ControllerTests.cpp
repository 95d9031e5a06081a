/*
 * Checks controllers from building to storage: the records made from a constant, how many
 * allocations they take, which damaged constants the validator refuses, and what current and older
 * stored forms load as. The tests start from a small fixture that keeps its whole constant graph
 * in one arena; helpers then add a transition or a selector, or a case damages a field. A constant
 * keeps pointers to the layers and machines it was given, so a later change to one of those
 * objects shows in the constant. Inputs, memories and workspaces are made from it, and those taken
 * from a separate allocator go back to that same one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AnimationCore/AnimationTestSupport.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/BlendTree.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace trelim;
using namespace trelim::animation;
using trelim::memory::ChainedAllocator;

namespace ControllerTest
{
// Parameters: 3 bools, 2 triggers, 4 floats; two state machines (two motion sets, then one) and
// three layers, the last synced to the first machine's motion set 1.
struct Controller
{
    // The constant and all its parts are made in this arena, so the tests destroy none of them
    // singly, and none may be used after the fixture is gone.
    ChainedAllocator allocator{1 << 16};
    ValueArrayConstant* layout;
    ValueArray* defaults;
    statemachine::StateMachineConstant* machines[2];
    LayerConstant* layers[3];
    ControllerConstant* constant;

    Controller()
    {
        // A value's index runs over all nine, but storage is by type: bools are values 0, 3 and 7,
        // triggers 2 and 6, floats 1, 4, 5 and 8. So m_FloatValues[2] below is value 5 and
        // m_BoolValues[1] is value 3.
        const uint32_t types[] = {kValueBool, kValueFloat, kValueTrigger, kValueBool, kValueFloat,
                                  kValueFloat, kValueTrigger, kValueBool, kValueFloat};
        layout = CreateValueArrayConstant(types, 9, allocator);
        defaults = CreateValueArray(layout, allocator);
        defaults->m_FloatValues[2] = 0.75f;
        defaults->m_BoolValues[1] = true;
        // A three-node tree in state 1 of the first machine.
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {0.0f, 1.0f};
        // Child numbers are positions in this array, so the node at 0 blends the leaves at 1 and
        // 2.
        BlendTreeNodeConstant* nodes[] = {CreateBlendTreeNodeConstant(5, 2, children, thresholds, allocator),
                                          CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator),
                                          CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator)};
        BlendTreeConstant* trees[] = {CreateBlendTreeConstant(0, allocator), CreateBlendTreeConstant(nodes, 3, allocator)};
        statemachine::StateConstant* states[2];
        // Each state gets one blend tree although its machine has two motion sets, so the second
        // set has no tree in either state.
        for (int i = 0; i < 2; ++i)
            states[i] = statemachine::CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &trees[i], 1, 0, 0, 0, 0,
                                                          true, allocator);
        // The default is state 1, not 0, so a memory that merely starts zeroed would be noticed by
        // the tests.
        machines[0] = statemachine::CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 2, allocator);
        machines[1] = statemachine::CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, allocator);
        // The arguments are a machine and a motion set in it. Layers 0 and 2 both use machine 0,
        // which is why three layers need only two state machine memories.
        layers[0] = CreateLayerConstant(0, 0, allocator);
        layers[1] = CreateLayerConstant(1, 0, allocator);
        layers[2] = CreateLayerConstant(0, 1, allocator);
        const float weights[] = {1.0f, 0.25f, 0.5f};
        for (int i = 0; i < 3; ++i)
            layers[i]->m_DefaultWeight = weights[i];
        constant = CreateControllerConstant(3, layers, 2, machines, layout, defaults, 0, allocator);
    }
};
} // namespace ControllerTest

using namespace ControllerTest;

TEST(Controller, InstanceRecordsStartFromTheConstant)
{
    Controller c;
    EXPECT_TRUE(IsValidControllerConstant(*c.constant));
    EXPECT_TRUE(c.layers[0]->m_IKPass);
    EXPECT_EQ(c.layers[0]->m_LayerBlendingMode, 0);

    ControllerInput* input = CreateControllerInput(c.constant, c.allocator);
    EXPECT_EQ(input->speed, 1.0f);
    ASSERT_NE(input->gotoStateInfos, nullptr);
    EXPECT_EQ(input->gotoStateInfos[2].m_StateID, 0u);

    ControllerMemory* memory = CreateControllerMemory(c.constant, c.allocator);
    ASSERT_EQ(memory->m_LayerCount, 3u);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    EXPECT_EQ(memory->m_LayerWeights[2], 0.5f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[2], 0.75f);
    EXPECT_TRUE(memory->m_Values->m_BoolValues[1]);
    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    const statemachine::StateMachineMemory& first = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(first.m_CurrentStateIndex, 1u); // the default state
    EXPECT_EQ(first.m_MotionSetCount, 2u);
    // -1 means that no transition is under way, since 0 is a real index.
    EXPECT_EQ(first.m_TransitionIndex, -1);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first.m_TransitionType, 1u);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);

    ControllerWorkspace* workspace = CreateControllerWorkspace(c.constant, c.allocator);
    // Bools and triggers are flagged alike, 3 + 2; the four floats have no flag.
    EXPECT_EQ(workspace->boolValueFlagCount, 5u);
    ASSERT_EQ(workspace->stateMachineCount, 2u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_MotionCapacity, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_MotionSetCount, 2u);
    // Motion set 1 has no tree in either state, yet its scratch has room for three nodes: the size
    // comes from the machine's three-node tree, not from what each set holds.
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_BlendTreeWorkspaceArray[1]->nodeCount, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_BlendTreeOutputArray[0]->maxBlendCount, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[1]->m_MotionCapacity, 0u); // no blend trees
    EXPECT_EQ(workspace->stateMachineOutputs[1]->m_CurrentStateMessage, (uint32_t)statemachine::kMessageNone);
    EXPECT_NE(workspace->motionSetWeights, nullptr);

    // No layers: no weights and no requests.
    ControllerConstant* bare = CreateControllerConstant(0, nullptr, 0, nullptr, c.layout, c.defaults, 0, c.allocator);
    // Layout and defaults are still given when there are no layers. Arrays with a count of zero
    // stay null, so code must go by the counts before it indexes.
    EXPECT_TRUE(bare->m_LayerArray.IsNull());
    EXPECT_EQ(CreateControllerInput(bare, c.allocator)->gotoStateInfos, nullptr);
    EXPECT_TRUE(CreateControllerMemory(bare, c.allocator)->m_LayerWeights.IsNull());
    EXPECT_TRUE(IsValidControllerConstant(*bare));
}

namespace ControllerTest
{
// Hands out memory alternately from two arenas far apart (the heap and the stack), as separate
// allocations of a heap allocator may lie on a 64-bit host.
class FarApartAllocator : public trelim::memory::Allocator
{
public:
    FarApartAllocator(uint8_t* near, uint8_t* far, size_t size) : m_Near(near, size), m_Far(far, size) {}
    // Even counts go to the near arena and odd ones to the far. The first call has count 0 and
    // goes near, so a second allocation would already lie in the other buffer.
    void* Allocate(size_t size, size_t align) override { return (m_Count++ & 1) ? m_Far.Allocate(size, align) : m_Near.Allocate(size, align); }
    void Deallocate(void*) override {}

private:
    trelim::memory::InPlaceAllocator m_Near, m_Far;
    int m_Count = 0;
};
} // namespace ControllerTest

TEST(Controller, AMemoryIsOneAllocationWhateverTheAllocator)
{
    Controller c;
    std::vector<uint8_t> heap(1 << 14);
    uint8_t stack[1 << 14];
    // The records link through offset pointers, which store a distance. Pieces from the two arenas
    // could lie further apart than such a distance reaches, while a memory made in one allocation
    // has all its records in the first arena.
    FarApartAllocator apart(heap.data(), stack, sizeof(stack));
    ControllerMemory* memory = CreateControllerMemory(c.constant, apart);
    ASSERT_NE(memory, nullptr);
    ASSERT_FALSE(memory->m_StateMachineMemory.IsNull());
    ASSERT_FALSE(memory->m_StateMachineMemory[1].IsNull());
    EXPECT_FALSE(memory->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray.IsNull());
    ASSERT_FALSE(memory->m_LayerWeights.IsNull());
    // Reading through the pointers, and not only testing them for null, shows that each offset
    // lands on its data.
    EXPECT_EQ(memory->m_LayerWeights[2], 0.5f);
    ASSERT_FALSE(memory->m_Values.IsNull());
    EXPECT_EQ(memory->m_Values->m_FloatValues[2], 0.75f);
    DestroyControllerMemory(memory, apart);
}

TEST(Controller, CreateAndDestroyReleaseEverything)
{
    Controller c;
    AnimationTest::TrackingAllocator tracking(1 << 18);
    ControllerInput* input = CreateControllerInput(c.constant, tracking);
    ControllerMemory* memory = CreateControllerMemory(c.constant, tracking);
    ControllerWorkspace* workspace = CreateControllerWorkspace(c.constant, tracking);
    // This constant points to the fixture's own layers, machines and values, which came from
    // another allocator. Destroying it must free only what it took from `tracking`.
    ControllerConstant* copy = CreateControllerConstant(3, c.layers, 2, c.machines, c.layout, c.defaults, 0, tracking);
    LayerConstant* layer = CreateLayerConstant(0, 0, tracking);
    DestroyLayerConstant(layer, tracking);
    DestroyControllerConstant(copy, tracking);
    DestroyControllerWorkspace(workspace, tracking);
    DestroyControllerMemory(memory, tracking);
    DestroyControllerInput(input, tracking);
    // These three accept null, so an owner can destroy what it never made.
    DestroyControllerInput(nullptr, tracking);
    DestroyControllerMemory(nullptr, tracking);
    DestroyControllerWorkspace(nullptr, tracking);
}

namespace ControllerTest
{
// The first state of the first machine gets one transition to `destination`.
void AddTransition(Controller& c, uint32_t destination)
{
    // State 0 starts without transitions. A second call replaces the array and does not append to
    // it; the earlier one stays in the arena, unused.
    statemachine::StateConstant& state = *c.machines[0]->m_StateConstantArray[0];
    state.m_TransitionConstantArray = trelim::memory::ConstructArray<OffsetPtr<statemachine::TransitionConstant> >(
        c.allocator, 1, OffsetPtr<statemachine::TransitionConstant>());
    // The destination may be a state number, a selector's encoded number or kNoDestination.
    // Nothing is checked here, so an unsound one reaches the validator as it is.
    state.m_TransitionConstantArray[0] = statemachine::CreateTransitionConstant(
        nullptr, 0, destination, 0.25f, 0.0f, 0.9f, false, false, statemachine::kInterruptionNone, true, false, 0, 0, 0, c.allocator);
    state.m_TransitionConstantCount = 1;
}

// The first machine gets one selector whose route leads to `destination`.
void AddSelector(Controller& c, uint32_t destination)
{
    // The route's destination is numbered like a transition's: a plain number is a state, and
    // kSelectorStateEncoding + n is selector n.
    statemachine::SelectorTransitionConstant* route = statemachine::CreateSelectorTransitionConstant(nullptr, 0, destination, c.allocator);
    statemachine::SelectorStateConstant* selector = statemachine::CreateSelectorStateConstant(&route, 1, 1, true, c.allocator);
    statemachine::StateMachineConstant& machine = *c.machines[0];
    machine.m_SelectorStateConstantArray = trelim::memory::ConstructArray<OffsetPtr<statemachine::SelectorStateConstant> >(
        c.allocator, 1, OffsetPtr<statemachine::SelectorStateConstant>());
    // As the machine's only selector it has index 0, so kSelectorStateEncoding itself names it.
    machine.m_SelectorStateConstantArray[0] = selector;
    machine.m_SelectorStateConstantCount = 1;
}
} // namespace ControllerTest

namespace ControllerTest
{
// Counts the allocations asked of a tracking arena.
class CountingAllocator : public trelim::memory::Allocator
{
public:
    // Counts each request before passing it on; releases are not counted.
    void* Allocate(size_t size, size_t align) override
    {
        ++allocations;
        return tracking.Allocate(size, align);
    }
    void Deallocate(void* pointer) override { tracking.Deallocate(pointer); }
    AnimationTest::TrackingAllocator tracking{1 << 18};
    int allocations = 0;
};

// What a workspace holds, as words: counts, and whether each piece is there (never where).
std::vector<uint64_t> WorkspaceShape(const ControllerWorkspace& w)
{
    // Two workspaces that are built in different ways have different addresses, so pointers go in
    // as 0 or 1 while counts go in as they are.
    std::vector<uint64_t> shape = {w.stateMachineCount, w.boolValueFlagCount, w.motionSetWeights != nullptr, w.boolValueFlags != nullptr};
    for (uint32_t j = 0; j < w.stateMachineCount; ++j)
    {
        shape.push_back(w.stateMachineOutputs[j] != nullptr);
        const statemachine::StateMachineWorkspace* machine = w.stateMachineWorkspaces[j];
        shape.push_back(machine != nullptr);
        // A missing machine ends its part here. The flag pushed just before keeps the vectors
        // different when only one side has the machine.
        if (machine == nullptr)
            continue;
        shape.insert(shape.end(), {machine->m_MotionCapacity, machine->m_ResolvedLists != nullptr, machine->m_ResolvedTransitions != nullptr,
                                   machine->m_ResolvedConditions != nullptr, machine->m_StateWorkspace != nullptr});
        const statemachine::StateWorkspace* state = machine->m_StateWorkspace;
        // 0xffff takes the count's place when there is no state workspace; the loop below tests
        // for the same null and then reads nothing.
        shape.push_back(state != nullptr ? state->m_MotionSetCount : 0xffff);
        for (uint32_t m = 0; state != nullptr && m < state->m_MotionSetCount; ++m)
        {
            const BlendTreeOutput* output = state->m_BlendTreeOutputArray[m];
            const BlendTreeWorkspace* scratch = state->m_BlendTreeWorkspaceArray[m];
            shape.insert(shape.end(), {state->m_BlendTreeInputArray[m] != nullptr, output != nullptr, scratch != nullptr});
            if (output != nullptr)
                shape.insert(shape.end(), {output->maxBlendCount, output->outputs != nullptr});
            if (scratch != nullptr)
                shape.insert(shape.end(), {scratch->nodeCount, scratch->nodeWeights != nullptr, scratch->childWeights != nullptr,
                                           scratch->neighborIndices != nullptr, scratch->childVectors != nullptr});
        }
    }
    return shape;
}
} // namespace ControllerTest

// A controller workspace is one allocation, released as one, holding every piece the build of an
// allocation for each piece makes, with the same counts: for a constant without layers or machines,
// the fixture's (a blend tree of three nodes, two motion sets, a machine without states, bool and
// trigger flags), and with a transition and its conditions (the machine's resolved table).
TEST(Controller, AWorkspaceIsOneAllocationHoldingWhatItsPiecesWouldHold)
{
    // The lambda captures nothing, so it converts to the plain function pointer the case table
    // holds. Its transition leaves state 1, the default, for state 0.
    const auto conditioned = [](Controller& c) {
        // In the fixture's layout value 3 is a bool and value 5 a float, which suits a condition
        // without a real threshold and one that compares with 0.5.
        statemachine::ConditionConstant* conditions[] = {
            statemachine::CreateConditionConstant(statemachine::kConditionModeIf, 3, 0.0f, c.allocator),
            statemachine::CreateConditionConstant(statemachine::kConditionModeGreater, 5, 0.5f, c.allocator)};
        statemachine::StateConstant& state = *c.machines[0]->m_StateConstantArray[1];
        state.m_TransitionConstantArray = trelim::memory::ConstructArray<OffsetPtr<statemachine::TransitionConstant> >(
            c.allocator, 1, OffsetPtr<statemachine::TransitionConstant>());
        state.m_TransitionConstantArray[0] = statemachine::CreateTransitionConstant(
            conditions, 2, 0, 0.25f, 0.0f, 0.9f, true, false, statemachine::kInterruptionNone, true, false, 0, 0, 0, c.allocator);
        state.m_TransitionConstantCount = 1;
    };
    const struct
    {
        const char* name;
        void (*shape)(Controller&);
        // Whether the first machine should get a resolved transition table. One transition is
        // enough for that, even without conditions.
        bool resolved;
    } cases[] = {
        {"no layers and no machines",
         [](Controller& c) { c.constant = CreateControllerConstant(0, nullptr, 0, nullptr, c.layout, c.defaults, 0, c.allocator); }, false},
        {"the fixture", [](Controller&) {}, false},
        {"a transition without conditions", [](Controller& c) { AddTransition(c, 1); }, true},
        {"a transition with two conditions", conditioned, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        Controller c;
        k.shape(c);
        std::vector<uint64_t> shapes[2];
        for (int pieces = 0; pieces < 2; ++pieces)
        {
            // The switch stays set after the call, so it is turned on for one creation only and
            // put back before the first assertion that can leave the test.
            SetControllerWorkspaceInPiecesForTests(pieces == 1);
            CountingAllocator counting;
            ControllerWorkspace* workspace = CreateControllerWorkspace(c.constant, counting);
            SetControllerWorkspaceInPiecesForTests(false);
            ASSERT_NE(workspace, nullptr);
            EXPECT_EQ(workspace->inOneAllocation, pieces == 0);
            // The build in pieces has no fixed number of allocations, since that varies with the
            // constant, but even a constant without machines takes more than one.
            if (pieces == 0)
                EXPECT_EQ(counting.allocations, 1);
            else
                EXPECT_GT(counting.allocations, 1);
            // The first case has no machines, hence no entry 0 to look at.
            if (c.constant->m_StateMachineCount > 0)
            {
                EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_ResolvedTransitions != nullptr, k.resolved);
            }
            shapes[pieces] = WorkspaceShape(*workspace);
            DestroyControllerWorkspace(workspace, counting);
        }
        EXPECT_EQ(shapes[0], shapes[1]);
    }
}

TEST(Controller, DamagedConstantsAreRefused)
{
    // Destinations inside the machine, to a selector it has, or to none, are sound.
    const uint32_t sound[] = {1, statemachine::kNoDestination};
    for (uint32_t destination : sound)
    {
        Controller c;
        AddTransition(c, destination);
        // kSelectorStateEncoding means selector 0, so the second check below can hold only because
        // this selector exists. Its own route leads back to state 0.
        AddSelector(c, 0);
        EXPECT_TRUE(IsValidControllerConstant(*c.constant)) << destination;
        AddTransition(c, statemachine::kSelectorStateEncoding);
        EXPECT_TRUE(IsValidControllerConstant(*c.constant)) << destination;
    }

    using Damage = void (*)(Controller&);
    // Each case breaks one thing in a sound fixture, often by one past the limit: machine 2 of 2,
    // motion set 2 of 2, state 2 of 2, 3 default floats where the layout has 4, or 4 motion sets
    // for 3 layers. In the last case child 9 lies outside a tree of three nodes.
    const struct
    {
        const char* name;
        Damage damage;
    } cases[] = {
        {"layer beyond the state machines", [](Controller& c) { c.layers[1]->m_StateMachineIndex = 2; }},
        {"motion set beyond its machine's", [](Controller& c) { c.layers[2]->m_StateMachineMotionSetIndex = 2; }},
        {"a null layer", [](Controller& c) { c.constant->m_LayerArray[0] = nullptr; }},
        {"a null state machine", [](Controller& c) { c.constant->m_StateMachineArray[1] = nullptr; }},
        {"no default values", [](Controller& c) { c.constant->m_DefaultValues = nullptr; }},
        {"defaults shorter than the layout", [](Controller& c) { c.defaults->m_FloatCount = 3; }},
        {"default state beyond the states", [](Controller& c) { c.machines[0]->m_DefaultState = 2; }},
        {"a null state", [](Controller& c) { c.machines[0]->m_StateConstantArray[0] = nullptr; }},
        {"more motion sets than layers", [](Controller& c) { c.machines[1]->m_MotionSetCount = 4; }},
        {"a transition beyond the states", [](Controller& c) { AddTransition(c, 2); }},
        {"a transition to a selector the machine lacks", [](Controller& c) { AddTransition(c, statemachine::kSelectorStateEncoding); }},
        {"a selector routing beyond the selectors", [](Controller& c) { AddSelector(c, statemachine::kSelectorStateEncoding + 1); }},
        {"a selector routing beyond the states", [](Controller& c) { AddSelector(c, 2); }},
        {"a damaged blend tree",
         [](Controller& c) { c.machines[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 9; }},
    };
    for (const auto& k : cases)
    {
        // Every case needs a new fixture: damage stays in it, and a constant that was already
        // broken would be refused whatever the next case does.
        Controller c;
        k.damage(c);
        EXPECT_FALSE(IsValidControllerConstant(*c.constant)) << k.name;
    }
}

namespace ControllerTest
{
// The controller's fields as older data named them.
struct OldNamedController
{
    ControllerConstant* source = nullptr;
    // The old form goes out under the current type's name, so the reader takes it for stored data
    // of a ControllerConstant.
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ControllerConstant& c = *source;
        // The layers go out under their old name but from the same array and count, so a correct
        // load gives a controller that passes the same checks as the current form.
        TransferOffsetPtr(c.m_LayerArray, "m_HumanLayerArray", c.m_LayerCount, transfer);
        TransferOffsetPtr(c.m_StateMachineArray, "m_StateMachineArray", c.m_StateMachineCount, transfer);
        transfer.Transfer(c.m_Values, "m_Values");
        transfer.Transfer(c.m_DefaultValues, "m_DefaultValues");
    }
};

// A state as version 2 (or, with kVersion 1, older) stored it: leaves name clips by id through
// leaf infos, and no index array.
template<int kVersion>
struct OldState
{
    statemachine::StateConstant* source = nullptr;
    uint32_t leafCount = 0;
    // Set by the test, one entry for each motion set, since they are written beside the state's
    // own fields.
    OffsetPtr<statemachine::LeafInfoConstant> leafInfos;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        statemachine::StateConstant& st = *source;
        // The stored version, not the set of fields, separates the two forms: both write
        // m_CycleOffset, and only version 2 has it read back.
        transfer.SetVersion(kVersion);
        TransferOffsetPtr(st.m_TransitionConstantArray, "m_TransitionConstantArray", st.m_TransitionConstantCount, transfer);
        TransferOffsetPtr(st.m_BlendTreeConstantArray, "m_BlendTreeConstantArray", st.m_BlendTreeConstantCount, transfer);
        TransferOffsetPtr(leafInfos, "m_LeafInfoArray", leafCount, transfer);
        transfer.Transfer(st.m_NameID, "m_NameID");
        transfer.Transfer(st.m_Speed, "m_Speed");
        transfer.Transfer(st.m_CycleOffset, "m_CycleOffset");
    }
};

// A transition as data without the exit time and the interruption order stored it.
struct OldTransition
{
    statemachine::TransitionConstant* source = nullptr;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        statemachine::TransitionConstant& t = *source;
        TransferOffsetPtr(t.m_ConditionConstantArray, "m_ConditionConstantArray", t.m_ConditionConstantCount, transfer);
        transfer.Transfer(t.m_DestinationState, "m_DestinationState");
        transfer.Transfer(t.m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(t.m_HasExitTime, "m_HasExitTime");
        transfer.Align();
    }
};

template<class Old, class T>
T* ReadOld(Old& old, ChainedAllocator& owner)
{
    using namespace AnimationTest;
    // The type tree and the bytes both come from the old form, so the reader meets a description
    // that differs from T and has to convert by it.
    TypeTree types;
    StoredTree(old, types);
    dynamic_array<uint8_t> bytes = WriteStored(old, false);
    T* read = nullptr;
    // The result lives in `owner`, which the caller must keep for as long as it uses the pointer;
    // the bytes are gone once this returns.
    ReadSafe(types, bytes, false, read, owner);
    return read;
}
} // namespace ControllerTest

TEST(Controller, StoredConstantsRoundTripAndOldFormsLoad)
{
    using namespace AnimationTest;
    InitializeAnimationCore();
    Controller c;
    // A state with a transition of two conditions, an any-state transition, a selector.
    statemachine::ConditionConstant* conditions[] = {statemachine::CreateConditionConstant(statemachine::kConditionModeGreater, 5, 0.5f, c.allocator),
                                                     statemachine::CreateConditionConstant(statemachine::kConditionModeIf, 2, 0.0f, c.allocator)};
    // Several values here differ from what a transition without the field would read, such as 0.75
    // against an exit time of 0.9, so a field lost in storage cannot pass as a default.
    statemachine::TransitionConstant* transition = statemachine::CreateTransitionConstant(
        conditions, 2, 1, 0.25f, 0.1f, 0.75f, true, true, statemachine::kInterruptionFromDestination, false, true, 7, 8, 9, c.allocator);
    // Takes only the first of the two conditions and leads to selector 0, which the second machine
    // is given below.
    statemachine::TransitionConstant* toSelector = statemachine::CreateTransitionConstant(
        conditions, 1, statemachine::kSelectorStateEncoding, 0.5f, 0.0f, 0.9f, false, false, statemachine::kInterruptionNone, true,
        false, 0, 0, 0, c.allocator);
    statemachine::SelectorTransitionConstant* route = statemachine::CreateSelectorTransitionConstant(conditions, 1, statemachine::kNoDestination, c.allocator);
    statemachine::SelectorStateConstant* selector = statemachine::CreateSelectorStateConstant(&route, 1, 77, true, c.allocator);
    statemachine::StateConstant& idle = *c.machines[0]->m_StateConstantArray[0];
    idle.m_TransitionConstantArray = trelim::memory::ConstructArray<OffsetPtr<statemachine::TransitionConstant> >(
        c.allocator, 1, OffsetPtr<statemachine::TransitionConstant>());
    idle.m_TransitionConstantArray[0] = transition;
    idle.m_TransitionConstantCount = 1;
    idle.m_CycleOffset = 0.5f;
    idle.m_NameID = 1234;
    // State 1 of the first machine becomes the only state of the second as well, so one state
    // object is reached from two places when the controller is written.
    statemachine::StateConstant* shared[] = {c.machines[0]->m_StateConstantArray[1].Get()};
    c.machines[1] = statemachine::CreateStateMachineConstant(shared, 1, 0, &toSelector, 1, &selector, 1, 1, c.allocator);
    // The constant has its own array of machine pointers, so changing the fixture's array alone
    // would leave the old machine in use.
    c.constant->m_StateMachineArray[1] = c.machines[1];
    ASSERT_TRUE(IsValidControllerConstant(*c.constant));

    // Used for the current form and for the one with old names, so both must load as the same
    // controller. The assertions on counts guard the indexing that follows them; when one fails it
    // leaves only this lambda, not the test.
    const auto same = [](const ControllerConstant& read) {
        EXPECT_TRUE(IsValidControllerConstant(read));
        ASSERT_EQ(read.m_LayerCount, 3u);
        EXPECT_EQ(read.m_LayerArray[2]->m_StateMachineMotionSetIndex, 1u);
        ASSERT_EQ(read.m_StateMachineCount, 2u);
        const statemachine::StateMachineConstant& first = *read.m_StateMachineArray[0];
        EXPECT_EQ(first.m_DefaultState, 1u);
        EXPECT_EQ(first.m_MotionSetCount, 2u);
        const statemachine::StateConstant& state = *first.m_StateConstantArray[0];
        EXPECT_EQ(state.m_NameID, 1234u);
        EXPECT_EQ(state.m_CycleOffset, 0.5f);
        ASSERT_EQ(state.m_TransitionConstantCount, 1u);
        const statemachine::TransitionConstant& t = *state.m_TransitionConstantArray[0];
        EXPECT_EQ(t.m_DestinationState, 1u);
        EXPECT_EQ(t.m_ExitTime, 0.75f);
        EXPECT_TRUE(t.m_HasFixedDuration);
        EXPECT_EQ(t.m_InterruptionSource, (int32_t)statemachine::kInterruptionFromDestination);
        EXPECT_FALSE(t.m_OrderedInterruption);
        EXPECT_TRUE(t.m_CanTransitionToSelf);
        EXPECT_EQ(t.m_UserID, 9u);
        ASSERT_EQ(t.m_ConditionConstantCount, 2u);
        EXPECT_EQ(t.m_ConditionConstantArray[0]->m_EventThreshold, 0.5f);
        EXPECT_EQ(t.m_ConditionConstantArray[1]->m_ConditionMode, (uint32_t)statemachine::kConditionModeIf);
        const statemachine::StateConstant& walk = *first.m_StateConstantArray[1];
        ASSERT_EQ(walk.m_BlendTreeConstantCount, 1u);
        EXPECT_EQ(walk.m_BlendTreeConstantArray[0]->m_NodeCount, 3u);
        EXPECT_EQ(walk.m_BlendTreeConstantIndexArray[0], 0);
        const statemachine::StateMachineConstant& second = *read.m_StateMachineArray[1];
        ASSERT_EQ(second.m_SelectorStateConstantCount, 1u);
        EXPECT_EQ(second.m_SelectorStateConstantArray[0]->m_FullPathID, 77u);
        EXPECT_TRUE(second.m_SelectorStateConstantArray[0]->m_IsEntry);
        EXPECT_EQ(second.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination, statemachine::kNoDestination);
        ASSERT_EQ(second.m_AnyStateTransitionConstantCount, 1u);
        EXPECT_EQ(second.m_AnyStateTransitionConstantArray[0]->m_DestinationState, (uint32_t)statemachine::kSelectorStateEncoding);
        EXPECT_EQ(read.m_Values->m_Count, 9u);
        EXPECT_EQ(read.m_DefaultValues->m_FloatValues[2], 0.75f);
    };
    ExpectStoredRoundTrip(*c.constant, same);

    // Old layer names load into the current ones.
    OldNamedController& old = *trelim::memory::Construct<OldNamedController>(c.allocator);
    old.source = c.constant;
    ChainedAllocator owner(1 << 16);
    same(*ReadOld<OldNamedController, ControllerConstant>(old, owner));

    // Version 2 states renumber their leaves through the leaf infos; version 1 also drops the cycle offset.
    statemachine::StateConstant& walk = *c.machines[0]->m_StateConstantArray[1];
    BlendTreeConstant& tree = *walk.m_BlendTreeConstantArray[0];
    // Old leaves hold clip ids. 5001 and 5003 stand at positions 1 and 2 of the first list below,
    // while the id of node 0 is in neither list.
    tree.m_NodeArray[1]->m_ClipID = 5001;
    tree.m_NodeArray[2]->m_ClipID = 5003;
    walk.m_CycleOffset = 0.25f;
    const uint32_t ids[] = {5000, 5001, 5003};
    statemachine::LeafInfoConstant* info =
        trelim::memory::ConstructArray<statemachine::LeafInfoConstant>(c.allocator, 2, statemachine::LeafInfoConstant());
    info->m_IDArray = trelim::memory::ConstructArray<uint32_t>(c.allocator, 3, 0u);
    std::copy(ids, ids + 3, info->m_IDArray.Get());
    info->m_IDCount = 3;
    // A leaf's new number is this offset plus its position in the list: 5001 gives 10 + 1 = 11,
    // and 5003 would give 12 here.
    info->m_IndexOffset = 10;
    // A second leaf info also holds 5003: the last match wins.
    info[1].m_IDArray = trelim::memory::ConstructArray<uint32_t>(c.allocator, 2, 0u);
    info[1].m_IDArray[0] = 4000;
    info[1].m_IDArray[1] = 5003;
    info[1].m_IDCount = 2;
    // 5003 is at position 1 of this list, so the later match gives 20 + 1 = 21 in place of 12.
    info[1].m_IndexOffset = 20;
    OldState<2>& v2 = *trelim::memory::Construct<OldState<2> >(c.allocator);
    v2.source = &walk;
    v2.leafInfos = info;
    // Two leaf infos go with a single tree. The state read back gets an index for each of them, so
    // the second one has to become -1.
    v2.leafCount = 2;
    ChainedAllocator v2Owner(1 << 14), v1Owner(1 << 14);
    statemachine::StateConstant* read2 = ReadOld<OldState<2>, statemachine::StateConstant>(v2, v2Owner);
    const BlendTreeConstant& readTree = *read2->m_BlendTreeConstantArray[0];
    EXPECT_EQ(readTree.m_NodeArray[1]->m_ClipID, 11u);
    EXPECT_EQ(readTree.m_NodeArray[2]->m_ClipID, 21u);
    EXPECT_EQ(readTree.m_NodeArray[0]->m_ClipID, kBlendNoClip); // no leaf info holds it
    // One index per leaf info, the motion set without a tree playing none.
    ASSERT_EQ(read2->m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(read2->m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(read2->m_BlendTreeConstantIndexArray[1], -1);
    EXPECT_EQ(read2->m_CycleOffset, 0.25f);
    OldState<1>& v1 = *trelim::memory::Construct<OldState<1> >(c.allocator);
    v1.source = &walk;
    v1.leafInfos = info;
    v1.leafCount = 1;
    // The source holds 0.25 and this form writes it too, so the zero comes from the version and
    // not from the data.
    EXPECT_EQ((ReadOld<OldState<1>, statemachine::StateConstant>(v1, v1Owner)->m_CycleOffset), 0.0f);

    // A transition stored without an exit time reads the new one's 0.9, and ordered interruption.
    OldTransition& oldTransition = *trelim::memory::Construct<OldTransition>(c.allocator);
    oldTransition.source = transition;
    ChainedAllocator transitionOwner(1 << 14);
    const statemachine::TransitionConstant* readTransition =
        ReadOld<OldTransition, statemachine::TransitionConstant>(oldTransition, transitionOwner);
    // The source transition has an exit time of 0.75 and no ordered interruption, so these two
    // values are the reader's defaults. The duration and the condition count below do come from
    // the stored data.
    EXPECT_EQ(readTransition->m_ExitTime, 0.9f);
    EXPECT_TRUE(readTransition->m_OrderedInterruption);
    EXPECT_EQ(readTransition->m_TransitionDuration, 0.25f);
    EXPECT_EQ(readTransition->m_ConditionConstantCount, 2u);

    ExpectDamagedFormsRefused<ControllerConstant>(
        [](ChainedAllocator&) {
            // Static, so that the returned constant is still there after the lambda has ended; the
            // arena passed in is not used.
            static Controller source;
            return source.constant;
        },
        [](const ControllerConstant& read) { return IsValidControllerConstant(read); });
}

TEST(Controller, StoredFormsOfLayersAndMemories)
{
    using namespace AnimationTest;
    InitializeAnimationCore();
    Controller c;
    // A new layer has blending mode 0, so the 1 read back below must come from the stored data.
    c.layers[1]->m_LayerBlendingMode = kLayerBlendingModeAdditive;
    c.layers[1]->m_BodyMask.word2 = 3;
    c.layers[1]->m_SyncedLayerAffectsTiming = true;
    c.layers[1]->m_SkeletonMask = trelim::memory::Construct<skeleton::SkeletonMask>(c.allocator);
    TypeTree types;
    StoredTree(*c.layers[1], types);
    bool namedWithTheCast = false;
    // The stored name has the cast in it as text. It is part of the stored form, so tidying it to
    // plain m_LayerBlendingMode would give the field another name in the data.
    for (TypeTreeIterator child = types.Root().Children(); !child.IsNull(); child = child.Next())
        namedWithTheCast = namedWithTheCast || child.Name() == "(int&)m_LayerBlendingMode";
    EXPECT_TRUE(namedWithTheCast);
    ExpectStoredRoundTrip(*c.layers[1], [](const LayerConstant& read) {
        EXPECT_EQ(read.m_StateMachineIndex, 1u);
        EXPECT_EQ(read.m_LayerBlendingMode, 1);
        EXPECT_EQ(read.m_BodyMask.word2, 3u);
        EXPECT_EQ(read.m_DefaultWeight, 0.25f);
        EXPECT_TRUE(read.m_IKPass);
        EXPECT_TRUE(read.m_SyncedLayerAffectsTiming);
    });

    ControllerMemory* memory = CreateControllerMemory(c.constant, c.allocator);
    // The changes go to different machines and to later array elements, so a read that mixes up
    // the machines or keeps only first elements fails below.
    memory->m_StateMachineMemory[1]->m_TransitionTime = 0.5f;
    memory->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1] = 0.25f;
    memory->m_Values->m_FloatValues[3] = 9.0f;
    memory->m_FirstEval = -7; // any 32-bit value survives
    memory->m_InPlayback = true;
    const auto same = [](const ControllerMemory& read) {
        ASSERT_EQ(read.m_StateMachineCount, 2u);
        EXPECT_EQ(read.m_StateMachineMemory[1]->m_TransitionTime, 0.5f);
        EXPECT_EQ(read.m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1], 0.25f);
        EXPECT_EQ(read.m_StateMachineMemory[0]->m_CurrentStateIndex, 1u);
        ASSERT_EQ(read.m_LayerCount, 3u);
        EXPECT_EQ(read.m_LayerWeights[2], 0.5f);
        EXPECT_EQ(read.m_Values->m_FloatValues[3], 9.0f);
        EXPECT_TRUE(read.m_Values->m_BoolValues[1]);
        EXPECT_EQ(read.m_FirstEval, -7);
        EXPECT_TRUE(read.m_InPlayback);
    };
    ExpectStoredRoundTrip(*memory, same);
    // The recorder's blob copy holds every record inside itself.
    ChainedAllocator destination(4096);
    ControllerMemory* copy = ExpectBlobCopyHoldsItsTargets(*memory, destination, [](ControllerMemory& m) {
        // Five addresses for the memory as a whole, then two for each machine: 5 + 2 * 2 = 9. A
        // pointer added to the memory belongs in this list too, or its target goes unchecked.
        std::vector<const void*> targets = {m.m_StateMachineMemory.Get(), m.m_LayerWeights.Get(), m.m_Values.Get(),
                                            m.m_Values->m_FloatValues.Get(), m.m_Values->m_BoolValues.Get()};
        for (uint32_t i = 0; i < m.m_StateMachineCount; ++i)
        {
            targets.push_back(m.m_StateMachineMemory[i].Get());
            targets.push_back(m.m_StateMachineMemory[i]->m_MotionSetAutoWeightArray.Get());
        }
        return targets;
    });
    ASSERT_NE(copy, nullptr);
    // A target inside the copy may still hold wrong data, so the values are compared as well.
    same(*copy);
    ExpectDamagedFormsRefused<ControllerMemory>(
        [](ChainedAllocator& a) {
            // The fixture is static and made once, while each memory built from it goes into the
            // arena passed in.
            static Controller source;
            return CreateControllerMemory(source.constant, a);
        },
        [](const ControllerMemory&) { return true; });
}
