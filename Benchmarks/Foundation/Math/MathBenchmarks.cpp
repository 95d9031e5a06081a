// Matrix products, batch point transforms and box culling, each beside a plain reference loop.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"

namespace
{
std::vector<Matrix4x4f> RandomMatrices(size_t count)
{
    // The seed is fixed and the engine restarts in each call, so two calls with the same count
    // return equal matrices. The operands a and b below therefore hold the same values, and both
    // multiply benchmarks work on the same input.
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<Matrix4x4f> out(count);
    for (Matrix4x4f& m : out)
        for (float& f : m.m_Data)
            f = dist(engine);
    return out;
}

// Element access through row/column indexing, one dot product per element.
void NaiveMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // The result must not be one of the operands, since elements are stored while others are still
    // to be computed. If out were a, storing element (0,0) would change a value that element (0,1)
    // reads.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.Get(r, k) * b.Get(k, c);
            out.Get(r, c) = s;
        }
}

const size_t kMatrixCount = 1024;

void BM_Multiply4x4_Kernel(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount), b = RandomMatrices(kMatrixCount);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            MultiplyMatrices4x4(a[i], b[i], out[i]);
        // Exposes the output pointer, and the clobber then makes the compiler assume the memory is
        // read, so the products cannot be dropped as unused.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_Multiply4x4_Kernel);

void BM_Multiply4x4_NaiveReference(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = RandomMatrices(kMatrixCount), b = RandomMatrices(kMatrixCount);
    std::vector<Matrix4x4f> out(kMatrixCount);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kMatrixCount; ++i)
            NaiveMultiply(a[i], b[i], out[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}
BENCHMARK(BM_Multiply4x4_NaiveReference);

const size_t kPointCount = 100000;

std::vector<Vector3f> RandomPoints(size_t count)
{
    std::mt19937 engine(6);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<Vector3f> out(count);
    // C++ leaves open the order in which the three arguments draw from the engine, so the points
    // may differ between compilers, but within one build each call gives the same points.
    for (Vector3f& p : out)
        p = Vector3f(dist(engine), dist(engine), dist(engine));
    return out;
}

Matrix4x4f SomeTransform()
{
    Matrix4x4f m;
    // The quaternion is normalised because its squared length is 1.02, not 1. Translation,
    // rotation and scale leave the last row at 0, 0, 0, 1, so the 3x4 and the full 4x4 transforms
    // should agree up to rounding.
    m.SetTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0.2f, 0.4f, 0.1f, 0.9f)), Vector3f(1.5f, 2, 0.5f));
    return m;
}

