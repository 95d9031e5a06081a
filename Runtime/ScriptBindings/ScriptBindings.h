#pragma once
// The native side of the scripts' graphics classes: internal calls over the shader system, the
// textures, the meshes and the graphics device. Each export function has its own source:
// GraphicsBindings.cpp (property blocks, render buffers, Graphics, GL, and at their place the
// quality-settings and screen rows the player installs), MeshBindings.cpp, TextureBindings.cpp,
// ShaderBindings.cpp, LightBindings.cpp, CommandBufferBindings.cpp and CameraBindings.cpp.
#include <cstdint>

#include "Runtime/ObjectModel/Objects/PPtr.h"

class ChannelAssigns;
class ICallString;
class Shader;

// Installs the export functions (graphics, mesh, texture, shader, light, command buffer, camera, culling group, LOD group, sprites, GUI elements, billboards, light-probe groups, spherical harmonics, sorting layers, graphics settings, gizmos, procedural materials, wind zones, compute shaders, probe proxy volumes, reflection probes, realtime GI) in their places of the core binding table; the player's
// start-up calls it before the runtime registers internal calls.
void InstallGraphicsScriptBindings();

// Whether the current quality level draws passes that ask for soft vegetation (the player installs
// its quality settings' answer; without one they draw).
void SetSoftVegetationQuery(bool (*query)());

// The QualitySettings and Screen rows read managers of the player, above this library: the player
// installs their null-terminated name table and its parallel handler table, and the graphics export
// registers them at their place. Without a table those rows are not registered.
void SetQualityAndScreenBindingTable(const char* const* names, const void* const* functions);

// The pass a script set up last (Material.SetPass), read by the immediate-mode and draw-now rows.
// The channels belong to the shader's parsed form: they are valid only while the shader exists and
// still holds that form (`ChannelsIfValid`, by the form's serial); a destroyed or unloaded shader or a
// re-parse clears them.
struct ScriptingCurrentPass
{
    PPtr<Shader> shader;
    uint32_t formSerial = 0; // of the shader's parsed form at SetPass (0: none)
    const ChannelAssigns* channels = nullptr;

    const ChannelAssigns* ChannelsIfValid();
};
ScriptingCurrentPass& GetScriptingCurrentPass();

// After a download failed its permission check, scripts may no longer read the screen's pixels
// (Texture2D.ReadPixels raises); nothing allows it again.
void ForbidScreenReadsFromScripts();

// A script string as a shader property name: -1 for null. Short ASCII names (nearly all of them)
// are converted on the stack, without allocation.
int ScriptingStringToProperty(ICallString& name);

// The export functions' bodies, as the core table's slots call them.
void RegisterGraphicsInternalCalls();
// The graphics export's renderer, mesh-filter and static-batching rows (RendererBindings.cpp).
void RegisterRendererInternalCalls();
void RegisterMeshInternalCalls();
void RegisterTextureInternalCalls();
// The texture export's cube map, volume, array and sparse rows (TextureKindBindings.cpp).
void RegisterTextureKindInternalCalls();
void RegisterShaderInternalCalls();
void RegisterLightInternalCalls();
void RegisterCommandBufferInternalCalls();
void RegisterCameraInternalCalls();
void RegisterCullingGroupInternalCalls();
// The LOD group export (LODBindings.cpp).
void RegisterLODInternalCalls();
// The graphics export's lens-flare and projector rows, after the screen rows
// (FlareAndProjectorBindings.cpp).
void RegisterFlareAndProjectorInternalCalls();
// The graphics export's trail and line rows, after those (LineBindings.cpp).
void RegisterLineInternalCalls();
// The graphics export's scene-lighting rows (SceneLightingBindings.cpp): the occlusion components
// and render settings after the screen rows, the skybox before the trail rows, the light probes,
// lightmap settings and geometry utility after the line rows.
void RegisterSceneSettingsInternalCalls();
void RegisterSkyboxInternalCalls();
void RegisterBakedLightingInternalCalls();
// The light-probe group export (LightProbeGroupBindings.cpp) and the spherical-harmonics export
// (SphericalHarmonicsBindings.cpp).
void RegisterLightProbeGroupInternalCalls();
void RegisterSphericalHarmonicsInternalCalls();
// The sorting-layer export (SortingLayerBindings.cpp).
void RegisterSortingLayerInternalCalls();
// The rendering-classes export (GraphicsSettingsBindings.cpp) and the gizmo export (GizmoBindings.cpp).
void RegisterGraphicsSettingsInternalCalls();
void RegisterGizmoInternalCalls();
// The procedural-material export (SubstanceUtilityBindings.cpp).
void RegisterSubstanceUtilityInternalCalls();
// The wind-zone export (WindZoneBindings.cpp).
void RegisterWindZoneInternalCalls();
// The compute export (ComputeShaderBindings.cpp).
void RegisterComputeShaderInternalCalls();
// The probe proxy volume export (LightProbeProxyVolumeBindings.cpp).
void RegisterLightProbeProxyVolumeInternalCalls();
// The reflection probe export (ReflectionProbeBindings.cpp).
void RegisterReflectionProbeInternalCalls();
// The realtime GI exports (DynamicGIBindings.cpp).
void RegisterDynamicGIInternalCalls();
void RegisterGIDebugVisualisationInternalCalls();
// The sprite export (SpriteBindings.cpp).
void RegisterSpriteInternalCalls();
// The legacy screen GUI's rows of the GUI element export, after the rectangle offset's
// (GUIElementBindings.cpp).
void RegisterGUIElementInternalCalls();
// The billboard asset and renderer export, after the player preferences (BillboardBindings.cpp).
void RegisterBillboardInternalCalls();

// Light.pixelLightCount reads and writes the current quality level, which the player keeps above
// this library: the player installs the two accessors. Without them the count reads 0 and setting
// it does nothing.
void SetPixelLightCountAccess(int (*get)(), void (*set)(int));
