// PNG and JPEG: decoding every colour type into bottom-up rows, truncated and damaged input, the
// size limit, the error picture, encoders and their output pieces. Fixtures are written here
// with libpng and libjpeg.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Runtime/Graphics/Image/ImageCodecs.h"
#include "Support/LogCapture.h"

namespace
{
struct PngFixture
{
    int width = 0, height = 0, bitDepth = 8, colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;
    double gamma = 0.0;
    // Rows top first, in the file's own sample layout.
    std::vector<std::vector<uint8_t>> rows;
};

void AppendToVector(png_structp png, png_bytep data, size_t size)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

std::vector<uint8_t> WritePng(const PngFixture& f)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendToVector, nullptr);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), (int)f.palette.size());
    if (!f.transparency.empty())
        png_set_tRNS(png, info, f.transparency.data(), (int)f.transparency.size(), nullptr);
    if (f.gamma > 0)
        png_set_gAMA(png, info, f.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const std::vector<uint8_t>& r : f.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void AppendJpeg(std::vector<uint8_t>& out, const JOCTET* data, size_t n) { out.insert(out.end(), data, data + n); }

// A JPEG of an RGB picture given top row first, through libjpeg's memory destination.
std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& rgbTopFirst, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgbTopFirst[(size_t)c.next_scanline * width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out;
    AppendJpeg(out, buffer, size);
    free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

ColorRGBA32 PixelAt(const Image& image, int x, int y)
{
    return ReadPixel<ColorRGBA32>(image.GetRowPtr(y) + x * GetBytesFromTextureFormat(image.GetFormat()), image.GetFormat());
}

bool IsErrorPicture(const Image& image)
{
    return image.GetWidth() == 8 && image.GetHeight() == 8 && image.GetFormat() == kTexFormatRGB24Bit &&
           memcmp(image.GetImageData(), kDummyErrorImage, sizeof(kDummyErrorImage)) == 0;
}

// The picture decoding of texture loads, into an image of the picture's size and format in place
// of the texture; asked counts the targets made.
struct ImageTarget
{
    Image* image;
    int* asked;
};
bool PrepareImageTarget(void* user, TextureFormat format, int width, int height, ImageReference& target)
{
    ImageTarget& t = *static_cast<ImageTarget*>(user);
    if (t.asked != nullptr)
        ++*t.asked;
    t.image->SetImage(width, height, format, true);
    target = *t.image;
    return true;
}
DecodeImageResult Decode(const std::vector<uint8_t>& bytes, Image& out, int* asked = nullptr)
{
    ImageTarget target = {&out, asked};
    return DecodeImageIntoTarget(bytes.empty() ? nullptr : bytes.data(), (unsigned)bytes.size(), &PrepareImageTarget, &target);
}
template<class Bytes>
DecodeImageResult Decode(const Bytes& bytes, Image& out)
{
    return Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), out);
}
} // namespace

