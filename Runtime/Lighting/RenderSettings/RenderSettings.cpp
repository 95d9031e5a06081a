/*
 * Holds a scene's fog, ambient, halo, flare and reflection settings and pushes them to the places
 * rendering reads: built-in shader constants, the shared pass context, the lights and the probe
 * manager. Loading, or a change of active scene, leads to UpdateGlobalState, which applies the
 * settings of the registered manager in one pass. Most setters store a value and then call the
 * narrow Apply or Update method for that value. Fog constants are written at once, whereas ambient
 * edits only rebuild the final ambient probe and reach the shader constants when SetupAmbient
 * runs. Without a graphics device or a shared pass context the corresponding writes are skipped.
 */
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"

#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"

#include <math.h>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Halos/HaloManager.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Reflection/ReflectionProbes.h"
#include "Runtime/Lighting/SphericalHarmonics/AmbientProbeBaker.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Scenes/OstraScene.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_MANAGER_SERIALIZE(RenderSettings)

namespace ZazovoDor
{
// The fog mode in effect after the on/off switch: ApplyFogParams stores kFogDisabled here while
// m_Fog is false, whatever m_FogMode holds.
int g_GlobalFogMode = 0;
} // namespace ZazovoDor

namespace
{
const int kRenderSettingsFogFlag = 0x800; // bit 11 of the stored fog and reflection fields

// The stored ambient colour of the oldest version, read under its own name.
const char* const kOldAmbientName = "m_AmbientLight";

// Returns 0, an empty reference, while the built-in resources are not up yet. UpdateGlobalState
// asks again whenever the cookie does not resolve, so a Reset that runs too early is made good
// later.
int BuiltinSpotCookieInstanceID()
{
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return 0;
    return GetBuiltinResourceManager().GetResourceInstanceID(kClassID_Texture2D, "Soft.psd");
}

// A null texture clears the property instead of leaving the previous one bound;
// GetMaterialTextureInfo takes a reference and so must not be reached with null.
void SetGlobalTexture(ShaderPropertySheet& sheet, const char* name, Texture* texture)
{
    if (texture == nullptr)
    {
        sheet.SetTexture(ZazovoDor::FastPropertyName(name), nullptr);
        return;
    }
    ShaderTextureInfo info;
    GetMaterialTextureInfo(*texture, info);
    sheet.SetTexture(ZazovoDor::FastPropertyName(name), &info);
}

// Without a graphics device the value is dropped, not queued. The members remain the source, so
// whoever needs the constants later has to apply them again.
void SetBuiltinVector(int index, const Vector4f& value)
{
    if (IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, value);
}

inline Vector4f ColorToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// Ignores both scenes and asks for the manager registered at this moment; with none registered the
// global state stays as it was.
void RenderSettingsDidChangeActiveScene(OstraScene*, OstraScene*)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->UpdateGlobalState();
}
} // namespace

// The defaults here are repeated in Reset, so change both together. The constructor does not look
// up the built-in spot cookie; that is left to Reset and UpdateGlobalState.
RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1)
    , m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1)
    , m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1)
    , m_AmbientIntensity(1)
    , m_AmbientMode(kAmbientSkybox)
    , m_HaloStrength(0.5f)
    , m_FlareStrength(1)
    , m_FlareFadeSpeed(3)
    , m_Fog(false)
    , m_FogMode(kFogExp2)
    , m_FogColor(0.5f, 0.5f, 0.5f, 1)
    , m_LinearFogStart(0)
    , m_LinearFogEnd(300)
    , m_FogDensity(0.01f)
    , m_ReflectionIntensity(1)
    , m_DefaultReflectionMode(0)
    , m_DefaultReflectionResolution(128)
    , m_ReflectionBounces(1)
    , m_IndirectSpecularColor(0, 0, 0, 1)
{
    // Both probes are cleared explicitly because SetAmbientProbe compares new coefficients with
    // the stored ones and needs defined numbers from the start.
    m_AmbientProbe.SetZero();
    m_FinalAmbientProbe.SetZero();
}

