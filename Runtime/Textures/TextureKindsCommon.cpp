/*
 * Pixel memory and device state for buffer-owning textures are managed here, around two members:
 * m_Data for the bytes and m_TextureUploaded for the device copy. Derived kinds upload through
 * UploadTexture and finish with FinishUpload, which sets the flag that DeleteGfxTexture later
 * tests and clears. DestroyTexture drops both sides and can run repeatedly. After a read,
 * CheckReadImageData must run before the levels are addressed, because it discards buffers too
 * short for their shape.
 */
#include "Runtime/Textures/TextureKindsCommon.h"

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/Image.h"

namespace texkinds
{
uint64_t LevelSize2D(int width, int height, TextureFormat format)
{
    if (IsAnyCompressedTextureFormat(format))
        return CalculateImageSize(width, height, format);
    // Widened before multiplying, so large sides do not overflow 32 bits.
    return (uint64_t)GetBytesFromTextureFormat(format) * (uint64_t)width * (uint64_t)height;
}

uint64_t ChainOffset2D(int width, int height, TextureFormat format, int levelCount)
{
    // A 4x4 chain at 4 bytes per texel adds 64, 16 and 4, so three levels take 84 bytes. A count
    // of 0 gives 0.
    uint64_t total = 0;
    for (int level = 0; level < levelCount; ++level)
        total += LevelSize2D(MipSide(width, level), MipSide(height, level), format);
    return total;
}

uint64_t ChainOffset3D(int width, int height, int depth, TextureFormat format, int levelCount)
{
    const uint64_t bytes = (uint64_t)GetBytesFromTextureFormat(format);
    uint64_t total = 0;
    // Depth halves along with the other sides: 4x4x2 at 4 bytes gives 128, then 2x2x1 gives 16,
    // 144 in all.
    for (int level = 0; level < levelCount; ++level)
        total += bytes * (uint64_t)MipSide(width, level) * (uint64_t)MipSide(height, level) * (uint64_t)MipSide(depth, level);
    return total;
}

uint8_t* AllocatePixels(uint64_t size)
{
    // The upper bound keeps the cast to size_t below from cutting the size short on 32-bit
    // targets.
    if (size == 0 || size > (uint64_t)SIZE_MAX - 64)
        return nullptr;
    return (uint8_t*)malloc_internal((size_t)size, 32, kMemTexture, kAllocNullOnFailure, "", __LINE__);
}

void FreePixels(uint8_t* pixels)
{
    if (pixels)
        OSTRA_FREE(kMemTexture, pixels);
}
} // namespace texkinds

PixelBufferTexture::PixelBufferTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Texture(label, mode), m_Width(0), m_Height(0), m_Depth(0), m_Format(kTexFormatARGB32Bit), m_Data(nullptr),
      m_DataSize(0), m_TextureUploaded(false), m_IsReadable(true), m_DataReleased(false)
{
}

PixelBufferTexture::~PixelBufferTexture()
{
    DestroyTexture();
}

void PixelBufferTexture::ThreadedCleanup()
{
    DestroyTexture();
}

void PixelBufferTexture::MainThreadCleanup()
{
    // Clearing the upload flag here means a later DestroyTexture frees memory without calling the
    // device.
    DeleteGfxTexture();
    Texture::MainThreadCleanup();
}

void PixelBufferTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void PixelBufferTexture::LogObjectError(const char* message) const
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void PixelBufferTexture::UpdateImageData(bool rebuildMipMaps)
{
    if (rebuildMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

void PixelBufferTexture::FinishUpload()
{
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    ApplySettings();
    GetGfxDevice().SetTextureName(m_TexID, GetName());
    m_TextureUploaded = true;
}

void PixelBufferTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Texture::AwakeFromLoad(mode);
    UploadTexture(false);
}

bool PixelBufferTexture::CanReuploadDataToGfxDevice() const
{
    return m_Data != nullptr || QueryPersistentManagerForDataAvailability();
}

void PixelBufferTexture::UploadToGfxDevice()
{
    if (m_DataReleased)
        return;
    // The stored data is tried first, and the bytes in memory are uploaded only when no reload
    // took place.
    if (!ReloadFromStorageIfNeeded(m_Data, m_IsReadable))
        UploadTexture(true);
}

void PixelBufferTexture::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // A released texture does not upload again through UploadToGfxDevice, so its device copy is
    // dropped only when forced.
    if (m_DataReleased && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void PixelBufferTexture::DeleteGfxTexture()
{
    if (!m_TextureUploaded)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even when there is no device, so the texture counts as not uploaded either way.
    m_TextureUploaded = false;
}

void PixelBufferTexture::DestroyTexture()
{
    texkinds::FreePixels(m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
    DeleteGfxTexture();
}

void PixelBufferTexture::CheckReadImageData(bool shapeValid, uint64_t neededBytes, uint32_t storedDataSize,
                                            const char* kindName)
{
    // Levels are addressed from the stored sides and the device reads the whole chain.
    if (m_Data && (!shapeValid || m_DataSize < neededBytes || m_DataSize < storedDataSize))
    {
        // The message reads m_DataSize, so it has to come before DestroyTexture sets that to 0.
        LogObjectError(Format("%s '%s' has %u bytes of image data, too few for its size and format; it has no pixels",
                              kindName, GetName(), m_DataSize)
                           .c_str());
        DestroyTexture();
    }
    if (!shapeValid)
    {
        // This applies even without a buffer: no later code can compute levels from sides that
        // were rejected.
        m_Width = m_Height = m_Depth = 0;
        m_MipCount = 1;
    }
}
