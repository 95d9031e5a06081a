/*
 * Packs separate vertex channels into one interleaved byte stream, and merges duplicate vertices
 * in two ways. The tolerant weld sorts vertices along one direction, compares only those close
 * together in that order, and numbers the resulting groups by their lowest vertex; the
 * VertexDataInfo overload merely builds its channel list. The exact weld hashes positions into
 * chained buckets and compacts the arrays in place as it goes. Both welds report an old-to-new
 * remap, but only the exact one rewrites the vertices and indices itself.
 */
#include "Runtime/Meshes/VertexArrayTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"

void TransformVerticesStridedSeparatePointersREF(uint8_t*& output, const Matrix4x4f& matrix, uint32_t vertexCount,
                                                 StrideIterator<Vector3f> positions, StrideIterator<Vector3f> normals,
                                                 StrideIterator<ColorRGBA32> colours, StrideIterator<Vector2f> uv0,
                                                 StrideIterator<Vector2f> uv1, StrideIterator<Vector4f> tangents)
{
    Matrix4x4f normalMatrix = matrix;
    const float scale = Magnitude(matrix.GetAxisX());
    // Dividing by the X axis length cancels a uniform scale, so unit normals stay unit length;
    // nothing is normalised per vertex. A near-zero axis skips the division and leaves the matrix
    // as given.
    if (scale > 1e-6f)
        for (int i = 0; i < 12; ++i)
            normalMatrix.m_Data[i] /= scale;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const Vector3f p = matrix.MultiplyPoint3(positions[v]);
        // memcpy allows output to have any alignment. The record size depends on the channels
        // present: position, normal and uv0 take 12 + 12 + 8 = 32 bytes, and all six take 60.
        std::memcpy(output, &p, 12);
        output += 12;
        if (normals.ptr)
        {
            const Vector3f n = normalMatrix.MultiplyVector3(normals[v]);
            std::memcpy(output, &n, 12);
            output += 12;
        }
        if (colours.ptr)
        {
            std::memcpy(output, &colours[v], 4);
            output += 4;
        }
        if (uv0.ptr)
        {
            std::memcpy(output, &uv0[v], 8);
            output += 8;
        }
        if (uv1.ptr)
        {
            std::memcpy(output, &uv1[v], 8);
            output += 8;
        }
        if (tangents.ptr)
        {
            const Vector4f& t = tangents[v];
            // Only the direction is transformed; w bypasses the matrix so that it keeps its exact
            // value.
            const Vector3f xyz = normalMatrix.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            const Vector4f turned(xyz, t.w);
            std::memcpy(output, &turned, 16);
            output += 16;
        }
    }
}

namespace
{
// The squares of these weights add up to about 1, so the key is a projection onto a unit
// direction. Two keys therefore never differ by more than the distance between the positions,
// apart from rounding, and a search within epsilon along the key reaches every close position.
const float kWeldKeyX = 0.5546361f, kWeldKeyY = 0.5866002f, kWeldKeyZ = 0.5901517f;

struct WeldKey
{
    float key;
    uint32_t vertex;
    // Equal keys fall back to the vertex index, which makes the sorted order, and so the grouping,
    // repeatable.
    bool operator<(const WeldKey& o) const { return key < o.key || (key == o.key && vertex < o.vertex); }
};

const uint8_t* WeldElement(const WeldVerticesChannel& c, uint32_t vertex)
{
    return static_cast<const uint8_t*>(c.data) + (size_t)vertex * (size_t)c.stride;
}

// Whether vertex b matches a in every channel; an unsupported format counts as matching.
bool WeldVerticesMatch(const WeldVerticesInput& input, uint32_t a, uint32_t b, bool& unsupported)
{
    for (const WeldVerticesChannel& c : input.channels)
    {
        const uint8_t* x = WeldElement(c, a);
        const uint8_t* y = WeldElement(c, b);
        if (c.format == kVertexFormatFloat32)
        {
            // The tolerance applies to the distance over all components, not to each one. With
            // epsilon 0.1, differences of 0.03 and 0.04 match (0.05), while 0.08 and 0.08 do not
            // (about 0.113).
            float sum = 0.0f;
            for (int i = 0; i < c.dimension; ++i)
            {
                float fx, fy;
                std::memcpy(&fx, x + 4 * i, 4);
                std::memcpy(&fy, y + 4 * i, 4);
                sum += (fx - fy) * (fx - fy);
            }
            if (sum > c.epsilon * c.epsilon)
                return false;
        }
        else if (c.format == kVertexFormatUNorm8 || c.format == kVertexFormatSNorm8)
        {
            // Byte formats must be identical; epsilon is not consulted. This compares dimension
            // bytes, one per component.
            if (std::memcmp(x, y, (size_t)c.dimension) != 0)
                return false;
        }
        else
            unsupported = true;
    }
    return true;
}
} // namespace

