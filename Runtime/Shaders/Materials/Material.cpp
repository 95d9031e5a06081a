/*
 * Turns a shader reference, saved property values, keywords and tags into the block of data that
 * drawing uses, and keeps that block up to date. The block is reference-counted and copied on
 * write: a setter first makes sure this material is its sole holder, then changes it, so whoever
 * acquired it earlier keeps a steady view. The property sheet is built on first need from the
 * shader's defaults and the saved values. Changes only mark the hashes as dirty; they are computed
 * again when the data is acquired or a pass is set, and the state hash then goes to the pass.
 */
#include "Runtime/Shaders/Materials/Material.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/GarbageCollection/GarbageCollector.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Passes/ShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

typedef ShaderPropertySheet Sheet;

namespace
{
enum
{
    kAwakeFromCode = 4,
    kHideAndDontSave = 61
};

// Kept by instance ID: the clean-up of all objects may destroy them before the class clean-up.
int s_DefaultMaterial = 0;
int s_DefaultDiffuseMaterial = 0;
int s_StencilWriteMaterial = 0;

// Returns null for ID 0 and for an ID whose object is gone, which callers take as the signal to
// create the material again.
Material* FindMaterial(int instanceID)
{
    return instanceID != 0 ? ObjectCastIfOfClass<Material>(Object::IDToPointer(instanceID)) : nullptr;
}

// The instance ID has to be assigned before Reset and AwakeFromLoad, because both can build the
// properties and that records the ID in the shared data.
Material* NewMaterialFromCode()
{
    Material* material = OSTRA_NEW(Material, kMemMaterial)(kMemMaterial, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCode);
    return material;
}

// Falls back from the named shader to the default one, and from there to a material without a
// shader, so the result is not null. The flags are set again at the end for that last case, which
// does not go through CreateMaterial.
Material* CreateHiddenMaterialForShader(const char* shaderName)
{
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    Material* material = shader != nullptr ? Material::CreateMaterial(*shader, kHideAndDontSave) : NewMaterialFromCode();
    material->SetHideFlags(kHideAndDontSave);
    return material;
}

// Does nothing while the stored ID still leads to a living material, so running the callback again
// does not replace it.
void CreateDefaultMaterial()
{
    if (FindMaterial(s_DefaultMaterial) != nullptr)
        return;
    Material* material = NewMaterialFromCode();
    material->SetHideFlags(kHideAndDontSave);
    s_DefaultMaterial = material->GetInstanceID();
}

void FindLoadedMaterials(dynamic_array<Object*>& out)
{
    Object::FindObjectsOfType(kClassID_Material, out);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Shared data

SharedMaterialData::SharedMaterialData()
    : shader(nullptr), properties(kMemMaterial), shadowCasterHash(0), stateKeyHash(0), propertiesValid(0), hashesDirty(0),
      materialInstanceID(0)
{
}

// The base is default-constructed instead of copied, so the copy does not take over the source's
// reference count. The material ID is copied as it stands; a copy meant for another material needs
// its own ID written afterwards.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(), shader(other.shader), properties(kMemMaterial, other.properties),
      shaderKeywordSet(other.shaderKeywordSet), shadowCasterHash(other.shadowCasterHash),
      stateKeyHash(other.stateKeyHash), propertiesValid(other.propertiesValid), hashesDirty(other.hashesDirty),
      materialInstanceID(other.materialInstanceID), overrideTags(other.overrideTags)
{
}

// The tags are sorted by tag ID, and pairing the wanted ID with the smallest integer finds the
// first entry of that tag whatever its value. With entries (3,10) and (7,12), looking up 7 lands
// on (7,12) and gives 12; looking up 5 lands on the same entry, whose ID differs, and gives -1.
int SharedMaterialData::GetOverrideTag(int tagID) const
{
    TagMap::const_iterator it = std::lower_bound(overrideTags.begin(), overrideTags.end(), std::make_pair(tagID, INT32_MIN));
    return it != overrideTags.end() && it->first == tagID ? it->second : -1;
}

// ---------------------------------------------------------------------------------------------
// Lifetime

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_CustomRenderQueue(-1), m_OwnerInstanceID(0), m_LightmapFlags(5),
      m_SharedMaterialData(nullptr)
{
}

// Does no second release after MainThreadCleanup or an earlier ThreadedCleanup, since both leave
// the pointer null.
Material::~Material()
{
    ThreadedCleanup();
}

void Material::MainThreadCleanup()
{
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->propertiesValid = 0;
        m_SharedMaterialData->Release(kMemMaterial);
        m_SharedMaterialData = nullptr;
    }
    Super::MainThreadCleanup();
}

void Material::ThreadedCleanup()
{
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->Release(kMemMaterial);
        m_SharedMaterialData = nullptr;
    }
}

