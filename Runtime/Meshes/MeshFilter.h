#pragma once
// The component that names the mesh a game object shows.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// How a filter reaches the mesh renderer of its game object; the mesh renderers sit above the meshes
// and install these when their class is set up. Without them the filter only keeps its reference.
struct MeshFilterRendererFunctions
{
    PPtr<Mesh> (*getSharedMesh)(Ostra::Component& renderer);
    void (*setSharedMesh)(Ostra::Component& renderer, PPtr<Mesh> mesh);
};
void SetMeshFilterRendererFunctions(const MeshFilterRendererFunctions* functions);
const MeshFilterRendererFunctions* GetMeshFilterRendererFunctions();

class MeshFilter : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Ostra::Component, kClassID_MeshFilter, false, false)

public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    ~MeshFilter() override { ThreadedCleanup(); }
    void ThreadedCleanup() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Stores the reference and gives it to the game object's mesh renderer.
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // This filter's own copy of its mesh, made on the first request and shown from then on.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0)); }
    // Brings the game object's mesh renderer to this filter's mesh when it shows another.
    void AssignMeshToRenderer();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Mesh;
};

void RegisterClass_MeshFilter();