TEST(PngDecoding, ColourTypesLoadAsARGB32BottomRowFirst)
{
    // Palette with a transparency chunk: the entries' alpha arrives.
    PngFixture palette;
    palette.width = 3;
    palette.height = 2;
    palette.bitDepth = 8;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.transparency = {0, 128};
    palette.rows = {{0, 1, 2}, {2, 2, 1}};
    Image image;
    ASSERT_EQ(kImageDecoded, Decode(WritePng(palette), image));
    ASSERT_EQ(kTexFormatARGB32Bit, image.GetFormat());
    EXPECT_TRUE(ColorRGBA32(255, 0, 0, 0) == PixelAt(image, 0, 1)) << "the top row is stored last";
    EXPECT_TRUE(ColorRGBA32(0, 255, 0, 128) == PixelAt(image, 1, 1));
    EXPECT_TRUE(ColorRGBA32(0, 0, 255, 255) == PixelAt(image, 2, 1)) << "entries past the chunk are opaque";
    EXPECT_TRUE(ColorRGBA32(0, 255, 0, 128) == PixelAt(image, 2, 0));

    // 16-bit grey: stripped to 8 bits, equal colour channels, opaque.
    PngFixture grey;
    grey.width = 2;
    grey.height = 1;
    grey.bitDepth = 16;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {{0x12, 0x34, 0xFE, 0x01}};
    const std::vector<uint8_t> greyBytes = WritePng(grey);
    ASSERT_TRUE(Decode(greyBytes, image) == kImageDecoded);
    EXPECT_TRUE(ColorRGBA32(0x12, 0x12, 0x12, 255) == PixelAt(image, 0, 0));
    EXPECT_TRUE(ColorRGBA32(0xFE, 0xFE, 0xFE, 255) == PixelAt(image, 1, 0));

    // 2-bit grey packs and expands to bytes.
    PngFixture packed;
    packed.width = 4;
    packed.height = 1;
    packed.bitDepth = 2;
    packed.colorType = PNG_COLOR_TYPE_GRAY;
    packed.rows = {{0x1B}}; // 0, 1, 2, 3
    const std::vector<uint8_t> packedBytes = WritePng(packed);
    ASSERT_TRUE(Decode(packedBytes, image) == kImageDecoded);
    EXPECT_EQ(0x55, PixelAt(image, 1, 0).r);
    EXPECT_EQ(0xFF, PixelAt(image, 3, 0).g);

    // Adam7 interlacing decodes to the same pixels as the plain file.
    PngFixture rgba;
    rgba.width = 11;
    rgba.height = 9;
    rgba.colorType = PNG_COLOR_TYPE_RGBA;
    for (int y = 0; y < 9; ++y)
    {
        std::vector<uint8_t> row;
        for (int x = 0; x < 11 * 4; ++x)
            row.push_back((uint8_t)(x * 5 + y * 31));
        rgba.rows.push_back(row);
    }
    Image plain, interlaced;
    const std::vector<uint8_t> plainBytes = WritePng(rgba);
    rgba.interlaced = true;
    const std::vector<uint8_t> interlacedBytes = WritePng(rgba);
    ASSERT_TRUE(Decode(plainBytes, plain) == kImageDecoded);
    ASSERT_TRUE(Decode(interlacedBytes, interlaced) == kImageDecoded);
    EXPECT_FALSE(IsErrorPicture(interlaced));
    EXPECT_TRUE(plain == interlaced);
    EXPECT_TRUE(ColorRGBA32(0, 5, 10, 15) == PixelAt(plain, 0, 8)) << "file's first row on top";

    // Other formats for the direct decoder: RGBA32 and BGRA32 orders; others are refused.
    struct Case
    {
        TextureFormat format;
        uint8_t first[4];
        bool ok;
    };
    for (const Case& c : {Case{kTexFormatRGBA32Bit, {0, 5, 10, 15}, true}, Case{kTexFormatBGRA32Bit, {10, 5, 0, 15}, true},
                          Case{kTexFormatRGB24Bit, {0, 0, 0, 0}, false}})
    {
        PngDecoder decoder;
        decoder.SetData(plainBytes.data(), (unsigned)plainBytes.size());
        std::vector<uint8_t> pixels(11 * 9 * 4);
        EXPECT_EQ(c.ok, decoder.DecodePixels(pixels.data(), 11 * 4, false, c.format)) << c.format;
        if (c.ok)
        {
            EXPECT_EQ(0, memcmp(c.first, pixels.data(), 4)) << c.format;
        }
    }
    // A row that does not fit the caller's row is refused rather than written past it.
    PngDecoder narrow;
    narrow.SetData(plainBytes.data(), (unsigned)plainBytes.size());
    std::vector<uint8_t> pixels(11 * 9 * 4, 0);
    EXPECT_FALSE(narrow.DecodePixels(pixels.data(), 11 * 3, false, kTexFormatRGBA32Bit));
}

TEST(PngDecoding, DamagedInputIsNotDecoded)
{
    PngFixture rgb;
    rgb.width = 40;
    rgb.height = 40;
    rgb.rows.assign(40, std::vector<uint8_t>(120, 7));
    const std::vector<uint8_t> good = WritePng(rgb);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0x42, 0x89, 0x50},
        std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), // "Read Error" inside the data
        std::vector<uint8_t>(good.begin(), good.begin() + 20),              // inside the header
    };
    std::vector<uint8_t> badCrc = good;
    badCrc[40] ^= 0xFF; // inside the compressed data: no longer inflates
    inputs.push_back(badCrc);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        Image image;
        EXPECT_EQ(kImageNotDecoded, Decode(inputs[i], image)) << "input " << i;
    }
    // The picture itself: red question mark on white, bottom row first.
    EXPECT_EQ(255, kDummyErrorImage[3 * 3 + 0]);
    EXPECT_EQ(0, kDummyErrorImage[3 * 3 + 1]) << "row 0, column 3 is red";
    EXPECT_EQ(255, kDummyErrorImage[(2 * 8 + 3) * 3 + 1]) << "row 2 is white";
    EXPECT_EQ(0, kDummyErrorImage[(7 * 8 + 2) * 3 + 2]) << "row 7, column 2 is red";
}

