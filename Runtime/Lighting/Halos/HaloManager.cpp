#include "Runtime/Lighting/Halos/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/FacingBases.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexKernels/VectorMath.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
HaloManager* gHaloManager = nullptr;

struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == HaloManager::kVertexStride, "a halo vertex is 24 bytes");

ColorRGBA32 FadedColour(const ColorRGBA32& c, float depth, float size)
{
    if (depth <= -2.0f * size)
        return c;
    // Over the last `size` units before the cut-off at -size: 1/256 there, whole at -2 size.
    // Clamped while a float: a stored size of 0, NaN or a tiny negative one makes t any float (NaN fades
    // out), and only 1 to 256 converts.
    const float t = std::floor(-depth * 255.0f / size - 255.0f + 0.5f) + 1.0f;
    const int e = t >= 256.0f ? 256 : (t >= 1.0f ? (int)t : 1);
    return ColorRGBA32((uint8_t)((c.r * e) >> 8), (uint8_t)((c.g * e) >> 8), (uint8_t)((c.b * e) >> 8),
                       (uint8_t)((c.a * e) >> 8));
}

ColorRGBA32 ToLinear(const ColorRGBA32& c)
{
    return ColorRGBA32(NormalizedToByte(GammaToLinearSpace(c.r / 255.0f)), NormalizedToByte(GammaToLinearSpace(c.g / 255.0f)),
                       NormalizedToByte(GammaToLinearSpace(c.b / 255.0f)), c.a);
}
} // namespace

HaloManager::HaloManager()
{
}

HaloManager::~HaloManager()
{
}

int HaloManager::AddHalo()
{
    const int handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(Halo(handle));
    return handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers, Object*)
{
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.color = color;
            halo.size = size;
            halo.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle, Object*)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            m_Halos.erase(m_Halos.begin() + (std::ptrdiff_t)i);
            return;
        }
}

namespace
{
// The 21 vertices of one halo with its facing basis r, u, f.
void WriteHalo(const HaloManager::JobHalo& halo, const Vector3f& r, const Vector3f& u, const Vector3f& f, bool linearColorSpace,
               uint8_t* out)
{
    using VectorMath::float4;
    using VectorMath::Splat;
    using VectorMath::Store4;
    typedef uint32_t uint4 __attribute__((vector_size(16)));
    const float s = halo.size;
    ColorRGBA32 colour = FadedColour(halo.color, halo.depth, s);
    if (linearColorSpace)
        colour = ToLinear(colour);
    const Vector3f& p = halo.position;
    // In four-float vectors whose fourth lane is +0 whatever the size (0 x 0, 0 - 0 and 0 + a 0 + b 0
    // are), so the colour or a pair of texture coordinates goes in with an or of the bits.
    const float4 size = float4{s, s, s, 0.0f};
    const float4 R = float4{r.x, r.y, r.z, 0.0f} * size, U = float4{u.x, u.y, u.z, 0.0f} * size;
    const float4 P = float4{p.x, p.y, p.z, 0.0f};
    // Pushed away from the camera, so the centre does not cut into what the halo surrounds.
    const float k = 0.333f * s;
    const float4 C = P - float4{f.x, f.y, f.z, 0.0f} * float4{k, k, k, 0.0f};
    const uint4 colourLane = uint4{0, 0, 0, colour.GetPacked()};
    const float4 half = Splat(0.5f);
    // The centre vertex spans three vectors: (x, y, z, colour), then (u, v) = (0.5, 0.5) beside the
    // next vertex's first two floats, or (z, colour, 0.5, 0.5) as the second of a pair.
    const float4 centre = (float4)((uint4)C | colourLane);
    const uint4 centreXY = (uint4)__builtin_shufflevector(Splat(0.0f), C, 0, 1, 4, 5);
    const float4 centreTail = __builtin_shufflevector(centre, half, 2, 3, 4, 5);
    // Two centres first and last stitch consecutive halos into one strip through degenerate triangles;
    // between them each rim point p + a r + b u (a, b in -1, 0, 1) is followed by the centre: a fan as
    // one strip. Each pair is 48 bytes: (rim, colour), (rim u, rim v, centre x, centre y), the centre's
    // tail. The three p + a r and the three b u are worked out once.
    const float4 pr[3] = {P + Splat(-1.0f) * R, P + Splat(0.0f) * R, P + R};
    const float4 bu[3] = {Splat(-1.0f) * U, Splat(0.0f) * U, U};
    float* v = reinterpret_cast<float*>(out);
    auto pair = [&](int i, int a, int b, float tu, float tv) {
        float* w = v + 12 + 12 * i;
        Store4(w, (float4)((uint4)(pr[a + 1] + bu[b + 1]) | colourLane));
        Store4(w + 4, (float4)((uint4)float4{tu, tv, 0.0f, 0.0f} | centreXY));
        Store4(w + 8, centreTail);
    };
    Store4(v, centre);
    Store4(v + 4, (float4)((uint4)float4{0.5f, 0.5f, 0.0f, 0.0f} | centreXY));
    Store4(v + 8, centreTail);
    pair(0, -1, 0, 0.0f, 0.5f);
    pair(1, -1, -1, 0.0f, 0.0f);
    pair(2, 0, -1, 0.5f, 0.0f);
    pair(3, 1, -1, 1.0f, 0.0f);
    pair(4, 1, 0, 1.0f, 0.5f);
    pair(5, 1, 1, 1.0f, 1.0f);
    pair(6, 0, 1, 0.5f, 1.0f);
    pair(7, -1, 1, 0.0f, 1.0f);
    pair(8, -1, 0, 0.0f, 0.5f);
    v += 12 + 12 * 9;
    Store4(v, centre);
    v[4] = 0.5f;
    v[5] = 0.5f;
}
} // namespace

