#pragma once
// The component that names the mesh a game object shows.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class MeshFilter : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Ostra::Component, kClassID_MeshFilter, false, false)

public:
    MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    ~MeshFilter() override { ThreadedCleanup(); }
    void ThreadedCleanup() {}

    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // This filter's own copy of its mesh, made on the first request and shown from then on.
    Mesh* GetInstantiatedMesh();
    void SetInstantiatedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh ? mesh->GetInstanceID() : 0)); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Mesh> m_Mesh;
};

void RegisterClass_MeshFilter();