TEST(ImageDecoding, HeadersBeyondTheSideOrPixelLimitStopBeforeAllocating)
{
    LogCapture log;
    PngFixture wide;
    wide.width = 16385;
    wide.height = 1;
    wide.colorType = PNG_COLOR_TYPE_GRAY;
    wide.rows = {std::vector<uint8_t>(16385, 0)};
    const std::vector<uint8_t> bytes = WritePng(wide);
    Image image;
    int asked = 0;
    EXPECT_EQ(kImageNotDecoded, Decode(bytes, image, &asked));
    EXPECT_EQ(1u, log.Count("Texture has out of range width / height"));
    EXPECT_EQ(0, asked) << "no target is made for it";

    // The same for a JPEG header (the size fields of its frame marker patched).
    std::vector<uint8_t> rgb(16 * 8 * 3, 100);
    std::vector<uint8_t> jpeg = WriteJpeg(16, 8, rgb, 80);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
        {
            jpeg[i + 5] = 0x50; // height 0x5000 = 20480
            jpeg[i + 6] = 0x00;
            break;
        }
    EXPECT_EQ(kImageNotDecoded, Decode(jpeg, image, &asked));
    EXPECT_EQ(2u, log.Count("Texture has out of range width / height"));
    EXPECT_EQ(0, asked);

    // Sides within the limit whose pixels pass the budget: 4097 x 4097 ARGB32 is just over 64 MiB.
    PngFixture large;
    large.width = 4097;
    large.height = 4097;
    large.colorType = PNG_COLOR_TYPE_GRAY;
    large.rows.assign(4097, std::vector<uint8_t>(4097, 0));
    EXPECT_EQ(kImageNotDecoded, Decode(WritePng(large), image, &asked));
    EXPECT_EQ(3u, log.Count("Texture has out of range width / height"));
    EXPECT_EQ(0, asked);
}

TEST(JpegDecoding, RowsAreBottomUpAndTruncationEndsAtTheMarker)
{
    // Top half white, bottom half black.
    const int w = 64, h = 64;
    std::vector<uint8_t> rgb((size_t)w * h * 3, 0);
    std::fill(rgb.begin(), rgb.begin() + rgb.size() / 2, 255);
    for (size_t i = rgb.size() / 2; i < rgb.size(); i += 7)
        rgb[i] = (uint8_t)(i % 11); // texture, so that the scan has some length
    const std::vector<uint8_t> jpeg = WriteJpeg(w, h, rgb, 95);
    Image image;
    ASSERT_TRUE(Decode(jpeg, image) == kImageDecoded);
    ASSERT_EQ(kTexFormatRGB24Bit, image.GetFormat());
    EXPECT_LT(PixelAt(image, 5, 2).r, 10) << "row 0 is the bottom of the picture";
    EXPECT_GT(PixelAt(image, 5, h - 3).r, 245) << "the top row is stored last";

    // Other output layouts of the direct decoder.
    for (TextureFormat f : {kTexFormatARGB32Bit, kTexFormatRGBA32Bit, kTexFormatBGR24Bit, kTexFormatBGRA32Bit})
    {
        JpegDecoder decoder;
        decoder.SetData(jpeg.data(), (unsigned)jpeg.size());
        Image out(w, h, f);
        ASSERT_TRUE(decoder.DecodePixels(out.GetImageData(), (unsigned)out.GetRowBytes(), true, f)) << f;
        EXPECT_GT(PixelAt(out, 1, h - 1).g, 245) << f;
        EXPECT_EQ(255, PixelAt(out, 1, 0).a) << f;
    }
    JpegDecoder refused;
    refused.SetData(jpeg.data(), (unsigned)jpeg.size());
    std::vector<uint8_t> scratch((size_t)w * h * 4);
    EXPECT_FALSE(refused.DecodePixels(scratch.data(), w * 2, true, kTexFormatRGB16Bit));
    JpegDecoder narrow;
    narrow.SetData(jpeg.data(), (unsigned)jpeg.size());
    EXPECT_FALSE(narrow.DecodePixels(scratch.data(), w * 2, false, kTexFormatRGB24Bit)) << "rows of 3 bytes a pixel into rows of 2";

    // Cut inside the scan: the decoder sees an end marker and finishes without an error.
    size_t scan = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    ASSERT_GT(scan, 0u);
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + scan + (jpeg.size() - scan) / 2);
    JpegDecoder truncated;
    truncated.SetData(cut.data(), (unsigned)cut.size());
    ASSERT_FALSE(truncated.HasError());
    Image partial(w, h, kTexFormatRGB24Bit);
    EXPECT_TRUE(truncated.DecodePixels(partial.GetImageData(), (unsigned)partial.GetRowBytes(), true, kTexFormatRGB24Bit));
    EXPECT_GT(PixelAt(partial, 5, h - 1).r, 245) << "the rows before the cut decode";

    // A header cut short is an error: not decoded (the texture load shows the error picture).
    const std::vector<uint8_t> header(jpeg.begin(), jpeg.begin() + 30);
    EXPECT_EQ(kImageNotDecoded, Decode(header, image));
}

