// Parameter packing, dynamic vertex buffer fills and the texture-id map, each beside its reference:
// a plain memcpy of the same bytes, or std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// Every PackingSetup calls this, but the flag lets the property names be initialised only once. It
// has to run before the constructor makes its first FastPropertyName. The flag is a plain bool, so
// calls are expected from one thread.
void EnsureNames()
{
    static bool done = false;
    if (!done)
    {
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        done = true;
    }
}

// A program of 10 vectors, 4 matrices and 4 textures, all found in the local sheet.
struct PackingSetup
{
    GpuProgramParameters params;
    // Created by the constructor and released by the destructor, so it lives as long as the
    // parameters that are looked up in it.
    ShaderPropertySheet* sheet;

    PackingSetup()
    {
        EnsureNames();
        sheet = new ShaderPropertySheet(kMemShader);
        for (int i = 0; i < 10; ++i)
        {
            const std::string name = "_Vector" + std::to_string(i);
            // Vectors take indices 0 to 9 and the matrices below continue at 10 to 13, so the two
            // groups do not overlap. The same name is entered in the sheet, because PrepareValues
            // gets no second sheet to fall back on.
            params.AddVectorParam(name.c_str(), i, 0, 0, 4, -1, nullptr);
            sheet->SetVector(ZazovoDor::FastPropertyName(name.c_str()), Vector4f((float)i, 1, 2, 3));
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Matrix" + std::to_string(i);
            params.AddMatrixParam(name.c_str(), 10 + i, 0, 0, 4, 4, -1, nullptr);
            Matrix4x4f m;
            m.SetTranslate(Vector3f((float)i, 0, 0));
            sheet->SetMatrix(ZazovoDor::FastPropertyName(name.c_str()), m);
        }
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Texture" + std::to_string(i);
            params.AddTextureParam(name.c_str(), i, i, kTexDim2D, nullptr);
            sheet->SetTextureWithNoAuxiliaryProperties(ZazovoDor::FastPropertyName(name.c_str()), TextureID(100 + i), kTexDim2D);
        }
        // Comes after the last Add call, when all 18 parameters are in the list; the benchmark
        // reads GetValuesSize() from the finished list.
        params.UpdateParamBufferSize();
    }
    ~PackingSetup() { sheet->Release(kMemShader); }
};

void BM_PrepareValues_10Vectors4Matrices4Textures(benchmark::State& state)
{
    PackingSetup setup;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // Reserving before the loop keeps the buffer's growth out of the measured passes.
    out.reserve(setup.params.GetValuesSize());
    for (auto _ : state)
    {
        // Each pass starts from an empty buffer, so out.size() after the loop is the size of one
        // packing and not a running total. The capacity stays available for the next pass.
        out.resize_uninitialized(0);
        setup.params.PrepareValues(setup.sheet, nullptr, out, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)out.size());
}
BENCHMARK(BM_PrepareValues_10Vectors4Matrices4Textures);

// Reference: copying the same number of bytes from one flat block.
void BM_PrepareValues_MemcpyReference(benchmark::State& state)
{
    PackingSetup setup;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    // One real packing supplies the length and content, so the memcpy moves exactly as many bytes
    // as PrepareValues produces, even if the parameter set changes.
    setup.params.PrepareValues(setup.sheet, nullptr, packed, 0, nullptr, nullptr);
    std::vector<uint8_t> source(packed.data(), packed.data() + packed.size());
    std::vector<uint8_t> out(packed.size());
    for (auto _ : state)
    {
        memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)source.size());
}
BENCHMARK(BM_PrepareValues_MemcpyReference);

// Three floats and a 32-bit colour make 16 bytes without padding, so a million vertices are
// 16,000,000 bytes per pass. The size is also the stride given to GetChunk.
struct FillVertex
{
    float x, y, z;
    uint32_t color;
};

const uint32_t kFillVertices = 1000000;