RenderSettings::~RenderSettings()
{
}

// Only the members change here. Shader constants, lights and the probe manager keep the former
// values until UpdateGlobalState or a matching Apply method runs.
void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1);
    m_AmbientIntensity = 1;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1;
    m_FlareFadeSpeed = 3;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    m_LinearFogStart = 0;
    m_LinearFogEnd = 300;
    m_FogDensity = 0.01f;
    m_SpotCookie = PPtr<Texture2D>(BuiltinSpotCookieInstanceID());
    m_HaloTexture = PPtr<Texture2D>();
    m_ReflectionIntensity = 1;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_CustomReflection = PPtr<Cubemap>();
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

// Brings up the managers that these settings feed, then registers the scene callback last, so that
// a scene change cannot reach UpdateGlobalState before they exist. The two name conversions let
// data stored under older field names be read by Transfer under the names it asks for.
void RenderSettings::InitializeClass()
{
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", kOldAmbientName);
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    LightManager::InitializeClass();
    ReflectionProbes::InitializeClass();
    LightProbeProxyVolumeManager::InitializeClass();
    InitializeHaloManager();
    GlobalCallbacks::Get().activeSceneChanged.Register(&RenderSettingsDidChangeActiveScene);
}

void RenderSettings::PostInitializeClass()
{
    // The textures upload as they are made: an engine started without a graphics device has none.
    if (IsGfxDevice())
        builtintex::GenerateBuiltinTextures();
}

// Undoes InitializeClass in reverse. The callback goes first, so that no scene change can call
// into managers that are already gone.
void RenderSettings::CleanupClass()
{
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&RenderSettingsDidChangeActiveScene);
    CleanupHaloManager();
    LightProbeProxyVolumeManager::CleanupClass();
    ReflectionProbes::CleanupClass();
    LightManager::CleanupClass();
}

// Reads or writes the fields in one fixed sequence, then upgrades older data. A new field or a
// changed meaning needs a higher version number and a conversion step at the end; the steps there
// are cumulative, so version 4 data passes through every later one too.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog", kRenderSettingsFogFlag);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kRenderSettingsFogFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kRenderSettingsFogFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kRenderSettingsFogFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kRenderSettingsFogFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kRenderSettingsFogFlag);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The oldest data has one ambient colour, which is spread over sky, equator and ground,
        // and the mode becomes flat because none was stored. Seeding the local with the current
        // sky colour gives it a defined value before the read.
        ColorRGBAf ambient = m_AmbientSkyColor;
        transfer.Transfer(ambient, kOldAmbientName);
        m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
        m_AmbientMode = kAmbientFlat;
    }
    else
    {
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
        transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
        transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    }
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    if (!transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kRenderSettingsFogFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", kRenderSettingsFogFlag);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kRenderSettingsFogFlag);
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // Older stored versions, converted in this order after everything is read.
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    // This has to precede the version 6 step, which multiplies by the intensity converted here.
    // For version 5 data in linear space with flat ambient and intensity 0.5, the intensity
    // becomes about 0.735 and the colours are then scaled by 0.735. Version 6 data skips this
    // block and is scaled by its stored 0.5.
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (transfer.IsVersionSmallerOrEqual(6))
    {
        // From version 7 on the stored colours already contain the intensity, which is why
        // SetupAmbient and UpdateFinalAmbientProbe use them without multiplying. The intensity
        // itself is kept, since the skybox bake still takes it.
        m_AmbientSkyColor *= m_AmbientIntensity;
        m_AmbientEquatorColor *= m_AmbientIntensity;
        m_AmbientGroundColor *= m_AmbientIntensity;
    }
}

// Only the instance registered as the manager may write the global state; another loaded
// RenderSettings object would otherwise overwrite the fog and reflections in use.
void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 0 && GetManagerPtrFromContext(ManagerContext::kRenderSettings) == this)
        UpdateGlobalState();
}

