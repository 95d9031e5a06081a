#pragma once
// The per-scene manager of the scene-wide lighting look: fog, ambient light (three colours or a
// spherical-harmonics probe), the skybox material, the sun, the default reflection and the strengths
// of halos and lens flares. The active scene's instance (manager slot 24) pushes its state into the
// device's built-in shader values, the shared pass context's global properties and keywords, and
// the lights' halos and flares: when its scene loads and whenever the active scene changes.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonics.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Cubemap;
class Light;
class Material;
class Texture2D;

namespace ZazovoDor
{
// The effective fog mode (0 none, 1 linear, 2 exponential, 3 exponential squared) as the active
// render settings last applied it.
extern int g_GlobalFogMode;
} // namespace ZazovoDor

enum AmbientMode
{
    kAmbientSkybox = 0, // from the skybox; like kAmbientFlat without a skybox material
    kAmbientTrilight = 1,
    kAmbientTrilightOld = 2,
    kAmbientFlat = 3,
    kAmbientCustom = 4 // the stored probe as it is
};

enum FogMode
{
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3
};

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, kClassID_RenderSettings, false, false)

public:
    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes everything: the light-pass defaults, the spot cookie fallback, ambient probe, fog, halo
    // texture, every light's halo and flare, the default reflection and the indirect specular colour.
    void UpdateGlobalState();

    // Fog. The setters store unchecked and apply at once.
    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    void SetUseFogNoDirty(bool fog);
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    void ApplyFogParams();
    // 1 - e^(-(density * distance)^2) whatever the mode; 0 without fog.
    float CalcFogFactor(float distance) const;

    // Ambient.
    // Writes the ambient built-in values the render loop draws with.
    void SetupAmbient() const;
    const ColorRGBAf& GetFlatAmbientColor() const { return m_AmbientSkyColor; }
    ColorRGBAf GetFFAmbientDeviceColor() const;
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color);
    void SetAmbientGroundColor(const ColorRGBAf& color);
    // All three colours.
    void SetAmbientLightOld(const ColorRGBAf& color);
    int GetAmbientMode() const { return m_AmbientMode; }
    void SetAmbientMode(int mode);
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    void SetAmbientIntensity(float intensity) { m_AmbientIntensity = intensity; }
    // Nothing when every coefficient is within 0.00001 of the stored one.
    void SetAmbientProbe(const SphericalHarmonicsL2& probe);
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    // The probe objects without light probes are lit with.
    const SphericalHarmonicsL2& GetFinalAmbientProbe() const { return m_FinalAmbientProbe; }
    bool IsAmbientFromSkybox() const;
    // In skybox mode bakes the probe from the skybox material; otherwise rebuilds the final probe.
    void CalculateAmbientProbeFromSkybox();
    void UpdateFinalAmbientProbe();
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    void UpdateIndirectSpecularColor();

    // Skybox and reflection.
    PPtr<Material> GetSkyboxMaterialPPtr() const { return m_SkyboxMaterial; }
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    void CleanupGeneratedSkyboxReflection(const char* name);
    int GetDefaultReflectionMode() const { return m_DefaultReflectionMode; }
    void SetDefaultReflectionMode(int mode);
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    void SetDefaultReflectionResolution(int resolution);
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    void SetReflectionBounces(int bounces);
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    void SetReflectionIntensity(float intensity);
    Cubemap* GetCustomReflection() const;
    void SetCustomReflection(Cubemap* cubemap);
    Cubemap* GetGeneratedSkyboxReflection() const;
    void SetGeneratedSkyboxReflection(Cubemap* cubemap);
    // The default reflection: the custom cube map when the mode is not 0, else the generated one.
    Cubemap* GetDefaultReflection() const;
    void UpdateDefaultReflection();

    // Halos and flares.
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    void SetFlareFadeSpeed(float speed);
    // 0 halo and flare, 1 halo only, 2 flare only; on every registered light.
    void ApplyLightChanges(int kind);
    void ApplyHaloTexture();
    PPtr<Texture2D> GetHaloTexturePPtr() const { return m_HaloTexture; }
    void SetHaloTexture(Texture2D* texture);

    // The sun, else the brightest registered directional light.
    Light* GetSun() const;
    void SetSun(Light* light);
    Texture2D* GetDefaultSpotCookie() const;
    PPtr<Texture2D> GetSpotCookiePPtr() const { return m_SpotCookie; }
    void SetSpotCookie(Texture2D* texture);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    SphericalHarmonicsL2 m_AmbientProbe;
    float m_AmbientIntensity;
    int32_t m_AmbientMode;
    SphericalHarmonicsL2 m_FinalAmbientProbe;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    bool m_Fog;
    int32_t m_FogMode;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    float m_FogDensity;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
    float m_ReflectionIntensity;
    int32_t m_DefaultReflectionMode;
    int32_t m_DefaultReflectionResolution;
    int32_t m_ReflectionBounces;
    PPtr<Cubemap> m_CustomReflection;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBAf m_IndirectSpecularColor;
};

// The active scene's render settings (manager slot 24), or null.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

void RegisterClass_RenderSettings();
