// A controller node's state-machine behaviours: per-node clones beside the shared ones, and the
// script methods a state's messages reach, with the node's handle as the optional last argument;
// and the node's script calls against the engine assembly's declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/ControllerWriter.h"
#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Director/DirectorBindings.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Support/LogCapture.h"

namespace
{
class StateMachineBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        ExportDirectorPlayerBindingsImpl();
        ExportPlayableStructsBindingsImpl();
        CreateDirectorManager();
        // The controller is made directly: the suite's world registers no animation classes.
        m_Controller = OSTRA_NEW(AnimatorController, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Controller);
        m_Controller->SetName("Flags");
        TestSupport::FillStateController(*m_Controller, {"Lowered", "Raised"}, {"Raised"});
        m_Enter = MakeBehaviour("EnterRecorder");
        m_Shared = MakeBehaviour("SharedRecorder");
        m_Controller->SetBehaviours({PPtr<DavaVurudirov>(m_Enter), PPtr<DavaVurudirov>(m_Shared), PPtr<DavaVurudirov>()});
        // "Lowered" on layer 0 has the recorder and the shared behaviour; "Raised" the missing one
        // and an index past the list.
        StateMachineBehaviourVectorDescription& description =
            const_cast<StateMachineBehaviourVectorDescription&>(m_Controller->GetStateMachineBehaviourVectorDescription());
        StateKey lowered, raised;
        lowered.m_StateID = TestSupport::ControllerNameHash("Lowered");
        lowered.m_LayerIndex = 0;
        raised.m_StateID = TestSupport::ControllerNameHash("Raised");
        raised.m_LayerIndex = 0;
        StateRange first, second;
        first.m_StartIndex = 0;
        first.m_Count = 2;
        second.m_StartIndex = 2;
        second.m_Count = 2;
        description.m_StateMachineBehaviourRanges = {{lowered, first}, {raised, second}};
        if (raised < lowered)
            std::swap(description.m_StateMachineBehaviourRanges[0], description.m_StateMachineBehaviourRanges[1]);
        description.m_StateMachineBehaviourIndices = {0, 1, 2, 7};
    }
    void TearDown() override
    {
        GetDirectorManager().DestroyAll();
        DestroyDirectorManager();
        for (DavaVurudirov* behaviour : {m_Enter, m_Shared})
            DestroySingleObject(behaviour);
        m_Controller->MainThreadCleanup();
        delete_object_internal(m_Controller);
    }
    DavaVurudirov* MakeBehaviour(const char* name)
    {
        MonoClass* klass = MonoTest::GameClass("Game.Behaviours", name);
        EXPECT_NE(nullptr, klass) << name;
        MonoObject* object = Scripting::CreateScriptableObjectWithType(scripting_class_get_system_type_object(klass), false);
        return static_cast<DavaVurudirov*>(Scripting::GetCachedPtrFromScriptingWrapper(object));
    }
    std::string TakeLog()
    {
        ScriptingInvocation take(MonoTest::GameClass("Game.Behaviours", "BehaviourLog"), "Take");
        MonoException* exception = nullptr;
        return MonoStringToCpp((MonoString*)take.Invoke(&exception));
    }
    AnimatorStateInfo StateInfo(const char* state)
    {
        AnimatorStateInfo info = {};
        info.fullPathHash = (int32_t)TestSupport::ControllerNameHash(state);
        info.speed = 2.0f;
        return info;
    }

    AnimatorController* m_Controller = nullptr;
    DavaVurudirov* m_Enter = nullptr;
    DavaVurudirov* m_Shared = nullptr;
};

TEST_F(StateMachineBehaviourTest, EachNodeClonesItsBehavioursAndSharesThoseMarkedShared)
{
    AnimatorControllerPlayable* first = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
    AnimatorControllerPlayable* second = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
    first->SetAnimatorController(m_Controller);
    second->SetAnimatorController(m_Controller);
    first->SetupStateMachineBehaviours(nullptr);
    second->SetupStateMachineBehaviours(nullptr);

    const std::vector<PPtr<DavaVurudirov> >& a = first->GetStateMachineBehaviours();
    const std::vector<PPtr<DavaVurudirov> >& b = second->GetStateMachineBehaviours();
    ASSERT_EQ(3u, a.size());
    ASSERT_EQ(3u, b.size());
    // The shared behaviour is the controller's own object in both; the other is a clone of each.
    EXPECT_EQ(m_Shared->GetInstanceID(), a[1].GetInstanceID());
    EXPECT_EQ(m_Shared->GetInstanceID(), b[1].GetInstanceID());
    DavaVurudirov* cloneA = a[0];
    DavaVurudirov* cloneB = b[0];
    ASSERT_NE(nullptr, cloneA);
    ASSERT_NE(nullptr, cloneB);
    EXPECT_NE(m_Enter, cloneA);
    EXPECT_NE(cloneA, cloneB);
    EXPECT_EQ(m_Enter->GetClass(), cloneA->GetClass());
    EXPECT_EQ(61, cloneA->GetHideFlags());
    EXPECT_EQ(0, b[2].GetInstanceID());
    EXPECT_EQ(cloneA, first->GetBehaviour(m_Enter->GetClass()));
    MonoClass* base = GetMonoManager().GetMonoClassWithAssemblyName("StateMachineBehaviour", "OstraEngine", "OstraEngine.dll");
    EXPECT_EQ(2u, first->GetBehaviours(base).size());
    // A second set-up keeps what the first made.
    first->SetupStateMachineBehaviours(nullptr);
    EXPECT_EQ(cloneA, (DavaVurudirov*)first->GetStateMachineBehaviours()[0]);

    const int cloneID = cloneA->GetInstanceID();
    first->CleanupStateMachineBehaviours();
    EXPECT_TRUE(first->GetStateMachineBehaviours().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(cloneID));
    EXPECT_EQ(m_Shared, Object::IDToPointer(m_Shared->GetInstanceID()));
    second->CleanupStateMachineBehaviours();
}

