#include "Runtime/Lighting/Flares/FlareManager.h"

#include <algorithm>
#include <cstddef>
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

FlareManager::FlareManager()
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
// The geometry jobs write the same bytes through lanes of elements (WriteElementLanes).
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

// Lanes of four floats (SSE, NEON, or the compiler's plain code without a vector unit). The lane
// operations without a portable form: square roots in place and the clamp of a colour to [0, 1] (NaN
// to 0), as NormalizedToByte takes it, through VectorMath.
struct LaneOps4 : FacingBasesDetail::SqrtInFours
{
    static void Clamp01(float4& v) { v = VectorMath::SelectLess(VectorMath::SelectGreater(v, Splat(0.0f)), Splat(1.0f)); }
};

template<class V>
struct FlareLaneOps
{
    typedef LaneOps4 Type;
};

// The lanes of a comparison's mask that are set, as bits.
inline unsigned LaneBits(const int4& mask)
{
#if defined(__SSE__)
    return (unsigned)_mm_movemask_ps((__m128)mask);
#else
    return (mask[0] < 0 ? 1u : 0u) | (mask[1] < 0 ? 2u : 0u) | (mask[2] < 0 ? 4u : 0u) | (mask[3] < 0 ? 8u : 0u);
#endif
}

template<class V>
struct FlareLaneInts;
template<>
struct FlareLaneInts<float4>
{
    typedef int4 Type;
    typedef uint32_t Unsigned __attribute__((vector_size(16)));
};

