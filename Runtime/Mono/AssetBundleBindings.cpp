// Internal calls of AssetBundle and AssetBundleCreateRequest: bundle loads from a file or memory,
// wrapped in managed requests, and the queries and loads scripts make of a loaded bundle.
#include <string>
#include <vector>

#include "Runtime/Mono/AssetBundleScriptLoads.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAsset.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Persistence/Loading/PreloadManager.h"

namespace
{
// A null managed string becomes an empty native one, so the calls below carry on with an empty
// path or name and do not raise for it.
std::string BundleString(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}

// Reads back the pointer that NewCreateRequest stored. It was stored as an AsyncOperation*, so it
// has to be read as one before the cast down; going straight from void* to the derived type would
// be wrong if the base did not sit at the start of the object. The downcast is unchecked, so self
// must be a create request. The code counts on the raise not returning, since the next step
// dereferences the pointer.
AssetBundleLoadFromAsyncOperation& BundleOperationOf(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetIntPtrFieldFromScriptingWrapper(self));
    if (operation == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *static_cast<AssetBundleLoadFromAsyncOperation*>(operation);
}
// A bundle's native pointer is kept in the wrapper's cached pointer, not in the IntPtr field that
// the requests use, so the two kinds of accessor cannot be swapped.
AssetBundle& BundleOf(MonoObject* self)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(Scripting::GetCachedPtrFromScriptingWrapper(self));
    if (bundle == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return *bundle;
}
// The managed request holds the creator's reference of the operation.
MonoObject* NewCreateRequest(AssetBundleLoadFromAsyncOperation* operation)
{
    MonoObject* request = scripting_object_new(GetCoreScriptingClasses().assetBundleCreateRequest);
    // The cast fixes which address is stored, and BundleOperationOf relies on it. No reference is
    // added or released here: the caller gives up its own and must not call Release afterwards.
    Scripting::SetIntPtrFieldOnScriptingWrapper(request, static_cast<AsyncOperation*>(operation));
    return request;
}
// The counterpart of BundleOperationOf for requests made by NewAssetRequest. The two share the
// same field and base pointer but cast to different operations, so a request of the wrong kind
// would go unnoticed.
AssetBundleLoadAssetOperation& AssetOperationOf(MonoObject* self)
{
    AsyncOperation* operation = static_cast<AsyncOperation*>(Scripting::GetIntPtrFieldFromScriptingWrapper(self));
    if (operation == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *static_cast<AssetBundleLoadAssetOperation*>(operation);
}
MonoObject* NewAssetRequest(AssetBundleLoadAssetOperation* operation)
{
    MonoObject* request = scripting_object_new(GetCoreScriptingClasses().assetBundleRequest);
    // Stored as the base pointer for the same reason as in NewCreateRequest; AssetOperationOf
    // casts it back down.
    Scripting::SetIntPtrFieldOnScriptingWrapper(request, static_cast<AsyncOperation*>(operation));
    return request;
}
// A null type object and a type that yields no class end in the same exception, so callers can use
// the result without a check.
MonoClass* RequestedClass(MonoObject* type)
{
    MonoClass* klass = type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
    if (klass == nullptr)
        Scripting::RaiseNullException("(null)");
    return klass;
}
// The four LoadAsset calls run this after BundleOf and before RequestedClass, so on a scene bundle
// this exception wins over the one for a null type. The name lists, Contains and the main asset
// getter do not use it.
void StreamedSceneGuard(AssetBundle& bundle)
{
    if (bundle.m_IsStreamedSceneAssetBundle)
        Scripting::RaiseInvalidOperationException("This method cannot be used on a streamed scene AssetBundle.");
}
MonoArray* BundleStringArray(const std::vector<OstraStr>& names)
{
    // The element size is that of a pointer because the array holds string references. An empty
    // vector gives an array of length zero, not null.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, i, (MonoObject*)scripting_string_new(names[i].c_str()));
    return array;
}

// Blocks the calling script until the load is done, then returns the bundle's wrapper. For an
// operation that has already finished, the loop body does not run at all.
MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(MonoObject* self)
{
    AssetBundleLoadFromAsyncOperation& operation = BundleOperationOf(self);
    // Waiting drives the preload manager from this thread, so a load that integrates on the main
    // thread still completes.
    while (!operation.IsDone())
        GetPreloadManager().UpdatePreloading();
    return Scripting::ScriptingWrapperFor(operation.GetAssetBundle());
}
int AssetBundleCreateRequest_Get_Custom_PropCompatibilityChecks(MonoObject* self)
{
    return BundleOperationOf(self).GetCompatibilityChecks();
}
// Scripts get the request object after Execute has been called, so flags set through it reach an
// operation that has already been started.
void AssetBundleCreateRequest_Set_Custom_PropCompatibilityChecks(MonoObject* self, int flags)
{
    BundleOperationOf(self).SetCompatibilityChecks(flags);
}

// Sets up the operation without starting it: checksum, path and offset are in place before the
// caller picks Execute or ExecuteSynchronously. The caller also receives the creator's reference,
// which the synchronous load releases and the asynchronous one hands to the managed request.
AssetBundleLoadFromFileAsyncOperation* NewFileOperation(MonoString* path, uint32_t crc, uint64_t offset)
{
    const std::string file = BundleString(path);
    AssetBundleLoadFromFileAsyncOperation* operation = new AssetBundleLoadFromFileAsyncOperation(file);
    operation->SetExpectedCRC(crc);
    operation->SetFilePath(file);
    operation->SetOffset(offset);
    return operation;
}
MonoObject* AssetBundle_CUSTOM_LoadFromFileAsync(MonoString* path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileAsyncOperation* operation = NewFileOperation(path, crc, offset);
    operation->Execute();
    return NewCreateRequest(operation);
}
MonoObject* AssetBundle_CUSTOM_LoadFromFile(MonoString* path, uint32_t crc, uint64_t offset)
{
    AssetBundleLoadFromFileAsyncOperation* operation = NewFileOperation(path, crc, offset);
    operation->ExecuteSynchronously();
    // The bundle is fetched before Release, since that may drop the last reference and take the
    // operation with it. Swapping the two lines would read from an object that may be gone.
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    return Scripting::ScriptingWrapperFor(bundle);
}
MonoObject* AssetBundle_CUSTOM_LoadFromMemoryAsync(MonoArray* binary, uint32_t crc)
{
    // A null array gives the script a null request, not an exception, and no operation is created.
    if (binary == nullptr)
        return nullptr;
    AssetBundleLoadFromMemoryAsyncOperation* operation = new AssetBundleLoadFromMemoryAsyncOperation();
    operation->SetExpectedCRC(crc);
    const size_t length = scripting_array_length(binary);
    // An empty array has no element 0 to point at, so null and a length of 0 are passed in that
    // case. The element size of 1 means the array is read as bytes.
    operation->Execute(length != 0 ? scripting_array_element_ptr(binary, 0, 1) : nullptr, length);
    return NewCreateRequest(operation);
}
MonoObject* AssetBundle_CUSTOM_LoadFromMemory(MonoArray* binary, uint32_t crc)
{
    // The same answer as in the asynchronous form: null in, null out, with nothing allocated.
    if (binary == nullptr)
        return nullptr;
    AssetBundleLoadFromMemoryAsyncOperation* operation = new AssetBundleLoadFromMemoryAsyncOperation();
    operation->SetExpectedCRC(crc);
    const size_t length = scripting_array_length(binary);
    operation->ExecuteSynchronously(length != 0 ? scripting_array_element_ptr(binary, 0, 1) : nullptr, length);
    // As in the file load, the result is taken out while this function still holds its reference
    // to the operation.
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    return Scripting::ScriptingWrapperFor(bundle);
}
MonoObject* AssetBundle_Get_Custom_PropMainAsset(MonoObject* self)
{
    // A bundle without a main asset answers null; the wrapper is asked for only when there is an
    // object.
    Object* main = LoadMainObjectFromAssetBundle(BundleOf(self));
    return main != nullptr ? Scripting::ScriptingWrapperFor(main) : nullptr;
}
MonoBoolean AssetBundle_Get_Custom_PropIsStreamedSceneAssetBundle(MonoObject* self)
{
    return BundleOf(self).m_IsStreamedSceneAssetBundle ? 1 : 0;
}
MonoBoolean AssetBundle_CUSTOM_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle& bundle = BundleOf(self);
    // The lookup uses a lowered copy of the name: "Textures/Hero.PNG" is searched as
    // "textures/hero.png". Only A to Z change, so other bytes, accented letters among them, must
    // match exactly as given.
    std::string lowered = BundleString(name);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    // The range is a pair of iterators, and an equal pair means that no entry has this path.
    // Several entries under one path still count as a single yes.
    const AssetBundle::range entries = bundle.GetPathRange(lowered);
    return entries.first != entries.second ? 1 : 0;
}
// The loading calls of an older API answer nothing.
MonoObject* AssetBundle_CUSTOM_Load(MonoObject*, MonoString*, MonoObject*)
{
    // The arguments are not looked at, so even a wrapper without a native bundle gets null here
    // and no exception. The same holds for the two calls below.
    return nullptr;
}
MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject*, MonoString*, MonoObject*)
{
    return nullptr;
}
MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject*, MonoObject*)
{
    return nullptr;
}
// The loaded assets as a managed array of engine objects (those without a wrapper left out).
MonoArray* AssetWrapperArray(const std::vector<Object*>& assets)
{
    // The result can be shorter than the input, though the order is kept: three assets of which
    // one has no wrapper give an array of two. Positions in the array therefore need not match
    // positions in assets.
    std::vector<MonoObject*> wrappers;
    for (Object* asset : assets)
        if (MonoObject* wrapper = Scripting::ScriptingWrapperFor(asset))
            wrappers.push_back(wrapper);
    // The element class is the engine's base object class, whatever type the script asked for.
    return Scripting::CreateScriptingArrayFromScriptingObjects(wrappers.empty() ? nullptr : wrappers.data(),
                                                              (int)wrappers.size(), GetCoreScriptingClasses().object);
}