// Forces the stored numbers into their ranges without applying them to the renderer. The float
// tests are written as a negated "greater or equal" so that NaN, which fails every comparison,
// falls into the correcting branch: a NaN density becomes 0, while 1.5 becomes 1.
void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = !(m_FogDensity >= 0.0f) ? 0.0f : (m_FogDensity > 1.0f ? 1.0f : m_FogDensity);
    m_HaloStrength = !(m_HaloStrength >= 0.0f) ? 0.0f : (m_HaloStrength > 1.0f ? 1.0f : m_HaloStrength);
    if (m_DefaultReflectionResolution < 2)
        m_DefaultReflectionResolution = 2;
    // Keeps the end beyond the start, so the linear fog range is neither zero nor negative: start
    // 50 with end 20 gives an end of 50.01.
    if (!(m_LinearFogEnd >= m_LinearFogStart + 0.01f))
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = m_ReflectionBounces < 1 ? 1 : (m_ReflectionBounces > 5 ? 5 : m_ReflectionBounces);
}

// Applies everything anew and can be called repeatedly. The neutral light and lightmap values at
// the top give the shared properties a defined content before any light sets its own.
void RenderSettings::UpdateGlobalState()
{
    if (g_SharedPassContext != nullptr)
    {
        ShaderPropertySheet& sheet = g_SharedPassContext->properties;
        SetGlobalTexture(sheet, "_LightTextureB0", builtintex::GetAttenuationTexture());
        SetGlobalTexture(sheet, "_LightTexture0", builtintex::GetWhiteTexture());
        SetGlobalTexture(sheet, "_ShadowMapTexture", builtintex::GetWhiteTexture());
        sheet.SetFloat(ZazovoDor::FastPropertyName("_LightAsQuad"), 0.0f);
        sheet.SetVector(ZazovoDor::FastPropertyName("_LightPos"), Vector4f(0, 0, 0, 1));
        sheet.SetVector(ZazovoDor::FastPropertyName("_LightDir"), Vector4f(0, 0, 1, 0));
        sheet.SetVector(ZazovoDor::FastPropertyName("_LightColor"), Vector4f(0, 0, 0, 0));
        sheet.SetVector(ZazovoDor::FastPropertyName("ostra_Lightmap_HDR"), Vector4f(0, 0, 0, 0));
        sheet.SetVector(ZazovoDor::FastPropertyName("ostra_DynamicLightmap_HDR"), Vector4f(0, 0, 0, 0));
    }
    // Catches a cookie that was never set as well as one whose reference no longer resolves.
    if (GetDefaultSpotCookie() == nullptr)
        m_SpotCookie = PPtr<Texture2D>(BuiltinSpotCookieInstanceID());
    UpdateFinalAmbientProbe();
    ApplyFogParams();
    ApplyHaloTexture();
    ApplyLightChanges(0);
    UpdateDefaultReflection();
    UpdateIndirectSpecularColor();
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetUseFogNoDirty(bool fog)
{
    m_Fog = fog;
    ApplyFogParams();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    ApplyFogParams();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFogParams();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFogParams();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFogParams();
}

// Turns the fog members into shader constants, the global mode and one shader keyword. It always
// writes the full set, so that switching fog off also replaces the constants of the previous mode.
void RenderSettings::ApplyFogParams()
{
    const int mode = m_Fog ? m_FogMode : kFogDisabled;
    ZazovoDor::g_GlobalFogMode = mode;
    // Values for disabled fog: zero density and a range starting far away, so the constants
    // describe no visible fog at ordinary distances.
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0, 0, 0, 0);
    if (mode != kFogDisabled)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        // Density over the square root of ln 2, and over ln 2.
        params.x = density * 1.2011224f;
        params.y = density * 1.442695f;
        const float range = end - start;
        if (mode == kFogLinear && fabsf(range) > 0.0001f)
        {
            // With these two numbers, distance * z + w falls from 1 at the start to 0 at the end.
            // For start 0 and end 300, z is -1/300 and w is 1, so distance 150 gives 0.5. The
            // setters do not run CheckConsistency, hence the range test above: with start equal to
            // end both stay 0 instead of dividing by zero.
            params.z = -1.0f / range;
            params.w = end / range;
        }
    }
    SetBuiltinVector(kShaderVecFogStart, Vector4f(start, start, start, start));
    SetBuiltinVector(kShaderVecFogEnd, Vector4f(end, end, end, end));
    SetBuiltinVector(kShaderVecFogDensity, Vector4f(density, density, density, density));
    SetBuiltinVector(kShaderVecFogParams, params);
    SetBuiltinVector(kShaderVecFogColor, ColorToVector(GammaToActiveColorSpace(m_FogColor)));
    if (g_SharedPassContext != nullptr)
    {
        ShaderKeywordSet& keywords = g_SharedPassContext->keywordSet;
        // Clearing the three keywords first leaves at most one enabled afterwards. Disabled fog,
        // or a mode number that matches none of the branches, leaves them off.
        keywords.Disable(kKeywordFogLinear);
        keywords.Disable(kKeywordFogExp);
        keywords.Disable(kKeywordFogExp2);
        if (mode == kFogLinear)
            keywords.Enable(kKeywordFogLinear);
        else if (mode == kFogExp)
            keywords.Enable(kKeywordFogExp);
        else if (mode == kFogExp2)
            keywords.Enable(kKeywordFogExp2);
    }
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float d = m_FogDensity * distance;
    return 1.0f - expf(-(d * d));
}

