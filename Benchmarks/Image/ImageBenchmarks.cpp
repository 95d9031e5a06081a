// The image library against its references: the mode-0 copy against memcpy, the bilinear rescale
// against stb_image_resize, and the PNG and JPEG decoders against bare libpng and libjpeg.
#include <benchmark/benchmark.h>

#include <png.h>
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <stb/stb_image_resize.h>

#include "Runtime/Graphics/Image/ImageBlitter.h"
#include "Runtime/Graphics/Image/ImageCodecs.h"

namespace
{
Image Noise(int w, int h, TextureFormat format)
{
    Image image(w, h, format);
    uint32_t seed = 7;
    for (size_t i = 0; i < (size_t)image.GetRowBytes() * h; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Smooth enough that the codecs meet ordinary pictures rather than pure noise.
        image.GetImageData()[i] = (uint8_t)((i / 4 % 256) + (seed >> 29));
    }
    return image;
}

void BM_CopyRGBA32Mode0(benchmark::State& state)
{
    const Image src = Noise(2048, 2048, kTexFormatRGBA32Bit);
    Image dst(2048, 2048, kTexFormatRGBA32Bit);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageReference::kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_CopyRGBA32Mode0)->Unit(benchmark::kMillisecond);

void BM_CopyRGBA32Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> src(2048 * 2048 * 4, 1), dst(2048 * 2048 * 4);
    for (auto _ : state)
    {
        memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2048 * 2048 * 4);
}
BENCHMARK(BM_CopyRGBA32Memcpy)->Unit(benchmark::kMillisecond);

void BM_BilinearARGB32To720p(benchmark::State& state)
{
    const Image src = Noise(1024, 1024, kTexFormatARGB32Bit);
    Image dst(1280, 720, kTexFormatARGB32Bit);
    for (auto _ : state)
    {
        dst.BlitImage(src, ImageReference::kBlitBilinearScale);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BilinearARGB32To720p)->Unit(benchmark::kMillisecond);

void BM_StbResizeARGB32To720p(benchmark::State& state)
{
    const Image src = Noise(1024, 1024, kTexFormatARGB32Bit);
    Image dst(1280, 720, kTexFormatARGB32Bit);
    StbAllocContext context = {[](size_t size, void*) { return malloc(size); }, [](void* p, void*) { free(p); }, nullptr};
    for (auto _ : state)
    {
        stbir_resize(src.GetImageData(), 1024, 1024, 4096, dst.GetImageData(), 1280, 720, 1280 * 4, STBIR_TYPE_UINT8, 4, 0,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CUBICBSPLINE, STBIR_FILTER_MITCHELL,
                     STBIR_COLORSPACE_LINEAR, &context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StbResizeARGB32To720p)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> EncodedPng()
{
    const Image picture = Noise(1024, 1024, kTexFormatRGBA32Bit);
    dynamic_array<unsigned char> png(kMemTempAlloc);
    ConvertImageToPNGBuffer(picture, png);
    return std::vector<uint8_t>(png.begin(), png.end());
}

std::vector<uint8_t> EncodedJpeg()
{
    const Image picture = Noise(1024, 1024, kTexFormatRGB24Bit);
    dynamic_array<unsigned char> jpeg(kMemTempAlloc);
    ConvertImageToJPGBuffer(picture, jpeg, 90);
    return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
}

void BM_DecodePng(benchmark::State& state)
{
    const std::vector<uint8_t> png = EncodedPng();
    Image out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeImageBuffer(png.data(), (unsigned)png.size(), out));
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
        image.format = PNG_FORMAT_ARGB;
        png_image_finish_read(&image, nullptr, pixels.data(), -(png_int_32)(1024 * 4), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodePngBareLibpng)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state)
{
    const std::vector<uint8_t> jpeg = EncodedJpeg();
    Image out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeImageBuffer(jpeg.data(), (unsigned)jpeg.size(), out));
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
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), (unsigned long)jpeg.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels.data() + (size_t)(info.output_height - 1 - info.output_scanline) * 1024 * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeJpegBareLibjpeg)->Unit(benchmark::kMillisecond);
} // namespace
