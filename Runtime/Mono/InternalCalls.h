#pragma once
// Registration of every native method that scripts reach through an internal call.
#include <string>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"

typedef void (*BindingExportFunction)();

void scripting_add_internal_call(const char* name, const void* function);
// Walks a null-terminated name table and its parallel function table.
void RegisterBindingTable(const char* const* names, const void* const* functions);

// The core binding files in their fixed order, then the modules' internal-call callbacks.
void RegisterAllInternalCalls();
// The core export functions, in registration order.
const BindingExportFunction* GetCoreBindingExports(int* count);

// Every call to scripting_add_internal_call counts; with a list given, the names are appended to
// it as well (null stops recording).
int GetRegisteredInternalCallCount();
void RecordInternalCallNames(std::vector<std::string>* names);

// Binding files that call into libraries above this one (the player's managers, the TV layer)
// are installed by their owner before the runtime starts; their core export function then calls
// the installed one, in its fixed place. An empty slot registers nothing.
enum InstalledBindingExport
{
    kInstalledExportTime,
    kInstalledExportInput,
    kInstalledExportApplication,
    kInstalledExportPlayerPrefs,
    kInstalledExportHalvordTV,
    kInstalledExportSystemInfo, // the first part of ExportBaseClassBindings
    kInstalledExportGraphics,
    kInstalledExportShader,
    kInstalledExportMesh,
    kInstalledExportTexture,
    kInstalledExportLight,
    kInstalledExportCommandBuffer,
    kInstalledExportCamera,
    kInstalledExportCullingGroup,
    kInstalledExportLOD,
    kInstalledExportSprites,
    kInstalledExportGUIElement,
    kInstalledExportBillboardRenderer,
    kInstalledExportLightProbe,
    kInstalledExportSphericalHarmonicsL2,
    kInstalledExportSortingLayer,
    kInstalledExportRenderingClasses,
    kInstalledExportGizmo,
    kInstalledExportSubstanceUtility,
    kInstalledExportDisplay,
    kInstalledExportWindZone,
    kInstalledExportComputeShader,
    kInstalledExportLightProbeProxyVolume,
    kInstalledExportReflectionProbe,
    kInstalledExportDynamicGI,
    kInstalledExportGIDebugVisualisation,
    kInstalledExportDirectorPlayer,
    kInstalledExportPlayableStructs,
    kInstalledExportNetworking,
    kInstalledBindingExportCount
};
void InstallBindingExport(InstalledBindingExport slot, BindingExportFunction function);
void CallInstalledBindingExport(InstalledBindingExport slot);

void ExportOstraEngineRuntimeBindings();
// Sprites, sprite renderers and the sprite data utility (installed).
void ExportSpritesBindings();
// The rectangle offset's rows, then the legacy screen GUI's (installed).
void ExportGUIElementBindings();
// System information (installed), then the profiler.
void ExportBaseClassBindings();
void ExportCrashReporterBindings();
void ExportFlareLayerBindings();
void ExportAssetBundleBindings();
void ExportAssetBundleManifestBindings();
void ExportCachingBindings();
void ExportResourcesBindings();
// The legacy network layer's classes (installed).
void ExportNetworkingBindings();
void ExportOstraEngineAsyncOperationBindings();
void ExportTextAssetBindings();
// Ping; WWW, Hash128's text, the log writer and the event queue; the web-request classes.
void ExportOstraEnginePingBindings();
void ExportUtilsBindings();
void ExportUploadHandlerBindings();
void ExportDownloadHandlerBindings();
void ExportWebRequestBindings();
void ExportRuntimeUndoBindings();
void ExportOstraEnginePlayerConnectionBindings();
void ExportSceneManagerBindings();
void ExportSceneBindings();
void ExportOstraEngineTimeBindings();
void ExportOstraEngineDebugBindings();
// Debug.isDebugBuild asks this (the player installs the build settings' flag).
void SetScriptingIsDebugBuildQuery(bool (*query)());
void ExportOstraEngineInputBindings();
void ExportOstraEngineApplicationBindings();
void ExportPlayerPrefsBindings();
// The director's players and playable handles (installed by the player).
void ExportDirectorPlayerBindings();
void ExportPlayableStructsBindings();
// The billboard asset and renderer (installed by the script bindings library).
void ExportBillboardRendererBindings();
void ExportHalvordTVBindings();
// The graphics classes' calls (installed by the script bindings library): property blocks, Graphics,
// GL, the quality settings and the screen; meshes; textures and render textures; shaders, materials
// and variant collections.
void ExportGraphicsBindings();
void ExportMeshBindings();
// The culling groups (installed by the script bindings library).
void ExportCullingGroupBindings();
// The LOD groups (installed by the script bindings library).
void ExportLODBindings();
void ExportLightProbeBindings();
void ExportSphericalHarmonicsL2Bindings();
void ExportSortingLayerBindings();
void ExportRenderingClassesBindings();
void ExportGizmoBindings();
// The procedural materials' two calls (installed by the script bindings library).
void ExportSubstanceUtilityBindings();
// The one screen (installed by the player) and wind zones (installed by the script bindings library).
void ExportOstraEngineDisplayBindings();
void ExportWindZoneBindings();
// Compute shaders and buffers (installed by the script bindings library).
void ExportOstraEngineComputeShaderBindings();
// Light probe proxy volumes (installed by the script bindings library).
void ExportLightProbeProxyVolumeBindings();
// Reflection probes (installed by the script bindings library).
void ExportReflectionProbeBindings();
// Realtime GI and its debug view, inert on the player (installed by the script bindings library).
void ExportDynamicGIBindings();
void ExportGIDebugVisualisationBindings();
// The Metro and Tizen exports: empty on this platform, and not on the core list.
void ExportOstraEngineMetroBindings();
void ExportTizenBindings();
void ExportTextureBindings();
void ExportShaderBindings();
// Lights; command buffers; cameras (installed by the script bindings library too).
void ExportOstraEngineLightBindings();
void ExportOstraEngineCameraBindings();
void ExportRenderingCommandBufferBindings();
void ExportOstraEngineCameraBindings();

class GameObject;
// The game-object constructor binding: a game object with exactly one Transform, named
// "New Game Object" when no name is given.
GameObject& MonoCreateGameObject(const char* name);
// The add-component bindings: the new component's wrapper, or null with the reason logged.
MonoObject* MonoAddComponent(GameObject& gameObject, const char* className);
MonoObject* MonoAddComponentWithType(GameObject& gameObject, MonoObject* systemType);
