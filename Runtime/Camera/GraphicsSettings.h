#pragma once
// The shaders the engine uses for its built-in passes, the shaders always included in a build,
// the shader-variant collections warmed up at start-up, the default sprite material and one set
// of shader settings per shader hardware tier. A global manager in slot 6, loaded once from
// "globalgamemanagers".
//
// The shader and material references keep the stored instance IDs and type names; a built-in
// shader is resolved as a Shader when a pass material is made from it (CreateMaterialIfNeeded). The
// preloaded variant collections are real references.
#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"

class Material;

struct GraphicsSettingsShaderClass
{
    static const char* GetClassStringStatic() { return "Shader"; }
};
struct GraphicsSettingsMaterialClass
{
    static const char* GetClassStringStatic() { return "Material"; }
};
typedef PPtr<GraphicsSettingsShaderClass> ShaderRef;
typedef PPtr<GraphicsSettingsMaterialClass> MaterialRef;
typedef PPtr<ShaderVariantCollection> ShaderVariantCollectionRef;

enum BuiltinShaderType
{
    kBuiltinShaderDeferredShading = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferredLighting = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderLightHalo = 5,
    kBuiltinShaderLensFlare = 6,
    kBuiltinShaderDeferredDefault = 7,
    kBuiltinShaderMotionVectors = 8
};

enum BuiltinMaterialType
{
    kBuiltinMaterialSpritesDefault = 0
};

struct BuiltinShaderSettings
{
    enum Mode
    {
        kDisabled = 0,
        kBuiltin = 1,
        kCustom = 2
    };

    // Memory order: shader, then mode; stored the other way round.
    ShaderRef m_Shader;
    int32_t m_Mode = kBuiltin;

    // Gives *material the shader when its active sub-shader has at least requiredPasses passes: a new
    // material (with the hide flags) when there is none, the shader set when it has another one.
    // Otherwise logs an error on the shader and leaves *material as it was; a shader that does not
    // resolve does nothing.
    void CreateMaterialIfNeeded(Material** material, int requiredPasses, int hideFlags) const;
    // The same for a material held by instance ID: one that no longer resolves (a script destroyed
    // it) is made again.
    void CreateMaterialIfNeeded(PPtr<Material>* material, int requiredPasses, int hideFlags) const;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct PlatformShaderSettings
{
    bool useCascadedShadowMaps = false;

    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, kClassID_GraphicsSettings, false, false)

public:
    enum { kTierCount = 3 };

    GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    void Reset() override;
    // The eight modes back to built-in, the tiers to false; references and lists stay.
    void SmartReset() override;

    static void InitializeClass();
    static void CleanupClass();

    BuiltinShaderSettings& GetBuiltinShaderSettings(int type);
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int type) const;
    MaterialRef GetBuiltinMaterial(int type) const;

    // The settings of a shader hardware tier (0, 1 or 2, as the capabilities number them); a tier
    // out of range reads as the nearest one.
    const PlatformShaderSettings& GetTierSettings(int tier) const;
    PlatformShaderSettings& GetTierSettings(int tier);

    const std::vector<ShaderRef>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    std::vector<ShaderRef>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    const std::vector<ShaderVariantCollectionRef>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    std::vector<ShaderVariantCollectionRef>& GetPreloadedShaders() { return m_PreloadedShaders; }
    MaterialRef GetSpritesDefaultMaterial() const { return m_SpritesDefaultMaterial; }
    void SetSpritesDefaultMaterial(MaterialRef material) { m_SpritesDefaultMaterial = material; }

    // Warms up every preloaded collection that resolves (loading it when needed); answers how many
    // resolved.
    int WarmupPreloadedShaders();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    std::vector<ShaderRef> m_AlwaysIncludedShaders;
    std::vector<ShaderVariantCollectionRef> m_PreloadedShaders;
    MaterialRef m_SpritesDefaultMaterial;
    PlatformShaderSettings m_ShaderSettings_Tier1;
    PlatformShaderSettings m_ShaderSettings_Tier2;
    PlatformShaderSettings m_ShaderSettings_Tier3;
};

void RegisterClass_GraphicsSettings();
GraphicsSettings& GetGraphicsSettings();
GraphicsSettings* GetGraphicsSettingsPtr();
