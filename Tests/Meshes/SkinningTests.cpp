// CPU skinning of one mesh: the record's single block, blend shapes before bones, the copies without
// bones, the records that have nothing to deform, and the job entry. The kernels' agreement across
// their families is checked by NeonKernelTests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/Skinning/Skinning.h"
#include "Runtime/Meshes/VertexKernels/BoneInfluence.h"
#include "Runtime/Meshes/VertexKernels/SkinningKernels.h"

namespace SkinningTestsSupport
{
struct PositionNormal
{
    Vector3f position;
    Vector3f normal;
};

Matrix4x4f SkinTranslation(float x, float y, float z)
{
    Matrix4x4f m;
    return m.SetTranslate(Vector3f(x, y, z));
}

// Two vertices of position and normal, skinned by one bone each (bone 0 and bone 1).
struct TwoVertexSkin
{
    PositionNormal source[2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}}};
    PositionNormal destination[2] = {};
    int32_t bones[2] = {0, 1};
    Matrix4x4f poses[2] = {SkinTranslation(10, 0, 0), SkinTranslation(0, 20, 0)};

    void Fill(SkinMeshInfo& info)
    {
        info.bonesPerVertex = 1;
        info.boneInfluences = bones;
        info.boneCount = 2;
        info.inVertices = source;
        info.outVertices = destination;
        info.inStride = info.outStride = sizeof(PositionNormal);
        info.normalOffset = 12;
        info.skinNormals = true;
        info.vertexCount = 2;
        info.cachedPose = poses;
    }
};
// One channel "Smile" of one frame at full weight 100 with the given position deltas.
BlendShapeData OneFrameSmile(const Vector3f* deltas, size_t count)
{
    BlendShapeData shapes;
    BlendShape frame;
    SetBlendShapeVertices(deltas, nullptr, nullptr, shapes.vertices, frame, count);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Smile", 0, 1, channel);
    shapes.channels.push_back(channel);
    return shapes;
}

// One case of the packed layouts the fixed-stride kernels walk (12, 24 or 40 bytes a vertex: position,
// then normal, then tangent): its source floats, the influences the test pushes for 1, 2 or 4 bones,
// and the record describing it to the skinning paths.
struct PackedSkinCase
{
    int bones, set, count, stride;
    size_t bytes;
    std::vector<uint8_t> source;
    std::vector<int32_t> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;

    PackedSkinCase(int bones_, int set_, int count_, float step, int period, float offset)
        : bones(bones_), set(set_), count(count_), stride(set_ == 0 ? 12 : (set_ == 1 ? 24 : 40)), bytes((size_t)stride * count_),
          source(bytes)
    {
        for (size_t i = 0; i < bytes / 4; ++i)
        {
            const float f = step * (float)(i % period) + offset;
            std::memcpy(&source[4 * i], &f, 4);
        }
    }
    const void* Influences() const { return bones == 1 ? (const void*)one.data() : bones == 2 ? (const void*)two.data() : (const void*)four.data(); }
    SkinMeshInfo Info(const Matrix4x4f* poses, int boneCount, uint8_t* out) const
    {
        SkinMeshInfo info;
        info.bonesPerVertex = bones;
        info.boneInfluences = Influences();
        info.boneCount = boneCount;
        info.inVertices = source.data();
        info.outVertices = out;
        info.inStride = info.outStride = stride;
        info.normalOffset = 12;
        info.tangentOffset = 24;
        info.skinNormals = set >= 1;
        info.skinTangents = set == 2;
        info.vertexCount = count;
        info.cachedPose = const_cast<Matrix4x4f*>(poses);
        return info;
    }
};