// A new block starts with no shader and invalid properties, which is what makes the first property
// access build the sheet.
void Material::CreateSharedDataIfNeeded()
{
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = OSTRA_NEW(SharedMaterialData, kMemMaterial)();
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CreateSharedDataIfNeeded();
    // Keywords come before the properties because BuildProperties ends by computing hashes that
    // take the keyword set in. Clearing in between matters when the shader is not parsed yet:
    // BuildProperties then returns early, and the sheet is left marked invalid instead of holding
    // old values.
    BuildShaderKeywordSet();
    ClearProperties();
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(ResolveShader());
}

// Returns the material to the state of a fresh one on its shader. The argument is only noted in
// the shared data; the reference itself is not changed, and BuildProperties resolves that
// reference again.
void Material::ResetWithShader(Shader* shader)
{
    CreateSharedDataIfNeeded();
    ClearProperties();
    m_SavedProperties.Clear();
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    // With neither a given nor a default shader there is nothing to build from, so the properties
    // stay invalid until a later access.
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    UpdateToNewShader();
}

// A custom queue and a RenderType override would hide the new shader's own settings, so both are
// removed: -1 means no custom queue, and a negative value erases a tag. The saved property values
// are kept and handed to the new sheet.
void Material::UpdateToNewShader()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(shadertag::GetShaderTagID("RenderType"), -1);
    BuildShaderKeywordSet();
    BuildProperties();
}

int Material::GetRuntimeMemorySize() const
{
    // A block held by several materials is counted in full for each of them, so a sum over
    // materials can exceed the memory really used.
    int size = Super::GetRuntimeMemorySize();
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->propertiesValid)
        size += (int)m_SharedMaterialData->properties.GetSerializeSize() + 96;
    return size;
}

// ---------------------------------------------------------------------------------------------
// Creation and the global materials

Material* Material::CreateMaterial(Shader& shader, int hideFlags, bool)
{
    Material* material = NewMaterialFromCode();
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    // NewMaterialFromCode has already built the properties without this reference, so they have to
    // be built a second time once it is set.
    material->m_Shader = &shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, int hideFlags, bool)
{
    Material* material = NewMaterialFromCode();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // The saved values must be in place before the build, which assigns them to the sheet. The
    // settings are copied last, into the finished shared data.
    material->m_SavedProperties.AddNewSerializedProps(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Creates a shader object along with the material, with the same hide flags; a null source counts
// as empty text. The script must be set before the shader awakes. The material only refers to this
// shader, and its own clean-up does not destroy it.
Material* Material::CreateMaterialFromString(const char* shaderSource, int hideFlags, bool unused)
{
    Shader* shader = OSTRA_NEW(Shader, kMemShader)(kMemShader, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(shader);
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(core::string(shaderSource != nullptr ? shaderSource : ""));
    shader->AwakeFromLoad(kAwakeFromCode);
    return CreateMaterial(*shader, hideFlags, unused);
}

namespace
{
Material::ProceduralCloneHook s_ProceduralCloneHook = nullptr;
const int kProceduralMaterialClassID = 185;
} // namespace

void Material::SetProceduralCloneHook(ProceduralCloneHook hook)
{
    s_ProceduralCloneHook = hook;
}

// Gives an owner its private copy of a material, so that later edits do not reach the original. A
// null material is replaced by the default diffuse one.
Material* Material::GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetDefaultDiffuseMaterial();
    if (material == nullptr)
        return nullptr;
    // A material already owned by this object is returned as it is, so repeated calls do not pile
    // up copies.
    if (material->m_OwnerInstanceID == owner.GetInstanceID())
        return material;
    if (!allowInEditMode && !IsWorldPlaying())
        DebugStringToFile("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          0, __FILE__, __LINE__, kLogModeError, owner.GetInstanceID());
    // The shared data is dereferenced further down to be copied, so it has to exist by then,
    // preferably with valid properties.
    material->EnsurePropertiesExist();

    Material* copy = nullptr;
    // The hook may decline by returning null, in which case an ordinary material is created, as
    // for other classes.
    if (s_ProceduralCloneHook != nullptr && material->GetClassID() == kProceduralMaterialClassID)
        copy = s_ProceduralCloneHook(*material);
    if (copy == nullptr)
        copy = NewMaterialFromCode();
    const std::string name = std::string(material->GetName()) + " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerInstanceID = owner.GetInstanceID();

    // The new material's own block is dropped in favour of a full copy of the source's. This also
    // brings over values that live only in the sheet, such as matrices, which a rebuild from the
    // saved properties would not restore.
    if (copy->m_SharedMaterialData != nullptr)
        copy->m_SharedMaterialData->Release(kMemMaterial);
    copy->m_SharedMaterialData = OSTRA_NEW(SharedMaterialData, kMemMaterial)(*material->m_SharedMaterialData);
    // The copied block still carries the source's ID.
    copy->m_SharedMaterialData->materialInstanceID = copy->GetInstanceID();

    copy->CopySettingsFromOther(*material);
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Unlike the two getters below it creates nothing, so it returns null before the graphics callback
// has run and after the material was destroyed.
Material* Material::GetDefault()
{
    return FindMaterial(s_DefaultMaterial);
}

// Created on first use and again whenever the remembered object no longer exists, so the returned
// pointer should not be kept across a clean-up of objects.
Material* Material::GetDefaultDiffuseMaterial()
{
    Material* material = FindMaterial(s_DefaultDiffuseMaterial);
    if (material == nullptr)
    {
        material = CreateHiddenMaterialForShader("Standard");
        s_DefaultDiffuseMaterial = material->GetInstanceID();
    }
    return material;
}

Material* Material::GetStencilWriteMaterial()
{
    Material* material = FindMaterial(s_StencilWriteMaterial);
    if (material == nullptr)
    {
        material = CreateHiddenMaterialForShader("Hidden/Internal-StencilWrite");
        s_StencilWriteMaterial = material->GetInstanceID();
    }
    return material;
}

void Material::InitializeClass()
{
    // Guards against a second registration when the class is initialised again without a clean-up
    // in between.
    if (!GlobalCallbacks::Get().initializedEngineGraphics.IsRegistered(&CreateDefaultMaterial))
        GlobalCallbacks::Get().initializedEngineGraphics.Register(&CreateDefaultMaterial);
}

// Only forgets the IDs; the materials themselves are not destroyed here.
void Material::CleanupClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&CreateDefaultMaterial);
    s_DefaultMaterial = 0;
    s_DefaultDiffuseMaterial = 0;
    s_StencilWriteMaterial = 0;
}

// ---------------------------------------------------------------------------------------------
// Shader

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : Shader::GetDefault();
}

bool Material::ShaderHasErrors() const
{
    // Asks the material's own reference and not GetShader, whose default would hide a missing
    // shader. No shader therefore counts as an error.
    Shader* shader = m_Shader;
    return shader == nullptr || !shader->IsSupported();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    UpdateToNewShader();
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    // The count is tested first because a parsed shader without sub-shaders has no active one to
    // ask.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return 0;
    return parsed->GetActiveSubShader().GetValidPassCount();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue; only negative values pass the question on to the shader.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    // Without a parsed shader the material draws as plain geometry.
    return parsed != nullptr ? parsed->GetRenderQueue() : 2000;
}

// ---------------------------------------------------------------------------------------------
// Shared data and properties

void Material::UnshareMaterialData()
{
    // A sole holder may write in place. With a count of 2, the lines below make a copy for this
    // material and the old block falls to 1, still intact for its other holder. A pointer or
    // reference into the block taken before this call may afterwards point to the old one, so take
    // it only after unsharing.
    if (m_SharedMaterialData == nullptr || m_SharedMaterialData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = OSTRA_NEW(SharedMaterialData, kMemMaterial)(*m_SharedMaterialData);
    m_SharedMaterialData->Release(kMemMaterial);
    m_SharedMaterialData = copy;
}

// Hands out the block with one reference added, which the caller has to release. While it is held,
// the next change to the material goes to a copy.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    // Building and hashing come before the added reference: both unshare, and with the count
    // already raised they would move the material to a new block instead of finishing this one.
    EnsurePropertiesExist();
    UpdateHashesIfNeeded();
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

// The counterpart for worker threads builds nothing. It returns null unless the block is ready as
// it stands, and the caller must then use the main-thread version; otherwise the caller owns one
// reference.
SharedMaterialData* Material::AcquireSharedMaterialDataFromJob() const
{
    // A stand-in for a shader still to resolve goes to the main thread, which checks the reference.
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->propertiesValid || m_SharedMaterialData->hashesDirty ||
        StandsInForUnresolvedShader())
        return nullptr;
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

ShaderPropertySheet& Material::GetWritableProperties()
{
    CreateSharedDataIfNeeded();
    // Built before unsharing, so the reference returned below belongs to the block the material
    // ends up with. It is good for writing only until the data is shared and unshared again.
    if (!m_SharedMaterialData->propertiesValid || m_SharedMaterialData->shader == nullptr)
        BuildProperties();
    UnshareMaterialData();
    return m_SharedMaterialData->properties;
}

// Reading does not unshare, so the sheet returned may be in use by other holders as well. The call
// is not const because it may have to build the properties.
const ShaderPropertySheet& Material::GetProperties()
{
    EnsurePropertiesExist();
    return m_SharedMaterialData->properties;
}

// A material awoken during a load before the shader it names was built on the default shader;
// once that shader resolves the properties are built again on it.
bool Material::StandsInForUnresolvedShader() const
{
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->shader != nullptr &&
           m_SharedMaterialData->shader == Shader::GetDefaultOrNull() && m_Shader.GetInstanceID() != 0;
}

void Material::EnsurePropertiesExist()
{
    CreateSharedDataIfNeeded();
    // Three cases call for a build: no valid sheet, no shader noted, or a sheet built on the
    // default while the named shader can now be resolved. As long as that shader stays unresolved,
    // the default's sheet is kept and not rebuilt on each access.
    if (!m_SharedMaterialData->propertiesValid || m_SharedMaterialData->shader == nullptr ||
        (StandsInForUnresolvedShader() && ResolveShader() != nullptr))
        BuildProperties();
}

void Material::BuildProperties()
{
    // Falls back to the default shader so that a material whose shader is missing still gets
    // usable properties.
    Shader* shader = ResolveShader();
    if (shader == nullptr)
        shader = Shader::GetDefault();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    // Not parsed yet: the next access tries again.
    if (parsed == nullptr)
        return;
    CreateSharedDataIfNeeded();
    // Must come before the reference to the data is taken, since it can replace the block.
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    // The defaults are laid down first and the saved values are assigned over them; the other way
    // round, the copy would wipe out the material's own values. Anything that was only in the old
    // sheet is lost here.
    if (const ShaderPropertySheet* defaults = parsed->GetDefaultProperties())
        data.properties.CopyFrom(*defaults);
    else
        data.properties.Clear(false);
    m_SavedProperties.AddNewZazovodorProps(data.properties);
    m_SavedProperties.AssignDefinedPropertiesTo(data.properties);
    data.shader = shader;
    // Set before UpdateHashes, which leaves both hashes at 0 while the properties are marked
    // invalid.
    data.propertiesValid = 1;
    data.materialInstanceID = GetInstanceID();
    UpdateHashes();
}

// Drops only the sheet. Keywords, tags and the noted shader stay in the block, and the next access
// through EnsurePropertiesExist builds the sheet again.
void Material::ClearProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->propertiesValid = 0;
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsurePropertiesExist();
    return m_SharedMaterialData->properties.HasProperty(name);
}

// Recomputes the shadow-caster hash and the state hash. Both start at 0, so each early return
// leaves 0 with the dirty mark already cleared. The default shader is not used as a substitute
// here, so a material without a resolved shader keeps both at 0.
void Material::UpdateHashes()
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.hashesDirty = 0;
    data.shadowCasterHash = 0;
    data.stateKeyHash = 0;
    Shader* shader = ResolveShader();
    if (shader == nullptr || !data.propertiesValid)
        return;
    ZazovoDor::IntShader* parsed = shader->GetShader();
    if (parsed == nullptr)
        return;
    // Without a shared pass context the shadow-caster hash stays 0, while the state hash is still
    // computed, with null for the global properties.
    const ShaderPropertySheet* global = g_SharedPassContext != nullptr ? &g_SharedPassContext->properties : nullptr;
    if (ZazovoDor::Pass* caster = shader->GetShadowCasterPass())
        if (g_SharedPassContext != nullptr)
            data.shadowCasterHash =
                caster->ComputePassValuesHash(data.shaderKeywordSet, &data.properties, *g_SharedPassContext, shader);
    data.stateKeyHash = ZazovoDor::ComputeStateBlockValuesHash(parsed->GetPropsAffectingStateBlocks(), &data.properties, global);
    // The state blocks are requested under the very hash that is passed to ApplyPass later, from
    // the same values that produced it.
    parsed->CreateStateBlocksForKey(data.stateKeyHash, &data.properties, global);
}

