// Picture bytes from downloads and scripts: PNG and JPEG headers, chunks, scans, palettes and
// truncations, through the one decoding the loads take and through both decoders in every format.
// Whatever arrives, they must fail cleanly or write inside their target.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

namespace
{
// Pictures within the decoders' own limits (IsDecodableImageSize, as every load takes them) are
// decoded; a larger header must be refused by the loads, which DecodeImageIntoTarget checks below.
void Decode(ImageDecoder& decoder, const uint8_t* data, size_t size, TextureFormat format)
{
    decoder.SetData(data, (unsigned)size);
    if (decoder.HasError() || !IsDecodableImageSize(decoder.GetWidth(), decoder.GetHeight(), format))
        return;
    Image target((int)decoder.GetWidth(), (int)decoder.GetHeight(), format);
    decoder.DecodePixels(target.GetImageData(), (unsigned)target.GetRowBytes(), (size & 1) != 0, format);
}

// The loads' target: an image of the size and format asked for, which must be within the limits.
bool PrepareTarget(void* user, TextureFormat format, int width, int height, ImageReference& target)
{
    if (!IsDecodableImageSize((unsigned)width, (unsigned)height, format))
        __builtin_trap();
    Image& image = *static_cast<Image*>(user);
    image.SetImage(width, height, format, true);
    target = image;
    return true;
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
        Image image;
        DecodeImageIntoTarget(data, (unsigned)size, &PrepareTarget, &image);
    }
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