// Every lane f: lane 0's value shuffled into all, one broadcast (lane by lane took an insert a lane).
template<class V>
inline __attribute__((always_inline)) void SplatLanes(V& v, float f)
{
    const V first = {f};
    if constexpr (sizeof(V) == 16)
        v = __builtin_shufflevector(first, first, 0, 0, 0, 0);
    else
        v = __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Rows to columns, four vectors at a time: lane j of rows[i] and lane i of rows[j] swap places.
inline void TransposeLanes(float4 (&rows)[4])
{
    VectorMath::Transpose(rows[0], rows[1], rows[2], rows[3]);
}

// The words of a lane group of 32-byte records (a flare element is eight words): words[w] holds
// every lane's record's word w.
template<class V>
inline __attribute__((always_inline)) void LoadRecordWords(const void* records, V (&words)[8])
{
    const unsigned lanes = sizeof(V) / 4;
    const char* p = static_cast<const char*>(records);
#pragma GCC unroll 8
    for (unsigned group = 0; group < 8; group += lanes)
    {
        V rows[lanes];
#pragma GCC unroll 8
        for (unsigned k = 0; k < lanes; ++k)
            std::memcpy(&rows[k], p + 32 * k + 4 * group, sizeof(V));
        TransposeLanes(rows);
#pragma GCC unroll 8
        for (unsigned k = 0; k < lanes; ++k)
            words[group + k] = rows[k];
    }
}

// Eight of the 24 words of each lane's vertices (from word `first` on), `lanes` at a time turned
// into rows and stored; only the first `count` lanes unless all are.
template<class V, bool kFull>
inline __attribute__((always_inline)) void StoreVertexWords(const V (&words)[8], unsigned first, int count, uint8_t* out)
{
    const unsigned lanes = sizeof(V) / 4;
#pragma GCC unroll 2
    for (unsigned group = 0; group < 8; group += lanes)
    {
        V rows[lanes];
#pragma GCC unroll 8
        for (unsigned k = 0; k < lanes; ++k)
            rows[k] = words[group + k];
        TransposeLanes(rows);
#pragma GCC unroll 8
        for (unsigned k = 0; k < lanes; ++k)
            if (kFull || (int)k < count)
                std::memcpy(out + 96 * k + 4 * (first + group), &rows[k], sizeof(V));
    }
}

// What the elements of one flare run share in a job, worked out once: the matrix, the flare's place,
// its rotation direction, gamma, light colour and atlas grid.
struct FlareRunValues
{
    float m[16];
    float cx, cy, cz;
    float depth[3];   // the matrix's third column times the flare's depth
    float zoomScale;  // a zoomed element's size factor
    float dx, dy;     // screen direction of a rotating element
    float gamma;      // the brightness as a colour factor
    float light[4];
    int layout;
    float hx, hy;
    float size;       // a grid cell's width
    uint32_t mask;    // a power-of-two grid's column mask
    int shift;        // its row shift, -1 for any other layout
    const LinearColourBytes* linear;

    FlareRunValues(const FlareManager::JobFlare& f, const Matrix4x4f& cameraToWorld, const LinearColourBytes* linearBytes)
    {
        std::memcpy(m, cameraToWorld.GetPtr(), sizeof(m));
        const Vector3f& c = f.cameraSpacePosition;
        cx = c.x, cy = c.y, cz = c.z;
        for (int j = 0; j < 3; ++j)
            depth[j] = m[8 + j] * cz;
        zoomScale = 0.01f * f.brightness;
        dx = f.dx, dy = f.dy, gamma = f.gamma;
        light[0] = f.color.r, light[1] = f.color.g, light[2] = f.color.b, light[3] = f.color.a;
        layout = f.textureLayout;
        hx = f.halfTexelX, hy = f.halfTexelY;
        // Layouts from 2 on (and negative ones) are N x N grids; the power-of-two ones (the usual 1 x 1,
        // 2 x 2, 4 x 4) in lanes, with the same reciprocal as TextureRect.
        const bool grid = layout != 0 && layout != 1;
        const uint32_t n = layout >= 2 ? (uint32_t)(layout - 1) : 1u;
        size = 1.0f, mask = 0u, shift = -1;
        if (grid && (n & (n - 1)) == 0)
        {
            shift = __builtin_ctz(n);
            mask = n - 1;
            const uint32_t reciprocal = (uint32_t)(127 - shift) << 23;
            std::memcpy(&size, &reciprocal, 4);
        }
        linear = linearBytes;
    }
};

// A run's constants in every lane, made once for its groups (a broadcast of a run-time value in
// each group cost a chain of shuffles).
template<class V>
struct RunLanes
{
    V zero, one, zoomed, unzoomed, gamma;

    explicit RunLanes(const FlareRunValues& f)
    {
        SplatLanes(zero, 0.0f), SplatLanes(one, 1.0f), SplatLanes(zoomed, f.zoomScale), SplatLanes(unzoomed, 0.01f);
        SplatLanes(gamma, f.gamma);
    }
};

// A lane group of one flare's elements as its writing takes them: image, half extents, colour bytes,
// centres and facing bases, worked out for all of a run's groups in a pass of their own, so that the
// groups' square roots and divisions are under way together (the colour and extents, which do not
// wait on them, fill that pass's idle slots) and the writing reads back only what it uses.
template<class V>
struct ElementLanes
{
    typedef typename FlareLaneInts<V>::Type I;
    I image;
    V p, q; // half extents along right and up
    V colour;
    V centre[3];
    V rightX, rightZ, upX, upY, upZ;
    I fast; // the lanes whose basis holds (the others are written one by one)
};

// WriteElement's steps up to its vertices for a lane group, the same operations in the same order
// lane by lane.
template<class V>
inline __attribute__((always_inline)) void PlaceElementLanes(const Flare::FlareElement* elements, const FlareRunValues& f,
                                                             const RunLanes<V>& constants, ElementLanes<V>& g)
{
    typedef typename FlareLaneInts<V>::Type I;
    typedef typename FlareLaneInts<V>::Unsigned U;
    const unsigned lanes = sizeof(V) / 4;
    static_assert(sizeof(Flare::FlareElement) == 32 && offsetof(Flare::FlareElement, m_Position) == 4 &&
                      offsetof(Flare::FlareElement, m_Size) == 8 && offsetof(Flare::FlareElement, m_Color) == 12 &&
                      offsetof(Flare::FlareElement, m_UseLightColor) == 28 && offsetof(Flare::FlareElement, m_Rotate) == 29 &&
                      offsetof(Flare::FlareElement, m_Zoom) == 30 && offsetof(Flare::FlareElement, m_Fade) == 31,
                  "an element is eight words, its four flags the last one's bytes");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flags' bytes are read from the word's low end");
    V e[8]; // image, position, size, r, g, b, a, flags
    LoadRecordWords(elements, e);
    // The centre along the line from the flare through the view centre, and the view from it.
    const V along = 1.0f - e[1];
    const V ax = along * f.cx, ay = along * f.cy;
    V view[3];
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j)
    {
        g.centre[j] = f.m[j] * ax + f.m[4 + j] * ay + f.depth[j] + f.m[12 + j];
        view[j] = f.m[12 + j] - g.centre[j];
    }
    const FacingBasesDetail::LanesOf<V, I> basis =
        FacingBasesDetail::Compute<V, I, typename FlareLaneOps<V>::Type>(view[0], view[1], view[2]);
    g.rightX = basis.rightX, g.rightZ = basis.rightZ;
    g.upX = basis.upX, g.upY = basis.upY, g.upZ = basis.upZ;
    g.fast = basis.fast;

    g.image = (I)e[0];
    const I flags = (I)e[7];
    const I useLight = (flags & 0xff) != 0, rotate = (flags & 0xff00) != 0, zoom = (flags & 0xff0000) != 0;
    const I fade = (flags >> 24 & 0xff) != 0;

    // Half extents p along right, q along up.
    const V s = e[2] * f.cz * (zoom ? constants.zoomed : constants.unzoomed);
    const V turned = 1.4f * s;
    g.p = rotate ? turned * f.dx : s, g.q = rotate ? turned * f.dy : s;

    // The colour's bytes packed in each lane. A factor of 1 in place of a step left out gives the same
    // value (or a NaN, which the clamp makes 0 either way), so the lanes select factors rather than
    // products, the gamma factor once for all four channels.
    const I gammaScaled = ~useLight | fade;
    const V gamma = gammaScaled ? constants.gamma : constants.one;
    U packed = U{};
#pragma GCC unroll 8
    for (int c = 0; c < 4; ++c)
    {
        V x = e[3 + c];
        x = useLight ? x * f.light[c] : x;
        x *= gamma;
        FlareLaneOps<V>::Type::Clamp01(x);
        packed |= (U)__builtin_convertvector(x * 255.0f + 0.5f, I) << (8 * c);
    }
    if (f.linear != nullptr)
        for (unsigned k = 0; k < lanes; ++k)
        {
            const uint32_t w = packed[k];
            packed[k] = (f.linear->rgb[w & 0xff] | (uint32_t)f.linear->rgb[(w >> 8) & 0xff] << 8 |
                         (uint32_t)f.linear->rgb[(w >> 16) & 0xff] << 16 | (uint32_t)f.linear->alpha[w >> 24] << 24);
        }
    g.colour = (V)packed;
}

