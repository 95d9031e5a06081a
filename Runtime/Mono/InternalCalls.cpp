/*
 * Registers the engine's native functions with the Mono runtime under the names scripts call them
 * by, and implements the bindings that create game objects and add components.
 * RegisterAllInternalCalls drives it: the runtime extensions come first, then each function of the
 * core list in order, then the callbacks of the modules. Core entries whose code sits in a higher
 * library go through a slot table, which the owners must fill before that run, because a slot is
 * read only when its entry is called. Binding tables end up in scripting_add_internal_call, where
 * registrations are counted and, on request, their names recorded.
 */
#include "Runtime/Mono/InternalCalls.h"

#include <string>
#include <vector>

#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/MonoExtensions.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Serialization/JsonUtility.h"

namespace
{
// The core binding files in their fixed order. The binding files of the other core classes take
// their places here as each lands.
const BindingExportFunction s_CoreBindingExports[] = {
    &ExportOstraEngineRuntimeBindings,
    &ExportBaseClassBindings,
    &ExportLayerMaskBindings,
    &ExportSortingLayerBindings,
    &ExportCrashReporterBindings,
    &ExportAssetBundleBindings,
    &ExportAssetBundleManifestBindings,
    &ExportCachingBindings,
    &ExportGradientBindings,
    &ExportCullingGroupBindings,
    &ExportGraphicsBindings,
    &ExportMeshBindings,
    &ExportReflectionProbeBindings,
    &ExportRenderingClassesBindings,
    &ExportTextureBindings,
    &ExportGUIElementBindings,
    &ExportGizmoBindings,
    &ExportFlareLayerBindings,
    &ExportMathBindings,
    &ExportColorUtilityBindings,
    &ExportOstraEngineAsyncOperationBindings,
    &ExportOstraEngineObjectBindings,
    &ExportOstraEngineCameraBindings,
    &ExportOstraEngineComponentBindings,
    &ExportOstraEngineComputeShaderBindings,
    &ExportOstraEngineGameObjectBindings,
    &ExportOstraEngineDavaVurudirovBindings,
    &ExportOstraEngineTransformBindings,
    &ExportLODBindings,
    &ExportShaderBindings,
    &ExportOstraEngineTimeBindings,
    &ExportOstraEngineBehaviourBindings,
    &ExportOstraEngineDebugBindings,
    &ExportOstraEngineDisplayBindings,
    &ExportOstraEngineLightBindings,
    &ExportDynamicGIBindings,
    &ExportGIDebugVisualisationBindings,
    &ExportOstraEngineRandomBindings,
    &ExportOstraEngineInputBindings,
    &ExportOstraEngineApplicationBindings,
    &ExportSpritesBindings,
    &ExportLightProbeBindings,
    &ExportLightProbeProxyVolumeBindings,
    &ExportPlayerPrefsBindings,
    &ExportDirectorPlayerBindings,
    &ExportPlayableStructsBindings,
    &ExportBillboardRendererBindings,
    &ExportRenderingCommandBufferBindings,
    &ExportRectTransformBindings,
    &ExportSphericalHarmonicsL2Bindings,
    &ExportRuntimeUndoBindings,
    &ExportResourcesBindings,
    &ExportNetworkingBindings,
    &ExportOstraEnginePingBindings,
    &ExportTextAssetBindings,
    &ExportUtilsBindings,
    // The web-request classes' destroy calls belong to no other file; they follow the downloads.
    &ExportUploadHandlerBindings,
    &ExportDownloadHandlerBindings,
    &ExportWebRequestBindings,
    &ExportOstraEnginePlayerConnectionBindings,
    &ExportSubstanceUtilityBindings,
    &ExportHalvordTVBindings,
    &ExportWindZoneBindings,
    &ExportSceneBindings,
    &ExportSceneManagerBindings,
};

// The export functions of binding files above the scripting library, by slot.
BindingExportFunction s_InstalledBindingExports[kInstalledBindingExportCount] = {};
// Counts calls, not distinct names: registering the same name twice adds 2.
int s_RegisteredInternalCallCount = 0;
// Borrowed from the caller of RecordInternalCallNames and never freed here. The list must stay
// alive until recording is stopped with null.
std::vector<std::string>* s_InternalCallRecording = nullptr;

MonoString* OstraRuntime_Get_Custom_PropEmbeddingHostName()
{
    return mono_ostra_get_embeddinghostname();
}

// Folds the runtime's answer to exactly 0 or 1, the two values of a managed bool.
MonoBoolean OstraRuntime_Get_Custom_PropSocketSecurityEnabled()
{
    return mono_ostra_socket_security_enabled_get() ? 1 : 0;
}

const char* const s_RuntimeBindingNames[] = {
    "OstraEngine.OstraRuntime::get_embeddingHostName",
    "OstraEngine.OstraRuntime::get_socketSecurityEnabled",
    nullptr,
};
const void* const s_RuntimeBindingFunctions[] = {
    (const void*)&OstraRuntime_Get_Custom_PropEmbeddingHostName,
    (const void*)&OstraRuntime_Get_Custom_PropSocketSecurityEnabled,
    nullptr,
};
} // namespace

