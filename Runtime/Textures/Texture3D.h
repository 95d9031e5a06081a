#pragma once
// A volume texture: width x height x depth texels with an optional 3D mip chain, kept in one plain
// buffer the object owns and uploaded whole. Non-readable textures drop the buffer after upload.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/TextureKindsCommon.h"

class Texture3D : public PixelBufferTexture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture, 117, false, false)

public:
    enum { kMaxSide = 2048 };

    Texture3D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture3D() override;

    TextureDimension GetDimension() const override { return kTexDim3D; }
    bool ExtractImageImpl(ImageReference* image, ImageReference::BlitMode mode, bool useMipMap, int imageIndex) const override;

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    bool SetPixels(int count, const ColorRGBAf* colors, int mipLevel);
    bool SetPixels32(int count, const ColorRGBA32* colors, int mipLevel);
    bool GetPixels(ColorRGBAf* out, int mipLevel) const;
    bool GetPixels32(ColorRGBA32* out, int mipLevel) const;
    void RebuildMipMap() override;
    void UploadTexture(bool force) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // A level's first byte and its sides; null when there is no buffer or the level is out of range.
    uint8_t* LevelData(int mipLevel, int& width, int& height, int& depth) const;
    bool CheckPixelAccess(int mipLevel) const;
};

void RegisterClass_Texture3D();
