#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// A material-sized sheet: 12 floats, 12 vectors, 2 matrices and 4 textures with their 12 auxiliary
// vectors: 42 properties, a flat form of 1040 bytes.
struct MaterialSheet
{
    ShaderPropertySheet sheet;
    std::vector<ZazovoDor::FastPropertyName> names;

    MaterialSheet() : sheet(kMemShader)
    {
        ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
        for (int i = 0; i < 12; ++i)
        {
            names.push_back(ZazovoDor::FastPropertyName(("_BenchFloat" + std::to_string(i)).c_str()));
            sheet.SetFloat(names.back(), (float)i);
        }
        for (int i = 0; i < 12; ++i)
        {
            names.push_back(ZazovoDor::FastPropertyName(("_BenchVector" + std::to_string(i)).c_str()));
            sheet.SetVector(names.back(), Vector4f((float)i, 1, 2, 3));
        }
        for (int i = 0; i < 2; ++i)
        {
            names.push_back(ZazovoDor::FastPropertyName(("_BenchMatrix" + std::to_string(i)).c_str()));
            sheet.SetMatrix(names.back(), Matrix4x4f::identity);
        }
        for (int i = 0; i < 4; ++i)
        {
            ZazovoDor::FastPropertyName tex(("_BenchTex" + std::to_string(i)).c_str());
            sheet.SetTextureWithExplicitSize(tex, TextureID(i + 1), 256, 256, 1.0f / 256, 1.0f / 256);
        }
        sheet.ComputeHash();
    }
};

// Every vector of the sheet by name: the sheet's linear scan of 32-bit names inside one type range.
void BM_SheetVectorLookup(benchmark::State& state)
{
    MaterialSheet m;
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 12; i < 24; ++i)
            sum += m.sheet.FindPropertyOffset(m.names[i], ShaderPropertySheet::kShaderPropVector);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_SheetVectorLookup);

// Reference: the same names in a hash map from name to value offset.
void BM_SheetVectorLookup_UnorderedMapReference(benchmark::State& state)
{
    MaterialSheet m;
    std::unordered_map<int32_t, int> map;
    for (int i = 0; i < m.sheet.GetPropertyCount(); ++i)
        map[m.sheet.GetPropertyName(i).index] = m.sheet.GetPropertyOffset(i);
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 12; i < 24; ++i)
            sum += map.find(m.names[i].index)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_SheetVectorLookup_UnorderedMapReference);

// The flat form handed to the render thread.
void BM_SheetSerializeTo(benchmark::State& state)
{
    MaterialSheet m;
    std::vector<unsigned char> block(m.sheet.GetSerializeSize());
    for (auto _ : state)
    {
        m.sheet.SerializeTo(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
}
BENCHMARK(BM_SheetSerializeTo);

// Reference: one memcpy of the same number of bytes.
void BM_SheetSerializeTo_MemcpyReference(benchmark::State& state)
{
    MaterialSheet m;
    std::vector<unsigned char> source(m.sheet.GetSerializeSize(), 1), block(source.size());
    for (auto _ : state)
    {
        memcpy(block.data(), source.data(), block.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)block.size());
}
BENCHMARK(BM_SheetSerializeTo_MemcpyReference);

// A material's keyword string to its set: tree lookups by strcmp.
const char* const kKeywordText = "DIRECTIONAL LIGHTMAP_OFF DYNAMICLIGHTMAP_OFF FOG_LINEAR SHADOWS_SCREEN _EMISSION";

void BM_StringToKeywordSet(benchmark::State& state)
{
    keywords::Initialize();
    OstraStr text(kKeywordText);
    for (auto _ : state)
    {
        ShaderKeywordSet set;
        keywords::StringToKeywordSet(text, set);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_StringToKeywordSet);

// Reference: the same words looked up in a hash map of std::string.
void BM_StringToKeywordSet_UnorderedMapReference(benchmark::State& state)
{
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kBuiltinKeywordCount; ++i)
        map[keywords::GetKeywordName(i)] = i;
    std::string text(kKeywordText);
    for (auto _ : state)
    {
        ShaderKeywordSet set;
        size_t pos = 0;
        while (pos < text.size())
        {
            size_t end = text.find(' ', pos);
            if (end == std::string::npos)
                end = text.size();
            if (end > pos)
                set.Enable(map.find(text.substr(pos, end - pos))->second);
            pos = end + 1;
        }
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_StringToKeywordSet_UnorderedMapReference);
} // namespace