void scripting_add_internal_call(const char* name, const void* function)
{
    // Counting and recording come before the runtime is called, so the recorded list keeps the
    // order of registration.
    ++s_RegisteredInternalCallCount;
    if (s_InternalCallRecording != nullptr)
        s_InternalCallRecording->push_back(name);
    // The engine's calls run as managed code does (the runtime's GC-unsafe state), as the main
    // thread does everywhere else: registered the ordinary way, every call would enter the
    // runtime's "blocking" state, and a collection started there by an allocation the call makes
    // (a wrapper, a string, an array) aborts the process.
    mono_dangerous_add_raw_internal_call(name, function);
}

int GetRegisteredInternalCallCount()
{
    return s_RegisteredInternalCallCount;
}

// Only registrations made after this call are recorded, so it has to come before
// RegisterAllInternalCalls to catch them all. Names already in the list are kept.
void RecordInternalCallNames(std::vector<std::string>* names)
{
    s_InternalCallRecording = names;
}

// The last function installed in a slot wins, and null empties it again. A slot out of range,
// including kInstalledBindingExportCount itself, is ignored without a message.
void InstallBindingExport(InstalledBindingExport slot, BindingExportFunction function)
{
    if (slot >= 0 && slot < kInstalledBindingExportCount)
        s_InstalledBindingExports[slot] = function;
}

void CallInstalledBindingExport(InstalledBindingExport slot)
{
    // The range test comes first, so the array is never read outside its bounds; an empty slot is
    // skipped silently.
    if (slot >= 0 && slot < kInstalledBindingExportCount && s_InstalledBindingExports[slot] != nullptr)
        s_InstalledBindingExports[slot]();
}

