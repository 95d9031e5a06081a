#pragma once
// A material pairs a shader with property values, keywords, a render queue override and shader-tag
// overrides. It keeps two views of its values: the saved sheet (what is stored and what survives a
// change of shader) and a reference-counted SharedMaterialData (the resolved shader, the run-time
// property sheet, keywords, cache hashes and tag overrides) that renderers and render jobs hold.
// Every change first makes the shared data private when someone else holds it (copy on write), so
// a frame in flight keeps the values it captured.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"
#include "Runtime/Shaders/Materials/OstraPropertySheet.h"

class ChannelAssigns;
class Texture;
struct GarbageCollectorThreadState;
struct SubPrograms;
namespace ZazovoDor
{
class GrabPasses;
class Pass;
} // namespace ZazovoDor

class SharedMaterialData : public ThreadSharedObject
{
public:
    // Tag ID to value ID, ascending by tag ID, unique keys.
    typedef std::vector<std::pair<int, int> > TagMap;

    SharedMaterialData();
    // An independent record with one reference: the same shader, a deep copy of the properties.
    SharedMaterialData(const SharedMaterialData& other);

    Shader* shader;
    ShaderPropertySheet properties;
    ShaderKeywordSet shaderKeywordSet;
    uint32_t shadowCasterHash;
    uint32_t stateKeyHash;
    uint8_t propertiesValid : 1;
    uint8_t hashesDirty : 1;
    int32_t materialInstanceID;
    TagMap overrideTags;

    // The value ID of a tag override, -1 when none.
    int GetOverrideTag(int tagID) const;
};

// Bit meanings are the lighting system's; the material only stores them.
typedef uint32_t MaterialGlobalIlluminationFlags;

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, kClassID_Material, false, false)

