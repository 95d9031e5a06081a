#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

namespace
{
// The pivot's node carries this meta flag in the type tree.
const TransferMetaFlags kPivotMetaFlag = (TransferMetaFlags)0x200000;

ParticleSystem* SystemOf(const Ostra::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererTypeParticleSystem, label, mode)
{
    std::memset(&m_Data, 0, sizeof(m_Data));
    Reset();
    SetCastShadows(kShadowCastingOff);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() {}

void ParticleSystemRenderer::InitializeClass() {}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_Data.renderMode = kParticleRenderBillboard;
    m_Data.sortMode = kParticleSortNone;
    m_Data.minParticleSize = 0.0f;
    m_Data.maxParticleSize = 0.5f;
    m_Data.cameraVelocityScale = 0.0f;
    m_Data.velocityScale = 0.0f;
    m_Data.lengthScale = 2.0f;
    m_Data.sortingFudge = 0.0f;
    m_Data.normalDirection = 1.0f;
    m_Data.renderAlignment = kParticleAlignView;
    m_Data.pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_Data.maxMeshExtent = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        m_Data.cachedMeshes[i] = nullptr;
        m_Mesh[i] = PPtr<Mesh>();
    }
    m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN sizes take the lower bounds.
    if (!(m_Data.minParticleSize >= 0.0f))
        m_Data.minParticleSize = 0.0f;
    if (!(m_Data.maxParticleSize >= m_Data.minParticleSize))
        m_Data.maxParticleSize = m_Data.minParticleSize;
    if (!(m_Data.normalDirection >= 0.0f))
        m_Data.normalDirection = 0.0f;
    m_Data.normalDirection = std::min(m_Data.normalDirection, 1.0f);
}

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void ParticleSystemRenderer::Update(const AABB& worldBounds)
{
    m_Bounds = worldBounds;
    UpdateManagerState(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    // The stored world bounds carried into the transform's space.
    AABB local;
    TransformAABB(m_Bounds, GetWorldToLocalMatrix(), local);
    m_RendererData.transformInfo.localAABB = local;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    if (IsTransformDirty())
    {
        if (Transform* transform = GetTransformPtr())
        {
            info.transformType = transform->GetTransformType();
            info.worldMatrix = transform->GetLocalToWorldMatrix();
        }
    }
    if (IsBoundsDirty())
        UpdateLocalAABB();
    info.worldAABB = m_Bounds;
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (SystemOf(*this) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameInvisible();
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data.renderMode, "m_RenderMode");
    transfer.Transfer(m_Data.sortMode, "m_SortMode");
    transfer.Transfer(m_Data.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_Data.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Data.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Data.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Data.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Data.sortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Data.normalDirection, "m_NormalDirection");
    transfer.Transfer(m_Data.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Data.pivot, "m_Pivot", kPivotMetaFlag);
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

void RegisterClass_ParticleSystemRenderer()
{
    RegisterInitializeClassCallback(ParticleSystemRenderer::GetClassIDStatic(), &ParticleSystemRenderer::RegisterClass,
                                    &ParticleSystemRenderer::InitializeClass, nullptr, nullptr);
}