// The fast path's floats within 1e-5 of the scalar path's, and nothing written past the last vertex.
void ExpectSkinnedAsTheScalarPath(const std::vector<uint8_t>& fast, const std::vector<uint8_t>& scalar, size_t bytes)
{
    for (size_t i = 0; i < bytes / 4; ++i)
    {
        float a, b;
        std::memcpy(&a, &fast[4 * i], 4);
        std::memcpy(&b, &scalar[4 * i], 4);
        EXPECT_NEAR(b, a, 1e-5f) << "float " << i;
    }
    for (size_t i = bytes; i < fast.size(); ++i)
        EXPECT_EQ(0xCD, fast[i]) << "byte " << i << " past the last vertex";
}
} // namespace SkinningTestsSupport
using namespace SkinningTestsSupport;

TEST(Skinning, OneBlockHoldsTheRecordItsMatricesAndItsWeights)
{
    struct Row
    {
        int bones, shapes;
        bool reserve;
        int matrices;
    } rows[] = {{3, 2, false, 3}, {0, 0, true, 1}, {0, 4, false, 0}};
    for (const Row& row : rows)
    {
        SkinMeshInfo* info = SkinMeshInfo::Allocate(row.bones, row.shapes, row.reserve);
        ASSERT_NE(nullptr, info);
        const uint8_t* block = reinterpret_cast<const uint8_t*>(info);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
        EXPECT_TRUE(info->releaseAfterJob);
        EXPECT_EQ(0, info->vertexCount);
        const size_t record = (sizeof(SkinMeshInfo) + 63) / 64 * 64;
        const uint8_t* matrices = row.matrices ? block + record : nullptr;
        EXPECT_EQ(matrices, reinterpret_cast<const uint8_t*>(info->cachedPose));
        if (row.shapes)
        {
            EXPECT_EQ(block + record + 64 * row.matrices, reinterpret_cast<const uint8_t*>(info->blendshapeWeights));
            info->GetAllocatedBlendshapeWeights()[row.shapes - 1] = 1.0f;
        }
        else
        {
            EXPECT_EQ(nullptr, info->blendshapeWeights);
        }
        SkinMeshInfo::Deallocate(info);
    }
    SkinMeshInfo::Deallocate(nullptr);
}

TEST(Skinning, TheRecordKeepsTheMeshDataAliveUntilItIsFreed)
{
    SharedMeshData* shared = OSTRA_NEW(SharedMeshData, kMemVertexData)();
    shared->AddRef();
    SkinMeshInfo* info = SkinMeshInfo::Allocate(1, 0, false);
    info->sharedMeshData = shared;
    EXPECT_EQ(2, shared->GetRefCount());
    SkinMeshInfo::Deallocate(info);
    EXPECT_EQ(1, shared->GetRefCount());
    shared->Release(kMemVertexData);
}

TEST(Skinning, BonesMoveVerticesAndNormalsTurnWithoutTranslation)
{
    TwoVertexSkin skin;
    SkinMeshInfo info;
    skin.Fill(info);
    DeformSkinnedMesh(info);
    EXPECT_EQ(Vector3f(11, 0, 0), skin.destination[0].position);
    EXPECT_EQ(Vector3f(0, 21, 0), skin.destination[1].position);
    EXPECT_EQ(Vector3f(0, 1, 0), skin.destination[0].normal);
}

TEST(Skinning, RecordsWithNothingToDeformLeaveTheDestinationAlone)
{
    struct Row
    {
        const char* what;
        int vertexCount;
        bool nullDestination;
        int bonesPerVertex;
    } rows[] = {{"no vertices", 0, false, 1}, {"no destination", 2, true, 1}, {"three bones a vertex", 2, false, 3}};
    for (const Row& row : rows)
    {
        TwoVertexSkin skin;
        skin.destination[0].position = Vector3f(-7, -7, -7);
        SkinMeshInfo info;
        skin.Fill(info);
        info.vertexCount = row.vertexCount;
        info.bonesPerVertex = row.bonesPerVertex;
        if (row.nullDestination)
            info.outVertices = nullptr;
        DeformSkinnedMesh(info);
        EXPECT_EQ(Vector3f(-7, -7, -7), skin.destination[0].position) << row.what;
    }
}

