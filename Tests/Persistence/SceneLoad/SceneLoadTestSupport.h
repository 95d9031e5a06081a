#pragma once
// The scene-load fixture: level files written with the test writer, the persistent manager and
// threaded loader, the preload manager's loading thread, and the scene manager. The player's
// services (input reset, post-load clean-up, the time manager) and the high-level destruction are
// doubles that record what they are asked to do. Everything lives in `SceneLoadTesting`, shared by
// the test files that include it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Persistence/Loading/LoadingTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"
#include "Runtime/Persistence/Loading/SceneManagerLoadingServices.h"
#include "Tests/Support/TestObjectClass.h"

namespace SceneLoadTesting
{
// Everything the doubles and callbacks saw, in order.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

inline bool Saw(const std::string& event)
{
    for (const std::string& e : Events())
        if (e == event)
            return true;
    return false;
}

inline size_t IndexOf(const std::string& event)
{
    for (size_t i = 0; i < Events().size(); ++i)
        if (Events()[i] == event)
            return i;
    return Events().size();
}

// A component that records the level-loaded messages it receives.
class LevelListener : public Ostra::Component
{
public:
    LevelListener(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(LevelListener, Ostra::Component, 310, "TestLevelListener")

    static void Receive(Object* receiver, int, MessageData& data)
    {
        static_cast<LevelListener*>(receiver)->m_Received.push_back(data.type == kMessageParameterInt ? data.GetInt()
                                                                                                     : -1000);
    }

    std::vector<int> m_Received;
};

// The production services, with the two calls the tests follow recorded on their way through.
inline SceneManagerServices MakeSceneServices()
{
    SceneManagerServices s = *GetProductionSceneManagerServices();
    s.createUnloadUnusedAssetsOperation = []() -> PreloadManagerOperation* {
        Events().push_back("unloadUnused");
        return GetProductionSceneManagerServices()->createUnloadUnusedAssetsOperation();
    };
    s.destroyObjectHighLevel = [](Object* object, bool force) {
        if (object->IsDerivedFrom(GameObject::kClassID))
            Events().push_back(std::string("destroy:") + static_cast<GameObject*>(object)->GetName());
        GetProductionSceneManagerServices()->destroyObjectHighLevel(object, force);
    };
    return s;
}
const SceneManagerServices kSceneServices = MakeSceneServices();

// Unload is left to the default.
const SceneLoadPlayerServices kPlayerServices = {
    []() { Events().push_back("resetInput"); },
    nullptr,
    []() { Events().push_back("cleanupAfterLoad"); },
    []() { Events().push_back("didFinishLoadingScene"); },
};

inline void BeforeAwake(int, AwakeFromLoadQueue& queue, int mode)
{
    Events().push_back("beforeAwake:" + std::to_string(mode) + ":" + std::to_string(LDThing::Awakened().size()));
}
inline void SceneLoaded(int, AwakeFromLoadQueue&, int mode)
{
    Events().push_back("sceneLoaded:" + std::to_string(mode) + ":" + std::to_string(LDThing::Awakened().size()));
}
inline void DidLoadScene() { Events().push_back("didLoadScene"); }

class SceneLoadTest : public loadtest::LoaderTest
{
protected:
    void SetUp() override
    {
        loadtest::LoaderTest::SetUp();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_PreloadData();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterInitializeClassCallback(LevelListener::GetClassIDStatic(), &LevelListener::RegisterClass, nullptr, nullptr,
                                        nullptr);
        RegisterTestClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        GameObject::RegisterMessageHandler(LevelListener::GetClassIDStatic(), kLevelWasLoaded, &LevelListener::Receive,
                                           kMessageParameterInt);
        GameObject::InitializeMessageHandlers();

        Events().clear();
        // Destruction goes through batch delete, which start-up runs.
        InitializeBatchDelete();
        SetSceneManagerServices(&kSceneServices);
        SetSceneLoadPlayerServices(&kPlayerServices);
        CreateSceneManager();
        m_Scenes = GetSceneManager();
        GlobalCallbacks::Get().beforeSceneAwake.Register(&BeforeAwake);
        GlobalCallbacks::Get().sceneLoaded.Register(&SceneLoaded);
        GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Register(&DidLoadScene);
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        GlobalCallbacks::Get().beforeSceneAwake.Unregister(&BeforeAwake);
        GlobalCallbacks::Get().sceneLoaded.Unregister(&SceneLoaded);
        GlobalCallbacks::Get().didLoadSceneOnLoadingPath.Unregister(&DidLoadScene);
        SetManagerPtrInContext(9, nullptr);
        DestroySceneManager();
        SetSceneLoadPlayerServices(nullptr);
        SetSceneManagerServices(nullptr);
        CleanupBatchDelete();
        loadtest::LoaderTest::TearDown();
        Object::CleanupAllClasses();
        MessageIdentifier::StaticDestroy();
    }

    // Derived fixtures register their own classes here, before the class table is built.
    virtual void RegisterTestClasses() {}

    // A root game object of the active scene with a transform and a listener.
    GameObject& Make(const char* name)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        Transform* t = static_cast<Transform*>(Object::Produce(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Ostra::Component* listener = static_cast<Ostra::Component*>(
            Object::Produce(LevelListener::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *t);
        GameObject::AddComponentInternal(*go, *listener);
        t->Reset();
        t->AwakeFromLoad(1);
        return *go;
    }
    static LevelListener* ListenerOf(int gameObjectID)
    {
        GameObject* go = static_cast<GameObject*>(Object::IDToPointer(gameObjectID));
        if (go == nullptr)
            return nullptr;
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (go->GetComponentPtrAtIndex(i)->GetClassID() == LevelListener::GetClassIDStatic())
                return static_cast<LevelListener*>(go->GetComponentPtrAtIndex(i));
        return nullptr;
    }

    // Frames until the operation is done (or a few seconds have passed).
    static bool PumpUntilDone(AsyncOperation& operation)
    {
        for (int frame = 0; frame < 5000 && !operation.IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return operation.IsDone();
    }

    LoadSceneOperation* LoadAsync(const std::string& level, int buildIndex, int mode, OstraScene*& scene,
                                  const std::string& shared = std::string())
    {
        return m_Scenes->LoadSceneAsync(OstraStr(("Assets/" + level + ".scene").c_str()), OstraStr(level.c_str()),
                                        OstraStr(shared.c_str()), OstraGUID(), buildIndex, mode, false, scene);
    }

    // The level objects in memory, by value.
    static std::multiset<int> ThingValues()
    {
        // The test class lies outside the derivation table: match the class ID itself.
        std::multiset<int> values;
        Object::ms_IDToPointer->for_each([&](int, Object* o) {
            if (o != nullptr && o->GetClassID() == loadtest::kThing)
                values.insert(static_cast<LDThing*>(o)->m_Value);
        });
        return values;
    }

    RuntimeSceneManager* m_Scenes = nullptr;
};
} // namespace SceneLoadTesting
