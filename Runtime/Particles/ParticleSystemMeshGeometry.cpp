// Mesh particles: every particle drawn as a copy of one of its renderer's meshes. The main thread
// chooses the meshes, the vertex layout and the cut into draws of at most 65535 vertices (16-bit
// indices); the geometry job writes each particle's copy of the vertices and indices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Particles/Modules/ParticleModuleMath.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Added to the particle's seed before the generator is made, so the mesh choice does not repeat a
// draw made from the bare seed. Another value would give existing particles other meshes.
const uint32_t kMeshChoiceSeedOffset = 0xbc524e5fu;

// The mesh's component count of texcoord set 0..3; 0 when it lacks the set.
uint8_t MeshUVDimension(const Mesh& mesh, int set)
{
    // Counts on the four texcoord channels having consecutive numbers.
    const ChannelInfo& c = mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0 + set);
    return c.dimension;
}

// Float channels only; any other format reads as zero.
const uint8_t* FloatChannel(const VertexDataInfo& data, int channel, int& stride, int& dimension)
{
    // The pointer returned is vertex 0's value and the next vertex lies one stride further. Stride
    // and dimension are cleared first, so a caller that gets null also gets zeros.
    const ChannelInfo& c = data.GetChannel(channel);
    dimension = 0;
    stride = 0;
    if (data.GetDataPtr() == nullptr || c.dimension == 0 || c.format != kVertexFormatFloat32)
        return nullptr;
    const StreamInfo& s = data.GetStream(c.stream);
    stride = s.stride;
    dimension = c.dimension;
    return data.GetDataPtr() + s.offset + c.offset;
}

// Where to read each channel of one mesh. The pointers are borrowed from the mesh's vertex data,
// so they hold only while its shared data is referenced; null marks a channel the writer has to do
// without.
struct MeshSource
{
    const uint8_t* position;
    const uint8_t* normal;
    const uint8_t* tangent;
    const uint8_t* color;
    const uint8_t* uv[4];
    int positionStride, normalStride, tangentStride, colorStride;
    int uvStride[4], uvDimension[4];

    void Set(const VertexDataInfo& data)
    {
        int dimension = 0;
        // ReadVector3 copies twelve bytes, so a channel with fewer than three floats counts as
        // absent rather than being read past its end.
        position = FloatChannel(data, kShaderChannelVertex, positionStride, dimension);
        if (dimension < 3)
            position = nullptr;
        normal = FloatChannel(data, kShaderChannelNormal, normalStride, dimension);
        if (dimension < 3)
            normal = nullptr;
        // Tangents need all four floats, because w is copied along with the direction.
        tangent = FloatChannel(data, kShaderChannelTangent, tangentStride, dimension);
        if (dimension < 4)
            tangent = nullptr;
        // Texcoord sets of any width are accepted; the width kept in uvDimension later limits how
        // much is copied.
        for (int k = 0; k < 4; ++k)
            uv[k] = FloatChannel(data, kShaderChannelTexCoord0 + k, uvStride[k], uvDimension[k]);
        const ChannelInfo& c = data.GetChannel(kShaderChannelColor);
        color = nullptr;
        colorStride = 0;
        // Only four normalized bytes match ColorRGBA32. With any other colour format the vertex
        // takes the particle's colour alone.
        if (data.GetDataPtr() != nullptr && c.dimension == 4 && c.format == kVertexFormatUNorm8)
        {
            colorStride = data.GetStream(c.stream).stride;
            color = data.GetDataPtr() + data.GetStream(c.stream).offset + c.offset;
        }
    }
};