TEST_F(StateMachineBehaviourTest, AMessageCallsTheMatchingMethodOfEveryBehaviourOfTheStateWithTheNodeLast)
{
    AnimatorControllerPlayable* playable = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
    playable->SetAnimatorController(m_Controller);
    playable->SetupStateMachineBehaviours(nullptr);
    StateMachineBehaviourPlayer& player = playable->GetBehaviourPlayer();
    const uint32_t lowered = TestSupport::ControllerNameHash("Lowered");
    EXPECT_EQ(std::make_pair(0u, 2u), player.FindStateBehavioursRange(lowered, 0));
    EXPECT_EQ(std::make_pair(0u, 0u), player.FindStateBehavioursRange(lowered, 1));
    TakeLog();

    EXPECT_TRUE(player.FireStateBehaviour(StateInfo("Lowered"), 0, trelim::statemachine::kMessageStateEnter));
    EXPECT_EQ("enter layer 0 state " + std::to_string((int32_t)lowered) + " speed 2 controller AnimatorControllerPlayable;shared enter;",
              TakeLog());
    // The clone counted the call, not the controller's own behaviour.
    DavaVurudirov* clone = playable->GetStateMachineBehaviours()[0];
    MonoClassField* field = mono_class_get_field_from_name(clone->GetClass(), "entered");
    ASSERT_NE(nullptr, field);
    int32_t entered = 0, original = 0;
    mono_field_get_value(clone->GetInstance(), field, &entered);
    mono_field_get_value(m_Enter->GetInstance(), field, &original);
    EXPECT_EQ(1, entered);
    EXPECT_EQ(0, original);

    {
        // A throwing method does not stop the others; one that ran counts as fired.
        LogCapture log;
        EXPECT_TRUE(player.FireStateBehaviour(StateInfo("Lowered"), 0, trelim::statemachine::kMessageStateExit));
        EXPECT_EQ("exit layer 0;", TakeLog());
        EXPECT_EQ(1u, LogCapture::Count("exit refused"));
    }
    // A state with no live behaviour, a message no behaviour answers, and one that is none.
    EXPECT_FALSE(player.FireStateBehaviour(StateInfo("Raised"), 0, trelim::statemachine::kMessageStateEnter));
    EXPECT_FALSE(player.FireStateBehaviour(StateInfo("Lowered"), 0, trelim::statemachine::kMessageStateIK));
    LogCapture log;
    EXPECT_FALSE(player.FireStateBehaviour(StateInfo("Lowered"), 0, 3u));
    EXPECT_EQ(2u, LogCapture::Count("Unknow Message ID: 3"));
    EXPECT_TRUE(player.FireStateMachineBehaviour((int)lowered, 0, (uint32_t)trelim::statemachine::kMessageStateMachineEnter));
    EXPECT_EQ("machine " + std::to_string((int32_t)lowered) + ";", TakeLog());

    // Without a controller the sender is disabled and nothing fires.
    playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(player.FireStateBehaviour(StateInfo("Lowered"), 0, trelim::statemachine::kMessageStateEnter));
    EXPECT_EQ("", TakeLog());
    playable->CleanupStateMachineBehaviours();
}

TEST_F(StateMachineBehaviourTest, TheControllerNodesScriptCallsRegisterInTheirOrderAndAreEachDeclared)
{
    const char* const members[] = {
        "InternalCreate", "GetAnimatorControllerInternal", "GetLayerCountInternal", "GetLayerNameInternal", "GetLayerIndexInternal",
        "GetLayerWeightInternal", "SetLayerWeightInternal", "GetCurrentAnimatorStateInfoInternal", "GetNextAnimatorStateInfoInternal",
        "GetAnimatorTransitionInfoInternal", "GetCurrentAnimatorClipInfoInternal", "GetNextAnimatorClipInfoInternal",
        "ResolveHashInternal", "IsInTransitionInternal", "GetParameterCountInternal", "GetParametersArrayInternal", "StringToHash",
        "CrossFadeInFixedTimeInternal", "CrossFadeInternal", "PlayInFixedTimeInternal", "PlayInternal", "HasStateInternal",
        "SetFloatString", "SetFloatID", "GetFloatString", "GetFloatID", "SetBoolString", "SetBoolID", "GetBoolString", "GetBoolID",
        "SetIntegerString", "SetIntegerID", "GetIntegerString", "GetIntegerID", "SetTriggerString", "SetTriggerID",
        "ResetTriggerString", "ResetTriggerID", "IsParameterControlledByCurveString", "IsParameterControlledByCurveID"};
    const std::vector<std::string> names = BindingTest::NamesRegisteredBy(&ExportAnimatorControllerPlayableBindings);
    ASSERT_EQ(sizeof(members) / sizeof(members[0]), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(std::string("OstraEngine.Experimental.Director.AnimatorControllerPlayable::") + members[i], names[i]) << i;
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(names[i])) << names[i];
    }
}
} // namespace
