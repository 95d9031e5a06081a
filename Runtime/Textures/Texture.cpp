/*
 * Implements what texture kinds share: the device identifier, sampler settings, a lookup from
 * identifier to object, and global quality limits. Setters store a changed value and push the
 * whole sampler state through ApplySettings. The global functions keep their state in file statics
 * and walk the loaded textures to apply a change, either by renewing sampler state or by unloading
 * and uploading again. InitializeClass must run before the lookup can hold entries; until then
 * inserts are dropped and searches return null.
 */
#include "Runtime/Textures/Texture.h"

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/Objects/PersistentManagerInterface.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Serialize/ObjectTransfers.h"

namespace
{
typedef std::map<TextureID, Texture*> TextureIDMap;
// Points to textures without owning them; MainThreadCleanup takes a texture's entry out.
TextureIDMap* sTextureIDMap = nullptr;

Texture::AnisotropicFiltering sAnisoMode = Texture::kAnisoEnable;
// These two starting values equal what SetGlobalAnisoLimits substitutes for -1, so the pairs must
// change together.
int sForcedMinAniso = 9;
int sGlobalMaxAniso = 16;
int sMasterTextureLimit = 0;
Texture::ReloadListener sReloadListener = nullptr;

// Every loaded texture of any kind, in instance-ID order.
void CollectLoadedTextures(dynamic_array<Object*>& out)
{
    Object::FindObjectsOfType(Texture::GetClassIDStatic(), out, true);
}
} // namespace

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_TexData(nullptr), m_UsageMode(kTexUsageNone), m_ColorSpace(kTexColorSpaceLinear),
      m_RefCount(0), m_TexelSizeX(1.0f), m_TexelSizeY(1.0f), m_MipCount(1)
{
    // Objects read without a device (tools, fuzzing) get their identifier when they first upload.
    if (IsGfxDevice())
        m_TexID = GetRealGfxDevice().CreateTextureID();
}

Texture::~Texture() {}

namespace
{
// A device that lost its context has no texture names left: every texture goes up again.
void ReloadAllTexturesForDevice()
{
    Texture::ReloadAll(true, true, false);
}
} // namespace

void Texture::InitializeClass()
{
    if (sTextureIDMap == nullptr)
        sTextureIDMap = OSTRA_NEW(TextureIDMap, kMemTexture)();
    // Unregistering first leaves a single registration when this runs twice; otherwise one lost
    // context would reload every texture twice.
    GfxDevice::ReloadGfxDeviceTexturesCallbacks.Unregister(&ReloadAllTexturesForDevice);
    GfxDevice::ReloadGfxDeviceTexturesCallbacks.Register(&ReloadAllTexturesForDevice);
}

void Texture::CleanupClass()
{
    GfxDevice::ReloadGfxDeviceTexturesCallbacks.Unregister(&ReloadAllTexturesForDevice);
    OSTRA_DELETE(sTextureIDMap, kMemTexture);
    sTextureIDMap = nullptr;
}

