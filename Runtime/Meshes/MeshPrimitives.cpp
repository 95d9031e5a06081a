#include "Runtime/Meshes/MeshPrimitives.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"

namespace
{
void SetBuiltinPrimitiveMesh(Ostra::Component& meshFilter, const char* resourceName)
{
    // Before graphics start-up fills the table there is no built-in mesh to give.
    if (!BuiltinResourceManager::AreResourcesInitialized() || !meshFilter.IsDerivedFrom(MeshFilter::GetClassIDStatic()))
        return;
    Mesh* mesh = GetBuiltinResourceManager().GetResource<Mesh>(resourceName);
    if (mesh != nullptr)
        static_cast<MeshFilter&>(meshFilter).SetSharedMesh(PPtr<Mesh>(mesh));
}

const PrimitiveFunctions kMeshPrimitiveFunctions = {&SetBuiltinPrimitiveMesh, nullptr, nullptr};
} // namespace

const PrimitiveFunctions* GetMeshPrimitiveFunctions()
{
    return &kMeshPrimitiveFunctions;
}
