// A controller node's state-machine behaviours: per-node clones beside the shared ones, and the
// script methods a state's messages reach, with the node's handle as the optional last argument;
// the parameter lists the behaviour callbacks are checked against; a behaviour taking an Animator's
// root motion (and its graph kept in the director's preparation pass); and the node's script calls
// against the engine assembly's declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Animation/ControllerWriter.h"
#include "Animation/WalkClip.h"
#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Director/DirectorBindings.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Support/LogCapture.h"

namespace
{
// The classes an Animator plays with, registered once per process before the runtime starts: each
// start runs their initialisers, the behaviour callbacks' validators among them, before a script
// class's methods are looked up.
void RegisterAnimatorClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Object::StaticInitialize();
    InitializeAnimationCore();
    RegisterClass_Motion();
    RegisterClass_AnimationClip();
    RegisterClass_Avatar();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_DirectorPlayer();
    RegisterClass_Animator();
    Object::InitializeAllClasses();
    // The module's interface stays uninstalled: the suite's other cases install stand-ins of their own.
    OstraEngine::Animation::InitializeGenericAnimationBindingCache();
}

const float kWalkStep = 0.1f;

void WalkFrameTimes(DirectorFrameTimes& times)
{
    times.deltaTime = kWalkStep;
    times.unscaledDeltaTime = kWalkStep;
    times.fixedDeltaTime = 0.02f;
    times.timeScale = 1.0f;
}

DelayedCallTimes gBehaviourWorldTimes = {0.0, 0.0, 0.0, 0};
void BehaviourWorldTimes(DelayedCallTimes& times)
{
    times = gBehaviourWorldTimes;
}

class StateMachineBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAnimatorClasses();
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        // The suite's runtime may have started before the animator classes were registered: their
        // wrappers' classes are looked up again, as a start after them finds them.
        if (GetMonoManager().ClassIDToScriptingClass(Animator::GetClassIDStatic()) == nullptr)
            GetMonoManager().RebuildClassIDToScriptingClass();
        ExportDirectorPlayerBindingsImpl();
        ExportPlayableStructsBindingsImpl();
        CreateDirectorManager();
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
    // The behaviours of `name`'s state on layer 0 are the controller's first `count`.
    static void GiveStateTheBehaviours(AnimatorController& controller, const char* name, uint32_t count)
    {
        StateMachineBehaviourVectorDescription& description =
            const_cast<StateMachineBehaviourVectorDescription&>(controller.GetStateMachineBehaviourVectorDescription());
        StateKey key;
        key.m_StateID = TestSupport::ControllerNameHash(name);
        key.m_LayerIndex = 0;
        StateRange range;
        range.m_StartIndex = 0;
        range.m_Count = count;
        description.m_StateMachineBehaviourRanges = {{key, range}};
        description.m_StateMachineBehaviourIndices.clear();
        for (uint32_t i = 0; i < count; ++i)
            description.m_StateMachineBehaviourIndices.push_back(i);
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

// A node freed without its Animator's clean-up (a script destroyed it, or the graph holding it)
// leaves no copy behind: each goes as a script's Destroy sends it, after the node is freed; the
// shared behaviour and the controller's own stay. The end of the game leaves a node's copies to the
// end of every object.
TEST_F(StateMachineBehaviourTest, TheCopiesOfANodeAScriptDestroyedGoAfterItIsFreed)
{
    DelayedCallManager* delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(delayed);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    gBehaviourWorldTimes = DelayedCallTimes{0.0, 0.0, 0.0, 1};
    SetDelayedCallTimeSource(&BehaviourWorldTimes);
    AnimatorControllerPlayable* nodes[2];
    int copies[2];
    for (int n = 0; n < 2; ++n)
    {
        nodes[n] = OSTRA_NEW(AnimatorControllerPlayable, kMemDirector)();
        nodes[n]->SetAnimatorController(m_Controller);
        nodes[n]->SetupStateMachineBehaviours(nullptr);
        copies[n] = nodes[n]->GetStateMachineBehaviours()[0].GetInstanceID();
        ASSERT_NE(m_Enter->GetInstanceID(), copies[n]);
    }
    nodes[0]->ScheduleForDestruction();
    GetDirectorManager().ExecuteStage(kDirectorStageUpdate);
    EXPECT_NE(nullptr, Object::IDToPointer(copies[0]));
    gBehaviourWorldTimes = DelayedCallTimes{0.1, 0.1, 0.1, 2};
    delayed->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(nullptr, Object::IDToPointer(copies[0]));
    EXPECT_EQ(m_Enter, Object::IDToPointer(m_Enter->GetInstanceID()));
    EXPECT_EQ(m_Shared, Object::IDToPointer(m_Shared->GetInstanceID()));
    GetDirectorManager().DestroyAll();
    EXPECT_EQ(0u, delayed->GetCallCount());
    Object* left = Object::IDToPointer(copies[1]);
    EXPECT_NE(nullptr, left);
    if (left != nullptr)
        DestroySingleObject(left);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    SetDelayedCallTimeSource(nullptr);
    DestroySingleObject(delayed);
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

// A callback is kept for its message only with one of its two parameter lists: the state messages
// (animator, state info, layer[, controller node]), the machine messages (animator, path[,
// controller node]); too few or too many parameters, or one of another type, and it is dropped.
TEST_F(StateMachineBehaviourTest, EachCallbackIsKeptOnlyWithOneOfItsParameterLists)
{
    const char* const methods[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                   "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
    struct Case
    {
        const char* behaviour;
        bool kept;
    };
    const Case cases[] = {{"ShortCallbacks", true}, {"LongCallbacks", true}, {"WrongCallbacks", false}};
    for (const Case& test : cases)
    {
        DavaVurudirov* behaviour = MakeBehaviour(test.behaviour);
        ASSERT_NE(nullptr, behaviour) << test.behaviour;
        for (int i = 0; i < 7; ++i)
        {
            const ScriptingMethodMono& method = behaviour->GetMethod(22 + i);
            EXPECT_EQ(test.kept, method.method != nullptr) << test.behaviour << " " << methods[i];
            if (method.method != nullptr)
            {
                EXPECT_STREQ(methods[i], mono_method_get_name(method.method)) << test.behaviour;
            }
        }
        DestroySingleObject(behaviour);
    }
}

// A behaviour on the playing state that implements OnStateMove takes the Animator's root motion,
// as an OnAnimatorMove script does: the character stays where the behaviour leaves it, frame after
// frame. One whose OnStateMove has a parameter list no validator accepts hears nothing, and the
// clip's motion (3 along x a second) moves the root.
TEST_F(StateMachineBehaviourTest, AnOnStateMoveBehaviourTakesTheRootMotion)
{
    SetDirectorTimeSource(&WalkFrameTimes);
    const bool wasPlaying = IsWorldPlaying();
    struct Case
    {
        const char* behaviour;
        float xPerFrame;
        const char* log;
    };
    const Case cases[] = {{"MoveTaker", 0.0f, "move Root;move Root;move Root;"}, {"MisdeclaredMoveTaker", 0.3f, ""}};
    // The same whether or not the stage may leave its preparation to the forward pass: a graph with
    // a behaviour is never taken, so the director's pass prepares it either way.
    const uint32_t leaveFrom = DirectorManager::s_LeavePreparationFromJobs;
    for (uint32_t mayLeave : {UINT32_MAX, 1u})
    for (const Case& test : cases)
    {
        DirectorManager::s_LeavePreparationFromJobs = mayLeave;
        AnimationClip* clip = TestWalk::MakeClip(true);
        ASSERT_NE(nullptr, clip->GetRuntimeAsset());
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Walker");
        TestSupport::FillStateController(*controller, {"Walk"}, {}, {PPtr<AnimationClip>(clip)});
        DavaVurudirov* taker = MakeBehaviour(test.behaviour);
        controller->SetBehaviours({PPtr<DavaVurudirov>(taker)});
        GiveStateTheBehaviours(*controller, "Walk", 1);

        GameObject& root = CreateGameObject("Root", "Transform", nullptr);
        GameObject& child = CreateGameObject("Child", "Transform", nullptr);
        child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
        root.QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
        std::string error;
        Animator* animator = static_cast<Animator*>(AddComponent(root, Animator::GetClassIDStatic(), nullptr, &error));
        ASSERT_NE(nullptr, animator) << error;
        animator->SetApplyRootMotion(true);
        animator->SetRuntimeAnimatorController(controller);
        ASSERT_TRUE(animator->IsInitialized()) << test.behaviour;
        // Played from here: the behaviour's copy for the Animator is made (with its class, since the
        // behaviour has no script asset) before a played world would miss the script.
        SetIsWorldPlaying(true);
        TakeLog();
        DirectorManager& director = GetDirectorManager();
        const uint32_t taken = director.GetStagesPreparedByPlayers();
        for (int k = 1; k <= 3; ++k)
        {
            director.OnAdvanceTime();
            director.ExecuteStage(kDirectorStagePreLateUpdate);
            director.ExecuteStage(kDirectorStagePreLateUpdatePostAnimation);
            EXPECT_NEAR(5 + test.xPerFrame * k, root.QueryComponent<Transform>()->GetPosition().x, 1e-4f) << test.behaviour << " " << k;
            EXPECT_NEAR(0.2f * k, child.QueryComponent<Transform>()->GetLocalPosition().y, 1e-4f) << test.behaviour << " " << k;
        }
        EXPECT_EQ(test.log, TakeLog()) << test.behaviour;
        EXPECT_EQ(taken, director.GetStagesPreparedByPlayers()) << test.behaviour;
        DirectorManager::s_LeavePreparationFromJobs = leaveFrom;

        SetIsWorldPlaying(wasPlaying);
        DestroyObjectHighLevel(&root);
        GetDirectorManager().DestroyPendingPlayables();
        DestroySingleObject(taker);
        DestroySingleObject(controller);
        DestroySingleObject(clip);
    }
    SetDirectorTimeSource(nullptr);
}

// An Animator's clip event reaches a script with what the Animator knew as it fired it: the state
// that plays the clip and the clip with its weight; no legacy state sends it.
TEST_F(StateMachineBehaviourTest, AnAnimatorsEventCarriesItsStateAndClip)
{
    // The script reads the state's name and the clip through the Animator's own calls.
    ExportAnimatorBindings();
    SetDirectorTimeSource(&WalkFrameTimes);
    const bool wasPlaying = IsWorldPlaying();
    AnimationClip* clip = TestWalk::MakeClip(false);
    ASSERT_NE(nullptr, clip->GetRuntimeAsset());
    AnimationEvent step = clip->GetEvents()[0];
    step.time = 0.15f;
    clip->SetRuntimeEvents({step});
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    controller->SetName("Walker");
    TestSupport::FillStateController(*controller, {"Walk"}, {}, {PPtr<AnimationClip>(clip)});

    GameObject& root = CreateGameObject("Root", "Transform", nullptr);
    GameObject& child = CreateGameObject("Child", "Transform", nullptr);
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    MonoClass* klass = MonoTest::GameClass("Game.Behaviours", "AnimatorEventReader");
    ASSERT_NE(nullptr, klass);
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->InitializeAndRegisterScript(klass);
    std::string error;
    DavaVurudirov* reader = static_cast<DavaVurudirov*>(
        AddComponent(root, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    ASSERT_NE(nullptr, reader) << error;
    reader->SetScript(PPtr<MonoScript>(script), reader->GetInstance());
    Animator* animator = static_cast<Animator*>(AddComponent(root, Animator::GetClassIDStatic(), nullptr, &error));
    ASSERT_NE(nullptr, animator) << error;
    animator->SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator->IsInitialized());
    SetIsWorldPlaying(true);
    TakeLog();
    DirectorManager& director = GetDirectorManager();
    std::string log;
    for (int k = 1; k <= 3; ++k)
    {
        director.OnAdvanceTime();
        director.ExecuteStage(kDirectorStagePreLateUpdate);
        director.ExecuteStage(kDirectorStagePreLateUpdatePostAnimation);
        log += std::to_string(k) + ":" + TakeLog();
    }
    EXPECT_EQ("1:2:step animator True legacy False sender none state Walk True length 1.00 clip Walk weight 1.00;3:", log);

    SetIsWorldPlaying(wasPlaying);
    DestroyObjectHighLevel(&root);
    GetDirectorManager().DestroyPendingPlayables();
    DestroySingleObject(controller);
    DestroySingleObject(clip);
    DestroySingleObject(script);
    SetDirectorTimeSource(nullptr);
}

namespace
{
// "Idle" goes through the entry of the sub-machine "Sub" to "Inner" while "Go" is set, and back
// through its exit while it is not; neither state has a motion. The stored switch says the machine
// may be prepared on worker threads.
void FillSubMachineController(AnimatorController& controller)
{
    using namespace trelim;
    using namespace trelim::animation;
    memory::ChainedAllocator& allocator = controller.ResetAllocator();
    AnimatorController::TOSMap names;
    const char* parameter = "Go";
    const uint32_t type = kValueBool;
    ValueArrayConstant* layout = TestSupport::CreateParameterLayout(&parameter, &type, 1, allocator, names);
    ValueArray* defaults = CreateValueArray(layout, allocator);
    const uint32_t go = TestSupport::ControllerNameHash("Go");
    const char* const stateNames[] = {"Idle", "Inner"};
    statemachine::StateConstant* states[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        const uint32_t id = TestSupport::ControllerNameHash(stateNames[i]);
        names[id] = stateNames[i];
        BlendTreeConstant* tree = CreateBlendTreeConstant(kBlendNoClip, allocator);
        statemachine::ConditionConstant* condition =
            statemachine::CreateConditionConstant(i == 0 ? statemachine::kConditionModeIf : statemachine::kConditionModeIfNot, go, 0.0f, allocator);
        // Into the entry selector from "Idle", into the exit selector from "Inner".
        statemachine::TransitionConstant* leaving = statemachine::CreateTransitionConstant(
            &condition, 1, statemachine::kSelectorStateEncoding + i, 0.0f, 0.0f, 0.0f, false, true, statemachine::kInterruptionNone, false,
            false, id + 1, id + 1, 0, allocator);
        states[i] = statemachine::CreateStateConstant(&leaving, 1, 1.0f, 0, true, true, false, 0, 0.0f, 0, &tree, 1, id, id, id, 0, true,
                                                      allocator);
    }
    const uint32_t sub = TestSupport::ControllerNameHash("Sub");
    names[sub] = "Sub";
    statemachine::SelectorStateConstant* selectors[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        statemachine::SelectorTransitionConstant* route = statemachine::CreateSelectorTransitionConstant(nullptr, 0, i == 0 ? 1u : 0u, allocator);
        selectors[i] = statemachine::CreateSelectorStateConstant(&route, 1, sub, i == 0, allocator);
    }
    statemachine::StateMachineConstant* machine = statemachine::CreateStateMachineConstant(states, 2, 0, nullptr, 0, selectors, 2, 1, allocator);
    LayerConstant* layer = CreateLayerConstant(0, 0, allocator);
    ControllerConstant* constant = CreateControllerConstant(1, &layer, 1, &machine, layout, defaults, 0, allocator);
    controller.SetAsset(constant, 4096, names, {});
}

void SetStaticField(MonoClass* klass, const char* name, MonoObject* value)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    ASSERT_NE(nullptr, field) << name;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), field, value);
}

void SetStaticInt(MonoClass* klass, const char* name, int value)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    ASSERT_NE(nullptr, field) << name;
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
}
} // namespace

