// Canvas batching and geometry on the CPU. The sort and batching of 1,000 and 10,000 elements (a
// grid of quads over a 1280x720 canvas, four materials, eight textures, some overlap) is meant to
// stay within 4x a plain sort of the same records by material, texture and index; the geometry of
// 10,000 quads within 1.5x a plain loop that transforms the same positions by a 4x3 matrix and
// tints the same colours into the same 60-byte vertices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/UI/CanvasGeometry.h"
#include "Benchmarks/InterleavedPair.h"

namespace
{
// The generator restarts from the same fixed seed on each call, so two calls with equal counts
// return identical records. That lets the engine's side and the plain sort build their inputs
// separately and still work on the same data.
std::vector<UI::RenderableUIInstruction> MakeRecords(int count)
{
    // The comma expression gives the static its value, so the call before it runs once, on the
    // first use, however many benchmarks build records.
    static bool names = (ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr), true);
    (void)names;
    std::vector<UI::RenderableUIInstruction> records((size_t)count);
    uint32_t seed = 11;
    // A linear congruential step in unsigned arithmetic, where overflow wraps by definition. The
    // low eight bits are dropped because they repeat with short periods under a power-of-two
    // modulus. The result lies in 0 to range - 1, so range must not be zero.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < count; ++i)
    {
        UI::RenderableUIInstruction& r = records[(size_t)i];
        r = UI::RenderableUIInstruction();
        // Separate declarators run in order, which fixes which draw goes to x and which to y.
        // Positions reach 1239 by 679 and sizes run from 8 to 47, so a box can end at 1286 by 726,
        // slightly past the canvas.
        const float x = (float)next(1240), y = (float)next(680);
        const float w = 8.0f + (float)next(40), h = 8.0f + (float)next(40);
        r.sortBox = UI::VectorizedBox::FromMinMax(x, y, x + w, y + h);
        r.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, 0));
        // Materials run from 1 to 4 and textures from 1 to 8, so the records fall into at most 32
        // pairs. These are bare numbers; no material or texture object is created for them.
        r.material = 1 + (int32_t)next(4);
        r.mainTexture = TextureID(1 + next(8));
        r.isFlat = 1;
        r.renderable = 1;
        r.subMesh.vertexCount = 4;
        r.subMesh.indexCount = 6;
        r.color = ColorRGBAf(1, 1, 1, 1);
        r.inheritedAlpha = 1;
        r.canvasTransform = Matrix4x4f::identity;
        // Unique per record, which is what lets the plain sort settle ties between equal materials
        // and textures.
        r.index = i;
    }
    return records;
}

// The engine's sort and batching of the records.
struct SortAndBatch
{
    // Members are initialised in declaration order, not in the order written here. records must
    // stay declared ahead of sorted and geometry, since both take their length from it.
    explicit SortAndBatch(int count) : records(MakeRecords(count)), sorted(records.size()), geometry(records.size())
    {
        for (const UI::RenderableUIInstruction& r : records)
            bounds.Encapsulate(r.canvasBounds);
    }
    void Run()
    {
        const uint32_t count = (uint32_t)records.size();
        // Reads the const records and writes to sorted, so each run starts from the same unsorted
        // input. PrepareBatches then works from sorted and must come second. The cell size is
        // computed again in each run and is part of the measured work.
        UI::SortForBatching(records.data(), count, sorted.data(), UI::CalculateSortCellSize(bounds, 0.1f, 1));
        UI::PrepareBatches(batches, sorted.data(), geometry.data(), count, ColorRGBAf(1, 1, 1, 1));
        benchmark::DoNotOptimize(batches.subBatchCount);
    }
    const std::vector<UI::RenderableUIInstruction> records;
    MinMaxAABB bounds;
    std::vector<UI::RenderableUIInstruction> sorted;
    std::vector<UI::TransformGeometryInstruction> geometry;
    UI::Batches batches;
};

