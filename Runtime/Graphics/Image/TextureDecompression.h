#pragma once
// Software decoders for block-compressed textures the GPU cannot sample: DXT1, DXT3 and DXT5, PVRTC
// 2- and 4-bit, and ETC1/ETC2 (RGB8, RGB8 with punch-through alpha, RGBA8 with EAC alpha). Output pixels are 32-bit
// words with the bytes R, G, B, A in memory order.
#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Image/TextureFormat.h"

// Whether DecompressNativeTextureFormat can decode the format.
bool CanDecompressTextureFormat(TextureFormat format);
// A compressed format the device cannot sample: its data is decoded on the CPU before upload.
bool NeedToDecompressTextureFormat(TextureFormat format);
// Decodes a whole width x height image. destStride is the destination row length in pixels. DXT writes
// whole 4x4 blocks, so the destination must hold the size rounded up to blocks; ETC clips at the
// destination's width and height. False, with nothing written, for a format it cannot decode and
// for PVRTC sides that are not powers of two.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint32_t* src, int destStride, int destHeight,
                                   uint32_t* dst);
// The same for one mip level (the level does not change the decoding).
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel, const uint32_t* src,
                                               int destStride, int destHeight, uint32_t* dst);
// Bytes of blocks the decoder reads for an image of that size: whole blocks, which can be more than
// the image size rules give (ETC sizes that are not multiples of 4).
size_t GetDecompressionInputSize(TextureFormat format, int width, int height);
// Decodes one stored level of levelBytes bytes like DecompressNativeTextureFormat. A level can hold
// fewer bytes than the whole blocks the decoder reads (ETC sizes count pixels, not blocks), and its
// bytes need not be word-aligned: the decoder then reads a zero-padded copy.
bool DecompressStoredTextureLevel(TextureFormat format, int width, int height, const uint8_t* level, size_t levelBytes,
                                  int destStride, int destHeight, uint32_t* dst);
// Prints the console warning about decompressing textures of the format's family.
void PrintWarningAboutDecompressingTexture(TextureFormat format);

// The DXT building blocks, over blocksX x blocksY blocks.
void GetColorBlockColors(const uint8_t* block, uint8_t colors[16]);
// The eight alpha levels of a DXT5 alpha block from its two end points.
void DecodeAlpha3BitLinear(uint8_t a0, uint8_t a1, uint8_t alpha[8]);
void DecompressDXT1(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst);
void DecompressDXT3(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst);
void DecompressDXT5(int blocksX, int blocksY, int destStride, const uint32_t* src, uint32_t* dst);

// ETC decoders: (destination, source blocks, width, height, destination width, destination height).
void DecompressETC2_RGB8(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight);
void DecompressETC2_RGB8_A1(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight);
void DecompressETC2_RGBA8(uint8_t* dst, const uint8_t* src, int width, int height, int destWidth, int destHeight);
