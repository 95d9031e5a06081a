/*
 * Adapts the lighting managers and settings to one table of function pointers through which camera
 * code calls lighting. The table is filled once, during static initialisation, and is constant
 * afterwards; installing publishes its address and uninstalling withdraws it. Some entries point
 * straight at lighting functions, others at wrappers here that look up the current manager or
 * settings object on each call. Those wrappers test the pointer for null, so the table can be
 * installed before such objects exist and stay installed after they are gone.
 */
#include "Runtime/Lighting/LightingServicesInstall.h"

#include "Runtime/Camera/LightingServices.h"
#include "Runtime/Camera/RenderLoops/PerInstanceSetup.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/ForwardLights.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Probes/LightProbeLookup.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Skybox/SkyboxDrawing.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Base/TextureDecodeValues.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

void LightingInitLightProbeContext(LightProbeContext& context)
{
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const RenderSettings* render = GetRenderSettingsPtr();
    SphericalHarmonicsL2 ambient;
    // Without render settings the probe stays at zero, so the context gets no ambient light.
    ambient.SetZero();
    if (render != nullptr)
        ambient = render->GetFinalAmbientProbe();
    // The ambient probe does not depend on lightmap settings: this branch passes no probes, both
    // flags false and a scale of 1, but still hands on the ambient found above.
    if (lightmaps == nullptr)
    {
        InitLightProbeContext(context, nullptr, false, false, 1.0f, ambient);
        return;
    }
    InitLightProbeContext(context, lightmaps->GetLightProbes(), lightmaps->AreLightProbesBaked(),
                          lightmaps->HasLightProbeTetrahedra(), lightmaps->GetGISettings().m_IndirectOutputScale, ambient);
}

namespace
{
void LightingFindReflectionProbeFromAnchor(Transform* anchor, const AABB& worldBounds, AABB& outBounds, int16_t& probeIndex,
                                           int16_t& probeImportance)
{
    FindReflectionProbeFromAnchor(anchor, worldBounds, outBounds, probeIndex, probeImportance);
}

// The reflection-probe manager's context of this frame; empty (the default sample) without one.
void LightingCopyReflectionProbesContext(ReflectionProbesContext& out)
{
    // Without a manager out is not written at all, so it is empty only when the caller passes a
    // freshly constructed context.
    if (const ReflectionProbes* manager = GetReflectionProbes())
        out.CopyFrom(manager->GetContext());
}

void LightingCalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f& position,
                                                    int startTetrahedron, LightProbeSamplingCoordinates& out)
{
    CalculateLightProbeSamplingCoordinates(context, position, startTetrahedron, out);
}

Material* LightingGetSkyboxMaterial()
{
    const RenderSettings* render = GetRenderSettingsPtr();
    return render != nullptr ? render->GetSkyboxMaterial() : nullptr;
}

unsigned LightingGetLightCount()
{
    const LightManager* manager = GetLightManagerPtr();
    // The whole length of the manager's list, with no test against a camera.
    // LightingGetLightCullingMasks walks the same list, so the two agree while no light is added
    // or removed between the calls.
    return manager != nullptr ? (unsigned)manager->GetAllLights().size_slow() : 0u;
}

void LightingGetForwardLightTextures(TextureRef& spotCookie, TextureRef& attenuation)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Both references are initialised on every call; without render settings the cookie is set up
    // from a null texture, while the attenuation texture does not depend on the settings.
    InitTextureRef(spotCookie, settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr, true);
    InitTextureRef(attenuation, builtintex::GetAttenuationTexture(), true);
}

void LightingSetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context)
{
    SetupVertexLights(count, lights, context);
}

// Proxy volumes take part only while the manager exists (it lives with the render settings class).
int LightingGetLightProbeProxyVolumeHandle(const BaseRenderer& renderer)
{
    const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    // -1 is the answer for no volume, given without any lookup when there is no manager.
    return manager != nullptr ? GetLightProbeProxyVolumeHandle(manager->GetContext(), renderer) : -1;
}

void LightingCopyLightProbeProxyVolumeContext(LightProbeProxyVolumeContext& out)
{
    if (const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager())
        out.CopyFrom(manager->GetContext());
}

void LightingUpdateLightProbeProxyVolumes()
{
    if (LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager())
        manager->Update();
}

void LightingUpdateReflectionProbes()
{
    if (ReflectionProbes* manager = GetReflectionProbes())
        manager->Update();
}

void LightingSetupAmbient()
{
    // Without render settings nothing is set, so the ambient values already in force remain.
    if (const RenderSettings* render = GetRenderSettingsPtr())
        render->SetupAmbient();
}

// The active lightmap settings' modes, decode vectors and texture pairs; none without the settings.
void LightingGetLightmapsForRendering(RenderLoopLightmaps& out)
{
    // Filled before the early return because this is a static call that needs no settings object.
    // The other decode values and the two modes keep the caller's values when there are no
    // settings.
    out.realtimeDecode = LightmapSettings::GetRealtimeLightmapDecodeValues();
    // Emptied first so that a reused out cannot keep an earlier list: after five lightmaps, a call
    // without settings leaves none, and a call with two leaves exactly two.
    out.lightmaps.resize_uninitialized(0);
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    out.decode = settings->GetLightmapDecodeValues();
    const SharedLightmapSettingsData& data = settings->GetSharedData();
    out.giWorkflowMode = data.m_GIWorkflowMode;
    out.lightmapsMode = data.m_LightmapsMode;
    // The new elements hold no defined values until the loop below writes them, so a field added
    // to the element type must be assigned there too.
    out.lightmaps.resize_uninitialized((size_t)data.GetLightmapCount());
    for (int i = 0; i < data.GetLightmapCount(); ++i)
    {
        out.lightmaps[i].lightmap = data.GetLightmaps()[i].lightmap;
        out.lightmaps[i].indirect = data.GetLightmaps()[i].indirect;
    }
}

// On false neither direction nor color has been written, so the caller must test the result before
// using them.
bool LightingGetSkyboxSun(Vector3f& direction, ColorRGBAf& color)
{
    const RenderSettings* render = GetRenderSettingsPtr();
    const Light* sun = render != nullptr ? render->GetSun() : nullptr;
    if (sun == nullptr)
        return false;
    color = sun->GetLightData().m_FinalColor;
    const GameObject* go = sun->GetGameObjectPtr();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->QueryComponentTransform()) : nullptr;
    // The reverse of the transform's local +z axis in world space: (0, 0, -1) for an unrotated
    // light, (0, 0, 1) for one turned half round the y axis. A sun without a game object or
    // transform counts as unrotated and still returns true.
    direction = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f)) : Vector3f(0.0f, 0.0f, -1.0f);
    return true;
}

Texture* LightingGetDefaultSpotCookie()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
}

void LightingGetLightCullingMasks(dynamic_array<uint32_t>& masks)
{
    // Cleared before the manager test, so a reused array comes back empty when there is no
    // manager.
    masks.clear();
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return;
    // One entry a light in list order, duplicates kept: three lights of which two share a mask
    // give three entries.
    for (LightManager::LightList::iterator it = manager->GetAllLights().begin(); it != manager->GetAllLights().end(); ++it)
        masks.push_back(it->GetCullingMask());
}

CameraLightingServices MakeCameraLightingServices()
{
    CameraLightingServices services = CameraLightingServices();
    // Each assignment is checked against the entry's type at compile time, so a changed signature
    // in the lighting code shows up here.
    services.initLightProbeContext = &LightingInitLightProbeContext;
    services.calculateLightProbeSamplingCoordinates = &LightingCalculateLightProbeSamplingCoordinates;
    services.calculateExplicitLightProbeCoordinates = &CalculateExplicitLightProbeCoordinates;
    services.interpolateLightProbeCoefficients = &InterpolateLightProbeCoefficients;
    services.getNonInterpolatedLightProbe = &GetNonInterpolatedLightProbe;
    services.findReflectionProbeFromAnchor = &LightingFindReflectionProbeFromAnchor;
    services.copyReflectionProbesContext = &LightingCopyReflectionProbesContext;
    services.getSkyboxMaterial = &LightingGetSkyboxMaterial;
    services.getLightCount = &LightingGetLightCount;
    services.findActiveLights = &FindActiveLights;
    services.addDirectionalLights = &AddDirectionalLights;
    services.cullLocalLights = &CullLocalLights;
    services.addActiveLocalLights = &AddActiveLocalLights;
    services.findForwardLightsForObject = &FindForwardLightsForObject;
    services.getForwardLightTextures = &LightingGetForwardLightTextures;
    services.setupForwardBaseLights = &SetupForwardBaseLights;
    services.setupForwardAddLight = &SetupForwardAddLight;
    services.setupVertexLights = &LightingSetupVertexLights;
    services.getLightProbeProxyVolumeHandle = &LightingGetLightProbeProxyVolumeHandle;
    services.copyLightProbeProxyVolumeContext = &LightingCopyLightProbeProxyVolumeContext;
    services.updateLightProbeProxyVolumes = &LightingUpdateLightProbeProxyVolumes;
    services.updateReflectionProbes = &LightingUpdateReflectionProbes;
    services.setupAmbient = &LightingSetupAmbient;
    services.getLightmapsForRendering = &LightingGetLightmapsForRendering;
    services.getSkyboxSun = &LightingGetSkyboxSun;
    services.renderSkyboxSingleFace = &RenderSkyboxSingleFace;
    services.renderSkyboxAllFaces = &RenderSkyboxAllFaces;
    services.getDefaultSpotCookie = &LightingGetDefaultSpotCookie;
    services.getLightCullingMasks = &LightingGetLightCullingMasks;
    services.sampleReflectionProbes = &SampleReflectionProbes;
    services.prepareProjectorRenderNode = &Projector::PrepareRenderNode;
    // Needs no wrapper: RenderHalosForCamera tests the halo manager pointer itself and draws
    // nothing while it is null.
    services.renderHalos = &RenderHalosForCamera;
    services.renderLensFlares = &RenderLensFlaresForCamera;
    return services;
}

// Filled by a function call at start-up, so static initialisers in other source files must not
// rely on its contents. Its address stays valid for the whole run, which lets it be installed by
// pointer with no owner.
const CameraLightingServices kCameraLightingServices = MakeCameraLightingServices();
} // namespace

// Returns the very object that installing publishes, not a copy, so its address can be compared
// with the installed table's.
const CameraLightingServices& GetProductionCameraLightingServices()
{
    return kCameraLightingServices;
}

void InstallCameraLightingServices()
{
    SetCameraLightingServices(&kCameraLightingServices);
}

void UninstallCameraLightingServices()
{
    // Only this table is withdrawn: if another has been installed in the meantime it stays, and a
    // second call changes nothing.
    if (GetCameraLightingServices() == &kCameraLightingServices)
        SetCameraLightingServices(nullptr);
}
