#pragma once
// The records a mesh is made of (sub-meshes, bone influences, blend shapes, the shared record)
// and the stored forms of the math types they hold.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"
#include "Runtime/ObjectModel/Objects/CommonString.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Runtime/Shaders/Base/ThreadSharedObject.h"

struct SubMesh
{
    uint32_t convertedFirstByte = 0;
    uint32_t convertedIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    // Recomputes both flags from the frame's deltas.
    void UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices);

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<BlendShape> shapes;
    std::vector<BlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    void Clear();
    // Drops the frames that point outside the deltas or move vertices past the mesh, the channels whose
    // frame range lies outside the frames or weights, and the channels left without a frame; the rest
    // keep their order. Returns whether anything was dropped.
    bool Validate(uint32_t meshVertexCount);

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct MeshSkinningData
{
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<BoneInfluence2> m_TwoBoneSkin;
    dynamic_array<int32_t> m_OneBoneSkin;

    // 1, 2 or 4 bones per vertex; null without influences or for another count.
    const void* GetSkinInfluence(int bonesPerVertex);
};

class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData();
    SharedMeshData(const SharedMeshData& other);

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    MeshSkinningData m_Skinning;
};

// Stored forms of the math types (the vectors' are shared with the other records).
template<>
struct SerializeTraits<AABB>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& b, TransferFunction& transfer)
    {
        transfer.Transfer(b.GetCenter(), "m_Center");
        transfer.Transfer(b.GetExtent(), "m_Extent");
    }
};

template<>
struct SerializeTraits<Matrix4x4f>
{
    enum { kIsBasicType = 0 };
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Stored row by row, held column by column.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(m.m_Data[r + 4 * c], kNames[r * 4 + c]);
    }
};