// The vertices of a placed lane group (`count` of its elements written, the group's other lanes
// repeat the last), WriteElement's operations in its order lane by lane. Gives the lanes whose facing
// basis takes the slow path: the caller writes those one by one.
template<class V, bool kFull>
inline __attribute__((always_inline)) unsigned WriteElementLanes(const ElementLanes<V>& g, int count, const FlareRunValues& f,
                                                                 const RunLanes<V>& constants, uint8_t* out)
{
    const unsigned lanes = sizeof(V) / 4;
    const V* centre = g.centre;
    const V right[3] = {g.rightX, constants.zero, g.rightZ}, up[3] = {g.upX, g.upY, g.upZ};
    const V p = g.p, q = g.q;
    // The corners are the centre -a, +b, +a, -b.
    V a[3], b[3];
#pragma GCC unroll 8
    for (int j = 0; j < 3; ++j)
        a[j] = right[j] * p + up[j] * q, b[j] = right[j] * q - up[j] * p;
    const V colour = g.colour;

    // The image's rectangle: a power-of-two grid's in lanes (indices below 2^31 convert as signed
    // integers to the same floats), any other one by one.
    const auto image = g.image;
    V umin = {}, umax = {}, vmin = {}, vmax = {};
    if (f.shift >= 0 && LaneBits(image) == 0)
    {
        const V col = __builtin_convertvector(image & (int32_t)f.mask, V), row = __builtin_convertvector(image >> f.shift, V);
        umin = col * f.size + f.hx, umax = (col + 1.0f) * f.size - f.hx;
        vmin = row * f.size + f.hy, vmax = (row + 1.0f) * f.size - f.hy;
    }
    else
        for (unsigned k = 0; k < lanes; ++k)
        {
            float rect[4];
            TextureRect(f.layout, (uint32_t)image[k], f.hx, f.hy, rect);
            umin[k] = rect[0], vmin[k] = rect[1], umax[k] = rect[2], vmax[k] = rect[3];
        }
    const V top = 1.0f - vmin, bottom = 1.0f - vmax;

    // Each vertex x y z, colour, u v; the corners worked out as their words are stored.
    {
        const V words[8] = {centre[0] - a[0], centre[1] - a[1], centre[2] - a[2], colour, umin, top, centre[0] + b[0], centre[1] + b[1]};
        StoreVertexWords<V, kFull>(words, 0, count, out);
    }
    {
        const V words[8] = {centre[2] + b[2], colour, umax, top, centre[0] + a[0], centre[1] + a[1], centre[2] + a[2], colour};
        StoreVertexWords<V, kFull>(words, 8, count, out);
    }
    {
        const V words[8] = {umax, bottom, centre[0] - b[0], centre[1] - b[1], centre[2] - b[2], colour, umin, bottom};
        StoreVertexWords<V, kFull>(words, 16, count, out);
    }
    const unsigned slow = LaneBits(~g.fast) & ((1u << count) - 1u);
    return slow;
}

