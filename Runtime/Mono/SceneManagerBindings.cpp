// Internal calls of SceneManager and Scene: scripts hold scenes by handle, so every handle is
// checked against the runtime scene manager before anything is forwarded to it.
#include <cstdio>
#include <string>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Scenes/RuntimeSceneManager.h"
#include "Runtime/ObjectModel/Scenes/SceneManagerServices.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"

namespace
{
// Exception texts are formatted into this before raising: a raise unwinds past the handler's
// destructors, so no heap string may be alive at that point.
const size_t kSceneBindingTextSize = 1024;

OstraScene* SceneForHandle(int handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    return handle != 0 && manager != nullptr ? manager->GetScene(handle) : nullptr;
}

std::string SceneBindingString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}

int SceneManager_Get_Custom_PropSceneCount()
{
    RuntimeSceneManager* manager = GetSceneManager();
    return manager != nullptr ? manager->GetSceneCount() : 0;
}

int SceneManager_Get_Custom_PropSceneCountInBuildSettings()
{
    const SceneManagerServices* services = GetSceneManagerServices();
    return services != nullptr && services->getBuildSceneCount != nullptr ? services->getBuildSceneCount() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene(int* handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    OstraScene* scene = manager != nullptr ? manager->GetActiveScene() : nullptr;
    *handle = scene != nullptr ? scene->GetHandle() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_SetActiveScene(int* handle)
{
    OstraScene* scene = SceneForHandle(*handle);
    if (scene == nullptr)
        Scripting::RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
    if (scene->GetLoadingState() == OstraScene::kNotLoaded)
    {
        char text[kSceneBindingTextSize];
        snprintf(text, sizeof(text),
                 "SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be set active",
                 scene->GetName().c_str());
        Scripting::RaiseArgumentException("%s", text);
    }
    GetSceneManager()->SetActiveScene(*scene);
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByPath(MonoString* path, int* handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    OstraScene* scene = manager != nullptr ? manager->FindSceneByPath(SceneBindingString(path).c_str()) : nullptr;
    *handle = scene != nullptr ? scene->GetHandle() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByName(MonoString* name, int* handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    OstraScene* scene = manager != nullptr ? manager->FindSceneByName(SceneBindingString(name).c_str()) : nullptr;
    *handle = scene != nullptr ? scene->GetHandle() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneAt(int index, int* handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (index < 0 || manager == nullptr || index >= manager->GetSceneCount())
        Scripting::RaiseOutOfRangeException("Scene index \"%d\" is out of range.", index);
    *handle = manager->GetSceneAt(index)->GetHandle();
}

MonoObject* SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal(MonoString* sceneName, int buildIndex,
                                                                 MonoBoolean additive, MonoBoolean mustCompleteNextFrame)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return nullptr;
    const std::string name = SceneBindingString(sceneName);
    SceneBuildInfo info;
    if (!RuntimeSceneManager::GetSceneBuildInfo(name.c_str(), buildIndex, info))
        return nullptr;
    OstraScene* scene = nullptr;
    LoadSceneOperation* operation = manager->LoadSceneAsync(
        info.scenePath, info.levelPath, info.sharedAssetsPath, OstraGUID(), info.buildIndex,
        additive ? RuntimeSceneManager::kAdditive : RuntimeSceneManager::kSingle, mustCompleteNextFrame != 0, scene);
    if (buildIndex == -1 && scene != nullptr)
        scene->SetName(name.c_str());
    if (operation == nullptr)
        return nullptr;
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    // The managed operation keeps the creator's reference; its InternalDestroy releases it.
    Scripting::SetIntPtrFieldOnScriptingWrapper(managed, static_cast<AsyncOperation*>(operation));
    return managed;
}

void SceneManager_CUSTOM_INTERNAL_CALL_CreateScene(MonoString* sceneName, int* handle)
{
    if (sceneName == nullptr)
        Scripting::RaiseArgumentNullException("The input scene name cannot be null");
    char text[kSceneBindingTextSize];
    bool exists = false;
    {
        const std::string name = SceneBindingString(sceneName);
        snprintf(text, sizeof(text), "Scene with name \"%s\" already exists", name.c_str());
        if (!name.empty())
            exists = GetSceneManager()->FindSceneByName(name.c_str()) != nullptr;
        else
            snprintf(text, sizeof(text), "The input scene name cannot be empty");
        if (!name.empty() && !exists)
        {
            OstraScene* scene = GetSceneManager()->CreateScene();
            scene->SetName(name.c_str());
            *handle = scene->GetHandle();
            return;
        }
    }
    Scripting::RaiseArgumentException("%s", text);
}

MonoBoolean SceneManager_CUSTOM_INTERNAL_CALL_UnloadScene(int* handle)
{
    OstraScene* scene = SceneForHandle(*handle);
    if (scene == nullptr)
        Scripting::RaiseArgumentException("Scene to unload is invalid");
    return GetSceneManager()->UnloadAndRemoveScene(scene) ? 1 : 0;
}

MonoBoolean SceneManager_CUSTOM_UnloadSceneNameIndexInternal(MonoString* sceneName, int buildIndex)
{
    RuntimeSceneManager* manager = GetSceneManager();
    if (manager == nullptr)
        return 0;
    OstraScene* scene = buildIndex == -1 ? manager->FindSceneByName(SceneBindingString(sceneName).c_str())
                                         : manager->FindSceneByBuildIndex(buildIndex);
    return scene != nullptr && manager->UnloadAndRemoveScene(scene) ? 1 : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_MergeScenes(int* sourceHandle, int* destinationHandle)
{
    OstraScene* destination = SceneForHandle(*destinationHandle);
    if (destination == nullptr)
        Scripting::RaiseArgumentException("DestinationScene is invalid");
    if (destination->GetLoadingState() != OstraScene::kLoaded)
        Scripting::RaiseArgumentException("Destination scene is not loaded");
    OstraScene* source = SceneForHandle(*sourceHandle);
    if (source == nullptr)
        Scripting::RaiseArgumentException("Source scene is invalid");
    if (source->GetLoadingState() != OstraScene::kLoaded)
        Scripting::RaiseArgumentException("Source scene is not loaded");
    if (source == destination)
        return;
    GetSceneManager()->MergeScenes(*source, *destination);
}

void SceneManager_CUSTOM_INTERNAL_CALL_MoveGameObjectToScene(MonoObject* gameObject, int* handle)
{
    OstraScene* scene = SceneForHandle(*handle);
    if (scene == nullptr)
        Scripting::RaiseArgumentException("Destination scene is not valid");
    if (scene->GetLoadingState() == OstraScene::kNotLoaded)
        Scripting::RaiseArgumentException("Destination scene is not loaded");
    GameObject* object = static_cast<GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(gameObject));
    if (object == nullptr)
        Scripting::RaiseNullExceptionObject(gameObject);
    Transform* transform = static_cast<Transform*>(object->QueryComponentTransform());
    if (transform == nullptr || transform->GetParent() != nullptr)
        Scripting::RaiseArgumentException("Gameobject is not a root in a scene");
    OstraScene::RemoveRootFromScene(*transform, true);
    OstraScene::AddRootToScene(*scene, *transform);
}

MonoBoolean Scene_CUSTOM_IsValidInternal(int handle)
{
    return SceneForHandle(handle) != nullptr ? 1 : 0;
}

MonoString* Scene_CUSTOM_GetPathInternal(int handle)
{
    OstraScene* scene = SceneForHandle(handle);
    return scene != nullptr ? scripting_string_new(scene->GetPath().c_str()) : nullptr;
}

MonoString* Scene_CUSTOM_GetNameInternal(int handle)
{
    OstraScene* scene = SceneForHandle(handle);
    return scene != nullptr ? scripting_string_new(scene->GetName().c_str()) : nullptr;
}

void Scene_CUSTOM_SetNameInternal(int handle, MonoString* name)
{
    OstraScene* scene = SceneForHandle(handle);
    if (scene == nullptr)
        return;
    if (!scene->GetPath().empty())
    {
        char text[kSceneBindingTextSize];
        snprintf(text, sizeof(text),
                 "Setting a name on a saved scene is not allowed (the filename is used as name). Scene: '%s'",
                 scene->GetPath().c_str());
        Scripting::RaiseInvalidOperationException("%s", text);
    }
    scene->SetName(SceneBindingString(name).c_str());
}

MonoBoolean Scene_CUSTOM_GetIsLoadedInternal(int handle)
{
    OstraScene* scene = SceneForHandle(handle);
    return scene != nullptr && scene->GetLoadingState() == OstraScene::kLoaded ? 1 : 0;
}

MonoBoolean Scene_CUSTOM_GetIsDirtyInternal(int)
{
    return 0;
}

int Scene_CUSTOM_GetBuildIndexInternal(int handle)
{
    OstraScene* scene = SceneForHandle(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

int Scene_CUSTOM_GetRootCountInternal(int handle)
{
    OstraScene* scene = SceneForHandle(handle);
    return scene != nullptr ? (int)scene->GetRootCount() : 0;
}

void Scene_CUSTOM_GetRootGameObjectsInternal(int handle, MonoObject* list)
{
    OstraScene* scene = SceneForHandle(handle);
    if (scene == nullptr || list == nullptr)
        return;
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoClassField* sizeField = mono_class_get_field_from_name(listClass, "_size");
    MonoClassField* versionField = mono_class_get_field_from_name(listClass, "_version");
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        return;
    MonoArray* items = nullptr;
    mono_field_get_value(list, itemsField, &items);
    const size_t capacity = scripting_array_length_safe(items);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    int written = 0;
    for (size_t i = 0; i < roots.size() && (size_t)written < capacity; ++i)
    {
        GameObject* gameObject = roots[i]->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        Scripting::SetScriptingArrayObjectElementImpl(items, written++, Scripting::ScriptingWrapperFor(gameObject));
    }
    int version = 0;
    mono_field_get_value(list, versionField, &version);
    ++version;
    mono_field_set_value(list, sizeField, &written);
    mono_field_set_value(list, versionField, &version);
}

const char* const s_SceneManagerBindingNames[] = {
    "OstraEngine.SceneManagement.SceneManager::get_sceneCount",
    "OstraEngine.SceneManagement.SceneManager::get_sceneCountInBuildSettings",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_SetActiveScene",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByPath",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByName",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneAt",
    "OstraEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_CreateScene",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_UnloadScene",
    "OstraEngine.SceneManagement.SceneManager::UnloadSceneNameIndexInternal",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_MergeScenes",
    "OstraEngine.SceneManagement.SceneManager::INTERNAL_CALL_MoveGameObjectToScene",
    nullptr,
};
const void* const s_SceneManagerBindingFunctions[] = {
    (const void*)&SceneManager_Get_Custom_PropSceneCount,
    (const void*)&SceneManager_Get_Custom_PropSceneCountInBuildSettings,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_SetActiveScene,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByPath,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_GetSceneByName,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_GetSceneAt,
    (const void*)&SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_CreateScene,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_UnloadScene,
    (const void*)&SceneManager_CUSTOM_UnloadSceneNameIndexInternal,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_MergeScenes,
    (const void*)&SceneManager_CUSTOM_INTERNAL_CALL_MoveGameObjectToScene,
    nullptr,
};

const char* const s_SceneBindingNames[] = {
    "OstraEngine.SceneManagement.Scene::IsValidInternal",
    "OstraEngine.SceneManagement.Scene::GetPathInternal",
    "OstraEngine.SceneManagement.Scene::GetNameInternal",
    "OstraEngine.SceneManagement.Scene::SetNameInternal",
    "OstraEngine.SceneManagement.Scene::GetIsLoadedInternal",
    "OstraEngine.SceneManagement.Scene::GetIsDirtyInternal",
    "OstraEngine.SceneManagement.Scene::GetBuildIndexInternal",
    "OstraEngine.SceneManagement.Scene::GetRootCountInternal",
    "OstraEngine.SceneManagement.Scene::GetRootGameObjectsInternal",
    nullptr,
};
const void* const s_SceneBindingFunctions[] = {
    (const void*)&Scene_CUSTOM_IsValidInternal,
    (const void*)&Scene_CUSTOM_GetPathInternal,
    (const void*)&Scene_CUSTOM_GetNameInternal,
    (const void*)&Scene_CUSTOM_SetNameInternal,
    (const void*)&Scene_CUSTOM_GetIsLoadedInternal,
    (const void*)&Scene_CUSTOM_GetIsDirtyInternal,
    (const void*)&Scene_CUSTOM_GetBuildIndexInternal,
    (const void*)&Scene_CUSTOM_GetRootCountInternal,
    (const void*)&Scene_CUSTOM_GetRootGameObjectsInternal,
    nullptr,
};
} // namespace

void ExportSceneManagerBindings()
{
    RegisterBindingTable(s_SceneManagerBindingNames, s_SceneManagerBindingFunctions);
}

void ExportSceneBindings()
{
    RegisterBindingTable(s_SceneBindingNames, s_SceneBindingFunctions);
}
