// Internal calls of Resources, Caching and AssetBundleManifest: resource paths matched as scripts
// see them, the download cache, and the dependency lists of a build's bundles.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Persistence/Cache/Cache.h"
#include "Runtime/Persistence/Cache/CachingManager.h"
#include "Runtime/Persistence/Cache/GlobalCachingManager.h"
#include "Runtime/Persistence/Loading/LoadOperation.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"

namespace
{
std::string ResourcesString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}
std::string NormalizeResourcePath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}
char ResourcesLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}
MonoClass* ResourcesClassOfType(MonoObject* type)
{
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    return scripting_class_from_systemtypeinstance(type);
}
MonoArray* ResourcesObjectArray(const std::vector<MonoObject*>& objects)
{
    return Scripting::CreateScriptingArrayFromScriptingObjects(objects.data(), (int)objects.size(),
                                                              GetCoreScriptingClasses().object);
}

// The wrapper of the object, or the first component of the type on it when it is a game object;
// null when neither is of the type.
MonoObject* ResourceOfType(Object* object, MonoClass* klass, MonoObject* type)
{
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    if (klass != nullptr && (wrapperClass == klass || mono_class_is_subclass_of(wrapperClass, klass, false)))
        return wrapper;
    if (!object->IsDerivedFrom(kClassID_GameObject))
        return nullptr;
    ScriptingGetComponentsArgs args;
    args.gameObject = static_cast<GameObject*>(object);
    args.type = type;
    args.resultList = nullptr;
    args.recursive = false;
    args.firstOnly = true;
    args.includeInactive = true;
    args.direction = 0;
    args.typedArray = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoObject* type)
{
    return Scripting::FindObjectsOfType(type, Scripting::kFindAnything);
}

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoObject* type)
{
    MonoClass* klass = ResourcesClassOfType(type);
    ResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return nullptr;
    const std::string normalized = NormalizeResourcePath(ResourcesString(path));
    const ResourceManager::range entries = resources->GetPathRange(core::string(normalized.c_str(), normalized.size()));
    for (ResourceManager::iterator i = entries.first; i != entries.second; ++i)
    {
        Object* object = i->second;
        if (object == nullptr)
            continue;
        resources->PreloadDependencies(object->GetInstanceID());
        if (MonoObject* result = ResourceOfType(object, klass, type))
            return result;
    }
    return nullptr;
}

MonoObject* Resources_CUSTOM_LoadAsync(MonoString* path, MonoObject* type)
{
    const std::string normalized = NormalizeResourcePath(ResourcesString(path));
    LoadResourceOperation* operation = LoadResourceOperation::LoadResource(normalized);
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoObject* request = scripting_object_new(core.resourceRequest);
    Scripting::SetIntPtrFieldOnScriptingWrapper(request, static_cast<AsyncOperation*>(operation));
    MonoSetObjectField(request, "m_Path", path);
    MonoSetObjectField(request, "m_Type", type);
    return request;
}

// A stored path matches a query of length L when it starts with the query (ASCII case folded)
// and the match ends at a folder boundary.
bool ResourcePathMatches(const core::string& entry, const std::string& query)
{
    const size_t length = query.size();
    if (entry.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (ResourcesLowerAscii(entry[i]) != ResourcesLowerAscii(query[i]))
            return false;
    return entry.size() == length || length == 0 || entry[length] == '/' || query[length - 1] == '/';
}

MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoObject* type)
{
    if (path == nullptr)
        Scripting::RaiseArgumentException("Input path is null.");
    MonoClass* klass = ResourcesClassOfType(type);
    std::vector<MonoObject*> collected;
    if (ResourceManager* resources = GetResourceManager())
    {
        const std::string normalized = NormalizeResourcePath(ResourcesString(path));
        const ResourceManager::range all = resources->GetAll();
        for (ResourceManager::iterator i = all.first; i != all.second; ++i)
        {
            if (!ResourcePathMatches(i->first, normalized))
                continue;
            Object* object = i->second;
            if (object == nullptr)
                continue;
            resources->PreloadDependencies(object->GetInstanceID());
            if (MonoObject* result = ResourceOfType(object, klass, type))
                collected.push_back(result);
        }
    }
    return ResourcesObjectArray(collected);
}

MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoObject* type, MonoString* path)
{
    MonoClass* klass = ResourcesClassOfType(type);
    const char* argumentError = nullptr;
    Object* object = nullptr;
    {
        const std::string name = ResourcesString(path);
        object = GetScriptingBuiltinResourceFromManager(GetClassIDFromScriptingClass(klass), name.c_str(), &argumentError);
    }
    if (argumentError != nullptr)
        Scripting::RaiseArgumentException("%s", argumentError);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    if (wrapper == nullptr || klass == nullptr)
        return nullptr;
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    return wrapperClass == klass || mono_class_is_subclass_of(wrapperClass, klass, false) ? wrapper : nullptr;
}

void Resources_CUSTOM_UnloadAsset(MonoObject* assetToUnload)
{
    Scripting::UnloadAssetFromScripting(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(assetToUnload)));
}

MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().asyncOperation);
    Scripting::SetIntPtrFieldOnScriptingWrapper(managed, operation);
    return managed;
}

const char* const s_ResourcesBindingNames[] = {
    "OstraEngine.Resources::FindObjectsOfTypeAll",
    "OstraEngine.Resources::Load",
    "OstraEngine.Resources::LoadAsync",
    "OstraEngine.Resources::LoadAll",
    "OstraEngine.Resources::GetBuiltinResource",
    "OstraEngine.Resources::UnloadAsset",
    "OstraEngine.Resources::UnloadUnusedAssets",
    nullptr,
};
const void* const s_ResourcesBindingFunctions[] = {
    (const void*)&Resources_CUSTOM_FindObjectsOfTypeAll,
    (const void*)&Resources_CUSTOM_Load,
    (const void*)&Resources_CUSTOM_LoadAsync,
    (const void*)&Resources_CUSTOM_LoadAll,
    (const void*)&Resources_CUSTOM_GetBuiltinResource,
    (const void*)&Resources_CUSTOM_UnloadAsset,
    (const void*)&Resources_CUSTOM_UnloadUnusedAssets,
    nullptr,
};

// The cache index record scripts read.
struct ScriptCacheIndex
{
    MonoString* name;
    int32_t bytesUsed;
    int32_t expires;
};

MonoBoolean Caching_CUSTOM_CleanCache()
{
    return GetCachingManager().GetCurrentCache().CleanCache() ? 1 : 0;
}
MonoBoolean Caching_CUSTOM_CleanNamedCache(MonoString* name)
{
    return CachingManager::CleanCache(ResourcesString(name)) ? 1 : 0;
}
MonoBoolean Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    return 0;
}
int Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    return -1;
}
MonoBoolean Caching_CUSTOM_INTERNAL_CALL_IsVersionCached(MonoString* url, Hash128* hash)
{
    return GetCachingManager().IsCached(ResourcesString(url), *hash) ? 1 : 0;
}
MonoBoolean Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed(MonoString* url, Hash128* hash)
{
    return GetCachingManager().MarkAsUsed(ResourcesString(url), *hash) ? 1 : 0;
}
MonoArray* Caching_Get_Custom_PropIndex()
{
    const GlobalCachingManager::Caches& caches = GetGlobalCachingManager().GetCacheIndices();
    MonoClass* indexClass = GetCoreScriptingClasses().cacheIndex;
    if (indexClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(indexClass, sizeof(ScriptCacheIndex), caches.size());
    for (size_t i = 0; i < caches.size(); ++i)
    {
        ScriptCacheIndex entry;
        entry.name = scripting_string_new(caches[i]->GetName());
        entry.bytesUsed = (int32_t)(caches[i]->GetBytesUsed() & 0xFFFFFFFF);
        entry.expires = caches[i]->GetExpires();
        mono_gc_wbarrier_value_copy(scripting_array_element_ptr(array, i, sizeof(ScriptCacheIndex)), &entry, 1, indexClass);
    }
    return array;
}
int64_t Caching_Get_Custom_PropSpaceFree()
{
    return GetCachingManager().GetCachingDiskSpaceFree();
}
int64_t Caching_Get_Custom_PropMaximumAvailableDiskSpace()
{
    return GetCachingManager().GetMaximumDiskSpaceAvailable();
}
void Caching_Set_Custom_PropMaximumAvailableDiskSpace(int64_t bytes)
{
    GetCachingManager().SetMaximumDiskSpaceAvailable(bytes);
}
int64_t Caching_Get_Custom_PropSpaceOccupied()
{
    return GetCachingManager().GetCachingDiskSpaceUsed();
}
int64_t Caching_Get_Custom_PropSpaceAvailable()
{
    return GetCachingManager().GetCachingDiskSpaceFree();
}
int64_t Caching_Get_Custom_PropSpaceUsed()
{
    return GetCachingManager().GetCachingDiskSpaceUsed();
}
int Caching_Get_Custom_PropExpirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}
void Caching_Set_Custom_PropExpirationDelay(int seconds)
{
    GetCachingManager().GetCurrentCache().SetExpirationDelay(seconds);
}
MonoBoolean Caching_Get_Custom_PropEnabled()
{
    return GetCachingManager().GetEnabled() ? 1 : 0;
}
void Caching_Set_Custom_PropEnabled(MonoBoolean enabled)
{
    GetCachingManager().SetEnabled(enabled != 0);
}
MonoBoolean Caching_Get_Custom_PropCompressionEnabled()
{
    return GetCachingManager().GetCompressionEnabled() ? 1 : 0;
}
void Caching_Set_Custom_PropCompressionEnabled(MonoBoolean enabled)
{
    GetCachingManager().SetCompressionEnabled(enabled != 0);
}
MonoBoolean Caching_Get_Custom_PropReady()
{
    return GetCachingManager().GetIsReady() ? 1 : 0;
}

const char* const s_CachingBindingNames[] = {
    "OstraEngine.Caching::CleanCache",
    "OstraEngine.Caching::CleanNamedCache",
    "OstraEngine.Caching::DeleteFromCache",
    "OstraEngine.Caching::GetVersionFromCache",
    "OstraEngine.Caching::INTERNAL_CALL_IsVersionCached",
    "OstraEngine.Caching::INTERNAL_CALL_MarkAsUsed",
    "OstraEngine.Caching::get_index",
    "OstraEngine.Caching::get_spaceFree",
    "OstraEngine.Caching::get_maximumAvailableDiskSpace",
    "OstraEngine.Caching::set_maximumAvailableDiskSpace",
    "OstraEngine.Caching::get_spaceOccupied",
    "OstraEngine.Caching::get_spaceAvailable",
    "OstraEngine.Caching::get_spaceUsed",
    "OstraEngine.Caching::get_expirationDelay",
    "OstraEngine.Caching::set_expirationDelay",
    "OstraEngine.Caching::get_enabled",
    "OstraEngine.Caching::set_enabled",
    "OstraEngine.Caching::get_compressionEnabled",
    "OstraEngine.Caching::set_compressionEnabled",
    "OstraEngine.Caching::get_ready",
    nullptr,
};
const void* const s_CachingBindingFunctions[] = {
    (const void*)&Caching_CUSTOM_CleanCache,
    (const void*)&Caching_CUSTOM_CleanNamedCache,
    (const void*)&Caching_CUSTOM_DeleteFromCache,
    (const void*)&Caching_CUSTOM_GetVersionFromCache,
    (const void*)&Caching_CUSTOM_INTERNAL_CALL_IsVersionCached,
    (const void*)&Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed,
    (const void*)&Caching_Get_Custom_PropIndex,
    (const void*)&Caching_Get_Custom_PropSpaceFree,
    (const void*)&Caching_Get_Custom_PropMaximumAvailableDiskSpace,
    (const void*)&Caching_Set_Custom_PropMaximumAvailableDiskSpace,
    (const void*)&Caching_Get_Custom_PropSpaceOccupied,
    (const void*)&Caching_Get_Custom_PropSpaceAvailable,
    (const void*)&Caching_Get_Custom_PropSpaceUsed,
    (const void*)&Caching_Get_Custom_PropExpirationDelay,
    (const void*)&Caching_Set_Custom_PropExpirationDelay,
    (const void*)&Caching_Get_Custom_PropEnabled,
    (const void*)&Caching_Set_Custom_PropEnabled,
    (const void*)&Caching_Get_Custom_PropCompressionEnabled,
    (const void*)&Caching_Set_Custom_PropCompressionEnabled,
    (const void*)&Caching_Get_Custom_PropReady,
    nullptr,
};

