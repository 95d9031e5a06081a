#pragma once
// Buffer compression used by archives (and the shader system): one-call and progressive forms,
// picked by the compression type stored in the low 6 bits of archive flags.
#include <cstddef>
#include <cstdint>
#include "Runtime/Foundation/Memory/MemoryLabels.h"

enum CompressionType
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    kCompressionCount = 4
};

typedef int CompressionLevel;

class ICompressor
{
public:
    virtual ~ICompressor() {}
    virtual CompressionType GetType() const = 0;
    // Output room that always suffices for `size` input bytes.
    virtual uint32_t CalculateCompressedBufferSize(uint32_t size) const = 0;
    // destinationSize: room on entry, bytes written on return.
    virtual bool CompressMemory(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                                CompressionLevel level) const = 0;
    virtual bool CompressStreamInit(void** state, CompressionLevel level) const = 0;
    virtual void CompressStreamDeinit(void* state) const = 0;
    virtual bool CompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                uint32_t& destinationSize, bool final) const = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() {}
    virtual CompressionType GetType() const = 0;
    // Sizes: available input and output room on entry; bytes consumed and produced on return.
    virtual bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                                  uint32_t& destinationSize) const = 0;
    // Creates (*state null) or resets a stream state.
    virtual bool DecompressStreamInit(void** state) const = 0;
    virtual void DecompressStreamDeinit(void* state) const = 0;
    virtual bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                                  uint32_t& destinationSize, bool final) const = 0;
};

class Lz4Compressor : public ICompressor
{
public:
    CompressionType GetType() const override { return kCompressionLz4; }
    uint32_t CalculateCompressedBufferSize(uint32_t size) const override;
    bool CompressMemory(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                        CompressionLevel level) const override;
    bool CompressStreamInit(void** state, CompressionLevel level) const override { return false; }
    void CompressStreamDeinit(void* state) const override {}
    bool CompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                        uint32_t& destinationSize, bool final) const override
    {
        return false;
    }
};

class Lz4Decompressor : public IDecompressor
{
public:
    // LZ4 counts sizes in a signed int.
    static bool ValidateBufferSize(uint32_t size) { return size <= 2147483646u; }

    CompressionType GetType() const override { return kCompressionLz4; }
    bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize) const override;
    bool DecompressStreamInit(void** state) const override { return false; }
    void DecompressStreamDeinit(void* state) const override {}
    bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize, bool final) const override
    {
        return false;
    }
};

// Input: 5 LZMA property bytes followed directly by the raw LZMA data (no length field).
class LzmaDecompressor : public IDecompressor
{
public:
    // Outside data names the dictionary size; larger requests are refused rather than allocated.
    static constexpr uint32_t kMaxDictionarySize = 64u * 1024u * 1024u;

    CompressionType GetType() const override { return kCompressionLzma; }
    bool DecompressMemory(const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize) const override;
    bool DecompressStreamInit(void** state) const override;
    void DecompressStreamDeinit(void* state) const override;
    bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize, bool final) const override;
};

ICompressor* CreateCompressor(CompressionType type, MemLabelIdentifier label);
IDecompressor* CreateDecompressor(CompressionType type, MemLabelIdentifier label);
