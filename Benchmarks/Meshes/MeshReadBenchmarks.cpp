// Streamed read of a 60,000-vertex mesh (positions, normals, one uv set, 16-bit triangles) beside a
// memcpy of the same bytes; the read is meant to stay within 3x the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
// The grid's indices are 16-bit, so this count has to stay at or below 65,536 for every vertex to
// be addressable.
const uint32_t kVertexCount = 60000;

Mesh* NewBenchMesh()
{
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    return mesh;
}

// Builds the mesh and its serialized bytes on the first call and returns the same array
// afterwards; a non-empty array is the mark that the work is done. The first call also initializes
// the object system and registers Mesh, so it has to come before any other use of NewBenchMesh.
const dynamic_array<uint8_t>& StoredMesh()
{
    static dynamic_array<uint8_t> bytes;
    if (!bytes.empty())
        return bytes;
    Object::StaticInitialize();
    Mesh::RegisterClass();
    Mesh* mesh = NewBenchMesh();
    std::vector<Vector3f> positions(kVertexCount), normals(kVertexCount, Vector3f(0, 1, 0));
    std::vector<Vector2f> uv(kVertexCount);
    const uint32_t side = 245; // 245 x 245 >= 60,000
    for (uint32_t i = 0; i < kVertexCount; ++i)
    {
        // The vertices fill the grid row by row, x first: vertex 500 has 500 % 245 = 10 and 500 /
        // 245 = 2, so it sits at (10, 0, 2).
        positions[i] = Vector3f((float)(i % side), 0, (float)(i / side));
        uv[i] = Vector2f((float)(i % side) / side, (float)(i / side) / side);
    }
    mesh->SetVertices(positions.data(), kVertexCount);
    mesh->SetNormals(normals.data(), kVertexCount);
    mesh->SetUv(0, uv.data(), kVertexCount);
    std::vector<uint16_t> triangles;
    // 60,000 / 245 is 244 whole rows, which gives 243 x 244 = 59,292 quads and 355,752 indices.
    // The last 220 vertices form a partial row that no triangle uses. The largest index is 59,779,
    // so the casts to uint16_t lose nothing.
    for (uint32_t z = 0; z + 1 < kVertexCount / side; ++z)
        for (uint32_t x = 0; x + 1 < side; ++x)
        {
            const uint16_t a = (uint16_t)(z * side + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + side),
                           d = (uint16_t)(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> write;
    write.Init(kNoTransferInstructionFlags).InitWrite(sink);
    mesh->VirtualRedirectTransfer(write);
    // The writer is cached, so it is completed before the array is handed out as the finished
    // stream.
    write.GetCachedWriter().CompleteWriting();
    DestroySingleObject(mesh);
    return bytes;
}

void BM_MeshStreamedRead(benchmark::State& state)
{
    // StoredMesh comes first because it registers the class that NewBenchMesh produces. The array
    // is a local, non-const one, apart from the shared static.
    dynamic_array<uint8_t> bytes = StoredMesh();
    Mesh* mesh = NewBenchMesh();
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        // The same mesh receives each read, so from the second iteration on the data lands in a
        // mesh that already holds it.
        mesh->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    // A new mesh has had no vertices set, so the count shows that the reads took effect. Only the
    // count is compared, not the vertex contents.
    if (mesh->GetVertexCount() != kVertexCount)
        state.SkipWithError("the mesh did not read back");
    DestroySingleObject(mesh);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_MeshStreamedRead)->Unit(benchmark::kMicrosecond);

void BM_MeshBytesMemcpy(benchmark::State& state)
{
    // The same stored stream as in the read benchmark, so both report throughput over an equal
    // number of bytes per iteration.
    const dynamic_array<uint8_t>& bytes = StoredMesh();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        memcpy(target.data(), bytes.data(), bytes.size());
        // The copied bytes are not used afterwards; these two calls keep the optimizer from
        // dropping the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_MeshBytesMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace
