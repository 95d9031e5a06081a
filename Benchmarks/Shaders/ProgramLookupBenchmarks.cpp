// A warm keyword-variant lookup of one shader stage against its yardstick: XXH32 over the 32 bytes
// of the keyword set plus one std::unordered_map::find.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/Programs/Program.h"

namespace
{
// Compares a keyword lookup in a filled Program with one hash and one map find over the same
// sixteen sets. The device stub supplies an empty GpuProgram for whatever it is asked to compile,
// so no GL is needed. The lookup is made once before timing, which leaves its result cached for
// the loop.
class CompilingDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput&) override
    {
        return OSTRA_NEW(GpuProgram, kMemShader)();
    }
    void DestroySubProgram(ZazovoDor::SubProgram* subProgram) override { OSTRA_DELETE(subProgram, kMemShader); }
};

const int kVariants = 16;

// The first keyword is unique to a variant and the second is shared by every fourth one: variant 8
// holds 48 and 100, and a draw asks with 48, 100 and 200.
ShaderKeywordSet VariantKeywords(int i)
{
    ShaderKeywordSet s;
    s.Enable(40 + i);
    s.Enable(100 + (i % 4));
    return s;
}

// The keywords a draw asks with: one variant's set plus a keyword no variant has.
ShaderKeywordSet WantedKeywords()
{
    ShaderKeywordSet s = VariantKeywords(kVariants / 2);
    s.Enable(200);
    return s;
}

void BM_WarmVariantLookup(benchmark::State& state)
{
    CompilingDevice device;
    SetGfxDevice(&device);
    ZazovoDor::Program* program = OSTRA_NEW(ZazovoDor::Program, kMemShader)(kVariants, kShaderVertex);
    program->SetSourceIndex(0);
    // Four filler bytes are enough, as CompilingDevice ignores the code it is given.
    const dynamic_array<uint8_t> code(4, (uint8_t)'x', kMemShader);
    PropertyNamesSet names;
    for (int i = 0; i < kVariants; ++i)
        program->AddSubProgram(OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, code, &names, VariantKeywords(i)));
    ShaderKeywordSet wanted = WantedKeywords();
    ShaderSnippetResult result;
    program->GetMatchingSubProgram(nullptr, nullptr, wanted, nullptr, result); // warms the cache
    for (auto _ : state)
    {
        // Makes the compiler treat the set as changed, so the lookup cannot be moved out of the
        // loop.
        benchmark::DoNotOptimize(wanted);
        const ZazovoDor::SubProgram* found = program->GetMatchingSubProgram(nullptr, nullptr, wanted, nullptr, result);
        benchmark::DoNotOptimize(found);
    }
    program->Release();
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_WarmVariantLookup);

void BM_HashAndMapFindYardstick(benchmark::State& state)
{
    std::unordered_map<uint32_t, const void*> map;
    static int values[kVariants];
    for (int i = 0; i < kVariants; ++i)
    {
        const ShaderKeywordSet s = VariantKeywords(i);
        map[XXH32(s.GetWords(), 32, 0x9747B287u)] = &values[i];
    }
    ShaderKeywordSet wanted = WantedKeywords();
    // The wanted set equals none of the variants because of keyword 200, so it gets its own entry
    // and the timed find is a hit.
    map[XXH32(wanted.GetWords(), 32, 0x9747B287u)] = &values[0];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(wanted);
        auto it = map.find(XXH32(wanted.GetWords(), 32, 0x9747B287u));
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_HashAndMapFindYardstick);
} // namespace
