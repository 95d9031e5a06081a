#pragma once
// Stand-ins for the component classes the rules name, a fake scripting runtime with managed
// classes of its own, and a fixture with real game objects, transforms and the batch delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectModel/ObjectTestSupport.h"
#include "Tests/Support/LiveObjects.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/ComponentRequirement.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

// A managed class of the fake scripting runtime.
struct ScriptingClass
{
    std::string name;
    std::string nameSpace;
    ScriptingClass* base = nullptr;
    ScriptingClass* disallowMultipleFrom = nullptr; // the type marked "only once per game object"
    std::vector<ScriptingClass*> required;
    MonoScript* script = nullptr;
};
struct MonoScript
{
    ScriptingClass* klass = nullptr;
    int scriptType = 0;
    std::string name;
};

namespace GameObjectUtilityTests
{
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}
inline std::vector<std::string>& Logged()
{
    static std::vector<std::string> messages;
    return messages;
}
inline void CaptureLog(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
{
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    Logged().push_back(line);
}

// Any component class of the table: the class ID decides names, derivation and rules.
template<int ID>
class StandIn : public Ostra::Component
{
public:
    StandIn(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    int GetClassIDVirtualInternal() const override { return ID; }
    void Deactivate(DeactivateOperation operation) override { Record("deactivate" + std::to_string(operation)); }
    void WillDestroyComponent() override { Record("willDestroy"); }
    void MainThreadCleanup() override { Record("cleanup"); }
    void Record(const std::string& e) { Events().push_back(std::string(Object::ClassIDToString(ID)) + "@" + GetName() + ":" + e); }
    static Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ProduceObjectOfType<StandIn<ID> >(label, mode);
    }
};

// Behaviour-derived classes (Camera, FlareLayer, the script component).
template<int ID>
class BehaviourStandIn : public Behaviour
{
public:
    BehaviourStandIn(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    int GetClassIDVirtualInternal() const override { return ID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    ScriptingClass* scriptClass = nullptr;
    bool beingDestroyed = false;
    static Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        return ProduceObjectOfType<BehaviourStandIn<ID> >(label, mode);
    }
};
typedef BehaviourStandIn<kClassID_DavaVurudirov> ScriptStandIn;

// The fake runtime's answers.
inline ScriptingClass* ComponentScriptClass(Ostra::Component& c) { return static_cast<ScriptStandIn&>(c).scriptClass; }
inline bool ScriptBeingDestroyed(Ostra::Component& c) { return static_cast<ScriptStandIn&>(c).beingDestroyed; }
inline bool IsSubclass(ScriptingClass* derived, ScriptingClass* base)
{
    for (ScriptingClass* k = derived; k != nullptr; k = k->base)
        if (k == base)
            return true;
    return false;
}
inline const char* ClassName(ScriptingClass* k) { return k->name.c_str(); }
inline const char* ClassNamespace(ScriptingClass* k) { return k->nameSpace.c_str(); }
inline const char* ClassFullName(ScriptingClass* k)
{
    static std::string full;
    full = k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
    return full.c_str();
}
inline ScriptingClass* ParentDisallowing(ScriptingClass* k)
{
    for (; k != nullptr; k = k->base)
        if (k->disallowMultipleFrom != nullptr)
            return k->disallowMultipleFrom;
    return nullptr;
}
inline void RequiredOf(ScriptingClass* k, dynamic_array<ScriptingClass*>& out)
{
    for (ScriptingClass* r : k->required)
        out.push_back(r);
}
inline MonoScript* ScriptOf(ScriptingClass* k) { return k->script; }
inline std::vector<ScriptingClass*>& KnownScriptClasses()
{
    static std::vector<ScriptingClass*> classes;
    return classes;
}
inline ScriptingClass* FindScriptClass(const char* name)
{
    for (ScriptingClass* k : KnownScriptClasses())
        if (k->name == name)
            return k;
    return nullptr;
}
inline ScriptingClass* ClassOfScript(MonoScript* s) { return s->klass; }
inline int ScriptType(MonoScript* s) { return s->scriptType; }
inline bool IsEditorScript(MonoScript*) { return false; }
inline const char* ScriptName(MonoScript* s) { return s->name.c_str(); }
inline void SetScript(Ostra::Component& c, MonoScript* s) { static_cast<ScriptStandIn&>(c).scriptClass = s->klass; }
inline void SetClass(Ostra::Component& c, ScriptingClass* k) { static_cast<ScriptStandIn&>(c).scriptClass = k; }
inline void RaiseException(const char* message, bool nullReference)
{
    Logged().push_back(std::string(nullReference ? "NullReferenceException: " : "Exception: ") + message);
}
inline const ComponentScriptingFunctions& FakeScripting()
{
    static const ComponentScriptingFunctions functions = {
        &ComponentScriptClass, &ScriptBeingDestroyed, nullptr, &IsSubclass, &ClassName, &ClassNamespace,
        &ClassFullName, &ParentDisallowing, &RequiredOf, &ScriptOf, &FindScriptClass, &ClassOfScript,
        &ScriptType, &IsEditorScript, &ScriptName, &SetScript, &SetClass, &RaiseException};
    return functions;
}

template<class T>
inline void InstallFactory(int classID)
{
    Object::ClassIDToRTTI(classID)->factory = &T::Produce;
}

class UtilityFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        Logged().clear();
        KnownScriptClasses().clear();
        RegisterLogToConsole(&CaptureLog);
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Transform();
        RegisterClass_RectTransform();
        RegisterWholeClassTableForTests();
        InstallFactory<StandIn<23> >(23);   // MeshRenderer
        InstallFactory<StandIn<33> >(33);   // MeshFilter
        InstallFactory<StandIn<50> >(50);   // Rigidbody2D
        InstallFactory<StandIn<54> >(54);   // Rigidbody
        InstallFactory<StandIn<64> >(64);   // MeshCollider
        InstallFactory<StandIn<65> >(65);   // BoxCollider
        InstallFactory<StandIn<102> >(102); // TextMesh
        InstallFactory<StandIn<135> >(135); // SphereCollider
        InstallFactory<StandIn<136> >(136); // CapsuleCollider
        InstallFactory<StandIn<142> >(142); // AssetBundle
        InstallFactory<StandIn<212> >(212); // SpriteRenderer
        InstallFactory<StandIn<233> >(233); // HingeJoint2D
        InstallFactory<StandIn<249> >(249); // AreaEffector2D
        InstallFactory<StandIn<250> >(250); // PointEffector2D
        InstallFactory<BehaviourStandIn<20> >(20);   // Camera
        InstallFactory<BehaviourStandIn<124> >(124); // FlareLayer
        InstallFactory<ScriptStandIn>(kClassID_DavaVurudirov);
        Object::CallInitializeClass();
        if (MessageIdentifier::GetRegisteredMessages().empty())
            MessageIdentifier::StaticInitialize();
        GameObject::InitializeMessageIdentifiers();
        GameObject::InitializeMessageHandlers();
        ComponentRequirements::StaticInitialize();
        InstallGameObjectUtilityHooks();
        InitializeBatchDelete();
        // What the cases check is their own messages: the class callbacks outlive the class tables,
        // so an earlier case in the process makes the registration above report its class again.
        Logged().clear();
    }
    void TearDown() override
    {
        // Roots first take their hierarchies along; whatever is left goes one by one. Each step looks
        // its object up by instance ID: an earlier destruction may already have freed it.
        for (int id : TestSupport::LiveInstanceIDs(1))
            if (GameObject* go = static_cast<GameObject*>(Object::IDToPointer(id)))
            {
                Transform* t = static_cast<Transform*>(go->QueryComponentTransform());
                if (t == nullptr || t->GetParent() == nullptr)
                    DestroyGameObjectHierarchy(*go);
            }
        CleanupBatchDelete();
        for (int id : TestSupport::LiveInstanceIDs(0))
            if (Object* o = Object::IDToPointer(id))
                DestroySingleObject(o);
        SetComponentScriptingFunctions(nullptr);
        SetPrimitiveFunctions(nullptr);
        SetGameObjectTransformFunctions(nullptr);
        ComponentRequirements::StaticDestroy();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        UnregisterLogToConsole(&CaptureLog);
    }

    GameObject& Make(const char* name, const std::vector<int>& classes = {4})
    {
        GameObject& go = CreateGameObject(name, (const char*)nullptr);
        for (int id : classes)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponent(go, id, nullptr, &error)) << error;
        }
        return go;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.QueryComponentTransform()); }
    static void Parent(GameObject& child, GameObject& parent)
    {
        TransformOf(child).SetParent(&TransformOf(parent), Transform::kLocalValuesStay);
    }
    static std::vector<int> ClassesOf(GameObject& go)
    {
        std::vector<int> ids;
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            ids.push_back(go.GetComponentClassIDAtIndex(i));
        return ids;
    }
    static bool LoggedContains(const std::string& text)
    {
        for (const std::string& m : Logged())
            if (m == text)
                return true;
        return false;
    }
};
} // namespace GameObjectUtilityTests