TEST(ImageEncoding, PngRoundTripsAndJpegArrivesInPieces)
{
    // PNG: RGBA32 and RGB24 images come back exactly; an ARGB32 image is converted to RGBA first.
    Image rgba(19, 7, kTexFormatRGBA32Bit), rgb(19, 7, kTexFormatRGB24Bit);
    for (int i = 0; i < 19 * 7 * 4; ++i)
        rgba.GetImageData()[i] = (uint8_t)(i * 13 + (i >> 5));
    rgb.BlitImage(rgba);
    for (const Image* source : {&rgba, &rgb})
    {
        dynamic_array<unsigned char> png(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNGBuffer(*source, png));
        EXPECT_EQ(source == &rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, png[25]) << "colour type in the header";
        Image decoded;
        ASSERT_TRUE(Decode(png, decoded) == kImageDecoded);
        Image back(19, 7, source->GetFormat());
        back.BlitImage(decoded);
        EXPECT_TRUE(back == *source);
    }
    Image argb(19, 7, kTexFormatARGB32Bit);
    argb.BlitImage(rgba);
    dynamic_array<unsigned char> fromArgb(kMemTempAlloc), fromRgba(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToPNGBuffer(argb, fromArgb));
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgba, fromRgba));
    EXPECT_EQ(fromRgba.size(), fromArgb.size());
    EXPECT_EQ(0, memcmp(fromRgba.data(), fromArgb.data(), fromRgba.size()));
    // JPEG takes RGB24: the ARGB32 image is encoded through an RGB24 copy, to the same bytes.
    dynamic_array<unsigned char> jpgFromArgb(kMemTempAlloc), jpgFromRgb(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(argb, jpgFromArgb, 90));
    ASSERT_TRUE(ConvertImageToJPGBuffer(rgb, jpgFromRgb, 90));
    EXPECT_EQ(jpgFromRgb.size(), jpgFromArgb.size());
    EXPECT_EQ(0, memcmp(jpgFromRgb.data(), jpgFromArgb.data(), jpgFromRgb.size()));

    // JPEG: noise at top quality is far beyond one buffer; it arrives in 65535-byte pieces.
    const int w = 512, h = 256;
    Image noise(w, h, kTexFormatRGB24Bit);
    uint32_t seed = 12345;
    for (int i = 0; i < w * h * 3; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        noise.GetImageData()[i] = (uint8_t)(seed >> 24);
    }
    std::vector<unsigned> pieces;
    std::vector<uint8_t> joined;
    struct Sink
    {
        std::vector<unsigned>* pieces;
        std::vector<uint8_t>* joined;
    } sink = {&pieces, &joined};
    ASSERT_TRUE(ConvertBufferToJPGBuffer(noise.GetImageData(), w, h, noise.GetRowBytes(), 100, &sink, [](void* user, unsigned char* bytes, unsigned n) {
        Sink* s = static_cast<Sink*>(user);
        s->pieces->push_back(n);
        s->joined->insert(s->joined->end(), bytes, bytes + n);
    }));
    ASSERT_GE(pieces.size(), 3u);
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_EQ(65535u, pieces[i]) << i;
    EXPECT_GT(pieces.back(), 0u);
    EXPECT_LT(pieces.back(), 65536u);
    Image decoded;
    ASSERT_TRUE(Decode(joined, decoded) == kImageDecoded);
    EXPECT_EQ(w, decoded.GetWidth());

    // The library refuses sides above its maximum: the encoder reports it instead of ending the process.
    LogCapture log;
    std::vector<uint8_t> tooWide(65501 * 3, 0);
    std::vector<unsigned> none;
    EXPECT_FALSE(ConvertBufferToJPGBuffer(tooWide.data(), 65501, 1, 65501 * 3, 75, &none, [](void*, unsigned char*, unsigned) {}));
    dynamic_array<unsigned char> empty(kMemTempAlloc);
    EXPECT_FALSE(ConvertImageToJPGBuffer(ImageReference(), empty, 75));
}
