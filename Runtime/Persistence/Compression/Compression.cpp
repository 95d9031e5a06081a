#include "Runtime/Persistence/Compression/Compression.h"

#include <lz4.h>
#include <lzma/LzmaDec.h>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// ---------------------------------------------------------------- LZ4

uint32_t Lz4Compressor::CalculateCompressedBufferSize(uint32_t size) const
{
    if (!Lz4Decompressor::ValidateBufferSize(size))
        return 0;
    int bound = LZ4_compressBound((int)size);
    return bound > 0 ? (uint32_t)bound : 0;
}

bool Lz4Compressor::CompressMemory(const void* source, uint32_t sourceSize, void* destination,
                                   uint32_t& destinationSize, CompressionLevel) const
{
    if (!Lz4Decompressor::ValidateBufferSize(sourceSize) || !Lz4Decompressor::ValidateBufferSize(destinationSize))
        return false;
    // The default compressor limits its output to the room given, as the limited-output form did.
    int result = LZ4_compress_default((const char*)source, (char*)destination, (int)sourceSize, (int)destinationSize);
    destinationSize = result > 0 ? (uint32_t)result : 0;
    return result > 0;
}

bool Lz4Decompressor::DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                                       uint32_t& destinationSize) const
{
    if (!ValidateBufferSize(sourceSize) || !ValidateBufferSize(destinationSize))
        return false;
    int result = LZ4_decompress_safe((const char*)source, (char*)destination, (int)sourceSize, (int)destinationSize);
    destinationSize = result > 0 ? (uint32_t)result : 0;
    return result > 0;
}

// ---------------------------------------------------------------- LZMA
// The LZMA SDK's decoder: it takes every legal property byte (lc up to 8, lp up to 4, pb up to 4),
// where a raw liblzma decoder refuses lc + lp > 4.

namespace
{
const uint32_t kLzmaPropertiesSize = LZMA_PROPS_SIZE;
const uint32_t kLzmaMinDictionarySize = 4096;

void* LzmaAlloc(void*, size_t size)
{
    return size != 0 ? OSTRA_MALLOC_ALIGNED(kMemFile, size, 16) : nullptr;
}

void LzmaFree(void*, void* ptr)
{
    if (ptr != nullptr)
        OSTRA_FREE(kMemFile, ptr);
}

ISzAlloc gLzmaAllocator = {LzmaAlloc, LzmaFree};

// Copies the 5 property bytes (lc/lp/pb byte, little-endian dictionary size) with the dictionary
// clamped: a larger one only matters for match distances, and those that exceed the clamp fail
// decoding instead of making us allocate what the stream asks for.
bool ClampLzmaProperties(const uint8_t* props, uint32_t dictionaryLimit, Byte (&out)[LZMA_PROPS_SIZE])
{
    if (props[0] >= 9 * 5 * 5)
        return false;
    uint32_t dictionary = (uint32_t)props[1] | ((uint32_t)props[2] << 8) | ((uint32_t)props[3] << 16) |
                          ((uint32_t)props[4] << 24);
    if (dictionary > LzmaDecompressor::kMaxDictionarySize)
        dictionary = LzmaDecompressor::kMaxDictionarySize;
    if (dictionary > dictionaryLimit)
        dictionary = dictionaryLimit;
    if (dictionary < kLzmaMinDictionarySize)
        dictionary = kLzmaMinDictionarySize;
    out[0] = props[0];
    for (int i = 0; i < 4; ++i)
        out[1 + i] = (Byte)(dictionary >> (8 * i));
    return true;
}

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool started;
};

// The decoder does pointer arithmetic on its buffers even when they are empty: an empty buffer is
// handed over as a valid address, never as null.
Byte gEmptyLzmaBuffer[1];
template<class T>
Byte* NonNullBuffer(T* buffer)
{
    return buffer != nullptr ? (Byte*)buffer : gEmptyLzmaBuffer;
}
} // namespace

bool LzmaDecompressor::DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                                        uint32_t& destinationSize) const
{
    if (sourceSize < kLzmaPropertiesSize)
        return false;
    const uint8_t* bytes = (const uint8_t*)source;
    // The output is the dictionary: distances can never reach beyond it.
    Byte props[LZMA_PROPS_SIZE];
    if (!ClampLzmaProperties(bytes, destinationSize, props))
        return false;
    SizeT produced = destinationSize;
    SizeT consumed = sourceSize - kLzmaPropertiesSize;
    ELzmaStatus status;
    SRes result = LzmaDecode(NonNullBuffer(destination), &produced, bytes + kLzmaPropertiesSize, &consumed, props,
                             LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &gLzmaAllocator);
    // Input that ends before the output is full and before the end code is a truncated stream.
    if (result != SZ_OK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
        return false;
    sourceSize = (uint32_t)consumed + kLzmaPropertiesSize;
    destinationSize = (uint32_t)produced;
    return true;
}

bool LzmaDecompressor::DecompressStreamInit(void** state) const
{
    if (state == nullptr)
        return false;
    LzmaStreamState* s = (LzmaStreamState*)*state;
    if (s == nullptr)
    {
        s = OSTRA_NEW(LzmaStreamState, kMemFile);
        if (s == nullptr)
            return false;
        *state = s;
    }
    else if (s->started)
    {
        LzmaDec_Free(&s->decoder, &gLzmaAllocator);
    }
    LzmaDec_Construct(&s->decoder);
    s->started = false;
    return true;
}

void LzmaDecompressor::DecompressStreamDeinit(void* state) const
{
    LzmaStreamState* s = (LzmaStreamState*)state;
    if (s == nullptr)
        return;
    if (s->started)
        LzmaDec_Free(&s->decoder, &gLzmaAllocator);
    OSTRA_DELETE(s, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                        uint32_t& destinationSize, bool final) const
{
    LzmaStreamState* s = (LzmaStreamState*)state;
    if (s == nullptr)
        return false;
    const uint8_t* input = NonNullBuffer(source);
    size_t available = source != nullptr ? sourceSize : 0;
    uint32_t skipped = 0;
    if (!s->started)
    {
        Byte props[LZMA_PROPS_SIZE];
        if (available < kLzmaPropertiesSize || !ClampLzmaProperties(input, kMaxDictionarySize, props))
            return false;
        LzmaDec_Construct(&s->decoder);
        if (LzmaDec_Allocate(&s->decoder, props, LZMA_PROPS_SIZE, &gLzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&s->decoder);
        s->started = true;
        input += kLzmaPropertiesSize;
        available -= kLzmaPropertiesSize;
        skipped = kLzmaPropertiesSize;
    }
    SizeT produced = destinationSize;
    SizeT consumed = available;
    ELzmaStatus status;
    if (LzmaDec_DecodeToBuf(&s->decoder, NonNullBuffer(destination), &produced, input, &consumed, LZMA_FINISH_ANY,
                            &status) != SZ_OK)
        return false;
    sourceSize = (uint32_t)consumed + skipped;
    destinationSize = (uint32_t)produced;
    return true;
}

// ---------------------------------------------------------------- factories

ICompressor* CreateCompressor(CompressionType type, MemLabelIdentifier label)
{
    if (type == kCompressionLz4)
        return OSTRA_NEW(Lz4Compressor, label)();
    return nullptr;
}

IDecompressor* CreateDecompressor(CompressionType type, MemLabelIdentifier label)
{
    switch (type)
    {
    case kCompressionLzma:
        return OSTRA_NEW(LzmaDecompressor, label)();
    case kCompressionLz4:
    case kCompressionLz4HC:
        return OSTRA_NEW(Lz4Decompressor, label)();
    default:
        return nullptr;
    }
}
