#include "Runtime/Lighting/Flares/FlareManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/RaycastInterface.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Foundation/Threads/JobQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Lighting/FacingBases.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Materials/MaterialTextureInfo.h"
#include "Runtime/Textures/Texture.h"

namespace
{
FlareManager* gFlareManager = nullptr;

void CleanupFlareManager(void*)
{
    OSTRA_DELETE(gFlareManager, kMemDefault);
    gFlareManager = nullptr;
}
RegisterRuntimeInitializeAndCleanup gFlareManagerRegistration(nullptr, &CleanupFlareManager, 1);

struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == FlareManager::kVertexStride, "a flare vertex is 24 bytes");

float BrightnessToGamma(float b)
{
    if (!(b > 0.0f))
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 1.0f / 2.4f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 0.45454547f);
}

ZazovoDor::FastPropertyName FlareTextureName()
{
    static const ZazovoDor::KeptPropertyName name("_FlareTexture");
    return name;
}

void RunUpdateBlock(void* userData, unsigned index)
{
    FlareManager::UpdateJob(static_cast<FlareManager::UpdateJobData**>(userData)[index]);
}

Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
}
} // namespace

FlareManager::FlareManager() : m_Material(nullptr)
{
}

FlareManager::~FlareManager()
{
}

FlareManager& GetFlareManager()
{
    if (gFlareManager == nullptr)
        gFlareManager = OSTRA_NEW(FlareManager, kMemDefault)();
    return *gFlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return gFlareManager;
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            // A reused slot starts invisible for every camera; its fields wait for the caller's update.
            m_Entries[i].used = true;
            for (auto& camera : m_Cameras)
                camera.second[i] = 0.0f;
            return (int)i;
        }
    FlareEntry entry;
    entry.color = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    entry.position = Vector3f(0.0f, 0.0f, 0.0f);
    entry.flareID = 0;
    entry.layerMask = ~0u;
    entry.ignoreLayers = ~0u;
    entry.brightness = 0.0f;
    entry.fadeSpeed = 3.0f;
    entry.directional = false;
    entry.used = true;
    m_Entries.push_back(entry);
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return (int)m_Entries.size() - 1;
}

void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && (size_t)handle < m_Entries.size())
        m_Entries[(size_t)handle].used = false;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers)
{
    if (handle < 0 || (size_t)handle >= m_Entries.size())
        return;
    FlareEntry& entry = m_Entries[(size_t)handle];
    entry.flareID = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::AddCamera(Camera& camera)
{
    m_Cameras[&camera] = std::vector<float>(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    auto it = m_Cameras.find(&camera);
    return it != m_Cameras.end() ? &it->second : nullptr;
}

float FlareManager::FrameStep()
{
    return IsWorldPlaying() ? GetCameraFrameDeltaTime() : 1.0f;
}

void FlareManager::UpdateJob(UpdateJobData* data)
{
    const IRaycast* raycast = GetRaycastInterface();
    for (int i = 0; i < data->count; ++i)
    {
        const FlareEntry& entry = *data->entries[i];
        float& fade = *data->fades[i];
        const Vector3f& vp = data->viewportPoints[i];
        const float step = entry.fadeSpeed * data->step;
        float target = 1.0f;
        if (!entry.directional && !(vp.z < data->farDistance))
            target = 0.0f;
        else if (!(vp.x > 0.0f && vp.x < 1.0f) || !(vp.y > 0.0f && vp.y < 1.0f))
            target = 0.0f;
        else if (raycast != nullptr)
        {
            Vector3f direction;
            float distance;
            if (entry.directional)
            {
                direction = -entry.position;
                distance = 10000.0f;
            }
            else
            {
                direction = entry.position - data->cameraPosition;
                distance = Magnitude(direction);
            }
            const float length = Magnitude(direction);
            if (length > 0.0f)
                direction = direction / length;
            RaycastHit hit;
            if (raycast->Raycast(Ray(data->cameraPosition, direction), distance, (int)~entry.ignoreLayers, 0, hit))
                target = 0.0f;
        }
        // In at the fade speed, out at half of it.
        if (target > fade)
            fade = std::min(1.0f, fade + step);
        else if (target < fade)
            fade = std::max(0.0f, fade - 0.5f * step);
    }
    OSTRA_DELETE(data, kMemTempJobAlloc);
}

void FlareManager::Update()
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;
    std::vector<float>& fades = it->second;
    if (fades.size() < m_Entries.size())
        fades.resize(m_Entries.size(), 0.0f);
    const Vector3f cameraPosition = camera->GetPosition();
    const float step = FrameStep();
    std::vector<UpdateJobData*> blocks;
    UpdateJobData* block = nullptr;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used)
            continue;
        if (block == nullptr)
        {
            block = OSTRA_NEW(UpdateJobData, kMemTempJobAlloc)();
            block->count = 0;
            block->farDistance = camera->GetFar();
            block->cameraPosition = cameraPosition;
            block->step = step;
            blocks.push_back(block);
        }
        block->entries[block->count] = &entry;
        block->fades[block->count] = &fades[i];
        block->viewportPoints[block->count] =
            camera->WorldToViewportPoint(entry.directional ? cameraPosition + entry.position : entry.position);
        if (++block->count == kFlaresPerUpdateJob)
            block = nullptr;
    }
    if (blocks.empty())
        return;
    JobFence fence;
    ScheduleJobForEachInternal(fence, &RunUpdateBlock, blocks.data(), (unsigned)blocks.size(), nullptr);
    SyncFence(fence);
}

