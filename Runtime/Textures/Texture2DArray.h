#pragma once
// An array of 2D textures of one size and format, each element with its own 2D mip chain, kept in
// one plain buffer the object owns (element e at e x the element size) and uploaded whole. The
// buffer stays after upload whether or not the array is readable.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/TextureKindsCommon.h"

class Texture2DArray : public PixelBufferTexture
{
    DECLARE_OBJECT_CLASS(Texture2DArray, Texture, 187, false, false)

public:
    Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap, int imageIndex) const override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    bool SetPixels(int count, const ColorRGBAf* colors, int element, int mipLevel);
    bool SetPixels32(int count, const ColorRGBA32* colors, int element, int mipLevel);
    bool GetPixels(int count, ColorRGBAf* out, int element, int mipLevel) const;
    bool GetPixels32(int count, ColorRGBA32* out, int element, int mipLevel) const;
    void RebuildMipMap() override;
    void UploadTexture(bool force) override;

    // 0 while there are no pixels.
    uint32_t GetElementSize() const { return m_Data != nullptr ? m_ElementSize : 0; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool CheckPixelAccess(int element, int mipLevel) const;
    uint8_t* LevelData(int element, int mipLevel, int& width, int& height) const;

    uint32_t m_ElementSize;
};

void RegisterClass_Texture2DArray();
