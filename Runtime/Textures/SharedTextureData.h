#pragma once
// The pixels of a 2D texture or cube map: one or more images, each a whole mip chain, in a
// reference-counted block the main thread and the render thread share. Holders on other threads
// keep a reference; every writer on the main thread copies first when the block is shared.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

class SharedTextureData : public ThreadSharedObject
{
public:
    // Owned storage of imageSize * imageCount bytes plus one pixel of slack when allocate is set
    // (filled with 0xCD when initMemory is set); otherwise the sizes only.
    SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format, size_t imageSize,
                      int imageCount, int mipCount, bool initMemory, bool allocate);
    // A view of caller memory of imageSize * imageCount bytes; the block does not own it.
    SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format, size_t imageSize,
                      int imageCount, int mipCount, bool, void* data);

    // False for an empty block, a compressed format, or a level or image outside the data.
    bool GetImageReference(ImageReference* out, int imageIndex, int mipLevel) const;
    ImageReference GetImageReference(int imageIndex, int mipLevel) const;

    // The last release destroys the block.
    void Release() const { ThreadSharedObject::Release(kMemTexture); }
    void AddRef() const { ThreadSharedObject::AddRef(); }

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    // Bytes the block holds (0 when only the sizes are known).
    size_t GetDataSize() const { return m_Data.size(); }
    uint8_t* GetImageData(int imageIndex) { return m_Data.empty() ? nullptr : m_Data.data() + imageIndex * m_ImageSize; }
    const uint8_t* GetImageData(int imageIndex) const
    {
        return m_Data.empty() ? nullptr : m_Data.data() + imageIndex * m_ImageSize;
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    size_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    MemLabelIdentifier GetLabel() const { return m_Label; }
    // Levels an image of the block really holds: the mip count, clamped to the chain of the data
    // size and to what fits in one image's bytes.
    int GetDataMipCount() const;
    // Whether the bytes hold every image with at least its top level.
    bool HoldsItsImages() const
    {
        return m_ImageCount >= 1 && !m_Data.empty() && m_Data.size() >= m_ImageSize * (size_t)m_ImageCount &&
               GetDataMipCount() > 0;
    }
    // A private copy with the same sizes and bytes.
    SharedTextureData* Clone() const;

private:
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    TextureFormat m_Format;
    size_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

// The sizes of a texture's data as the asynchronous file upload fills them and the device reads them.
struct TextureData
{
    uint8_t* data;
    size_t imageSize;
    int width;
    int height;
    int imageCount;
    TextureFormat format;
    int mipCount;

    TextureData() { Reset(); }
    void Reset()
    {
        data = nullptr;
        imageSize = 0;
        width = height = imageCount = 0;
        format = 0;
        mipCount = 0;
    }
    ImageReference GetImageReference(int imageIndex, int mipLevel) const;
    // The next allowed sizes for a data size, and the image size of one level or a whole chain.
    void SetSize(TextureFormat format, bool hasMipMaps, int width, int height);
};
