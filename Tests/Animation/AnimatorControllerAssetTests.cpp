// The stored controller: its form in every reader written back byte for byte, the empty constant
// of a controller without one, and damaged constants refused at load.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Animation/ControllerClasses.h"
#include "Animation/ControllerWriter.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/Core/AnimationCore.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/StateMachine.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace
{
// Shared set-up for the stored-controller tests. Each test fills a controller, changes it in
// memory if it needs to, and sends it through ReadBack, which writes it to bytes and reads them
// into a second controller for comparison. A message handler registered at set-up raises s_Changes
// whenever a controller is told that another one changed, and the instance IDs gathered in
// m_Objects go to the tear-down.
class AnimatorControllerAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::StartControllerClasses();
        // A controller that uses another counts the changes it hears of.
        GameObject::RegisterMessageHandler(AnimatorController::GetClassIDStatic(), kDidModifyAnimatorController,
                                           [](Object*, int, MessageData&) { ++s_Changes; }, 0);
        // The handler has to be registered by now, so that it is among the handlers being
        // initialised here.
        GameObject::InitializeMessageHandlers();
        // The counter is static because the handler captures nothing and so has no fixture to
        // write to. A static outlives a test, so every test starts it again from zero.
        s_Changes = 0;
    }
    void TearDown() override { TestSupport::StopControllerClasses(m_Objects); }
    AnimatorController* NewController(const char* name)
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The ID is kept rather than the pointer: a test may destroy a controller itself, as the
        // parameter test does, without leaving a dangling pointer in the list.
        m_Objects.push_back(controller->GetInstanceID());
        controller->SetName(name);
        return controller;
    }
    // Writes the source in the byte order the reader kind expects, then reads those bytes into a
    // new controller. The type tree comes from the source. The copy starts with an empty name, so
    // a name found on it afterwards was read from the stream. The bytes are handed back so that
    // the caller can compare them with a second write.
    AnimatorController* ReadBack(TestSupport::ReaderKind kind, AnimatorController& source, dynamic_array<uint8_t>& bytes)
    {
        TypeTree tree;
        GenerateTypeTree(source, tree);
        bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        AnimatorController* copy = NewController("");
        TestSupport::ReadObject(kind, bytes, tree, *copy);
        return copy;
    }
    std::vector<int> m_Objects;
    static inline int s_Changes = 0;
};

TEST_F(AnimatorControllerAssetTest, AControllerReadsBackInEveryReaderAndWritesTheSameBytes)
{
    AnimatorController* source = NewController("Flag");
    AnimationClip* wave =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(wave->GetInstanceID());
    // The first state plays the controller's one clip, the second none.
    TestSupport::FillStateController(*source, {"Lowered", "Raised"}, {"Raised"}, {PPtr<AnimationClip>(wave)});
    for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe,
                                         TestSupport::kSafeSwapped})
    {
        const char* how = TestSupport::ReaderName(kind);
        dynamic_array<uint8_t> bytes;
        AnimatorController* copy = ReadBack(kind, *source, bytes);
        ASSERT_NE(nullptr, copy->GetAsset(true)) << how;
        const trelim::animation::ControllerConstant& constant = *copy->GetAsset(true);
        EXPECT_EQ(1u, constant.m_LayerCount) << how;
        // This stops the test on a wrong count, because the next line indexes the first state
        // machine.
        ASSERT_EQ(1u, constant.m_StateMachineCount) << how;
        EXPECT_EQ(2u, constant.m_StateMachineArray[0]->m_StateConstantCount) << how;
        EXPECT_EQ("Flag", std::string(copy->GetName())) << how;
        // "Raised" is both a state and the parameter, and the stored name table must give it back
        // from its hash. The ID on the next line was never entered and must answer an empty
        // string.
        EXPECT_EQ("Raised", std::string(copy->StringFromID(TestSupport::ControllerNameHash("Raised")).c_str())) << how;
        EXPECT_EQ("", std::string(copy->StringFromID(12345).c_str())) << how;
        EXPECT_EQ(4096u, copy->GetControllerSize()) << how;
        ASSERT_EQ(1u, copy->GetAnimationClips().size()) << how;
        EXPECT_EQ(wave, (AnimationClip*)copy->GetAnimationClips()[0]) << how;
        dynamic_array<uint8_t> again = TestSupport::WriteObject(*copy, TestSupport::IsSwapped(kind));
        // The sizes are compared first, so memcmp is not reached with two arrays of different
        // lengths.
        EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0) << how;
    }
}

