#pragma once
// A small scene for transform tests: real game objects, transforms and rect transforms, plus two
// test components that record what the game objects receive (one only the script-visible
// messages, one also "OnTransformChanged", which makes its game object interested).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformSpace.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestObjectClass.h"

struct ReceivedMessage
{
    std::string object;
    std::string message;
    int mask;
    bool operator==(const ReceivedMessage& o) const { return object == o.object && message == o.message && mask == o.mask; }
};

inline std::ostream& operator<<(std::ostream& os, const ReceivedMessage& m)
{
    return os << m.object << ":" << m.message << ":0x" << std::hex << m.mask << std::dec;
}

inline std::vector<ReceivedMessage>& ReceivedMessages()
{
    static std::vector<ReceivedMessage> messages;
    return messages;
}

inline const char* MessageNameFromID(int id)
{
    for (MessageIdentifier* m : MessageIdentifier::GetRegisteredMessages())
        if (m->messageID == id)
            return m->messageName;
    return "?";
}

// Records the script-visible messages its game object receives.
class MessageRecorder : public Ostra::Component
{
public:
    MessageRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(MessageRecorder, Ostra::Component, 310, "TestMessageRecorder")

    static void Receive(Object* receiver, int messageID, MessageData& data)
    {
        MessageRecorder* self = static_cast<MessageRecorder*>(receiver);
        int mask = data.type == kMessageParameterInt ? data.GetInt() : 0;
        ReceivedMessages().push_back(ReceivedMessage{self->GetName(), MessageNameFromID(messageID), mask});
    }
    static bool CanHandle(Object*, int, MessageData&) { return false; }

    // Runs inside the game object's deactivation pass, while it is flagged as activating.
    void Deactivate(DeactivateOperation) override
    {
        if (s_OnDeactivate != nullptr)
            s_OnDeactivate(*this);
    }
    static void (*s_OnDeactivate)(MessageRecorder& recorder);
};
inline void (*MessageRecorder::s_OnDeactivate)(MessageRecorder& recorder) = nullptr;

// Also receives "OnTransformChanged".
class ChangeListener : public MessageRecorder
{
public:
    ChangeListener(MemLabelIdentifier label, ObjectCreationMode mode) : MessageRecorder(label, mode) {}
    static int GetClassIDStatic() { return 311; }
    static const char* GetClassStringStatic() { return "TestChangeListener"; }
    static Object* ProduceInstance(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ProduceObjectOfType<ChangeListener>(label, mode);
    }
    static void RegisterClass() { RegisterClassWithBase<ChangeListener, MessageRecorder>(); }
    int GetClassIDVirtualInternal() const override { return GetClassIDStatic(); }
};

// Stands in for the sprite renderer (class 212) in rect-transform tests.
class FakeSpriteRenderer : public Ostra::Component
{
public:
    FakeSpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(FakeSpriteRenderer, Ostra::Component, 212, "SpriteRenderer")
};

// Classes and message tables are set up once per process; every test destroys what it made.
// Every case registers the classes afresh and its tear-down takes them away again: other fixtures of the
// executable register stand-in classes under the same IDs.
inline void InitializeTransformTestEnvironment()
{
    Object::StaticInitialize();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    RegisterInitializeClassCallback(310, &MessageRecorder::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(311, &ChangeListener::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(212, &FakeSpriteRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    GameObject::RegisterAllMessagesHandler(310, &MessageRecorder::Receive, &MessageRecorder::CanHandle);
    GameObject::RegisterAllMessagesHandler(311, &MessageRecorder::Receive, &MessageRecorder::CanHandle);
    GameObject::RegisterMessageHandler(311, kTransformChanged, &MessageRecorder::Receive, kMessageParameterInt);
    GameObject::InitializeMessageHandlers();
}

class TransformSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTransformTestEnvironment();
        ReceivedMessages().clear();
        LogCapture::Messages().clear();
        RegisterLogToConsole(&LogCapture::Receive);
    }
    void TearDown() override
    {
        UnregisterLogToConsole(&LogCapture::Receive);
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        m_Objects.clear();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        MessageIdentifier::StaticDestroy();
    }

    // A game object with a transform (a rect transform when rect is set) and a recorder; with
    // interested set the recorder also takes "OnTransformChanged". parent may be null.
    Transform* Make(const char* name, Transform* parent = nullptr, bool interested = false, bool rect = false)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(rect ? 224 : 4, 0, kMemBaseObject, kCreateObjectDefault));
        Ostra::Component* recorder = static_cast<Ostra::Component*>(
            Object::Produce(interested ? 311 : 310, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        GameObject::AddComponentInternal(*go, *recorder);
        t->Reset();
        m_Objects.push_back(go);
        m_Objects.push_back(recorder);
        m_Objects.push_back(t);
        if (parent != nullptr)
        {
            t->GetParentPtrInternal() = parent;
            parent->GetChildrenInternal().push_back(ImmediatePtr<Transform>(t));
            // Joining an existing hierarchy goes through the normal re-parenting path.
            if (parent->GetHierarchyInternal() != nullptr)
            {
                parent->GetChildrenInternal().pop_back();
                t->GetParentPtrInternal() = nullptr;
                t->AwakeFromLoad(1);
                t->SetParent(parent, Transform::kLocalValuesStay);
            }
        }
        else
            t->AwakeFromLoad(1);
        ReceivedMessages().clear();
        return t;
    }

    // Forgets objects destroyed by the test itself.
    void Forget(Object* o)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == o)
            {
                m_Objects.erase(m_Objects.begin() + i);
                return;
            }
    }

    std::vector<Object*> m_Objects;
};

// Every record reachable from the transforms is threaded consistently and agrees with the
// object graph.
inline ::testing::AssertionResult HierarchyAgreesWithObjectGraph(Transform& anyNode)
{
    Transform& root = anyNode.GetRoot();
    TransformHierarchy* h = root.GetHierarchyInternal();
    if (h == nullptr || root.GetIndexInternal() != 0)
        return ::testing::AssertionFailure() << "root not at index 0";
    if (!TransformInternal::ValidateHierarchyThreads(*h))
        return ::testing::AssertionFailure() << "threads of the record are inconsistent";
    if (h->deepChildCount[0] != root.CountNodesDeep())
        return ::testing::AssertionFailure() << "node count differs from the object graph";
    std::vector<Transform*> stack(1, &root);
    int32_t expected = 0;
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->GetHierarchyInternal() != h || h->transform[t->GetIndexInternal()] != t)
            return ::testing::AssertionFailure() << t->GetName() << " not reachable through its node";
        if (t->GetIndexInternal() != expected)
            return ::testing::AssertionFailure() << t->GetName() << " out of pre-order";
        int32_t parentIndex = t->GetParent() != nullptr ? t->GetParent()->GetIndexInternal() : -1;
        if (h->parentIndex[t->GetIndexInternal()] != parentIndex)
            return ::testing::AssertionFailure() << t->GetName() << " has a wrong parent index";
        expected = h->nextIndex[expected];
        for (size_t i = t->GetChildrenCount(); i-- > 0;)
            stack.push_back(&t->GetChild(i));
    }
    return ::testing::AssertionSuccess();
}
