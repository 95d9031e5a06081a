/*
 * Shows one output of a procedural material on the graphics device, either as its baked image or
 * as a one-texel placeholder. Loading leads to one of two upload paths, and both first remove what
 * is on the device and then record the new upload state and the on-device bit. Those two values
 * decide whether later calls upload or delete anything, so they must match the device. A baked
 * upload empties the pixel bytes in memory; a later upload request then goes back to the file.
 * Pixel reads work only on bytes still held in memory.
 */
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <cstring>
#include <memory>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Persistence/Loading/ThreadedObjectLoader.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Above this a stored side is taken as damage, not as an image.
const int kMaxBakedSide = 16384;
// The four bytes of the single texel that UploadWaitingTexture sends when there is no usable baked
// image.
const uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};

// GetPixels32 counts four bytes for each pixel, so a format added here must have that size too.
bool IsReadableBakedFormat(int format)
{
    return format == kTexFormatRGBA32Bit || format == kTexFormatARGB32Bit;
}
} // namespace

ProceduralTexture::ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Owner(nullptr), m_BakedData(kMemTexture), m_Valid(false)
{
}

ProceduralTexture::~ProceduralTexture() {}

void ProceduralTexture::MainThreadCleanup()
{
    // Runs before the base cleanup, while the texture ID and status flags still describe what is
    // on the device.
    RemoveTexture();
    Super::MainThreadCleanup();
}

// Creates an ID only when none is held, so repeated uploads reuse it. Without a graphics device
// the ID stays invalid, which is why the upload methods check for a device first.
void ProceduralTexture::EnsureTextureID()
{
    if (!m_TexID.IsValid() && IsGfxDevice())
        m_TexID = GetRealGfxDevice().CreateTextureID();
}

void ProceduralTexture::RemoveTexture()
{
    // The status bit, not the ID, tells whether something was uploaded, so calling this twice
    // deletes only once.
    if ((m_Data.statusFlags & ProceduralTextureData::kStatusOnDevice) == 0)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even without a device, so the next load or upload request starts from the
    // not-uploaded state.
    m_Data.statusFlags &= ~(uint32_t)ProceduralTextureData::kStatusOnDevice;
    m_Data.uploadState = ProceduralTextureData::kUploadNone;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    RemoveTexture();
}

// Puts the baked image back on the device, for instance after UnloadFromGfxDevice. With a baked
// width of 0 there is nothing to restore, and no placeholder is uploaded either.
void ProceduralTexture::UploadToGfxDevice()
{
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // The pixels went to the device at the last upload: read them again from the file.
        if (IsPersistent())
            if (ThreadedObjectLoader* loader = GetThreadedObjectLoader())
                loader->ReloadFromDisk(*this);
        return;
    }
    UploadBakedTexture();
}

// Chooses the upload by the current state. A baked texture is uploaded if nothing or only the
// placeholder is on the device, so a baked image already there is not sent again. A texture
// without one gets the placeholder only from the not-uploaded state.
void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Data.texture = GetInstanceID();
    // The result is dropped; only the lookup of the material done by the conversion matters here.
    if ((mode & 0x2) == 0)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    if (IsBaked())
    {
        if (m_Data.uploadState == ProceduralTextureData::kUploadNone ||
            m_Data.uploadState == ProceduralTextureData::kUploadPlaceholder)
            UploadBakedTexture();
    }
    else if (m_Data.uploadState == ProceduralTextureData::kUploadNone)
        UploadWaitingTexture();
    FixupFormat();
}

void ProceduralTexture::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    FixupFormat();
}

// Refreshes the two values derived from the stored format and usage mode. It runs on both the
// threaded and the main-thread load path, so they are set whichever comes first.
void ProceduralTexture::FixupFormat()
{
    m_Data.runtimeTextureFormat = ProceduralMaterial::GetSubstanceTextureFormat(m_Data.format, false);
    m_Data.usageCopy = m_UsageMode;
}