namespace
{
// Inlined into the element writer (a call per element cost more than the rectangle).
inline void TextureRect(int layout, uint32_t k, float hx, float hy, float rect[4])
{
    float u0, u1, v0, v1;
    if (layout == 0)
    {
        if (k == 0)
        {
            u0 = hx, u1 = 1.0f - hx, v0 = hy, v1 = 0.5f - hy;
        }
        else
        {
            const float col = (float)((k - 1) % 2), row = (float)((k - 1) / 2);
            u0 = 0.5f * col + hx, u1 = 0.5f * (col + 1.0f) - hx;
            v0 = 0.5f + 0.25f * row + hy, v1 = 0.5f + 0.25f * (row + 1.0f) - hy;
        }
    }
    else if (layout == 1)
    {
        if (k == 0)
            u0 = 0.0f, u1 = 1.0f - hx, v0 = 0.0f, v1 = 0.5f - hy;
        else if (k == 1)
            u0 = 0.0f, u1 = 0.5f - hx, v0 = 0.5f, v1 = 0.75f - hy;
        else if (k == 2)
            u0 = 0.0f, u1 = 0.5f - hx, v0 = 0.75f, v1 = 1.0f - hy;
        else
        {
            const float col = (float)((k - 3) % 2), row = (float)((k - 3) / 2);
            u0 = 0.5f + 0.25f * col + hx, u1 = 0.5f + 0.25f * (col + 1.0f) - hx;
            v0 = 0.5f + 0.125f * row + hy, v1 = 0.5f + 0.125f * (row + 1.0f) - hy;
        }
    }
    else
    {
        // Layouts from 2 on are N x N grids, N = layout - 1; a negative stored layout counts as 2.
        const uint32_t n = layout >= 2 ? (uint32_t)(layout - 1) : 1u;
        float col, row, size;
        if ((n & (n - 1)) == 0)
        {
            // The usual 1 x 1, 2 x 2 and 4 x 4 grids without a division (the same values: a power
            // of two's reciprocal is exact).
            const int shift = __builtin_ctz(n);
            const uint32_t reciprocal = (uint32_t)(127 - shift) << 23; // 2^-shift, a normal float
            std::memcpy(&size, &reciprocal, 4);
            col = (float)(k & (n - 1)), row = (float)(k >> shift);
        }
        else
            col = (float)(k % n), row = (float)(k / n), size = 1.0f / (float)n;
        u0 = col * size + hx, u1 = (col + 1.0f) * size - hx;
        v0 = row * size + hy, v1 = (row + 1.0f) * size - hy;
    }
    rect[0] = u0, rect[1] = v0, rect[2] = u1, rect[3] = v1;
}
} // namespace