// The core export functions whose binding files sit above the scripting library.
void ExportOstraEngineTimeBindings()
{
    // Forwarders like this one give the core list a function address that exists at link time,
    // while the code behind it is supplied at run time. The place in the list stays fixed whether
    // or not the slot is filled.
    CallInstalledBindingExport(kInstalledExportTime);
}
void ExportOstraEngineInputBindings()
{
    CallInstalledBindingExport(kInstalledExportInput);
}
void ExportSpritesBindings()
{
    CallInstalledBindingExport(kInstalledExportSprites);
}
void ExportGUIElementBindings()
{
    // The rectangle offset's calls are registered directly, so they exist even when the GUI slot
    // is empty.
    ExportRectOffsetBindings();
    CallInstalledBindingExport(kInstalledExportGUIElement);
}
void ExportOstraEngineApplicationBindings()
{
    CallInstalledBindingExport(kInstalledExportApplication);
}
void ExportPlayerPrefsBindings()
{
    CallInstalledBindingExport(kInstalledExportPlayerPrefs);
}
void ExportDirectorPlayerBindings()
{
    CallInstalledBindingExport(kInstalledExportDirectorPlayer);
}
void ExportPlayableStructsBindings()
{
    CallInstalledBindingExport(kInstalledExportPlayableStructs);
}
// The order of the slots in the enum has no bearing on registration: this slot is the last one
// there, yet its entry runs between the resources and the ping bindings, as the core list says.
void ExportNetworkingBindings()
{
    CallInstalledBindingExport(kInstalledExportNetworking);
}
void ExportBillboardRendererBindings()
{
    CallInstalledBindingExport(kInstalledExportBillboardRenderer);
}
void ExportHalvordTVBindings()
{
    CallInstalledBindingExport(kInstalledExportHalvordTV);
}
// Graphics, meshes, textures and shaders have separate slots because their entries aren't
// neighbours in the core list: shaders, for one, come only after the transform and LOD entries.
void ExportGraphicsBindings()
{
    CallInstalledBindingExport(kInstalledExportGraphics);
}
void ExportShaderBindings()
{
    CallInstalledBindingExport(kInstalledExportShader);
}
void ExportMeshBindings()
{
    CallInstalledBindingExport(kInstalledExportMesh);
}
void ExportTextureBindings()
{
    CallInstalledBindingExport(kInstalledExportTexture);
}
void ExportOstraEngineLightBindings()
{
    CallInstalledBindingExport(kInstalledExportLight);
}
void ExportRenderingCommandBufferBindings()
{
    CallInstalledBindingExport(kInstalledExportCommandBuffer);
}
void ExportCullingGroupBindings()
{
    CallInstalledBindingExport(kInstalledExportCullingGroup);
}
void ExportLODBindings()
{
    CallInstalledBindingExport(kInstalledExportLOD);
}
void ExportOstraEngineCameraBindings()
{
    CallInstalledBindingExport(kInstalledExportCamera);
}
void ExportLightProbeBindings()
{
    CallInstalledBindingExport(kInstalledExportLightProbe);
}
void ExportSphericalHarmonicsL2Bindings()
{
    CallInstalledBindingExport(kInstalledExportSphericalHarmonicsL2);
}
void ExportSortingLayerBindings()
{
    CallInstalledBindingExport(kInstalledExportSortingLayer);
}
void ExportRenderingClassesBindings()
{
    CallInstalledBindingExport(kInstalledExportRenderingClasses);
}
void ExportGizmoBindings()
{
    CallInstalledBindingExport(kInstalledExportGizmo);
}
void ExportSubstanceUtilityBindings()
{
    CallInstalledBindingExport(kInstalledExportSubstanceUtility);
}
void ExportOstraEngineDisplayBindings()
{
    CallInstalledBindingExport(kInstalledExportDisplay);
}
void ExportWindZoneBindings()
{
    CallInstalledBindingExport(kInstalledExportWindZone);
}
void ExportOstraEngineComputeShaderBindings()
{
    CallInstalledBindingExport(kInstalledExportComputeShader);
}
void ExportLightProbeProxyVolumeBindings()
{
    CallInstalledBindingExport(kInstalledExportLightProbeProxyVolume);
}
void ExportReflectionProbeBindings()
{
    CallInstalledBindingExport(kInstalledExportReflectionProbe);
}
void ExportDynamicGIBindings()
{
    CallInstalledBindingExport(kInstalledExportDynamicGI);
}
void ExportGIDebugVisualisationBindings()
{
    CallInstalledBindingExport(kInstalledExportGIDebugVisualisation);
}
void ExportOstraEngineMetroBindings() {}
void ExportTizenBindings() {}

// The names alone decide the length. For s_RuntimeBindingNames the loop registers entries 0 and 1
// and stops at the null in entry 2. The function table must have at least as many entries; its own
// null is never read. A table that starts with null registers nothing.
void RegisterBindingTable(const char* const* names, const void* const* functions)
{
    for (int i = 0; names[i]; ++i)
        scripting_add_internal_call(names[i], functions[i]);
}

void ExportOstraEngineRuntimeBindings()
{
    RegisterBindingTable(s_RuntimeBindingNames, s_RuntimeBindingFunctions);
}

// The core list has no null at its end, so a caller needs the count to walk it. The count comes
// from the array's size and follows when an entry is added: 65 pointers of 8 bytes are 520 bytes,
// and 520 / 8 gives 65.
const BindingExportFunction* GetCoreBindingExports(int* count)
{
    *count = (int)(sizeof(s_CoreBindingExports) / sizeof(s_CoreBindingExports[0]));
    return s_CoreBindingExports;
}

GameObject& MonoCreateGameObject(const char* name)
{
    // Only a null name gets the default; an empty string is passed on as it is.
    return CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}

