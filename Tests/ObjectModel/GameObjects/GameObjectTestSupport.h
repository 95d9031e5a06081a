/*
 * Object::Produce yields recording doubles for the class ids that SetUp maps to them. What happens
 * to a double goes into one shared Events list and log text goes into LoggedErrors, both emptied
 * at each SetUp. Hierarchy questions reach the FakeTransform links through a function table that
 * SetUp installs and TearDown removes. Order matters at both ends: classes and message identifiers
 * come up before the handlers are built, and live objects are deleted before the classes they
 * belong to are cleaned up.
 */
#pragma once
// Test doubles for game-object and message tests: component classes registered under real class
// IDs (so names and derivation match the class table), a transform double that keeps its parent
// and children, a log capture, and a fixture that brings the class registry and message handler
// up and tears everything down again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Support/LiveObjects.h"
#include "ObjectModel/ObjectTestSupport.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

namespace GameObjectTests
{
// Everything the doubles observe, in order: "<label>:<event>".
inline std::vector<std::string>& Events()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header shares the list.
    static std::vector<std::string> events;
    return events;
}

// Holds any captured line, not just errors, because CaptureLog ignores the arguments that come
// with the text.
inline std::vector<std::string>& LoggedErrors()
{
    static std::vector<std::string> messages;
    return messages;
}

// Counts lines, not occurrences: a line that contains the part twice adds one, and an empty part
// matches every line.
inline size_t CountLogged(const std::string& part)
{
    size_t n = 0;
    for (const std::string& m : LoggedErrors())
        if (m.find(part) != std::string::npos)
            ++n;
    return n;
}

