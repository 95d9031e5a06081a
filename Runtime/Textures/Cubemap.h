#pragma once
// Cube-map textures: six square faces of one size, each with its own mip chain, held as six images
// of the 2D texture's pixel block and uploaded as one cube texture. Adds the faces' source
// textures, per-face mip rebuilding and the smoothing of seams between adjacent faces.
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

class GfxDevice;

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89, false, false)

public:
    Cubemap(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cubemap() override;

    void ThreadedCleanup() override {}
    int GetTextureLayerCount() const override { return kCubeFaceCount; }
    TextureDimension GetDimension() const override { return kTexDimCUBE; }
    void UploadTexture(bool dontUseSubImage) override;
    void UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction) override;
    bool InitTexture(int width, int height, TextureFormat format, EInitFlags flags = kMipmapMask, int imageCount = 1,
                     int mipCount = -1, int nativeTexture = 0) override;
    void RebuildMipMap() override;

    // Makes the texels along shared edges and corners of adjacent faces agree, over fixupWidth
    // texels inwards at every level, in linear space. The caller applies the result.
    void FixupEdges(int fixupWidth);

    void SetSourceTexture(CubemapFace face, PPtr<Texture2D> texture);
    PPtr<Texture2D> GetSourceTexture(CubemapFace face) const;
    const std::vector<PPtr<Texture2D> >& GetSourceTextures() const { return m_SourceTextures; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::vector<PPtr<Texture2D> > m_SourceTextures;
};

// Hands a cube map's pixels to the device: six faces of faceSize bytes, each a chain of mipCount
// levels of width x width texels. Always true.
bool UploadCubemapData(TextureID texture, const uint8_t* data, int totalSize, int faceSize, int width, int height,
                       int mipCount, TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace,
                       GfxDevice& device);

// The piecewise-linear sRGB approximation some cube maps are stored in; alpha is copied.
float GammaToLinearSpaceXenon(float value);
float LinearToGammaSpaceXenon(float value);
ColorRGBAf GammaToLinearSpaceXenon(const ColorRGBAf& color);
ColorRGBAf LinearToGammaSpaceXenon(const ColorRGBAf& color);

// Clamps t to [0, 1] and eases between from and to.
inline float SmoothStep(float from, float to, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float f = t * t * (3.0f - 2.0f * t);
    return from * (1.0f - f) + to * f;
}

void RegisterClass_Cubemap();