void Material::UpdateHashesIfNeeded()
{
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->hashesDirty)
        UpdateHashes();
}

// Marks the hashes dirty only when the changed property can influence them: the shadow-caster pass
// reads it, or a state block depends on it. If the caster reads index 3 and the state depends on
// 7, setting 3 or 7 marks them and setting 9 does not. Several changes in a row thus cost one
// computation, at the next use.
void Material::UpdateHashesOnPropertyChange(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    if (shader == nullptr || m_SharedMaterialData == nullptr || !m_SharedMaterialData->propertiesValid)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    if (ZazovoDor::Pass* caster = shader->GetShadowCasterPass())
    {
        const std::set<int>& read = caster->GetUsedPropertyNames().names;
        if (read.find(name.index) != read.end())
        {
            m_SharedMaterialData->hashesDirty = 1;
            return;
        }
    }
    if (ZazovoDor::IntShader* parsed = shader->GetShader())
    {
        const dynamic_array<int>& stateProps = parsed->GetPropsAffectingStateBlocks();
        if (std::find(stateProps.begin(), stateProps.end(), name.index) != stateProps.end())
            m_SharedMaterialData->hashesDirty = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Values

float Material::GetFloat(FastPropertyName name)
{
    const ShaderPropertySheet& props = GetProperties();
    const int index = props.FindPropertyIndex(name, Sheet::kShaderPropFloat);
    // A missing property reads as 0 without an error; GetColor likewise gives all zeros, and
    // GetMatrix the identity.
    return index < 0 ? 0.0f : props.GetFloatValueInsRGBSpace(index);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    const ShaderPropertySheet& props = GetProperties();
    const int index = props.FindPropertyIndex(name, Sheet::kShaderPropVector);
    if (index < 0)
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f v = props.GetVectorValueInsRGBSpace(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

const Matrix4x4f& Material::GetMatrix(FastPropertyName name)
{
    const ShaderPropertySheet& props = GetProperties();
    const int offset = props.FindPropertyOffset(name, Sheet::kShaderPropMatrix);
    return offset < 0 ? Matrix4x4f::identity : props.GetMatrix(offset);
}

// Looks only in the saved properties, because the sheet is given texture information and not the
// texture object. A texture set under a name without a saved entry is therefore not found here.
Texture* Material::GetTexture(FastPropertyName name) const
{
    OstraPropertySheet::TexEnvMap::const_iterator it = m_SavedProperties.m_TexEnvs.find(name);
    return it != m_SavedProperties.m_TexEnvs.end() ? (Texture*)it->second.m_Texture : nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    const ShaderPropertySheet& props = GetProperties();
    const int index = props.FindPropertyIndex(name, Sheet::kShaderPropTexture);
    if (index >= 0)
    {
        // The sheet keeps scale and offset as a vector and the texture holds its position counted
        // from the start of the vector range. If vectors begin at index 4 and the stored position
        // is 2, the vector is at index 6. A negative position or one past the range gives scale 1
        // and offset 0.
        const int st = props.GetTexture(props.GetPropertyOffset(index)).scaleOffsetIndex;
        const int vectorIndex = props.GetTypeBegin(Sheet::kShaderPropVector) + st;
        if (st >= 0 && vectorIndex < props.GetTypeEnd(Sheet::kShaderPropVector))
            return props.GetVector(props.GetPropertyOffset(vectorIndex));
        return Vector4f(1, 1, 0, 0);
    }
    OstraPropertySheet::TexEnvMap::const_iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(it->second.m_Scale.x, it->second.m_Scale.y, it->second.m_Offset.x, it->second.m_Offset.y);
    return Vector4f(1, 1, 0, 0);
}

// The saved value changes only if the name already has an entry, while the sheet takes the value
// in either case; a value that is only in the sheet does not survive a rebuild. The saved entry is
// written first, so a build triggered by GetWritableProperties already sees the new value. The
// other setters with saved entries follow the same order.
void Material::SetFloat(FastPropertyName name, float value)
{
    OstraPropertySheet::FloatMap::iterator it = m_SavedProperties.m_Floats.find(name);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    GetWritableProperties().SetFloat(name, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    OstraPropertySheet::ColorMap::iterator it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second = value;
    GetWritableProperties().SetVector(name, Vector4f(value.r, value.g, value.b, value.a));
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    // The unsigned comparison rejects negative components too: -1 becomes the largest unsigned
    // value.
    if ((unsigned)component > 3u)
        return;
    OstraPropertySheet::ColorMap::iterator it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second[component] = value;
    GetWritableProperties().SetVectorIndexed(name, component, value, Vector4f(0, 0, 0, 0));
    UpdateHashesOnPropertyChange(name);
}

// Matrices, arrays and compute buffers have no saved counterpart here. They live in the sheet
// alone and have to be set again after it is rebuilt, for example by SetShader.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    GetWritableProperties().SetMatrix(name, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetFloatArray(FastPropertyName name, const float* values, unsigned count)
{
    GetWritableProperties().SetArrayProperty(name, Sheet::kShaderPropFloat, values, 4, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, unsigned count)
{
    GetWritableProperties().SetArrayProperty(name, Sheet::kShaderPropVector, values, 16, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColorArray(FastPropertyName name, const ColorRGBAf* values, unsigned count)
{
    // A colour is passed on as four floats, 16 bytes per element, just like a vector.
    GetWritableProperties().SetArrayProperty(name, Sheet::kShaderPropVector, values, 16, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, unsigned count)
{
    GetWritableProperties().SetArrayProperty(name, Sheet::kShaderPropMatrix, values, 64, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    OstraPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture);
    // Without a parsed shader only the saved entry is updated; the sheet picks the texture up when
    // it is built later. A null texture is passed on as null information.
    Shader* shader = ResolveShader();
    if (shader != nullptr && shader->GetShader() != nullptr)
    {
        ShaderTextureInfo info;
        if (texture != nullptr)
            GetMaterialTextureInfo(*texture, info);
        GetWritableProperties().SetTexture(name, texture != nullptr ? &info : nullptr);
    }
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    OstraPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    GetWritableProperties().SetTextureScaleAndOffset(name, scale, offset);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    if ((unsigned)component > 3u)
        return;
    OstraPropertySheet::TexEnvMap::iterator it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y, the same order
        // in which GetTextureScaleAndOffset packs them. Setting component 3 to 0.5 thus changes
        // only the vertical offset.
        if (component < 2)
            (component == 0 ? it->second.m_Scale.x : it->second.m_Scale.y) = value;
        else
            (component == 2 ? it->second.m_Offset.x : it->second.m_Offset.y) = value;
    }
    GetWritableProperties().SetTextureScaleAndOffsetIndexed(name, component, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer)
{
    GetWritableProperties().SetComputeBuffer(name, buffer);
    UpdateHashesOnPropertyChange(name);
}

// ---------------------------------------------------------------------------------------------
// Keywords

void Material::BuildShaderKeywordSet()
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    // The hashes are not marked here, as both callers go on to BuildProperties, which computes
    // them.
    keywords::StringToKeywordSet(m_ShaderKeywords, m_SharedMaterialData->shaderKeywordSet);
}

void Material::SetShaderKeywords(const ShaderKeywordSet& set)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    // An unchanged set returns here, which spares rewriting the text and recomputing the hashes.
    if (set == m_SharedMaterialData->shaderKeywordSet)
        return;
    m_SharedMaterialData->shaderKeywordSet = set;
    DidModifyShaderKeywordSet();
}

void Material::SetShaderKeywords(const OstraStr& text)
{
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(text, set);
    SetShaderKeywords(set);
}

// Goes from names to text to set, so all three overloads end in the one that compares and stores.
void Material::SetShaderKeywordNames(const std::vector<std::string>& names)
{
    OstraStr text;
    keywords::KeywordNamesToString(names, text);
    SetShaderKeywords(text);
}

void Material::EnableKeyword(const std::string& name)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    if (m_SharedMaterialData->shaderKeywordSet.IsEnabled(index))
        return;
    m_SharedMaterialData->shaderKeywordSet.Enable(index);
    DidModifyShaderKeywordSet();
}

void Material::DisableKeyword(const std::string& name)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    if (!m_SharedMaterialData->shaderKeywordSet.IsEnabled(index))
        return;
    m_SharedMaterialData->shaderKeywordSet.Disable(index);
    DidModifyShaderKeywordSet();
}

bool Material::IsKeywordEnabled(const char* name) const
{
    const int index = keywords::Create(name);
    // Without shared data no keyword counts as enabled; the stored text is not consulted.
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->shaderKeywordSet.IsEnabled(index);
}

void Material::GetShaderKeywordNames(std::vector<std::string>& out) const
{
    out.clear();
    if (m_SharedMaterialData == nullptr)
        return;
    keywords::KeywordSetToKeywordNames(m_SharedMaterialData->shaderKeywordSet, out);
    // Sorted by name, so the result does not depend on the order of keyword indices.
    std::sort(out.begin(), out.end());
}

void Material::DidModifyShaderKeywordSet()
{
    // The text has to follow the set, because BuildShaderKeywordSet later reads the set back from
    // it; a keyword missing from the text would vanish at the next shader change.
    keywords::KeywordSetToString(m_SharedMaterialData->shaderKeywordSet, m_ShaderKeywords);
    UnshareMaterialData();
    // The keyword set is an input of the shadow-caster hash.
    m_SharedMaterialData->hashesDirty = 1;
}

// ---------------------------------------------------------------------------------------------
// Tags

int Material::GetOverrideTag(int tagID) const
{
    return m_SharedMaterialData != nullptr ? m_SharedMaterialData->GetOverrideTag(tagID) : -1;
}

// A negative value removes the override. Otherwise the entry is replaced or inserted at the search
// position, which keeps the list sorted as GetOverrideTag's binary search requires. With tags 3
// and 7 present, the search for 5 stops at 7 and the new entry goes in front of it.
void Material::SetOverrideTag(int tagID, int valueID)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    SharedMaterialData::TagMap& tags = m_SharedMaterialData->overrideTags;
    SharedMaterialData::TagMap::iterator it = std::lower_bound(tags.begin(), tags.end(), std::make_pair(tagID, INT32_MIN));
    const bool found = it != tags.end() && it->first == tagID;
    if (valueID < 0)
    {
        if (found)
            tags.erase(it);
    }
    else if (found)
        it->second = valueID;
    else
        tags.insert(it, std::make_pair(tagID, valueID));
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value)
{
    // An empty value removes the override instead of storing an empty tag.
    SetOverrideTag(shadertag::GetShaderTagID(tag), value.empty() ? -1 : shadertag::GetShaderTagID(value));
}

// The material's override wins over the shader's tag. Without either, or while the shader is not
// parsed, the result is -1, which the text version turns into the caller's default.
int Material::GetTag(int tagID, bool searchFallback) const
{
    const int overridden = GetOverrideTag(tagID);
    if (overridden >= 0)
        return overridden;
    Shader* shader = ResolveShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    return parsed != nullptr ? parsed->GetTag(tagID, searchFallback) : -1;
}

std::string Material::GetTag(const std::string& tag, bool searchFallback, const std::string& defaultValue) const
{
    const int value = GetTag(shadertag::GetShaderTagID(tag), searchFallback);
    return value < 0 ? defaultValue : std::string(shadertag::GetShaderTagName(value));
}

// ---------------------------------------------------------------------------------------------
// Copying

void Material::CopySettingsFromOther(const Material& other)
{
    // Takes over keywords, queue, lightmap flags and tags, but neither shader nor property values.
    // This call also makes sure there is a block to write to; if the other material has none,
    // keywords and tags are emptied below.
    EnsurePropertiesExist();
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    m_LightmapFlags = other.m_LightmapFlags;
    UnshareMaterialData();
    if (other.m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->shaderKeywordSet = other.m_SharedMaterialData->shaderKeywordSet;
        m_SharedMaterialData->overrideTags = other.m_SharedMaterialData->overrideTags;
    }
    else
    {
        m_SharedMaterialData->shaderKeywordSet.Reset();
        m_SharedMaterialData->overrideTags.clear();
    }
}

// Copies values and settings but leaves the shader reference alone. Saved values and sheet are
// both copied, so values held only in the other sheet come along.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    other.EnsurePropertiesExist();
    m_SharedMaterialData->properties.CopyFrom(other.m_SharedMaterialData->properties);
    // Must be set before CopySettingsFromOther, whose EnsurePropertiesExist would otherwise
    // rebuild the sheet just copied.
    m_SharedMaterialData->propertiesValid = 1;
    CopySettingsFromOther(other);
    // Values and keywords have both been replaced, so the hashes computed before no longer
    // describe them.
    m_SharedMaterialData->hashesDirty = 1;
}

// ---------------------------------------------------------------------------------------------
// Other

uint32_t Material::ComputeCRC() const
{
    // Covers the shader reference, the keywords and the saved textures, floats and colours. The
    // queue, the tags and values held only in the sheet do not change the result. Fields are fed
    // one by one with their own sizes, so padding inside an entry stays out.
    uint32_t crc = CRCBegin();
    const int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRCFeed(crc, &shaderID, 4);
    ShaderKeywordSet keywordSet;
    if (m_SharedMaterialData != nullptr)
        keywordSet = m_SharedMaterialData->shaderKeywordSet;
    crc = CRCFeed(crc, keywordSet.GetWords(), 32);
    for (const OstraPropertySheet::TexEnvMap::value_type& e : m_SavedProperties.m_TexEnvs)
    {
        const int32_t textureID = e.second.m_Texture.GetInstanceID();
        crc = CRCFeed(crc, &e.first.index, 4);
        crc = CRCFeed(crc, &e.second.m_Scale, 8);
        crc = CRCFeed(crc, &e.second.m_Offset, 8);
        crc = CRCFeed(crc, &textureID, 4);
    }
    for (const OstraPropertySheet::FloatMap::value_type& e : m_SavedProperties.m_Floats)
    {
        crc = CRCFeed(crc, &e.first.index, 4);
        crc = CRCFeed(crc, &e.second, 4);
    }
    for (const OstraPropertySheet::ColorMap::value_type& e : m_SavedProperties.m_Colors)
    {
        crc = CRCFeed(crc, &e.first.index, 4);
        crc = CRCFeed(crc, &e.second, 16);
    }
    return CRCDone(crc);
}

void Material::MarkDependencies(GarbageCollectorThreadState& state) const
{
    // Works on instance IDs, so the references need not be resolved just to be marked.
    MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), state);
    for (const OstraPropertySheet::TexEnvMap::value_type& e : m_SavedProperties.m_TexEnvs)
        MarkInstanceIDAsRoot(e.second.m_Texture.GetInstanceID(), state);
}

void Material::AddDefaultShaderPropertiesToSavedProperties()
{
    Shader* shader = GetShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    if (parsed != nullptr && parsed->GetDefaultProperties() != nullptr)
        m_SavedProperties.AddNewZazovodorProps(*parsed->GetDefaultProperties());
}

void Material::ResetAllCachedMaterialData(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindLoadedMaterials(materials);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        if (material.m_SharedMaterialData == nullptr)
            continue;
        material.UnshareMaterialData();
        // Keeps the noted pointer from outliving the given shader. If a default exists, the
        // material counts as standing in for its own shader and is rebuilt once that resolves; if
        // none does, the null pointer itself forces a build on the next access.
        if (material.m_SharedMaterialData->shader == shader)
            material.m_SharedMaterialData->shader = Shader::GetDefaultOrNull();
    }
}

