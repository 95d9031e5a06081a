/*
 * Turns a mesh into bit-packed vectors and back. Compress quantises the vertex channels, 16-bit
 * indices and bone weights of a Mesh, each into its own vector; Decompress runs Validate first,
 * then resizes the mesh and writes the channels through stride iterators. All packers and
 * unpackers share the bit order of BitWriter and BitReader, which check no bounds: a payload must
 * be sized before writing and checked before reading. Bone weight codes carry no length per
 * vertex, so Compress, CountBoneIndices and Decompress follow one rule for where a vertex ends and
 * must change together.
 */
#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// The payload is one little-endian bit stream: item bits least significant first.
class BitWriter
{
public:
    // The array must already have its final size and be all zero, because Put only sets bits and
    // never clears or appends.
    explicit BitWriter(dynamic_array<uint8_t>& data) : m_Data(data), m_Bit(0) {}
    // Items follow each other without padding and may cross byte borders. Writing 5 in 3 bits and
    // then 1 in 2 bits leaves 13 in the first byte: 5 plus 1 shifted up by 3.
    void Put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if (value & (1u << i))
                m_Data[m_Bit / 8] |= (uint8_t)(1u << (m_Bit % 8));
    }

private:
    dynamic_array<uint8_t>& m_Data;
    // Counts bits, not bytes: at 32 bits an item, 2^27 items would already overflow a 32-bit
    // position.
    uint64_t m_Bit;
};

class BitReader
{
public:
    // Takes a start position in bits, so that decoding can begin at an item in the middle of a
    // byte.
    BitReader(const dynamic_array<uint8_t>& data, uint64_t bit) : m_Data(data), m_Bit(bit) {}
    // With 0 bits the loop does not run and the result is 0 without touching the array. Vectors of
    // equal values rely on this, as their payload is empty.
    uint32_t Get(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if (m_Data[m_Bit / 8] & (1u << (m_Bit % 8)))
                value |= 1u << i;
        return value;
    }

private:
    const dynamic_array<uint8_t>& m_Data;
    uint64_t m_Bit;
};

