#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
const TransferMetaFlags kMeshReferenceFlags = (TransferMetaFlags)2048;
const MeshFilterRendererFunctions* gRendererFunctions = nullptr;

// The game object's component of exactly the mesh renderer class, when the functions to reach it exist.
Ostra::Component* FindMeshRenderer(const MeshFilter& filter)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    if (gameObject == nullptr || gRendererFunctions == nullptr)
        return nullptr;
    return gameObject->QueryComponentExactTypeImplementation(kClassID_MeshRenderer);
}

// A component added to the game object may be the renderer the mesh is meant for.
void MeshFilterDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
} // namespace

void SetMeshFilterRendererFunctions(const MeshFilterRendererFunctions* functions)
{
    gRendererFunctions = functions;
}

const MeshFilterRendererFunctions* GetMeshFilterRendererFunctions()
{
    return gRendererFunctions;
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    // The component's Transfer template lives in its .cpp: reach it through its redirect.
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (Ostra::Component* renderer = FindMeshRenderer(*this))
        gRendererFunctions->setSharedMesh(*renderer, mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Ostra::Component* renderer = FindMeshRenderer(*this);
    if (renderer != nullptr && !(gRendererFunctions->getSharedMesh(*renderer) == m_Mesh))
        gRendererFunctions->setSharedMesh(*renderer, m_Mesh);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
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
    GameObject::RegisterMessageHandler(MeshFilter::GetClassIDStatic(), kDidAddComponent, &MeshFilterDidAddComponent, 2);
}
} // namespace

void RegisterClass_MeshFilter()
{
    RegisterInitializeClassCallback(MeshFilter::GetClassIDStatic(), &MeshFilter::RegisterClass,
                                    &InitializeMeshFilterClass, nullptr, nullptr);
}
