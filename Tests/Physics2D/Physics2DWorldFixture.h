/*
 * Each case gets a fresh 2D physics world: SetUp builds it, the helpers place objects in it, and
 * Steps advances the clock and runs the manager's fixed update. Messages sent to those objects
 * reach Record, which appends them to a shared log and then runs the case's own action, if one is
 * set. A case reads that log back directly or through CountReceived. The clock, the log and the
 * action are static and outlive a fixture, so SetUp resets them. TearDown destroys the objects
 * before the settings, the classes and the module they depend on.
 */
#pragma once
// The object world the 2D physics cases run in: game objects, transforms and the 2D physics classes
// registered, the module's manager and the world created as the player creates them, settings in
// their context slot, a clock the case drives, and the 2D messages each game object receives
// recorded in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace Physics2DTestWorld
{
// The first three functions return references, so a case sets the time by assigning to them. The
// rest are plain functions because the time services table holds bare function pointers.
struct Clock
{
    static double& Now()
    {
        static double now = 0.0;
        return now;
    }
    static double& Fixed()
    {
        static double fixedTime = 0.0;
        return fixedTime;
    }
    static float& Delta()
    {
        static float delta = 0.02f;
        return delta;
    }
    // Matches the 0.02 that Steps adds for each step; change both together.
    static float FixedDelta() { return 0.02f; }
    static double CurTime() { return Now(); }
    static double FixedTime() { return Fixed(); }
    static float DeltaTime() { return Delta(); }
};

// One 2D message as a game object received it.
struct Received
{
    std::string receiver;
    std::string message;
    std::string other; // the other collider's game object, for triggers and collisions
    // Filled for collision messages and turned to the receiver's side. A trigger leaves contacts
    // at 0.
    Vector2f normal;
    int contacts;
};

// Being inline, the function has one log shared by all sources that include this header.
inline std::vector<Received>& Messages()
{
    static std::vector<Received> messages;
    return messages;
}

// What a case's script would do on receiving a message (after it is recorded); null for nothing.
inline void (*&OnReceived())(const Received&, Ostra::Component& receiver)
{
    static void (*action)(const Received&, Ostra::Component&) = nullptr;
    return action;
}

// Registered for the Transform class, so the receiver is a component and the static casts hold.
inline void Record(Object* receiver, int messageID, MessageData& data)
{
    Received r{};
    GameObject* go = static_cast<Ostra::Component*>(receiver)->GetGameObjectPtr();
    r.receiver = go != nullptr ? go->GetName() : "";
    r.message = GameObject::GetMessageHandler().MessageIDToName(messageID);
    if (data.type == kMessageParameterCollision2D)
    {
        const Collision2D* c = static_cast<const Collision2D*>(data.GetPointer());
        // A flipped collision is told from the other side: the other object is then otherCollider
        // and the normal changes sign, so (0, 1) is recorded as (0, -1).
        const Collider2D* other = c->flipped ? c->otherCollider : c->collider;
        r.other = other->GetGameObjectPtr()->GetName();
        const float sign = c->flipped ? -1.0f : 1.0f;
        r.normal = Vector2f(c->normal.x * sign, c->normal.y * sign);
        r.contacts = c->contactCount;
    }
    else if (Collider2D* other = static_cast<Collider2D*>(data.GetPointer()))
        r.other = other->GetGameObjectPtr()->GetName();
    // The entry goes in before the action runs, and the action gets the local copy. An action that
    // causes further messages can therefore grow the log without leaving its own argument
    // dangling.
    Messages().push_back(r);
    if (OnReceived() != nullptr)
        OnReceived()(r, *static_cast<Ostra::Component*>(receiver));
}
} // namespace Physics2DTestWorld