Vector3f ReadVector3(const uint8_t* base, int stride, uint32_t j)
{
    // A missing channel reads as zero: without positions, the whole copy collapses onto its pivot.
    if (base == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f v;
    // The copy needs no float alignment of the source, and widening j first keeps the byte offset
    // from wrapping at 32 bits.
    std::memcpy(&v, base + (size_t)j * stride, sizeof(v));
    return v;
}

// With 3D rotation the particle's three angles (z first, then x, then y); otherwise its z rotation
// about its axis, (0, 1, 0) when it has none.
Quaternionf ParticleRotation(const ParticleSystemParticles& particles, bool rotation3D, size_t i)
{
    if (rotation3D)
        return EulerToQuaternion(Vector3f(particles.rotation.x[i], particles.rotation.y[i], particles.rotation.z[i]));
    const Vector3f up(0.0f, 1.0f, 0.0f);
    const Vector3f axis = particles.usesAxisOfRotation ? NormalizeSafe(particles.axisOfRotation.Get(i), up) : up;
    // A turn by angle a about a unit axis is the quaternion (axis * sin(a/2), cos(a/2)). Half a
    // turn about (0, 1, 0) thus gives about (0, 1, 0, 0). The axis has to be unit length, hence
    // NormalizeSafe above.
    const float half = particles.rotation.z[i] * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Writes one particle's copy of a mesh. The sheet and the normal and tangent bits are template
// arguments, so those tests are settled at compile time and not repeated for each vertex. Matrix t
// rotates and moves; p does the same with the particle's scale included.
template<bool Sheet, uint32_t NormalTangentMask>
void WriteMeshVertices(uint8_t* out, const ParticleSystemTempMeshData& meshData, const MeshSource& source, uint32_t vertexCount,
                       const Matrix4x4f& t, const Matrix4x4f& p, const Vector3f& pivot, ColorRGBA32 particleColor, float sheetIndex,
                       const ParticleSystemTempData& temp)
{
    const bool hasNormals = (NormalTangentMask & 2u) != 0;
    const bool hasTangents = (NormalTangentMask & 0x80u) != 0;
    const uint32_t stride = meshData.vertexStride;
    const uint8_t* offsets = meshData.channelOffsets;
    uint32_t frame = 0, col = 0, row = 0;
    float blend = 0.0f;
    const uint32_t uvMask = Sheet ? temp.UVChannelMask() : 0u;
    if (Sheet)
    {
        // The whole part picks the tile and the rest is the blend. With sheetIndex 0.35 and 16
        // frames f is 5.6: frame 5, blend 0.6, and on 4 tiles across, column 1 of row 1. A
        // negative f takes frame 0, because converting it to unsigned is undefined.
        const float f = sheetIndex * temp.frameCount;
        frame = f > 0.0f ? (uint32_t)f : 0u;
        blend = f - (float)frame;
        const uint32_t tilesX = std::max<uint32_t>(temp.TilesX(), 1u);
        col = frame % tilesX;
        row = frame / tilesX;
    }
    for (uint32_t j = 0; j < vertexCount; ++j, out += stride)
    {
        // The pivot is added before the matrix, so it is in the mesh's units and gets scaled and
        // rotated with the particle.
        const Vector3f position = p.MultiplyPoint3(ReadVector3(source.position, source.positionStride, j) + pivot);
        std::memcpy(out + offsets[kShaderChannelVertex], &position, sizeof(position));
        if (hasNormals)
        {
            // Normals use t instead of p, so the particle's size does not change their length.
            const Vector3f normal = t.MultiplyVector3(ReadVector3(source.normal, source.normalStride, j));
            std::memcpy(out + offsets[kShaderChannelNormal], &normal, sizeof(normal));
        }
        ColorRGBA32 color = particleColor;
        // Mesh colours tint the particle's colour; without them it is written as it is.
        if (source.color != nullptr)
        {
            ColorRGBA32 meshColor;
            std::memcpy(&meshColor, source.color + (size_t)j * source.colorStride, sizeof(meshColor));
            color = MultiplyParticleColor(meshColor, particleColor);
        }
        std::memcpy(out + offsets[kShaderChannelColor], &color, sizeof(color));
        for (uint32_t k = 0; k < meshData.uvSetCount; ++k)
        {
            // Starts at zero because the shared layout can be wider than this mesh: components or
            // whole sets it lacks are written as zeros.
            float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const int dimension = meshData.channelDimensions[kShaderChannelTexCoord0 + k];
            if (source.uv[k] != nullptr)
                std::memcpy(value, source.uv[k] + (size_t)j * source.uvStride[k],
                            sizeof(float) * (size_t)std::min(source.uvDimension[k], 4));
            if (Sheet && (uvMask & (1u << k)) != 0)
            {
                // Squeezes the mesh's uv into one tile, rows counted down from the top. For column
                // 1, row 1 and tiles of 0.25, uv (0.5, 0.5) becomes u = 0.25 + 0.125 = 0.375 and v
                // = 0.75 - 0.25 + 0.125 = 0.625.
                value[0] = (float)col * temp.frameWidth + temp.frameWidth * value[0];
                value[1] = (1.0f - temp.frameHeight) - (float)row * temp.frameHeight + temp.frameHeight * value[1];
                // The blend goes out as the third component, so a set with only two has no room
                // for it.
                value[2] = dimension >= 3 ? blend : 0.0f;
                value[3] = 0.0f;
            }
            std::memcpy(out + offsets[kShaderChannelTexCoord0 + k], value, sizeof(float) * (size_t)std::min(dimension, 4));
        }
        if (hasTangents)
        {
            Vector4f tangent(0.0f, 0.0f, 0.0f, 0.0f);
            if (source.tangent != nullptr)
                std::memcpy(&tangent, source.tangent + (size_t)j * source.tangentStride, sizeof(tangent));
            // Only the direction is rotated. The mesh's w goes out unchanged, or zero when it has
            // no tangents.
            const Vector3f turned = t.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
            const Vector4f written(turned.x, turned.y, turned.z, tangent.w);
            std::memcpy(out + offsets[kShaderChannelTangent], &written, sizeof(written));
        }
    }
}

// One signature for all instantiations, so the job picks its writer once and calls it for each
// particle.
typedef void (*MeshVertexWriter)(uint8_t*, const ParticleSystemTempMeshData&, const MeshSource&, uint32_t, const Matrix4x4f&,
                                 const Matrix4x4f&, const Vector3f&, ColorRGBA32, float, const ParticleSystemTempData&);

// Accepts the three masks PrepareForMeshRender can produce: normals with tangents, normals alone,
// neither. Any other mask gives null, on which the job writes nothing.
MeshVertexWriter ChooseWriter(bool sheet, uint32_t normalTangentMask)
{
    switch (normalTangentMask)
    {
    case 0x82: return sheet ? &WriteMeshVertices<true, 0x82> : &WriteMeshVertices<false, 0x82>;
    case 2: return sheet ? &WriteMeshVertices<true, 2> : &WriteMeshVertices<false, 2>;
    case 0: return sheet ? &WriteMeshVertices<true, 0> : &WriteMeshVertices<false, 0>;
    default: return nullptr;
    }
}
} // namespace

uint32_t ChooseParticleMesh(uint32_t randomSeed, uint32_t meshCount)
{
    // Also returns 0 for no meshes at all, so callers must rule out a count of zero before they
    // index with the result.
    if (meshCount <= 1)
        return 0;
    // Only the seed and the count enter, which is why the main thread and the job arrive at the
    // same mesh. Both have to pass the same count.
    Rand generator(randomSeed + kMeshChoiceSeedOffset);
    const float r = generator.GetFloat();
    // Splits 0..1 into equal intervals, closed at both ends, and the first match wins. With 4
    // meshes, 0.5 lies in the second and the third interval and gives mesh 1.
    for (uint32_t m = 0; m < meshCount; ++m)
        if ((float)m / (float)meshCount <= r && r <= (float)(m + 1) / (float)meshCount)
            return m;
    // Catches a value that no interval took.
    return meshCount - 1;
}

// Takes a reference on each mesh's shared data and works out everything the job needs to know of
// the meshes: records, draw ranges and vertex layout. ReleaseParticleMeshData has to follow once
// the job is done reading.
void ParticleSystemRenderer::PrepareForMeshRender(ParticleSystemTempMeshData& meshData, const ParticleSystemParticles& particles) const
{
    // Overwrites without releasing, so references still held in meshData would be lost: hand in a
    // fresh or released one.
    std::memset(&meshData, 0, sizeof(meshData));
    int count = 0;
    // Stops at the first null or empty mesh. With slots A, null, B only A is used, and the records
    // have no gaps.
    while (count < kParticleMaxMeshes && m_Data.cachedMeshes[count] != nullptr && m_Data.cachedMeshes[count]->GetVertexCount() != 0)
        ++count;
    meshData.meshCount = (uint16_t)count;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    uint64_t vertexSum = 0;
    for (int m = 0; m < count; ++m)
    {
        const Mesh& mesh = *m_Data.cachedMeshes[m];
        ParticleSystemTempMeshData::MeshRecord& record = meshData.meshes[m];
        // The reference keeps the vertices and indices the job reads alive until it is released.
        record.shared = mesh.AcquireSharedMeshData();
        record.vertexCount = mesh.GetVertexCount();
        const bool strip = mesh.GetSubMeshCount() == 1 && mesh.GetSubMesh(0).topology == kPrimitiveTriangleStrip;
        if (strip)
        {
            // These indices belong to the renderer, not to the shared data, so the reference does
            // not protect them: the vector must stay unchanged until the job has run.
            record.indices = m_MeshIndices[m].data();
            record.indexCount = (uint32_t)m_MeshIndices[m].size();
        }
        else
        {
            // The index buffer is held as bytes, two to an index.
            record.indices = reinterpret_cast<const uint16_t*>(record.shared->m_IndexBuffer.data());
            record.indexCount = (uint32_t)(record.shared->m_IndexBuffer.size() / 2);
        }
        // Whole triangles only: a partial last one would leave reserved indices unwritten.
        record.indexCount -= record.indexCount % 3;
        for (int k = 0; k < 4; ++k)
        {
            record.uvDimensions[k] = MeshUVDimension(mesh, k);
            if (record.uvDimensions[k] != 0)
            {
                ChannelFormatDimension& fd = layout.channels[kShaderChannelTexCoord0 + k];
                // All meshes share one layout, so each set gets the widest dimension any of them
                // has, at most 4: one mesh with 2 components and one with 4 give 4.
                fd.dimension = std::max<uint8_t>(fd.dimension, std::min<uint8_t>(record.uvDimensions[k], 4));
                // The highest set in use plus one, so gaps count: a mesh that has only set 2 makes
                // it 3.
                meshData.uvSetCount = (uint16_t)std::max(meshData.uvSetCount, (uint16_t)(k + 1));
            }
        }
        meshData.maxMeshVertexCount = std::max(meshData.maxMeshVertexCount, record.vertexCount);
        vertexSum += record.vertexCount;
    }

    // The draw split: a draw ends before the particle whose copy would take it past 65534 vertices.
    const uint32_t n = (uint32_t)particles.array_size();
    // Running totals over all draws, in 64 bits so that the limit tests cannot wrap. Only
    // drawStart moves when a draw closes.
    uint64_t vertices = 0, indices = 0, drawStart = 0;
    uint32_t closed = 0;
    bool full = false;
    for (uint32_t i = 0; i < n && count != 0; ++i)
    {
        const ParticleSystemTempMeshData::MeshRecord& record = meshData.meshes[ChooseParticleMesh(particles.randomSeed[i], (uint32_t)count)];
        // Index totals stay below 2^31 bytes: a mesh with an absurd index count cannot wrap them.
        if ((vertices - drawStart) + record.vertexCount > kParticleMaxMeshDrawVertices ||
            indices + record.indexCount > 0x3FFFFFFFu)
        {
            // Ends are exclusive and count from the start of the buffers. With meshes of 30000
            // vertices the third particle would make 90000, so the draw ends at particle 2 and
            // vertex 60000.
            meshData.subDrawParticleEnd[closed] = i;
            meshData.subDrawVertexEnd[closed] = (uint32_t)vertices;
            meshData.subDrawIndexEnd[closed] = (uint32_t)indices;
            drawStart = vertices;
            // A new draw makes room for vertices but not for indices, whose total runs over all
            // draws. Reaching the index limit therefore ends the split at once, like running out
            // of draws.
            if (++closed == kParticleMaxMeshSubDraws || indices + record.indexCount > 0x3FFFFFFFu)
            {
                // Particle i and those after it get no range. Their last draw is already closed,
                // so the step after the loop must not close another and index past the arrays.
                full = true;
                break;
            }
        }
        vertices += record.vertexCount;
        indices += record.indexCount;
    }
    // Closes the draw still open. With no particles this leaves one draw with all ends at 0.
    if (!full && count != 0)
    {
        meshData.subDrawParticleEnd[closed] = n;
        meshData.subDrawVertexEnd[closed] = (uint32_t)vertices;
        meshData.subDrawIndexEnd[closed] = (uint32_t)indices;
        ++closed;
    }
    meshData.subDrawCount = (uint16_t)closed;
    if (full && closed == kParticleMaxMeshSubDraws)
    {
        // An estimate that treats the meshes as equally frequent: 1000 particles of meshes with
        // 400 and 600 vertices give 500000. The message prints at least 524281, so the number
        // shown is above the limit it names.
        const uint32_t average = (uint32_t)((uint32_t)n * (uint32_t)vertexSum) / (uint32_t)count;
        DebugStringToFile(Format("Mesh particle system has too many vertices - some particles will be ignored (%d exceeds limit of %d)",
                                 (int)std::max<uint32_t>(average, 524281u), 524280),
                          0, __FILE__, __LINE__, kLogModeWarning);
    }

    if (count != 0)
    {
        // The first mesh decides for all of them. A later mesh without normals or tangents gets
        // zeros there, and tangents bring normals with them.
        const uint32_t available = m_Data.cachedMeshes[0]->GetAvailableChannels();
        if (available & (1u << kShaderChannelTangent))
            meshData.normalTangentMask = 0x82;
        else if (available & (1u << kShaderChannelNormal))
            meshData.normalTangentMask = 2;
    }
    // Position and colour (5) are in every layout, and texcoord sets begin at bit 3. Two sets with
    // normals and tangents give 0x82 | 5 | 0x18 = 0x9F.
    meshData.channelMask = meshData.normalTangentMask | 5u | (((1u << meshData.uvSetCount) - 1u) << 3);
    ChannelInfo channels[kShaderChannelCount];
    std::memset(channels, 0, sizeof(channels));
    // Everything is interleaved in one stream, and the stride returned is what the writer advances
    // by for each vertex.
    meshData.vertexStride = (uint16_t)BuildSingleStreamChannelInfo(meshData.channelMask, layout, channels);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        meshData.channelOffsets[c] = channels[c].offset;
        meshData.channelDimensions[c] = channels[c].dimension;
    }
    // Without a manager or a format the declaration stays null from the clearing at the top.
    if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
    {
        VertexChannelsInfo info;
        std::memcpy(info.channels, channels, sizeof(channels));
        if (MeshVertexFormat* format = manager->GetMeshVertexFormat(info))
            meshData.vertexDeclaration = format->GetVertexDeclaration(meshData.channelMask);
    }
}