TEST(Skinning, WithoutBonesTheSourceIsCopiedAndAClothScaleApplied)
{
    TwoVertexSkin skin;
    SkinMeshInfo info;
    skin.Fill(info);
    info.boneCount = 0;
    info.cachedPose = nullptr;
    DeformSkinnedMesh(info);
    EXPECT_EQ(Vector3f(1, 0, 0), skin.destination[0].position);
    EXPECT_EQ(Vector3f(1, 0, 0), skin.destination[1].normal);
    // One matrix without bones: the root's scale, no translation, on positions only.
    Matrix4x4f scale = SkinTranslation(100, 100, 100);
    scale.m_Data[0] = 3.0f;
    info.cachedPose = &scale;
    DeformSkinnedMesh(info);
    EXPECT_EQ(Vector3f(3, 0, 0), skin.destination[0].position);
    EXPECT_EQ(Vector3f(1, 0, 0), skin.destination[1].normal);
}

TEST(Skinning, BlendShapesApplyBeforeBonesAndAloneWithoutThem)
{
    // Moving vertex 1 by (0, 0, 4) at full weight.
    const Vector3f deltas[2] = {{0, 0, 0}, {0, 0, 4}};
    const BlendShapeData shapes = OneFrameSmile(deltas, 2);
    const float weight = 50.0f;
    for (bool withBones : {true, false})
    {
        TwoVertexSkin skin;
        SkinMeshInfo info;
        skin.Fill(info);
        info.blendshapes = &shapes;
        info.blendshapeWeights = &weight;
        info.blendshapeCount = 1;
        if (!withBones)
        {
            info.boneCount = 0;
            info.cachedPose = nullptr;
        }
        DeformSkinnedMesh(info);
        EXPECT_EQ(withBones ? Vector3f(0, 21, 2) : Vector3f(0, 1, 2), skin.destination[1].position) << withBones;
        EXPECT_EQ(withBones ? Vector3f(11, 0, 0) : Vector3f(1, 0, 0), skin.destination[0].position) << withBones;
        EXPECT_EQ(Vector3f(0, 1, 0), skin.source[1].position) << "the source stays as it was";
    }
}

TEST(Skinning, APositionsOnlyBlendShapedSkinStaysInsideItsVertices)
{
    // Twelve-byte vertices: the vector kernels load four floats a position, so the blended copy's
    // last vertex reaches into the spare bytes after it (an overrun shows under the sanitizer).
    const int count = 3;
    const Vector3f deltas[count] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 4}};
    const BlendShapeData shapes = OneFrameSmile(deltas, count);
    const float weight = 50.0f;
    const int32_t one[count] = {0, 0, 0};
    const BoneInfluence2 two[count] = {{{1, 0}, {0, 0}}, {{1, 0}, {0, 0}}, {{1, 0}, {0, 0}}};
    const BoneInfluence four[count] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    const struct
    {
        int bonesPerVertex;
        const void* influences;
    } rows[] = {{1, one}, {2, two}, {4, four}};
    for (const auto& row : rows)
    {
        // Exactly sized heap blocks, so that a read or write past either shows.
        std::vector<Vector3f> source = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        std::vector<Vector3f> destination(count);
        Matrix4x4f pose = SkinTranslation(10, 20, 30);
        SkinMeshInfo info;
        info.bonesPerVertex = row.bonesPerVertex;
        info.boneInfluences = row.influences;
        info.boneCount = 1;
        info.cachedPose = &pose;
        info.inVertices = source.data();
        info.outVertices = destination.data();
        info.inStride = info.outStride = sizeof(Vector3f);
        info.vertexCount = count;
        info.blendshapes = &shapes;
        info.blendshapeWeights = &weight;
        info.blendshapeCount = 1;
        DeformSkinnedMesh(info);
        const Vector3f expected[count] = {{11, 20, 30}, {10, 21, 30}, {10, 20, 33}};
        for (int v = 0; v < count; ++v)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(expected[v][a], destination[(size_t)v][a], 1e-5f) << row.bonesPerVertex << " bones, vertex " << v;
    }
}

