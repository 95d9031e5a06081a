// The stored form of a mesh (version 8) and of its records, for every transfer kind.
#include <type_traits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/ObjectTransfers.h"

// Moves a mesh and its nested records through one templated routine per type, which serves
// reading, writing and reference remapping alike. Mesh::Transfer makes the shared data its own,
// packs or byte-swaps it if the target needs that, then passes the fields in a fixed order.
// Vertices, indices and skin travel either as plain arrays or inside the compressed form, and the
// other form is passed empty. After a read, cross-checks drop inconsistent blend shapes and skin
// weights, and both buffers are marked for upload.
IMPLEMENT_OBJECT_SERIALIZE(Mesh)

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    // Version 1 records carry a strip flag in place of a topology, so the flag decides after the
    // other fields: 1 gives kPrimitiveTriangleStrip, and 0, also the default, gives
    // kPrimitiveTriangles.
    if (transfer.IsOldVersion(1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
    }
}

template<class TransferFunction>
void BoneInfluence::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(weight[0], "weight[0]");
    transfer.Transfer(weight[1], "weight[1]");
    transfer.Transfer(weight[2], "weight[2]");
    transfer.Transfer(weight[3], "weight[3]");
    transfer.Transfer(boneIndex[0], "boneIndex[0]");
    transfer.Transfer(boneIndex[1], "boneIndex[1]");
    transfer.Transfer(boneIndex[2], "boneIndex[2]");
    transfer.Transfer(boneIndex[3], "boneIndex[3]");
}

template<class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    // The index names the mesh vertex these deltas move, so its range can be checked only once the
    // mesh's vertices are loaded.
    transfer.Transfer(index, "index");
}

template<class TransferFunction>
void BlendShape::Transfer(TransferFunction& transfer)
{
    // firstVertex and vertexCount select a run of BlendShapeData::vertices, not of the mesh's
    // vertices: 10 and 5 mean deltas 10 to 14.
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    transfer.Align();
}

template<class TransferFunction>
void BlendShapeChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    // A channel owns a run of frames: frameIndex 3 with frameCount 2 covers shapes 3 and 4.
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template<class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    // The four arrays refer to each other by position and nothing is checked here. Mesh::Transfer
    // calls Validate after a read, when the vertex count is known.
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

namespace
{
// Old files keep each channel in an array of its own.
struct LegacyChannelArrays
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<Vector2f> uv;
    dynamic_array<Vector2f> uv1;
    dynamic_array<Vector4f> tangents;
    dynamic_array<Vector3f> normals;
    dynamic_array<ColorRGBA32> colors;
};

// Copies up to the shorter of the array and the vertex count. With 3 values for 5 vertices, the
// last two keep what they held before; surplus values are ignored. A null iterator skips the
// channel.
template<class T>
void CopyIntoChannel(const dynamic_array<T>& values, StrideIterator<T> it, uint32_t vertexCount)
{
    if (it.ptr == nullptr)
        return;
    for (size_t i = 0; i < values.size() && i < vertexCount; ++i, ++it)
        *it = values[i];
}
} // namespace