// Colours are kept as authored in gamma space and converted on the way out. The indirect specular
// colour is passed as it is because UpdateIndirectSpecularColor has already stored it in the
// active colour space; converting it again would darken it in linear rendering.
void RenderSettings::SetupAmbient() const
{
    SetBuiltinVector(kShaderVecLightModelAmbient, ColorToVector(GetFFAmbientDeviceColor()));
    SetBuiltinVector(kShaderVecAmbientSky, ColorToVector(GammaToActiveColorSpace(m_AmbientSkyColor)));
    SetBuiltinVector(kShaderVecAmbientEquator, ColorToVector(GammaToActiveColorSpace(m_AmbientEquatorColor)));
    SetBuiltinVector(kShaderVecAmbientGround, ColorToVector(GammaToActiveColorSpace(m_AmbientGroundColor)));
    SetBuiltinVector(kShaderVecIndirectSpecColor, ColorToVector(m_IndirectSpecularColor));
}

ColorRGBAf RenderSettings::GetFFAmbientDeviceColor() const
{
    return GammaToActiveColorSpace(m_AmbientSkyColor) * 0.5f;
}

void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientEquatorColor(const ColorRGBAf& color)
{
    m_AmbientEquatorColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientGroundColor(const ColorRGBAf& color)
{
    m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientLightOld(const ColorRGBAf& color)
{
    m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = color;
    UpdateFinalAmbientProbe();
}

void RenderSettings::SetAmbientMode(int mode)
{
    m_AmbientMode = mode;
    UpdateFinalAmbientProbe();
}

// A probe whose coefficients all lie within 0.00001 of the stored ones counts as unchanged and
// nothing is recomputed. A NaN coefficient fails the comparison and so counts as a change.
// Otherwise both values derived from m_AmbientProbe are refreshed, so assign the member through
// this method.
void RenderSettings::SetAmbientProbe(const SphericalHarmonicsL2& probe)
{
    bool same = true;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount && same; ++i)
        same = fabsf(probe.sh[i] - m_AmbientProbe.sh[i]) <= 0.00001f;
    if (same)
        return;
    m_AmbientProbe = probe;
    UpdateIndirectSpecularColor();
    UpdateFinalAmbientProbe();
}

bool RenderSettings::IsAmbientFromSkybox() const
{
    return m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr;
}

// Bakes only when the ambient really comes from a skybox; in the other modes the final probe is
// rebuilt from the colours or the stored probe. The intensity goes into the bake, so
// UpdateFinalAmbientProbe copies the result unscaled.
void RenderSettings::CalculateAmbientProbeFromSkybox()
{
    if (!IsAmbientFromSkybox())
    {
        UpdateFinalAmbientProbe();
        return;
    }
    SphericalHarmonicsL2 probe;
    AmbientProbeBaker::BakeAmbientProbe(GetSkyboxMaterial(), probe, m_AmbientIntensity);
    SetAmbientProbe(probe);
}

// Derives the probe used for lighting from either the stored probe or the three colours. The sums
// are done in linear space whatever the active colour space is.
void RenderSettings::UpdateFinalAmbientProbe()
{
    if (IsAmbientFromSkybox() || m_AmbientMode == kAmbientCustom)
    {
        m_FinalAmbientProbe = m_AmbientProbe;
        return;
    }
    const ColorRGBAf sky = GammaToLinearSpace(m_AmbientSkyColor);
    ColorRGBAf equator = GammaToLinearSpace(m_AmbientEquatorColor);
    ColorRGBAf ground = GammaToLinearSpace(m_AmbientGroundColor);
    // Mode 3, and mode 0 without a skybox material: one flat colour.
    if (m_AmbientMode == kAmbientFlat || m_AmbientMode == kAmbientSkybox)
        equator = ground = sky;
    m_FinalAmbientProbe.SetZero();
    // The equator colour is the base from every direction, and the lights from above and below add
    // only the difference to it. A sky darker than the equator therefore gives a negative light
    // that takes some away. For a flat colour both differences are zero and only the base remains.
    m_FinalAmbientProbe.AddAmbientLight(equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0, 1, 0), sky - equator);
    m_FinalAmbientProbe.AddDirectionalLight(Vector3f(0, -1, 0), ground - equator);
}

