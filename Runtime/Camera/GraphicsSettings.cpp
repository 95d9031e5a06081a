/*
 * Stores the rendering settings of a game: the shader choice for each built-in render step, lists
 * of shaders to include or warm up, and one settings block per graphics tier. Transfer moves them
 * to and from serialized data, and the getters map type and tier numbers to members.
 * CreateMaterialIfNeeded turns a stored shader reference into a material. Registering the class
 * also ties the render manager's setup and cleanup to it.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <cstdio>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"

#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"

IMPLEMENT_MANAGER_SERIALIZE(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings()
{
    ThreadedCleanup();
}

void GraphicsSettings::Reset()
{
    Super::Reset();
    SmartReset();
}

void GraphicsSettings::SmartReset()
{
    BuiltinShaderSettings* all[] = {&m_Deferred,     &m_DeferredReflections, &m_ScreenSpaceShadows, &m_LegacyDeferred,
                                    &m_DepthNormals, &m_MotionVectors,       &m_LightHalo,          &m_LensFlare};
    // Only the mode goes back to built-in; the shader references and the shader lists keep their
    // values.
    for (BuiltinShaderSettings* settings : all)
        settings->m_Mode = BuiltinShaderSettings::kBuiltin;
    m_ShaderSettings_Tier1 = PlatformShaderSettings();
    m_ShaderSettings_Tier2 = PlatformShaderSettings();
    m_ShaderSettings_Tier3 = PlatformShaderSettings();
}

// Without a shader this returns silently, and with too few passes it logs a message; in both cases
// the caller's material stays as it was, so it may still be null.
void BuiltinShaderSettings::CreateMaterialIfNeeded(Material** material, int requiredPasses, int hideFlags) const
{
    Shader* shader = PPtr<Shader>(m_Shader.GetInstanceID());
    if (shader == nullptr || material == nullptr)
        return;
    const ZazovoDor::IntShader* parsed = shader->GetShader();
    // The sub-shader count is tested first, because the active sub-shader is only asked for when
    // there is one.
    if (parsed != nullptr && parsed->GetSubShaderCount() > 0 && parsed->GetActiveSubShader().GetValidPassCount() >= requiredPasses)
    {
        // An existing material is kept and gets the shader only when it differs, so hideFlags
        // matter only on creation.
        if (*material == nullptr)
            *material = Material::CreateMaterial(*shader, hideFlags, false);
        else if ((*material)->GetShader() != shader)
            (*material)->SetShader(shader);
        return;
    }
    // The fixed text has 62 characters and an int takes at most 11, so 74 bytes with the
    // terminator fit.
    char message[96];
    std::snprintf(message, sizeof(message), "This custom render path shader needs to have at least %i passes.", requiredPasses);
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1, shader->GetInstanceID());
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(PPtr<Material>* material, int requiredPasses, int hideFlags) const
{
    if (material == nullptr)
        return;
    // Works on a raw pointer and stores the result back. A reference whose material is gone
    // resolves to null, so a new material is made for it.
    Material* resolved = *material;
    CreateMaterialIfNeeded(&resolved, requiredPasses, hideFlags);
    *material = PPtr<Material>(resolved);
}

// The render manager's global state lives and dies with this class.
void GraphicsSettings::InitializeClass()
{
    RenderManager::InitializeClass();
}

void GraphicsSettings::CleanupClass()
{
    RenderManager::CleanupClass();
}

// Names and order form the serialized layout, so a renamed, moved or dropped line no longer
// matches data written before.
template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_ShaderSettings_Tier1, "m_ShaderSettings_Tier1");
    transfer.Transfer(m_ShaderSettings_Tier2, "m_ShaderSettings_Tier2");
    transfer.Transfer(m_ShaderSettings_Tier3, "m_ShaderSettings_Tier3");
}

// Returns the member itself, so changes through the reference are kept. An unknown type such as -1
// yields the deferred settings and not an error.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type)
{
    switch (type)
    {
    case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferredLighting: return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals: return m_DepthNormals;
    case kBuiltinShaderLightHalo: return m_LightHalo;
    case kBuiltinShaderLensFlare: return m_LensFlare;
    case kBuiltinShaderMotionVectors: return m_MotionVectors;
    default: return m_Deferred; // deferred shading, the deferred default and anything unknown
    }
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int type) const
{
    // The other overload only selects a member, so casting const away modifies nothing, and the
    // result is const again.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettings(type);
}

MaterialRef GraphicsSettings::GetBuiltinMaterial(int type) const
{
    // Other types give an empty reference, which callers have to expect.
    return type == kBuiltinMaterialSpritesDefault ? m_SpritesDefaultMaterial : MaterialRef();
}

// Tiers count from 0 while the members count from 1: 0 and below give Tier1, 1 gives Tier2, 2 and
// above give Tier3.
PlatformShaderSettings& GraphicsSettings::GetTierSettings(int tier)
{
    if (tier <= 0)
        return m_ShaderSettings_Tier1;
    return tier == 1 ? m_ShaderSettings_Tier2 : m_ShaderSettings_Tier3;
}

const PlatformShaderSettings& GraphicsSettings::GetTierSettings(int tier) const
{
    return const_cast<GraphicsSettings*>(this)->GetTierSettings(tier);
}

// Returns how many collections were found and warmed up, not how many variants; references that
// resolve to null are skipped and not counted.
int GraphicsSettings::WarmupPreloadedShaders()
{
    int resolved = 0;
    for (const ShaderVariantCollectionRef& reference : m_PreloadedShaders)
    {
        ShaderVariantCollection* collection = reference;
        if (collection == nullptr)
            continue;
        collection->WarmupShaders();
        ++resolved;
    }
    return resolved;
}

void RegisterClass_GraphicsSettings()
{
    RegisterInitializeClassCallback(GraphicsSettings::GetClassIDStatic(), &GraphicsSettings::RegisterClass,
                                    &GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass);
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    // The class is checked before the cast, so an object of another class in this slot gives null.
    return manager != nullptr && manager->IsDerivedFrom(GraphicsSettings::GetClassIDStatic())
               ? static_cast<GraphicsSettings*>(manager)
               : nullptr;
}

// Dereferences without a check, so it is only for code that runs while the manager exists;
// elsewhere use GetGraphicsSettingsPtr and test for null.
GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}