void BM_TransformPoints3x4_Batch(benchmark::State& state)
{
    std::vector<Vector3f> in = RandomPoints(kPointCount), out(kPointCount);
    Matrix4x4f m = SomeTransform();
    for (auto _ : state)
    {
        TransformPoints3x4(m, in.data(), out.data(), kPointCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_TransformPoints3x4_Batch);

void BM_TransformPoints3x4_Strided(benchmark::State& state)
{
    // Positions interleaved with other data, as in a vertex buffer, so the input stride is larger
    // than one position.
    struct Vertex
    {
        Vector3f position;
        float uv[2];
    };
    std::vector<Vector3f> points = RandomPoints(kPointCount);
    std::vector<Vertex> vertices(kPointCount);
    // The same points as in the packed benchmark, so only the input layout differs.
    for (size_t i = 0; i < kPointCount; ++i)
        vertices[i].position = points[i];
    std::vector<Vector3f> out(kPointCount);
    Matrix4x4f m = SomeTransform();
    for (auto _ : state)
    {
        // Strides are in bytes and separate for each side: input steps over whole vertices, output
        // is tightly packed.
        TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), out.data(), sizeof(Vector3f), kPointCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_TransformPoints3x4_Strided);

// The obvious loop: a full 4x4 product with the homogeneous point and a divide per point.
void BM_TransformPoints_NaiveReference(benchmark::State& state)
{
    std::vector<Vector3f> in = RandomPoints(kPointCount), out(kPointCount);
    Matrix4x4f m = SomeTransform();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kPointCount; ++i)
        {
            // A fourth component of 1 lets the matrix's translation take part.
            float p[4] = {in[i].x, in[i].y, in[i].z, 1.0f};
            float r[4];
            for (int row = 0; row < 4; ++row)
            {
                r[row] = 0.0f;
                for (int k = 0; k < 4; ++k)
                    r[row] += m.Get(row, k) * p[k];
            }
            // For this transform r[3] is 1, so the divide leaves the values as they are but its
            // cost is still paid.
            out[i] = Vector3f(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_TransformPoints_NaiveReference);

const size_t kBoxCount = 1000000;

struct CullingScene
{
    Plane planes[6];
    // Filled from the six planes above, yet it has eight entries, and the optimised test is called
    // with a count of 8.
    Vector4f optimized[8];
    std::vector<AABB> boxes;
    CullingScene() : boxes(kBoxCount)
    {
        Matrix4x4f proj, view;
        proj.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        view.SetTRInverse(Vector3f(0, 5, 0), NormalizeSafe(Quaternionf(0.05f, 0.3f, 0.0f, 0.95f)));
        // Extracting from projection times view gives planes in world space, so the boxes are
        // tested without being transformed. The optimised form is derived from these planes and
        // has to be prepared after them.
        ExtractProjectionPlanes(proj * view, planes);
        PrepareOptimizedPlanes(planes, 6, optimized);
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> position(-500.0f, 500.0f), size(0.1f, 5.0f);
        // Height is scaled by 0.1, so the centres fill a flat slab: up to 500 along x and z but
        // only 50 along y. Half sizes run from 0.1 to 5.
        for (AABB& b : boxes)
            b = AABB(Vector3f(position(engine), position(engine) * 0.1f, position(engine)),
                     Vector3f(size(engine), size(engine), size(engine)));
    }
};

// Built on first use, before the timing loop, and shared by the three culling benchmarks, so they
// test the same boxes.
const CullingScene& Scene()
{
    static CullingScene scene;
    return scene;
}

void BM_CullBoxes_PlaneTest(benchmark::State& state)
{
    const CullingScene& scene = Scene();
    for (auto _ : state)
    {
        size_t visible = 0;
        for (const AABB& b : scene.boxes)
            visible += IntersectAABBFrustumFull(b, scene.planes);
        benchmark::DoNotOptimize(visible);
        // Assigned and not added up, so the counter holds the count of one pass and can be
        // compared between the three tests.
        state.counters["visible"] = (double)visible;
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_PlaneTest)->Unit(benchmark::kMillisecond);

void BM_CullBoxes_OptimizedPlanes(benchmark::State& state)
{
    const CullingScene& scene = Scene();
    for (auto _ : state)
    {
        size_t visible = 0;
        for (const AABB& b : scene.boxes)
            visible += IntersectAABBPlaneBoundsOptimized(b, scene.optimized, 8);
        benchmark::DoNotOptimize(visible);
        state.counters["visible"] = (double)visible;
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_OptimizedPlanes)->Unit(benchmark::kMillisecond);

// Reference: all eight corners against every plane.
void BM_CullBoxes_CornerReference(benchmark::State& state)
{
    const CullingScene& scene = Scene();
    for (auto _ : state)
    {
        size_t visible = 0;
        for (const AABB& b : scene.boxes)
        {
            Vector3f corners[8];
            b.CalculateVertices(corners);
            // A box is rejected only when all its corners lie behind one and the same plane. A box
            // outside the frustum near an edge can still pass, when no single plane has it wholly
            // behind. Both loops stop early: the planes at the first rejection, the corners at the
            // first one in front. A corner exactly on a plane counts as in front.
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
            {
                bool anyFront = false;
                for (int c = 0; c < 8 && !anyFront; ++c)
                    anyFront = scene.planes[p].GetDistanceToPoint(corners[c]) >= 0.0f;
                inside = anyFront;
            }
            visible += inside;
        }
        benchmark::DoNotOptimize(visible);
        state.counters["visible"] = (double)visible;
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_CornerReference)->Unit(benchmark::kMillisecond);
} // namespace
