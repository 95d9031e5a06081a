/*
 * Turns the particles of a ParticleEmitter on the same game object into textured quads and hands
 * them to the render queue. UpdateRenderer shows the renderer while there are particles, and
 * UpdateTransformInfo derives its boxes from the emitter. AddAsRenderNode then copies particles,
 * texture frames, camera values and settings into a node, so the draw reads the copy and not the
 * live objects. When the node is drawn, its callback has GenerateLegacyParticleQuads write four
 * world-space vertices a particle into a dynamic vertex buffer; the cleanup callback later frees
 * the particle copy. The texture frames are derived from the tile settings, so they are rebuilt on
 * load and when a tile count changes.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PerThreadPageAllocator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
// Distance from the centre of a unit square to its corner. Multiplied by a particle's size it
// gives the farthest a square quad reaches from its centre, whatever its turn.
const float kHalfSqrt2 = 0.70710677f;

// Position, normal, colour and first texture coordinate: the 36-byte layout.
DefaultMeshVertexFormat s_LegacyParticleFormat(15);

// 0 for 0, so a zero vector stays zero.
inline float FastInvSqrt(float x)
{
    return x > 0.0f ? 1.0f / std::sqrt(x) : 0.0f;
}

struct LegacyParticleVertex
{
    // WriteQuad fills this struct as nine consecutive floats, so the order of the fields is fixed:
    // position at 0 to 2, normal at 3 to 5, colour bits at 6 and texture coordinates at 7 and 8.
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == kLegacyParticleVertexStride, "the legacy particle vertex is 36 bytes");

// Draw callback of the node. Vertices are generated straight into the mapped chunk, which has to
// be released before DrawChunk uses it. With no particles, or when no chunk can be had, nothing is
// drawn.
void RenderParticlesFromNodeQueue(const RenderNodeQueue& queue, unsigned nodeIndex, const ChannelAssigns& channels, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const ParticleRendererNodeData* data = static_cast<const ParticleRendererNodeData*>(node.rendererSpecificData);
    if (data == nullptr || data->particleCount <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Four vertices a particle with no shared corners, so ten particles need 40 vertices, or 1440
    // bytes.
    const uint32_t vertexCount = 4u * (uint32_t)data->particleCount;
    if (!vbo.GetChunk(kLegacyParticleVertexStride, vertexCount, 0, kPrimitiveQuads, &chunk) || chunk.vbPtr == nullptr)
        return;
    GenerateLegacyParticleQuads(*data, static_cast<uint8_t*>(chunk.vbPtr));
    vbo.ReleaseChunk(chunk, vertexCount, 0);
    // The generated positions are already in world space, for local emitters too; another world
    // matrix would move them twice.
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (node.rendererData.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.rendererData.customProperties);
    if (MeshVertexFormat* format = s_LegacyParticleFormat.GetVertexFormat())
        vbo.DrawChunk(chunk, channels, s_LegacyParticleFormat.GetChannelMask(),
                      format->GetVertexDeclaration(device, channels.GetSourceMap()));
}

// Frees only the particle copy, which came from kMemTempJobAlloc. The node data and its frames
// came from the queue's source allocator and are not freed here. Clearing the pointer keeps a
// second call from freeing again.
void CleanupParticlesFromNodeQueue(RenderNodeQueue& queue, unsigned nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    ParticleRendererNodeData* data = static_cast<ParticleRendererNodeData*>(node.rendererSpecificData);
    if (data != nullptr && data->particles != nullptr)
    {
        OSTRA_FREE(kMemTempJobAlloc, data->particles);
        data->particles = nullptr;
    }
}

// What the quad loop reads of the node, as locals: the vertices' colour bytes may alias anything
// reached through a pointer, so read through the node every value would load again every particle.
struct QuadLimits
{
    // The largest allowed size is a linear function of camera-space depth: constant plus depth
    // times factor. AddAsRenderNode sets at most one of the two to something other than zero.
    float maxSizeConstant, maxSizeDepthFactor;
    float depthRow[4]; // the camera matrix's third row
};

// Caps a size at the limit for its depth. Depth is negative in front of the camera, and so is the
// perspective factor: with a factor of -0.5, a particle at depth -10 may be 5 units large, so size
// 8 becomes 5 and size 3 stays.
inline __attribute__((always_inline)) float ClampedSize(const QuadLimits& d, float depth, float size)
{
    return std::min(d.maxSizeConstant + depth * d.maxSizeDepthFactor, size);
}

// Camera-space z of a world position. Only the third matrix row is needed for the size limit,
// which saves a full transform a particle.
inline __attribute__((always_inline)) float Depth(const QuadLimits& d, const Vector3f& p)
{
    return d.depthRow[0] * p.x + d.depthRow[1] * p.y + d.depthRow[2] * p.z + d.depthRow[3];
}

// Takes a column-major affine matrix: elements 12 to 14 are the translation, and the bottom row is
// ignored, so there is no division by w.
inline __attribute__((always_inline)) Vector3f TransformPoint(const float* m, const Vector3f& p)
{
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Corners must come in the order top left, top right, bottom right, bottom left, because the
// texture coordinates are assigned by index. A frame of (0.5, 0.5, 0.5, 0.5) gives corner 0 the
// coordinates (0.5, 1) and corner 2 (1, 0.5).
inline __attribute__((always_inline)) void WriteQuad(LegacyParticleVertex* out, const Vector3f (&corners)[4], const Vector3f& normal,
                                                     ColorRGBA32 color, const Rectf& uv)
{
    const float us[4] = {uv.x, uv.x + uv.width, uv.x + uv.width, uv.x};
    const float vs[4] = {uv.y + uv.height, uv.y + uv.height, uv.y, uv.y};
    uint32_t packed;
    std::memcpy(&packed, &color, sizeof(packed));
    // Unrolled, so that the corners stay in registers.
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        float* f = reinterpret_cast<float*>(&out[c]);
        f[0] = corners[c].x;
        f[1] = corners[c].y;
        f[2] = corners[c].z;
        f[3] = normal.x;
        f[4] = normal.y;
        f[5] = normal.z;
        // The colour moves as raw bits; converting it to a float value would change the bytes.
        std::memcpy(f + 6, &packed, sizeof(packed));
        f[7] = us[c];
        f[8] = vs[c];
    }
}
// Everything the quad loop reads besides the particles, copied into the loop's locals.
struct LegacyQuadFrame
{
    QuadLimits limits;
    // model takes stored particle positions to world space, viewMatrix takes the same stored
    // positions straight to camera space, and toWorld takes camera space back to world space.
    float model[16], viewMatrix[16], toWorld[16];
    Vector3f right, up, cameraZ, cameraVelocity;
    float velocityScale, lengthScale;
    // Borrowed from the node data, and read only by the instances with Sheet set, which need
    // frameCount above zero.
    const Rectf* frames;
    int frameCount, totalFrames;
};

// One instance a mode and sheet use, so that the particle loop tests neither.
template<int Mode, bool Sheet>
void WriteLegacyQuads(const LegacyQuadFrame& frame, const LegacyParticle* particles, int count, LegacyParticleVertex* out)
{
    const QuadLimits limits = frame.limits;
    float model[16], viewMatrix[16], toWorld[16];
    std::memcpy(model, frame.model, sizeof(model));
    std::memcpy(viewMatrix, frame.viewMatrix, sizeof(viewMatrix));
    std::memcpy(toWorld, frame.toWorld, sizeof(toWorld));
    const Vector3f right = frame.right, up = frame.up, cameraZ = frame.cameraZ, cameraVelocity = frame.cameraVelocity;
    const float velocityScale = frame.velocityScale, lengthScale = frame.lengthScale;
    const Rectf* const frames = frame.frames;
    const int frameCount = frame.frameCount, totalFrames = frame.totalFrames;
    // Belongs to the whole draw, not to one particle, so the order of the particles can decide
    // which corner formula one of them gets.
    bool rotated = false;
    for (int i = 0; i < count; ++i, out += 4)
    {
        const LegacyParticle& particle = particles[i];
        Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
        if (Sheet)
        {
            // The share of life left, so the animation runs as energy falls. With 4 frames, 2
            // cycles (totalFrames 8), energy 1 and startEnergy 4, t is 0.25, the frame is 0.75 * 8
            // = 6, and 6 % 4 picks frame 2. A start energy of zero counts as the end of life.
            float t = particle.startEnergy != 0.0f ? particle.energy / particle.startEnergy : 0.0f;
            t = std::isfinite(t) ? std::min(std::max(t, 0.0f), 1.0f) : 0.0f;
            const float frame = (1.0f - t) * (float)totalFrames;
            // Converting a float outside the int range is undefined, so such values fall back to
            // frame 0. The bound is the largest float below 2^31.
            const int index = std::isfinite(frame) && frame >= 0.0f && frame < 2147483520.0f ? (int)frame : 0;
            // At zero energy the index equals totalFrames, so the modulo is also what keeps the
            // last moment of life inside the array; 8 % 4 wraps to the first frame.
            uv = frames[index % frameCount];
        }
        Vector3f corners[4];
        const float size = particle.size;
        if (Mode == kLegacyRenderStretchedAhead || Mode == kLegacyRenderStretchedBehind)
        {
            // Both velocities must be in the particles' own space; AddAsRenderNode turns the
            // camera's for local emitters, and the camera velocity scale is already applied.
            const Vector3f dv = particle.velocity - cameraVelocity;
            const float sq = Dot(dv, dv);
            // The streak's length is speed * velocityScale + size * lengthScale. At speed 5, scale
            // 0.1, size 2 and length scale 2 that is 0.5 + 4 = 4.5. Nearly still particles have no
            // usable direction and get no stretch.
            const Vector3f stretch =
                sq > 1e-5f ? dv * (velocityScale + FastInvSqrt(sq) * size * lengthScale) : Vector3f(0.0f, 0.0f, 0.0f);
            // Head and tail go to camera space, where the width can be laid out in x and y so that
            // the streak faces the viewer.
            const Vector3f head = TransformPoint(viewMatrix, particle.position);
            Vector2f p;
            Vector3f tail;
            if (Mode == kLegacyRenderStretchedAhead)
            {
                tail = TransformPoint(viewMatrix, particle.position + stretch);
                float dx = tail.x - head.x, dy = tail.y - head.y;
                // A streak pointing almost along the view has no direction in x and y. Taking the
                // x axis instead puts the width along y and avoids scaling by a huge inverse
                // length.
                if (dx * dx + dy * dy < 1e-5f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                // The inverse length is folded in here, so p ends up half the clamped size long.
                // For dx 3, dy 4 and size 2, halfWidth is 0.2 and p is (-0.8, 0.6), of length 1.
                const float halfWidth = ClampedSize(limits, tail.z, size) * 0.5f * FastInvSqrt(dx * dx + dy * dy);
                p = Vector2f(-dy * halfWidth, dx * halfWidth);
            }
            else
            {
                tail = TransformPoint(viewMatrix, particle.position - stretch);
                // The cross product is perpendicular to the plane through the camera and the
                // streak, so its x and y point across the streak as seen in perspective. With no
                // stretch, or a streak aimed at the camera, it is zero, the scale is zero too, and
                // the quad collapses instead of producing NaN.
                const Vector3f c = Cross(head, head - tail);
                const float scale = FastInvSqrt(c.x * c.x + c.y * c.y) * ClampedSize(limits, tail.z, size) * 0.5f;
                p = Vector2f(c.x * scale, c.y * scale);
            }
            // Back to world space, as the draw uses an identity world matrix. The width was added
            // in camera space before this step.
            corners[0] = TransformPoint(toWorld, Vector3f(head.x + p.x, head.y + p.y, head.z));
            corners[1] = TransformPoint(toWorld, Vector3f(tail.x + p.x, tail.y + p.y, tail.z));
            corners[2] = TransformPoint(toWorld, Vector3f(tail.x - p.x, tail.y - p.y, tail.z));
            corners[3] = TransformPoint(toWorld, Vector3f(head.x - p.x, head.y - p.y, head.z));
        }
        else
        {
            // Only the centre goes through the model matrix; right and up are already world-space
            // directions.
            const Vector3f position = TransformPoint(model, particle.position);
            // Once a particle of the draw turned, the later ones take the turned corners too.
            rotated = rotated || particle.rotation != 0.0f;
            if (!rotated)
            {
                // A horizontal quad does not face the camera and can reach away from it by half
                // its diagonal, so its limit is taken at that farther depth. Size 2 at depth -10
                // is judged at about -11.41. The turned branch uses the centre's depth.
                const float depth = Depth(limits, position) - (Mode == kLegacyRenderHorizontal ? kHalfSqrt2 * size : 0.0f);
                const float h = ClampedSize(limits, depth, size) * 0.5f;
                const Vector3f r = right * h, u = up * h;
                corners[0] = position - r + u;
                corners[1] = position + r + u;
                corners[2] = position + r - u;
                corners[3] = position - r - u;
            }
            else
            {
                const float h = ClampedSize(limits, Depth(limits, position), size) * 0.5f;
                const float c = std::cos(particle.rotation), s = std::sin(particle.rotation);
                if (Mode == kLegacyRenderBillboard)
                {
                    // Turns the two axes by the rotation in radians. At a quarter turn r becomes
                    // -up and u becomes right, so a positive angle turns the quad clockwise on
                    // screen.
                    const Vector3f r = (right * c - up * s) * h, u = (up * c + right * s) * h;
                    corners[0] = position - r + u;
                    corners[1] = position + r + u;
                    corners[2] = position + r - u;
                    corners[3] = position - r - u;
                }
                else
                {
                    // These corners lie on the turned axes themselves, not between them. At angle
                    // zero they are position plus r, plus u, minus r and minus u: a diamond with
                    // half diagonals h, where the unturned branch gives a square of side 2h.
                    const Vector3f r = right * h, u = up * h;
                    corners[0] = position + r * c + u * s;
                    corners[1] = position + u * c - r * s;
                    corners[2] = position - r * c - u * s;
                    corners[3] = position - u * c + r * s;
                }
            }
        }
        // Every quad gets the camera's z axis as its normal, flat and stretched ones included, so
        // lighting does not follow the quad's own plane.
        WriteQuad(out, corners, cameraZ, particle.color, uv);
    }
}

} // namespace

// Writes 4 * particleCount vertices, so vertexBytes must have room for 144 bytes a particle. The
// setup picks the quad axes, sorts if asked and reduces the modes to the four that have their own
// corner code; then one template instance runs over all particles.
void GenerateLegacyParticleQuads(const ParticleRendererNodeData& d, uint8_t* vertexBytes)
{
    LegacyParticleVertex* out = reinterpret_cast<LegacyParticleVertex*>(vertexBytes);
    Matrix4x4f m;
    // World-space particles are stored in world coordinates already, so the emitter's transform
    // must not be applied again.
    if (d.useWorldSpace)
        m.SetIdentity();
    else
        m = d.localToWorld;
    Matrix4x4f cameraToWorld;
    if (!InvertMatrix4x4_Full(d.worldToCamera.GetPtr(), cameraToWorld.GetPtr()))
        cameraToWorld.SetIdentity();
    const Vector3f cameraZ = cameraToWorld.GetAxisZ();
    // A stored mode scripts may set to anything: unknown ones draw as billboards.
    int mode = d.renderMode >= 0 && d.renderMode <= 5 ? d.renderMode : kLegacyRenderBillboard;

    Vector3f right = cameraToWorld.GetAxisX();
    Vector3f up = cameraToWorld.GetAxisY();
    if (mode == kLegacyRenderHorizontal)
    {
        // The quad lies in the emitter's XZ plane, or the world's for world-space particles, since
        // m is then the identity.
        right = m.GetAxisX();
        up = m.GetAxisZ();
    }
    else if (mode == kLegacyRenderVertical)
    {
        // The quad stands along the Y axis and turns about it: right is perpendicular to both that
        // axis and the camera's forward direction. When the two are nearly parallel no such
        // direction exists, and right becomes zero, which gives the quad no width.
        up = m.GetAxisY();
        const Vector3f forward = RotateVectorByQuat(d.cameraRotation, Vector3f(0.0f, 0.0f, 1.0f));
        const Vector3f r = Cross(up, m.MultiplyVector3(forward));
        const float length = Magnitude(r);
        right = length > 1e-5f ? r / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
    // For local particles the model matrix applies first, then the camera's, so stored positions
    // reach camera space in one transform.
    Matrix4x4f view = d.worldToCamera;
    if (!d.useWorldSpace)
        view = d.worldToCamera * m;

    const LegacyParticle* particles = d.particles;
    // Declared outside the sorting block because particles points into it until the quads are
    // written.
    dynamic_array<LegacyParticle> sorted(kMemTempAlloc);
    if (mode == kLegacyRenderSortedBillboard)
    {
        // Sorting pairs of key and index moves less memory than sorting whole particles; each
        // particle is then copied once, and the node's array keeps its order.
        dynamic_array<std::pair<float, int> > keys(kMemTempAlloc);
        keys.resize_uninitialized((size_t)d.particleCount);
        for (int i = 0; i < d.particleCount; ++i)
        {
            const Vector3f& p = particles[i].position;
            keys[(size_t)i] = std::make_pair(p.x * view.GetPtr()[8] + p.y * view.GetPtr()[9] + p.z * view.GetPtr()[10], i);
        }
        std::sort(keys.begin(), keys.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
        sorted.resize_uninitialized((size_t)d.particleCount);
        for (int i = 0; i < d.particleCount; ++i)
            sorted[(size_t)i] = particles[keys[(size_t)i].second];
        particles = sorted.data();
        mode = kLegacyRenderBillboard;
    }
    // The vertical mode differs from the horizontal one only in the axes chosen above, so the two
    // share corner code. This must come after those axes are set.
    if (mode == kLegacyRenderVertical)
        mode = kLegacyRenderHorizontal;

    QuadLimits limits;
    limits.maxSizeConstant = d.maxSizeConstant;
    limits.maxSizeDepthFactor = d.maxSizeDepthFactor;
    // Taken from worldToCamera and not from view, because Depth receives positions that the model
    // matrix has already moved to world space.
    for (int c = 0; c < 4; ++c)
        limits.depthRow[c] = d.worldToCamera.Get(2, c);
    LegacyQuadFrame frame;
    frame.limits = limits;
    std::memcpy(frame.model, m.GetPtr(), sizeof(frame.model));
    std::memcpy(frame.viewMatrix, view.GetPtr(), sizeof(frame.viewMatrix));
    std::memcpy(frame.toWorld, cameraToWorld.GetPtr(), sizeof(frame.toWorld));
    frame.right = right;
    frame.up = up;
    frame.cameraZ = cameraZ;
    frame.cameraVelocity = d.cameraVelocity * d.cameraVelocityScale;
    frame.velocityScale = d.velocityScale;
    frame.lengthScale = d.lengthScale;
    frame.frames = d.frames;
    frame.frameCount = d.frameCount;
    frame.totalFrames = d.totalFrames;
    // Without frames every quad shows the whole texture. Requiring a positive count also keeps the
    // modulo in the sheet loop from dividing by zero.
    const bool sheet = d.frameCount > 0 && d.frames != nullptr;
    const int count = d.particleCount;
    switch (mode)
    {
    case kLegacyRenderStretchedAhead:
        sheet ? WriteLegacyQuads<kLegacyRenderStretchedAhead, true>(frame, particles, count, out)
              : WriteLegacyQuads<kLegacyRenderStretchedAhead, false>(frame, particles, count, out);
        break;
    case kLegacyRenderStretchedBehind:
        sheet ? WriteLegacyQuads<kLegacyRenderStretchedBehind, true>(frame, particles, count, out)
              : WriteLegacyQuads<kLegacyRenderStretchedBehind, false>(frame, particles, count, out);
        break;
    case kLegacyRenderHorizontal:
        sheet ? WriteLegacyQuads<kLegacyRenderHorizontal, true>(frame, particles, count, out)
              : WriteLegacyQuads<kLegacyRenderHorizontal, false>(frame, particles, count, out);
        break;
    default:
        sheet ? WriteLegacyQuads<kLegacyRenderBillboard, true>(frame, particles, count, out)
              : WriteLegacyQuads<kLegacyRenderBillboard, false>(frame, particles, count, out);
        break;
    }
}

// These defaults match the ones in Reset, so a change to one belongs in both.
ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererTypeLegacyParticle, label, mode), m_StretchParticles(0), m_LengthScale(2.0f), m_VelocityScale(0.0f),
      m_MaxParticleSize(0.25f), m_CameraVelocityScale(0.0f), m_NumUVFrames(0), m_UVFrames(nullptr)
{
    // Seen only while its emitter holds particles.
    m_Visible = false;
}

ParticleRenderer::~ParticleRenderer()
{
    FreeUVFrames();
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Version 1 stored a single frame count, which becomes the number of columns. The frame
    // rectangles themselves are not stored.
    if (transfer.IsOldVersion(1))
    {
        int count = 1;
        transfer.Transfer(count, "m_AnimatedTextureCount");
        m_UVAnimation.xTile = count;
    }
    else
        transfer.Transfer(m_UVAnimation, "UV Animation");
}

// Restores the settings only; the frame array is rebuilt by GenerateUVFrames.
void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0.0f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = std::max(m_MaxParticleSize, 0.0f);
    // GenerateUVFrames divides by the tile counts, so they may not fall below one.
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = std::max(m_UVAnimation.cycles, 0.0f);
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GenerateUVFrames();
}

// Pointer and count are cleared together, since AddAsRenderNode trusts the count alone to decide
// whether there are frames to copy.
void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        OSTRA_FREE(kMemParticles, m_UVFrames);
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

// Drops the old frames before anything can fail, so false means there are none. On success the
// array is uninitialised and the caller must fill all of it.
bool ParticleRenderer::AllocateUVFrames(int count)
{
    FreeUVFrames();
    if (count <= 0)
        return false;
    // Worked out in 64 bits so that the product cannot wrap before the check. At 16 bytes a frame,
    // 268435456 frames come to 4294967296 bytes and are refused.
    const uint64_t bytes = (uint64_t)count * sizeof(Rectf);
    if (bytes > 0xFFFFFFFFull)
        return false;
    m_UVFrames = static_cast<Rectf*>(OSTRA_MALLOC_ALIGNED(kMemParticles, (size_t)bytes, 16));
    if (m_UVFrames == nullptr)
        return false;
    m_NumUVFrames = count;
    return true;
}

// The old array is freed before the copy, so frames must not point into it. The tile settings stay
// as they are, and the next GenerateUVFrames replaces what was set here.
void ParticleRenderer::SetUVFrames(const Rectf* frames, int count)
{
    if (AllocateUVFrames(count))
        std::memcpy(m_UVFrames, frames, sizeof(Rectf) * (size_t)count);
}

void ParticleRenderer::GenerateUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    const int xTile = m_UVAnimation.xTile, yTile = m_UVAnimation.yTile;
    // In 64 bits, because two large tile counts overflow an int: 65536 * 65536 would not fit.
    const int64_t n = (int64_t)xTile * yTile;
    // A stored sheet of more frames than any texture shows apart draws the whole texture: its
    // frames would take gigabytes.
    if (n <= 1 || n > kMaxLegacyUVFrames || !AllocateUVFrames((int)n))
    {
        FreeUVFrames();
        return;
    }
    const float w = 1.0f / (float)xTile, h = 1.0f / (float)yTile;
    // Frames run left to right and from the top row down, while v grows upwards. With 4 by 2
    // tiles, frame 0 starts at (0, 0.5), and frame 5 is column 1 of the lower row: x = 0.25, y = 1
    // - 0.5 - 0.5 = 0.
    for (int i = 0; i < (int)n; ++i)
        m_UVFrames[i] = Rectf((float)(i % xTile) / (float)xTile, 1.0f - h - (float)(i / xTile) / (float)yTile, w, h);
}

void ParticleRenderer::SetUVAnimationXTile(int value)
{
    value = std::max(value, 1);
    // Compared after clamping, so passing 0 while the count is 1 rebuilds nothing. An unchanged
    // value also leaves frames given through SetUVFrames in place.
    if (value == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = value;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int value)
{
    value = std::max(value, 1);
    if (value == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = value;
    GenerateUVFrames();
}

// Needs no rebuild: cycles do not shape the frames, they only scale totalFrames when a node is
// made.
void ParticleRenderer::SetUVAnimationCycles(float value)
{
    m_UVAnimation.cycles = std::max(value, 0.0f);
}

// Looked up on each call and not kept, so an emitter added or removed later is noticed. Callers
// must handle null.
ParticleEmitter* ParticleRenderer::EmitterOf() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<ParticleEmitter*>(go->QueryComponentImplementation(kClassID_ParticleEmitter)) : nullptr;
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = EmitterOf())
    {
        const bool any = emitter->GetParticleCount() > 0;
        SetVisible(any);
        // Living particles can move every update, so the box is marked as changed even when the
        // transform stands still.
        if (any)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

// Adds the tail of each streak, using the same length formula as the quad loop. Velocity (0, 5,
// 0), velocity scale 0.1, length scale 2 and size 2 give s = 0.1 + 0.2 * 4 = 0.9, which puts the
// tail 4.5 units below the particle.
void ParticleRenderer::AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& bounds) const
{
    for (const LegacyParticle& p : emitter.GetParticles())
    {
        const float sq = SqrMagnitude(p.velocity);
        if (sq > 1e-5f)
        {
            const float s = m_VelocityScale + FastInvSqrt(sq) * m_LengthScale * p.size;
            bounds.Encapsulate(p.position - p.velocity * s);
        }
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    Transform* transform = GetTransformPtr();
    // Matrix and boxes have separate dirty flags, so moving particles do not force the matrix to
    // be fetched again.
    if (m_TransformDirty)
    {
        if (transform != nullptr)
        {
            info.transformType = transform->GetTransformType();
            info.worldMatrix = transform->GetLocalToWorldMatrix();
        }
        else
        {
            info.transformType = kNoScaleTransform;
            info.worldMatrix.SetIdentity();
        }
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = EmitterOf();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
    {
        // With no particles there is nothing to enclose, so both boxes shrink to a point at the
        // origin.
        info.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        info.localAABB = info.worldAABB;
        return;
    }
    MinMaxAABB bounds = emitter->GetPrivateInfo().aabb;
    if (m_StretchParticles == kLegacyRenderStretchedBehind)
        AdjustBoundsForStretch(*emitter, bounds);
    AABB box(bounds);
    // The emitter's box holds particle centres. Half the diagonal of the largest quad covers any
    // turn of it: size 2 adds about 1.414.
    box.Expand(emitter->GetPrivateInfo().maxParticleSize * kHalfSqrt2);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    // The emitter's box is in the space its particles are stored in, so that one is taken as it is
    // and the other derived. Only position and rotation are used, which agrees with the unscaled
    // matrix given to the node.
    if (emitter->GetPrivateInfo().useWorldSpace)
    {
        info.worldAABB = box;
        InverseTransformAABB(box, position, rotation, info.localAABB);
    }
    else
    {
        info.localAABB = box;
        TransformAABB(box, position, rotation, info.worldAABB);
    }
}

int ParticleRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // Without a current camera the view stays at these neutral values and limitSize stays false,
    // so particles keep their full size.
    Camera* camera = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCameraPtr() : nullptr;
    LegacyParticleCameraView view;
    view.worldToCamera.SetIdentity();
    view.velocity = Vector3f(0, 0, 0);
    view.rotation = Quaternionf::identity();
    view.orthographic = true;
    view.farPlaneLength = 0.0f;
    view.farClip = 1.0f;
    view.limitSize = camera != nullptr;
    if (camera != nullptr)
    {
        view.worldToCamera = camera->GetWorldToCameraMatrix();
        view.velocity = camera->GetVelocity();
        if (Transform* t = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
            view.rotation = t->GetRotation();
        view.orthographic = camera->GetOrthographic();
        view.farPlaneLength = camera->CalculateFarPlaneWorldSpaceLength();
        view.farClip = camera->GetFar();
    }
    return AddAsRenderNode(queue, source, view);
}

// Everything that can fail comes before the node is queued, so a return of -1 leaves the queue
// without a half-filled node.
int ParticleRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source,
                                      const LegacyParticleCameraView& view)
{
    ParticleEmitter* emitter = EmitterOf();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return -1;
    ParticleRendererNodeData* data = static_cast<ParticleRendererNodeData*>(
        source.allocator->AllocateAligned(sizeof(ParticleRendererNodeData), alignof(ParticleRendererNodeData)));
    if (data == nullptr)
        return -1;
    const int count = emitter->GetParticleCount();
    LegacyParticle* particles =
        static_cast<LegacyParticle*>(OSTRA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LegacyParticle) * (size_t)count, 16));
    if (particles == nullptr)
        return -1;
    Rectf* frames = nullptr;
    if (m_NumUVFrames > 0)
    {
        frames = static_cast<Rectf*>(source.allocator->AllocateAligned(sizeof(Rectf) * (size_t)m_NumUVFrames, 16));
        if (frames == nullptr)
        {
            // The particle copy is the only heap block at this point; the node data came from the
            // source allocator, which this path does not free.
            OSTRA_FREE(kMemTempJobAlloc, particles);
            return -1;
        }
        std::memcpy(frames, m_UVFrames, sizeof(Rectf) * (size_t)m_NumUVFrames);
    }
    // A snapshot, so the emitter may go on simulating before the node is drawn.
    std::memcpy(particles, emitter->GetParticles().data(), sizeof(LegacyParticle) * (size_t)count);

    const int index = BaseRenderer::FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode((unsigned)index);
    Transform* transform = GetTransformPtr();
    // Scale is left out, so scaling the game object neither spreads nor enlarges its particles.
    if (transform != nullptr)
        data->localToWorld = transform->GetLocalToWorldMatrixNoScale();
    else
        data->localToWorld.SetIdentity();
    data->worldToCamera = view.worldToCamera;
    data->useWorldSpace = emitter->GetPrivateInfo().useWorldSpace;
    data->cameraVelocity = view.velocity;
    // Local particles have local velocities, and the stretched modes subtract the camera's from
    // them, so both must be in the same space.
    if (!data->useWorldSpace && transform != nullptr)
        data->cameraVelocity = transform->InverseTransformDirection(view.velocity);
    data->cameraRotation = view.rotation;
    if (!view.limitSize)
    {
        // Infinity plus depth times zero stays infinite, so the minimum in ClampedSize always
        // yields the particle's own size.
        data->maxSizeDepthFactor = 0.0f;
        data->maxSizeConstant = std::numeric_limits<float>::infinity();
    }
    else if (view.orthographic)
    {
        data->maxSizeDepthFactor = 0.0f;
        // In an orthographic view apparent size does not depend on depth, so one constant limit
        // serves all particles.
        data->maxSizeConstant = view.farPlaneLength * m_MaxParticleSize;
    }
    else
    {
        // The visible length grows in proportion to depth, so the far plane's length is scaled
        // down by depth over far clip. Length 1000, far clip 500 and a maximum of 0.25 give -0.5.
        // The minus sign cancels the negative depth in front of the camera.
        data->maxSizeDepthFactor = view.farClip != 0.0f ? -(view.farPlaneLength * m_MaxParticleSize) / view.farClip : 0.0f;
        data->maxSizeConstant = 0.0f;
    }
    data->cameraVelocityScale = m_CameraVelocityScale;
    data->velocityScale = m_VelocityScale;
    data->lengthScale = m_LengthScale;
    data->renderMode = m_StretchParticles;
    const float total = (float)m_NumUVFrames * m_UVAnimation.cycles;
    // Four frames over 1.5 cycles give 6 steps across a lifetime; a fraction is cut off. Values
    // that do not fit an int become 0, which holds the animation on the first frame.
    data->totalFrames = std::isfinite(total) && total > 0.0f && total < 2147483520.0f ? (int)total : 0;
    data->particleCount = count;
    data->particles = particles;
    data->frameCount = frames != nullptr ? m_NumUVFrames : 0;
    data->frames = frames;
    node.rendererSpecificData = data;
    node.renderCallback = &RenderParticlesFromNodeQueue;
    node.renderWithLastPositionCallback = nullptr;
    node.renderMultipleCallback = nullptr;
    // Frees the particle copy made above, so each queued node must be cleaned up even if it was
    // never drawn.
    node.cleanupCallback = &CleanupParticlesFromNodeQueue;
    return index;
}

void RegisterClass_ParticleRenderer()
{
    RegisterInitializeClassCallback(ParticleRenderer::GetClassIDStatic(), &ParticleRenderer::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