void FlareManager::GetTextureRect(int layout, uint32_t k, float hx, float hy, float rect[4])
{
    TextureRect(layout, k, hx, hy, rect);
}

namespace
{
using VectorMath::float4;
using VectorMath::int4;
using VectorMath::Splat;

// What every element of one flare shares, worked out once for its elements.
struct FlareRun
{
    float gamma;  // the brightness as a colour factor
    float dx, dy; // screen direction of a rotating element

    explicit FlareRun(const FlareManager::FlareValues& f)
    {
        const Vector3f& c = f.cameraSpacePosition;
        gamma = BrightnessToGamma(f.brightness);
        dx = 1.0f, dy = 0.0f;
        const float length = std::sqrt(c.x * c.x + c.y * c.y);
        if (length > 1e-5f)
            dx = c.x / length, dy = c.y / length;
    }
};

// Where an element's quad is centred: along the line from the flare through the view centre.
Vector3f ElementCentre(const FlareManager::JobElement& e, const Matrix4x4f& cameraToWorld)
{
    const Vector3f& c = e.cameraSpacePosition;
    const float along = 1.0f - e.element.m_Position;
    return cameraToWorld.MultiplyPoint3(Vector3f(along * c.x, along * c.y, c.z));
}

// The quad's half extents along the basis: p along right, q along up.
inline void ElementExtents(const Flare::FlareElement& element, const FlareManager::FlareValues& f, const FlareRun& run,
                           float* p, float* q)
{
    const float s = element.m_Size * f.cameraSpacePosition.z * (element.m_Zoom ? 0.01f * f.brightness : 0.01f);
    *p = s, *q = s;
    if (element.m_Rotate)
    {
        *p = 1.4f * s * run.dx;
        *q = 1.4f * s * run.dy;
    }
}

// The four vertices of an element centred at position with the facing basis r, u, one field at a time.
// The geometry jobs write the same bytes through vectors (WriteElementFromVectors).
void WriteElement(const FlareManager::JobElement& e, const FlareRun& run, const Vector3f& position, const Vector3f& r,
                  const Vector3f& u, bool linearColorSpace, uint8_t* out)
{
    const Flare::FlareElement& element = e.element;
    float rect[4];
    TextureRect(e.textureLayout, element.m_ImageIndex, e.halfTexelX, e.halfTexelY, rect);
    float p, q;
    ElementExtents(element, e, run, &p, &q);
    const float g = run.gamma;
    ColorRGBAf colour = element.m_Color;
    if (element.m_UseLightColor)
    {
        colour = ColorRGBAf(colour.r * e.color.r, colour.g * e.color.g, colour.b * e.color.b, colour.a * e.color.a);
        if (element.m_Fade)
            colour = ColorRGBAf(colour.r * g, colour.g * g, colour.b * g, colour.a * g);
    }
    else
        colour = ColorRGBAf(colour.r * g, colour.g * g, colour.b * g, colour.a * g);
    ColorRGBA32 bytes(colour);
    if (linearColorSpace)
    {
        const ColorRGBAf back(bytes);
        bytes = ColorRGBA32(ColorRGBAf(GammaToLinearSpace(back.r), GammaToLinearSpace(back.g), GammaToLinearSpace(back.b), back.a));
    }
    // The corners are the centre -a, +b, +a, -b.
    const float ax = r.x * p + u.x * q, ay = r.y * p + u.y * q, az = r.z * p + u.z * q;
    const float bx = r.x * q - u.x * p, by = r.y * q - u.y * p, bz = r.z * q - u.z * p;
    const uint32_t packed = bytes.GetPacked();
    float* f = reinterpret_cast<float*>(out);
    auto put = [&](int i, float x, float y, float z, float tu, float tv) {
        f[i * 6 + 0] = x;
        f[i * 6 + 1] = y;
        f[i * 6 + 2] = z;
        std::memcpy(&f[i * 6 + 3], &packed, 4);
        f[i * 6 + 4] = tu;
        f[i * 6 + 5] = tv;
    };
    put(0, position.x - ax, position.y - ay, position.z - az, rect[0], 1.0f - rect[1]);
    put(1, position.x + bx, position.y + by, position.z + bz, rect[2], 1.0f - rect[1]);
    put(2, position.x + ax, position.y + ay, position.z + az, rect[2], 1.0f - rect[3]);
    put(3, position.x - bx, position.y - by, position.z - bz, rect[0], 1.0f - rect[3]);
}

// The byte each gamma byte becomes in linear space (through the same float steps as WriteElement), and
// each alpha byte's round trip: a job looks them up instead of three powers an element.
struct LinearColourBytes
{
    uint8_t rgb[256], alpha[256];
    LinearColourBytes()
    {
        for (int k = 0; k < 256; ++k)
        {
            const float value = (float)k / 255.0f;
            rgb[k] = NormalizedToByte(GammaToLinearSpace(value));
            alpha[k] = NormalizedToByte(value);
        }
    }
};

const LinearColourBytes& GetLinearColourBytes()
{
    static const LinearColourBytes table;
    return table;
}

// A flare's atlas (one layout, one texel size) with its grid worked out once, so an image's rectangle
// is two integer steps and one vector of the same float operations as TextureRect.
struct AtlasRun
{
    int layout;
    float hx, hy;
    float size;
    uint32_t n, mask;
    int shift; // -1: not a power of two
    bool grid;

