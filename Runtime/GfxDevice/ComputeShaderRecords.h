#pragma once
// The stored records of a compute shader's kernels. The compute-shader asset reads and writes them;
// the device resolves a kernel's bindings, constant buffers and loose uniforms into them from the
// compiled program, so they sit at the device's level.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"

// How many of each resource a kernel, and how many constant buffers a variant, can have.
enum { kMaxComputeResources = 16 };

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0; // the device's sampler-state code
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

// A counter's binding as stored: the same two values the device takes as ComputeBufferCounter.
struct ComputeShaderCounter
{
    int32_t bindpoint = -1;
    int32_t offset = -1;

    ComputeBufferCounter ToDevice() const
    {
        ComputeBufferCounter c;
        c.bindIndex = bindpoint;
        c.offset = offset;
        return c;
    }
    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bindpoint, "bindpoint");
        transfer.Transfer(offset, "offset");
    }
};

struct ComputeShaderResource
{
    ZazovoDor::FastPropertyName name;          // the script-visible name
    ZazovoDor::FastPropertyName generatedName; // the compiler's name
    int32_t bindPoint = 0;
    ComputeShaderCounter counter;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(generatedName, "generatedName");
        transfer.Transfer(bindPoint, "bindPoint");
        transfer.Transfer(counter, "counter");
    }
};

// A value: in a constant buffer "offset" is its byte offset there; as a loose program uniform it is
// the uniform's location. Vectors have one row and a column per component.
struct ComputeShaderParam
{
    ZazovoDor::FastPropertyName name;
    int32_t type = 0; // 0 float, 1 int, other unsigned
    int32_t offset = 0;
    int32_t arraySize = 0; // 0 for a single value
    int32_t rowCount = 1;
    int32_t colCount = 1;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    ZazovoDor::FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

// Stored as a count and that many values; only three are ever kept.
struct ComputeThreadGroupSize
{
    uint32_t size[3] = {0, 0, 0};
};

template<>
struct SerializeTraits<ComputeThreadGroupSize>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "staticvector"; }
    template<class TransferFunction>
    static void Transfer(ComputeThreadGroupSize& data, TransferFunction& transfer)
    {
        std::vector<uint32_t> values;
        if (!transfer.IsReading())
            values.assign(data.size, data.size + 3);
        transfer.TransferSTLStyleArray(values);
        if (transfer.IsReading())
            for (size_t i = 0; i < 3; ++i)
                data.size[i] = i < values.size() ? values[i] : 0;
    }
};

struct ComputeShaderKernel
{
    ZazovoDor::FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers; // buffers or images
    std::vector<uint8_t> code;
    ComputeThreadGroupSize threadGroupSize;

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code");
        transfer.Transfer(threadGroupSize, "threadGroupSize");
    }
};