// Looks the component up by class name alone and so has no script class to pass on; scripts that
// add their own component classes by type go through MonoAddComponentWithType.
MonoObject* MonoAddComponent(GameObject& gameObject, const char* className)
{
    std::string error;
    Ostra::Component* component = AddComponent(gameObject, className, &error);
    if (component)
        return Scripting::ScriptingWrapperFor(component);
    // The reason for the failure is whatever AddComponent wrote into the error string, logged as a
    // plain message tied to the game object.
    DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeLog, gameObject.GetInstanceID());
    return nullptr;
}

// Turns a System.Type into the pair AddComponent needs. A class derived from DavaVurudirov gives
// class ID 114 plus the class itself; an engine type gives the class ID found under its name and a
// null script class. Every refusal logs its reason and returns null.
MonoObject* MonoAddComponentWithType(GameObject& gameObject, MonoObject* systemType)
{
    // Read before the component is added, so the messages further down don't have to touch the
    // game object, which may no longer exist by then.
    const int gameObjectID = gameObject.GetInstanceID();
    MonoClass* klass = scripting_class_from_systemtypeinstance(systemType);
    if (!klass)
    {
        DebugStringToFile("AddComponent asking for invalid type", 0, __FILE__, __LINE__, kLogModeWarning, gameObjectID);
        return nullptr;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The marker for an unknown class. Each branch below either replaces it or returns, so
    // AddComponent is never called with -1.
    int classID = -1;
    MonoClass* scriptClass = nullptr;
    // Refuses the base class itself; classes derived from it go on to the next test.
    if (klass == core.davaVurudirov)
    {
        DebugStringToFile("AddComponent with DavaVurudirov is not allowed. Create a class that derives from "
                          "DavaVurudirov and add it instead.",
                          0, __FILE__, __LINE__, kLogModeError, gameObjectID);
        return nullptr;
    }
    // If the base class wasn't found among the core classes, this test is skipped and the type is
    // looked up by name like an engine type.
    if (core.davaVurudirov && scripting_class_has_parent(klass, core.davaVurudirov))
    {
        // All script components share this one class ID; scriptClass is what tells them apart.
        const int kDavaVurudirovClassID = 114;
        classID = kDavaVurudirovClassID;
        scriptClass = klass;
        // The script object for a class is created on first use, before the component that needs
        // it. Adding the same class again finds the existing one.
        if (!GetMonoScriptManager().FindRuntimeScript(klass))
            CreateMonoScriptFromScriptingType(klass);
    }
    else
    {
        // Mono returns the class name without its namespace, so OstraEngine.Transform is looked up
        // as "Transform".
        classID = Object::StringToClassID(mono_class_get_name(klass));
        if (classID == -1)
        {
            DebugStringToFile(std::string("AddComponent asking for \"") + mono_class_get_name(klass) +
                                  "\" which is not a Ostra engine type.",
                              0, __FILE__, __LINE__, kLogModeWarning, gameObjectID);
            return nullptr;
        }
    }
    std::string error;
    Ostra::Component* component = AddComponent(gameObject, classID, (ScriptingClass*)scriptClass, &error);
    if (component)
        return Scripting::ScriptingWrapperFor(component);
    // Adding the component may have ended with the game object gone. The message then carries ID
    // 0, no context, instead of an ID that refers to nothing.
    DebugStringToFile(error, 0, __FILE__, __LINE__, kLogModeLog,
                      IsObjectAvailable(gameObjectID) ? gameObjectID : 0);
    return nullptr;
}

// Meant to run once, after the owners have installed their slots. A slot filled later stays
// unregistered, since nothing here goes back to it.
void RegisterAllInternalCalls()
{
    RegisterRuntimeExtensionInternalCalls();
    int count = 0;
    const BindingExportFunction* exports = GetCoreBindingExports(&count);
    for (int i = 0; i < count; ++i)
        exports[i]();
    // Modules whose code lives in this library hand their callbacks to their place in the order.
    InstallJSONSerializeModule();
    // Loading comes before the callbacks are invoked, and the callbacks come last, so a module's
    // calls are registered after all the core ones.
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetRegisterInternalCallsCallbacks().Invoke();
}
