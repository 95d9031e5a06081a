#pragma once
// The world the in-process graphics binding tests and benchmarks run in: the engine classes the
// graphics rows reach (with a test renderer), a recording graphics device with the render-texture pool, the shader
// property names, keywords and global pass context, the graphics binding exports installed as the
// player's start-up installs them, and the CLI runtime on the suite's data folder (the engine
// assembly and the suite's game assembly, Tests/ScriptBindings/Managed). The player's own rows
// (quality settings, screen) are not installed here. The runtime starts once per process: the
// first Start builds the world, each later one only puts the case's device in; Finish ends a case.
#include <algorithm>
#include <string>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "ScriptBindings/BindingTestRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/InstanceIDMap.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ScriptBindings/ScriptBindings.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTextureMap.h"
#include "Runtime/Textures/Texture2D.h"

namespace GraphicsBindingWorld
{
// The objects that stand from one case to the next (the managers the start made).
inline std::vector<int>& WorldObjects()
{
    static std::vector<int> ids;
    return ids;
}

// The device and the render-texture pool of one case.
inline void StartCase(RecordingGfxDevice& device)
{
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    SetGfxDevice(&device);
    RenderTextureMap::Initialize();
    RenderBufferManager::InitRenderBufferManager();
}

inline bool StartOnce(RecordingGfxDevice& device);

// False when the runtime did not start or the assemblies did not load (in this call or the first).
inline bool Start(RecordingGfxDevice& device)
{
    static const int started = StartOnce(device) ? 1 : 0;
    static bool first = true;
    if (!first && started == 1)
        StartCase(device);
    first = false;
    return started == 1;
}

// Destroys what the case made (game objects first, with their components, so that no component
// outlives its game object), then its pool, and takes its device out. Each object is looked up by
// ID when its turn comes: destroying one may have destroyed others.
inline void Finish()
{
    std::vector<int> made;
    const std::vector<int>& kept = WorldObjects();
    Object::ms_IDToPointer->for_each([&](int id, Object*) {
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            made.push_back(id);
    });
    for (bool gameObjects : {true, false})
        for (int id : made)
            if (Object* o = Object::IDToPointer(id))
                if (o->IsDerivedFrom(kClassID_GameObject) == gameObjects)
                    DestroyObjectHighLevel(o, true);
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
    RenderTextureMap::Cleanup();
    SetGfxDevice(nullptr);
}

inline bool StartOnce(RecordingGfxDevice& device)
{
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    Object::StaticInitialize();
    for (void (*registerClass)() :
         {&RegisterClass_EditorExtension, &RegisterClass_Component, &RegisterClass_GameObject, &RegisterClass_Behaviour,
          &RegisterClass_Transform, &RegisterClass_RectTransform, &RegisterClass_DavaVurudirov, &RegisterClass_GameManager,
          &RegisterClass_GlobalGameManager, &RegisterClass_DelayedCallManager, &RegisterClass_TextAsset,
          &RegisterClass_MonoScript, &RegisterClass_MonoManager, &RegisterClass_Texture, &RegisterClass_Texture2D,
          &RegisterClass_RenderTexture, &RegisterClass_Mesh, &RegisterClass_MeshFilter, &RegisterClass_Shader,
          &RegisterClass_Material, &RegisterClass_CGProgram, &RegisterClass_ShaderVariantCollection, &RegisterClass_LightProbes,
          &RegisterClass_TagManager})
        registerClass();
    RegisterClass_Renderer();
    RegisterClass_ReflectionProbe();
    ReflectionProbes::InitializeClass(); // the render settings class makes it in the player
    RegisterInitializeClassCallback(BindingTestRenderer::kClassID, &BindingTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    GameObject::InitializeMessageIdentifiers();
    InitializeBatchDelete();
    ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
    keywords::Initialize();
    if (g_SharedPassContext == nullptr)
        ShaderPassContextInitialize();
    StartCase(device);

    const std::string managed = std::string(OSTRA_SCRIPT_BINDINGS_TEST_DATA) + "/Managed";
    InstallGraphicsScriptBindings();
    if (!InitializeMonoFromMain({managed}, managed, 0, nullptr, false))
        return false;
    MonoManager* manager = CreateMonoManager();
    manager->SetAssemblyNames({"OstraEngine.dll", "", "Assembly-CSharp-firstpass.dll", "Assembly-CSharp.dll"});
    if (manager->ReloadAssembly() != MonoManager::kReloadOK)
        return false;
    Object::CallInitializeClass();
    if (Renderer::GetIdentityTransform() == nullptr)
        Renderer::PostInitializeClass();
    GameObject::InitializeMessageHandlers();
    InstallScriptingRuntimeServices();
    Object::ms_IDToPointer->for_each([](int id, Object*) { WorldObjects().push_back(id); });
    return true;
}

// An active game object with a transform at position and a test renderer of that many empty
// material slots.
inline BindingTestRenderer& NewTestRenderer(const char* name, const Vector3f& position, int materialSlots)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetName(name);
    Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    BindingTestRenderer* renderer = static_cast<BindingTestRenderer*>(
        Object::Produce(BindingTestRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *transform);
    GameObject::AddComponentInternal(*go, *renderer);
    transform->Reset();
    transform->AwakeFromLoad(1);
    transform->SetPosition(position);
    go->Activate();
    renderer->Reset();
    renderer->SetMaterialCount(materialSlots);
    renderer->AwakeFromLoad(0);
    return *renderer;
}
} // namespace GraphicsBindingWorld
