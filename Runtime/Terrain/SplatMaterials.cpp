/*
 * Keeps a terrain's hidden materials in step with their sources: the layers, alpha maps and base
 * map of the terrain data, a template material or a set of shader names, and the legacy specular
 * values. The setters store a new value and end in UpdateMaterials, which compares the template's
 * shader and CRC with those last seen, makes or refreshes the pass materials, tells the splat
 * database which maps their shaders read, and then refreshes the base-map material. That order
 * matters, because the later steps ask the pass materials which properties they have.
 * RecreateLostMaterials repairs materials that were destroyed from outside.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
enum { kHiddenAndNotSaved = 61 };

typedef ZazovoDor::KeptPropertyName PropertyName;

// Kept names: the runtime's name tables may be rebuilt between runs, and these are made once.
struct SplatPropertyNames
{
    PropertyName control{"_Control"}, mainTex{"_MainTex"}, specColor{"_SpecColor"}, shininess{"_Shininess"};
    // The index in these arrays is the slot within one pass, not the layer number: layer 6 is slot
    // 2 of pass 1.
    PropertyName splat[4] = {PropertyName("_Splat0"), PropertyName("_Splat1"), PropertyName("_Splat2"), PropertyName("_Splat3")};
    PropertyName normal[4] = {PropertyName("_Normal0"), PropertyName("_Normal1"), PropertyName("_Normal2"),
                              PropertyName("_Normal3")};
    PropertyName specular[4] = {PropertyName("_Specular0"), PropertyName("_Specular1"), PropertyName("_Specular2"),
                                PropertyName("_Specular3")};
    PropertyName metallic[4] = {PropertyName("_Metallic0"), PropertyName("_Metallic1"), PropertyName("_Metallic2"),
                                PropertyName("_Metallic3")};
    PropertyName smoothness[4] = {PropertyName("_Smoothness0"), PropertyName("_Smoothness1"),
                                  PropertyName("_Smoothness2"), PropertyName("_Smoothness3")};
    PropertyName specularTex{"_SpecularTex"}, metallicTex{"_MetallicTex"};
};

const char* const kNormalMapKeyword = "_TERRAIN_NORMAL_MAP";

// A function-local static, so the names are made on the first call and then shared by all
// SplatMaterials objects.
const SplatPropertyNames& Names()
{
    static const SplatPropertyNames names;
    return names;
}

// Gives null for a null name, and also while there is no script mapper; LoadSplatShaders treats
// both like a shader that was not found.
Shader* FindShaderNamed(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr && name != nullptr ? mapper->FindShader(name) : nullptr;
}

// Clears the reference as well as destroying the object, so that the next update sees an empty
// slot and makes a new material. A reference whose object is already gone is just cleared.
void DestroyMaterial(PPtr<Material>& reference)
{
    if (Material* material = reference)
        DestroySingleObject(material);
    reference = PPtr<Material>();
}
} // namespace

// A kind outside 0 to 2, negative ones included, reads row 0 instead of running past the table.
// The strings are static, which lets SplatMaterials keep the bare pointers.
const char** SplatMaterials::GetShaderNames(int materialKind)
{
    // The columns are first pass, add pass and base map, the order in which LoadSplatShaders reads
    // m_ShaderNames.
    static const char* kNames[3][3] = {
        {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"},
        {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
        {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
         "Hidden/TerrainEngine/Splatmap/Specular-Base"},
    };
    return kNames[materialKind >= 0 && materialKind < 3 ? materialKind : 0];
}

// The CRC starts at -1 and the template shader at null, meaning that no template has been applied
// yet, so the first UpdateMaterials counts as a change.
SplatMaterials::SplatMaterials(const PPtr<TerrainData>& data, const PPtr<Material>& templateMaterial,
                               const char** shaderNames, const ColorRGBA32& legacySpecular, float legacyShininess)
    : m_TerrainData(data), m_TemplateMaterial(templateMaterial), m_TemplateCRC(-1), m_LegacySpecular(legacySpecular),
      m_LegacyShininess(legacyShininess), m_BaseMapShader(), m_FirstPassShader(), m_AddPassShader(), m_BoundBaseMapID(0)
{
    // Only the pointers are copied, so names passed in must outlive this object. Null selects the
    // names of kind 0.
    for (int i = 0; i < 3; ++i)
        m_ShaderNames[i] = shaderNames != nullptr ? shaderNames[i] : GetShaderNames(0)[i];
    LoadSplatShaders();
    UpdateMaterials();
}

// Only the materials made here are destroyed. The terrain data and the template are merely
// referenced and live on.
SplatMaterials::~SplatMaterials()
{
    m_TerrainData = PPtr<TerrainData>();
    m_TemplateMaterial = PPtr<Material>();
    DestroyMaterials();
}

// Null data is allowed: the pass materials then lose their textures and the base-map material is
// destroyed.
void SplatMaterials::SetTerrainData(const PPtr<TerrainData>& data)
{
    if (data == m_TerrainData)
        return;
    m_TerrainData = data;
    UpdateMaterials();
}

void SplatMaterials::SetTemplateMaterial(const PPtr<Material>& templateMaterial, const char** shaderNames)
{
    const char** names = shaderNames != nullptr ? shaderNames : GetShaderNames(0);
    // Names are compared by pointer, not by text. That works for the static table of
    // GetShaderNames; equal text at another address just causes a rebuild.
    if (templateMaterial == m_TemplateMaterial && names[0] == m_ShaderNames[0] && names[1] == m_ShaderNames[1] &&
        names[2] == m_ShaderNames[2])
        return;
    m_TemplateMaterial = templateMaterial;
    for (int i = 0; i < 3; ++i)
        m_ShaderNames[i] = names[i];
    // The old materials were made from the old shaders, so they go first. The explicit load is
    // needed when there is no template: UpdateMaterials then compares null with null, sees no
    // shader change and would keep the shaders of the previous kind.
    DestroyMaterials();
    LoadSplatShaders();
    UpdateMaterials();
}

// The values are stored in any case, but they reach the materials only while there is no template.
void SplatMaterials::SetSpecular(const ColorRGBA32& specular, float shininess)
{
    if (specular == m_LegacySpecular && shininess == m_LegacyShininess)
        return;
    m_LegacySpecular = specular;
    m_LegacyShininess = shininess;
    UpdateMaterials();
}

// Picks each shader from the best source there is: the template's own shader or the first name,
// then the dependencies that the first-pass shader declares, then the remaining names, and
// "Diffuse" last.
void SplatMaterials::LoadSplatShaders()
{
    Material* templateMaterial = m_TemplateMaterial;
    Shader* templateShader = templateMaterial != nullptr ? (Shader*)templateMaterial->GetShaderPPtr() : nullptr;
    Shader* firstPass = templateShader != nullptr ? templateShader : FindShaderNamed(m_ShaderNames[0]);
    // Dependencies come before the names, so a custom shader can bring its own add-pass and
    // base-map shaders.
    Shader* addPass = firstPass != nullptr ? firstPass->GetDependency("AddPassShader") : nullptr;
    Shader* baseMap = firstPass != nullptr ? firstPass->GetDependency("BaseMapShader") : nullptr;
    if (addPass == nullptr)
        addPass = FindShaderNamed(m_ShaderNames[1]);
    if (baseMap == nullptr)
        baseMap = FindShaderNamed(m_ShaderNames[2]);
    // One missing shader is enough to log the error, but only the missing ones are replaced. If
    // "Diffuse" is not found either, the reference stays null and the update methods make no
    // material from it.
    if (firstPass == nullptr || addPass == nullptr || baseMap == nullptr)
    {
        Shader* fallback = FindShaderNamed("Diffuse");
        firstPass = firstPass != nullptr ? firstPass : fallback;
        addPass = addPass != nullptr ? addPass : fallback;
        baseMap = baseMap != nullptr ? baseMap : fallback;
        DebugStringToFile("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                          "shader in Graphics settings.",
                          0, __FILE__, __LINE__, kLogModeError, 0);
    }
    m_FirstPassShader = PPtr<Shader>(firstPass);
    m_AddPassShader = PPtr<Shader>(addPass);
    m_BaseMapShader = PPtr<Shader>(baseMap);
}

// May be called at any time to bring the materials up to date. Textures and layer values are
// written on each call, while the template's properties are copied only when its shader or CRC
// changed, since copying them costs more and overwrites what is there.
void SplatMaterials::UpdateMaterials()
{
    Material* templateMaterial = m_TemplateMaterial;
    // Without a template the CRC is 0, which still differs from the initial -1.
    const int64_t crc = templateMaterial != nullptr ? (int64_t)templateMaterial->ComputeCRC() : 0;
    const PPtr<Shader> shader = templateMaterial != nullptr ? templateMaterial->GetShaderPPtr() : PPtr<Shader>();
    bool changed;
    if (shader == m_TemplateShader)
        changed = crc != m_TemplateCRC;
    else
    {
        // A material is tied to the shader it was created from, so another template shader means
        // new materials, not just new properties.
        DestroyMaterials();
        LoadSplatShaders();
        changed = true;
    }
    const bool legacy = templateMaterial == nullptr;
    UpdateSplatMaterials(changed ? templateMaterial : nullptr, legacy);
    TerrainData* data = m_TerrainData;
    if (data != nullptr)
    {
        // The base map follows what these shaders read (smoothness in its alpha, metallic as grey),
        // told before the base-map material asks for it so that it is made once.
        data->GetSplatDatabase().SetMaterialRequiresSmoothness(HasSmoothness());
        data->GetSplatDatabase().SetMaterialRequiresMetallic(HasMetallic());
    }
    // Comes after the pass materials, because HasMetallic asks them which map the base-map
    // material should be given.
    UpdateBaseMapMaterial(changed ? templateMaterial : nullptr, legacy);
    Texture2D* baseMap = data != nullptr ? data->GetSplatDatabase().GetBasemap() : nullptr;
    // Remembered so that RecreateLostMaterials can tell when the database has switched to another
    // base map.
    m_BoundBaseMapID = baseMap != nullptr ? baseMap->GetInstanceID() : 0;
    // Stored last, because DestroyMaterials above resets both fields.
    m_TemplateCRC = crc;
    m_TemplateShader = shader;
}

// Shaders without these properties are left alone, so this can run for the standard kind too.
// Colour bytes become fractions: 127 gives 127 / 255, about 0.498.
void SplatMaterials::ApplyLegacySpecular(Material& material) const
{
    const SplatPropertyNames& names = Names();
    if (material.HasProperty(names.specColor))
        material.SetColor(names.specColor, ColorRGBAf(m_LegacySpecular.r / 255.0f, m_LegacySpecular.g / 255.0f,
                                                      m_LegacySpecular.b / 255.0f, m_LegacySpecular.a / 255.0f));
    if (material.HasProperty(names.shininess))
        material.SetFloat(names.shininess, m_LegacyShininess);
}

// Makes, fills or removes the material of each pass. A null templateMaterial means that there is
// nothing to copy, either because there is no template or because it has not changed; legacy tells
// these two cases apart.
void SplatMaterials::UpdateSplatMaterials(Material* templateMaterial, bool legacy)
{
    const SplatPropertyNames& names = Names();
    TerrainData* data = m_TerrainData;
    // There is at least one pass, even with no alpha map or no data, so that the terrain can still
    // be drawn. Alpha maps beyond kMaxPasses get no material.
    int passes = 1;
    if (data != nullptr && (int)data->GetSplatDatabase().GetAlphaTextures().size() > 1)
        passes = (int)data->GetSplatDatabase().GetAlphaTextures().size();
    for (int i = 0; i < kMaxPasses; ++i)
    {
        // Passes left over from a time with more alpha maps are destroyed, so that GetMaterials
        // stops at the right place.
        if (i >= passes)
        {
            DestroyMaterial(m_Materials[i]);
            continue;
        }
        // An existing material is reused, so its render queue is set only once, when it is
        // created.
        Material* material = m_Materials[i];
        if (material == nullptr)
        {
            Shader* shader = i == 0 ? (Shader*)m_FirstPassShader : (Shader*)m_AddPassShader;
            if (shader == nullptr)
                continue;
            material = Material::CreateMaterial(*shader, kHiddenAndNotSaved);
            if (material == nullptr)
                continue;
            m_Materials[i] = PPtr<Material>(material);
            // Later passes draw over the earlier ones.
            material->SetCustomRenderQueue(material->GetActualRenderQueue() + i);
        }
        if (templateMaterial != nullptr)
        {
            // The queue is put back after the copy, so that a pass keeps its place in the drawing
            // order whatever the copy brings along.
            const int queue = material->GetCustomRenderQueue();
            material->CopyPropertiesFromMaterial(*templateMaterial);
            material->SetCustomRenderQueue(queue);
        }
        // Without data the textures are unbound, so that the materials do not hold on to those of
        // the former terrain.
        if (data == nullptr)
        {
            if (material->HasProperty(names.mainTex))
                material->SetTexture(names.mainTex, nullptr);
            material->SetTexture(names.control, nullptr);
            for (int j = 0; j < 4; ++j)
            {
                material->SetTexture(names.splat[j], nullptr);
                material->SetTexture(names.normal[j], nullptr);
            }
        }
        else
        {
            SplatDatabase& splats = data->GetSplatDatabase();
            if (material->HasProperty(names.mainTex))
                material->SetTexture(names.mainTex, splats.GetBasemap());
            const Vector3f size = data->GetHeightmap().GetSize();
            const dynamic_array<SplatPrototype>& layers = splats.GetSplatPrototypes();
            dynamic_array<PPtr<Texture2D> >& alphas = splats.GetAlphaTextures();
            // Pass 0 exists even when there is no alpha map, hence the test against the size.
            if (material->HasProperty(names.control))
                material->SetTexture(names.control, i < (int)alphas.size() ? (Texture2D*)alphas[(size_t)i] : nullptr);
            // Counted per pass: a normal map in layer 5 turns the keyword on for pass 1 only.
            bool anyNormalMap = false;
            for (int j = 0; j < 4; ++j)
            {
                // Pass 1, slot 2 is layer 4 * 1 + 2 = 6.
                const size_t l = (size_t)(4 * i + j);
                if (l < layers.size())
                {
                    const SplatPrototype& layer = layers[l];
                    if (material->HasProperty(names.splat[j]))
                    {
                        // Tiles of tileSize metres across the terrain, the offset in the same units.
                        const Vector2f scale(layer.tileSize.x != 0.0f ? size.x / layer.tileSize.x : 1.0f,
                                             layer.tileSize.y != 0.0f ? size.z / layer.tileSize.y : 1.0f);
                        // Dividing by the terrain size and multiplying by the scale leaves offset
                        // over tile size. On a terrain 1000 wide with tiles of 10 and an offset of
                        // 5, the scale is 100 and the offset 5 / 1000 * 100 = 0.5, half a tile.
                        const Vector2f offset(size.x != 0.0f ? layer.tileOffset.x / size.x * scale.x : 0.0f,
                                              size.z != 0.0f ? layer.tileOffset.y / size.z * scale.y : 0.0f);
                        material->SetTexture(names.splat[j], (Texture2D*)layer.texture);
                        material->SetTextureScaleAndOffset(names.splat[j], scale, offset);
                    }
                    if (material->HasProperty(names.normal[j]))
                    {
                        Texture2D* normalMap = layer.normalMap;
                        material->SetTexture(names.normal[j], normalMap);
                        anyNormalMap = anyNormalMap || normalMap != nullptr;
                    }
                    // One vector holds both workflows: xyz is the specular colour, w the metallic
                    // value.
                    if (material->HasProperty(names.specular[j]))
                        material->SetColor(names.specular[j], ColorRGBAf(layer.specularMetallic.x, layer.specularMetallic.y,
                                                                         layer.specularMetallic.z, 0.0f));
                    if (material->HasProperty(names.metallic[j]))
                        material->SetFloat(names.metallic[j], layer.specularMetallic.w);
                    if (material->HasProperty(names.smoothness[j]))
                    {
                        // A texture with alpha carries its own smoothness; the factor then leaves it whole.
                        Texture2D* texture = layer.texture;
                        const bool fromTexture = texture != nullptr && HasAlphaTextureFormat(texture->GetTextureFormat());
                        material->SetFloat(names.smoothness[j], fromTexture ? 1.0f : layer.smoothness);
                    }
                }
                else
                {
                    // With 6 layers, slots 2 and 3 of pass 1 have none. They are cleared because a
                    // reused material may still hold the values of a removed layer.
                    if (material->HasProperty(names.splat[j]))
                        material->SetTexture(names.splat[j], nullptr);
                    if (material->HasProperty(names.normal[j]))
                        material->SetTexture(names.normal[j], nullptr);
                    if (material->HasProperty(names.specular[j]))
                        material->SetColor(names.specular[j], ColorRGBAf(0, 0, 0, 0));
                    if (material->HasProperty(names.metallic[j]))
                        material->SetFloat(names.metallic[j], 0.0f);
                }
            }
            // Set in both directions, since a reused material may still have the keyword from an
            // earlier update.
            if (anyNormalMap)
                material->EnableKeyword(kNormalMapKeyword);
            else
                material->DisableKeyword(kNormalMapKeyword);
        }
        if (legacy)
            ApplyLegacySpecular(*material);
    }
}

// Like UpdateSplatMaterials, but for the single material of the distant patches, which reads the
// combined maps of the splat database instead of separate layers.
void SplatMaterials::UpdateBaseMapMaterial(Material* templateMaterial, bool legacy)
{
    TerrainData* data = m_TerrainData;
    Shader* baseMapShader = m_BaseMapShader;
    // Without data there is nothing to combine, so no material is kept.
    if (baseMapShader == nullptr || data == nullptr)
    {
        DestroyMaterial(m_BaseMapMaterial);
        return;
    }
    Material* material = m_BaseMapMaterial;
    if (material == nullptr)
    {
        material = Material::CreateMaterial(*baseMapShader, kHiddenAndNotSaved);
        m_BaseMapMaterial = PPtr<Material>(material);
    }
    if (material == nullptr)
        return;
    const SplatPropertyNames& names = Names();
    // The slot depends on the pass shaders, not on the base-map shader: passes with "_Metallic0"
    // lead to "_MetallicTex", others to "_SpecularTex".
    const PropertyName& specularMetallic = HasMetallic() ? names.metallicTex : names.specularTex;
    if (templateMaterial != nullptr)
        material->CopyPropertiesFromMaterial(*templateMaterial);
    // The two maps' slots exist whatever the shader declares.
    material->GetSavedProperties().m_TexEnvs[names.mainTex];
    material->GetSavedProperties().m_TexEnvs[specularMetallic];
    SplatDatabase& splats = data->GetSplatDatabase();
    material->SetTexture(names.mainTex, splats.GetBasemap());
    material->SetTexture(specularMetallic, splats.GetSpecularMetallicMap());
    if (legacy)
        ApplyLegacySpecular(*material);
}

// Appends to out without clearing it. The pointers stay owned here and may be destroyed by the
// next update.
void SplatMaterials::GetMaterials(dynamic_array<Material*>& out) const
{
    for (const PPtr<Material>& reference : m_Materials)
    {
        Material* material = reference;
        // A gap ends the list: if pass 1 is missing, pass 2 is not given either.
        if (material == nullptr)
            break;
        out.push_back(material);
    }
}

// Returns early when nothing is lost and the base map is the same, so that calling it often stays
// cheap.
void SplatMaterials::RecreateLostMaterials()
{
    bool lost = false;
    // A reference that is set but yields no object means that the material was destroyed
    // elsewhere. A slot that was never filled is null itself and does not count as lost.
    for (PPtr<Material>& reference : m_Materials)
        if (!reference.IsNull() && (Material*)reference == nullptr)
        {
            reference = PPtr<Material>();
            lost = true;
        }
    if (!m_BaseMapMaterial.IsNull() && (Material*)m_BaseMapMaterial == nullptr)
    {
        m_BaseMapMaterial = PPtr<Material>();
        lost = true;
    }
    TerrainData* data = m_TerrainData;
    Texture2D* baseMap = data != nullptr ? data->GetSplatDatabase().GetBasemap() : nullptr;
    const int baseMapID = baseMap != nullptr ? baseMap->GetInstanceID() : 0;
    if (!lost && baseMapID == m_BoundBaseMapID)
        return;
    // The template is passed even if its CRC is unchanged, because a newly made material has none
    // of its properties yet.
    Material* templateMaterial = m_TemplateMaterial;
    UpdateSplatMaterials(templateMaterial, templateMaterial == nullptr);
    UpdateBaseMapMaterial(templateMaterial, templateMaterial == nullptr);
    m_BoundBaseMapID = baseMapID;
}

// The shader references stay, so a following UpdateMaterials can make the materials again.
void SplatMaterials::DestroyMaterials()
{
    for (PPtr<Material>& material : m_Materials)
        DestroyMaterial(material);
    DestroyMaterial(m_BaseMapMaterial);
    // Forgetting the template makes the next UpdateMaterials copy its properties into the new
    // materials.
    m_TemplateCRC = -1;
    m_TemplateShader = PPtr<Shader>();
}

// Skips empty slots instead of stopping at them. The answer reflects the materials that exist now,
// so it is false before the first update.
bool SplatMaterials::AnyPassHas(const ZazovoDor::KeptPropertyName& name) const
{
    for (const PPtr<Material>& reference : m_Materials)
        if (Material* material = reference)
            if (material->HasProperty(name))
                return true;
    return false;
}

// Slot 0 stands for all four slots.
bool SplatMaterials::HasMetallic() const
{
    return AnyPassHas(Names().metallic[0]);
}

bool SplatMaterials::HasSmoothness() const
{
    return AnyPassHas(Names().smoothness[0]);
}

bool SplatMaterials::HasSpecular() const
{
    return AnyPassHas(Names().specular[0]);
}

// Null while there is no terrain data or no base-map shader.
Material* SplatMaterials::GetSplatBaseMaterial() const
{
    return m_BaseMapMaterial;
}

Shader* SplatMaterials::GetFirstPassShader() const
{
    return m_FirstPassShader;
}

Shader* SplatMaterials::GetAddPassShader() const
{
    return m_AddPassShader;
}

Shader* SplatMaterials::GetBaseMapShader() const
{
    return m_BaseMapShader;
}
