#pragma once
// A skinned renderer's scene for the skinning suites: a mesh of position-and-normal vertices with one
// influence row each, two bone game objects, bind poses that undo the bones' rest places, and the
// blend the kernels compute, worked out here from the same matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/MatrixKernels.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace SkinnedMeshTestSupport
{
struct Influence
{
    float weight[4];
    int index[4];
};

// One row a vertex: a bone alone, two bones, four bones with weights that do not add up to one,
// and the second bone's rows in both orders.
const Influence kInfluenceRows[] = {
    {{1, 0, 0, 0}, {0, 0, 0, 0}},
    {{1, 0, 0, 0}, {1, 0, 0, 0}},
    {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
    {{0.75f, 0.25f, 0, 0}, {1, 0, 0, 0}},
    {{0.4f, 0.3f, 0.2f, 0.1f}, {1, 0, 1, 0}},
    {{0.6f, 0.2f, 0.1f, 0.05f}, {0, 1, 1, 0}},
};
const int kRowCount = (int)(sizeof(kInfluenceRows) / sizeof(kInfluenceRows[0]));

inline Vector3f RowPosition(int row)
{
    return Vector3f(0.1f * (float)row, 0.5f + 0.25f * (float)row, 0.05f * (float)row);
}

// The weights the kernels of a bone count read: one bone takes index 0 fully, two bones rescale the
// first two weights to one, four take the row as it is.
inline void EffectiveWeights(const Influence& in, int bonesPerVertex, float out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = 0.0f;
    if (bonesPerVertex == 1)
        out[0] = 1.0f;
    else if (bonesPerVertex == 2)
    {
        const float sum = in.weight[0] + in.weight[1];
        out[0] = in.weight[0] / sum;
        out[1] = in.weight[1] / sum;
    }
    else
        for (int k = 0; k < 4; ++k)
            out[k] = in.weight[k];
}

struct SkinnedScene
{
    Mesh* mesh = nullptr;
    GameObject* owner = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
    Transform* bones[2] = {nullptr, nullptr};
    Matrix4x4f bindposes[2];

    // Skin matrices as the renderer computes them: root (no scale) inverse, bone world, bind pose.
    Matrix4x4f SkinMatrix(int bone) const
    {
        Transform& root = renderer->GetActualRootBone();
        Matrix4x4f m;
        MultiplyMatrices4x4(root.GetWorldToLocalMatrixNoScale().GetPtr(), bones[bone]->GetLocalToWorldMatrix().GetPtr(), m.GetPtr());
        MultiplyMatrices4x4(m.GetPtr(), bindposes[bone].GetPtr(), m.GetPtr());
        return m;
    }
    void Expected(int row, int bonesPerVertex, const Vector3f& position, const Vector3f& normal, Vector3f& outPosition,
                  Vector3f& outNormal) const
    {
        float w[4];
        EffectiveWeights(kInfluenceRows[row], bonesPerVertex, w);
        outPosition = Vector3f(0, 0, 0);
        outNormal = Vector3f(0, 0, 0);
        for (int k = 0; k < 4; ++k)
        {
            if (w[k] == 0.0f)
                continue;
            const Matrix4x4f m = SkinMatrix(kInfluenceRows[row].index[k]);
            outPosition += m.MultiplyPoint3(position) * w[k];
            outNormal += m.MultiplyVector3(normal) * w[k];
        }
    }
};

inline void SetBindposesFromRest(SkinnedScene& scene)
{
    for (int b = 0; b < 2; ++b)
        scene.bindposes[b] = scene.bones[b]->GetWorldToLocalMatrix();
    scene.mesh->SetBindposes(scene.bindposes, 2);
}

// Reads vertex v of a stream of position (and normal) floats.
inline Vector3f ReadVector(const uint8_t* bytes, int stride, int v, int offset)
{
    Vector3f out;
    memcpy(&out, bytes + (size_t)v * (size_t)stride + (size_t)offset, sizeof(out));
    return out;
}

inline void ExpectNear(const Vector3f& expected, const Vector3f& got, float tolerance, const char* what, int row)
{
    EXPECT_NEAR(expected.x, got.x, tolerance) << what << " row " << row;
    EXPECT_NEAR(expected.y, got.y, tolerance) << what << " row " << row;
    EXPECT_NEAR(expected.z, got.z, tolerance) << what << " row " << row;
}

// The mesh of the rows: positions and normals, one triangle list over the vertices.
inline void FillSkinnedMesh(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<BoneInfluence> influences;
    for (int r = 0; r < kRowCount; ++r)
    {
        positions.push_back(RowPosition(r));
        normals.push_back(Vector3f(0.0f, 0.6f, 0.8f));
        BoneInfluence b;
        for (int k = 0; k < 4; ++k)
        {
            b.weight[k] = kInfluenceRows[r].weight[k];
            b.boneIndex[k] = kInfluenceRows[r].index[k];
        }
        influences.push_back(b);
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetNormals(normals.data(), normals.size());
    std::vector<uint16_t> indices;
    for (int r = 0; r + 2 < kRowCount; r += 3)
    {
        indices.push_back((uint16_t)r);
        indices.push_back((uint16_t)(r + 1));
        indices.push_back((uint16_t)(r + 2));
    }
    EXPECT_TRUE(mesh.SetIndices(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles));
    EXPECT_TRUE(mesh.SetBoneWeights(influences.data(), influences.size()));
}

// Bones at their rest places, then bent: bone 1 turns 90 degrees about z at its joint.
inline void BendBones(SkinnedScene& scene)
{
    scene.bones[0]->SetPosition(Vector3f(0.25f, -0.5f, 0.0f));
    scene.bones[1]->SetPositionAndRotation(Vector3f(0.0f, 1.0f, 0.5f), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707963f));
}
} // namespace SkinnedMeshTestSupport
