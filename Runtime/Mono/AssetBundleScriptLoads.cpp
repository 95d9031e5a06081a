/*
 * Turns a script class into the type test that the bundle loads take, and turns the engine objects
 * they find into script wrappers. ScriptTypeAssetMatch packs two callbacks with the class: one
 * judges a class ID, the other a loaded object by its wrapper. The single, whole-list and
 * asynchronous loads all pass that match to the bundle code, so they filter alike. A null class
 * means no filter throughout.
 */
#include "Runtime/Mono/AssetBundleScriptLoads.h"

#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"

namespace
{
bool AssetMatchesScriptType(Object& asset, const void* type)
{
    return AssetIsOfScriptType(asset, static_cast<MonoClass*>(const_cast<void*>(type)));
}

// Before loading: the script class the engine class maps to is the type or derives from it.
bool ClassMatchesScriptType(int classID, const void* type)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager, or for an ID that maps to no script class, the answer is no match.
    MonoClass* klass = manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
    MonoClass* wanted = static_cast<MonoClass*>(const_cast<void*>(type));
    return klass != nullptr && (klass == wanted || mono_class_is_subclass_of(klass, wanted, false));
}
} // namespace

bool AssetIsOfScriptType(Object& asset, MonoClass* type)
{
    // Tested before the wrapper is fetched, so with no type even an asset without a wrapper
    // matches.
    if (type == nullptr)
        return true;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&asset);
    if (wrapper == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(wrapper);
    return klass == type || mono_class_is_subclass_of(klass, type, false);
}

AssetBundleAssetTypeMatch ScriptTypeAssetMatch(MonoClass* type)
{
    // With a null type both callbacks are null too, so neither test is ever called with a null
    // class.
    AssetBundleAssetTypeMatch match = {type != nullptr ? &AssetMatchesScriptType : nullptr, type,
                                       type != nullptr ? &ClassMatchesScriptType : nullptr};
    return match;
}

MonoObject* LoadAssetFromAssetBundleWithScriptType(AssetBundle& bundle, const core::string& path, MonoClass* type)
{
    Object* asset = LoadNamedObjectFromAssetBundle(bundle, path, ScriptTypeAssetMatch(type));
    return asset != nullptr ? Scripting::ScriptingWrapperFor(asset) : nullptr;
}

MonoArray* LoadAllAssetsFromAssetBundleWithScriptType(AssetBundle& bundle, const core::string& path, MonoClass* type)
{
    std::vector<Object*> assets;
    LoadAssetWithSubAssetFromAssetBundle(bundle, path, ScriptTypeAssetMatch(type), assets);
    // Assets without a wrapper are dropped, so the array can be shorter than the asset list and
    // holds no null entries.
    std::vector<MonoObject*> wrappers;
    for (Object* asset : assets)
        if (MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset))
            wrappers.push_back(wrapper);
    // With no type given the array is an object array, which can hold wrappers of mixed classes.
    MonoClass* elementClass = type != nullptr ? type : mono_get_object_class();
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.empty() ? nullptr : wrappers.data(),
                                                             (int)wrappers.size(), elementClass);
}

AssetBundleLoadAssetOperation* LoadAssetAsyncWithScriptType(AssetBundle& bundle, const core::string& path,
                                                            MonoClass* type, bool withSubAssets)
{
    return AssetBundleLoadAssetOperation::LoadAsset(bundle, path, ScriptTypeAssetMatch(type), withSubAssets);
}