template<>
struct SerializeTraits<ColorRGBA32>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "ColorRGBA32"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& c, TransferFunction& transfer)
    {
        // Stored as one word, red in the lowest byte.
        uint32_t rgba = (uint32_t)c.r | ((uint32_t)c.g << 8) | ((uint32_t)c.b << 16) | ((uint32_t)c.a << 24);
        // A read replaces the word here, while a write leaves it alone, so unpacking it afterwards
        // is right in both directions. For example r=1, g=2, b=3, a=4 travel as 0x04030201.
        transfer.Transfer(rgba, "rgba");
        c.r = (uint8_t)rgba;
        c.g = (uint8_t)(rgba >> 8);
        c.b = (uint8_t)(rgba >> 16);
        c.a = (uint8_t)(rgba >> 24);
    }
};

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided at compile time, so the remapper never instantiates the data code below. The base
    // class has already passed its own fields by then.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return; // a mesh holds no object references
    else
    {
        transfer.SetVersion(8);
        // Must come before the reference is taken: loading and the in-place byte swap both write
        // through d, and other holders of the record must not see that.
        UnshareMeshData();
        SharedMeshData& d = *m_SharedMeshData;
        // Packed from the native data, before a byte-swapping writer turns it round.
        CompressedMesh compressed;
        // Whenever this is skipped, compressed stays empty but is still passed further down, which
        // keeps the field sequence the same.
        if (transfer.IsWriting() && m_MeshCompression != 0 && !(transfer.GetFlags() & kInMemoryCopy))
            compressed.Compress(*this, CompressedMesh::GetQuality(m_MeshCompression));
        const bool swapWrite = transfer.IsWriting() && transfer.IsByteSwapping();
        if (swapWrite)
        {
            ByteSwapIndices();
            d.m_VertexData.SwapEndianess();
        }

        transfer.Transfer(d.m_SubMeshes, "m_SubMeshes", kInternalField);
        transfer.Transfer(m_Shapes, "m_Shapes", kInternalField);
        transfer.Transfer(d.m_Skinning.m_BindPose, "m_BindPose", kInternalField);
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kInternalField);
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kInternalField);
        // Must be passed before raw is worked out below, because on a read the choice of form
        // depends on the value that arrives here.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", kInternalField);
        transfer.Transfer(m_IsReadable, "m_IsReadable", kInternalField);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", kInternalField);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", kInternalField);
        transfer.Align();

        // An in-memory copy carries plain arrays whatever the compression setting. With
        // m_MeshCompression at 2, a file gets the compressed form, while a kInMemoryCopy transfer
        // gets full arrays and an empty compressed form.
        const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kInMemoryCopy);
        const bool swapRead = transfer.IsReading() && transfer.IsByteSwapping();
        if (raw)
        {
            transfer.Transfer(d.m_IndexBuffer, "m_IndexBuffer", kInternalField);
            transfer.Align();
            // The buffer is passed as single bytes, so the transfer cannot turn its 16-bit indices
            // round; that is done here.
            if (swapRead)
                ByteSwapIndices();
            transfer.Transfer(d.m_Skinning.m_Skin, "m_Skin", kInternalField);
            if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(5))
            {
                LegacyChannelArrays legacy;
                transfer.Transfer(legacy.vertices, "m_Vertices");
                transfer.Transfer(legacy.uv, "m_UV");
                transfer.Transfer(legacy.uv1, "m_UV1");
                transfer.Transfer(legacy.tangents, "m_Tangents");
                transfer.Transfer(legacy.normals, "m_Normals");
                transfer.Transfer(legacy.colors, "m_Colors");
                // Builds the channel mask from the arrays that hold data. A file with positions,
                // normals and one UV set gives the vertex, normal and TexCoord0 bits.
                uint32_t mask = legacy.vertices.empty() ? 0 : 1u << kShaderChannelVertex;
                if (!legacy.normals.empty())
                    mask |= 1u << kShaderChannelNormal;
                if (!legacy.colors.empty())
                    mask |= 1u << kShaderChannelColor;
                if (!legacy.uv.empty())
                    mask |= 1u << kShaderChannelTexCoord0;
                if (!legacy.uv1.empty())
                    mask |= 1u << kShaderChannelTexCoord1;
                if (!legacy.tangents.empty())
                    mask |= 1u << kShaderChannelTangent;
                // Positions decide the vertex count, as 16-bit indices allow.
                const uint32_t count = (uint32_t)std::min<size_t>(legacy.vertices.size(), kMaxVertexCount - 1);
                if (count != GetVertexCount() || mask != GetAvailableChannels())
                    ResizeVertices(count, mask);
                const VertexData& vd = m_SharedMeshData->m_VertexData;
                CopyIntoChannel(legacy.vertices, vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex), count);
                CopyIntoChannel(legacy.normals, vd.MakeStrideIterator<Vector3f>(kShaderChannelNormal), count);
                CopyIntoChannel(legacy.uv, vd.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0), count);
                CopyIntoChannel(legacy.uv1, vd.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord1), count);
                CopyIntoChannel(legacy.tangents, vd.MakeStrideIterator<Vector4f>(kShaderChannelTangent), count);
                CopyIntoChannel(legacy.colors, vd.MakeStrideIterator<ColorRGBA32>(kShaderChannelColor), count);
            }
            else
            {
                transfer.Transfer(d.m_VertexData, "m_VertexData", kInternalField);
                if (swapRead)
                    d.m_VertexData.SwapEndianess();
            }
            transfer.Align();
        }
        else
        {
            // Throwaway arrays keep the same field names and order as the plain form. A write
            // stores them empty; a read discards what they receive, as the mesh is rebuilt from
            // m_CompressedMesh.
            dynamic_array<uint8_t> indices;
            dynamic_array<BoneInfluence> skin;
            VertexData vertices;
            transfer.Transfer(indices, "m_IndexBuffer", kInternalField);
            transfer.Align();
            transfer.Transfer(skin, "m_Skin", kInternalField);
            transfer.Transfer(vertices, "m_VertexData", kInternalField);
            transfer.Align();
        }

        transfer.Transfer(compressed, "m_CompressedMesh", kInternalField);
        if (!raw && transfer.IsReading())
        {
            // The tolerant reader leaves the form empty when the stored mesh did not have it.
            const bool present = compressed.m_Vertices.m_NumItems || compressed.m_Triangles.m_NumItems ||
                                 !std::is_same<TransferFunction, SafeBinaryRead>::value;
            // Fills the mesh from the packed form, and has to run before the checks at the end,
            // which compare against the resulting vertex count.
            if (present)
                compressed.Decompress(*this);
        }
        transfer.Transfer(m_LocalAABB, "m_LocalAABB", kInternalField);
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kInternalField);

        // Baked physics meshes: nothing here bakes them, so they are written empty; read ones go to
        // the physics module when there is one.
        dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
        dynamic_array<uint8_t> bakedTriangles(kMemTempAlloc);
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kInternalField);
        transfer.Align();
        transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kInternalField);
        transfer.Align();
        // The pointers refer to local arrays and are valid only during this call.
        if (transfer.IsReading())
            m_CollisionMesh.SetBakedStreams(bakedConvex.data(), bakedConvex.size(), bakedTriangles.data(),
                                            bakedTriangles.size());

        // Swapping a second time restores native order, so that writing for another platform
        // leaves the mesh in memory as it was.
        if (swapWrite)
        {
            ByteSwapIndices();
            d.m_VertexData.SwapEndianess();
        }
        if (transfer.IsReading())
        {
            if (m_Shapes.Validate(GetVertexCount()))
                LogError("Mesh blend shapes reference vertices or frames that do not exist; they are dropped.");
            ValidateLoadedIndices();
            // An empty skin is allowed; otherwise there must be one influence per vertex.
            // QueryGpuSkinSourceBuffer uploads GetVertexCount() elements from this array and would
            // read past a shorter one. With 100 vertices, 99 influences are dropped as a whole.
            if (!d.m_Skinning.m_Skin.empty() && d.m_Skinning.m_Skin.size() != GetVertexCount())
            {
                LogError("Mesh bone weights do not match the vertex count; they are dropped.");
                d.m_Skinning.m_Skin.clear();
            }
            ClearSkinCache();
            // Makes the next CreateMeshIfNeeded upload both vertices and indices, replacing
            // whatever the device held for the previous contents.
            m_MeshStateFlags |= kVertexBuffersDirty | kIndexBufferDirty;
        }
    }
}
