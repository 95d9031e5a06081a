#include "Runtime/Persistence/Compression/Compression.h"

#include <lz4.h>
#include <lzma.h>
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

namespace
{
const uint32_t kLzmaPropertiesSize = 5;
const uint32_t kLzmaMinDictionarySize = 4096;

void* LzmaAlloc(void*, size_t count, size_t size)
{
    if (size != 0 && count > (size_t)-1 / size)
        return nullptr;
    return OSTRA_MALLOC_ALIGNED(kMemFile, count * size, 16);
}

void LzmaFree(void*, void* ptr)
{
    if (ptr != nullptr)
        OSTRA_FREE(kMemFile, ptr);
}

const lzma_allocator kLzmaAllocator = {LzmaAlloc, LzmaFree, nullptr};

// Parses the 5 property bytes (lc/lp/pb byte, little-endian dictionary size). The dictionary is
// clamped: a larger one only matters for match distances, and those that exceed the clamp fail
// decoding instead of making us allocate what the stream asks for.
bool ParseLzmaProperties(const uint8_t* props, uint32_t dictionaryLimit, lzma_options_lzma& options)
{
    uint32_t d = props[0];
    if (d >= 9 * 5 * 5)
        return false;
    options = lzma_options_lzma();
    options.lc = d % 9;
    d /= 9;
    options.lp = d % 5;
    options.pb = d / 5;
    uint32_t dictionary = (uint32_t)props[1] | ((uint32_t)props[2] << 8) | ((uint32_t)props[3] << 16) |
                          ((uint32_t)props[4] << 24);
    if (dictionary > LzmaDecompressor::kMaxDictionarySize)
        dictionary = LzmaDecompressor::kMaxDictionarySize;
    if (dictionary > dictionaryLimit)
        dictionary = dictionaryLimit;
    if (dictionary < kLzmaMinDictionarySize)
        dictionary = kLzmaMinDictionarySize;
    options.dict_size = dictionary;
    options.preset_dict = nullptr;
    options.preset_dict_size = 0;
    return true;
}

bool StartRawDecoder(lzma_stream& stream, const uint8_t* props, uint32_t dictionaryLimit)
{
    stream = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    if (!ParseLzmaProperties(props, dictionaryLimit, options))
        return false;
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = &options;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    stream.allocator = &kLzmaAllocator;
    return lzma_raw_decoder(&stream, filters) == LZMA_OK;
}

enum DecodeStatus
{
    kDecodeError,
    kDecodeOutputFull,
    kDecodeStreamEnd,
    kDecodeNeedsInput
};

// Decodes until the output is full, the stream's end code is reached or the input is used up.
DecodeStatus DecodeToBuffer(lzma_stream& stream, const uint8_t* input, size_t inputSize, uint8_t* output,
                            size_t outputSize, size_t& consumed, size_t& produced)
{
    stream.next_in = input;
    stream.avail_in = inputSize;
    stream.next_out = output;
    stream.avail_out = outputSize;
    DecodeStatus status = kDecodeNeedsInput;
    while (stream.avail_out > 0)
    {
        size_t inBefore = stream.avail_in;
        size_t outBefore = stream.avail_out;
        lzma_ret ret = lzma_code(&stream, LZMA_RUN);
        if (ret == LZMA_STREAM_END)
        {
            status = kDecodeStreamEnd;
            break;
        }
        if (ret != LZMA_OK && ret != LZMA_BUF_ERROR)
        {
            status = kDecodeError;
            break;
        }
        if (inBefore == stream.avail_in && outBefore == stream.avail_out)
        {
            status = kDecodeNeedsInput;
            break;
        }
    }
    if (status != kDecodeError && status != kDecodeStreamEnd && stream.avail_out == 0)
        status = kDecodeOutputFull;
    consumed = inputSize - stream.avail_in;
    produced = outputSize - stream.avail_out;
    return status;
}

struct LzmaStreamState
{
    lzma_stream stream;
    bool started;
};
} // namespace

bool LzmaDecompressor::DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                                        uint32_t& destinationSize) const
{
    if (sourceSize < kLzmaPropertiesSize)
        return false;
    const uint8_t* bytes = (const uint8_t*)source;
    // Distances can never reach beyond the output, so the dictionary need not be larger.
    lzma_stream stream;
    if (!StartRawDecoder(stream, bytes, destinationSize))
    {
        lzma_end(&stream);
        return false;
    }
    size_t consumed = 0, produced = 0;
    DecodeStatus status = DecodeToBuffer(stream, bytes + kLzmaPropertiesSize, sourceSize - kLzmaPropertiesSize,
                                         (uint8_t*)destination, destinationSize, consumed, produced);
    lzma_end(&stream);
    // Input that ends before the output is full and before the end code is a truncated stream.
    if (status == kDecodeError || status == kDecodeNeedsInput)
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
        lzma_end(&s->stream);
    }
    s->stream = LZMA_STREAM_INIT;
    s->started = false;
    return true;
}

void LzmaDecompressor::DecompressStreamDeinit(void* state) const
{
    LzmaStreamState* s = (LzmaStreamState*)state;
    if (s == nullptr)
        return;
    if (s->started)
        lzma_end(&s->stream);
    OSTRA_DELETE(s, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                        uint32_t& destinationSize, bool final) const
{
    LzmaStreamState* s = (LzmaStreamState*)state;
    if (s == nullptr)
        return false;
    const uint8_t* input = (const uint8_t*)source;
    size_t available = sourceSize;
    uint32_t skipped = 0;
    if (!s->started)
    {
        if (available < kLzmaPropertiesSize)
            return false;
        if (!StartRawDecoder(s->stream, input, kMaxDictionarySize))
        {
            lzma_end(&s->stream);
            s->stream = LZMA_STREAM_INIT;
            return false;
        }
        s->started = true;
        input += kLzmaPropertiesSize;
        available -= kLzmaPropertiesSize;
        skipped = kLzmaPropertiesSize;
    }
    size_t consumed = 0, produced = 0;
    DecodeStatus status =
        DecodeToBuffer(s->stream, input, available, (uint8_t*)destination, destinationSize, consumed, produced);
    if (status == kDecodeError)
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
