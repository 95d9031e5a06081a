#include <gtest/gtest.h>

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
    ChainedAllocator allocator{1 << 16};
    ValueArrayConstant* layout;
    ValueArray* defaults;
    statemachine::StateMachineConstant* machines[2];
    LayerConstant* layers[3];
    ControllerConstant* constant;

    Controller()
    {
        const uint32_t types[] = {kValueBool, kValueFloat, kValueTrigger, kValueBool, kValueFloat,
                                  kValueFloat, kValueTrigger, kValueBool, kValueFloat};
        layout = CreateValueArrayConstant(types, 9, allocator);
        defaults = CreateValueArray(layout, allocator);
        defaults->m_FloatValues[2] = 0.75f;
        defaults->m_BoolValues[1] = true;
        // A three-node tree in state 1 of the first machine.
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {0.0f, 1.0f};
        BlendTreeNodeConstant* nodes[] = {CreateBlendTreeNodeConstant(5, 2, children, thresholds, allocator),
                                          CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, allocator),
                                          CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, allocator)};
        BlendTreeConstant* trees[] = {CreateBlendTreeConstant(0, allocator), CreateBlendTreeConstant(nodes, 3, allocator)};
        statemachine::StateConstant* states[2];
        for (int i = 0; i < 2; ++i)
            states[i] = statemachine::CreateStateConstant(nullptr, 0, 1.0f, 0, true, true, false, 0, 0.0f, 0, &trees[i], 1, 0, 0, 0, 0,
                                                          true, allocator);
        machines[0] = statemachine::CreateStateMachineConstant(states, 2, 1, nullptr, 0, nullptr, 0, 2, allocator);
        machines[1] = statemachine::CreateStateMachineConstant(nullptr, 0, 0, nullptr, 0, nullptr, 0, 1, allocator);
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
    EXPECT_EQ(first.m_TransitionIndex, -1);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first.m_TransitionType, 1u);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_FALSE(memory->m_InPlayback);

    ControllerWorkspace* workspace = CreateControllerWorkspace(c.constant, c.allocator);
    EXPECT_EQ(workspace->boolValueFlagCount, 5u);
    ASSERT_EQ(workspace->stateMachineCount, 2u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_MotionCapacity, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_MotionSetCount, 2u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_BlendTreeWorkspaceArray[1]->nodeCount, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[0]->m_StateWorkspace->m_BlendTreeOutputArray[0]->maxBlendCount, 3u);
    EXPECT_EQ(workspace->stateMachineWorkspaces[1]->m_MotionCapacity, 0u); // no blend trees
    EXPECT_EQ(workspace->stateMachineOutputs[1]->m_CurrentStateMessage, (uint32_t)statemachine::kMessageNone);
    EXPECT_NE(workspace->motionSetWeights, nullptr);

    // No layers: no weights and no requests.
    ControllerConstant* bare = CreateControllerConstant(0, nullptr, 0, nullptr, c.layout, c.defaults, 0, c.allocator);
    EXPECT_TRUE(bare->m_LayerArray.IsNull());
    EXPECT_EQ(CreateControllerInput(bare, c.allocator)->gotoStateInfos, nullptr);
    EXPECT_TRUE(CreateControllerMemory(bare, c.allocator)->m_LayerWeights.IsNull());
    EXPECT_TRUE(IsValidControllerConstant(*bare));
}

TEST(Controller, CreateAndDestroyReleaseEverything)
{
    Controller c;
    AnimationTest::TrackingAllocator tracking(1 << 18);
    ControllerInput* input = CreateControllerInput(c.constant, tracking);
    ControllerMemory* memory = CreateControllerMemory(c.constant, tracking);
    ControllerWorkspace* workspace = CreateControllerWorkspace(c.constant, tracking);
    ControllerConstant* copy = CreateControllerConstant(3, c.layers, 2, c.machines, c.layout, c.defaults, 0, tracking);
    LayerConstant* layer = CreateLayerConstant(0, 0, tracking);
    DestroyLayerConstant(layer, tracking);
    DestroyControllerConstant(copy, tracking);
    DestroyControllerWorkspace(workspace, tracking);
    DestroyControllerMemory(memory, tracking);
    DestroyControllerInput(input, tracking);
    DestroyControllerInput(nullptr, tracking);
    DestroyControllerMemory(nullptr, tracking);
    DestroyControllerWorkspace(nullptr, tracking);
}

TEST(Controller, DamagedConstantsAreRefused)
{
    using Damage = void (*)(Controller&);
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
    };
    for (const auto& k : cases)
    {
        Controller c;
        k.damage(c);
        EXPECT_FALSE(IsValidControllerConstant(*c.constant)) << k.name;
    }
}

namespace ControllerTest
{
// The layer array as older data named it, under the controller's type name.
template<bool kOldNames>
struct LayerList
{
    uint32_t count = 0;
    OffsetPtr<OffsetPtr<LayerConstant> > layers;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(layers, kOldNames ? "m_HumanLayerArray" : "m_LayerArray", count, transfer);
    }
};
} // namespace ControllerTest

TEST(Controller, StoredFormsOfLayersAndMemories)
{
    using namespace AnimationTest;
    InitializeAnimationCore();
    Controller c;
    c.layers[1]->m_LayerBlendingMode = kLayerBlendingModeAdditive;
    c.layers[1]->m_BodyMask.word2 = 3;
    c.layers[1]->m_SyncedLayerAffectsTiming = true;
    c.layers[1]->m_SkeletonMask = trelim::memory::Construct<skeleton::SkeletonMask>(c.allocator);
    TypeTree types;
    StoredTree(*c.layers[1], types);
    bool namedWithTheCast = false;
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

    // Old layer names load into the current ones.
    LayerList<true>& old = *trelim::memory::Construct<LayerList<true> >(c.allocator); // within reach of the layers
    old.layers = c.constant->m_LayerArray.Get();
    old.count = 3;
    TypeTree oldTypes;
    StoredTree(old, oldTypes);
    dynamic_array<uint8_t> bytes = WriteStored(old, false);
    ChainedAllocator owner(1 << 14);
    LayerList<false>* renamed = nullptr;
    ReadSafe(oldTypes, bytes, false, renamed, owner);
    ASSERT_EQ(renamed->count, 3u);
    EXPECT_EQ(renamed->layers[2]->m_StateMachineMotionSetIndex, 1u);

    ControllerMemory* memory = CreateControllerMemory(c.constant, c.allocator);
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
    same(*copy);
    ExpectDamagedFormsRefused<ControllerMemory>(
        [](ChainedAllocator& a) {
            static Controller source;
            return CreateControllerMemory(source.constant, a);
        },
        [](const ControllerMemory&) { return true; });
}
