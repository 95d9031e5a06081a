#pragma once
// The mesh renderer suites' set-up: a recording device as the current device, the object classes a
// game object with a mesh filter and a mesh renderer needs, registered for one test, and small makers
// of meshes and renderers. Every object made is destroyed at the test's end.
#include <gtest/gtest.h>

#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Support/LiveObjects.h"

namespace MeshRendererTestSupport
{
// The classes of a game object with a transform, a mesh filter and a mesh renderer, with materials.
inline void RegisterMeshRendererClasses()
{
    Object::StaticInitialize();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_LODGroup();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    RegisterClass_Mesh();
    RegisterClass_MeshFilter();
    RegisterClass_MeshRenderer();
    RegisterClass_SkinnedMeshRenderer();
    Object::InitializeAllClasses();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
}

// Every object left goes before the class tables.
inline void CleanupMeshRendererClasses()
{
    GetRendererScene().RecalculateDirtyBounds();
    Renderer::UpdateAllRenderersInternal(true);
    TestSupport::DeleteAllLiveObjects();
    Object::CleanupAllClasses();
    Object::StaticDestroy();
}

class MeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_SavedCaps = GetGraphicsCaps();
        // Channels a shader reads that a mesh lacks come from the device's default streams.
        GetGraphicsCaps().defaultStreamChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelColor);
        m_Device = new RecordingGfxDevice();
        SetGfxDevice(m_Device);
        RegisterMeshRendererClasses();
    }
    void TearDown() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroySingleObject(object);
        m_Objects.clear();
        CleanupMeshRendererClasses();
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A mesh of the given positions with one triangle-list sub-mesh of the given indices.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(mesh->GetInstanceID());
        // As a mesh made from code is woken: it gets its internal identifier.
        mesh->AwakeFromLoad(4);
        mesh->SetVertices(positions.data(), positions.size());
        EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kPrimitiveTriangles));
        return *mesh;
    }
    Mesh& NewQuadMesh(float x = 0.0f)
    {
        return NewMesh({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}, {0, 1, 2, 0, 2, 3});
    }

    // An active game object with a transform, a mesh filter when asked, and a mesh renderer.
    GameObject& NewGameObject(bool withFilter)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(*go, *transform);
        transform->Reset();
        transform->AwakeFromLoad(1);
        m_Objects.push_back(go->GetInstanceID());
        m_Objects.push_back(transform->GetInstanceID());
        if (withFilter)
        {
            MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(kClassID_MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
            GameObject::AddComponentInternal(*go, *filter);
            m_Objects.push_back(filter->GetInstanceID());
        }
        go->Activate();
        return *go;
    }
    MeshRenderer& AddRenderer(GameObject& go)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        GameObject::AddComponentInternal(go, *renderer);
        m_Objects.push_back(renderer->GetInstanceID());
        renderer->AwakeFromLoad(0);
        return *renderer;
    }
    MeshRenderer& NewRenderer(Mesh* mesh)
    {
        MeshRenderer& renderer = AddRenderer(NewGameObject(false));
        if (mesh != nullptr)
            renderer.SetSharedMesh(PPtr<Mesh>(mesh));
        return renderer;
    }

    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    std::vector<int> m_Objects;
};
} // namespace MeshRendererTestSupport
