#pragma once
// The packed stored form of a compressed mesh: bit-packed vectors of quantised floats, of integers
// and of rotations (the rotations serve compressed animation curves). All kinds are stored under
// the type name "PackedBitVector".
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Mesh;

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    // Packs chunkCount chunks of itemsPerChunk floats, each chunk chunkStride bytes after the last.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Decodes chunkCount chunks (-1: all) from item startItem, each chunk's floats written together
    // and chunkStride bytes apart.
    void UnpackFloats(float* data, int itemsPerChunk, int chunkStride, int startItem = 0, int chunkCount = -1) const;
    // Enough bytes for the items at a bit size the decoder supports.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;
    uint8_t m_BitSize = 0;

    template<class T>
    void PackInts(const T* values, size_t count);
    void UnpackInts(uint32_t* values) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: a 3-bit header naming the largest component (and its sign),
// which is dropped and rebuilt from the other three, stored in 9, 10 and 10 bits.
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    void PackQuats(const Quaternionf* quaternions, size_t count);
    // Writes m_NumItems quaternions; call only when IsConsistent.
    void UnpackQuats(Quaternionf* quaternions) const;
    bool IsConsistent() const { return (uint64_t)m_NumItems * 4 <= m_Data.size(); }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};

struct CompressedMesh
{
    // Largest packed index count read; beyond it the mesh is refused as damaged.
    enum { kMaxPackedIndexCount = 1 << 24 };
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    struct Quality
    {
        int positionBits, normalBits, uvBits, colorBits;
    };
    static Quality GetQuality(int level);
    void Compress(const Mesh& mesh, const Quality& quality);
    // Rebuilds the mesh's vertices, indices and bone weights; a form whose counts do not agree is
    // refused with "Corrupt compressed mesh" and the mesh is left as it was.
    bool Decompress(Mesh& mesh) const;
    bool Validate() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};