void Texture::MainThreadCleanup()
{
    // The entry goes while m_TexID still names it. Left behind, it would lead FindTextureByID to a
    // destroyed object.
    TextureIDMapRemove(m_TexID);
    if (m_TexID.IsValid() && IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(m_TexID);
    // An identifier reset to its default keeps a repeated cleanup from freeing the same one again.
    m_TexID = TextureID();
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = kTexUsageNone;
    m_ColorSpace = kTexColorSpaceLinear;
}

IMPLEMENT_OBJECT_SERIALIZE(Texture)

void Texture::ApplySettings()
{
    // One odd side is enough: 256x300 counts as non-power-of-two. The GPU sizes decide, not the
    // data sizes.
    const bool isNPOT = !IsPowerOfTwoInt(GetGPUWidth()) || !IsPowerOfTwoInt(GetGPUHeight());
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                            isNPOT);
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value costs no device work. The setters below follow the same pattern, so a
    // value written directly to m_TextureSettings needs its own ApplySettings call.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetMipMapBiasNoDirty(float bias) { SetMipMapBias(bias); }

void Texture::SetUsageMode(TextureUsageMode mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(TextureColorSpace colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

TextureColorSpace Texture::GetActiveTextureColorSpace() const
{
    // The stored color space counts only when rendering is linear. A texture stored as sRGB is
    // reported as sRGB there and as linear otherwise.
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
}

intptr_t Texture::GetNativeTexturePtr() { return IsGfxDevice() ? GetGfxDevice().GetNativeTexturePointer(m_TexID) : 0; }

void Texture::Release()
{
    // The count starts at 0 and destruction happens only on the step from 1 to 0, so a texture
    // that nobody referenced is not destroyed here. The caller must not touch the object after
    // giving up its reference.
    if (--m_RefCount == 0)
        DestroySingleObject(this);
}

bool Texture::QueryPersistentManagerForDataAvailability() const
{
    // Objects that are not persistent have no stored data to return to.
    if (!IsPersistent())
        return false;
    IPersistentManager* manager = GetIPersistentManager();
    return manager != nullptr && manager->IsObjectAvailable(GetInstanceID());
}

// Returns false when the pixels are at hand or the texture is readable, so nothing was re-read.
// True means this path was taken, which also happens when the object is not persistent or there is
// no loader.
bool Texture::ReloadFromStorageIfNeeded(void* data, bool isReadable)
{
    if (data != nullptr || isReadable)
        return false;
    // Run-time changes to the sampler survive the re-read.
    const TextureSettings saved = m_TextureSettings;
    if (IsPersistent())
    {
        if (ThreadedObjectLoader* loader = GetThreadedObjectLoader())
            loader->ReloadFromDisk(*this);
    }
    // The re-read may replace the settings with the stored ones, so the saved copy goes back
    // before the sampler is updated.
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (sTextureIDMap == nullptr)
        return nullptr;
    TextureIDMap::const_iterator it = sTextureIDMap->find(id);
    return it == sTextureIDMap->end() ? nullptr : it->second;
}

void Texture::TextureIDMapInsert(const std::pair<TextureID, Texture*>& entry)
{
    if (sTextureIDMap != nullptr)
        sTextureIDMap->insert(entry);
}

void Texture::TextureIDMapRemove(TextureID id)
{
    if (sTextureIDMap != nullptr)
        sTextureIDMap->erase(id);
}

int Texture::GetMasterTextureLimit() { return sMasterTextureLimit; }

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == sMasterTextureLimit)
        return;
    // Stored before any reload, so uploads and the listener see the new limit. The listener is
    // told even when reloadTextures is false.
    sMasterTextureLimit = limit;
    if (sReloadListener != nullptr)
        sReloadListener();
    if (!reloadTextures)
        return;
    dynamic_array<Object*> textures;
    CollectLoadedTextures(textures);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // Tested before the unload, because a texture that cannot supply its data again would lose
        // its only copy.
        if (!texture->CanReuploadDataToGfxDevice())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

Texture::AnisotropicFiltering Texture::GetAnisoLimit() { return sAnisoMode; }

void Texture::SetAnisoLimit(AnisotropicFiltering mode) { SetAnisoLimitInternal(mode, false); }

void Texture::SetAnisoLimitInternal(AnisotropicFiltering mode, bool forced)
{
    // forced lets SetGlobalAnisoLimits through when the mode is the same but the numbers behind it
    // have changed.
    if (mode == sAnisoMode && !forced)
        return;
    sAnisoMode = mode;
    // With the starting values the range is 1 to 1 when disabled, 9 to 16 when forced and 1 to 16
    // otherwise.
    if (mode == kAnisoDisable)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == kAnisoForceEnable)
        TextureSettings::SetAnisoLimits(sForcedMinAniso, sGlobalMaxAniso);
    else
        TextureSettings::SetAnisoLimits(1, sGlobalMaxAniso);

    // Limits reach the device only through each texture's sampler state, so all loaded textures
    // apply theirs again.
    dynamic_array<Object*> textures;
    CollectLoadedTextures(textures);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}

void Texture::SetGlobalAnisoLimits(int forcedMin, int globalMax)
{
    // -1 selects the default for that argument alone: (4, -1) gives 4 and 16. The substitution
    // precedes the comparison, so (-1, -1) at the starting values changes nothing.
    if (forcedMin == -1)
        forcedMin = 9;
    if (globalMax == -1)
        globalMax = 16;
    if (forcedMin == sForcedMinAniso && globalMax == sGlobalMaxAniso)
        return;
    sForcedMinAniso = forcedMin;
    sGlobalMaxAniso = globalMax;
    SetAnisoLimitInternal(sAnisoMode, true);
}

void Texture::ReloadAll(bool unload, bool upload, bool forceUnloadAll)
{
    dynamic_array<Object*> textures;
    CollectLoadedTextures(textures);
    // By instance ID: a texture destroyed by an earlier reload is skipped.
    dynamic_array<int> ids;
    for (Object* object : textures)
        ids.push_back(object->GetInstanceID());
    for (int id : ids)
    {
        // A destroyed object's ID no longer leads to it, and dynamic_cast turns a null pointer
        // into null, so one test covers both a missing object and one of another type.
        Texture* texture = dynamic_cast<Texture*>(Object::IDToPointer(id));
        if (texture == nullptr)
            continue;
        // Unloading comes first so that the upload starts from a released device texture. With
        // upload false, the textures stay off the device.
        if (unload)
            texture->UnloadFromGfxDevice(forceUnloadAll);
        if (upload)
            texture->UploadToGfxDevice();
    }
    // Called once after the whole pass, even when no texture was loaded.
    if (sReloadListener != nullptr)
        sReloadListener();
}

void Texture::SetReloadListener(ReloadListener listener)
{
    // There is one slot: a new listener replaces the previous one, and null turns notification
    // off.
    sReloadListener = listener;
}

void RegisterClass_Texture()
{
    RegisterInitializeClassCallback(Texture::GetClassIDStatic(), &Texture::RegisterClass, &Texture::InitializeClass,
                                    nullptr, &Texture::CleanupClass);
}