void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output)
{
    // The sort key reads 12 bytes from the first channel, so any other layout is refused here and
    // output is left untouched.
    if (input.channels.empty() || input.channels[0].format != kVertexFormatFloat32 || input.channels[0].dimension != 3)
    {
        DebugStringToFile("WeldVertices expects float3 positions as first channel", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const uint32_t n = input.vertexCount;
    const WeldVerticesChannel& positions = input.channels[0];
    dynamic_array<WeldKey> keys(kMemTempAlloc);
    keys.resize_uninitialized(n);
    for (uint32_t v = 0; v < n; ++v)
    {
        float p[3];
        std::memcpy(p, WeldElement(positions, v), 12);
        keys[v] = WeldKey{kWeldKeyX * p[0] + kWeldKeyY * p[1] + kWeldKeyZ * p[2], v};
    }
    std::sort(keys.begin(), keys.end());

    output.remap.resize_uninitialized(n);
    dynamic_array<uint8_t> visited(kMemTempAlloc);
    visited.resize_initialized(n, 0);
    dynamic_array<uint32_t> representatives(kMemTempAlloc);
    bool unsupported = false;
    for (uint32_t j = 0; j < n; ++j)
    {
        // A vertex already matched cannot open a group of its own.
        if (visited[j])
            continue;
        const uint32_t group = (uint32_t)representatives.size();
        // Every candidate is compared with this opening vertex rather than with other members, so
        // a chain of near neighbours cannot stretch a group beyond the tolerance. The opener
        // itself keeps its group, since later searches only look further along the sorted keys.
        const uint32_t opening = keys[j].vertex;
        output.remap[opening] = group;
        uint32_t representative = opening;
        // Positions already taken by a group are compared again: a vertex may move to a later group.
        for (uint32_t k = j + 1; k < n && keys[k].key - keys[j].key <= positions.epsilon; ++k)
        {
            if (!WeldVerticesMatch(input, opening, keys[k].vertex, unsupported))
                continue;
            output.remap[keys[k].vertex] = group;
            visited[k] = 1;
            representative = std::min(representative, keys[k].vertex);
        }
        representatives.push_back(representative);
    }
    if (unsupported)
        DebugStringToFile("Unsupported channel type in WeldVertices", 0, __FILE__, __LINE__, kLogModeError);

    // Groups numbered by their representatives, lowest first.
    const uint32_t groups = (uint32_t)representatives.size();
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(groups);
    for (uint32_t g = 0; g < groups; ++g)
        order[g] = g;
    // Representatives {4, 0, 2} give order {1, 2, 0}, output vertices {0, 2, 4} and renumbered {2,
    // 0, 1}. Until the final loop, remap still holds the group numbers from before this sort.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return representatives[a] < representatives[b]; });
    dynamic_array<uint32_t> renumbered(kMemTempAlloc);
    renumbered.resize_uninitialized(groups);
    output.vertices.resize_uninitialized(groups);
    for (uint32_t i = 0; i < groups; ++i)
    {
        renumbered[order[i]] = i;
        output.vertices[i] = representatives[order[i]];
    }
    for (uint32_t v = 0; v < n; ++v)
        output.remap[v] = renumbered[output.remap[v]];
}

void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<uint32_t>& extraKeys, float epsilon,
                  WeldVerticesOutput& output)
{
    WeldVerticesInput input;
    input.vertexCount = vertexData.GetVertexCount();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Channels are added in ascending order, so the first one present becomes the input's
        // first channel and has to meet the float3 check. The entries point into vertexData, which
        // must stay alive during the weld.
        if (!vertexData.HasChannel(c) || vertexData.GetDataPtr() == nullptr)
            continue;
        const ChannelInfo& channel = vertexData.GetChannel(c);
        const StreamInfo& stream = vertexData.GetStream(channel.stream);
        input.channels.push_back(WeldVerticesChannel{channel.format, channel.dimension,
                                                     vertexData.GetDataPtr() + stream.offset + channel.offset, stream.stride,
                                                     epsilon});
    }
    // Each 32-bit key is passed as four bytes to get the exact byte comparison. An array of any
    // other size is ignored.
    if (extraKeys.size() == input.vertexCount)
        input.channels.push_back(WeldVerticesChannel{kVertexFormatSNorm8, 4, extraKeys.data(), 4, 0.0f});
    WeldVertices(input, output);
}