TEST(Skinning, TheJobWritesIntoTheMappedBufferAndFreesItsRecord)
{
    TwoVertexSkin skin;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(2, 0, false);
    info->cachedPose[0] = skin.poses[0];
    info->cachedPose[1] = skin.poses[1];
    Matrix4x4f* poses = info->cachedPose;
    skin.Fill(*info);
    info->cachedPose = poses;
    PositionNormal mapped[2] = {};
    info->header.vertexData = mapped;
    DeformSkinnedMeshJob(&info->header);
    EXPECT_EQ(Vector3f(11, 0, 0), mapped[0].position);
    EXPECT_EQ(Vector3f(0, 0, 0), skin.destination[0].position) << "the record's own destination is replaced";
}

TEST(Skinning, SurfaceAreaOfTransformedTriangles)
{
    std::vector<Vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2};
    EXPECT_FLOAT_EQ(0.5f, CalculateSurfaceArea(Matrix4x4f::identity, indices, vertices));
    Matrix4x4f twice = Matrix4x4f::identity;
    twice.m_Data[0] = twice.m_Data[5] = 2.0f;
    EXPECT_FLOAT_EQ(2.0f, CalculateSurfaceArea(twice, indices, vertices));
    EXPECT_EQ(Vector3f(2, 0, 0), vertices[1]) << "the vertices are moved in place";
    const std::vector<uint32_t> outside = {0, 1, 7};
    EXPECT_FLOAT_EQ(0.0f, CalculateSurfaceArea(Matrix4x4f::identity, outside, vertices));
}

TEST(Skinning, TheVectorPathTakesVerticesWiderThanItsScratch)
{
    // 64-byte vertices with the tangent at 44: the last vertex cannot go through the 48-byte scratch.
    const int stride = 64, count = 3;
    std::vector<uint8_t> source(stride * count), vector(stride * count, 0xCD), scalar(stride * count, 0xCD);
    for (int v = 0; v < count; ++v)
    {
        const float f[16] = {(float)v, 1, 2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0};
        std::memcpy(&source[v * stride], f, sizeof(f));
    }
    const int32_t bones[count] = {0, 1, 0};
    Matrix4x4f poses[2] = {SkinTranslation(1, 2, 3), SkinTranslation(0, 0, 9)};
    poses[1].m_Data[0] = 2.0f;
    SkinMeshInfo info;
    info.bonesPerVertex = 1;
    info.boneInfluences = bones;
    info.boneCount = 2;
    info.inVertices = source.data();
    info.inStride = info.outStride = stride;
    info.normalOffset = 16;
    info.tangentOffset = 44;
    info.skinNormals = info.skinTangents = true;
    info.vertexCount = count;
    info.cachedPose = poses;
    info.outVertices = vector.data();
    SkinMeshMathLib(info);
    info.outVertices = scalar.data();
    SkinMesh(info);
    for (int v = 0; v < count; ++v)
        for (int offset : {0, 16, 44})
        {
            float a[3], b[3];
            std::memcpy(a, &vector[v * stride + offset], 12);
            std::memcpy(b, &scalar[v * stride + offset], 12);
            EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "vertex " << v << " at " << offset;
        }
    EXPECT_EQ(0xCD, vector[stride * count - 1]) << "the tangent's w is the last byte written";
}