// Sends a 1x1 image with one mip level in place of the real output. The placeholder state it
// leaves lets AwakeFromLoad replace it once a baked image is there.
void ProceduralTexture::UploadWaitingTexture()
{
    RemoveTexture();
    if (!IsGfxDevice())
        return;
    EnsureTextureID();
    GetGfxDevice().UploadTexture2D(m_TexID, GetDimension(), kPlaceholderPixel, 4, 1, 1, kTexFormatARGB32Bit, 1,
                                   kUploadTextureDefault, 0);
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    m_Data.uploadState = ProceduralTextureData::kUploadPlaceholder;
    m_Data.statusFlags |= ProceduralTextureData::kStatusOnDevice;
    m_TextureSettings.Apply(m_TexID, GetDimension(), false, 0, GetShadowSamplingMode(), false);
}

// Checks that the stored parameters make sense and that the bytes cover the whole mip chain before
// anything is handed to the device. Sides, format and mip count are tested first because the size
// sum below relies on them. Extra bytes at the end are accepted.
bool ProceduralTexture::BakedImageIsComplete() const
{
    const TextureParameters& p = m_BakedParameters;
    if (p.width < 1 || p.height < 1 || p.width > kMaxBakedSide || p.height > kMaxBakedSide ||
        !IsValidTextureFormat(p.textureFormat) || p.mipLevels < 1 || p.mipLevels > CalculateMipMapCount3D(p.width, p.height, 1))
        return false;
    size_t chain = 0;
    int w = p.width, h = p.height;
    for (int level = 0; level < p.mipLevels; ++level)
    {
        chain += CalculateImageSize(w, h, p.textureFormat);
        // Sides are halved rounding down but never below 1. A 4x2 image with 3 levels in RGBA32
        // runs 4x2, 2x1, 1x1 and needs 32 + 8 + 4 = 44 bytes.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return chain != 0 && m_BakedData.size() >= chain;
}

// Replaces whatever is on the device with the baked image and then empties the bytes in memory. An
// image that fails the completeness check is logged and dropped, and the placeholder takes its
// place.
void ProceduralTexture::UploadBakedTexture()
{
    RemoveTexture();
    if (!BakedImageIsComplete())
    {
        // Nothing is read past the stored bytes: the output shows the placeholder instead.
        DebugStringToFile(Format("ProceduralTexture %s has a baked image of %u bytes that does not hold its %dx%d image "
                                 "with %d mip levels in format %d",
                                 GetName(), (unsigned)m_BakedData.size(), m_BakedParameters.width,
                                 m_BakedParameters.height, m_BakedParameters.mipLevels, m_BakedParameters.textureFormat),
                          0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // Cleared only after the message has been built from these values. With them gone, the
        // same damaged image is not tried again.
        m_BakedData.clear();
        m_BakedParameters = TextureParameters();
        UploadWaitingTexture();
        return;
    }
    // Comes after the check, so damaged data is reported even without a device. A complete image
    // stays in memory in that case, where GetPixels32 can still read it.
    if (!IsGfxDevice())
        return;
    EnsureTextureID();
    // The size of one texel in texture coordinates: a 256x128 image gives 0.00390625 and
    // 0.0078125. The completeness check has ruled out a division by 0.
    SetTexelSize(1.0f / (float)m_BakedParameters.width, 1.0f / (float)m_BakedParameters.height);
    // The texture's own colour space counts only while the active one is 1; otherwise 0 is used
    // for both the upload and the sampler settings.
    const TextureColorSpace colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;

    UploadTextureDataParams params;
    params.texture = m_TexID;
    params.data = m_BakedData.data();
    params.dataSize = m_BakedData.size();
    params.width = m_BakedParameters.width;
    params.height = m_BakedParameters.height;
    params.mipCount = m_BakedParameters.mipLevels;
    params.format = m_BakedParameters.textureFormat;
    params.uploadFlags = kUploadTextureCreate;
    params.usageMode = m_UsageMode;
    params.colorSpace = colorSpace;
    params.masterTextureLimit = GetMasterTextureLimit();
    params.device = &GetUncheckedGfxDevice();
    UploadTexture2DData(params);

    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    // Set after the upload, so that RemoveTexture knows there is something to delete and
    // AwakeFromLoad does not upload again.
    m_Data.statusFlags |= ProceduralTextureData::kStatusOnDevice;
    m_Data.uploadState = ProceduralTextureData::kUploadBaked;
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_BakedParameters.mipLevels != 1, colorSpace,
                            GetShadowSamplingMode(), false);
    m_TextureParameters = m_BakedParameters;
    // The pixels now live on the device only; the storage stays for the next reload.
    m_BakedData.resize_uninitialized(0);
}

// Copies the bytes, so the caller keeps its buffer. Nothing is checked or uploaded here: the
// parameters are tested against the bytes at the next baked upload.
void ProceduralTexture::SetBakedImage(const TextureParameters& parameters, const uint8_t* bytes, size_t size)
{
    m_BakedParameters = parameters;
    m_BakedData.assign(bytes, bytes + size);
}

// The first owner stays. When a clone shares this output and offers itself as owner, the call
// changes nothing.
void ProceduralTexture::SetOwner(ProceduralMaterial* owner)
{
    if (m_Owner == nullptr)
        m_Owner = owner;
}

void ProceduralTexture::SetAlphaSource(int type, uint32_t uid, bool isGrayscale, bool isInverted)
{
    m_Data.alphaSource = type;
    // The uid goes into the upper 32 bits and the lower half is kept: uid 7 over an old value of
    // 0x5 gives 0x0000000700000005.
    m_Data.alphaSourceUID = ((uint64_t)uid << 32) | (m_Data.alphaSourceUID & 0xFFFFFFFFull);
    m_Data.alphaSourceIsGrayscale = isGrayscale;
    m_Data.alphaSourceIsInverted = isInverted;
}

// Makes the output its own alpha source, with type 0 and no inversion. The grayscale flag comes
// from the owner's table and is false without an owner.
void ProceduralTexture::ResetAlphaSource()
{
    const uint32_t uid = m_Data.GetOutputUID();
    const bool grayscale = m_Owner != nullptr && m_Owner->IsOutputGrayscale(uid);
    SetAlphaSource(0, uid, grayscale, false);
}

// Asks the stored material reference, while ResetAlphaSource asks the owner set at load time. An
// unresolved material reads as not grayscale.
bool ProceduralTexture::IsGrayscale() const
{
    ProceduralMaterial* material = m_SubstanceMaterial;
    return material != nullptr && material->IsOutputGrayscale(m_Data.GetOutputUID());
}

// Takes the material's entry but keeps this texture's own upload state and status flags. Those
// describe what is on the device now; with copied values RemoveTexture could skip a live texture
// or delete one that was never uploaded.
void ProceduralTexture::OnSyncMaterial(const ProceduralTextureData& source)
{
    const int32_t uploadState = m_Data.uploadState;
    const uint32_t statusFlags = m_Data.statusFlags;
    m_Data = source;
    m_Data.uploadState = uploadState;
    m_Data.statusFlags = statusFlags;
    m_Data.texturePresent = IsValidAndSized();
}

// Copies the whole top mip level as RGBA32; the four region arguments are ignored. The output must
// be in raw format and its owner, if there is one, must be readable, otherwise a warning is
// logged. Later failures return false without a message.
bool ProceduralTexture::GetPixels32(int, int, int, int, ColorRGBA32* out, size_t outCount) const
{
    const char* ownerName = m_Owner != nullptr ? m_Owner->GetName() : "";
    if (m_Data.format != ProceduralTextureData::kFormatRaw)
    {
        DebugStringToFile(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                                 ownerName),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return false;
    }
    if (m_Owner != nullptr && !m_Owner->IsReadable())
    {
        DebugStringToFile(Format("The isReadable property of Substance %s should be set to true in order to use "
                                 "GetPixels32 on its texture outputs.",
                                 ownerName),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return false;
    }
    // The bytes are empty once UploadBakedTexture has sent them to the device, so the read fails
    // from then on until they are loaded or set again.
    if (m_BakedData.empty() || !IsReadableBakedFormat(m_BakedParameters.textureFormat) || out == nullptr)
        return false;
    const int width = m_BakedParameters.width;
    const int height = m_BakedParameters.height;
    // The whole top level must be in the bytes and fit the destination: nothing is read or written past either.
    if (width < 1 || height < 1 || width > kMaxBakedSide || height > kMaxBakedSide ||
        m_BakedData.size() < (size_t)width * (size_t)height * 4 || outCount < (size_t)width * (size_t)height)
        return false;
    // The cast is needed because the image wrapper takes a writable pointer; here it serves only
    // as the source of the blit.
    ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, m_BakedParameters.textureFormat),
                          m_BakedParameters.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, kTexFormatRGBA32Bit),
                               kTexFormatRGBA32Bit, out);
    destination.BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