// Afterwards each sheet is built anew when its material is next used.
void Material::ReleaseAllMaterialsPropertySheets()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindLoadedMaterials(materials);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearProperties();
}

void Material::InvalidateHashesOfMaterialsWithShader(Shader* shader)
{
    if (shader == nullptr)
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindLoadedMaterials(materials);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        // Compares the references by ID and not the noted shader, so a material that names this
        // shader but was built on the default is included.
        if (material.m_Shader.GetInstanceID() != shader->GetInstanceID() || material.m_SharedMaterialData == nullptr)
            continue;
        material.UnshareMaterialData();
        material.m_SharedMaterialData->hashesDirty = 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Pass set-up

ApplyKeywords::ApplyKeywords(ShaderPassContext& context, const ShaderKeywordSet& keywords)
    : m_Saved(context.keywordSet), m_Context(&context)
{
    // The context's set was saved by the initialiser before this line. If the context has A and
    // the material B, both are on during the scope, and only A after it. The context has to
    // outlive this object.
    context.keywordSet.Union(keywords);
}

ApplyKeywords::~ApplyKeywords()
{
    m_Context->keywordSet = m_Saved;
}

const ChannelAssigns* ApplyMaterialPassWithCache(const SharedMaterialData& data, ShaderPassContext& context, Shader* shader,
                                                 ZazovoDor::Pass* pass, int passIndex, bool,
                                                 const ZazovoDor::GrabPasses* grabPasses, SubPrograms* outPrograms)
{
    if (pass == nullptr)
        return nullptr;
    // Collected in a local first, so ApplyPass gets a valid target even when the caller does not
    // want the programs.
    SubPrograms programs;
    const ChannelAssigns* channels =
        pass->ApplyPass(data.stateKeyHash, &data.properties, context, shader, passIndex, grabPasses, &programs);
    if (outPrograms != nullptr)
        *outPrograms = programs;
    return channels;
}

const ChannelAssigns* ApplyMaterialPassAndKeywordsWithCache(const SharedMaterialData& data, ShaderPassContext& context,
                                                            Shader* shader, ZazovoDor::Pass* pass, int passIndex,
                                                            bool unused, const ZazovoDor::GrabPasses* grabPasses,
                                                            SubPrograms* outPrograms)
{
    // The material's keywords stay in the context until the pass is applied, and the early return
    // for a null pass restores them as well.
    ApplyKeywords scope(context, data.shaderKeywordSet);
    return ApplyMaterialPassWithCache(data, context, shader, pass, passIndex, unused, grabPasses, outPrograms);
}

const ChannelAssigns* Material::SetPassFast(ZazovoDor::Pass* pass, ShaderPassContext& context, Shader* shader,
                                            int passIndex, bool unused)
{
    EnsurePropertiesExist();
    UpdateHashesIfNeeded();
    // Taken only after the two calls above, either of which may replace the block.
    const SharedMaterialData& data = *m_SharedMaterialData;
    ApplyKeywords scope(context, data.shaderKeywordSet);
    return ApplyMaterialPassWithCache(data, context, shader, pass, passIndex, unused, nullptr, nullptr);
}

// Validates both indices, then leaves the work to SetPassFast, which does not check the pass index
// itself.
const ChannelAssigns* Material::SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex, bool unused)
{
    Shader* shader = GetShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    // A pass that does not exist sets nothing up.
    if (parsed == nullptr || subShaderIndex < 0 || subShaderIndex >= parsed->GetSubShaderCount())
        return nullptr;
    ZazovoDor::SubShader& subShader = parsed->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetValidPassCount())
        return nullptr;
    return SetPassFast(subShader.GetPass(passIndex), context, shader, passIndex, unused);
}

const ChannelAssigns* Material::SetPass(int passIndex, ShaderPassContext& context)
{
    Shader* shader = GetShader();
    ZazovoDor::IntShader* parsed = shader != nullptr ? shader->GetShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return nullptr;
    // The pass index is checked there against the active sub-shader.
    return SetPassSlow(passIndex, context, parsed->GetActiveSubShaderIndex());
}

void RegisterClass_Material()
{
    RegisterInitializeClassCallback(Material::GetClassIDStatic(), &Material::RegisterClass, &Material::InitializeClass,
                                    nullptr, &Material::CleanupClass);
}
