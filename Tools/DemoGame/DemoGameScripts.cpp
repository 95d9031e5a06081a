// The demo game's scripts: its game assembly beside the engine's in "Managed", the script
// manager in "globalgamemanagers" naming the assemblies, and in "level0" a DemoMover on
// "Demo Root" whose fields are set here, so the run shows values that came from the level, on
// "Demo Floor" a script component whose class the game no longer has, DemoLook and DemoPlayables on
// "Demo Camera" and DemoArm on "Right Arm".
#include "Tools/DemoGame/DemoGameScripts.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Tests/Support/DemoGameWriter.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace
{
const char* const kDemoMoverClass = "DemoMover";
const char* const kDemoQuadClass = "DemoQuad";
const size_t kDemoQuadHolder = 1;
const char* const kDemoGameAssembly = "Assembly-CSharp.dll";
const char* const kRetiredClass = "DemoRetiredScript";
const size_t kRetiredScriptHolder = 4; // "Demo Floor"

bool DemoCopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out)
        return false;
    out << in.rdbuf();
    return (bool)out;
}

bool DemoMakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1))
    {
        const std::string part = at == std::string::npos ? path : path.substr(0, at);
        struct stat info;
        if (stat(part.c_str(), &info) != 0 && mkdir(part.c_str(), 0755) != 0)
            return false;
        if (at == std::string::npos)
            return true;
    }
}

bool WriteDemoMonoManager(TestSupport::SerializedFileWriter& writer)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    writer.AddObject(ManagerContext::kMonoManager + 1, *manager);
    return true;
}

void SetDemoField(MonoObject* instance, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    if (field != nullptr)
        mono_field_set_value(instance, field, value);
}

// A script component naming a class the assembly lacks, as a game whose script was deleted
// ships it: the played level warns that the script is missing.
bool AddRetiredScriptComponent(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    if (gameObjects.size() <= kRetiredScriptHolder)
        return false;
    std::string error;
    DavaVurudirov* component = static_cast<DavaVurudirov*>(
        AddComponent(*gameObjects[kRetiredScriptHolder], kClassID_DavaVurudirov, nullptr, &error));
    if (component == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        return false;
    }
    MonoScript* script = MakeDemoScriptAsset(kRetiredClass);
    component->SetScript(PPtr<MonoScript>(script), nullptr);
    extra.push_back(script);
    extra.push_back(component);
    return true;
}

