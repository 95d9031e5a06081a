/*
 * Runs the 3D physics module for a test without the rest of the engine. SetUp registers classes
 * and message handlers, installs clock functions that read TestTimes and puts a new PhysicsManager
 * into its context slot. Tests then build objects with Make, advance them with Steps and read what
 * MessageProbe logged. The log, the probe's hooks and the times are statics that outlive a test,
 * so SetUp resets them first. TearDown goes backwards: objects, then the manager, then the
 * classes.
 */
#pragma once
// The 3D physics suites' world: the object classes and the physics module's registered, a physics
// manager in its slot over the kit's scene, times the test sets, and game objects made of class names.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Support/LogCapture.h"
#include "Support/TestObjectClass.h"

namespace physicstest
{
// A native stand-in for a script: it notes the messages its game object receives.
class MessageProbe : public Ostra::Component
{
public:
    OSTRA_TEST_OBJECT_CLASS(MessageProbe, Ostra::Component, 67, "MessageProbe")
    MessageProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    // One mask shared by the probes, chosen by the test and put back to 0 by SetUp.
    int32_t CalculateSupportedMessages() override { return s_Supported; }

    // Holds copies as text and numbers, because the objects and the message data may be gone when
    // the test reads the log.
    struct Received
    {
        std::string receiver;
        std::string message;
        // The other side's game object, or empty when the message names none.
        std::string argument;
        size_t contacts;
        float normalY;
    };
    static std::vector<Received>& Log()
    {
        static std::vector<Received> log;
        return log;
    }
    static int32_t s_Supported;
    // Run inside the collision handler (null: nothing).
    static void (*s_OnCollision)(MessageProbe& probe);