// Gets the pixels through GetPixels32, so the same format and readability conditions apply. A
// destination of another shape, format or row size is filled through a temporary RGBA32 image, and
// stays untouched if the read fails.
bool ProceduralTexture::ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool, int) const
{
    bool result = false;
    const int width = m_BakedParameters.width;
    const int height = m_BakedParameters.height;
    // Written straight only when the destination is exactly the baked image's shape.
    if (image->GetFormat() == kTexFormatRGBA32Bit && image->GetWidth() == width && image->GetHeight() == height &&
        image->GetRowBytes() == width * 4)
        result = GetPixels32(0, 0, width, height, (ColorRGBA32*)image->GetImageData(), (size_t)width * (size_t)height);
    else if (width >= 1 && height >= 1 && width <= kMaxBakedSide && height <= kMaxBakedSide)
    {
        Image temporary(width, height, kTexFormatRGBA32Bit);
        result = GetPixels32(0, 0, width, height, (ColorRGBA32*)temporary.GetImageData(), (size_t)width * (size_t)height);
        if (result)
            image->BlitImage(temporary, mode);
    }
    else
        result = GetPixels32(0, 0, width, height, nullptr, 0);
    if (!result)
        DebugStringToFile("Texture data not accessible.", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    return result;
}

// Builds shared pixel data for this output by way of a readable clone of its material. Outputs are
// matched by UID, and the result is null if the material is missing or no output matches. The new
// object is handed to the caller and not released here.
SharedTextureData* ProceduralTexture::AcquireSharedTextureData()
{
    ProceduralMaterial* material = m_SubstanceMaterial;
    if (material == nullptr)
        return nullptr;
    ProceduralMaterial* clone = material->CloneMaterialForExport(true);
    SharedTextureData* result = nullptr;
    for (const PPtr<ProceduralTexture>& reference : clone->GetTextures())
    {
        ProceduralTexture* output = reference;
        if (output == nullptr || output->m_Data.GetOutputUID() != m_Data.GetOutputUID())
            continue;
        const TextureParameters& baked = output->m_BakedParameters;
        result = OSTRA_NEW(SharedTextureData, kMemTexture)(kMemTexture, baked.width, baked.height, kTexFormatRGBA32Bit,
                                                          output->m_BakedData.size(), 1, baked.mipLevels, false, true);
        // Bytes are copied only if there are some and the new buffer can take them all; otherwise
        // its contents are left as the constructor made them.
        if (!output->m_BakedData.empty() && result->GetDataSize() >= output->m_BakedData.size())
            memcpy(result->GetData(), output->m_BakedData.data(), output->m_BakedData.size());
        break;
    }
    // The shared data has its own copy of the bytes by now, so it does not depend on the clone.
    DestroySingleObject(clone);
    return result;
}

// Reads and writes the fields in their stored order under their stored names. Some names differ
// from the members, such as m_LightmapFormat for the usage mode, and must stay as they are for
// existing data to be found.
template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_Data.substanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Data.type, "Type");
    transfer.Transfer(m_Data.alphaSource, "AlphaSource");
    transfer.Transfer(m_Data.alphaSourceUID, "m_AlphaSourceUID");
    transfer.Transfer(m_Data.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
    transfer.Transfer(m_Data.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
    // The flags before this are single bytes, so the position is brought back to alignment before
    // the next field. Moving it would shift everything that follows.
    transfer.Align();
    transfer.Transfer(m_Data.mipmaps, "m_Mipmaps");
    transfer.Transfer(m_Data.format, "Format");
    // A format above 3 becomes 0, so a stored 5 is read as 0. It applies to each kind of transfer,
    // not only to reading.
    if (m_Data.format > 3)
        m_Data.format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

void RegisterClass_ProceduralTexture()
{
    // The three null callbacks mean that this class has no setup or cleanup step of its own.
    RegisterInitializeClassCallback(ProceduralTexture::GetClassIDStatic(), &ProceduralTexture::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