// The DemoQuad (the demo tool adds it with its materials), which draws the demo's materials at the end of every frame, on the second object.
bool AddDemoQuad(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyName(kDemoQuadClass, "", kDemoGameAssembly)
                                          : nullptr;
    if (klass == nullptr || gameObjects.size() <= kDemoQuadHolder)
    {
        std::fprintf(stderr, "ostra-demo-data: no class %s in %s\n", kDemoQuadClass, kDemoGameAssembly);
        return false;
    }
    MonoScript* script = MakeDemoScriptAsset(kDemoQuadClass);
    std::string error;
    DavaVurudirov* quad = static_cast<DavaVurudirov*>(AddComponent(
        *gameObjects[kDemoQuadHolder], kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    if (quad == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        DestroySingleObject(script);
        return false;
    }
    quad->SetScript(PPtr<MonoScript>(script), quad->GetInstance());
    extra.push_back(script);
    extra.push_back(quad);
    return true;
}

// A script component of the game's class on the named object, its script asset beside it unless
// another writer stores the one given.
bool AddDemoBehaviour(const std::vector<GameObject*>& gameObjects, const char* holderName, const char* className,
                      std::vector<Object*>& extra, MonoScript* stored = nullptr)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass =
        manager != nullptr ? manager->GetMonoClassWithAssemblyName(className, "", kDemoGameAssembly) : nullptr;
    GameObject* holder = nullptr;
    for (GameObject* go : gameObjects)
        if (std::string(go->GetName()) == holderName)
            holder = go;
    if (klass == nullptr || holder == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: no class %s in %s or no object '%s'\n", className, kDemoGameAssembly,
                     holderName);
        return false;
    }
    MonoScript* script = stored != nullptr ? stored : MakeDemoScriptAsset(className);
    std::string error;
    DavaVurudirov* behaviour = static_cast<DavaVurudirov*>(
        AddComponent(*holder, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    if (behaviour == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        if (stored == nullptr)
            DestroySingleObject(script);
        return false;
    }
    behaviour->SetScript(PPtr<MonoScript>(script), behaviour->GetInstance());
    if (stored == nullptr)
        extra.push_back(script);
    extra.push_back(behaviour);
    return true;
}

// DemoLook on the full-screen camera sets the colours and the light through the script API, and
// DemoPlayables beside it builds a playable graph; DemoArm on "Right Arm" holds the arm in the camera's view and bends its skinned cylinder.
bool AddDemoLookAndArm(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    return AddDemoBehaviour(gameObjects, "Demo Camera", "DemoLook", extra) &&
           AddDemoBehaviour(gameObjects, "Demo Camera", "DemoPlayables", extra) &&
           AddDemoBehaviour(gameObjects, "Right Arm", "DemoArm", extra);
}

// The DemoMover on the root, its script asset beside it in the level.
bool AddDemoMover(const std::vector<GameObject*>& gameObjects, std::vector<Object*>& extra)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetMonoClassWithAssemblyName(kDemoMoverClass, "", kDemoGameAssembly)
                                          : nullptr;
    if (klass == nullptr || gameObjects.empty())
    {
        std::fprintf(stderr, "ostra-demo-data: no class %s in %s\n", kDemoMoverClass, kDemoGameAssembly);
        return false;
    }
    MonoScript* script = MakeDemoScriptAsset(kDemoMoverClass);

    std::string error;
    DavaVurudirov* mover = static_cast<DavaVurudirov*>(AddComponent(
        *gameObjects[0], kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    if (mover == nullptr)
    {
        std::fprintf(stderr, "ostra-demo-data: %s\n", error.c_str());
        DestroySingleObject(script);
        return false;
    }
    mover->SetScript(PPtr<MonoScript>(script), mover->GetInstance());
    MonoObject* instance = mover->GetInstance();
    if (instance == nullptr)
    {
        DestroySingleObject(script);
        return false;
    }
    // Fast enough to carry the root's cube out of the camera's view within a second of frames.
    float speed = 16.0f;
    float direction[3] = {1.0f, 0.5f, 0.0f};
    SetDemoField(instance, "speed", &speed);
    SetDemoField(instance, "direction", direction);
    SetDemoField(instance, "label", MonoStringNew("level0 mover"));
    // The script before its component: loading reads the level in path order, and the component
    // finds its script already read.
    extra.push_back(script);
    extra.push_back(mover);
    return AddRetiredScriptComponent(gameObjects, extra);
}
} // namespace

bool StartDemoScripting(const std::string& dataFolder)
{
    const std::string managed = dataFolder + "/Managed";
    if (!DemoMakeFolders(managed + "/User") || !DemoCopyFile(OSTRA_ENGINE_DLL, managed + "/OstraEngine.dll") ||
        !DemoCopyFile(OSTRA_DEMO_GAME_ASSEMBLY, managed + "/User/" + kDemoGameAssembly))
    {
        std::fprintf(stderr, "ostra-demo-data: cannot lay out %s\n", managed.c_str());
        return false;
    }
    // The GUI module's script calls and its style fields: the built-in skin is written through them.
    InstallIMGUIModule();
    if (!InitializeMonoFromMain(std::vector<std::string>{managed}, managed, 0, nullptr, false))
        return false;
    InitializeIMGUIModule();
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", "", kDemoGameAssembly});
    if (manager->ReloadAssembly() != MonoManager::kReloadOK)
        return false;
    TestSupport::AddDemoGlobalManagerWriter(&WriteDemoMonoManager);
    TestSupport::AddDemoLevelWriter(&AddDemoMover);
    TestSupport::AddDemoLevelWriter(&AddDemoLookAndArm);
    return true;
}

void AddDemoQuadWriter()
{
    TestSupport::AddDemoLevelWriter(&AddDemoQuad);
}

void StopDemoScripting()
{
    CleanupIMGUIModule();
    DestroyMonoManager();
    CleanupMono();
}

bool AddDemoScriptBehaviour(const std::vector<GameObject*>& gameObjects, const char* holderName, const char* className,
                            std::vector<Object*>& extra, MonoScript* script)
{
    return AddDemoBehaviour(gameObjects, holderName, className, extra, script);
}

MonoScript* MakeDemoScriptAsset(const char* className)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->Reset();
    script->Initialize(className, "", kDemoGameAssembly, false);
    script->SetName(className);
    script->AwakeFromLoad(0);
    return script;
}