AssetBundleManifest& ManifestOf(MonoObject* self)
{
    AssetBundleManifest* manifest = static_cast<AssetBundleManifest*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    if (manifest == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *manifest;
}
MonoArray* ManifestNameArray(const AssetBundleManifest::NameList& names)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(names[i].c_str()));
    return array;
}
MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundles(MonoObject* self)
{
    AssetBundleManifest::NameList names;
    ManifestOf(self).GetAllAssetBundles(names);
    return ManifestNameArray(names);
}
MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundlesWithVariant(MonoObject* self)
{
    AssetBundleManifest::NameList names;
    ManifestOf(self).GetAllAssetBundlesWithVariant(names);
    return ManifestNameArray(names);
}
void AssetBundleManifest_CUSTOM_INTERNAL_CALL_GetAssetBundleHash(MonoObject* self, MonoString* name, Hash128* value)
{
    AssetBundleManifest& manifest = ManifestOf(self);
    *value = manifest.GetAssetBundleHash(ResourcesString(name).c_str());
}
MonoArray* AssetBundleManifest_CUSTOM_GetDirectDependencies(MonoObject* self, MonoString* name)
{
    AssetBundleManifest& manifest = ManifestOf(self);
    AssetBundleManifest::NameList names;
    manifest.CollectDirectDependencies(ResourcesString(name).c_str(), names);
    return ManifestNameArray(names);
}
MonoArray* AssetBundleManifest_CUSTOM_GetAllDependencies(MonoObject* self, MonoString* name)
{
    AssetBundleManifest& manifest = ManifestOf(self);
    AssetBundleManifest::NameList names;
    manifest.CollectAllDependencies(ResourcesString(name).c_str(), names);
    return ManifestNameArray(names);
}

const char* const s_ManifestBindingNames[] = {
    "OstraEngine.AssetBundleManifest::GetAllAssetBundles",
    "OstraEngine.AssetBundleManifest::GetAllAssetBundlesWithVariant",
    "OstraEngine.AssetBundleManifest::INTERNAL_CALL_GetAssetBundleHash",
    "OstraEngine.AssetBundleManifest::GetDirectDependencies",
    "OstraEngine.AssetBundleManifest::GetAllDependencies",
    nullptr,
};
const void* const s_ManifestBindingFunctions[] = {
    (const void*)&AssetBundleManifest_CUSTOM_GetAllAssetBundles,
    (const void*)&AssetBundleManifest_CUSTOM_GetAllAssetBundlesWithVariant,
    (const void*)&AssetBundleManifest_CUSTOM_INTERNAL_CALL_GetAssetBundleHash,
    (const void*)&AssetBundleManifest_CUSTOM_GetDirectDependencies,
    (const void*)&AssetBundleManifest_CUSTOM_GetAllDependencies,
    nullptr,
};
} // namespace

void ExportResourcesBindings()
{
    RegisterBindingTable(s_ResourcesBindingNames, s_ResourcesBindingFunctions);
}

void ExportCachingBindings()
{
    RegisterBindingTable(s_CachingBindingNames, s_CachingBindingFunctions);
}

void ExportAssetBundleManifestBindings()
{
    RegisterBindingTable(s_ManifestBindingNames, s_ManifestBindingFunctions);
}