public:
    Material(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Material() override;

    static void InitializeClass();
    static void CleanupClass();

    // Object slots.
    void MainThreadCleanup() override;
    void ThreadedCleanup();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // Creation from code: hide flags, the shader's or the source's name, properties built.
    static Material* CreateMaterial(Shader& shader, int hideFlags, bool unused = false);
    static Material* CreateMaterial(const Material& source, int hideFlags, bool unused = false);
    static Material* CreateMaterialFromString(const char* shaderSource, int hideFlags, bool unused = false);
    // Gives `owner` its own copy of `material` (the default diffuse material when null), named
    // "<name> (Instance)"; a material already owned by `owner` is returned as it is.
    static Material* GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode);
    // Procedural materials (class 185) are instantiated through their own clone, installed by their
    // library; the material fields are copied over it as for any other material.
    typedef Material* (*ProceduralCloneHook)(Material& source);
    static void SetProceduralCloneHook(ProceduralCloneHook hook);
    static Material* GetDefault();
    static Material* GetDefaultDiffuseMaterial();
    static Material* GetStencilWriteMaterial();

    // Shader.
    Shader* GetShader() const; // the default shader when the reference is null
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    bool ShaderHasErrors() const;
    void SetShader(Shader* shader);
    int GetPassCount() const;
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    MaterialGlobalIlluminationFlags GetGlobalIlluminationFlags() const { return m_LightmapFlags; }
    void SetGlobalIlluminationFlags(MaterialGlobalIlluminationFlags flags) { m_LightmapFlags = flags; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    // Shared data.
    void UnshareMaterialData();
    // Properties and hashes brought up to date, then one more reference for the caller.
    SharedMaterialData* AcquireSharedMaterialData();
    // For render jobs: null while properties are unbuilt or hashes dirty; never builds anything.
    SharedMaterialData* AcquireSharedMaterialDataFromJob() const;
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedMaterialData; }
    ShaderPropertySheet& GetWritableProperties();
    const ShaderPropertySheet& GetProperties(); // built when needed
    void EnsurePropertiesExist();
    void BuildProperties();
    void ClearProperties();
    void UpdateHashes();
    void UpdateHashesIfNeeded();
    bool HasProperty(ShaderPropertySheet::FastPropertyName name);

    // Values. Getters of missing names give 0, (0, 0, 0, 0), the identity, null and (1, 1, 0, 0).
    typedef ShaderPropertySheet::FastPropertyName FastPropertyName;
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    const Matrix4x4f& GetMatrix(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    Vector4f GetTextureScaleAndOffset(FastPropertyName name);
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    void SetColorIndexed(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, unsigned count);
    void SetVectorArray(FastPropertyName name, const Vector4f* values, unsigned count);
    void SetColorArray(FastPropertyName name, const ColorRGBAf* values, unsigned count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, unsigned count);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);
    void SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer);

    // Keywords.
    void BuildShaderKeywordSet();
    void SetShaderKeywords(const ShaderKeywordSet& keywords);
    void SetShaderKeywords(const OstraStr& keywords);
    void SetShaderKeywordNames(const std::vector<std::string>& names);
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    bool IsKeywordEnabled(const char* name) const;
    void GetShaderKeywordNames(std::vector<std::string>& out) const;
    const OstraStr& GetShaderKeywordsString() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_SharedMaterialData->shaderKeywordSet; }

    // Tags.
    int GetOverrideTag(int tagID) const;
    void SetOverrideTag(int tagID, int valueID);
    void SetOverrideTag(const std::string& tag, const std::string& value);
    int GetTag(int tagID, bool searchFallback) const;
    std::string GetTag(const std::string& tag, bool searchFallback, const std::string& defaultValue) const;

    // Copying.
    void CopySettingsFromOther(const Material& other);
    void CopyPropertiesFromMaterial(Material& other);

    uint32_t ComputeCRC() const;
    void MarkDependencies(GarbageCollectorThreadState& state) const;
    void ApplyMaterialPropertyDrawers() {}
    void AddDefaultShaderPropertiesToSavedProperties();

    // Pass set-up on the main thread (builds properties and hashes when needed).
    const ChannelAssigns* SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex = 0,
                                      bool unused = false);
    const ChannelAssigns* SetPassFast(ZazovoDor::Pass* pass, ShaderPassContext& context, Shader* shader,
                                      int passIndex, bool unused = false);
    // The same with the active sub-shader of the material's shader.
    const ChannelAssigns* SetPass(int passIndex, ShaderPassContext& context);

    // Every loaded material: records built for `shader` (or, with null, those without a shader)
    // get the default shader; all records become private.
    static void ResetAllCachedMaterialData(Shader* shader);
    static void ReleaseAllMaterialsPropertySheets();
    // Every loaded material on `shader` recomputes its hashes before its next use.
    static void InvalidateHashesOfMaterialsWithShader(Shader* shader);

    const OstraPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    OstraPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void CreateSharedDataIfNeeded();
    void ResetWithShader(Shader* shader);
    void UpdateToNewShader();
    void UpdateHashesOnPropertyChange(FastPropertyName name);
    void DidModifyShaderKeywordSet();
    // The resolved shader reference (no default).
    Shader* ResolveShader() const { return m_Shader; }
    bool StandsInForUnresolvedShader() const;

    PPtr<Shader> m_Shader;
    int m_CustomRenderQueue;
    int m_OwnerInstanceID;
    OstraPropertySheet m_SavedProperties;
    OstraStr m_ShaderKeywords;
    MaterialGlobalIlluminationFlags m_LightmapFlags;
    SharedMaterialData* m_SharedMaterialData;
};

// Keywords merged into a pass context for one pass set-up; the context's own set is put back
// when the scope ends, whatever the set-up did.
class ApplyKeywords
{
public:
    ApplyKeywords(ShaderPassContext& context, const ShaderKeywordSet& keywords);
    ~ApplyKeywords();

private:
    ShaderKeywordSet m_Saved;
    ShaderPassContext* m_Context;
};

// Pass set-up from a shared record (render nodes, jobs): touches no Material.
const ChannelAssigns* ApplyMaterialPassAndKeywordsWithCache(const SharedMaterialData& data, ShaderPassContext& context,
                                                            Shader* shader, ZazovoDor::Pass* pass, int passIndex,
                                                            bool unused, const ZazovoDor::GrabPasses* grabPasses,
                                                            SubPrograms* outPrograms);
const ChannelAssigns* ApplyMaterialPassWithCache(const SharedMaterialData& data, ShaderPassContext& context,
                                                 Shader* shader, ZazovoDor::Pass* pass, int passIndex, bool unused,
                                                 const ZazovoDor::GrabPasses* grabPasses, SubPrograms* outPrograms);

void RegisterClass_Material();