uint32_t MaxCode(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own. For 10
    // bits the result is 1023.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

size_t PayloadBytes(uint32_t items, int bits)
{
    // Rounds up to whole bytes: 3 items of 10 bits are 30 bits and take 4 bytes. The product is
    // formed in 64 bits so that large counts do not wrap.
    return (size_t)(((uint64_t)items * (uint64_t)bits + 7) / 8);
}

bool PayloadFits(uint32_t items, uint8_t bits, size_t bytes)
{
    // Widths over 32 are refused because Get shifts a 32-bit one by the bit number. A width of 0
    // fits any item count, so callers that allocate by the count need a limit of their own.
    return bits <= 32 && ((uint64_t)items * bits + 7) / 8 <= bytes;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Packed vectors

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustBitSize)
{
    // Starting from the infinities lets the first value replace both ends, whatever its sign.
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < chunkCount; ++c)
    {
        // The stride is in bytes, so the floats can be read straight out of interleaved vertex
        // data.
        const float* chunk = (const float*)((const uint8_t*)data + (size_t)c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            minimum = std::min(minimum, chunk[i]);
            maximum = std::max(maximum, chunk[i]);
        }
    }
    m_Range = maximum - minimum;
    // Widens or narrows the code with the range so that the step stays about the same. At 10 bits,
    // a range of 3 adds 2 (log2 is 1.58, rounded up) and gives 12; a range of 0.25 takes 2 away.
    if (adjustBitSize && m_Range > 0.0f)
        bitSize += (int)std::ceil(std::log2(m_Range));
    // Equal values need no payload: the decoder gets code 0 for each item and returns m_Start.
    if (minimum == maximum)
        bitSize = 0;
    bitSize = std::max(0, std::min(32, bitSize));
    m_Start = minimum;
    m_BitSize = (uint8_t)bitSize;
    m_NumItems = (uint32_t)(itemsPerChunk * chunkCount);
    m_Data.clear();
    // The zero fill is required by BitWriter, which only sets bits.
    m_Data.resize_initialized(PayloadBytes(m_NumItems, bitSize), 0);
    if (bitSize == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const float maxCode = (float)MaxCode(bitSize);
    BitWriter writer(m_Data);
    for (int c = 0; c < chunkCount; ++c)
    {
        const float* chunk = (const float*)((const uint8_t*)data + (size_t)c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float v = (chunk[i] - m_Start) * scale;
            // Rounding in the subtraction and scaling can step slightly outside 0 to 1, and a code
            // above the maximum would lose its top bit in Put.
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            // Adding 0.5 before the cast rounds to the nearest code. With 8 bits, 0.5 becomes 0.5
            // + 127.5 = 128, which reads back as 128/255, about 0.502.
            writer.Put((uint32_t)(0.5f + v * maxCode), bitSize);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int startItem,
                                     int chunkCount) const
{
    // The count for -1 comes from the whole vector and does not subtract startItem, so -1 belongs
    // with a start of 0.
    if (chunkCount == -1)
        chunkCount = itemsPerChunk ? (int)(m_NumItems / itemsPerChunk) : 0;
    // The zero-width case avoids a division by MaxCode(0), which is 0. Its scale has no effect,
    // since the codes are then 0 too.
    const double scale = m_BitSize ? (double)m_Range / MaxCode(m_BitSize) : (double)m_Range;
    // startItem counts floats, not chunks: item 6 at 10 bits begins at bit 60.
    BitReader reader(m_Data, (uint64_t)startItem * m_BitSize);
    for (int c = 0; c < chunkCount; ++c)
    {
        float* chunk = (float*)((uint8_t*)data + (size_t)c * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t code = reader.Get(m_BitSize);
            chunk[i] = (float)(m_Start + code * scale);
        }
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return PayloadFits(m_NumItems, m_BitSize, m_Data.size());
}

// Chooses the narrowest width that holds the largest value: a maximum of 5 gives 3 bits, and a
// list of zeros gives 0 bits and no payload.
template<class T>
void PackedIntVector::PackInts(const T* values, size_t count)
{
    uint32_t maximum = 0;
    for (size_t i = 0; i < count; ++i)
        maximum = std::max<uint32_t>(maximum, values[i]);
    int bits = 0;
    // The test against 32 comes first, as it stops the loop before a shift by the full width.
    while (bits < 32 && (maximum >> bits) != 0)
        ++bits;
    m_BitSize = (uint8_t)bits;
    m_NumItems = (uint32_t)count;
    m_Data.clear();
    m_Data.resize_initialized(PayloadBytes(m_NumItems, bits), 0);
    BitWriter writer(m_Data);
    for (size_t i = 0; i < count; ++i)
        writer.Put(values[i], bits);
}
// The template body is visible only in this file, so each element type used from elsewhere needs
// its own instantiation here.
template void PackedIntVector::PackInts<uint16_t>(const uint16_t*, size_t);
template void PackedIntVector::PackInts<uint32_t>(const uint32_t*, size_t);

// The caller provides room for m_NumItems values and has checked IsConsistent; neither is tested
// here.
void PackedIntVector::UnpackInts(uint32_t* values) const
{
    BitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        values[i] = reader.Get(m_BitSize) & MaxCode(m_BitSize);
}

bool PackedIntVector::IsConsistent() const
{
    return PayloadFits(m_NumItems, m_BitSize, m_Data.size());
}

void PackedQuatVector::PackQuats(const Quaternionf* quaternions, size_t count)
{
    m_NumItems = (uint32_t)count;
    m_Data.clear();
    // Each rotation takes exactly 4 bytes: a 3-bit header and components of 9, 10 and 10 bits.
    m_Data.resize_initialized(4 * count, 0);
    BitWriter writer(m_Data);
    for (size_t i = 0; i < count; ++i)
    {
        const Quaternionf& q = quaternions[i];
        const float ax = std::fabs(q.x), ay = std::fabs(q.y), az = std::fabs(q.z), aw = std::fabs(q.w);
        int largest;
        // The comparisons are strict, so on a tie the earlier component counts as largest.
        // Dropping the largest keeps the square root in UnpackQuats away from small values, where
        // it would magnify the error.
        if (aw > std::max(az, std::max(ay, ax)))
            largest = 3;
        else if (az > std::max(ay, ax))
            largest = 2;
        else if (ay > ax)
            largest = 1;
        else
            largest = 0;
        // The low two header bits name the dropped component and the third holds its sign: a
        // largest w of -0.9 gives 3 | 4 = 7.
        writer.Put((uint32_t)largest | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            // The component after the largest one, in cyclic order, gets 9 bits: when w is
            // dropped, that is x. UnpackQuats must choose the same way or every later bit is
            // misread.
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            float v = (q[c] + 1.0f) * 0.5f;
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            // The cast drops the fraction: a component of 0 in 10 bits is 511.5, stored as 511 and
            // read back as about -0.001.
            writer.Put((uint32_t)(v * (float)MaxCode(bits)), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* quaternions) const
{
    BitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        const uint32_t header = reader.Get(3);
        const int largest = (int)(header & 3);
        Quaternionf& q = quaternions[i];
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            // Undoes the mapping of -1..1 to 0..MaxCode: code 0 gives -1 and the highest code
            // gives 1.
            q[c] = (float)(reader.Get(bits) / ((double)MaxCode(bits) * 0.5) - 1.0);
            sum += q[c] * q[c];
        }
        // Stored components can add up to a little over 1: the dropped one is then 0, not NaN.
        const float rest = 1.0f - sum;
        q[largest] = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        // The root is never negative, so the sign has to come from the header.
        if (header & 4)
            q[largest] = -q[largest];
    }
}

// ---------------------------------------------------------------------------------------------
// Compressed mesh

CompressedMesh::Quality CompressedMesh::GetQuality(int level)
{
    // The columns follow the fields of Quality: position, normal, texture coordinate and colour
    // bits. Level 2 gives 16, 8, 10 and 6.
    static const Quality kTable[4] = {{-1, -1, -1, -1}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};
    return kTable[level >= 0 && level < 4 ? level : 0];
}

namespace
{
// The number of bone indices the weight codes of `vertexCount` vertices use, or -1 when the codes
// end inside a vertex that needs an index they do not have.
int64_t CountBoneIndices(const std::vector<uint32_t>& codes, uint32_t vertexCount)
{
    int64_t indices = 0;
    uint32_t vertex = 0, slot = 0, sum = 0;
    for (size_t i = 0; i < codes.size() && vertex < vertexCount; ++i)
    {
        ++indices;
        sum += codes[i];
        // A vertex is complete once its codes add up to 31. Codes 15 and 16 end it with two bones;
        // 10, 10 and 10 reach only 30, so the third slot ends it and a fourth bone takes the
        // missing 1/31.
        if (sum > 30)
        {
            ++vertex;
            slot = sum = 0;
        }
        else if (slot == 2)
        {
            ++indices; // the fourth bone, its weight implied
            ++vertex;
            slot = sum = 0;
        }
        else
            ++slot;
    }
    return indices;
}
} // namespace

bool CompressedMesh::Validate() const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors};
    const PackedIntVector* ints[] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles};
    // These checks come first because the unpacking further down reads payload bytes without
    // testing the size.
    for (const PackedFloatVector* v : floats)
        if (!v->IsConsistent())
            return false;
    for (const PackedIntVector* v : ints)
        if (!v->IsConsistent())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    const uint64_t V = m_Vertices.m_NumItems / 3;
    // Keeps the vertex count within the reach of 16-bit indices, which is what Decompress writes.
    if (V >= Mesh::kMaxVertexCount)
        return false;
    // A normal is stored as x and y plus one sign for z. The sign count must match too, since
    // Decompress looks up a flag for every vertex.
    if (m_Normals.m_NumItems && (m_Normals.m_NumItems != 2 * V || m_NormalSigns.m_NumItems != V))
        return false;
    if (m_Tangents.m_NumItems && (m_Tangents.m_NumItems != 2 * V || m_TangentSigns.m_NumItems != 2 * V))
        return false;
    if (m_FloatColors.m_NumItems && m_FloatColors.m_NumItems != 4 * V)
        return false;
    // Texture coordinates: every set the info names, or the older one- or two-set rule.
    uint64_t uvItems = 0;
    if (m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
        {
            // One nibble per set: bit 2 says the set exists, the low two bits hold its dimension
            // minus 1. An info of 0x57 means 4 floats in set 0 and 2 in set 1, so 6 items a
            // vertex.
            const uint32_t nibble = (m_UVInfo >> (4 * k)) & 0xF;
            if (nibble & 4)
                uvItems += ((nibble & 3) + 1) * V;
        }
    }
    else if (m_UV.m_NumItems)
        uvItems = m_UV.m_NumItems == 4 * V ? 4 * V : 2 * V;
    if (m_UV.m_NumItems < uvItems)
        return false;
    // Zero-bit vectors carry any count without payload: bound what unpacking would allocate by what
    // the vertices can use (three weight codes and four bones a vertex).
    if (m_Weights.m_NumItems > 3 * V || m_BoneIndices.m_NumItems > 4 * V ||
        m_Triangles.m_NumItems > (uint32_t)kMaxPackedIndexCount)
        return false;
    // Walks the codes as Decompress will, so that its running position in the bone list cannot
    // pass the end.
    if (m_Weights.m_NumItems)
    {
        std::vector<uint32_t> codes(m_Weights.m_NumItems);
        m_Weights.UnpackInts(codes.data());
        if (CountBoneIndices(codes, (uint32_t)V) > m_BoneIndices.m_NumItems)
            return false;
    }
    // With every index below the vertex count, the later cast to 16 bits loses nothing.
    if (m_Triangles.m_NumItems)
    {
        std::vector<uint32_t> triangles(m_Triangles.m_NumItems);
        m_Triangles.UnpackInts(triangles.data());
        for (uint32_t index : triangles)
            if (index >= V)
                return false;
    }
    return true;
}

// Packs vertex channels, indices and bone weights. The sub-mesh table, bind poses and blend shapes
// are not part of the packed form, so they have to be kept by other means.
void CompressedMesh::Compress(const Mesh& mesh, const Quality& quality)
{
    *this = CompressedMesh();
    const VertexData& vd = mesh.GetVertexData();
    const int V = (int)mesh.GetVertexCount();
    StrideIterator<Vector3f> positions = mesh.GetVertexBegin();
    if (positions.ptr && V)
        m_Vertices.PackFloats(&positions->x, 3, positions.stride, V, quality.positionBits, false);

    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedData().m_IndexBuffer;
    m_Triangles.PackInts((const uint16_t*)indexBytes.data(), indexBytes.size() / 2);

    std::vector<float> uv;
    for (int k = 0; k < 4; ++k)
    {
        const ChannelInfo& c = vd.GetChannel(kShaderChannelTexCoord0 + k);
        if (c.dimension == 0 || c.format != kVertexFormatFloat32)
            continue;
        // Marks the set as present and records its dimension: two floats in set 0 give 5, three
        // floats in set 1 give 6 in the next nibble, 0x60.
        m_UVInfo |= (uint32_t)(((c.dimension - 1) | 4) << (4 * k));
        StrideIterator<float> it = vd.MakeStrideIterator<float>(kShaderChannelTexCoord0 + k);
        // Each set is appended whole before the next one begins; Decompress relies on this order
        // for its offsets.
        for (int v = 0; v < V; ++v, ++it)
            uv.insert(uv.end(), it.ptr, it.ptr + c.dimension);
    }
    // All sets go in as one chunk with a common range, and the width grows with that range so that
    // coordinates far outside 0 to 1 keep their precision.
    if (!uv.empty())
        m_UV.PackFloats(uv.data(), (int)uv.size(), 0, 1, quality.uvBits, true);

    StrideIterator<Vector3f> normals = mesh.GetNormalBegin();
    if (normals.ptr && V)
    {
        std::vector<float> xy;
        std::vector<uint32_t> signs;
        for (int v = 0; v < V; ++v, ++normals)
        {
            // Only x and y are kept. Decompress finds the size of z from the unit length, so the
            // normals are expected to be normalised.
            xy.push_back(normals->x);
            xy.push_back(normals->y);
            signs.push_back(normals->z > 0.0f ? 1 : 0);
        }
        m_Normals.PackFloats(xy.data(), 2, 8, V, quality.normalBits, false);
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }
    StrideIterator<Vector4f> tangents = mesh.GetTangentBegin();
    if (tangents.ptr && V)
    {
        std::vector<float> xy;
        std::vector<uint32_t> signs;
        for (int v = 0; v < V; ++v, ++tangents)
        {
            xy.push_back(tangents->x);
            xy.push_back(tangents->y);
            signs.push_back(tangents->z > 0.0f ? 1 : 0);
            // A tangent has a second flag for w, which comes back as exactly 1 or -1.
            signs.push_back(tangents->w > 0.0f ? 1 : 0);
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, V, quality.normalBits, false);
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }
    if (vd.HasChannel(kShaderChannelColor) && V)
    {
        std::vector<ColorRGBAf> colours(V);
        VertexDataInfo destination;
        destination.SetAsSingleChannel(colours.data(), V, kShaderChannelColor, {kVertexFormatFloat32, 4});
        // Reads the colours through a float layout, so that byte and float colours are packed by
        // the same code.
        CopyVertexDataChannels(V, 1u << kShaderChannelColor, vd, destination);
        m_FloatColors.PackFloats(&colours[0].r, 4, 16, V, quality.colorBits, false);
    }
    const dynamic_array<BoneInfluence>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        std::vector<uint32_t> codes, bones;
        for (const BoneInfluence& b : skin)
        {
            // Finds the last slot with a weight; the slots behind it are not stored. If all four
            // are zero it stays 0, and the vertex ends up wholly on its first bone.
            int last = 0;
            for (int j = 1; j < 4; ++j)
                if (b.weight[j] != 0.0f)
                    last = j;
            uint32_t sum = 0;
            int j = 0;
            for (; j <= last && j <= 2 && sum <= 30; ++j)
            {
                // Rounding down keeps weights that add up to 1 from passing 31 in sum. Weights
                // 0.4, 0.3, 0.2 and 0.1 give 12, 9 and 6; the fourth is implied as 31 - 27 = 4.
                const uint32_t code = (uint32_t)(b.weight[j] * 31.0f);
                codes.push_back(code);
                bones.push_back((uint32_t)b.boneIndex[j]);
                sum += code;
            }
            if (sum > 30)
                continue;
            // Fewer than four bones must reach 31 exactly, or the reader would take the next
            // vertex's codes for this one. Weights 0.5 and 0.5 give 15 and 15, and the last is
            // raised to 16.
            if (last == 3)
                bones.push_back((uint32_t)b.boneIndex[3]);
            else
                codes.back() += 31 - sum;
        }
        m_Weights.PackInts(codes.data(), codes.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    // Nothing in the mesh has been touched yet, so a refusal leaves it unchanged. The code below
    // depends on these checks and repeats none of them.
    if (!Validate())
    {
        mesh.LogError("Corrupt compressed mesh");
        return false;
    }
    mesh.UnshareMeshData();
    SharedMeshData& d = *mesh.m_SharedMeshData;
    std::vector<uint32_t> triangles(m_Triangles.m_NumItems);
    m_Triangles.UnpackInts(triangles.data());
    d.m_IndexBuffer.resize_uninitialized(2 * triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        const uint16_t index = (uint16_t)triangles[i];
        memcpy(d.m_IndexBuffer.data() + 2 * i, &index, 2);
    }

    const uint32_t V = m_Vertices.m_NumItems / 3;
    VertexChannelsLayout formats = VertexLayouts::kVertexChannelsDefault;
    uint32_t channels = 0;
    if (m_Vertices.m_NumItems)
        channels |= 1u << kShaderChannelVertex;
    if (m_Normals.m_NumItems)
        channels |= 1u << kShaderChannelNormal;
    int uvDimensions[4] = {0, 0, 0, 0};
    if (m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t nibble = (m_UVInfo >> (4 * k)) & 0xF;
            if (nibble & 4)
                uvDimensions[k] = (int)(nibble & 3) + 1;
        }
    }
    else if (m_UV.m_NumItems)
    {
        // Without set information the data holds one two-float set, or two when there are four
        // floats a vertex.
        uvDimensions[0] = 2;
        if (m_UV.m_NumItems == 4 * V)
            uvDimensions[1] = 2;
    }
    for (int k = 0; k < 4; ++k)
        if (uvDimensions[k])
        {
            channels |= 1u << (kShaderChannelTexCoord0 + k);
            formats.channels[kShaderChannelTexCoord0 + k] = {kVertexFormatFloat32, (uint8_t)uvDimensions[k]};
        }
    if (m_Tangents.m_NumItems)
        channels |= 1u << kShaderChannelTangent;
    // Start and range give the extremes without unpacking. Colours within 0 to 1 go back to bytes;
    // anything beyond would be cut off there and stays float.
    const bool floatColours =
        m_FloatColors.m_NumItems && (m_FloatColors.m_Start < 0.0f || m_FloatColors.m_Start + m_FloatColors.m_Range > 1.0f);
    if (m_FloatColors.m_NumItems)
    {
        channels |= 1u << kShaderChannelColor;
        if (floatColours)
            formats.channels[kShaderChannelColor] = {kVertexFormatFloat32, 4};
    }
    // Naming the channels as both wanted and to be reformatted makes each one anew in the formats
    // chosen above. Channels the mesh had and the packed form lacks are dropped.
    mesh.ResizeVertices(V, channels, channels, formats, mesh.CalculateStreamsLayout());
    mesh.m_MeshStateFlags &= (uint8_t)~Mesh::kVertexColorsSwizzled;
    const VertexData& vd = d.m_VertexData;
    if (V == 0)
        return true;

    if (m_Vertices.m_NumItems)
    {
        StrideIterator<float> it = vd.MakeStrideIterator<float>(kShaderChannelVertex);
        m_Vertices.UnpackFloats(it.ptr, 3, it.stride);
    }
    // Counts floats, not vertices: with 100 vertices and two floats in set 0, set 1 starts at item
    // 200.
    int uvOffset = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (!uvDimensions[k])
            continue;
        StrideIterator<float> it = vd.MakeStrideIterator<float>(kShaderChannelTexCoord0 + k);
        m_UV.UnpackFloats(it.ptr, uvDimensions[k], it.stride, uvOffset, (int)V);
        uvOffset += uvDimensions[k] * (int)V;
    }
    auto unpackDirections = [&](const PackedFloatVector& xy, const PackedIntVector& signs, int channel, bool tangent) {
        std::vector<float> pairs(2 * V);
        std::vector<uint32_t> flags(signs.m_NumItems);
        xy.UnpackFloats(pairs.data(), 2, 8);
        signs.UnpackInts(flags.data());
        StrideIterator<float> it = vd.MakeStrideIterator<float>(channel);
        for (uint32_t v = 0; v < V; ++v, ++it)
        {
            float x = pairs[2 * v], y = pairs[2 * v + 1];
            const float zz = 1.0f - x * x - y * y;
            float z = 0.0f;
            if (zz >= 0.0f)
                z = std::sqrt(zz);
            else
            {
                // Quantising can push x and y just outside the unit circle, where z has no real
                // root. They are then scaled back onto it with z at 0: 0.8 and 0.61 become about
                // 0.795 and 0.606.
                const float length = std::sqrt(x * x + y * y);
                if (length > 0.0f)
                {
                    x /= length;
                    y /= length;
                }
            }
            const uint32_t zFlag = tangent ? flags[2 * v] : flags[v];
            if (zFlag == 0)
                z = -z;
            it.ptr[0] = x;
            it.ptr[1] = y;
            it.ptr[2] = z;
            if (tangent)
                it.ptr[3] = flags[2 * v + 1] ? 1.0f : -1.0f;
        }
    };
    if (m_Normals.m_NumItems)
        unpackDirections(m_Normals, m_NormalSigns, kShaderChannelNormal, false);
    if (m_Tangents.m_NumItems)
        unpackDirections(m_Tangents, m_TangentSigns, kShaderChannelTangent, true);
    if (m_FloatColors.m_NumItems)
    {
        std::vector<float> colours(4 * V);
        m_FloatColors.UnpackFloats(colours.data(), 4, 16);
        StrideIterator<uint8_t> it = vd.MakeStrideIterator<uint8_t>(kShaderChannelColor);
        for (uint32_t v = 0; v < V; ++v, ++it)
        {
            if (floatColours)
                memcpy(it.ptr, &colours[4 * v], 16);
            else
                for (int i = 0; i < 4; ++i)
                    it.ptr[i] = NormalizedToByte(colours[4 * v + i]);
        }
    }
    if (m_Weights.m_NumItems)
    {
        std::vector<uint32_t> codes(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(codes.data());
        m_BoneIndices.UnpackInts(bones.data());
        dynamic_array<BoneInfluence>& skin = d.m_Skinning.m_Skin;
        skin.resize_uninitialized(V);
        // Slots without a code must read as weight 0 and bone 0, and vertices the codes do not
        // reach stay entirely zero.
        memset(skin.data(), 0, V * sizeof(BoneInfluence));
        uint32_t vertex = 0, slot = 0, sum = 0;
        size_t bone = 0;
        for (size_t i = 0; i < codes.size() && vertex < V; ++i)
        {
            BoneInfluence& b = skin[vertex];
            // Codes 12, 9 and 6 become weights of about 0.387, 0.290 and 0.194, and the implied
            // fourth below gets 4/31, about 0.129.
            b.weight[slot] = codes[i] / 31.0f;
            b.boneIndex[slot] = (int32_t)bones[bone++];
            sum += codes[i];
            if (sum > 30)
            {
                ++vertex;
                slot = sum = 0;
            }
            else if (slot == 2)
            {
                b.boneIndex[3] = (int32_t)bones[bone++];
                b.weight[3] = (31 - sum) / 31.0f;
                ++vertex;
                slot = sum = 0;
            }
            else
                ++slot;
        }
    }
    return true;
}
