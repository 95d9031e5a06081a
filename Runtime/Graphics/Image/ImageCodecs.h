#pragma once
// PNG and JPEG decoding and encoding over libpng 1.6 and libjpeg-turbo's 6.2 interface. Decoders
// pull bytes from memory or a read function and recover from the libraries' fatal errors by a long
// jump into an error flag; rows are written bottom-up (row 0 of an image is the picture's bottom).
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Graphics/Image/Image.h"

typedef unsigned (*ImageReadFunc)(void* user, unsigned char* dst, unsigned count);
typedef void (*ImageWriteFunc)(void* user, unsigned char* bytes, unsigned count);

// Sides a decoded picture may have; a header beyond it is refused before any pixel is allocated.
const int kMaxDecodedImageSide = 16384;

class ImageDecoder
{
public:
    virtual ~ImageDecoder() {}
    void SetData(const unsigned char* data, unsigned size);
    // Stores the read function and reads the file header (width and height, or the error flag).
    virtual void SetReadFunc(void* user, ImageReadFunc read);
    // Decodes the whole picture into dst in format; sets the error flag on failure.
    bool DecodePixels(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format);

    bool HasError() const { return m_Error; }
    unsigned GetWidth() const { return m_Width; }
    unsigned GetHeight() const { return m_Height; }
    void SetError();

    static unsigned MemoryReadFunc(void* source, unsigned char* dst, unsigned count);

protected:
    virtual void InitDecoder() = 0;
    virtual void DecodePixelsImpl(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format) = 0;
    unsigned Read(unsigned char* dst, unsigned count) { return m_Read ? m_Read(m_ReadUser, dst, count) : 0; }

    bool m_Error = false;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
    void* m_ReadUser = nullptr;
    ImageReadFunc m_Read = nullptr;
    struct MemorySource
    {
        const unsigned char* data;
        unsigned remaining;
    } m_Source = {nullptr, 0};
};

class PngDecoder : public ImageDecoder
{
public:
    PngDecoder();
    ~PngDecoder() override;
    // With the flag set, chunks with a bad CRC are errors; without it they are used quietly.
    void SetComputeCrc(bool compute) { m_ComputeCrc = compute; }

protected:
    void InitDecoder() override;
    void DecodePixelsImpl(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format) override;

private:
    void Cleanup();
    static void ReadCallback(void* png, unsigned char* dst, size_t count);
    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_ComputeCrc = false;
};

struct JpegDecoderState;
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder() override;

protected:
    void InitDecoder() override;
    void DecodePixelsImpl(unsigned char* dst, unsigned rowBytes, bool flipRows, TextureFormat format) override;

private:
    void Cleanup();
    JpegDecoderState* m_State = nullptr;
};

// The 8 x 8 RGB24 picture (a red question mark on white, bottom row first) that stands in for a
// picture that could not be decoded.
extern const uint8_t kDummyErrorImage[8 * 8 * 3];

// Pixel bytes a decoded picture may take (64 MiB): a header asking for more is refused before any
// pixel is allocated, whatever its sides.
const size_t kMaxDecodedImageBytes = (size_t)64 << 20;

// Whether a picture of these sides fits both limits above in format.
bool IsDecodableImageSize(unsigned width, unsigned height, TextureFormat format);

// Gives the writable image a picture decodes into: the picture's size in the format the decoder
// chose (RGB24 for JPEG, ARGB32 for PNG). False when the target cannot take it.
typedef bool (*ImageDecodeTargetFunc)(void* user, TextureFormat format, int width, int height, ImageReference& target);

enum DecodeImageResult
{
    kImageDecoded,
    // Not a picture, damaged, or out of range (logged): the caller shows the error picture.
    kImageNotDecoded,
    // The target refused the picture's size or format.
    kImageTargetFailed
};

// The one decoding of a picture buffer (texture loads, downloads, the splash screen). A buffer
// starting with 0xFF is tried as JPEG, one starting with 0x89 as PNG. Sides beyond
// kMaxDecodedImageSide or pixels beyond kMaxDecodedImageBytes log "Texture has out of range width /
// height" before the target is asked for.
DecodeImageResult DecodeImageIntoTarget(const unsigned char* data, unsigned size, ImageDecodeTargetFunc target, void* user);

// Encoders. PNG: format 3 writes RGB rows of 3 bytes, anything else RGBA rows of 4 bytes.
// JPEG: RGB rows of 3 bytes. Rows are written from the last in memory (the picture's top) first.
bool ConvertBufferToPNGBuffer(const void* data, int width, int height, int rowBytes, TextureFormat format, void* user, ImageWriteFunc write);
bool ConvertBufferToJPGBuffer(const void* data, int width, int height, int rowBytes, int quality, void* user, ImageWriteFunc write);
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<unsigned char>& out);
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<unsigned char>& out, int quality);
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);