// The reference: a copy of the same records sorted by material, texture and index.
struct PlainSort
{
    explicit PlainSort(int count) : records(MakeRecords(count)) {}
    void Run()
    {
        // Sorting happens in place, so without this fresh copy each run after the first would be
        // handed data already in order. The copy counts towards the reference's time.
        sorted = records;
        // Index is the last key and is unique, so no two records compare equal and the unstable
        // std::sort has only one possible result. Material 1, texture 5, index 9 precedes material
        // 1, texture 5, index 12, and both precede anything of material 2.
        std::sort(sorted.begin(), sorted.end(), [](const UI::RenderableUIInstruction& a, const UI::RenderableUIInstruction& b) {
            if (a.material != b.material)
                return a.material < b.material;
            if (a.mainTexture.m_ID != b.mainTexture.m_ID)
                return a.mainTexture.m_ID < b.mainTexture.m_ID;
            return a.index < b.index;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    const std::vector<UI::RenderableUIInstruction> records;
    std::vector<UI::RenderableUIInstruction> sorted;
};

void BM_CanvasSortAndBatch(benchmark::State& state)
{
    SortAndBatch work((int)state.range(0));
    benchpair::RunAlone(state, state.range(0), [&] { work.Run(); });
}
BENCHMARK(BM_CanvasSortAndBatch)->Arg(1000)->Arg(10000);

void BM_CanvasPlainSortReference(benchmark::State& state)
{
    PlainSort work((int)state.range(0));
    benchpair::RunAlone(state, state.range(0), [&] { work.Run(); });
}
BENCHMARK(BM_CanvasPlainSortReference)->Arg(1000)->Arg(10000);

// Both in alternating batches of one process: the ratio the goal is judged on.
void BM_CanvasSortAndBatchBesidePlainSortInterleaved(benchmark::State& state)
{
    SortAndBatch engine((int)state.range(0));
    PlainSort reference((int)state.range(0));
    // Keeps the work per batch equal for the two sizes: 2 runs of 10,000 or 20 runs of 1,000 both
    // handle 20,000 records.
    const int calls = state.range(0) >= 10000 ? 2 : 20;
    benchpair::RunInterleaved(state, calls, calls, [&] { engine.Run(); }, [&] { reference.Run(); });
}
BENCHMARK(BM_CanvasSortAndBatchBesidePlainSortInterleaved)->Arg(1000)->Arg(10000);

const int kGeometryQuads = 10000;

// Owns one unit quad that all the geometry instructions share. They hold only the bare data
// pointer, so this object has to outlive them.
struct QuadMesh
{
    SharedMeshData* data;
    QuadMesh() : data(OSTRA_NEW(SharedMeshData, kMemVertexData)())
    {
        VertexData& vertices = data->m_VertexData;
        // The storage has to be sized first, because the stride iterators below point into it.
        vertices.Resize(4, (1 << kShaderChannelVertex) | (1 << kShaderChannelColor) | (1 << kShaderChannelTexCoord0), 0,
                        VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
        StrideIterator<Vector3f> p = vertices.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
        const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
        for (int i = 0; i < 4; ++i, ++p)
            *p = corners[i];
        StrideIterator<ColorRGBA32> c = vertices.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
        for (int i = 0; i < 4; ++i, ++c)
            *c = ColorRGBA32(200, 100, 50, 255);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        // The index buffer is sized in bytes: six 16-bit indices take 12. The memcpy fills all of
        // them, so nothing stays uninitialised.
        data->m_IndexBuffer.resize_uninitialized(sizeof(indices));
        memcpy(data->m_IndexBuffer.data(), indices, sizeof(indices));
    }
    ~QuadMesh() { data->Release(kMemVertexData); }
};

std::vector<UI::TransformGeometryInstruction> MakeGeometry(const QuadMesh& mesh)
{
    std::vector<UI::TransformGeometryInstruction> geometry(kGeometryQuads);
    for (int i = 0; i < kGeometryQuads; ++i)
    {
        UI::TransformGeometryInstruction& g = geometry[(size_t)i];
        g = UI::TransformGeometryInstruction();
        g.meshData = mesh.data;
        g.vertexCount = 4;
        g.indexCount = 6;
        g.transform = Matrix4x4f::identity;
        // Lays the quads out in rows of 100, spaced 12 by 7. Quad 250 is column 50 of row 2 and
        // lands at (600, 14, 0).
        g.transform.SetPosition(Vector3f((float)(i % 100) * 12.0f, (float)(i / 100) * 7.0f, 0));
        g.color = ColorRGBAf(1, 1, 1, 0.5f);
        // Integer division steps the base by 64,000 vertices after every 16,000 quads of four,
        // which keeps indices relative to it within 16 bits. With 10,000 quads it stays 0.
        g.baseVertex = (uint32_t)(i / 16000) * 64000;
        g.render = 1;
    }
    return geometry;
}

// The engine's geometry job over the quads.
struct GeometryJob
{
    // mesh is declared first, so it exists when MakeGeometry takes its pointer and is destroyed
    // after the instructions. The outputs hold 40,000 vertices and 60,000 indices, and are
    // allocated once and overwritten by each run.
    GeometryJob() : geometry(MakeGeometry(mesh)), vertices((size_t)kGeometryQuads * 4), indices((size_t)kGeometryQuads * 6) {}
    void Run()
    {
        UI::WriteUIGeometry(geometry.data(), (uint32_t)geometry.size(), false, vertices.data(), (uint32_t)vertices.size(),
                            indices.data(), (uint32_t)indices.size());
        benchmark::DoNotOptimize(vertices.data());
    }
    QuadMesh mesh;
    const std::vector<UI::TransformGeometryInstruction> geometry;
    std::vector<UI::UIVertex> vertices;
    std::vector<uint16_t> indices;
};

// The reference: a plain 4x3 transform and tint of the same quads into the same 60-byte vertices.
struct PlainGeometryLoop
{
    PlainGeometryLoop() : geometry(MakeGeometry(mesh)), vertices((size_t)kGeometryQuads * 4), indices((size_t)kGeometryQuads * 6) {}
    void Run()
    {
        const VertexData& source = mesh.data->m_VertexData;
        UI::UIVertex* out = vertices.data();
        uint16_t* outIndex = indices.data();
        uint16_t written = 0;
        for (const UI::TransformGeometryInstruction& g : geometry)
        {
            const float* m = g.transform.m_Data;
            // Folds the byte-to-unit scaling into the tint, so each channel below needs one
            // multiplication. A red of 200 with tint 1 becomes 200/255, and an alpha of 255 with
            // tint 0.5 becomes 0.5.
            const float tint[4] = {g.color.r / 255.0f, g.color.g / 255.0f, g.color.b / 255.0f, g.color.a / 255.0f};
            // The source iterators start over for each instruction, as all of them read the same
            // four vertices, while out and outIndex run on through the whole output.
            StrideIterator<Vector3f> p = source.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
            StrideIterator<ColorRGBA32> c = source.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor);
            StrideIterator<Vector2f> uv = source.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
            for (uint32_t v = 0; v < g.vertexCount; ++v, ++p, ++c, ++uv, ++out)
            {
                const Vector3f s = *p;
                // The matrix is stored by columns, with the translation in elements 12 to 14.
                // Corner (1, 1, 0) of quad 250 becomes (601, 15, 0).
                out->position = Vector3f(m[0] * s.x + m[4] * s.y + m[8] * s.z + m[12], m[1] * s.x + m[5] * s.y + m[9] * s.z + m[13],
                                         m[2] * s.x + m[6] * s.y + m[10] * s.z + m[14]);
                // The source quad has no normal, second UV or tangent channel, so these get
                // constants and are not transformed.
                out->normal = Vector3f(0, 0, -1);
                const ColorRGBA32 b = *c;
                out->color = ColorRGBA32(NormalizedToByte(b.r * tint[0]), NormalizedToByte(b.g * tint[1]),
                                         NormalizedToByte(b.b * tint[2]), NormalizedToByte(b.a * tint[3]));
                out->uv0 = *uv;
                out->uv1 = Vector2f(0, 0);
                out->tangent = Vector4f(1, 0, 0, -1);
            }
            const uint16_t* in = reinterpret_cast<const uint16_t*>(mesh.data->m_IndexBuffer.data());
            // Shifts the quad's own indices by the vertices already written: the second quad's 0,
            // 1, 2, 2, 3, 0 become 4, 5, 6, 6, 7, 4.
            for (uint32_t k = 0; k < g.indexCount; ++k)
                *outIndex++ = (uint16_t)(in[k] + written);
            // Reaches 40,000 after the last quad, which fits 16 bits. Beyond 16,384 quads it would
            // wrap, and this loop does not use baseVertex.
            written = (uint16_t)(written + g.vertexCount);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    QuadMesh mesh;
    const std::vector<UI::TransformGeometryInstruction> geometry;
    std::vector<UI::UIVertex> vertices;
    std::vector<uint16_t> indices;
};

void BM_CanvasGeometryJob(benchmark::State& state)
{
    GeometryJob work;
    benchpair::RunAlone(state, kGeometryQuads, [&] { work.Run(); });
}
BENCHMARK(BM_CanvasGeometryJob);

void BM_CanvasGeometryPlainLoopReference(benchmark::State& state)
{
    PlainGeometryLoop work;
    benchpair::RunAlone(state, kGeometryQuads, [&] { work.Run(); });
}
BENCHMARK(BM_CanvasGeometryPlainLoopReference);

// Both in alternating batches of one process: the ratio the goal is judged on.
void BM_CanvasGeometryJobBesidePlainLoopInterleaved(benchmark::State& state)
{
    // Each side has its own mesh, instructions and output arrays, so neither writes into memory
    // the other uses.
    GeometryJob engine;
    PlainGeometryLoop reference;
    benchpair::RunInterleaved(state, 20, 20, [&] { engine.Run(); }, [&] { reference.Run(); });
}
BENCHMARK(BM_CanvasGeometryJobBesidePlainLoopInterleaved);
} // namespace
