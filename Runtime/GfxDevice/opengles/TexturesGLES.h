#pragma once
// Native texture records of the OpenGL ES device, texture uploads (whole textures with their faces,
// slices and mips, and 2D sub-rectangles) and the table of sparse textures.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

struct DeviceStateGLES;

// The record behind one TextureID.
struct GLESTexture
{
    uint32_t name = 0;            // GL texture name, 0 until generated
    uint64_t imageWriteStamp = 0; // last image write, read by the memory-barrier tracking
    TextureDimension dim = kTexDim2D;
    gl::TexFormat format = gl::kTexFormatRGBA8;
    int32_t width = 1, height = 1, depth = 1; // depth is 6 for cube maps
    int32_t mipCount = 1;
    uint32_t internalFormat = 0;  // filled when a render surface creates the storage
    TextureID id;                 // the identifier the record is registered under
    bool external = false;        // the GL texture is someone else's (a VR device's): never deleted here
};

struct SparseTextureInfoGLES
{
    int32_t width, height, tileWidth, tileHeight, sparseLevels;
    int32_t format; // gl::TexFormat
};

namespace gles
{
// The record of an identifier, or null. The texture-ID map holds a 32-bit value, so records live in a
// slot table and the map stores slot + 1.
GLESTexture* QueryNativeTexture(TextureID id);
// The existing record, or a default one registered under id.
GLESTexture* TextureIdMapGLES_QueryOrAlloc(TextureID id);
// As QueryOrAlloc, and generates the GL name (storing dim) when the record has none.
GLESTexture* TextureIdMapGLES_QueryOrCreate(ApiGLES& api, TextureDimension dim, TextureID id);
// Registers a copy of record under id (an alias of the same GL texture).
GLESTexture* RegisterNativeTextureCopy(TextureID id, const GLESTexture& record);
// Erases the identifier and frees its record; the GL texture is left alone.
void FreeNativeTexture(TextureID id);
// Frees every record (device shut-down); the identifiers leave the map.
void FreeAllNativeTextures();
size_t GetNativeTextureCount();

// Bytes of one image of an engine format (block formats by their block rules); 0 for an empty size.
size_t TextureImageSizeGLES(TextureFormat format, int width, int height);
// The width and height below which a format's mip images do not shrink in bytes (its block).
int TextureMinimumMipSizeGLES(TextureFormat format);
// The format the data is converted to before upload on this device.
TextureFormat GetUploadFormatGLES(TextureFormat format, const GraphicsCaps& caps);
// Whether pixels of the format can be converted here (every plain format with a pixel form).
bool CanConvertPixelsGLES(TextureFormat format);
// Converts count pixels between two convertible formats.
void ConvertPixelsGLES(const uint8_t* src, TextureFormat srcFormat, uint8_t* dst, TextureFormat dstFormat, size_t count);

// Whole texture: faces (6 for cube maps, depth layers for 2D arrays) at data + f * faceStride, each a
// chain of mip levels. Refuses (error log, nothing uploaded, 0 returned) when dataSize is smaller than
// the faces and mips need, or when the format cannot be uploaded on this device. Null data allocates.
size_t UploadTexture(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, GLESTexture& texture, TextureFormat format,
                     const void* data, size_t dataSize, size_t faceStride, int width, int height, int depth, int mipCount,
                     TextureColorSpace colorSpace);
bool UploadTexture2DSubData(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, uint32_t glName,
                            TextureFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width,
                            int height, TextureColorSpace colorSpace);

// Tile size (1, 1 on failure).
GfxDevice::SparseTextureInfo CreateSparseTextureGLES(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state,
                                                     TextureID id, int width, int height, gl::TexFormat format, int mipCount);
void UploadSparseTextureTileGLES(ApiGLES& api, const TranslateGLES& translate, DeviceStateGLES& state, TextureID id, int tileX,
                                 int tileY, int mipLevel, const uint8_t* data, size_t dataSize);
void DeleteSparseTextureGLES(TextureID id);
const SparseTextureInfoGLES* FindSparseTextureGLES(TextureID id);
}