// Approximates the sky's reflection by one colour for the case where no reflection texture is
// sampled; without a skybox material it is black.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (GetSkyboxMaterial() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
        return;
    }
    const float i = m_ReflectionIntensity;
    // The probe holds nine coefficients per channel, so 0, 9 and 18 are the constant terms of red,
    // green and blue. With intensity 0.5 and sh[0] at 0.4, red is 0.2. Alpha carries the intensity
    // itself and is left out of the gamma conversion below.
    ColorRGBAf color(i * m_AmbientProbe.sh[0], i * m_AmbientProbe.sh[9], i * m_AmbientProbe.sh[18], i);
    if (GetActiveColorSpace() != kLinearColorSpace)
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    m_IndirectSpecularColor = color;
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

// Removing the skybox also drops the cubemap generated from it, and the default reflection must be
// pushed afterwards or the probe manager would go on using the old one. A new material keeps the
// present cubemap until SetGeneratedSkyboxReflection replaces it.
void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = PPtr<Material>(material);
    if (GetSkyboxMaterial() == nullptr)
    {
        CleanupGeneratedSkyboxReflection("");
        UpdateDefaultReflection();
    }
    UpdateIndirectSpecularColor();
}

// Lets go of the reference only: the cubemap is not destroyed here, and the probe manager is not
// told. The caller follows up with UpdateDefaultReflection.
void RenderSettings::CleanupGeneratedSkyboxReflection(const char*)
{
    if (GetGeneratedSkyboxReflection() != nullptr)
        m_GeneratedSkyboxReflection = PPtr<Cubemap>();
}

void RenderSettings::SetDefaultReflectionMode(int mode)
{
    m_DefaultReflectionMode = mode;
    UpdateDefaultReflection();
}

// CheckConsistency does the clamping, so a resolution of 0 is stored as 2.
void RenderSettings::SetDefaultReflectionResolution(int resolution)
{
    m_DefaultReflectionResolution = resolution;
    CheckConsistency();
}

// Clamped to 1..5 by CheckConsistency: 0 becomes 1 and 9 becomes 5.
void RenderSettings::SetReflectionBounces(int bounces)
{
    m_ReflectionBounces = bounces;
    CheckConsistency();
}

// The intensity scales both the default reflection and the indirect specular colour, so the two
// are refreshed together; an identical value skips that work.
void RenderSettings::SetReflectionIntensity(float intensity)
{
    if (intensity == m_ReflectionIntensity)
        return;
    m_ReflectionIntensity = intensity;
    UpdateDefaultReflection();
    UpdateIndirectSpecularColor();
}

