#pragma once
// The canvas suites' set-up: a recording device, the mesh class (meshes give the elements their
// geometry, and any loaded object passes the material lookup, so meshes also stand for materials)
// and makers of instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasGeometry.h"

namespace UITest
{
// A mesh with its instance ID; the caller destroys it.
inline Mesh* ProduceMesh()
{
    Mesh* mesh = (Mesh*)ProduceObjectOfType<Mesh>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(mesh);
    return mesh;
}

// An element's instruction over the mesh's sub-meshes, with one material per sub-mesh, its canvas
// box the mesh's bounds under the transform.
inline UI::UIInstruction MakeMeshInstruction(Mesh& mesh, const std::vector<int>& materials, const Matrix4x4f& toCanvas)
{
    UI::UIInstruction instruction;
    SharedMeshData* data = mesh.AcquireSharedMeshData();
    instruction.SetMeshData(data);
    data->Release(kMemVertexData);
    const size_t subMeshes = data->m_SubMeshes.size();
    instruction.materialCount = (uint32_t)std::min(subMeshes, materials.size());
    for (size_t i = 0; i < materials.size() && i < UI::kMaxUISubMeshes; ++i)
        instruction.materials[i] = materials[i];
    for (size_t i = 0; i < subMeshes && i < UI::kMaxUISubMeshes; ++i)
        instruction.subMeshes[i] = data->m_SubMeshes[i];
    instruction.SetBounds(MinMaxAABB(mesh.GetBounds()), toCanvas);
    return instruction;
}

class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        Object::StaticInitialize();
        Mesh::RegisterClass();
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
        Object::StaticDestroy();
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    Mesh& NewMesh()
    {
        m_Meshes.push_back(ProduceMesh());
        return *m_Meshes.back();
    }
    // A loaded object's instance ID, for an element's material.
    int NewMaterialID() { return NewMesh().GetInstanceID(); }

    // An axis-aligned quad (x0, y0)-(x1, y1) in the z = 0 plane, positions only unless asked.
    Mesh& NewQuad(float x0, float y0, float x1, float y1)
    {
        Mesh& mesh = NewMesh();
        const Vector3f positions[4] = {Vector3f(x0, y0, 0), Vector3f(x0, y1, 0), Vector3f(x1, y1, 0), Vector3f(x1, y0, 0)};
        mesh.SetVertices(positions, 4);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    static UI::UIInstruction MakeInstruction(Mesh& mesh, const std::vector<int>& materials,
                                             const Matrix4x4f& toCanvas = Matrix4x4f::identity)
    {
        return MakeMeshInstruction(mesh, materials, toCanvas);
    }

    RecordingGfxDevice* m_Device = nullptr;
    std::vector<Mesh*> m_Meshes;
};

// Releases the instructions' mesh references at the end of a case.
struct InstructionList
{
    std::vector<UI::UIInstruction> items;
    ~InstructionList()
    {
        for (UI::UIInstruction& instruction : items)
            instruction.SetMeshData(nullptr);
    }
};
} // namespace UITest