// A job's elements flare run by flare run, `lanes` elements at a time; loops bounded by the job's
// own counts.
template<class V>
inline __attribute__((always_inline)) void WriteJobElements(const FlareManager::GeometryJob& job, uint8_t* out)
{
    const int lanes = (int)(sizeof(V) / 4);
    const int count = std::min<int>(job.count, FlareManager::kElementsPerGeometryJob);
    const int flareCount = std::min<int>(job.flareCount, FlareManager::kElementsPerGeometryJob);
    const LinearColourBytes* linear = job.linearColorSpace ? &GetLinearColourBytes() : nullptr;
    // A short run's group, padded (left unset until needed: its defaults cost more than the rare copy).
    union Padded
    {
        Padded() {}
        Flare::FlareElement elements[sizeof(V) / 4];
    } padding;
    Flare::FlareElement* padded = padding.elements;
    ElementLanes<V> placed[FlareManager::kElementsPerGeometryJob / (sizeof(V) / 4)];
    int start = 0;
    for (int r = 0; r < flareCount && start < count; ++r)
    {
        const FlareManager::JobFlare& flare = job.flares[r];
        const FlareRunValues values(flare, job.cameraToWorld, linear);
        const RunLanes<V> constants(values);
        const int end = std::min(count, start + std::max(0, flare.elementCount));
        const int groups = (end - start + lanes - 1) / lanes;
        for (int g = 0; g < groups; ++g)
        {
            const int i = start + g * lanes, n = std::min(lanes, end - i);
            const Flare::FlareElement* group = job.elements + i;
            if (n < lanes)
            {
                // A run's last few: the last one stands in for the missing ones (not written).
                for (int k = 0; k < lanes; ++k)
                    padded[k] = group[std::min(k, n - 1)];
                group = padded;
            }
            PlaceElementLanes(group, values, constants, placed[g]);
        }
        for (int g = 0; g < groups; ++g)
        {
            const int i = start + g * lanes, n = std::min(lanes, end - i);
            uint8_t* at = out + (size_t)i * 4 * FlareManager::kVertexStride;
            const unsigned slow = n == lanes ? WriteElementLanes<V, true>(placed[g], n, values, constants, at)
                                             : WriteElementLanes<V, false>(placed[g], n, values, constants, at);
            if (slow != 0)
                for (int k = 0; k < n; ++k)
                    if (slow & (1u << k))
                    {
                        FlareManager::JobElement one;
                        static_cast<FlareManager::FlareValues&>(one) = flare;
                        one.element = job.elements[i + k];
                        FlareManager::WriteElementVertices(one, job.cameraToWorld, linear != nullptr,
                                                           at + (size_t)k * 4 * FlareManager::kVertexStride);
                    }
        }
        start = end;
    }
}


} // namespace

