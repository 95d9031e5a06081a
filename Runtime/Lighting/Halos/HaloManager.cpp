#include "Runtime/Lighting/Halos/HaloManager.h"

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
#include "Runtime/Meshes/MeshVertexFormatManager.h"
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
    const float t = -depth * 255.0f / size - 255.0f + 0.5f;
    int e = (int)std::floor(t) + 1;
    e = e < 1 ? 1 : (e > 256 ? 256 : e);
    return ColorRGBA32((uint8_t)((c.r * e) >> 8), (uint8_t)((c.g * e) >> 8), (uint8_t)((c.b * e) >> 8),
                       (uint8_t)((c.a * e) >> 8));
}

ColorRGBA32 ToLinear(const ColorRGBA32& c)
{
    return ColorRGBA32(NormalizedToByte(GammaToLinearSpace(c.r / 255.0f)), NormalizedToByte(GammaToLinearSpace(c.g / 255.0f)),
                       NormalizedToByte(GammaToLinearSpace(c.b / 255.0f)), c.a);
}
} // namespace

HaloManager::HaloManager() : m_Material(nullptr)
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

void HaloManager::WriteHaloVertices(const Halo& halo, float depth, const Vector3f& cameraPosition, bool linearColorSpace,
                                    uint8_t* out)
{
    const float s = halo.size;
    ColorRGBA32 colour = FadedColour(halo.color, depth, s);
    if (linearColorSpace)
        colour = ToLinear(colour);
    const Vector3f& p = halo.position;
    Vector3f r, u, f;
    FacingBasis(cameraPosition - p, &r, &u, &f);
    r *= s;
    u *= s;
    // Pushed away from the camera, so the centre does not cut into what the halo surrounds.
    const Vector3f centre = p - f * (0.333f * s);
    // Written field by field straight into the buffer, every corner worked out in registers: a strip
    // built on the stack and copied out (or corners kept in a stack table) stalls on reads of stores
    // still in flight.
    HaloVertex* vertices = reinterpret_cast<HaloVertex*>(out);
    auto put = [&](int i, float x, float y, float z, float tu, float tv) {
        vertices[i].position.x = x;
        vertices[i].position.y = y;
        vertices[i].position.z = z;
        vertices[i].color = colour;
        vertices[i].u = tu;
        vertices[i].v = tv;
    };
    auto mid = [&](int i) { put(i, centre.x, centre.y, centre.z, 0.5f, 0.5f); };
    // Two centres first and last stitch consecutive halos into one strip through degenerate triangles;
    // between them each rim point p + a r + b u is followed by the centre: a fan as one strip.
    static const float kRim[9][4] = {{-1, 0, 0.0f, 0.5f}, {-1, -1, 0.0f, 0.0f}, {0, -1, 0.5f, 0.0f},
                                     {1, -1, 1.0f, 0.0f}, {1, 0, 1.0f, 0.5f},   {1, 1, 1.0f, 1.0f},
                                     {0, 1, 0.5f, 1.0f},  {-1, 1, 0.0f, 1.0f},  {-1, 0, 0.0f, 0.5f}};
    mid(0);
    mid(1);
    for (int i = 0; i < 9; ++i)
    {
        const float a = kRim[i][0], b = kRim[i][1];
        put(2 + 2 * i, p.x + a * r.x + b * u.x, p.y + a * r.y + b * u.y, p.z + a * r.z + b * u.z, kRim[i][2], kRim[i][3]);
        mid(3 + 2 * i);
    }
    mid(kVerticesPerHalo - 1);
}

void HaloManager::RenderGeometryJob(GeometryJobData* data)
{
    GeometryJob* job = reinterpret_cast<GeometryJob*>(data);
    if (uint8_t* out = static_cast<uint8_t*>(data->vertexData))
        for (int i = 0; i < job->count; ++i)
            WriteHaloVertices(job->halos[i], job->depths[i], job->cameraPosition, job->linearColorSpace,
                              out + (size_t)i * kVerticesPerHalo * kVertexStride);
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
            job = OSTRA_NEW(GeometryJob, kMemTempJobAlloc)();
            std::memset(&job->output, 0, sizeof(job->output));
            job->cameraPosition = cameraPosition;
            job->count = 0;
            job->linearColorSpace = linearColorSpace;
        }
        job->halos[job->count] = halo;
        job->depths[job->count] = d;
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
    if (m_Material == nullptr || m_Material->GetShader() == nullptr)
        return;
    const int subShader = m_Material->GetShader()->GetActiveSubShaderIndex();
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
    const ChannelAssigns* channels = m_Material->SetPassSlow(0, context, subShader);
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
