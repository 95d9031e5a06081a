// CreateMesh of a 60,000-vertex mesh (positions, normals, one uv set, 16-bit triangles) on
// llvmpipe, headless, beside bare glBufferData of the same vertex and index bytes into two GL
// buffers; the upload is meant to stay within 1.3x the bare calls. Both end with glFinish.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <vector>

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

namespace
{
const uint32_t kUploadVertexCount = 60000;

// A headless device, current for the whole run, with the mesh formats bound as start-up binds them.
struct HeadlessMeshDevice
{
    // Stays null when no device could be created; the benchmarks test it before they touch GL or
    // make a mesh.
    GfxDeviceGLES* device = nullptr;
    HeadlessMeshDevice()
    {
        // Cleared before the device is created, so that no X display is picked up from the
        // environment.
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        SetContextGLESSettings(settings);
        SetRequestedGLESDeviceLevel(kGfxLevelES2);
        device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES20));
        // The remaining steps run only with a device. Since Headless keeps this one instance, a
        // failed creation is not tried again and both benchmarks are skipped.
        if (device == nullptr)
            return;
        // The device becomes the current one before the runtime initializers and the vertex format
        // manager run, and the object system is started before Mesh is registered.
        SetGfxDevice(device);
        device->BeginFrame();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        InitializeMeshVertexFormatManager();
        Object::StaticInitialize();
        Mesh::RegisterClass();
    }
    // Runs at process exit, since the instance is a function static. The object system goes down
    // before the runtime cleanup, the reverse of the order in which they were started, and both
    // happen while the device still exists. They are skipped when the constructor returned early
    // and never started them.
    ~HeadlessMeshDevice()
    {
        if (device != nullptr)
        {
            Object::StaticDestroy();
            RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        }
        // The global device is reset before the delete, so it does not point at a destroyed
        // object.
        SetGfxDevice(nullptr);
        delete device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
    }
};

// One device for the process: the runtime statics start once.
HeadlessMeshDevice& Headless()
{
    static HeadlessMeshDevice headless;
    return headless;
}

// Needs a Headless call that produced a device, because that is where Mesh is registered. The
// caller owns the mesh and releases it with DestroySingleObject.
Mesh* MakeGridMesh()
{
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    std::vector<Vector3f> positions(kUploadVertexCount), normals(kUploadVertexCount, Vector3f(0, 1, 0));
    std::vector<Vector2f> uv(kUploadVertexCount);
    const uint32_t side = 245;
    for (uint32_t i = 0; i < kUploadVertexCount; ++i)
    {
        positions[i] = Vector3f((float)(i % side), 0, (float)(i / side));
        uv[i] = Vector2f((float)(i % side) / side, (float)(i / side) / side);
    }
    mesh->SetVertices(positions.data(), kUploadVertexCount);
    mesh->SetNormals(normals.data(), kUploadVertexCount);
    mesh->SetUv(0, uv.data(), kUploadVertexCount);
    std::vector<uint16_t> triangles;
    // Each quad spans two rows and two columns. For z = 1, x = 2 the corners are a = 247, b = 248,
    // c = 492 and d = 493, giving the triangles (247, 492, 248) and (248, 492, 493). With 244
    // whole rows the highest index is 59,779, which fits 16 bits.
    for (uint32_t z = 0; z + 1 < kUploadVertexCount / side; ++z)
        for (uint32_t x = 0; x + 1 < side; ++x)
        {
            const uint16_t a = (uint16_t)(z * side + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + side),
                           d = (uint16_t)(c + 1);
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetIndices(triangles.data(), (uint32_t)triangles.size(), 0, kPrimitiveTriangles);
    return mesh;
}

void BM_MeshCreateMesh(benchmark::State& state)
{
    HeadlessMeshDevice& headless = Headless();
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    Mesh* mesh = MakeGridMesh();
    // The channels the mesh holds are read once, so that each iteration can mark the same set
    // dirty.
    const uint32_t all = mesh->GetAvailableChannels();
    for (auto _ : state)
    {
        // Marks the data dirty again before each CreateMesh, so that every iteration has an upload
        // to do and not just the first.
        mesh->SetChannelsDirty(all, true);
        mesh->CreateMesh();
        // GL calls may return before their work is done; glFinish waits for it, so the upload's
        // cost falls inside the timed iteration.
        headless.device->GetApi().glFinish();
    }
    // Dirty flags still set after the loop mean that CreateMesh did not take the data over, and
    // the timing would then not be that of an upload.
    if (mesh->GetStateFlags() & (Mesh::kVertexBuffersDirty | Mesh::kIndexBufferDirty))
        state.SkipWithError("the mesh did not upload");
    // The factor 2 is the size of a 16-bit index: 355,752 indices make 711,504 bytes. The sizes
    // are read before the mesh is destroyed.
    const int64_t bytes = (int64_t)mesh->GetVertexData().GetDataSize() + (int64_t)mesh->GetTotalIndexCount() * 2;
    DestroySingleObject(mesh);
    state.SetBytesProcessed((int64_t)state.iterations() * bytes);
}
BENCHMARK(BM_MeshCreateMesh)->Unit(benchmark::kMicrosecond);

void BM_MeshBytesBareBufferData(benchmark::State& state)
{
    HeadlessMeshDevice& headless = Headless();
    if (headless.device == nullptr)
    {
        state.SkipWithError("no headless OpenGL ES device");
        return;
    }
    Mesh* mesh = MakeGridMesh();
    // Both references point into the mesh, so it must outlive the loop and the byte count below.
    const VertexData& vertices = mesh->GetVertexData();
    const SharedMeshData& shared = mesh->GetSharedData();
    ApiGLES& api = headless.device->GetApi();
    GLuint buffers[2] = {0, 0};
    // The buffer names are made once, outside the timing. Each glBufferData call in the loop gives
    // its buffer a new data store, so every iteration uploads the full vertex and index bytes.
    api.glGenBuffers(2, buffers);
    for (auto _ : state)
    {
        api.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        api.glBufferData(GL_ARRAY_BUFFER, vertices.GetDataSize(), vertices.GetDataPtr(), GL_STATIC_DRAW);
        api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        api.glBufferData(GL_ELEMENT_ARRAY_BUFFER, shared.m_IndexBuffer.size(), shared.m_IndexBuffer.data(), GL_STATIC_DRAW);
        api.glFinish();
    }
    // The context is shared by the benchmarks of this process, so the bindings are reset and the
    // buffers deleted before returning.
    api.glBindBuffer(GL_ARRAY_BUFFER, 0);
    api.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    api.glDeleteBuffers(2, buffers);
    // The index buffer's size is already in bytes, as its use in glBufferData shows, so it needs
    // no factor of 2 here.
    const int64_t bytes = (int64_t)vertices.GetDataSize() + (int64_t)shared.m_IndexBuffer.size();
    DestroySingleObject(mesh);
    state.SetBytesProcessed((int64_t)state.iterations() * bytes);
}
BENCHMARK(BM_MeshBytesBareBufferData)->Unit(benchmark::kMicrosecond);
} // namespace
