#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
const TransferMetaFlags kMeshReferenceFlags = (TransferMetaFlags)2048;
} // namespace

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    // The component's Transfer template lives in its .cpp: reach it through its redirect.
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    if (PPtr<Mesh>(instance) != m_Mesh)
        SetSharedMesh(PPtr<Mesh>(instance));
    return instance;
}

namespace
{
void InitializeMeshFilterClass()
{
    // Older files name the reference after the level-of-detail mesh it once was.
    RegisterAllowNameConversion(MeshFilter::GetClassStringStatic(), "m_LodMesh", "m_Mesh");
}
} // namespace

void RegisterClass_MeshFilter()
{
    RegisterInitializeClassCallback(MeshFilter::GetClassIDStatic(), &MeshFilter::RegisterClass,
                                    &InitializeMeshFilterClass, nullptr, nullptr);
}