TEST_F(AnimatorControllerAssetTest, AControllerWithoutAConstantReadsAnEmptyOneAndDamagedOnesAreRefused)
{
    // Nothing fills this controller, so it is written without a constant; reading it must still
    // produce one, with zero layers and zero state machines.
    AnimatorController* empty = NewController("Empty");
    dynamic_array<uint8_t> bytes;
    AnimatorController* copy = ReadBack(TestSupport::kStreamed, *empty, bytes);
    ASSERT_NE(nullptr, copy->GetAsset(true));
    EXPECT_EQ(0u, copy->GetAsset(true)->m_LayerCount);
    EXPECT_EQ(0u, copy->GetAsset(true)->m_StateMachineCount);

    // A layer naming a state machine the constant does not have, a default state past the states, a
    // transition to a state it does not have, and a leaf naming a clip past the controller's clips.
    LogCapture log;
    // Used both as the number of rounds and as the number of warnings expected at the end, so a
    // new kind of damage needs a branch below and a higher count here.
    const int damages = 4;
    for (int damage = 0; damage < damages; ++damage)
    {
        AnimatorController* damaged = NewController("Damaged");
        TestSupport::FillStateController(*damaged, {"Lowered", "Raised"}, {"Raised"});
        // The damage is done to the constant in memory, before it is written. The bytes are
        // therefore well formed and it is the content that the load must refuse.
        trelim::animation::ControllerConstant& constant = *damaged->GetAsset(true);
        trelim::statemachine::StateConstant& lowered = *constant.m_StateMachineArray[0]->m_StateConstantArray[0];
        // The constant has one state machine and two states, so the valid state machine index is 0
        // and the valid states are 0 and 1. The 7 here and the default state 2 below both lie past
        // the end.
        if (damage == 0)
            constant.m_LayerArray[0]->m_StateMachineIndex = 7;
        else if (damage == 1)
            constant.m_StateMachineArray[0]->m_DefaultState = 2;
        else if (damage == 2)
        {
            // The third argument is the destination state: 2, one past the last of the two states.
            // The transition has no conditions, hence the null pointer and the zero count.
            trelim::statemachine::TransitionConstant* transition = trelim::statemachine::CreateTransitionConstant(
                nullptr, 0, 2, 0.25f, 0.0f, 0.9f, false, false, trelim::statemachine::kInterruptionNone, true, false, 0, 0, 0,
                damaged->GetAllocator());
            // The array is taken from the controller's own allocator, like the records around it,
            // because OffsetPtr links are distances within that memory. The slot is filled before
            // the count is raised to 1.
            lowered.m_TransitionConstantArray = trelim::memory::ConstructArray<OffsetPtr<trelim::statemachine::TransitionConstant> >(
                damaged->GetAllocator(), 1, OffsetPtr<trelim::statemachine::TransitionConstant>());
            lowered.m_TransitionConstantArray[0] = transition;
            lowered.m_TransitionConstantCount = 1;
        }
        else
            lowered.m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ClipID = 0; // the controller has no clips
        AnimatorController* loaded = ReadBack(TestSupport::kStreamed, *damaged, bytes);
        EXPECT_EQ(nullptr, loaded->GetAsset(true)) << damage;
    }
    // The warning carries the name "Damaged" although each loaded controller was created without
    // one, so the name had been read by the time the constant was refused. One warning for each
    // damage makes four.
    EXPECT_EQ((size_t)damages, LogCapture::Count("The Animator Controller (Damaged) you have used is not valid. Animations will not play"));

    // A stored size far past the stream reserves no more than the stream could hold.
    AnimatorController* source = NewController("Huge");
    TestSupport::FillStateController(*source, {"Only"}, {});
    bytes = TestSupport::WriteObject(*source, false);
    // The name is stored as a four-byte length and its characters, with the next field on a
    // four-byte boundary. For "Huge" that gives 4 + 4 = 8, which rounding leaves at 8; a
    // five-letter name would give 9 and round to 12. A change of name therefore moves the patched
    // position by itself.
    const size_t sizeAt = 4 + strlen("Huge");
    const size_t aligned = (sizeAt + 3) & ~(size_t)3;
    const uint32_t huge = 0xFFFFFFF0u;
    memcpy(bytes.data() + aligned, &huge, 4);
    AnimatorController* big = NewController("");
    TestSupport::ReadObject(TestSupport::kStreamed, bytes, TypeTree(), *big);
    EXPECT_NE(nullptr, big->GetAsset(true));
}