MonoObject* AssetBundleRequest_Get_Custom_PropAsset(MonoObject* self)
{
    // There is no waiting loop here, unlike in the getter of the create request; the operation is
    // asked for its asset as it stands.
    Object* asset = AssetOperationOf(self).GetLoadedAsset();
    return asset != nullptr ? Scripting::ScriptingWrapperFor(asset) : nullptr;
}
MonoArray* AssetBundleRequest_Get_Custom_PropAllAssets(MonoObject* self)
{
    std::vector<Object*> assets;
    // Also asks without waiting. If the operation adds nothing to the vector, the script gets what
    // AssetWrapperArray makes of an empty list.
    AssetOperationOf(self).GetAllLoadedAssets(assets);
    return AssetWrapperArray(assets);
}
MonoObject* AssetBundle_CUSTOM_LoadAsset_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    // The checks run in a fixed order, and the first to fail decides the exception: missing
    // bundle, scene bundle, missing type. The name is not checked. The other three LoadAsset calls
    // follow the same order.
    AssetBundle& bundle = BundleOf(self);
    StreamedSceneGuard(bundle);
    MonoClass* klass = RequestedClass(type);
    // The temporary std::string lives until the end of the full expression, so its c_str() stays
    // valid while core::string is built from it. The name is passed in its original case, without
    // the lowering done in Contains. The result is already a managed object and needs no wrapping.
    return LoadAssetFromAssetBundleWithScriptType(bundle, core::string(BundleString(name).c_str()), klass);
}
MonoObject* AssetBundle_CUSTOM_LoadAssetAsync_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    StreamedSceneGuard(bundle);
    MonoClass* klass = RequestedClass(type);
    // The final false asks for the asset without its sub-assets. The operation's pointer goes
    // straight into the managed request, so this function keeps nothing to release.
    return NewAssetRequest(LoadAssetAsyncWithScriptType(bundle, core::string(BundleString(name).c_str()), klass, false));
}
MonoArray* AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    StreamedSceneGuard(bundle);
    MonoClass* klass = RequestedClass(type);
    std::vector<Object*> assets;
    // The class travels as a match object here, while the single-asset call passes it directly.
    // Matches are collected as native objects and wrapped afterwards.
    LoadAssetWithSubAssetFromAssetBundle(bundle, core::string(BundleString(name).c_str()), ScriptTypeAssetMatch(klass),
                                         assets);
    return AssetWrapperArray(assets);
}
MonoObject* AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = BundleOf(self);
    StreamedSceneGuard(bundle);
    MonoClass* klass = RequestedClass(type);
    // The final true is what sets this apart from LoadAssetAsync_Internal: sub-assets are
    // included.
    return NewAssetRequest(LoadAssetAsyncWithScriptType(bundle, core::string(BundleString(name).c_str()), klass, true));
}
void AssetBundle_CUSTOM_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    // BundleOf raises before anything is unloaded if the wrapper has no native bundle. The
    // comparison turns the managed byte into a proper bool.
    UnloadAssetBundle(BundleOf(self), unloadAllLoadedObjects != 0);
}
MonoArray* AssetBundle_CUSTOM_GetAllAssetNames(MonoObject* self)
{
    // There is no scene guard here or in GetAllScenePaths, so both can be called on either kind of
    // bundle.
    std::vector<OstraStr> names;
    GetAllAssetNamesFromAssetBundle(BundleOf(self), names);
    return BundleStringArray(names);
}
MonoArray* AssetBundle_CUSTOM_GetAllScenePaths(MonoObject* self)
{
    std::vector<OstraStr> paths;
    GetAllScenePathsFromAssetBundle(BundleOf(self), paths);
    return BundleStringArray(paths);
}