void ReleaseParticleMeshData(ParticleSystemTempMeshData& meshData)
{
    for (int m = 0; m < meshData.meshCount && m < kParticleMaxMeshes; ++m)
    {
        if (meshData.meshes[m].shared != nullptr)
            meshData.meshes[m].shared->Release(kMemVertexData);
        // Clearing the pointer, and the count after the loop, makes a second call release nothing.
        meshData.meshes[m].shared = nullptr;
    }
    meshData.meshCount = 0;
}

// Walks the particles in their present order and appends each one's mesh copy at the running
// positions, moving on to the next prepared draw when the current one has no room.
void GenerateParticleMeshes(uint8_t* vertexData, uint32_t vertexCapacity, uint16_t* indexData, uint32_t indexCapacity,
                            const ParticleSystemTempData& temp, const ParticleSystemTempMeshData& meshData,
                            const ParticleSystemRendererData& settings, const ParticleSystemParticles& particles,
                            const ParticleSystemParticlesTempData& values, uint32_t count)
{
    // With an empty channel mask the sheet would change no texcoord set, so the plain writer
    // serves.
    const bool sheet = values.sheetIndex != nullptr && temp.UVChannelMask() != 0;
    const MeshVertexWriter writer = ChooseWriter(sheet, meshData.normalTangentMask);
    if (writer == nullptr)
    {
        DebugStringToFile("Invalid normalTangentMask", 0, __FILE__, sheet ? 609 : 620, kLogModeError);
        return;
    }
    const uint32_t meshCount = std::min<uint32_t>(meshData.meshCount, kParticleMaxMeshes);
    // Both the snapshot and the storage have to say so, as the x and y angles are read only when
    // this is true.
    const bool rotation3D = temp.uses3DRotation && particles.uses3DRotation;
    if (meshCount == 0 || meshData.vertexStride == 0)
        return;
    MeshSource sources[kParticleMaxMeshes];
    // The channels are looked up once a mesh here instead of once a particle.
    for (uint32_t m = 0; m < meshCount; ++m)
        sources[m].Set(meshData.meshes[m].shared->m_VertexData);
    // Turns the pivot a quarter about x into the mesh's axes: (1, 2, 3) becomes (1, -3, 2).
    const Vector3f pivot(settings.pivot.x, -settings.pivot.z, settings.pivot.y);
    const uint32_t draws = std::min<uint32_t>(meshData.subDrawCount, kParticleMaxMeshSubDraws);
    // All or nothing: if either buffer is shorter than the prepared ranges, neither is touched.
    if (draws == 0 || meshData.VertexEnd() > vertexCapacity || meshData.IndexEnd() > indexCapacity)
        return;
    // The draws keep the ranges prepared on the main thread even where the sort has reordered
    // particles of different meshes: a particle that no longer fits moves to the next draw, and
    // indices left over are zero, degenerate triangles on the draw's first vertex.
    std::memset(indexData, 0, sizeof(uint16_t) * meshData.IndexEnd());
    uint32_t vertices = 0, indices = 0, drawStart = 0, draw = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t m = ChooseParticleMesh(particles.randomSeed[i], meshCount);
        const ParticleSystemTempMeshData::MeshRecord& record = meshData.meshes[m];
        // Skips as many draws as it takes. If a draw ends at vertex 60000 and 50000 are used, a
        // mesh of 12000 jumps to 60000, where the next draw was prepared to begin, and the 10000
        // between stay unused.
        while (draw < draws && (vertices + record.vertexCount > meshData.subDrawVertexEnd[draw] ||
                                indices + record.indexCount > meshData.subDrawIndexEnd[draw]))
        {
            vertices = drawStart = meshData.subDrawVertexEnd[draw];
            indices = meshData.subDrawIndexEnd[draw];
            ++draw;
        }
        // No draw has room left, so this particle and the rest are dropped.
        if (draw == draws)
            break;
        const float sx = values.sizeX[i], sy = values.sizeY[i], sz = values.sizeZ[i];
        Matrix4x4f t;
        t.SetTR(particles.position.Get(i), ParticleRotation(particles, rotation3D, i));
        Matrix4x4f p = t;
        // Scaling the columns applies the size along the mesh's own axes, before the rotation. The
        // second scale below multiplies in: size 2 and scale 3 make 6.
        ScaleMatrix(p, Vector3f(sx, sy, sz));
        if (!temp.moveWithTransform)
            ScaleMatrix(p, temp.particleScale);
        writer(vertexData + (size_t)vertices * meshData.vertexStride, meshData, sources[m], record.vertexCount, t, p, pivot,
               values.color[i], sheet ? values.sheetIndex[i] : 0.0f, temp);
        // Triangles naming a vertex the mesh lacks collapse onto the copy's first vertex.
        const uint32_t base = vertices - drawStart;
        // Indices count from the draw's first vertex, which is what lets them fit 16 bits in a
        // longer buffer. With drawStart 60000 and vertices 60100, mesh index 3 becomes 103.
        uint16_t* out = indexData + indices;
        // Written as k + 2 < indexCount so that a count of 0 does not wrap below zero.
        for (uint32_t k = 0; k + 2 < record.indexCount; k += 3)
        {
            const uint16_t a = record.indices[k], b = record.indices[k + 1], c = record.indices[k + 2];
            const bool valid = a < record.vertexCount && b < record.vertexCount && c < record.vertexCount;
            out[k] = (uint16_t)(base + (valid ? a : 0u));
            out[k + 1] = (uint16_t)(base + (valid ? b : 0u));
            out[k + 2] = (uint16_t)(base + (valid ? c : 0u));
        }
        vertices += record.vertexCount;
        indices += record.indexCount;
    }
}
