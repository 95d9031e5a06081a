#pragma once
// A test-only writer of stored Texture2D forms with every field as given (any version, any header,
// pixels inline or none), and a read of such a form into a texture object through the engine's
// own streamed reader: how tests and tools make textures the engine itself would never write,
// such as one whose pixels live only in a resource file.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Textures/Texture2D.h"

namespace TestSupport
{
// Version 1 stores "m_MipMap" where version 2 stores "m_MipCount"; the pixel bytes are written as
// given (a big-endian file holds its multi-byte texel words already swapped).
struct StoredTexture2D
{
    int version = 2;
    std::string name = "T";
    int32_t width = 4;
    int32_t height = 4;
    int32_t completeImageSize = 64;
    int32_t format = 4;
    int32_t mipCount = 1;
    bool mipMap = false;
    bool readable = true;
    bool readAllowed = true;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    TextureSettings settings;
    int32_t usageMode = 0;
    int32_t colorSpace = 1;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 7);
    // A byte count other than the pixels' when not -1.
    int64_t storedByteCount = -1;
    StreamingInfo stream;

    static const char* GetTypeString() { return "Texture2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        core::string stored(name.c_str());
        transfer.Transfer(stored, "m_Name");
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        if (version == 1)
            transfer.Transfer(mipMap, "m_MipMap");
        else
            transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usageMode, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        unsigned count = storedByteCount >= 0 ? (unsigned)storedByteCount : (unsigned)pixels.size();
        transfer.TransferTypeless(&count, "image data");
        transfer.TransferTypelessData((unsigned)pixels.size(), pixels.data());
        transfer.TransferResourceImage(kResourceImageGPU, "m_StreamData", stream, nullptr, 0);
    }
};

template<bool kSwap>
dynamic_array<uint8_t> WriteStoredTexture2D(StoredTexture2D& stored)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    stored.Transfer(write);
    write.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads the native-order form of stored into out (a Texture2D or a class deriving from it).
inline void ReadStoredTexture2D(StoredTexture2D& stored, Object& out)
{
    dynamic_array<uint8_t> bytes = WriteStoredTexture2D<false>(stored);
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> read;
    read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    out.VirtualRedirectTransfer(read);
    read.GetCachedReader().End();
}
} // namespace TestSupport