class Physics2DWorldFixture : public ::testing::Test
{
protected:
    // The order matters: classes are registered before they are initialized, message handlers
    // before InitializeMessageHandlers, and the settings object is produced once its class exists.
    void SetUp() override
    {
        using namespace Physics2DTestWorld;
        Object::StaticInitialize();
        InitializeBatchDelete();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_Behaviour();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_NamedObject();
        RegisterPhysics2DClasses();
        Object::InitializeAllClasses();
        // The identifiers are set up only when the list is empty, so a later case in the same
        // process does not initialize them again.
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        InitializePhysics2DModule();
        Object::CallInitializeClass();
        const MessageIdentifier* recorded[] = {&kCollisionEnter2D, &kCollisionStay2D, &kCollisionExit2D,
                                               &kTriggerEnter2D,   &kTriggerStay2D,   &kTriggerExit2D};
        // Every game object has a transform: it hears what its game object is sent.
        for (const MessageIdentifier* message : recorded)
            GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), *message, &Record, message->parameterClassId);
        GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
        Clock::Now() = Clock::Fixed() = 0.0;
        Clock::Delta() = 0.02f;
        // Static, because the module is handed a pointer to the table, which must outlive this
        // function.
        static const Physics2DTimeServices services = {&Clock::FixedDelta, &Clock::CurTime, &Clock::FixedTime,
                                                       &Clock::DeltaTime};
        SetPhysics2DTimeServices(&services);
        m_Settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        // The slot is filled before AwakeFromLoad, so whatever that call runs can already find the
        // settings through the context.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, m_Settings);
        m_Settings->AwakeFromLoad(0);
        Messages().clear();
        OnReceived() = nullptr;
    }

    void TearDown() override
    {
        // Cleared first, so messages sent during destruction do not run the case's action.
        Physics2DTestWorld::OnReceived() = nullptr;
        // Newest first, so a child made after its parent goes before it. An object that is already
        // gone no longer resolves from its ID and is skipped. The test i-- > 0 also ends cleanly
        // at zero with an unsigned index.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroyObjectHighLevel(object, true);
        m_Objects.clear();
        // The slot is emptied before the settings are destroyed, so it does not hold a dangling
        // pointer.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetIsWorldPlaying(false);
        SetPhysics2DTimeServices(nullptr);
        Object::CleanupAllClasses();
        CleanupPhysics2DModule();
        CleanupBatchDelete();
        Object::StaticDestroy();
    }

    // Usable only between SetUp and TearDown, while the module is initialized.
    Physics2DManager& Manager() { return *GetPhysicsManager2D(); }

    // Remembers the new object for TearDown, so a case need not destroy it.
    GameObject& Make(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        Transform& t = *go.QueryComponent<Transform>();
        if (parent != nullptr)
            t.SetParent(parent, Transform::kLocalValuesStay);
        // Set after the parent, so parenting cannot shift the object away from the requested
        // position.
        t.SetPosition(position);
        return go;
    }

    // T supplies both the class to add and the type of the result, so the cast needs no run-time
    // check.
    template<class T>
    T* Add(GameObject& go)
    {
        std::string error;
        return static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, &error));
    }

    // A static box without a rigid body.
    BoxCollider2D* Ground(const char* name, const Vector3f& position, const Vector2f& size)
    {
        BoxCollider2D* box = Add<BoxCollider2D>(Make(name, position));
        box->SetSize(size);
        return box;
    }

    // A dynamic body with a box.
    Rigidbody2D* Body(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(0.4f, 0.4f))
    {
        GameObject& go = Make(name, position);
        // The body is added before the box, so it is already on the object when the collider
        // arrives.
        Rigidbody2D* body = Add<Rigidbody2D>(go);
        Add<BoxCollider2D>(go)->SetSize(size);
        return body;
    }

    // Time moves before each update, with the current time equal to the fixed time. Steps(50)
    // advances the clock by one second; Delta is left alone.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Physics2DTestWorld::Clock::Fixed() += 0.02;
            Physics2DTestWorld::Clock::Now() = Physics2DTestWorld::Clock::Fixed();
            Manager().FixedUpdate();
        }
    }

    // Both names must match exactly; the whole condition is the test of the conditional, which
    // adds 1 or 0.
    static size_t CountReceived(const std::string& receiver, const std::string& message)
    {
        size_t n = 0;
        for (const Physics2DTestWorld::Received& r : Physics2DTestWorld::Messages())
            n += r.receiver == receiver && r.message == message ? 1 : 0;
        return n;
    }

    // Owned by the fixture; the context slot only borrows it.
    Physics2DSettings* m_Settings = nullptr;
    // Instance IDs in creation order, kept instead of pointers because a case may destroy an
    // object itself.
    std::vector<int> m_Objects;
};
