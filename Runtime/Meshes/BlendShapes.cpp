/*
 * Stores blend-shape frames as sparse lists of vertex deltas and adds them, weighted, to a copy of
 * the source vertices. Frames share one vertex array, and each BlendShape marks its range there by
 * first vertex and count; a channel in turn names a run of consecutive frames with rising full
 * weights. ApplyBlendShapes turns a channel's weight into fractions for one or two neighbouring
 * frames, and ApplyBlendShape adds each. Ranges and vertex indices are checked against the arrays
 * while reading.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/CRC32.h"

namespace
{
const float kDeltaEpsilon = 1e-5f;
const float kWeightEpsilon = 1e-4f;

// Compares squared lengths to avoid a square root. UpdateFlags and SetBlendShapeVertices share
// this test, so the flags mean the same whichever of them set them.
bool IsNonZeroDelta(const Vector3f& v)
{
    return SqrMagnitude(v) > kDeltaEpsilon * kDeltaEpsilon;
}

// Goes through memcpy because the address is a byte offset into a vertex buffer, with no promise
// that it is aligned for a Vector3f.
void AddScaled(uint8_t* at, const Vector3f& delta, float weight)
{
    Vector3f value;
    memcpy(&value, at, sizeof(value));
    value += delta * weight;
    memcpy(at, &value, sizeof(value));
}
} // namespace

void BlendShape::UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices)
{
    hasNormals = false;
    hasTangents = false;
    // Added in 64 bits, so that a large first vertex plus count cannot wrap around and end the
    // loop early.
    const uint64_t end = (uint64_t)firstVertex + vertexCount;
    for (uint64_t i = firstVertex; i < end && i < vertices.size(); ++i)
    {
        hasNormals = hasNormals || IsNonZeroDelta(vertices[i].normal);
        hasTangents = hasTangents || IsNonZeroDelta(vertices[i].tangent);
    }
}

void GetBlendShapeVertices(Vector3f* deltaVertices, Vector3f* deltaNormals, Vector3f* deltaTangents,
                           const dynamic_array<BlendShapeVertex>& vertices, const BlendShape& shape,
                           size_t vertexCount)
{
    const Vector3f zero(0, 0, 0);
    // A frame lists only the vertices it moves, so the rest must read as zero.
    for (size_t i = 0; i < vertexCount; ++i)
    {
        if (deltaVertices)
            deltaVertices[i] = zero;
        if (deltaNormals)
            deltaNormals[i] = zero;
        if (deltaTangents)
            deltaTangents[i] = zero;
    }
    const uint64_t end = (uint64_t)shape.firstVertex + shape.vertexCount;
    for (uint64_t i = shape.firstVertex; i < end && i < vertices.size(); ++i)
    {
        const BlendShapeVertex& v = vertices[i];
        // An entry for a vertex the caller has no room for is skipped rather than written past the arrays.
        if (v.index >= vertexCount)
            continue;
        if (deltaVertices)
            deltaVertices[v.index] = v.vertex;
        if (deltaNormals && shape.hasNormals)
            deltaNormals[v.index] = v.normal;
        if (deltaTangents && shape.hasTangents)
            deltaTangents[v.index] = v.tangent;
    }
}

// deltaVertices must not be null, unlike the other two arrays. If the shared array holds 10
// entries and only vertex 2 of 3 moves, the frame gets firstVertex 10 and vertexCount 1, and its
// single entry has index 2.
void SetBlendShapeVertices(const Vector3f* deltaVertices, const Vector3f* deltaNormals,
                           const Vector3f* deltaTangents, dynamic_array<BlendShapeVertex>& vertices,
                           BlendShape& shape, size_t vertexCount)
{
    shape.firstVertex = (uint32_t)vertices.size();
    // Room for the worst case, in which no vertex is skipped.
    vertices.reserve(vertices.size() + vertexCount);
    shape.hasNormals = false;
    shape.hasTangents = false;
    const Vector3f zero(0, 0, 0);
    for (size_t i = 0; i < vertexCount; ++i)
    {
        const bool normal = deltaNormals && IsNonZeroDelta(deltaNormals[i]);
        const bool tangent = deltaTangents && IsNonZeroDelta(deltaTangents[i]);
        shape.hasNormals = shape.hasNormals || normal;
        shape.hasTangents = shape.hasTangents || tangent;
        // One non-zero delta of the three is enough to keep the vertex, so a frame may change
        // normals alone.
        if (!IsNonZeroDelta(deltaVertices[i]) && !normal && !tangent)
            continue;
        BlendShapeVertex v;
        v.vertex = deltaVertices[i];
        v.normal = deltaNormals ? deltaNormals[i] : zero;
        v.tangent = deltaTangents ? deltaTangents[i] : zero;
        v.index = (uint32_t)i;
        vertices.push_back(v);
    }
    shape.vertexCount = (uint32_t)(vertices.size() - shape.firstVertex);
}

// Sets the name and its CRC together, since the two lookups each rely on one of them; renaming a
// channel elsewhere has to update both. The name must not be null.
void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel)
{
    channel.name.assign(name, kMemGeometry);
    channel.nameHash = CRCDone(CRCFeed(CRCBegin(), name, strlen(name)));
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

// The pointer belongs to the channel's own string, so it must not be kept past a change to the
// channels.
const char* GetChannelName(const BlendShapeData& data, int index)
{
    if (index < 0 || (size_t)index >= data.channels.size())
        return "";
    return data.channels[index].name.c_str();
}

int GetChannelIndex(const BlendShapeData& data, const char* name)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (strcmp(data.channels[i].name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash)
{
    // Names are not compared, so of two names with the same hash the first channel is returned.
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == nameHash)
            return (int)i;
    return -1;
}

void ClearBlendShapes(BlendShapeData& data)
{
    data.Clear();
}

// Here weight is a fraction of the frame, capped at 1, not the channel's weight. Values near zero
// or below add nothing, which ApplyBlendShapes relies on when it passes a negative fraction.
void ApplyBlendShape(const BlendShape& shape, const dynamic_array<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& skin, uint8_t* destination)
{
    if (weight <= kWeightEpsilon)
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    const bool normals = skin.skinNormals && shape.hasNormals;
    // Tangents are only blended along with normals: a frame with tangent deltas but no normal
    // deltas leaves the tangents as they are.
    const bool tangents = normals && skin.skinTangents && shape.hasTangents;
    const uint64_t end = (uint64_t)shape.firstVertex + shape.vertexCount;
    for (uint64_t i = shape.firstVertex; i < end && i < vertices.size(); ++i)
    {
        const BlendShapeVertex& v = vertices[i];
        // Compared as 64-bit signed values, so a huge index cannot turn negative and pass the
        // check.
        if ((int64_t)v.index >= skin.vertexCount)
            continue;
        uint8_t* vertex = destination + (size_t)v.index * (size_t)skin.inStride;
        // The position lies at the start of each vertex; normal and tangent are found by their
        // offsets.
        AddScaled(vertex, v.vertex, weight);
        if (normals)
            AddScaled(vertex + skin.normalOffset, v.normal, weight);
        if (tangents)
            AddScaled(vertex + skin.tangentOffset, v.tangent, weight);
    }
}

void ApplyBlendShapes(const SkinMeshInfo& skin, uint8_t* destination)
{
    // The copy comes first and happens even without blend shapes, so the destination always holds
    // the source vertices and the channels add up on top of them.
    memcpy(destination, skin.inVertices, (size_t)skin.inStride * (size_t)skin.vertexCount);
    if (!skin.blendshapes || !skin.blendshapeWeights)
        return;
    const BlendShapeData& data = *skin.blendshapes;
    for (int c = 0; c < skin.blendshapeCount && (size_t)c < data.channels.size(); ++c)
    {
        const float w = skin.blendshapeWeights[c];
        if (w <= kWeightEpsilon)
            continue;
        const BlendShapeChannel& channel = data.channels[c];
        const int n = channel.frameCount;
        // Loading drops channels outside the frames; a channel built by hand is checked here too.
        if (n <= 0 || channel.frameIndex < 0 || (size_t)channel.frameIndex + n > data.shapes.size() ||
            (size_t)channel.frameIndex + n > data.fullWeights.size())
            continue;
        const BlendShape* frames = &data.shapes[channel.frameIndex];
        const float* full = &data.fullWeights[channel.frameIndex];
        // Below the first full weight the frame fades in from the unblended mesh: with a full
        // weight of 50, a weight of 25 applies half of it. A single frame takes this path for
        // larger weights too, where the cap at 1 holds it.
        if (w < full[0] || n == 1)
        {
            ApplyBlendShape(frames[0], data.vertices, w / full[0], skin, destination);
            continue;
        }
        int j = 0;
        // Stops at the last pair at the latest, so j + 1 stays a valid frame. With full weights
        // 30, 60, 100 and w = 80, j becomes 1 and t is 20 / 40 = 0.5.
        while (j < n - 2 && w > full[j + 1])
            ++j;
        const float span = full[j + 1] - full[j];
        // Frames sharing a full weight: the later one applies fully instead of a NaN blend.
        const float t = span > 0.0f ? (w - full[j]) / span : 1.0f;
        // Past the last full weight t exceeds 1, so this fraction is negative and skipped while
        // the next is capped. With full weights 50 and 100, w = 120 gives -0.4 and 1.4, and only
        // the last frame is applied, fully.
        ApplyBlendShape(frames[j], data.vertices, 1.0f - t, skin, destination);
        ApplyBlendShape(frames[j + 1], data.vertices, t, skin, destination);
    }
}