    static void OnTrigger(Object* receiver, int id, MessageData& data)
    {
        MessageProbe* probe = static_cast<MessageProbe*>(receiver);
        Collider* other = static_cast<Collider*>(data.GetPointer());
        Log().push_back({probe->GetGameObjectPtr()->GetName(), Name(id), other != nullptr ? other->GetGameObjectPtr()->GetName() : "", 0, 0});
    }
    static void OnCollision(Object* receiver, int id, MessageData& data)
    {
        MessageProbe* probe = static_cast<MessageProbe*>(receiver);
        Collision* c = static_cast<Collision*>(data.GetPointer());
        // Both sides are handed Collision data that says whose view it is: with perspective 0 the
        // receiver is collider0, so the other one is collider1.
        Collider* other = c->perspective == 0 ? c->collider1 : c->collider0;
        // The normal is stored from collider0's view. For the other side the sign is turned, so a
        // stored y of 1 is noted as -1; without contacts it is 0.
        float normal = c->contacts.empty() ? 0.0f : c->contacts[0].normal.y * (c->perspective == 0 ? 1.0f : -1.0f);
        Log().push_back({probe->GetGameObjectPtr()->GetName(), Name(id), other->GetGameObjectPtr()->GetName(), c->contacts.size(), normal});
        // The entry is logged before the hook runs, so a hook that changes or destroys objects
        // does not lose it.
        if (s_OnCollision != nullptr)
            s_OnCollision(*probe);
    }
    // Run inside the controller-hit handler (null: nothing).
    static void (*s_OnControllerHit)(MessageProbe& probe);
    static void OnControllerHit(Object* receiver, int id, MessageData&)
    {
        MessageProbe* probe = static_cast<MessageProbe*>(receiver);
        Log().push_back({probe->GetGameObjectPtr()->GetName(), Name(id), "", 0, 0});
        if (s_OnControllerHit != nullptr)
            s_OnControllerHit(*probe);
    }
    static std::string Name(int id)
    {
        // An ID that has no identifier gives an empty name rather than a failure.
        const MessageHandler* handler = GameObject::GetMessageHandlerPtr();
        const MessageIdentifier* m = handler != nullptr ? handler->MessageIDToMessageIdentifier(id) : nullptr;
        return m != nullptr ? m->messageName : "";
    }
    static size_t Count(const std::string& receiver, const std::string& message)
    {
        size_t n = 0;
        for (const Received& r : Log())
            n += r.receiver == receiver && r.message == message ? 1 : 0;
        return n;
    }
};

// The clock the module sees. The functions returning references are what a test writes through;
// those returning values have the signatures PhysicsTimeServices takes.
struct TestTimes
{
    static float& Fixed()
    {
        static float v = 0.02f;
        return v;
    }
    static double& FixedTime()
    {
        static double v = 0;
        return v;
    }
    // Steps does not advance this one, so a test that needs frame time sets it itself.
    static double& FrameTime()
    {
        static double v = 0;
        return v;
    }
    static float FixedDelta() { return Fixed(); }
    static double FixedClock() { return FixedTime(); }
    static double FrameClock() { return FrameTime(); }
    // Not derived from Fixed: it stays 0 until a test writes it.
    static float& Inverse()
    {
        static float v = 0.0f;
        return v;
    }
    static float InverseDelta() { return Inverse(); }
};

class PhysicsWorldTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        MessageProbe::Log().clear();
        MessageProbe::s_Supported = 0;
        MessageProbe::s_OnCollision = nullptr;
        MessageProbe::s_OnControllerHit = nullptr;
        TestTimes::Fixed() = 0.02f;
        TestTimes::FixedTime() = TestTimes::FrameTime() = 0;
        TestTimes::Inverse() = 0.0f;
        // The log's set of messages shown once.
        static bool s_Runtime = false;
        // The initialisations run once per process, while the rest of SetUp runs for each test.
        if (!s_Runtime)
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        s_Runtime = true;
        ClearRepeatingLogMessageState();
        Object::StaticInitialize();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_NamedObject();
        RegisterPhysicsClasses();
        RegisterClass_Mesh();
        RegisterClass_Renderer();
        RegisterClass_SkinnedMeshRenderer();
        MessageProbe::RegisterClass();
        RegisterMoreClasses();
        // Initialises what is registered so far, which is why the suite's own classes are added
        // just before it.
        Object::InitializeAllClasses();
        // The identifiers can still be there from an earlier test, and they must not be registered
        // twice.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // The last argument names the type of the message's data. The casts in the probe's
        // handlers rely on it: a Collider for triggers, a Collision for contacts.
        for (const MessageIdentifier* m : {&kEnterTrigger, &kExitTrigger, &kStayTrigger})
            GameObject::RegisterMessageHandler(MessageProbe::GetClassIDStatic(), *m, &MessageProbe::OnTrigger, Collider::GetClassIDStatic());
        for (const MessageIdentifier* m : {&kEnterContact, &kExitContact, &kStayContact})
            GameObject::RegisterMessageHandler(MessageProbe::GetClassIDStatic(), *m, &MessageProbe::OnCollision, kMessageParameterCollision);
        GameObject::RegisterMessageHandler(MessageProbe::GetClassIDStatic(), kControllerColliderHit, &MessageProbe::OnControllerHit, 100003);
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
        // Static because the module is handed its address, which has to stay valid until TearDown
        // passes null.
        static const PhysicsTimeServices times = {&TestTimes::FixedDelta, &TestTimes::FixedClock, &TestTimes::FrameClock, &TestTimes::InverseDelta};
        SetPhysicsTimeServices(&times);
        m_Manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        // The slot is filled before AwakeFromLoad, so code reached from there finds the manager in
        // the context.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, m_Manager);
        m_Manager->AwakeFromLoad(0);
    }
    void TearDown() override
    {
        // Newest first, so later objects go before those they were built upon. Looking up the ID
        // skips what a test has destroyed already.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* o = Object::IDToPointer(m_Objects[i]))
                DestroyObjectHighLevel(o, true);
        m_Objects.clear();
        // The manager cleans up after the objects are gone and while it still sits in its slot.
        m_Manager->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        DestroySingleObject(m_Manager);
        SetPhysicsTimeServices(nullptr);
        SetIsWorldPlaying(false);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }

    // Suites over the physics classes register theirs here.
    virtual void RegisterMoreClasses() {}

    // A game object of the named components (null ends the list), at a position.
    GameObject& Make(const char* name, const Vector3f& position, const char* first, ...)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        Transform& t = *static_cast<Transform*>(go.QueryComponentTransform());
        // Placed before the components are added, so bodies and shapes start out at the position
        // instead of being moved there.
        t.SetPosition(position);
        va_list list;
        // A variadic call carries no count, so leaving out the closing null would read past the
        // arguments.
        va_start(list, first);
        for (const char* c = first; c != nullptr; c = va_arg(list, const char*))
            AddComponent(go, c, nullptr);
        va_end(list);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
    {
        // The null ends Make's own list at once; the components then come from the braces.
        GameObject& go = Make(name, position, nullptr);
        for (const char* c : components)
            AddComponent(go, c, nullptr);
        return go;
    }
    template<class T>
    static T& Get(GameObject& go)
    {
        // The result is dereferenced unchecked, so the component has to be there.
        return *static_cast<T*>(go.QueryComponentImplementation(T::GetClassIDStatic()));
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.QueryComponentTransform()); }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Manager->FixedUpdate();
            // The clock moves after the update: three steps of 0.02 run at 0, 0.02 and 0.04.
            TestTimes::FixedTime() += TestTimes::Fixed();
        }
    }
    // The ground: a static box 8 x 0.2 x 4 with its top at y 0.
    GameObject& Ground(const char* name = "Ground")
    {
        GameObject& g = Make(name, Vector3f(0, -0.1f, 0), "BoxCollider", nullptr);
        Get<BoxCollider>(g).SetSize(Vector3f(8, 0.2f, 4));
        return g;
    }

    PhysicsManager* m_Manager = nullptr;
    // IDs instead of pointers, since a test may destroy an object itself.
    std::vector<int> m_Objects;
};
} // namespace physicstest