Cubemap* RenderSettings::GetCustomReflection() const
{
    return m_CustomReflection;
}

void RenderSettings::SetCustomReflection(Cubemap* cubemap)
{
    m_CustomReflection = PPtr<Cubemap>(cubemap);
    UpdateDefaultReflection();
}

Cubemap* RenderSettings::GetGeneratedSkyboxReflection() const
{
    return m_GeneratedSkyboxReflection;
}

void RenderSettings::SetGeneratedSkyboxReflection(Cubemap* cubemap)
{
    m_GeneratedSkyboxReflection = PPtr<Cubemap>(cubemap);
    UpdateDefaultReflection();
}

// Any mode other than 0 selects the custom cubemap. The result may be null, which
// UpdateDefaultReflection passes on; the probe manager then falls back to its built-in black cube.
Cubemap* RenderSettings::GetDefaultReflection() const
{
    return m_DefaultReflectionMode != 0 ? GetCustomReflection() : GetGeneratedSkyboxReflection();
}

void RenderSettings::UpdateDefaultReflection()
{
    // What a renderer with no probe around it reflects.
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->SetDefaultTexture(PPtr<Texture>(GetDefaultReflection()), m_ReflectionIntensity);
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    ApplyLightChanges(1);
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    ApplyLightChanges(2);
}

void RenderSettings::SetFlareFadeSpeed(float speed)
{
    m_FlareFadeSpeed = speed;
    ApplyLightChanges(2);
}

// Rebuilds what the lights derived from these settings: kind 0 does halos and flares, 1 halos
// only, 2 flares only. Another kind, or a missing light manager, does nothing.
void RenderSettings::ApplyLightChanges(int kind)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr || kind < 0 || kind > 2)
        return;
    for (LightManager::LightList::iterator it = manager->GetAllLights().begin(); it != manager->GetAllLights().end();
         ++it)
    {
        if (kind != 2)
            it->SetupHalo();
        if (kind != 1)
            it->SetupFlare();
    }
}

// Falls back to the built-in halo texture when none is assigned or the reference does not resolve,
// so the shared property is refreshed in either case.
void RenderSettings::ApplyHaloTexture()
{
    if (g_SharedPassContext == nullptr)
        return;
    Texture2D* halo = m_HaloTexture;
    if (halo == nullptr)
        halo = builtintex::GetHaloTexture();
    SetGlobalTexture(g_SharedPassContext->properties, "_HaloFalloff", halo);
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    m_HaloTexture = PPtr<Texture2D>(texture);
    ApplyHaloTexture();
}

// An assigned sun wins; if there is none, or its light no longer exists, the brightest directional
// light is searched for on each call and is not stored.
Light* RenderSettings::GetSun() const
{
    if (Light* sun = m_Sun)
        return sun;
    return FindBrightestDirectionalLight(false);
}

void RenderSettings::SetSun(Light* light)
{
    m_Sun = PPtr<Light>(light);
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    return m_SpotCookie;
}

void RenderSettings::SetSpotCookie(Texture2D* texture)
{
    m_SpotCookie = PPtr<Texture2D>(texture);
}

// Returns null when no manager is registered or the registered object is of another class; the
// class check is what makes the static cast valid.
RenderSettings* GetRenderSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    return manager != nullptr && manager->IsDerivedFrom(RenderSettings::GetClassIDStatic())
               ? static_cast<RenderSettings*>(manager)
               : nullptr;
}

// Dereferences without a test, so a registered RenderSettings is a precondition. Code that may run
// during start-up or shutdown uses GetRenderSettingsPtr and tests for null.
RenderSettings& GetRenderSettings()
{
    return *GetRenderSettingsPtr();
}

void RegisterClass_RenderSettings()
{
    RegisterInitializeClassCallback(RenderSettings::GetClassIDStatic(), &RenderSettings::RegisterClass,
                                    &RenderSettings::InitializeClass, &RenderSettings::PostInitializeClass,
                                    &RenderSettings::CleanupClass);
}