// Strips newlines at the end only, so "a\nb\n\n" is stored as "a\nb" and expected texts need no
// trailing newline.
inline void CaptureLog(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
{
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    LoggedErrors().push_back(line);
}

// BaseName is the C++ base and RegisteredBase is the parent the class registry sees. They differ
// where a double inherits Probe for its recording while its class sits directly under Component,
// as FakeTransform does.
#define GAMEOBJECT_TEST_CLASS(ClassName, BaseName, RegisteredBase, id, name)                                  \
public:                                                                                                        \
    typedef BaseName Super;                                                                                    \
    ClassName(MemLabelIdentifier label, ObjectCreationMode mode) : BaseName(label, mode) {}                    \
    OSTRA_TEST_OBJECT_CLASS(ClassName, RegisteredBase, id, name)

// A component that records what happens to it.
class Probe : public Ostra::Component
{
    GAMEOBJECT_TEST_CLASS(Probe, Ostra::Component, Ostra::Component, 33, "MeshFilter")

    std::string label;
    // Returned as is by CalculateSupportedMessages, so a test sets it to choose what the component
    // claims to support.
    int32_t supported = 0;
    // Stays -1 until SupportedMessagesDidChange is called, which tells "never notified" apart from
    // a change to 0.
    int32_t lastSupportedChange = -1;
    // Run from inside AwakeFromLoad / Deactivate when set.
    void (*onAwake)(Probe& self) = nullptr;
    void (*onDeactivate)(Probe& self) = nullptr;

    void Record(const std::string& event) { Events().push_back(label + ":" + event); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        // Recorded before the hook runs, so events caused by the hook follow this one. The mode is
        // appended as a number, so mode 3 would give "awake3".
        Record("awake" + std::to_string(mode));
        if (onAwake != nullptr)
            onAwake(*this);
    }
    void Deactivate(DeactivateOperation operation) override
    {
        // The same order as in AwakeFromLoad: the event first, then whatever the hook does.
        Record("deactivate" + std::to_string(operation));
        if (onDeactivate != nullptr)
            onDeactivate(*this);
    }
    int32_t CalculateSupportedMessages() override { return supported; }
    void SupportedMessagesDidChange(int32_t value) override { lastSupportedChange = value; }
    void WillDestroyComponent() override { Record("willDestroy"); }

    // Message callback used for every registration in the tests.
    static void OnMessage(Object* receiver, int messageID, MessageData& data)
    {
        // The cast holds for the classes in RegisterHandlers because their doubles all derive from
        // Probe.
        Probe* probe = static_cast<Probe*>(receiver);
        probe->Record(std::string("msg:") + GameObject::GetMessageHandler().MessageIDToName(messageID));
        if (probe->onMessage != nullptr)
            probe->onMessage(*probe, data);
    }
    void (*onMessage)(Probe& self, MessageData& data) = nullptr;
};

// The links are plain pointers without ownership; the fixture deletes the objects. localValue
// stands in for local transform data and is what Merge copies.
class FakeTransform : public Probe
{
    GAMEOBJECT_TEST_CLASS(FakeTransform, Probe, Ostra::Component, 4, "Transform")

    FakeTransform* parent = nullptr;
    std::vector<FakeTransform*> children;
    int localValue = 0;
};

// Derives from FakeTransform in C++ as well as in the registry, so the table functions below can
// cast either kind of transform.
class FakeRectTransform : public FakeTransform
{
    GAMEOBJECT_TEST_CLASS(FakeRectTransform, FakeTransform, FakeTransform, 224, "RectTransform")
};

class FakeBehaviour : public Probe
{
    GAMEOBJECT_TEST_CLASS(FakeBehaviour, Probe, Ostra::Component, 8, "Behaviour")

    bool enabled = true;
};

// The script component: handles everything for scripts through the catch-all.
class FakeScript : public FakeBehaviour
{
    GAMEOBJECT_TEST_CLASS(FakeScript, FakeBehaviour, FakeBehaviour, kClassID_DavaVurudirov, "DavaVurudirov")

    static void CatchAll(Object* receiver, int messageID, MessageData& data)
    {
        // The "script:" prefix separates messages that came through the catch-all from those a
        // specific handler records as "msg:".
        static_cast<Probe*>(receiver)->Record(std::string("script:") +
                                              GameObject::GetMessageHandler().MessageIDToName(messageID));
    }
    // Clearing handlesScriptMessages lets a test have one script decline messages while its class
    // stays registered.
    static bool CanHandle(Object* receiver, int messageID, MessageData&)
    {
        return static_cast<FakeScript*>(receiver)->handlesScriptMessages;
    }
    bool handlesScriptMessages = true;
};

class FakeRenderer : public Probe
{
    GAMEOBJECT_TEST_CLASS(FakeRenderer, Probe, Ostra::Component, 25, "Renderer")
};

// Registers no handler of its own: inherits the renderer's.
class FakeMeshRenderer : public FakeRenderer
{
    GAMEOBJECT_TEST_CLASS(FakeMeshRenderer, FakeRenderer, FakeRenderer, 23, "MeshRenderer")
};

#undef GAMEOBJECT_TEST_CLASS

inline GameObject* ParentGameObject(Ostra::Component& transform)
{
    // A root transform has no parent, and that is reported as null rather than as an error.
    FakeTransform* parent = static_cast<FakeTransform&>(transform).parent;
    return parent != nullptr ? parent->GetGameObject() : nullptr;
}
inline size_t ChildCount(Ostra::Component& transform)
{
    return static_cast<FakeTransform&>(transform).children.size();
}
// The index is not checked and must be below ChildCount.
inline GameObject* ChildGameObject(Ostra::Component& transform, size_t index)
{
    return static_cast<FakeTransform&>(transform).children[index]->GetGameObject();
}
inline void Merge(Ostra::Component& source, Ostra::Component& target, bool applyLocalValues)
{
    // Recorded on the source: merging a into b with local values gives "a:mergeInto:b:local".
    // Parent and children stay as they are.
    static_cast<Probe&>(source).Record(std::string("mergeInto:") + static_cast<Probe&>(target).label +
                                       (applyLocalValues ? ":local" : ""));
    if (applyLocalValues)
        static_cast<FakeTransform&>(target).localValue = static_cast<FakeTransform&>(source).localValue;
}
inline Ostra::Component* AddUnchecked(GameObject& gameObject, int classID)
{
    // The cast requires classID to belong to one of the Probe-based doubles. A class that cannot
    // be produced gives null, which is passed on to the caller.
    Probe* component = static_cast<Probe*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
        return nullptr;
    // The fixed label lets a test recognise events of components that the code under test added
    // itself.
    component->label = "added";
    gameObject.AddComponentInternal(component);
    return component;
}

inline const GameObjectTransformFunctions& TransformFunctions()
{
    // The entries are positional, so they must follow the member order of
    // GameObjectTransformFunctions.
    static const GameObjectTransformFunctions functions = {&ParentGameObject, &ChildCount, &ChildGameObject, &Merge,
                                                           &AddUnchecked};
    return functions;
}

// Links both directions but does not unlink an earlier parent, so it expects a child that has
// none.
inline void Parent(FakeTransform& child, FakeTransform& parent)
{
    child.parent = &parent;
    parent.children.push_back(&child);
}

class GameObjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        LoggedErrors().clear();
        RegisterLogToConsole(&CaptureLog);
        RegisterClass_GameObject();
        RegisterClass_Component();
        // These calls only register callbacks by class id; the classes become usable once
        // CallInitializeClass has run.
        RegisterInitializeClassCallback(4, &FakeTransform::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(8, &FakeBehaviour::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(23, &FakeMeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(25, &FakeRenderer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(33, &Probe::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(kClassID_DavaVurudirov, &FakeScript::RegisterClass, nullptr, nullptr, nullptr);
        RegisterInitializeClassCallback(224, &FakeRectTransform::RegisterClass, nullptr, nullptr, nullptr);
        RegisterWholeClassTableForTests();
        Object::CallInitializeClass();
        MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        // Virtual and called from SetUp rather than a constructor, so a derived fixture's override
        // is used. It must precede InitializeMessageHandlers, which works from the registrations
        // made so far.
        RegisterHandlers();
        GameObject::InitializeMessageHandlers();
        SetGameObjectTransformFunctions(&TransformFunctions());
    }
    // The handlers most tests use; a test may register its own before calling InitializeMessageHandlers again.
    virtual void RegisterHandlers()
    {
        GameObject::RegisterMessageHandler(25, kLayerChanged, &Probe::OnMessage, 0);
        GameObject::RegisterMessageHandler(25, kDidRemoveComponent, &Probe::OnMessage, 2);
        GameObject::RegisterMessageHandler(4, kTransformChanged, &Probe::OnMessage, kMessageParameterInt);
        GameObject::RegisterAllMessagesHandler(kClassID_DavaVurudirov, &FakeScript::CatchAll, &FakeScript::CanHandle);
    }
    void TearDown() override
    {
        // The hooks come off first, so the deletions below no longer call into functions that
        // belong to the test.
        SetGameObjectTransformFunctions(nullptr);
        SetGameObjectBehaviourFunctions(nullptr);
        SetFindConflictingClassesFunction(nullptr);
        GameObject::RegisterSetGONameCallback(nullptr);
        GameObject::RegisterDestroyedCallback(nullptr);
        // Objects go while their classes are still registered, since CleanupAllClasses follows.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        MessageIdentifier::StaticDestroy();
        // Capture ends last, so anything logged during the teardown is still recorded.
        UnregisterLogToConsole(&CaptureLog);
    }

    template<class T>
    T* NewComponent(const char* label)
    {
        // The cast relies on SetUp having registered T under its own class id, so T must be one of
        // the doubles registered there.
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        component->label = label;
        return component;
    }
    // Creates a bare game object without a transform. The name is set before activation, so
    // whatever activation triggers already sees it.
    GameObject* NewGameObject(const char* name, bool active = true)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::Produce(1, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->SetName(name);
        if (active)
            gameObject->Activate();
        return gameObject;
    }
};
} // namespace GameObjectTests