TEST_F(AnimatorControllerAssetTest, ParametersAnswerTheirOwnTypeAndTellTheirControllerOfRealChanges)
{
    LogCapture log;
    AnimatorController* controller = NewController("Owner");
    AnimatorController* user = NewController("User");
    // Puts the second controller in the first one's user list. Changes of the first are then sent
    // to it, and the fixture's handler counts them.
    UserListNode node(user);
    controller->GetUserList().AddUser(node);

    // A new parameter is a float: the float getter answers quietly, while the int getter answers 0
    // and logs one warning.
    AnimatorControllerParameter parameter;
    EXPECT_EQ(0.0f, parameter.GetDefaultFloat());
    EXPECT_EQ(0, parameter.GetDefaultInt());
    EXPECT_EQ(1u, LogCapture::Count("Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt"));
    // Without a controller every edit is silent.
    parameter.SetName("Speed");
    parameter.SetController(controller);
    EXPECT_EQ(0, s_Changes);

    struct Edit
    {
        void (*apply)(AnimatorControllerParameter&);
        int changes; // heard by the user after the edit
    };
    // The numbers are running totals, not steps. Setting the name it already has is silent, and so
    // is setting 0 over a default of 0, which leaves the total at 1. NaN differs from itself, so
    // setting it twice counts twice, from 1 to 2 and then to 3. A refused edit leaves the total
    // where it was.
    const Edit edits[] = {
        {[](AnimatorControllerParameter& p) { p.SetName("Speed"); }, 0},
        {[](AnimatorControllerParameter& p) { p.SetName("Pace"); }, 1},
        {[](AnimatorControllerParameter& p) { p.SetDefaultFloat(0.0f); }, 1},
        {[](AnimatorControllerParameter& p) { p.SetDefaultFloat(NAN); }, 2},
        {[](AnimatorControllerParameter& p) { p.SetDefaultFloat(NAN); }, 3},
        {[](AnimatorControllerParameter& p) { p.SetDefaultBool(true); }, 3}, // refused: a float parameter
        {[](AnimatorControllerParameter& p) { p.SetType(AnimatorControllerParameterTypeTrigger); }, 4},
        {[](AnimatorControllerParameter& p) { p.SetType(AnimatorControllerParameterTypeTrigger); }, 4},
        {[](AnimatorControllerParameter& p) { p.SetDefaultBool(true); }, 5},
        {[](AnimatorControllerParameter& p) { p.SetDefaultBool(true); }, 5},
        {[](AnimatorControllerParameter& p) { p.SetDefaultInt(3); }, 5}, // refused: a trigger
    };
    for (size_t i = 0; i < sizeof(edits) / sizeof(edits[0]); ++i)
    {
        edits[i].apply(parameter);
        EXPECT_EQ(edits[i].changes, s_Changes) << i;
    }
    // The bool accepted while the parameter was a trigger is still there after the refused int.
    EXPECT_TRUE(parameter.GetDefaultBool());
    EXPECT_EQ(1u, LogCapture::Count("Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool "
                                    "or AnimatorControllerParameterTypeTrigger"));
    EXPECT_EQ(1u, LogCapture::Count("Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt"));

    // The controller's clean-up tells its users once more; then a parameter of the controller that no
    // longer exists changes silently.
    DestroySingleObject(controller);
    // Five changes were heard from the edits, and destroying the controller adds the sixth.
    EXPECT_EQ(6, s_Changes);
    parameter.SetName("Gone");
    EXPECT_EQ(6, s_Changes);
    EXPECT_EQ(nullptr, parameter.GetController());
}

TEST_F(AnimatorControllerAssetTest, ACustomControllerPlaysTheClipInOneStateWithTheSourcesParameters)
{
    AnimatorController* source = NewController("Source");
    TestSupport::FillStateController(*source, {"Lowered", "Raised"}, {"Raised", "Armed"});
    // "Armed" is the second parameter, so its default is bool value 1. Setting it lets the last
    // checks tell defaults copied from the source from defaults merely left at zero.
    source->GetAsset(true)->m_DefaultValues->m_BoolValues[1] = true;
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(clip->GetInstanceID());
    clip->SetName("Wave");

    // Offsets link the records: they come from one chained allocator, as an animator's do.
    trelim::memory::ChainedAllocator allocator(1 << 14);
    // The result has one layer and one state named after the clip, so "Wave" is hashed below as
    // the state's name. The parameters and their defaults are taken from the source constant.
    trelim::animation::ControllerConstant* custom =
        RuntimeAnimatorController::BuildCustomController(*clip, source->GetAsset(true), allocator);
    ASSERT_NE(nullptr, custom);
    EXPECT_TRUE(trelim::animation::IsValidControllerConstant(*custom));
    ASSERT_EQ(1u, custom->m_LayerCount);
    EXPECT_EQ(0xFFFFFFFFu, custom->m_LayerArray[0]->m_BodyMask.word0);
    EXPECT_EQ(0x3u, custom->m_LayerArray[0]->m_BodyMask.word2);
    const trelim::statemachine::StateMachineConstant& machine = *custom->m_StateMachineArray[0];
    ASSERT_EQ(1u, machine.m_StateConstantCount);
    EXPECT_EQ(TestSupport::ControllerNameHash("Wave"), machine.m_StateConstantArray[0]->m_NameID);
    EXPECT_EQ(2u, custom->m_Values->m_Count);
    EXPECT_EQ(TestSupport::ControllerNameHash("Armed"), custom->m_Values->m_ValueArray[1].m_ID);
    EXPECT_TRUE(custom->m_DefaultValues->m_BoolValues[1]);
    // The constant goes back to the allocator it was built from. The call after it requires a null
    // constant to be accepted.
    RuntimeAnimatorController::DestroyCustomController(custom, allocator);
    RuntimeAnimatorController::DestroyCustomController(nullptr, allocator);
}
} // namespace