// Paired by position with s_AssetBundleBindingFunctions: the name at index i belongs to the
// function at index i, and a null closes both tables. An entry added, removed or moved in one
// table must be changed at the same place in the other, or every later name is bound to the wrong
// function.
const char* const s_AssetBundleBindingNames[] = {
    "OstraEngine.AssetBundleCreateRequest::get_assetBundle",
    "OstraEngine.AssetBundleCreateRequest::get_compatibilityChecks",
    "OstraEngine.AssetBundleCreateRequest::set_compatibilityChecks",
    "OstraEngine.AssetBundleRequest::get_asset",
    "OstraEngine.AssetBundleRequest::get_allAssets",
    "OstraEngine.AssetBundle::LoadFromFileAsync",
    "OstraEngine.AssetBundle::LoadFromFile",
    "OstraEngine.AssetBundle::LoadFromMemoryAsync",
    "OstraEngine.AssetBundle::LoadFromMemory",
    "OstraEngine.AssetBundle::get_mainAsset",
    "OstraEngine.AssetBundle::get_isStreamedSceneAssetBundle",
    "OstraEngine.AssetBundle::Contains",
    "OstraEngine.AssetBundle::Load",
    "OstraEngine.AssetBundle::LoadAsync",
    "OstraEngine.AssetBundle::LoadAll",
    "OstraEngine.AssetBundle::LoadAsset_Internal",
    "OstraEngine.AssetBundle::LoadAssetAsync_Internal",
    "OstraEngine.AssetBundle::LoadAssetWithSubAssets_Internal",
    "OstraEngine.AssetBundle::LoadAssetWithSubAssetsAsync_Internal",
    "OstraEngine.AssetBundle::Unload",
    "OstraEngine.AssetBundle::GetAllAssetNames",
    "OstraEngine.AssetBundle::GetAllScenePaths",
    nullptr,
};
// The casts to const void* drop the signatures, so the compiler cannot notice a mismatch with the
// managed declaration. Instance methods take the managed object as their first parameter; the
// static LoadFrom calls have none.
const void* const s_AssetBundleBindingFunctions[] = {
    (const void*)&AssetBundleCreateRequest_Get_Custom_PropAssetBundle,
    (const void*)&AssetBundleCreateRequest_Get_Custom_PropCompatibilityChecks,
    (const void*)&AssetBundleCreateRequest_Set_Custom_PropCompatibilityChecks,
    (const void*)&AssetBundleRequest_Get_Custom_PropAsset,
    (const void*)&AssetBundleRequest_Get_Custom_PropAllAssets,
    (const void*)&AssetBundle_CUSTOM_LoadFromFileAsync,
    (const void*)&AssetBundle_CUSTOM_LoadFromFile,
    (const void*)&AssetBundle_CUSTOM_LoadFromMemoryAsync,
    (const void*)&AssetBundle_CUSTOM_LoadFromMemory,
    (const void*)&AssetBundle_Get_Custom_PropMainAsset,
    (const void*)&AssetBundle_Get_Custom_PropIsStreamedSceneAssetBundle,
    (const void*)&AssetBundle_CUSTOM_Contains,
    (const void*)&AssetBundle_CUSTOM_Load,
    (const void*)&AssetBundle_CUSTOM_LoadAsync,
    (const void*)&AssetBundle_CUSTOM_LoadAll,
    (const void*)&AssetBundle_CUSTOM_LoadAsset_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetAsync_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal,
    (const void*)&AssetBundle_CUSTOM_Unload,
    (const void*)&AssetBundle_CUSTOM_GetAllAssetNames,
    (const void*)&AssetBundle_CUSTOM_GetAllScenePaths,
    nullptr,
};
} // namespace

// The one function here visible to other source files, as the rest sits in an unnamed namespace.
// It must run before scripts make these calls, because they are found through this registration.
void ExportAssetBundleBindings()
{
    RegisterBindingTable(s_AssetBundleBindingNames, s_AssetBundleBindingFunctions);
}