void BM_DynamicVBOFill_1MVertices(benchmark::State& state)
{
    RecordingGfxDevice device;
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (auto _ : state)
    {
        DynamicVBOChunkHandle handle;
        // On failure the handle holds nothing to write to, so the loop is left at once; the
        // library also expects a break after SkipWithError.
        if (!vbo.GetChunk(sizeof(FillVertex), kFillVertices, 0, kPrimitiveTriangles, &handle))
        {
            state.SkipWithError("chunk allocation failed");
            break;
        }
        FillVertex* v = (FillVertex*)handle.vbPtr;
        for (uint32_t i = 0; i < kFillVertices; ++i)
        {
            // The index stays below 2^24, so each value up to 999,999 is exact as a float.
            v[i].x = (float)i;
            v[i].y = 1.0f;
            v[i].z = 2.0f;
            v[i].color = 0xFFFFFFFFu;
        }
        // The chunk is released with the number of vertices written before the buffers are
        // swapped, so no chunk is still open when the frame changes.
        vbo.ReleaseChunk(handle, kFillVertices, 0);
        benchmark::DoNotOptimize(handle.vbPtr);
        // Each pass acts as one frame: the swap lets the next GetChunk start over instead of
        // adding another million vertices behind this one.
        vbo.SwapBuffers((uint16_t)DynamicVBO::NextFrame());
        // The device records its calls, so the log is emptied to keep memory from growing with the
        // iteration count.
        device.ClearLog();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kFillVertices * (int64_t)sizeof(FillVertex));
}
BENCHMARK(BM_DynamicVBOFill_1MVertices)->Unit(benchmark::kMillisecond);

// Reference: memcpy of the same vertex bytes into a plain buffer.
void BM_DynamicVBOFill_MemcpyReference(benchmark::State& state)
{
    // Both vectors are written during construction, so their pages are already touched when the
    // timing starts.
    std::vector<FillVertex> source(kFillVertices, FillVertex{1.0f, 1.0f, 2.0f, 0xFFFFFFFFu});
    std::vector<FillVertex> out(kFillVertices);
    for (auto _ : state)
    {
        memcpy(out.data(), source.data(), source.size() * sizeof(FillVertex));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kFillVertices * (int64_t)sizeof(FillVertex));
}
BENCHMARK(BM_DynamicVBOFill_MemcpyReference)->Unit(benchmark::kMillisecond);

// Texture identifiers as the device hands them out: dense, from 1 upwards.
void BM_TextureIdMap_InsertAndQuery(benchmark::State& state)
{
    const uint32_t count = (uint32_t)state.range(0);
    for (auto _ : state)
    {
        // The map is built anew in each pass, so construction, growth and destruction are timed
        // too. The reference does the same and likewise reserves nothing.
        TextureIdHashMap map;
        for (uint32_t id = 1; id <= count; ++id)
            map.Set(id, (int32_t)(id * 3));
        // Summing the values makes every lookup count. With 256 identifiers the result is 3 * (256
        // * 257 / 2) = 98,688.
        int64_t sum = 0;
        for (uint32_t id = 1; id <= count; ++id)
        {
            // A miss would leave the zero and add nothing, just as the reference adds 0 when
            // find() reaches end().
            int32_t v = 0;
            map.Find(id, &v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    // One item is one identifier, covering its insertion and its lookup: 256 items a pass for
    // Arg(256), not 512.
    state.SetItemsProcessed((int64_t)state.iterations() * count);
}
BENCHMARK(BM_TextureIdMap_InsertAndQuery)->Arg(256)->Arg(4096);

void BM_TextureIdMap_UnorderedMapReference(benchmark::State& state)
{
    const uint32_t count = (uint32_t)state.range(0);
    for (auto _ : state)
    {
        std::unordered_map<uint32_t, int32_t> map;
        for (uint32_t id = 1; id <= count; ++id)
            map[id] = (int32_t)(id * 3);
        int64_t sum = 0;
        for (uint32_t id = 1; id <= count; ++id)
        {
            // find() is used because operator[] would insert a missing key and so change the map
            // while it is being queried.
            auto it = map.find(id);
            sum += it == map.end() ? 0 : it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * count);
}
BENCHMARK(BM_TextureIdMap_UnorderedMapReference)->Arg(256)->Arg(4096);
} // namespace