void HaloManager::WriteHaloVertices(const Halo& halo, float depth, const Vector3f& cameraPosition, bool linearColorSpace,
                                    uint8_t* out)
{
    Vector3f r, u, f;
    FacingBasis(cameraPosition - halo.position, &r, &u, &f);
    const JobHalo record = {halo.position, halo.color, halo.size, depth};
    WriteHalo(record, r, u, f, linearColorSpace, out);
}

void HaloManager::RenderGeometryJob(GeometryJobData* data)
{
    GeometryJob* job = reinterpret_cast<GeometryJob*>(data);
    if (uint8_t* out = static_cast<uint8_t*>(data->vertexData))
    {
        // Every basis first, four halos at a time (a short loop, so the square roots and divisions of
        // several groups are under way together), then the vertices.
        FacingBases4 bases[kHalosPerJob / 4];
        for (int i = 0; i < job->count; i += 4)
        {
            Vector3f views[4];
            for (int k = 0; k < 4; ++k)
                views[k] = job->cameraPosition - job->halos[std::min(i + k, job->count - 1)].position;
            ComputeFacingBases4(views, bases[i / 4]);
        }
        for (int i = 0; i < job->count; ++i)
        {
            Vector3f r, u, f;
            bases[i / 4].Get(i % 4, &r, &u, &f);
            WriteHalo(job->halos[i], r, u, f, job->linearColorSpace, out + (size_t)i * kVerticesPerHalo * kVertexStride);
        }
    }
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

void HaloManager::BuildGeometryJobs(const Matrix4x4f& worldToCamera, uint32_t cullingMask, UniqueSmallID fence,
                                    bool linearColorSpace, std::vector<GeometryJobInstruction>& out) const
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    GeometryJob* job = nullptr;
    auto close = [&]() {
        GeometryJobInstruction in = GeometryJobInstruction();
        in.fence = fence;
        in.data = &job->output;
        in.vertexStride = kVertexStride;
        in.vertexCount = (uint32_t)job->count * kVerticesPerHalo;
        out.push_back(in);
        job = nullptr;
    };
    const Vector4f row = worldToCamera.GetRow(2);
    for (const Halo& halo : m_Halos)
    {
        const float d = row.x * halo.position.x + row.y * halo.position.y + row.z * halo.position.z + row.w;
        // At least its size in front of the camera (a NaN size or depth draws nothing).
        if (!(d <= -halo.size) || (halo.layers & cullingMask) == 0)
            continue;
        if (job == nullptr)
        {
            job = OSTRA_NEW(GeometryJob, kMemTempJobAlloc);
            std::memset(&job->output, 0, sizeof(job->output));
            job->cameraPosition = cameraPosition;
            job->count = 0;
            job->linearColorSpace = linearColorSpace;
        }
        JobHalo& record = job->halos[job->count];
        record.position = halo.position;
        record.color = halo.color;
        record.size = halo.size;
        record.depth = d;
        if (++job->count == kHalosPerJob)
            close();
    }
    if (job != nullptr)
        close();
}

void HaloManager::RenderHalos(const CullResults* cullResults, ShaderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (m_Halos.empty() || (cullResults != nullptr && cullResults->replacementShader != nullptr))
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).CreateMaterialIfNeeded(&m_Material, 1, 61);
    Material* material = m_Material;
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const int subShader = material->GetShader()->GetActiveSubShaderIndex();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    const uint32_t cullingMask = camera != nullptr ? camera->GetCullingMask() : ~0u;
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    MeshVertexFormat* format = formats != nullptr ? formats->GetDefault(kChannelMask) : nullptr;
    if (format == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const UniqueSmallID fence = device.GetGeometryJobFenceGenerator().CreateID();
    std::vector<GeometryJobInstruction> instructions;
    BuildGeometryJobs(worldToCamera, cullingMask, fence, GetActiveColorSpace() == kLinearColorSpace, instructions);
    if (instructions.empty())
    {
        device.GetGeometryJobFenceGenerator().DestroyID(fence);
        return;
    }
    uint32_t vertexCount = 0;
    for (const GeometryJobInstruction& in : instructions)
        vertexCount += in.vertexCount;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobsInternal(&RenderGeometryJob, instructions.data(), (unsigned)instructions.size(),
                                                  kPrimitiveTriangleStrip, &chunk);
    device.PutGeometryJobFence(fence);

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    const ChannelAssigns* channels = material->SetPassSlow(0, context, subShader);
    if (channels != nullptr)
    {
        DynamicVBO::DrawParams params = {kVertexStride, 0, vertexCount, 0, 0};
        device.GetDynamicVBO().DrawChunk(chunk, *channels, kChannelMask,
                                         format->GetVertexDeclaration(device, channels->GetSourceMap()), &params, 1);
    }
    device.SetWorldMatrix(savedWorld);
}

void InitializeHaloManager()
{
    if (gHaloManager == nullptr)
        gHaloManager = OSTRA_NEW(HaloManager, kMemDefault)();
}

void CleanupHaloManager()
{
    OSTRA_DELETE(gHaloManager, kMemDefault);
    gHaloManager = nullptr;
}

HaloManager* GetHaloManagerPtr()
{
    return gHaloManager;
}

HaloManager& GetHaloManager()
{
    InitializeHaloManager();
    return *gHaloManager;
}

void RenderHalosForCamera(const CullResults* cullResults, ShaderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (gHaloManager != nullptr)
        gHaloManager->RenderHalos(cullResults, context, worldToCamera);
}
