#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Textures/AsyncUploadManager.h"

#include <cmath>

#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/ScalarMath.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Textures/CubemapGeometry.h"
#include "Runtime/Textures/TextureKindsCommon.h"

namespace
{
const char kCubeUploadError[] = "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6";

void LogCubemapError(const Cubemap& cubemap, const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, cubemap.GetInstanceID());
}
} // namespace

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_SourceTextures(kCubeFaceCount) {}

Cubemap::~Cubemap() {}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, EInitFlags flags, int, int mipCount, int nativeTexture)
{
    if (!IsPowerOfTwoInt(width) || !IsPowerOfTwoInt(height))
    {
        LogCubemapError(*this, "Texture has non-power of two size");
        return false;
    }
    if (width != height)
    {
        LogCubemapError(*this, "Cubemap faces must be square");
        return false;
    }
    return Super::InitTexture(width, height, format, flags, kCubeFaceCount, mipCount, nativeTexture);
}

void Cubemap::RebuildMipMap()
{
    if (m_MipCount == 1)
        return;
    TextureFormat format = m_TexData != nullptr ? m_TexData->GetFormat() : m_DataFormat;
    if (format == -1)
        format = kTexFormatARGB32Bit;
    if (IsAnyCompressedTextureFormat(format))
    {
        LogCubemapError(*this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_TexData == nullptr || m_TexData->GetImageCount() != kCubeFaceCount || m_TexData->GetDataSize() == 0)
    {
        LogCubemapError(*this, "Cubemap must have 6 faces");
        return;
    }
    UnshareTextureData();
    const int side = m_TexData->GetWidth();
    // Only faces whose bytes hold the whole chain can take it.
    if (m_TexData->GetDataMipCount() < CalculateMipMapCount3D(side, side, 1))
        return;
    for (int face = 0; face < kCubeFaceCount; ++face)
        CreateMipMap(m_TexData->GetImageData(face), side, side, 1, m_TexData->GetFormat());
}

bool UploadCubemapData(TextureID texture, const uint8_t* data, int totalSize, int faceSize, int width, int, int mipCount,
                       TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace, GfxDevice& device)
{
    device.UploadTextureCube(texture, data, totalSize, faceSize, width, format, mipCount, uploadFlags, colorSpace);
    return true;
}

void Cubemap::UploadTexture(bool dontUseSubImage)
{
    // The device reads six square faces of the GPU size: anything else would read past the block.
    const bool valid = m_TexData != nullptr && m_GPUWidth == m_GPUHeight && m_TexData->GetImageCount() == kCubeFaceCount &&
                       m_TexData->GetWidth() == m_GPUWidth && m_TexData->GetHeight() == m_GPUHeight &&
                       m_TexData->GetDataSize() >= m_TexData->GetImageSize() * kCubeFaceCount && m_TexData->GetImageSize() > 0;
    if (!valid)
    {
        LogCubemapError(*this, kCubeUploadError);
        return;
    }
    UnshareTextureData();
    SharedTextureData* data = AcquireSharedTextureData();
    const uint32_t flags = (dontUseSubImage || !m_TextureUploaded) ? 3 : 1;
    const TextureColorSpace colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
    const int mipCount = std::max(std::min(m_MipCount, data->GetDataMipCount()), 1);
    GfxDevice& device = GetGfxDevice();
    const int faceSize = (int)data->GetImageSize();
    UploadCubemapData(m_TexID, data->GetData(), faceSize * kCubeFaceCount, faceSize, m_GPUWidth, m_GPUHeight, mipCount,
                      data->GetFormat(), flags, colorSpace, device);
    device.ReleaseSharedTextureData(data);
    TextureIDMapInsert(std::make_pair(m_TexID, (Texture*)this));
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_TextureUploaded = true;
    device.SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction)
{
    // All faces are read as one image; the upload splits them by the face size.
    instruction->faceSize = (uint32_t)(m_TexData->GetImageSize() * (size_t)m_TexData->GetImageCount());
    instruction->secondSize = (uint32_t)m_TexData->GetImageSize();
    instruction->faceCount = 1;
    instruction->width = m_GPUWidth;
    instruction->height = m_GPUHeight;
    instruction->SetField(FileTextureUploadInstruction::kWrapModeShift, 2, (uint32_t)kTexWrapClamp);
    instruction->SetBit(FileTextureUploadInstruction::kScaledPaddedBit, false);
    instruction->SetBit(FileTextureUploadInstruction::kSecondTextureBit, false);
    // Cube maps read straight from their file always sample clamped.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

void Cubemap::SetSourceTexture(CubemapFace face, PPtr<Texture2D> texture)
{
    if ((unsigned)face < m_SourceTextures.size())
        m_SourceTextures[face] = texture;
}

PPtr<Texture2D> Cubemap::GetSourceTexture(CubemapFace face) const
{
    return (unsigned)face < m_SourceTextures.size() ? m_SourceTextures[face] : PPtr<Texture2D>();
}

// ---- seams

float GammaToLinearSpaceXenon(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v < 0.25f)
        return 0.25f * v;
    if (v < 0.375f)
        return 0.0625f + 0.5f * (v - 0.25f);
    if (v < 0.75f)
        return 0.125f + (v - 0.375f);
    if (v < 1.0f)
        return 0.5f + 2.0f * (v - 0.75f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

float LinearToGammaSpaceXenon(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v < 0.0625f)
        return 4.0f * v;
    if (v < 0.125f)
        return 0.25f + 2.0f * (v - 0.0625f);
    if (v < 0.5f)
        return 0.375f + (v - 0.125f);
    if (v < 1.0f)
        return 0.75f + 0.5f * (v - 0.5f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.4545455f);
}

ColorRGBAf GammaToLinearSpaceXenon(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpaceXenon(c.r), GammaToLinearSpaceXenon(c.g), GammaToLinearSpaceXenon(c.b), c.a);
}

ColorRGBAf LinearToGammaSpaceXenon(const ColorRGBAf& c)
{
    return ColorRGBAf(LinearToGammaSpaceXenon(c.r), LinearToGammaSpaceXenon(c.g), LinearToGammaSpaceXenon(c.b), c.a);
}

void Cubemap::FixupEdges(int fixupWidth)
{
    UnshareTextureData();
    if (fixupWidth == 0 || !HasMipMap())
        return;
    const int side = m_DataWidth;
    if (side <= 0)
        return;
    CImageSurface faces[kCubeFaceCount];
    for (int face = 0; face < kCubeFaceCount; ++face)
        if (!Init(faces[face], side, side, 4))
        {
            LogCubemapError(*this, "Unable to allocate enough memory to process 'Fixup Edge Seemless' operation");
            return;
        }

    for (int level = 0; level < m_MipCount; ++level)
    {
        const int w = texkinds::MipSide(side, level);
        ImageReference images[kCubeFaceCount];
        bool readable = true;
        for (int face = 0; face < kCubeFaceCount && readable; ++face)
            readable = GetWriteImageReference(&images[face], face, level) && images[face].GetWidth() == w &&
                       images[face].GetHeight() == w;
        if (!readable)
        {
            LogCubemapError(*this, "Can't draw into cubemap");
            continue;
        }
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            // The surfaces keep their full-size buffers; each level uses the front of them.
            faces[face].width = faces[face].height = w;
            const TextureFormat format = images[face].GetFormat();
            const int bytes = GetBytesFromTextureFormat(format);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    ColorRGBAf c = ReadPixel<ColorRGBAf>(images[face].GetRowPtr(y) + x * bytes, format);
                    if (m_ColorSpace == kTexColorSpaceSRGB)
                        c = GammaToLinearSpace(c);
                    else if (m_ColorSpace == kTexColorSpaceSRGBXenon)
                        c = GammaToLinearSpaceXenon(c);
                    float* texel = GetSurfaceTexelPtr(faces[face], x, y);
                    texel[0] = c.r;
                    texel[1] = c.g;
                    texel[2] = c.b;
                    texel[3] = c.a;
                }
        }
        FixupCubeEdges(faces, kCubeFixupPullHermite, fixupWidth);
        for (int face = 0; face < kCubeFaceCount; ++face)
        {
            const TextureFormat format = images[face].GetFormat();
            const int bytes = GetBytesFromTextureFormat(format);
            for (int y = 0; y < w; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const float* texel = GetSurfaceTexelPtr(faces[face], x, y);
                    ColorRGBAf c(texel[0], texel[1], texel[2], texel[3]);
                    if (m_ColorSpace == kTexColorSpaceSRGB)
                        c = LinearToGammaSpace(c);
                    else if (m_ColorSpace == kTexColorSpaceSRGBXenon)
                        c = LinearToGammaSpaceXenon(c);
                    WritePixel(images[face].GetRowPtr(y) + x * bytes, c, format);
                }
        }
    }
}

// ---- stored form

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    // Through the base's redirect: its transfer template is instantiated in its own file.
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
    if (transfer.IsReading() && m_TexData != nullptr &&
        (m_TexData->GetImageCount() != kCubeFaceCount || m_DataWidth != m_DataHeight))
    {
        // A cube map whose stored images are not six square faces cannot be uploaded or sampled,
        // whether its pixels are inline or streamed later.
        LogCubemapError(*this, kCubeUploadError);
        ReleaseTextureData();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

void RegisterClass_Cubemap()
{
    RegisterInitializeClassCallback(Cubemap::GetClassIDStatic(), &Cubemap::RegisterClass, nullptr, nullptr, nullptr);
}
