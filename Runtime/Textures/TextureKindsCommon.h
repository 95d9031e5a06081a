#pragma once
// What the texture kinds that own one plain pixel buffer (3D textures and 2D arrays) share: size
// arithmetic (64-bit, so that limits are checked before anything wraps on 32-bit targets), the
// buffer, and the base class holding it with its life on the device and its stored bytes.
#include <cstdint>

#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Textures/Texture.h"

namespace texkinds
{
inline int MipSide(int side, int level)
{
    const int shifted = level >= 31 ? 0 : side >> level;
    return shifted > 1 ? shifted : 1;
}
// Bytes of one 2D level; block-compressed formats by their block rules.
uint64_t LevelSize2D(int width, int height, TextureFormat format);
// Bytes of levels 0 to levelCount - 1 of a 2D chain (the offset of level levelCount).
uint64_t ChainOffset2D(int width, int height, TextureFormat format, int levelCount);
// Bytes of levels 0 to levelCount - 1 of a 3D chain of an uncompressed format.
uint64_t ChainOffset3D(int width, int height, int depth, TextureFormat format, int levelCount);

// A 32-byte aligned buffer under the texture label, or null when memory runs out.
uint8_t* AllocatePixels(uint64_t size);
void FreePixels(uint8_t* pixels);
} // namespace texkinds

// The base of Texture3D and Texture2DArray (not a class of its own in the class table): width x
// height x depth texels of one format in one buffer, uploaded whole by the kind's UploadTexture.
class PixelBufferTexture : public Texture
{
public:
    PixelBufferTexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PixelBufferTexture() override;

    void ThreadedCleanup() override;
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override { return (int)m_DataSize; }

    bool CanReuploadDataToGfxDevice() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetTextureLayerCount() const override { return m_Depth; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    virtual void RebuildMipMap() = 0;
    virtual void UploadTexture(bool force) = 0;
    void UpdateImageData(bool rebuildMipMaps);
    void DeleteGfxTexture();
    void DestroyTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageDataPointer() { return m_Data; }
    const uint8_t* GetImageDataPointer() const { return m_Data; }
    uint32_t GetImageDataSize() const { return m_DataSize; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_TextureUploaded; }
    // Set by the script Apply that gives up readability; the texture then never re-uploads.
    void SetDataReleased(bool released) { m_DataReleased = released; }

protected:
    void LogObjectError(const char* message) const;
    // After the device call of an upload: the identifier map, the sampler settings, the name.
    void FinishUpload();
    // "image data": written as held; read into a new buffer of the bytes plus `slack`. Returns the
    // stored "m_DataSize" that the read found before the bytes.
    template<class TransferFunction>
    uint32_t TransferImageData(TransferFunction& transfer, uint32_t slack);
    // After a read: a buffer short of `neededBytes` or of the stored size cannot be used (error,
    // no pixels); an invalid shape leaves no size.
    void CheckReadImageData(bool shapeValid, uint64_t neededBytes, uint32_t storedDataSize, const char* kindName);

    int m_Width;
    int m_Height;
    int m_Depth;
    TextureFormat m_Format;
    uint8_t* m_Data;
    uint32_t m_DataSize;
    bool m_TextureUploaded;
    bool m_IsReadable;
    bool m_DataReleased;
};

template<class TransferFunction>
uint32_t PixelBufferTexture::TransferImageData(TransferFunction& transfer, uint32_t slack)
{
    unsigned size = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&size, "image data");
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(size, m_Data);
        return m_DataSize;
    }
    const uint32_t storedDataSize = m_DataSize;
    DestroyTexture();
    m_Data = size ? texkinds::AllocatePixels((uint64_t)size + slack) : nullptr;
    transfer.TransferTypelessData(size, m_Data);
    m_DataSize = m_Data ? size : 0;
    SetTexelSize(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Height > 0 ? 1.0f / m_Height : 1.0f);
    return storedDataSize;
}