    explicit AtlasRun(const FlareManager::FlareValues& f)
        : layout(f.textureLayout), hx(f.halfTexelX), hy(f.halfTexelY), size(1.0f), mask(0u), shift(0)
    {
        grid = layout != 0 && layout != 1;
        n = layout >= 2 ? (uint32_t)(layout - 1) : 1u;
        if ((n & (n - 1)) == 0)
        {
            shift = __builtin_ctz(n);
            mask = n - 1;
            const uint32_t reciprocal = (uint32_t)(127 - shift) << 23;
            std::memcpy(&size, &reciprocal, 4);
        }
        else
            shift = -1, size = 1.0f / (float)n;
    }
    // The image's coordinates as its vertices take them: (umin, umax, 1 - vmin, 1 - vmax).
    float4 Coordinates(uint32_t k) const
    {
        float4 rect; // umin, umax, vmin, vmax
        if (!grid)
        {
            float r[4];
            TextureRect(layout, k, hx, hy, r);
            rect = float4{r[0], r[2], r[1], r[3]};
        }
        else
        {
            float4 cell; // col, col, row, row
            if (shift >= 0 && k < 0x80000000u)
            {
                // The column and row in lanes, converted as signed integers: below 2^31 that is the
                // same float.
                const int4 index = VectorMath::SplatInt((int32_t)k);
                cell = __builtin_convertvector(__builtin_shuffle(index & (int32_t)mask, index >> shift, int4{0, 0, 4, 4}), float4);
            }
            else
            {
                const uint32_t col = shift >= 0 ? (k & mask) : k % n, row = shift >= 0 ? (k >> shift) : k / n;
                cell = float4{(float)col, (float)col, (float)row, (float)row};
            }
            const float4 scaled = (cell + float4{0.0f, 1.0f, 0.0f, 1.0f}) * Splat(size), h = {hx, hx, hy, hy};
            rect = __builtin_shuffle(scaled + h, scaled - h, int4{0, 5, 2, 7});
        }
        return __builtin_shuffle(rect, Splat(1.0f) - rect, int4{0, 1, 6, 7});
    }
};

// An element's vertex colour as WriteElement works it out, the four channels together: the packed
// bytes in every lane.
inline int4 ElementColour(const Flare::FlareElement& element, float4 light, float gamma, const LinearColourBytes* linear)
{
    float4 colour = VectorMath::Load4(&element.m_Color);
    if (element.m_UseLightColor)
    {
        colour = colour * light;
        if (element.m_Fade)
            colour = colour * Splat(gamma);
    }
    else
        colour = colour * Splat(gamma);
    const int4 packed = VectorMath::PackNormalizedBytes4(colour);
    if (linear == nullptr)
        return packed;
    uint8_t bytes[4];
    const int32_t word = packed[0];
    std::memcpy(bytes, &word, 4);
    bytes[0] = linear->rgb[bytes[0]], bytes[1] = linear->rgb[bytes[1]], bytes[2] = linear->rgb[bytes[2]];
    bytes[3] = linear->alpha[bytes[3]];
    int32_t converted;
    std::memcpy(&converted, bytes, 4);
    return VectorMath::SplatInt(converted);
}

// WriteElement with the centre and the basis (fourth lanes 0) in vectors. Two vertices are three
// vectors, (x0 y0 z0 c) (u0 v0 x1 y1) (z1 c u1 v1): each corner's fourth lane takes the colour, then
// one shuffle each joins corners and texture coordinates.
inline void WriteElementFromVectors(const Flare::FlareElement& element, const FlareManager::FlareValues& f, const FlareRun& run,
                                    const AtlasRun& atlas, float4 light, float4 centre, float4 r, float4 u,
                                    const LinearColourBytes* linear, uint8_t* out)
{
    float p, q;
    ElementExtents(element, f, run, &p, &q);
    const float4 pv = Splat(p), qv = Splat(q);
    const float4 a = r * pv + u * qv, b = r * qv - u * pv;
    const int4 keep = {-1, -1, -1, 0};
    const int4 colour = ElementColour(element, light, run.gamma, linear) & ~keep;
    auto corner = [&](float4 v) { return (float4)(((int4)v & keep) | colour); };
    const float4 v0 = corner(centre - a), v1 = corner(centre + b), v2 = corner(centre + a), v3 = corner(centre - b);
    const float4 w = atlas.Coordinates(element.m_ImageIndex);
    VectorMath::Store4(out, v0);
    VectorMath::Store4(out + 16, __builtin_shuffle(w, v1, int4{0, 2, 4, 5}));
    VectorMath::Store4(out + 32, __builtin_shuffle(v1, w, int4{2, 3, 5, 6}));
    VectorMath::Store4(out + 48, v2);
    VectorMath::Store4(out + 64, __builtin_shuffle(w, v3, int4{1, 3, 4, 5}));
    VectorMath::Store4(out + 80, __builtin_shuffle(v3, w, int4{2, 3, 4, 7}));
}
} // namespace