// A sub-machine's entry message runs inside the controller node's update, during the director's
// preparation: the behaviour is given its Animator, on the main thread even where the stored
// controller says the machine may run on workers, and whatever it does to the Animator (a rebind,
// deactivating it, destroying it at once, another controller or avatar) leaves the update walking
// only what is still alive (the sanitized build sees any other read); destroying at once is refused
// with the engine's message. Later frames play on.
TEST_F(StateMachineBehaviourTest, ASubMachinesMessagesRunOnTheMainThreadAndMayRebindTheAnimator)
{
    SetDirectorTimeSource(&WalkFrameTimes);
    const bool wasPlaying = IsWorldPlaying();
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Behaviour jobs", "Behaviour worker", 2);
    // The behaviour calls the Animator's own script calls.
    ExportAnimatorBindings();
    MonoClass* scripter = MonoTest::GameClass("Game.Behaviours", "MachineScripter");
    ASSERT_NE(nullptr, scripter);
    {
        ScriptingInvocation mark(scripter, "MarkMainThread");
        MonoException* exception = nullptr;
        mark.Invoke(&exception);
        ASSERT_EQ(nullptr, exception);
    }
    const char* const actions[] = {"nothing", "a rebind", "deactivating", "destroying it at once", "another controller", "another avatar"};
    for (int action = 0; action < 6; ++action)
    {
        SCOPED_TRACE(actions[action]);
        LogCapture log;
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        controller->SetName("Machines");
        FillSubMachineController(*controller);
        ASSERT_TRUE(controller->HasMultiThreadedStateMachine());
        DavaVurudirov* behaviour = MakeBehaviour("MachineScripter");
        controller->SetBehaviours({PPtr<DavaVurudirov>(behaviour)});
        GiveStateTheBehaviours(*controller, "Sub", 1);
        AnimatorController* other = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        other->SetName("Other");
        TestSupport::FillStateController(*other, {"A", "B", "C"}, {"Go"}, {}, {}, {}, {}, {}, 3);
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetStaticInt(scripter, "action", action);
        SetStaticField(scripter, "otherController", Scripting::ScriptingWrapperFor(other));
        SetStaticField(scripter, "otherAvatar", Scripting::ScriptingWrapperFor(avatar));

        GameObject& root = CreateGameObject("Walker", "Transform", nullptr);
        const int rootID = root.GetInstanceID();
        std::string error;
        Animator* animator = static_cast<Animator*>(AddComponent(root, Animator::GetClassIDStatic(), nullptr, &error));
        ASSERT_NE(nullptr, animator) << error;
        const int animatorID = animator->GetInstanceID();
        animator->SetRuntimeAnimatorController(controller);
        ASSERT_TRUE(animator->IsInitialized());
        SetIsWorldPlaying(true);
        TakeLog();
        DirectorManager& director = GetDirectorManager();
        const auto frame = [&] {
            director.OnAdvanceTime();
            for (DirectorStage stage : {kDirectorStageUpdate, kDirectorStagePreLateUpdate, kDirectorStagePreLateUpdatePostAnimation})
                director.ExecuteStage(stage);
        };
        frame();
        animator->SetBool(TestSupport::ControllerNameHash("Go"), true);
        frame();
        EXPECT_EQ("machine enter Walker;", TakeLog());
        EXPECT_EQ(action == 3 ? 1u : 0u, LogCapture::Count("Destroying components immediately is not permitted"));
        for (int k = 0; k < 3; ++k)
            frame();
        // Left alone, the machine leaves through the exit; the others play on as they now are.
        if (Animator* alive = static_cast<Animator*>(Object::IDToPointer(animatorID)))
            alive->SetBool(TestSupport::ControllerNameHash("Go"), false);
        frame();
        frame();
        if (action == 0)
        {
            EXPECT_EQ("machine exit;", TakeLog());
        }
        TakeLog();
        SetIsWorldPlaying(wasPlaying);
        if (Object* gone = Object::IDToPointer(rootID))
            DestroyObjectHighLevel(gone);
        GetDirectorManager().DestroyPendingPlayables();
        DestroySingleObject(behaviour);
        DestroySingleObject(controller);
        DestroySingleObject(other);
        DestroySingleObject(avatar);
    }
    if (ownQueue)
        DestroyJobQueue();
    SetDirectorTimeSource(nullptr);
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
// The animation module's internal-call step, in the order scripts rely on: each export function's
// names in its table's order, then the clips' base-class calls; every name is declared by the engine
// assembly as an internal call.
TEST_F(StateMachineBehaviourTest, TheAnimationModulesScriptCallsRegisterInTheModulesOrderAndAreEachDeclared)
{
    struct Group
    {
        const char* prefix;
        const char* members;
    };
    const Group groups[] = {
        {"RuntimeAnimatorController", "get_animationClips"},
        {"AnimatorClipInfo", "ClipInstanceToScriptingObject"},
        {"Animator",
         "get_isOptimizable get_isHuman get_hasRootMotion get_isRootPositionOrRotationControlledByCurves get_humanScale "
         "get_isInitialized INTERNAL_get_deltaPosition INTERNAL_get_deltaRotation INTERNAL_get_velocity INTERNAL_get_angularVelocity "
         "INTERNAL_get_rootPosition INTERNAL_set_rootPosition INTERNAL_get_rootRotation INTERNAL_set_rootRotation get_applyRootMotion "
         "set_applyRootMotion get_linearVelocityBlending set_linearVelocityBlending get_updateMode set_updateMode "
         "get_hasTransformHierarchy get_allowConstantClipSamplingOptimization set_allowConstantClipSamplingOptimization "
         "get_gravityWeight INTERNAL_CALL_GetBodyPositionInternal INTERNAL_CALL_SetBodyPositionInternal "
         "INTERNAL_CALL_GetBodyRotationInternal INTERNAL_CALL_SetBodyRotationInternal INTERNAL_CALL_GetIKPositionInternal "
         "INTERNAL_CALL_SetIKPositionInternal INTERNAL_CALL_GetIKRotationInternal INTERNAL_CALL_SetIKRotationInternal "
         "GetIKPositionWeightInternal SetIKPositionWeightInternal GetIKRotationWeightInternal SetIKRotationWeightInternal "
         "INTERNAL_CALL_GetIKHintPositionInternal INTERNAL_CALL_SetIKHintPositionInternal GetHintWeightPositionInternal "
         "SetIKHintPositionWeightInternal INTERNAL_CALL_SetLookAtPositionInternal SetLookAtWeightInternal "
         "INTERNAL_CALL_SetBoneLocalRotationInternal GetBehaviour GetBehaviours get_stabilizeFeet set_stabilizeFeet get_layerCount "
         "GetLayerName GetLayerIndex GetLayerWeight SetLayerWeight GetCurrentAnimatorStateInfo GetNextAnimatorStateInfo "
         "GetAnimatorTransitionInfo GetCurrentAnimatorClipInfo GetNextAnimatorClipInfo IsInTransition get_parameters "
         "get_parameterCount get_feetPivotActive set_feetPivotActive get_pivotWeight INTERNAL_get_pivotPosition "
         "INTERNAL_CALL_MatchTarget InterruptMatchTarget get_isMatchingTarget get_speed set_speed CrossFadeInFixedTime CrossFade "
         "PlayInFixedTime Play SetTarget INTERNAL_get_targetPosition INTERNAL_get_targetRotation IsControlled IsBoneTransform "
         "get_avatarRoot GetBoneTransform get_cullingMode set_cullingMode StartPlayback StopPlayback get_playbackTime "
         "set_playbackTime StartRecording StopRecording get_recorderStartTime set_recorderStartTime get_recorderStopTime "
         "set_recorderStopTime get_recorderMode get_runtimeAnimatorController set_runtimeAnimatorController HasState StringToHash "
         "get_avatar set_avatar GetStats CheckIfInIKPassInternal SetFloatString SetFloatID GetFloatString GetFloatID SetBoolString "
         "SetBoolID GetBoolString GetBoolID SetIntegerString SetIntegerID GetIntegerString GetIntegerID SetTriggerString "
         "SetTriggerID ResetTriggerString ResetTriggerID IsParameterControlledByCurveString IsParameterControlledByCurveID "
         "SetFloatStringDamp SetFloatIDDamp get_layersAffectMassCenter set_layersAffectMassCenter get_leftFeetBottomHeight "
         "get_rightFeetBottomHeight Update Rebind ApplyBuiltinRootMotion ResolveHash get_logWarnings set_logWarnings "
         "get_fireEvents set_fireEvents"},
        {"AnimatorUtility", "OptimizeTransformHierarchy DeoptimizeTransformHierarchy"},
        {"AnimationClip",
         "SampleAnimation Internal_CreateAnimationClip get_length get_startTime get_stopTime get_frameRate set_frameRate SetCurve "
         "INTERNAL_CALL_EnsureQuaternionContinuity INTERNAL_CALL_ClearCurves get_wrapMode set_wrapMode INTERNAL_get_localBounds "
         "INTERNAL_set_localBounds get_legacy set_legacy get_humanMotion AddEventInternal SetEventsInternal GetEventsInternal"},
        {"Animation",
         "get_clip set_clip get_playAutomatically set_playAutomatically get_wrapMode set_wrapMode INTERNAL_CALL_Stop "
         "Internal_StopByName Internal_RewindByName INTERNAL_CALL_Rewind INTERNAL_CALL_Sample get_isPlaying IsPlaying Play CrossFade "
         "Blend CrossFadeQueued PlayQueued AddClip RemoveClip GetClipCount RemoveClip2 PlayDefaultAnimation INTERNAL_CALL_SyncLayer "
         "GetState GetStateAtIndex GetStateCount get_animatePhysics set_animatePhysics get_animateOnlyIfVisible "
         "set_animateOnlyIfVisible get_cullingType set_cullingType INTERNAL_get_localBounds INTERNAL_set_localBounds"},
        {"AnimationState",
         "get_enabled set_enabled get_weight set_weight get_wrapMode set_wrapMode get_time set_time get_normalizedTime "
         "set_normalizedTime get_speed set_speed get_normalizedSpeed set_normalizedSpeed get_length get_layer set_layer get_clip "
         "AddMixingTransform RemoveMixingTransform get_name set_name get_blendMode set_blendMode"},
        {"AvatarBuilder", "INTERNAL_CALL_BuildHumanAvatarMono BuildGenericAvatar"},
        {"Avatar",
         "get_isValid get_isHuman SetMuscleMinMax SetParameter GetAxisLength INTERNAL_CALL_GetPreRotation "
         "INTERNAL_CALL_GetPostRotation INTERNAL_CALL_GetZYPostQ INTERNAL_CALL_GetZYRoll INTERNAL_CALL_GetLimitSign"},
        {"HumanTrait",
         "get_MuscleCount get_MuscleName get_BoneCount get_BoneName MuscleFromBone BoneFromMuscle RequiredBone "
         "get_RequiredBoneCount HasCollider GetMuscleDefaultMin GetMuscleDefaultMax GetParentBone"},
        {"AnimatorOverrideController",
         "Internal_CreateAnimationSet get_runtimeAnimatorController set_runtimeAnimatorController Internal_GetClipByName "
         "Internal_SetClipByName Internal_GetClip Internal_SetClip Internal_SetDirty GetOriginalClips GetOverrideClips"},
        {"Experimental.Director.AnimationMixerPlayable", "InternalCreate"},
        {"Experimental.Director.AnimationLayerMixerPlayable", "InternalCreate"},
        {"Experimental.Director.AnimationClipPlayable",
         "InternalCreate GetAnimationClip GetSpeed SetSpeed GetApplyFootIK SetApplyFootIK GetRemoveStartOffset SetRemoveStartOffset"},
        {"Experimental.Director.AnimatorControllerPlayable",
         "InternalCreate GetAnimatorControllerInternal GetLayerCountInternal GetLayerNameInternal GetLayerIndexInternal "
         "GetLayerWeightInternal SetLayerWeightInternal GetCurrentAnimatorStateInfoInternal GetNextAnimatorStateInfoInternal "
         "GetAnimatorTransitionInfoInternal GetCurrentAnimatorClipInfoInternal GetNextAnimatorClipInfoInternal ResolveHashInternal "
         "IsInTransitionInternal GetParameterCountInternal GetParametersArrayInternal StringToHash CrossFadeInFixedTimeInternal "
         "CrossFadeInternal PlayInFixedTimeInternal PlayInternal HasStateInternal SetFloatString SetFloatID GetFloatString "
         "GetFloatID SetBoolString SetBoolID GetBoolString GetBoolID SetIntegerString SetIntegerID GetIntegerString GetIntegerID "
         "SetTriggerString SetTriggerID ResetTriggerString ResetTriggerID IsParameterControlledByCurveString "
         "IsParameterControlledByCurveID"},
        {"HumanPoseHandler", "Dispose Internal_HumanPoseHandler INTERNAL_CALL_Internal_GetHumanPose INTERNAL_CALL_Internal_SetHumanPose"},
        {"Motion",
         "get_averageDuration get_averageAngularSpeed INTERNAL_get_averageSpeed get_apparentSpeed get_isLooping get_legacy "
         "get_isHumanMotion ValidateIfRetargetable get_isAnimatorMotion"},
    };
    std::vector<std::string> expected;
    for (const Group& group : groups)
    {
        const std::string members = group.members;
        for (size_t at = 0; at < members.size();)
        {
            const size_t end = std::min(members.find(' ', at), members.size());
            expected.push_back(std::string("OstraEngine.") + group.prefix + "::" + members.substr(at, end - at));
            at = end + 1;
        }
    }
    // The module's own 304, then the nine of the clips' base class.
    ASSERT_EQ(304u + 9u, expected.size());
    const std::vector<std::string> names = BindingTest::NamesRegisteredBy(&ExportAnimationModuleBindings);
    ASSERT_EQ(expected.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(expected[i], names[i]) << i;
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(names[i])) << names[i];
    }
}
} // namespace
