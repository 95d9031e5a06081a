// PNG and JPEG pictures loaded into a Texture2D as the player loads them (DecodeImageIntoTexture,
// without a device, so nothing uploads), beside bare libpng and libjpeg decoding the same bytes into
// the same layout and row order.
#include <benchmark/benchmark.h>

#include <png.h>
#include <stdio.h>

#include <cstdint>
#include <vector>

#include <jpeglib.h>

#include "Benchmarks/Image/NoiseImage.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"

namespace
{
// The 1024x1024 size is also written into the bare decoder's buffer and row stride, so they have
// to change together. The encoded bytes are copied out because the temporary array ends with this
// function.
std::vector<uint8_t> EncodedPng()
{
    const Image picture = BenchmarkNoiseImage(1024, 1024, kTexFormatRGBA32Bit);
    dynamic_array<unsigned char> png(kMemTempAlloc);
    ConvertImageToPNGBuffer(picture, png);
    return std::vector<uint8_t>(png.begin(), png.end());
}

// Encoded from RGB without alpha, at quality 90. The bare decoder relies on the same 1024 width
// and three bytes per pixel.
std::vector<uint8_t> EncodedJpeg()
{
    const Image picture = BenchmarkNoiseImage(1024, 1024, kTexFormatRGB24Bit);
    dynamic_array<unsigned char> jpeg(kMemTempAlloc);
    ConvertImageToJPGBuffer(picture, jpeg, 90);
    return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
}

// The texture a picture is loaded into, as the player's loads make it (no device: nothing uploads).
Texture2D& PictureTexture()
{
    // Made on first use and shared by the PNG and JPEG benchmarks, so iterations decode into the
    // same object again and again.
    static Texture2D* s_Texture = nullptr;
    if (s_Texture == nullptr)
    {
        // The upload benchmarks of this suite may have registered the classes already.
        if (Object::ClassIDToRTTI(Texture2D::GetClassIDStatic()) == nullptr)
        {
            Object::StaticInitialize();
            RegisterClass_Texture();
            RegisterClass_Texture2D();
            Object::InitializeAllClasses();
            Object::CallInitializeClass();
        }
        s_Texture = (Texture2D*)ProduceObjectOfType<Texture2D>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(s_Texture);
        s_Texture->Reset();
    }
    return *s_Texture;
}

void BM_DecodePng(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodedPng();
    Texture2D& texture = PictureTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DecodeImageIntoTexture(texture, png.data(), (unsigned)png.size(), kLoadImageUncompressed, false));
    state.SetLabel("DecodeImageIntoTexture");
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

// libpng's own simplified reader into the same ARGB layout and row order.
void BM_DecodePngBareLibpng(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodedPng();
    std::vector<uint8_t> pixels(1024 * 1024 * 4);
    for (auto _ : state)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set between the two calls: the first reads the header and fills in the file's own
        // format, and the second converts to whatever format stands here.
        image.format = PNG_FORMAT_ARGB;
        // A negative stride stores the rows bottom-up while the pointer still names the start of
        // the buffer. The top picture row lands at byte 1023 * 4096 = 4,190,208, and the bottom
        // one at 0.
        png_image_finish_read(&image, nullptr, pixels.data(), -(png_int_32)(1024 * 4), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodePngBareLibpng)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodedJpeg();
    Texture2D& texture = PictureTexture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DecodeImageIntoTexture(texture, jpeg.data(), (unsigned)jpeg.size(), kLoadImageUncompressed, false));
    state.SetLabel("DecodeImageIntoTexture");
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

void BM_DecodeJpegBareLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodedJpeg();
    std::vector<uint8_t> pixels(1024 * 1024 * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it. The standard one ends the process on a fatal error.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), (unsigned long)jpeg.size());
        jpeg_read_header(&info, TRUE);
        // jpeg_read_header sets the default output colour space, so the choice has to follow it
        // and precede jpeg_start_decompress.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        // jpeg_read_scanlines advances output_scanline, which ends the loop. output_height is
        // valid here because decompression has started.
        while (info.output_scanline < info.output_height)
        {
            // Counts rows from the bottom: scanline 0 goes to row 1023, at byte 3,142,656, and
            // scanline 1023 to byte 0.
            JSAMPROW row = pixels.data() + (size_t)(info.output_height - 1 - info.output_scanline) * 1024 * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        // Comes after the last scanline, since libjpeg treats finishing early as an error.
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeJpegBareLibjpeg)->Unit(benchmark::kMillisecond);
} // namespace