void FlareManager::WriteElementVertices(const JobElement& e, const Matrix4x4f& cameraToWorld, bool linearColorSpace, uint8_t* out)
{
    const Vector3f position = ElementCentre(e, cameraToWorld);
    Vector3f r, u, forward;
    FacingBasis(cameraToWorld.GetPosition() - position, &r, &u, &forward);
    WriteElement(e, FlareRun(e), position, r, u, linearColorSpace, out);
}

void FlareManager::RenderGeometryJob(GeometryJobData* data)
{
    GeometryJob* job = reinterpret_cast<GeometryJob*>(data);
    if (uint8_t* out = static_cast<uint8_t*>(data->vertexData))
    {
        // Every element's centre first, flare by flare, then the facing bases four at a time (the
        // square roots and divisions of the four under way together), then each flare's elements
        // with what the flare's elements share worked out once.
        const float* m = job->cameraToWorld.GetPtr();
        const float4 c0 = VectorMath::Load4(m), c1 = VectorMath::Load4(m + 4), c2 = VectorMath::Load4(m + 8);
        const float4 c3 = VectorMath::Load4(m + 12);
        const int count = std::min<int>(job->count, kElementsPerGeometryJob);
        const int flareCount = std::min<int>(job->flareCount, kElementsPerGeometryJob);
        float4 centres[kElementsPerGeometryJob], views[kElementsPerGeometryJob];
        float4 rights[kElementsPerGeometryJob], ups[kElementsPerGeometryJob];
        int written = 0;
        for (int f = 0; f < flareCount && written < count; ++f)
        {
            const Vector3f& c = job->flares[f].cameraSpacePosition;
            const float4 depth = c2 * Splat(c.z);
            const int end = std::min(count, written + std::max(0, job->flares[f].elementCount));
            for (int i = written; i < end; ++i)
            {
                const float along = 1.0f - job->elements[i].m_Position;
                centres[i] = c0 * Splat(along * c.x) + c1 * Splat(along * c.y) + depth + c3;
                views[i] = c3 - centres[i];
            }
            written = end;
        }
        // Past the last element the last one stands in (not written twice).
        for (int i = written; i < written + 3 && i < kElementsPerGeometryJob && written > 0; ++i)
            views[i] = views[written - 1];
        for (int i = 0; i < written; i += 4)
            ComputeFacingBases4(views + i, rights + i, ups + i);
        const LinearColourBytes* linear = job->linearColorSpace ? &GetLinearColourBytes() : nullptr;
        int i = 0;
        for (int f = 0; f < flareCount && i < written; ++f)
        {
            const JobFlare& flare = job->flares[f];
            const FlareRun run(flare);
            const AtlasRun atlas(flare);
            const float4 light = VectorMath::Load4(&flare.color);
            for (const int end = std::min(written, i + std::max(0, flare.elementCount)); i < end; ++i)
                WriteElementFromVectors(job->elements[i], flare, run, atlas, light, centres[i], rights[i], ups[i], linear,
                                        out + (size_t)i * 4 * kVertexStride);
        }
    }
    OSTRA_DELETE(job, kMemTempJobAlloc);
}

