/*
 * Supplies the function table used when a primitive object is created. Setting the mesh is
 * forwarded to the meshes' own table, while the default material is set here.
 */
#include "Runtime/Meshes/Renderers/MeshRendererPrimitives.h"

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Meshes/MeshPrimitives.h"
#include "Runtime/Shaders/Materials/Material.h"

namespace
{
void SetDefaultPrimitiveMaterial(Ostra::Component& component)
{
    // The class check makes the cast below valid; a component that is no renderer is left
    // unchanged.
    if (!component.IsDerivedFrom(Renderer::GetClassIDStatic()))
        return;
    Renderer& renderer = static_cast<Renderer&>(component);
    // Slot 0 has to exist before it is written; further slots keep their materials.
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Material>(Material::GetDefaultDiffuseMaterial()), 0);
}

void SetBuiltinPrimitiveMesh(Ostra::Component& meshFilter, const char* resourceName)
{
    if (const PrimitiveFunctions* meshes = GetMeshPrimitiveFunctions())
        if (meshes->setBuiltinMesh != nullptr)
            meshes->setBuiltinMesh(meshFilter, resourceName);
}

// The capsule height belongs to physics, which is not in the player yet.
const PrimitiveFunctions kFunctions = {&SetBuiltinPrimitiveMesh, nullptr, &SetDefaultPrimitiveMaterial};
} // namespace

const PrimitiveFunctions* GetMeshRendererPrimitiveFunctions()
{
    return &kFunctions;
}