// The fixed-stride kernels take one and two bones in runs of vertices and finish the last one or two
// alone: every short count, for each bone count and channel set, matches the scalar path and leaves
// the bytes after the last vertex alone.
TEST(Skinning, ShortRunsOfTheFixedStrideKernelsMatchTheScalarPathAndStopAtTheLastVertex)
{
    Matrix4x4f poses[3] = {SkinTranslation(1, 2, 3), SkinTranslation(-4, 0, 5), SkinTranslation(0, 7, 0)};
    poses[1].m_Data[0] = 0.5f;
    poses[1].m_Data[1] = 0.8f;
    poses[2].m_Data[5] = -1.5f;
    poses[2].m_Data[9] = 0.3f;
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
            for (int count = 1; count <= 6; ++count)
            {
                SCOPED_TRACE(testing::Message() << bones << " bones, channel set " << set << ", " << count << " vertices");
                PackedSkinCase c(bones, set, count, 0.25f, 11, -1.0f);
                for (int v = 0; v < count; ++v)
                {
                    c.one.push_back(v % 3);
                    c.two.push_back(BoneInfluence2{{0.7f, 0.3f}, {v % 3, (v + 1) % 3}});
                    c.four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 3, (v + 1) % 3, (v + 2) % 3, 0}});
                }
                std::vector<uint8_t> fast(c.bytes + 32, 0xCD), scalar(c.bytes + 32, 0xCD);
                SkinMeshInfo info = c.Info(poses, 3, fast.data());
                ASSERT_TRUE(SkinMeshOptimizedMobile(info));
                info.outVertices = scalar.data();
                SkinMesh(info);
                ExpectSkinnedAsTheScalarPath(fast, scalar, c.bytes);
            }
}

// Poses off a 64-byte boundary (a caller's own array) are skinned from an aligned copy once the mesh
// has more vertices than bones: every bone, the last one included, still gives the scalar path's
// result, and the caller's poses are left as they were.
TEST(Skinning, PosesOffACacheLineBoundarySkinAsTheScalarPath)
{
    alignas(64) float storage[16 * 5 + 4];
    float* const poseFloats = storage + 4; // 16 bytes past a 64-byte boundary
    Matrix4x4f poses[5] = {SkinTranslation(1, 2, 3), SkinTranslation(-4, 0, 5), SkinTranslation(0, 7, 0), SkinTranslation(2, -3, 1),
                           SkinTranslation(-1, -1, 9)};
    poses[1].m_Data[0] = 0.5f;
    poses[2].m_Data[5] = -1.5f;
    poses[3].m_Data[9] = 0.3f;
    poses[4].m_Data[2] = 0.7f;
    std::memcpy(poseFloats, poses, sizeof(poses));
    const Matrix4x4f* callerPoses = reinterpret_cast<const Matrix4x4f*>(poseFloats);
    const int count = 41;
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
        {
            SCOPED_TRACE(testing::Message() << bones << " bones, channel set " << set);
            PackedSkinCase c(bones, set, count, 0.25f, 13, -1.5f);
            for (int v = 0; v < count; ++v)
            {
                c.one.push_back(4 - v % 5);
                c.two.push_back(BoneInfluence2{{0.6f, 0.4f}, {4 - v % 5, v % 5}});
                c.four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {4 - v % 5, v % 5, (v + 2) % 5, 4}});
            }
            std::vector<uint8_t> fast(c.bytes, 0xCD), scalar(c.bytes, 0xCD);
            SkinMeshInfo info = c.Info(callerPoses, 5, fast.data());
            ASSERT_TRUE(SkinMeshOptimizedMobile(info));
            info.outVertices = scalar.data();
            SkinMesh(info);
            ExpectSkinnedAsTheScalarPath(fast, scalar, c.bytes);
            EXPECT_EQ(0, std::memcmp(poseFloats, poses, sizeof(poses)));
        }
}

