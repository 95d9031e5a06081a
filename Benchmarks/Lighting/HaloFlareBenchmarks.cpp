// The halo manager's geometry jobs for 2,432 halos (38 jobs of 64) beside a memcpy of the vertices they
// write, and the flare manager's element jobs for 640 elements (10 jobs of 64) beside a memcpy of theirs
// (apart and in alternating batches of one process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Benchmarks/InterleavedPair.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Lighting/Flares/FlareManager.h"
#include "Runtime/Lighting/Halos/HaloManager.h"

namespace
{
const int kHalos = 2432;
// Must stay a multiple of FlareManager::kElementsPerGeometryJob: Run divides by it to get the job
// count, and a remainder would be left undrawn.
const int kFlareElements = 640;

// Halos are added once, outside the timing. Each iteration builds the jobs and runs them one after
// another on this thread.
void BM_HaloGeometryJobs(benchmark::State& state)
{
    HaloManager manager;
    for (int i = 0; i < kHalos; ++i)
        manager.UpdateHalo(manager.AddHalo(), Vector3f((float)(i % 50), (float)(i / 50), 20.0f + (i % 7)),
                           ColorRGBA32(200, 180, 90, 255), 0.5f + (i % 5) * 0.1f, 1, nullptr);
    Matrix4x4f worldToCamera;
    // Flips z, so halos at world z 20 to 26 land at -20 to -26, in front of a camera that looks
    // down its negative z axis.
    worldToCamera.SetScale(Vector3f(1, 1, -1));
    std::vector<uint8_t> vertices((size_t)kHalos * HaloManager::kVerticesPerHalo * HaloManager::kVertexStride);
    std::vector<GeometryJobInstruction> jobs;
    for (auto _ : state)
    {
        // Clearing keeps the vector's capacity, so its growth is paid for in the first iterations
        // only.
        jobs.clear();
        manager.BuildGeometryJobs(worldToCamera, 1u, 1, false, jobs);
        size_t offset = 0;
        for (GeometryJobInstruction& in : jobs)
        {
            // Jobs write back to back: each starts where the previous one's vertexCount *
            // vertexStride bytes ended. The buffer above has room for the vertices of all halos.
            in.data->vertexData = vertices.data() + offset;
            offset += (size_t)in.vertexCount * in.vertexStride;
            HaloManager::RenderGeometryJob(in.data);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloGeometryJobs);

// Copies as many bytes as the halo buffer holds and reports the same item count, so the two rates
// compare directly.
void BM_HaloVertexMemcpy(benchmark::State& state)
{
    const size_t bytes = (size_t)kHalos * HaloManager::kVerticesPerHalo * HaloManager::kVertexStride;
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kHalos);
}
BENCHMARK(BM_HaloVertexMemcpy);

// The flare manager's element jobs for the 640 elements of one flare.
struct FlareElementJobs
{
    std::vector<uint8_t> vertices = std::vector<uint8_t>((size_t)kFlareElements * 4 * FlareManager::kVertexStride);
    std::vector<Flare::FlareElement> elements = std::vector<Flare::FlareElement>((size_t)kFlareElements);
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;

    FlareElementJobs()
    {
        for (size_t k = 0; k < elements.size(); ++k)
        {
            // Restarts at 0 for each job, so all ten jobs get the same mix: positions 0 to 1.89,
            // every odd element rotated, image indices cycling through 0 to 3.
            const int i = (int)(k % FlareManager::kElementsPerGeometryJob);
            elements[k].m_Position = i * 0.03f;
            elements[k].m_Rotate = (i & 1) != 0;
            elements[k].m_ImageIndex = (uint32_t)(i % 4);
        }
    }

    void Run()
    {
        // Made and filled as the manager's BuildGeometryJobs makes and fills them: the flare's values
        // once, the jobs in one allocation, then in each job those values and the flare's next 64
        // elements copied.
        FlareManager::FlareValues shared;
        shared.brightness = 0.8f;
        shared.color = ColorRGBAf(1, 0.9f, 0.7f, 1);
        shared.textureLayout = 3;
        shared.cameraSpacePosition = Vector3f(2, 3, -20);
        shared.halfTexelX = shared.halfTexelY = 1.0f / 512;
        FlareManager::JobFlare values = FlareManager::MakeJobFlare(shared);
        const int jobCount = kFlareElements / FlareManager::kElementsPerGeometryJob;
        FlareManager::GeometryJob* block = FlareManager::AllocateGeometryJobs(jobCount);
        for (int j = 0; j < jobCount; ++j)
        {
            FlareManager::GeometryJob* job = &block[j];
            // Must come before vertexData is set below, as it would wipe the pointer.
            std::memset(&job->output, 0, sizeof(job->output));
            job->cameraToWorld = cameraToWorld;
            job->count = job->vertexElementCount = FlareManager::kElementsPerGeometryJob;
            job->flareCount = 1;
            job->linearColorSpace = false;
            // Set before the copy on the next line, because the job receives its own copy of these
            // values.
            values.elementCount = FlareManager::kElementsPerGeometryJob;
            job->flares[0] = values;
            // Job j takes elements 64j to 64j + 63, so job 1 starts at element 64.
            const auto first = elements.begin() + (ptrdiff_t)j * FlareManager::kElementsPerGeometryJob;
            std::copy(first, first + FlareManager::kElementsPerGeometryJob, job->elements);
            // Four vertices an element give each job its own stretch of 256 vertices; job 1 starts
            // at vertex 256, and no two jobs overlap.
            job->output.vertexData = vertices.data() + (size_t)j * FlareManager::kElementsPerGeometryJob * 4 * FlareManager::kVertexStride;
            FlareManager::RenderGeometryJob(&job->output);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
};

// A memcpy of the vertices those jobs write.
struct FlareVertexMemcpy
{
    // Declared ahead of the two buffers because members are initialised in declaration order and
    // both sizes read it.
    const size_t bytes = (size_t)kFlareElements * 4 * FlareManager::kVertexStride;
    std::vector<uint8_t> source = std::vector<uint8_t>(bytes, 7), target = std::vector<uint8_t>(bytes);

    void Run()
    {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
};

void BM_FlareElementJobs(benchmark::State& state)
{
    // Made outside the timed loop, so filling the elements and allocating the vertex buffer are
    // not measured; the allocation of the jobs inside Run is.
    FlareElementJobs jobs;
    benchpair::RunAlone(state, kFlareElements, [&] { jobs.Run(); });
}
BENCHMARK(BM_FlareElementJobs);

void BM_FlareVertexMemcpy(benchmark::State& state)
{
    FlareVertexMemcpy copy;
    benchpair::RunAlone(state, kFlareElements, [&] { copy.Run(); });
}
BENCHMARK(BM_FlareVertexMemcpy);

// Both in alternating batches of one process.
void BM_FlareElementJobsBesideMemcpyInterleaved(benchmark::State& state)
{
    FlareElementJobs jobs;
    FlareVertexMemcpy copy;
    // Times are divided by the calls in each batch, so 20 against 200 does not skew the ratio.
    // With the untimed call before each batch, one iteration makes 21 and 201 calls.
    benchpair::RunInterleaved(state, 20, 200, [&] { jobs.Run(); }, [&] { copy.Run(); });
}
BENCHMARK(BM_FlareElementJobsBesideMemcpyInterleaved);
} // namespace