namespace
{
uint32_t WeldHashBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Influences are compared slot by slot, so the same bones listed in a different order do not
// match.
bool WeldInfluencesMatch(const BoneInfluence& a, const BoneInfluence& b)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a.weight[i] - b.weight[i]) > 1e-6f || a.boneIndex[i] != b.boneIndex[i])
            return false;
    return true;
}
} // namespace

bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<BoneInfluence>& boneInfluences,
                     dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    const bool influences = !boneInfluences.empty();
    // The remap and index entries are 16-bit; so are the meshes physics takes them from.
    if (count > 65536 || (influences && boneInfluences.size() != count))
        return false;
    // A power of two lets buckets - 1 act as a bit mask: 5 vertices give 8 buckets and the mask 7.
    uint32_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    dynamic_array<int32_t> heads(kMemTempAlloc);
    heads.resize_initialized(buckets, -1);
    dynamic_array<int32_t> next(kMemTempAlloc);
    next.resize_uninitialized(count);
    remap.resize_uninitialized(count);
    uint32_t kept = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f p = positions[j];
        // Unsigned arithmetic wraps around on overflow, which is well defined and harmless in a
        // hash.
        const uint32_t h = (WeldHashBits(p.x) + 11u * WeldHashBits(p.y) - 17u * WeldHashBits(p.z)) & 0x7FFFFFFFu;
        // Simple values such as 1.0 or 2.0 have all their low bits zero, so higher bits are folded
        // down before masking; otherwise such positions would crowd into one bucket.
        const uint32_t bucket = ((h >> 12) ^ (h >> 22) ^ h) & (buckets - 1);
        int32_t match = -1;
        // Chains link new indices, so a is always a vertex already compacted to the front and can
        // be compared in place.
        for (int32_t a = heads[bucket]; a >= 0; a = next[a])
            if (positions[a] == p && (!influences || WeldInfluencesMatch(boneInfluences[a], boneInfluences[j])))
            {
                match = a;
                break;
            }
        if (match >= 0)
        {
            remap[j] = (uint16_t)match;
            continue;
        }
        // kept never exceeds j, so compaction overwrites no vertex still to be read. Positions A,
        // B, A, C give remap 0, 1, 0, 2 and kept 3; the first of each set of duplicates survives
        // with its influences.
        remap[j] = (uint16_t)kept;
        positions[kept] = p;
        if (influences)
            boneInfluences[kept] = boneInfluences[j];
        next[kept] = heads[bucket];
        heads[bucket] = (int32_t)kept;
        ++kept;
    }
    // With no duplicates each vertex was written back onto itself, so the arrays are unchanged and
    // remap is the identity. An empty array also ends here.
    if (kept == count)
        return false;
    positions.resize_uninitialized(kept);
    if (influences)
        boneInfluences.resize_uninitialized(kept);
    for (uint16_t& index : indices)
        if (index < count) // an index past the vertices has nothing to follow
            index = remap[index];
    return true;
}

bool WeldVertexArray(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    // An empty influence array switches off the influence comparison, leaving position alone to
    // decide.
    dynamic_array<BoneInfluence> none(kMemTempAlloc);
    return WeldVertexArray(positions, none, indices, remap);
}