// The fixed-stride kernels: counts that cover whole blocks of four and every tail, against the scalar
// path, nothing written past the last vertex.
TEST(SkinFixedStrideKernels, MatchTheScalarPathAndStopAtTheLastVertex)
{
    Matrix4x4f poses[3] = {SkinTranslation(1, 2, 3), SkinTranslation(-4, 0, 5), SkinTranslation(0, 7, 0)};
    poses[1].m_Data[0] = 0.5f;
    poses[1].m_Data[1] = 0.8f;
    poses[2].m_Data[5] = -1.5f;
    poses[2].m_Data[9] = 0.3f;
    poses[2].m_Data[3] = 0.25f; // a bottom row that is not (0, 0, 0, 1) leaves the tangent's w alone
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
            for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 13})
            {
                SCOPED_TRACE(testing::Message() << bones << " bones, channel set " << set << ", " << count << " vertices");
                PackedSkinCase c(bones, set, count, 0.25f, 11, -1.0f);
                for (int v = 0; v < count; ++v)
                {
                    c.one.push_back((v * 2) % 3);
                    c.two.push_back(BoneInfluence2{{0.7f, 0.3f}, {v % 3, (v + 1) % 3}});
                    c.four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {v % 3, (v + 1) % 3, (v + 2) % 3, 0}});
                }
                std::vector<uint8_t> fast(c.bytes + 64, 0xCD), scalar(c.bytes + 64, 0xCD);
                const SkinVerticesKernel kernel = GetSkinVerticesKernelNEON(bones, set);
                ASSERT_NE(nullptr, kernel);
                kernel(poses[0].m_Data, c.source.data(), c.source.data() + c.bytes, c.Influences(), fast.data());
                SkinMeshInfo info = c.Info(poses, 3, scalar.data());
                SkinMesh(info);
                ExpectSkinnedAsTheScalarPath(fast, scalar, c.bytes);
            }
}

// The fixed-stride kernels walk the packed 12, 24 or 40-byte vertex up to the source end. A record
// with another stride (a wider vertex, or different source and destination strides) or other offsets
// goes to the vector path: skinned at its own stride, as many vertices as it has influences, nothing
// written past the destination.
TEST(Skinning, TheFixedStridePathRefusesOtherLayouts)
{
    struct Row
    {
        int set, inStride, outStride, normalOffset, tangentOffset;
    } rows[] = {{2, 48, 48, 12, 24}, {2, 44, 44, 16, 28}, {1, 28, 28, 12, 0}, {1, 32, 32, 16, 0}, {0, 16, 16, 0, 0}, {2, 48, 40, 12, 24}};
    Matrix4x4f poses[2] = {SkinTranslation(1, 2, 3), SkinTranslation(0, 0, 9)};
    poses[1].m_Data[0] = 2.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "set " << row.set << ", strides " << row.inStride << "/" << row.outStride);
        const int count = 6;
        std::vector<uint8_t> source((size_t)row.inStride * count + 16);
        for (size_t i = 0; i + 4 <= source.size(); i += 4)
        {
            const float f = 0.5f * (float)(i / 4 % 7) - 1.0f;
            std::memcpy(&source[i], &f, 4);
        }
        // One influence a vertex, then records a kernel overrunning them would read.
        std::vector<int32_t> bones = {0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1};
        const size_t outBytes = (size_t)row.outStride * count;
        std::vector<uint8_t> skinned(outBytes + 64, 0xCD), scalar(outBytes + 64, 0xCD);
        SkinMeshInfo info;
        info.bonesPerVertex = 1;
        info.boneInfluences = bones.data();
        info.boneCount = 2;
        info.inVertices = source.data();
        info.inStride = row.inStride;
        info.outStride = row.outStride;
        info.normalOffset = row.normalOffset;
        info.tangentOffset = row.tangentOffset;
        info.skinNormals = row.set >= 1;
        info.skinTangents = row.set == 2;
        info.vertexCount = count;
        info.cachedPose = poses;
        info.outVertices = skinned.data();
        EXPECT_FALSE(SkinMeshOptimizedMobile(info));
        DeformSkinnedMesh(info);
        info.outVertices = scalar.data();
        SkinMesh(info);
        for (int v = 0; v < count; ++v)
            for (int offset : {0, row.normalOffset, row.tangentOffset})
            {
                if ((offset == row.normalOffset && row.set < 1) || (offset == row.tangentOffset && row.set < 2))
                    continue;
                float a[3], b[3];
                std::memcpy(a, &skinned[(size_t)v * row.outStride + offset], 12);
                std::memcpy(b, &scalar[(size_t)v * row.outStride + offset], 12);
                EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "vertex " << v << " at " << offset;
            }
        for (size_t i = outBytes; i < skinned.size(); ++i)
            ASSERT_EQ(0xCD, skinned[i]) << "byte " << i << " past the destination";
    }
}
