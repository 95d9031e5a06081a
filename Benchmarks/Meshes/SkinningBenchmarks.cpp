// CPU skinning of 60,000 vertices (position, normal, tangent: 40 bytes) over 32 bones, beside a memcpy
// of the bytes the skinning moves (source, destination and influences). One- and two-bone skinning are
// meant to reach 0.7x the copy's throughput; four bones at least twice the scalar path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/Skinning/Skinning.h"

namespace
{
const int kSkinVertexCount = 60000;
// Three floats of position, three of normal and four of tangent: 12 + 12 + 16 bytes.
const int kSkinStride = 40;
const int kSkinBones = 32;

// Holds the input and output of all the skinning benchmarks. SkinMeshInfo gets raw pointers into
// these vectors, so they must not be resized once Info has been called.
struct SkinBenchData
{
    std::vector<uint8_t> source, destination;
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> poses;

    // Each stream has 16 bytes beyond the 2,400,000 that the vertices fill.
    SkinBenchData()
        : source((size_t)kSkinVertexCount * kSkinStride + 16), destination((size_t)kSkinVertexCount * kSkinStride + 16),
          one(kSkinVertexCount), two(kSkinVertexCount), four(kSkinVertexCount), poses(kSkinBones)
    {
        uint32_t seed = 7;
        // A generator with a fixed seed, so the positions are the same in every run. The unsigned
        // multiplication wraps by definition, and the 16 bits taken from the middle give values
        // from 0 up to 65535/65536, never 1.
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return (float)((seed >> 8) & 0xFFFF) / 65536.0f;
        };
        for (int v = 0; v < kSkinVertexCount; ++v)
        {
            // Only the position varies; the normal is (0, 1, 0) and the tangent (1, 0, 0, 1). The
            // ten floats fill exactly one 40-byte stride.
            float f[10] = {next(), next(), next(), 0, 1, 0, 1, 0, 0, 1};
            std::memcpy(&source[(size_t)v * kSkinStride], f, sizeof(f));
            // The modulo keeps every bone index below kSkinBones. For v = 31 the two-bone entry
            // uses bones 31 and 0, and the four-bone entry 31, 0, 4 and 8. The weights of each
            // entry add up to 1.
            const int b = v % kSkinBones;
            one[v] = b;
            two[v] = BoneInfluence2{{0.75f, 0.25f}, {b, (b + 1) % kSkinBones}};
            four[v] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {b, (b + 1) % kSkinBones, (b + 5) % kSkinBones, (b + 9) % kSkinBones}};
        }
        for (int b = 0; b < kSkinBones; ++b)
        {
            // Each pose differs from the identity in two elements: bone 10 has 1.1 in element 0
            // and 10 in element 12.
            poses[b] = Matrix4x4f::identity;
            poses[b].m_Data[0] = 1.0f + 0.01f * b;
            poses[b].m_Data[12] = (float)b;
        }
    }
    SkinMeshInfo Info(int bones)
    {
        SkinMeshInfo info;
        info.bonesPerVertex = bones;
        // The influence array has to match bonesPerVertex, as the pointer is untyped and carries
        // no element size. Any count other than 1 or 2 selects the four-bone array.
        info.boneInfluences = bones == 1 ? (const void*)one.data() : bones == 2 ? (const void*)two.data() : (const void*)four.data();
        info.boneCount = kSkinBones;
        info.inVertices = source.data();
        info.outVertices = destination.data();
        info.inStride = info.outStride = kSkinStride;
        // The offsets follow the layout the constructor writes: the normal after 12 bytes of
        // position, the tangent after another 12 of normal.
        info.normalOffset = 12;
        info.tangentOffset = 24;
        info.skinNormals = info.skinTangents = true;
        info.vertexCount = kSkinVertexCount;
        info.cachedPose = poses.data();
        return info;
    }
};

SkinBenchData& BenchData()
{
    static SkinBenchData data;
    return data;
}

// Counts each vertex as read once and written once, plus its influence read: 84, 96 or 112 bytes
// for one, two or four bones. For one bone that is 5,040,000 bytes per pass.
int64_t SkinBytesMoved(int bones)
{
    const int influence = bones == 1 ? 4 : bones == 2 ? 16 : 32;
    return (int64_t)kSkinVertexCount * (2 * kSkinStride + influence);
}

void BM_SkinVertices(benchmark::State& state)
{
    const int bones = (int)state.range(0);
    // The description is built once, outside the timing. The skinning reads source and writes
    // destination, so each iteration starts from the same input.
    SkinMeshInfo info = BenchData().Info(bones);
    for (auto _ : state)
    {
        DeformSkinnedMesh(info);
        benchmark::DoNotOptimize(BenchData().destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SkinBytesMoved(bones));
}
BENCHMARK(BM_SkinVertices)->Arg(1)->Arg(2)->Arg(4);

// Calls SkinMesh directly where BM_SkinVertices goes through DeformSkinnedMesh. The data and byte
// count are the same for four bones, so the two rates can be compared.
void BM_SkinVerticesScalar(benchmark::State& state)
{
    const int bones = (int)state.range(0);
    SkinMeshInfo info = BenchData().Info(bones);
    for (auto _ : state)
    {
        SkinMesh(info);
        benchmark::DoNotOptimize(BenchData().destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * SkinBytesMoved(bones));
}
BENCHMARK(BM_SkinVerticesScalar)->Arg(4);

// The reference: the skinned stream copied from the source to the destination and the influences
// read, the same buffers and bytes the skinning moves.
void BM_SkinMemcpyReference(benchmark::State& state)
{
    const int bones = (int)state.range(0);
    SkinBenchData& data = BenchData();
    const size_t stream = (size_t)kSkinVertexCount * kSkinStride;
    // Covers the one- and two-bone layouts, 4 and 16 bytes per vertex, which are the arguments
    // registered below.
    const size_t influenceBytes = (size_t)kSkinVertexCount * (bones == 1 ? 4 : 16);
    std::vector<uint8_t> influenceCopy(influenceBytes);
    const void* influences = bones == 1 ? (const void*)data.one.data() : (const void*)data.two.data();
    for (auto _ : state)
    {
        std::memcpy(data.destination.data(), data.source.data(), stream);
        std::memcpy(influenceCopy.data(), influences, influenceBytes);
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::DoNotOptimize(influenceCopy.data());
        benchmark::ClobberMemory();
    }
    // The writes into influenceCopy are not counted, so the figure is the same as the one used for
    // skinning with this bone count.
    state.SetBytesProcessed(state.iterations() * SkinBytesMoved(bones));
}
BENCHMARK(BM_SkinMemcpyReference)->Arg(1)->Arg(2);
} // namespace
