/*
 * Holds a procedural material's settings, inputs and output references, and copies them between
 * materials. After loading, the material copies the data of its output textures into its own table
 * and offers itself to them as owner; a missing output marks it broken. Cloning and SetData carry
 * this state to another material, and SyncMaterial pushes the table back to the textures. Package
 * and generation records are counted, so a record pointer kept in the material data stands for one
 * reference, released when it is replaced or cleaned. Reading stored data also converts older
 * layouts.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

namespace
{
enum { kAwakeFromCode = 4 };
} // namespace

size_t GetProceduralMemoryBudget(ProceduralCacheSize size)
{
    switch (size)
    {
    case 0: return 134217728u;
    case 1: return 268435456u;
    case 2: return 536870912u;
    case 3: return 0;
    // An unknown size gives 1 and not 0, because 0 already means no limit.
    default: return 1;
    }
}

// Overwrites every field without freeing anything, so it fits only a record that holds no linked
// data yet. The count starts at 0 and Create raises it to 1 for its caller.
void SubstanceData::Init()
{
    linkedData = nullptr;
    engineHandle = nullptr;
    refCount.store(0, std::memory_order_seq_cst);
    loadingMaterials.store(0, std::memory_order_seq_cst);
    borrowed = false;
    budgetLevel = 0;
    // Falls in the default case of SetProceduralMemoryBudget, which agrees with the budget level
    // of 0 set above.
    cacheSize = 4;
}

SubstanceData* SubstanceData::Create()
{
    SubstanceData* data = OSTRA_NEW(SubstanceData, kMemSubstance)();
    data->Init();
    data->refCount.store(1, std::memory_order_seq_cst);
    return data;
}

void SubstanceData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference. With a count of 2 it returns 2 and the record stays alive for the other holder.
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    // Borrowed linked data belongs to someone else and is left alone; otherwise it goes with the
    // record.
    if (linkedData != nullptr && !borrowed)
        OSTRA_FREE(kMemSubstance, linkedData);
    OSTRA_DELETE(this, kMemSubstance);
}

void SubstanceData::SetProceduralMemoryBudget(ProceduralCacheSize size)
{
    cacheSize = size;
    switch (size)
    {
    case 0: budgetLevel = 1; break;
    case 1: budgetLevel = 2; break;
    // Sizes 2 and 3 share level 3, so only cacheSize still tells the 512 MiB budget from the
    // unlimited one.
    case 2:
    case 3: budgetLevel = 3; break;
    default: budgetLevel = 0; break;
    }
}

SubstanceRawTextureShared::~SubstanceRawTextureShared()
{
    if (m_Pixels != nullptr)
        OSTRA_FREE(kMemSubstance, m_Pixels);
}

// ---- ProceduralMaterialData ----

ProceduralMaterialData::~ProceduralMaterialData()
{
    Clean();
    for (std::pair<const uint32_t, SubstanceRawTextureShared*>& entry : rawTextureData)
        entry.second->Release();
    rawTextureData.clear();
}

// Drops the references to the generation and archive records and nulls both pointers, so a second
// call, such as the destructor's after MainThreadCleanup, releases nothing twice. The raw texture
// holders are not touched here.
void ProceduralMaterialData::Clean()
{
    if (generationData != nullptr)
        generationData->Release();
    generationData = nullptr;
    if (archiveData != nullptr)
        archiveData->Release();
    archiveData = nullptr;
}

void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* data)
{
    // The new reference is taken before the old one is dropped. If both are the same record with a
    // count of 1, it goes to 2 and back to 1 instead of being destroyed in between.
    if (data != nullptr)
        data->AddRef();
    if (archiveData != nullptr)
        archiveData->Release();
    archiveData = data;
}

// Adds no reference of its own: the one the caller holds passes to this object, unlike
// SetArchiveData, which takes its own. Passing null just drops the current record.
void ProceduralMaterialData::SetGenerationData(SubstanceData* data)
{
    if (generationData != nullptr)
        generationData->Release();
    generationData = data;
}

SubstanceArchive* ProceduralMaterialData::GetSubstancePackage() const
{
    if (archiveData == nullptr)
        return nullptr;
    // The archive is looked up through its stored reference at each call, so no direct pointer to
    // it is kept here.
    return PPtr<SubstanceArchive>(archiveData->archive);
}

std::string ProceduralMaterialData::GetSubstancePackageName() const
{
    SubstanceArchive* archive = GetSubstancePackage();
    return archive != nullptr ? std::string(archive->GetName()) : std::string();
}

// Returns the holder without adding a reference, so the pointer is good only while the map or the
// caller keeps one. Null can mean a missing uid or an entry stored as null.
SubstanceRawTextureShared* ProceduralMaterialData::GetTextureRawData(uint32_t uid) const
{
    std::map<uint32_t, SubstanceRawTextureShared*>::const_iterator it = rawTextureData.find(uid);
    return it == rawTextureData.end() ? nullptr : it->second;
}

void ProceduralMaterialData::SetTextureRawData(uint32_t uid, SubstanceRawTextureShared* holder)
{
    if (holder != nullptr)
        holder->AddRef();
    // Indexing creates a null slot for a new uid, so the same code serves both insertion and
    // replacement. The holder's new reference is already taken, which makes storing the same
    // holder again harmless.
    SubstanceRawTextureShared*& slot = rawTextureData[uid];
    if (slot != nullptr)
        slot->Release();
    slot = holder;
}

bool ProceduralMaterialData::RemoveTextureRawData(uint32_t uid)
{
    std::map<uint32_t, SubstanceRawTextureShared*>::iterator it = rawTextureData.find(uid);
    if (it == rawTextureData.end())
        return false;
    if (it->second != nullptr)
        it->second->Release();
    rawTextureData.erase(it);
    return true;
}

// Sets or clears the dirty bit on each input as well as the material-wide flag, so the two stay in
// step. All other flag bits keep their values.
void ProceduralMaterialData::SetAllOutputsDirty(bool dirty)
{
    for (SubstanceInput& input : inputs)
    {
        if (dirty)
            input.flags |= kSubstanceInputFlagDirty;
        else
            input.flags &= ~(uint32_t)kSubstanceInputFlagDirty;
    }
    if (dirty)
        flags |= kProceduralFlagAllOutputsDirty;
    else
        flags &= ~(uint32_t)kProceduralFlagAllOutputsDirty;
}

void ProceduralMaterialData::ReleaseTextureInputs()
{
    for (TextureInput& input : textureInputs)
        input.ClearImage();
}

// Makes this object an equal of the source while keeping reference counts balanced. Shared records
// are referenced first and the old ones released afterwards, so copying from itself or from an
// object with the same records leaves the counts unchanged. The source's owner is copied too.
void ProceduralMaterialData::CopyFromData(const ProceduralMaterialData& source)
{
    if (source.generationData != nullptr)
        source.generationData->AddRef();
    if (generationData != nullptr)
        generationData->Release();
    owner = source.owner;
    generationData = source.generationData;
    flags = source.flags;
    if (this != &source)
    {
        inputs = source.inputs;
        textureInputs = source.textureInputs;
        textureData = source.textureData;
        prototypeName = source.prototypeName;
    }
    loadingBehavior = source.loadingBehavior;
    hash = source.hash;
    SetArchiveData(source.archiveData);
    // References to the source's holders first, so a holder both maps share survives.
    for (const std::pair<const uint32_t, SubstanceRawTextureShared*>& entry : source.rawTextureData)
        if (entry.second != nullptr)
            entry.second->AddRef();
    for (std::pair<const uint32_t, SubstanceRawTextureShared*>& entry : rawTextureData)
        if (entry.second != nullptr)
            entry.second->Release();
    if (this != &source)
        rawTextureData = source.rawTextureData;
}

// Copies the material's data, then works out afresh which outputs exist. An entry counts as
// present only if its instance ID is in the material's texture list and that reference resolves to
// a live object; the first matching reference decides.
void ProceduralMaterialData::CopyFromMaterial(ProceduralMaterial* material)
{
    CopyFromData(material->GetData());
    const std::vector<PPtr<ProceduralTexture> >& textures = material->GetTextures();
    for (ProceduralTextureData& entry : textureData)
    {
        bool present = false;
        for (const PPtr<ProceduralTexture>& texture : textures)
            if (texture.GetInstanceID() == entry.texture)
            {
                present = static_cast<ProceduralTexture*>(texture) != nullptr;
                break;
            }
        entry.texturePresent = present;
    }
}

// Pushes each table entry to its texture and then records whether that texture is valid and sized.
// Entries whose texture cannot be resolved are skipped and keep their old presence value.
void ProceduralMaterialData::SyncMaterial(ProceduralMaterial*)
{
    for (ProceduralTextureData& entry : textureData)
    {
        ProceduralTexture* texture = entry.GetProceduralTexture();
        if (texture == nullptr)
            continue;
        texture->OnSyncMaterial(entry);
        entry.texturePresent = texture->IsValidAndSized();
    }
}

// Takes over the texture's own data, then refreshes the two values that are derived from its
// current state. A null source resets the entry to its defaults.
void ProceduralTextureData::CopyFromTexture(ProceduralTexture* source)
{
    if (source == nullptr)
    {
        *this = ProceduralTextureData();
        return;
    }
    *this = source->GetProceduralData();
    usageCopy = source->GetUsageMode();
    texturePresent = source->IsValidAndSized();
}

ProceduralTexture* ProceduralTextureData::GetProceduralTexture() const
{
    return PPtr<ProceduralTexture>(texture);
}

void SetMaterialsBroken(const std::vector<ProceduralMaterialData*>& materials)
{
    // The index is tested before it is decremented: with 3 materials the body sees 2, 1, 0, and an
    // empty list ends at once without using a wrapped index.
    for (size_t i = materials.size(); i-- > 0;)
        if (materials[i] != nullptr)
            materials[i]->flags |= kProceduralFlagBroken;
}

// Copies the bytes into a 32-byte aligned block owned by the record, so the caller may free its
// buffer afterwards. A size of 0 succeeds and leaves the record without linked data.
bool AddSubstanceGraphData(SubstanceData* data, const void* bytes, size_t size,
                           const std::vector<ProceduralMaterialData*>& materials)
{
    void* linked = size != 0 ? malloc_internal(size, 32, kMemSubstance, kAllocNullOnFailure, "", __LINE__) : nullptr;
    if (size != 0 && linked == nullptr)
    {
        DebugStringToFile("Could not allocate memory for Substance linked data", 0, __FILE__, __LINE__, kLogModeError);
        SetMaterialsBroken(materials);
        // On failure one reference to the record is given up here, so the caller must not release
        // that reference again or use the record through it.
        data->Release();
        return false;
    }
    if (size != 0)
        memcpy(linked, bytes, size);
    if (data->linkedData != nullptr && !data->borrowed)
        OSTRA_FREE(kMemSubstance, data->linkedData);
    data->linkedData = linked;
    return true;
}

// ---- ProceduralMaterial ----

ProceduralMaterial::ProceduralMaterial(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Width(9), m_Height(9), m_GenerateMipmaps(true), m_AnimationUpdateRate(42),
      m_LastAnimationTime(0.0f)
{
}

ProceduralMaterial::~ProceduralMaterial()
{
    ThreadedCleanup();
}

void ProceduralMaterial::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    m_Data.Clean();
}

void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Data.owner = GetInstanceID();
    AwakeDependencies(false);
}

// Rebuilds the per-output table from the textures, index for index with m_Textures. It stops at
// the first missing texture: that slot is reset, the material is marked broken, and later textures
// are neither copied nor given an owner.
void ProceduralMaterial::AwakeDependencies(bool)
{
    if (m_Textures.empty())
    {
        m_Data.flags |= kProceduralFlagBroken;
        return;
    }
    m_Data.textureData.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.textureData[i] = ProceduralTextureData();
            m_Data.flags |= kProceduralFlagBroken;
            return;
        }
        m_Data.textureData[i].CopyFromTexture(texture);
        texture->SetOwner(this);
    }
}

// Keeps the stored reference and the counted archive record in step; changing just one would leave
// GetSubstancePackage answering for another archive than the one that is serialized.
void ProceduralMaterial::SetSubstancePackage(SubstanceArchive* archive)
{
    m_SubstancePackage = archive;
    m_Data.SetArchiveData(archive != nullptr ? archive->GetData() : nullptr);
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = OSTRA_NEW(ProceduralMaterial, kMemMaterial)(kMemMaterial, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(clone);
    clone->Reset();
    // The clone has no textures yet, so AwakeDependencies marks it broken here. The flags assigned
    // further down replace that mark with the source's state.
    clone->AwakeFromLoad(kAwakeFromCode);

    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    // The outputs are shared: renaming the clone's renames the source's too.
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
        if (ProceduralTexture* texture = reference)
        {
            const std::string name = std::string(texture->GetName()) + " (Clone)";
            texture->SetName(name.c_str());
        }
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.inputs = m_Data.inputs;
    // One bit is dropped and two are added; the rest carry over. Source flags of 0x1020 become
    // 0x1088: 0x20 is cleared, 0x80 and 0x8 are set, and 0x1000 stays.
    clone->m_Data.flags = (m_Data.flags & ~(uint32_t)kProceduralFlagClearedOnClone) | kProceduralFlagSetOnClone |
                          kProceduralFlagClone;
    clone->m_Data.SetArchiveData(m_Data.GetArchiveData());
    clone->m_Data.loadingBehavior = m_Data.loadingBehavior;
    clone->m_Data.hash = m_Data.hash;
    // Runs after the textures and flags are in place, because it fills the table from the textures
    // and may add the broken flag. A clone of a frozen material keeps an empty table.
    if (!IsFrozen())
        clone->AwakeDependencies(false);
    return clone;
}

ProceduralMaterial* ProceduralMaterial::CloneMaterialForExport(bool keepAlphaSources)
{
    ProceduralMaterial* clone = Clone();
    for (ProceduralTextureData& entry : clone->m_Data.textureData)
        if (ProceduralTexture* texture = entry.GetProceduralTexture())
        {
            // The change goes to the texture object itself, which the source material shares, and
            // not to the clone's table entry, which was copied earlier.
            texture->GetProceduralData().runtimeTextureFormat = 4;
            if (!keepAlphaSources)
                texture->ResetAlphaSource();
        }
    clone->m_Data.flags |= kProceduralFlagReadable;
    clone->RebuildClone();
    clone->RebuildTexturesImmediately();
    return clone;
}

// Takes everything from the source except the values of inputs that already existed. Matching is
// by position: with 5 old and 3 new inputs, the first 3 keep their old values; with 3 old and 5
// new, the last 2 take the source's.
void ProceduralMaterial::SetData(const ProceduralMaterialData& source)
{
    const std::vector<SubstanceInput> oldInputs = m_Data.inputs;
    m_Data.CopyFromData(source);
    const size_t count = std::min(oldInputs.size(), m_Data.inputs.size());
    for (size_t i = 0; i < count; ++i)
        m_Data.inputs[i].value = oldInputs[i].value;
    // Must follow the copy, since it hands the new table entries on to the textures.
    m_Data.SyncMaterial(this);
}

void* ProceduralMaterial::GetSubstanceHandle() const
{
    SubstanceData* data = m_Data.GetGenerationData();
    return data != nullptr ? data->engineHandle : nullptr;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const char* name) const
{
    for (const PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* texture = reference;
        if (texture != nullptr && strcmp(texture->GetName(), name != nullptr ? name : "") == 0)
            return texture;
    }
    return nullptr;
}

// Fills in the upper 32 bits of an alpha source UID where they are still 0, using the entry whose
// type equals the alpha source. A source UID of 0x0000000700000002 and a stored value of 0x5 give
// 0x0000000700000005. Entries without an alpha source, or with no matching type, stay as they are.
void ProceduralMaterial::FixAlphaSourcesUIDs()
{
    std::vector<ProceduralTextureData>& entries = m_Data.textureData;
    for (ProceduralTextureData& entry : entries)
    {
        if (entry.alphaSource == 0 || (entry.alphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureData& source : entries)
            if (source.type == entry.alphaSource)
            {
                entry.alphaSourceUID = (source.substanceTextureUID & 0xFFFFFFFF00000000ull) |
                                       (entry.alphaSourceUID & 0xFFFFFFFFull);
                break;
            }
    }
}

bool ProceduralMaterial::IsOutputGrayscale(uint32_t uid)
{
    return m_GrayscaleByOutput[uid];
}

void ProceduralMaterial::ThrowOrWarnIfMaterialIsFrozen(const char* operation) const
{
    if (IsFrozen())
        Scripting::RaiseInvalidOperationException("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() "
                                       "cannot be used anymore.",
                                       GetName(), operation);
}

void ProceduralMaterial::FillEmptyPrototypeName()
{
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
}

// The order of these calls is the stored order, and the quoted names are the stored field names,
// so changing either affects how existing data is read.
template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // Through the base's redirect: its transfer template is instantiated in its own file.
    Super::VirtualRedirectTransfer(transfer);
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        int32_t maximumSize = m_Width;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        // The old layout had one size for both sides, so a stored 10 gives a width and a height of
        // 10.
        if (transfer.IsReading())
            m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    // Set before the transfer, so that a value found in the data replaces this default.
    if (transfer.IsReading())
        m_GenerateMipmaps = true;
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    if (transfer.IsWriting())
        m_Data.flags &= ~(uint32_t)kProceduralFlagTransient;
    transfer.Transfer(m_Data.flags, "m_Flags");
    if (transfer.IsReading())
    {
        // Older files kept the loading behaviour in the first bit.
        m_Data.loadingBehavior = (int32_t)(m_Data.flags & kProceduralFlagLoadingBehaviorKept);
        // The bits moved out or not meant to persist are cleared, and the outputs start dirty.
        // Stored flags of 0x20001 give a loading behaviour of 1 and flags of 0x80000.
        m_Data.flags = (m_Data.flags & ~(uint32_t)(kProceduralFlagLoadingBehaviorKept | kProceduralFlagTransient)) |
                       kProceduralFlagAllOutputsDirty;
    }
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    // The name is filled before it goes out, and once more after reading, so a material that has a
    // name of its own does not end up with an empty prototype name.
    if (transfer.IsWriting() || std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        FillEmptyPrototypeName();
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    if (transfer.IsReading())
        FillEmptyPrototypeName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)

namespace
{
// The cast is unchecked, so the hook may be called only with a material that really is a
// ProceduralMaterial.
Material* CloneProceduralMaterial(Material& source)
{
    return static_cast<ProceduralMaterial&>(source).Clone();
}
} // namespace

void InstallProceduralMaterialCloneHook()
{
    Material::SetProceduralCloneHook(&CloneProceduralMaterial);
}

void RegisterClass_ProceduralMaterial()
{
    // Installed along with the class, so the hook is in place once registration has run.
    InstallProceduralMaterialCloneHook();
    RegisterInitializeClassCallback(ProceduralMaterial::GetClassIDStatic(), &ProceduralMaterial::RegisterClass,
                                    &ProceduralMaterial::InitializeClass, &ProceduralMaterial::PostInitializeClass,
                                    &ProceduralMaterial::CleanupClass);
}
