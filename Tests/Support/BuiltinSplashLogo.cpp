/*
 * Computes a picture of a cube and stores it as a texture object in a resources file.
 * AddBuiltinSplashLogo fills the pixels one by one, serializes the stored form in the file's byte
 * order, derives a type tree from that same form and hands the result to the writer. The Transfer
 * methods set the order of the fields for bytes and tree alike, so a change there reaches both.
 */
#include "Tests/Support/BuiltinSplashLogo.h"

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/Support/SerializedFileWriter.h"

namespace TestSupport
{
namespace
{
struct StoredLogoSettings
{
    int32_t filterMode = 1; // bilinear
    int32_t aniso = 1;
    float mipBias = 0.0f;
    int32_t wrapMode = 1; // clamp
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(filterMode, "m_FilterMode");
        transfer.Transfer(aniso, "m_Aniso");
        transfer.Transfer(mipBias, "m_MipBias");
        transfer.Transfer(wrapMode, "m_WrapMode");
    }
};

// The stored form of a Texture2D (version 2) holding the logo: one level of RGBA32, not readable
// (the player drops its CPU copy once uploaded).
struct StoredLogoTexture
{
    core::string name = "OstraSplash-cube";
    int32_t width = kSplashLogoWidth;
    int32_t height = kSplashLogoHeight;
    // Four bytes a texel for the single level; AddBuiltinSplashLogo sizes the pixel buffer from
    // this.
    int32_t completeImageSize = kSplashLogoWidth * kSplashLogoHeight * 4;
    int32_t format = 4;
    int32_t mipCount = 1;
    bool readable = false;
    bool readAllowed = false;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    StoredLogoSettings settings;
    int32_t usageMode = 0;
    int32_t colorSpace = 1;
    std::vector<uint8_t> pixels;
    StreamingInfo stream;

    static const char* GetTypeString() { return "Texture2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        // The two bools before this take a byte each, so the stream is padded before the next
        // integer.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usageMode, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The byte count goes first, then that many bytes. The pixels sit in the object itself, so
        // the stream info keeps its default values.
        unsigned count = (unsigned)pixels.size();
        transfer.TransferTypeless(&count, "image data");
        transfer.TransferTypelessData(count, pixels.data());
        transfer.TransferResourceImage(kResourceImageGPU, "m_StreamData", stream, nullptr, 0);
    }
};

// p - o in the parallelogram o + a u + b v, 0 <= a, b <= 1.
bool InSplashLogoFace(float px, float py, float ux, float uy, float vx, float vy)
{
    // Cramer's rule for p = a u + b v. The edges must not be parallel, or det is 0; its sign does
    // not matter. With u = (-s, 28) and v = (s, 28), the point (0, 28) gives a = b = 0.5 and lies
    // inside.
    const float det = ux * vy - uy * vx;
    const float a = (px * vy - py * vx) / det;
    const float b = (ux * py - uy * px) / det;
    return a >= 0.0f && a <= 1.0f && b >= 0.0f && b <= 1.0f;
}
} // namespace

void SplashLogoTexel(int x, int y, uint8_t out[4])
{
    // The cube's near corner at the picture's centre; its edges 56 texels long.
    const float r = 56.0f, s = 0.8660254f * r;
    // Adding 0.5 measures from the texel's centre. A border shared by two faces counts for both,
    // and the first match below wins.
    const float px = (float)x + 0.5f - kSplashLogoWidth / 2, py = (float)y + 0.5f - kSplashLogoHeight / 2;
    uint8_t grey = 0;
    if (InSplashLogoFace(px, py, -s, r / 2, s, r / 2))
        grey = 255;
    else if (InSplashLogoFace(px, py, -s, r / 2, 0.0f, -r))
        grey = 200;
    else if (InSplashLogoFace(px, py, s, r / 2, 0.0f, -r))
        grey = 150;
    // Texels outside the cube are white with alpha 0, so that bilinear filtering across its edge
    // blends towards white and leaves no dark fringe.
    out[0] = out[1] = out[2] = grey != 0 ? grey : 255;
    out[3] = grey != 0 ? 255 : 0;
}

void AddBuiltinSplashLogo(SerializedFileWriter& writer)
{
    StoredLogoTexture logo;
    logo.pixels.resize((size_t)logo.completeImageSize);
    for (int y = 0; y < kSplashLogoHeight; ++y)
        for (int x = 0; x < kSplashLogoWidth; ++x)
            SplashLogoTexel(x, y, &logo.pixels[((size_t)y * kSplashLogoWidth + x) * 4]);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    // The byte order is a template argument, so the run-time choice needs a branch for each.
    if (writer.IsBigEndian())
    {
        StreamedBinaryWrite<true> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(logo, "Base");
        // Completes the cached output; bytes is read only after this.
        write.GetCachedWriter().CompleteWriting();
    }
    else
    {
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(logo, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    TypeTree tree;
    // Made from the same value and flags as the bytes, so that the tree describes exactly what was
    // written. It is passed on only if the file carries type trees.
    GenerateTypeTreeForValue(logo, "Base", tree, kNoTransferInstructionFlags);
    const size_t typeIndex = writer.AddType(kClassID_Texture2D, writer.HasTypeTrees() ? &tree : nullptr);
    writer.AddRawObject(kBuiltinSplashLogoFileID, typeIndex, bytes.data(), bytes.size());
}
} // namespace TestSupport