void FlareManager::FreeGeometryJobs(std::vector<GeometryJob*>& jobs)
{
    for (GeometryJob* job : jobs)
        OSTRA_DELETE(job, kMemTempJobAlloc);
    jobs.clear();
}

void FlareManager::BuildGeometryJobs(const Matrix4x4f& worldToCamera, const std::vector<float>& fades, float nearClip,
                                     bool linearColorSpace, std::vector<GeometryJob*>& jobs, std::vector<DrawnFlare>& drawn) const
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    RenderSettings* settings = GetRenderSettingsPtr();
    GeometryJob* job = nullptr;
    auto open = [&]() {
        // Not value-initialised: every field a job reads is set here or as its flares are added.
        job = OSTRA_NEW(GeometryJob, kMemTempJobAlloc);
        std::memset(&job->output, 0, sizeof(job->output));
        job->cameraToWorld = cameraToWorld;
        job->count = 0;
        job->flareCount = 0;
        job->vertexElementCount = 0;
        job->linearColorSpace = linearColorSpace;
        jobs.push_back(job);
    };
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if (!entry.used || !(fades[i] > 0.0f))
            continue;
        Flare* flare = PPtr<Flare>(entry.flareID);
        Texture* texture = flare != nullptr ? (Texture*)flare->GetTexture() : nullptr;
        if (flare == nullptr || texture == nullptr)
            continue;
        const dynamic_array<Flare::FlareElement>& elements = flare->GetElements();
        const Vector3f c = entry.directional ? worldToCamera.MultiplyVector3(entry.position * (-2.0f * nearClip))
                                             : worldToCamera.MultiplyPoint3(entry.position);
        float brightness = fades[i] * entry.brightness;
        if (flare->GetUseFog() && settings != nullptr)
            brightness *= 1.0f - settings->CalcFogFactor(c.z);
        JobFlare values;
        values.brightness = brightness;
        values.color = entry.color;
        values.textureLayout = flare->GetTextureLayout();
        values.cameraSpacePosition = c;
        values.halfTexelX = texture->GetTexelSizeX() * 0.5f;
        values.halfTexelY = texture->GetTexelSizeY() * 0.5f;
        const size_t n = elements.size();
        if (job != nullptr && (size_t)job->count + n > kElementsPerGeometryJob)
            job = nullptr;
        for (size_t k = 0; k < n;)
        {
            // A flare of more than 64 elements goes on in the next job: jobs are consecutive in the chunk.
            if (job == nullptr || job->count == kElementsPerGeometryJob)
                open();
            const size_t taken = std::min(n - k, (size_t)(kElementsPerGeometryJob - job->count));
            values.elementCount = (int32_t)taken;
            job->flares[job->flareCount++] = values;
            std::copy(elements.begin() + k, elements.begin() + k + taken, job->elements + job->count);
            job->count += (int32_t)taken;
            job->vertexElementCount = job->count;
            k += taken;
        }
        DrawnFlare d = {texture, (int32_t)n};
        drawn.push_back(d);
    }
}

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    Camera* camera = CurrentCamera();
    if (graphics == nullptr || camera == nullptr)
        return;
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).CreateMaterialIfNeeded(&m_Material, 1, 61);
    if (m_Material == nullptr || m_Material->GetShader() == nullptr)
        return;
    const int subShader = m_Material->GetShader()->GetActiveSubShaderIndex();
    Update();
    auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    MeshVertexFormat* format = formats != nullptr ? formats->GetDefault(kChannelMask) : nullptr;
    if (format == nullptr)
        return;

    std::vector<GeometryJob*> jobs;
    std::vector<DrawnFlare> drawn;
    BuildGeometryJobs(worldToCamera, it->second, camera->GetNear(), GetActiveColorSpace() == kLinearColorSpace, jobs, drawn);
    if (jobs.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    const UniqueSmallID fence = device.GetGeometryJobFenceGenerator().CreateID();
    std::vector<GeometryJobInstruction> instructions(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j)
    {
        GeometryJobInstruction& in = instructions[j];
        in = GeometryJobInstruction();
        in.fence = fence;
        in.data = &jobs[j]->output;
        in.vertexStride = kVertexStride;
        in.vertexCount = 4u * (uint32_t)jobs[j]->vertexElementCount;
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobsInternal(&RenderGeometryJob, instructions.data(), (unsigned)instructions.size(),
                                                  kPrimitiveQuads, &chunk);
    device.PutGeometryJobFence(fence);

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    ShaderPassContext& context = *g_SharedPassContext;
    const ChannelAssigns* channels = nullptr;
    uint32_t pending = 0, offset = 0;
    const Texture* previous = nullptr;
    auto drawRun = [&]() {
        if (pending == 0 || channels == nullptr)
            return;
        DynamicVBO::DrawParams params = {kVertexStride, offset, pending, 0, pending / 4 * 6};
        device.GetDynamicVBO().DrawChunk(chunk, *channels, kChannelMask, format->GetVertexDeclaration(device, channels->GetSourceMap()),
                                         &params, 1);
    };
    for (const DrawnFlare& flare : drawn)
    {
        if (flare.texture != previous)
        {
            drawRun();
            offset += kVertexStride * pending;
            ShaderTextureInfo info;
            GetMaterialTextureInfo(*flare.texture, info);
            context.properties.SetTexture(FlareTextureName(), &info);
            channels = m_Material->SetPassSlow(0, context, subShader, true);
            pending = 0;
            previous = flare.texture;
        }
        pending += 4u * (uint32_t)flare.elementCount;
    }
    drawRun();
    device.SetWorldMatrix(savedWorld);
}

void RenderLensFlaresForCamera(Camera& camera, const Matrix4x4f& worldToCamera)
{
    // Only a camera whose game object has an enabled flare layer draws flares.
    GameObject* go = camera.GetGameObjectPtr();
    Behaviour* layer = go != nullptr ? static_cast<Behaviour*>(go->QueryComponentImplementation(kClassID_FlareLayer)) : nullptr;
    if (layer == nullptr || !layer->GetEnabled())
        return;
    GetFlareManager().RenderFlares(worldToCamera);
}
