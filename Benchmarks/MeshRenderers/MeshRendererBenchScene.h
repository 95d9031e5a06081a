#pragma once
// What the mesh-renderer frame benchmarks build their scenes on: the one device of the process, stored
// programs, materials, meshes, game objects and active mesh renderers.
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Benchmarks/GLESFrameBenchmarkSupport.h"

namespace benchscene
{
// One surfaceless 1280x720 device with the classes the mesh-renderer and projector scenes need;
// made once, shared by every benchmark of the process.
inline GfxDeviceGLES* FrameBenchDevice()
{
    static GfxDeviceGLES* s_Device = nullptr;
    static bool s_Tried = false;
    if (s_Tried)
        return s_Device;
    s_Tried = true;
    s_Device = benchgles::CreateFrameBenchDevice(
        {&RegisterClass_GameObject, &RegisterClass_Component, &RegisterClass_Transform, &RegisterClass_Behaviour,
         &RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_GraphicsSettings, &RegisterClass_Texture,
         &RegisterClass_RenderTexture, &RegisterClass_Camera, &RegisterClass_Renderer, &RegisterClass_LODGroup,
         &RegisterClass_TextAsset, &RegisterClass_Shader, &RegisterClass_Material, &RegisterClass_CGProgram, &RegisterClass_Mesh,
         &RegisterClass_MeshFilter, &RegisterClass_MeshRenderer, &RegisterClass_Light, &RegisterClass_Projector});
    return s_Device;
}

// One program's two stages as the stored blob keeps them.
inline std::string GlslProgram(const char* vertex, const char* fragment)
{
    return std::string("#ifdef VERTEX\n") + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
}

inline Material* MakeBenchMaterial(Shader* shader)
{
    Material* material = static_cast<Material*>(ProduceObjectOfType<Material>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(material);
    material->Reset();
    material->SetShader(shader);
    material->AwakeFromLoad(4);
    return material;
}

inline Mesh* MakeBenchMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->AwakeFromLoad(4);
    return mesh;
}

// A game object with its transform at `position` in `layer`, not yet active.
inline GameObject* MakeBenchObject(const Vector3f& position, int layer)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    go->SetLayer((uint32_t)layer);
    Transform* t = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *t);
    t->Reset();
    t->AwakeFromLoad(1);
    t->SetPosition(position);
    return go;
}

// An active mesh renderer of `mesh` with one material at `position`; its world matrix goes to `worlds`.
inline void MakeBenchMeshRenderer(const Vector3f& position, int layer, Mesh* mesh, Material* material, std::vector<Matrix4x4f>& worlds)
{
    GameObject* go = MakeBenchObject(position, layer);
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(kClassID_MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *filter);
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(Object::Produce(kClassID_MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject::AddComponentInternal(*go, *renderer);
    go->Activate();
    renderer->AwakeFromLoad(0);
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    Matrix4x4f world;
    world.SetTranslate(position);
    worlds.push_back(world);
}
} // namespace benchscene
