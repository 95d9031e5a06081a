// Picture bytes from downloads and scripts: PNG and JPEG headers, chunks, scans, palettes and
// truncations. Whatever arrives, both decoders must fail cleanly or write inside their target.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

namespace
{
// Pictures are decoded only up to this many pixels, so the run measures the decoders rather than
// the allocator (a 16384 x 16384 header is a legal 1 GiB request).
const uint64_t kMaxPixels = 1u << 22;

void Decode(ImageDecoder& decoder, const uint8_t* data, size_t size, TextureFormat format)
{
    decoder.SetData(data, (unsigned)size);
    if (decoder.HasError())
        return;
    const uint64_t pixels = (uint64_t)decoder.GetWidth() * decoder.GetHeight();
    if (pixels == 0 || pixels > kMaxPixels)
        return;
    Image target((int)decoder.GetWidth(), (int)decoder.GetHeight(), format);
    decoder.DecodePixels(target.GetImageData(), (unsigned)target.GetRowBytes(), (size & 1) != 0, format);
}

bool QuietImageConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogEntryHandler(&QuietImageConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        PngDecoder png;
        Decode(png, data, size, size % 3 == 0 ? kTexFormatARGB32Bit : size % 3 == 1 ? kTexFormatRGBA32Bit : kTexFormatBGRA32Bit);
    }
    {
        JpegDecoder jpeg;
        Decode(jpeg, data, size, size % 2 == 0 ? kTexFormatRGB24Bit : kTexFormatARGB32Bit);
    }
    return 0;
}