void FlareManager::WriteElementVertices(const JobElement& e, const Matrix4x4f& cameraToWorld, bool linearColorSpace, uint8_t* out)
{
    const Vector3f position = ElementCentre(e, cameraToWorld);
    Vector3f r, u, forward;
    FacingBasis(cameraToWorld.GetPosition() - position, &r, &u, &forward);
    WriteElement(e, FlareRun(e), position, r, u, linearColorSpace, out);
}

FlareManager::JobFlare FlareManager::MakeJobFlare(const FlareValues& values)
{
    JobFlare flare;
    static_cast<FlareValues&>(flare) = values;
    flare.elementCount = 0;
    const FlareRun run(values);
    flare.gamma = run.gamma, flare.dx = run.dx, flare.dy = run.dy;
    return flare;
}

void FlareManager::WriteJobVertices(const GeometryJob& job, uint8_t* out)
{
    WriteJobElements<float4>(job, out);
}

void FlareManager::RenderGeometryJob(GeometryJobData* data)
{
    GeometryJob* job = reinterpret_cast<GeometryJob*>(data);
    if (uint8_t* out = static_cast<uint8_t*>(data->vertexData))
        WriteJobVertices(*job, out);
    ReleaseGeometryJob(job);
}

namespace
{
// The jobs follow their shared count, a cache line on.
const size_t kSharedJobsOffset = 64;
static_assert(alignof(FlareManager::GeometryJob) <= (size_t)kDefaultMemoryAlignment &&
                  kSharedJobsOffset % (size_t)kDefaultMemoryAlignment == 0,
              "jobs after the count keep the allocation's alignment");
} // namespace

FlareManager::GeometryJob* FlareManager::AllocateGeometryJobs(int count)
{
    uint8_t* block = static_cast<uint8_t*>(
        OSTRA_MALLOC(kMemTempJobAlloc, kSharedJobsOffset + (size_t)count * sizeof(GeometryJob)));
    std::atomic<int32_t>* shared = new (block) std::atomic<int32_t>(count);
    GeometryJob* jobs = reinterpret_cast<GeometryJob*>(block + kSharedJobsOffset);
    for (int j = 0; j < count; ++j)
        new (&jobs[j]) GeometryJob();
    for (int j = 0; j < count; ++j)
        jobs[j].sharedCount = shared;
    return jobs;
}

void FlareManager::ReleaseGeometryJob(GeometryJob* job)
{
    std::atomic<int32_t>* shared = job->sharedCount;
    if (shared == nullptr)
    {
        OSTRA_DELETE(job, kMemTempJobAlloc);
        return;
    }
    // The jobs may finish on any threads: the last one sees every other's writes done.
    if (shared->fetch_sub(1, std::memory_order_acq_rel) == 1)
        OSTRA_FREE(kMemTempJobAlloc, shared);
}

void FlareManager::FreeGeometryJobs(std::vector<GeometryJob*>& jobs)
{
    for (GeometryJob* job : jobs)
        ReleaseGeometryJob(job);
    jobs.clear();
}

void FlareManager::BuildGeometryJobs(const Matrix4x4f& worldToCamera, const std::vector<float>& fades, float nearClip,
                                     bool linearColorSpace, std::vector<GeometryJob*>& jobs, std::vector<DrawnFlare>& drawn) const
{
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4_Full(worldToCamera.GetPtr(), cameraToWorld.GetPtr());
    const size_t jobsBefore = jobs.size();
    RenderSettings* settings = GetRenderSettingsPtr();
    // The flares that draw and how many jobs their elements take (as the filling below spreads them),
    // so that the frame's jobs are one allocation.
    struct Visible
    {
        size_t entry;
        Flare* flare;
        Texture* texture;
    };
    std::vector<Visible> visible;
    size_t jobCount = 0;
    {
        size_t filled = 0; // the open job's elements
        bool none = true;  // no job open
        for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
        {
            const FlareEntry& entry = m_Entries[i];
            if (!entry.used || !(fades[i] > 0.0f))
                continue;
            Flare* flare = PPtr<Flare>(entry.flareID);
            Texture* texture = flare != nullptr ? (Texture*)flare->GetTexture() : nullptr;
            if (flare == nullptr || texture == nullptr)
                continue;
            const Visible v = {i, flare, texture};
            visible.push_back(v);
            const size_t n = flare->GetElements().size();
            if (!none && filled + n > kElementsPerGeometryJob)
                none = true;
            for (size_t k = 0; k < n;)
            {
                if (none || filled == kElementsPerGeometryJob)
                    filled = 0, none = false, ++jobCount;
                const size_t taken = std::min(n - k, (size_t)kElementsPerGeometryJob - filled);
                filled += taken, k += taken;
            }
        }
    }
    GeometryJob* block = jobCount > 0 ? AllocateGeometryJobs((int)jobCount) : nullptr;
    GeometryJob* job = nullptr;
    auto open = [&]() {
        // Not value-initialised: every field a job reads is set here or as its flares are added. Should
        // the count above and this filling ever disagree, a job beyond the block is one of its own.
        const size_t index = jobs.size() - jobsBefore;
        if (index < jobCount)
            job = &block[index];
        else
        {
            job = OSTRA_NEW(GeometryJob, kMemTempJobAlloc);
            job->sharedCount = nullptr;
        }
        std::memset(&job->output, 0, sizeof(job->output));
        job->cameraToWorld = cameraToWorld;
        job->count = 0;
        job->flareCount = 0;
        job->vertexElementCount = 0;
        job->linearColorSpace = linearColorSpace;
        jobs.push_back(job);
    };
    for (const Visible& v : visible)
    {
        const size_t i = v.entry;
        const FlareEntry& entry = m_Entries[i];
        Flare* flare = v.flare;
        Texture* texture = v.texture;
        const dynamic_array<Flare::FlareElement>& elements = flare->GetElements();
        const Vector3f c = entry.directional ? worldToCamera.MultiplyVector3(entry.position * (-2.0f * nearClip))
                                             : worldToCamera.MultiplyPoint3(entry.position);
        float brightness = fades[i] * entry.brightness;
        if (flare->GetUseFog() && settings != nullptr)
            brightness *= 1.0f - settings->CalcFogFactor(c.z);
        FlareValues shared;
        shared.brightness = brightness;
        shared.color = entry.color;
        shared.textureLayout = flare->GetTextureLayout();
        shared.cameraSpacePosition = c;
        shared.halfTexelX = texture->GetTexelSizeX() * 0.5f;
        shared.halfTexelY = texture->GetTexelSizeY() * 0.5f;
        JobFlare values = MakeJobFlare(shared);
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
    // Jobs of the block left unopened are given back as if they had run.
    for (size_t opened = jobs.size() - jobsBefore; opened < jobCount; ++opened)
        ReleaseGeometryJob(&block[opened]);
}

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    Camera* camera = CurrentCamera();
    if (graphics == nullptr || camera == nullptr)
        return;
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).CreateMaterialIfNeeded(&m_Material, 1, 61);
    Material* material = m_Material;
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    const int subShader = material->GetShader()->GetActiveSubShaderIndex();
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
            channels = material->SetPassSlow(0, context, subShader, true);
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
