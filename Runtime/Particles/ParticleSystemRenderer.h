#pragma once
// The component that draws the particle system on its game object: the stored render settings,
// up to four meshes for mesh particles, and the world bounds the particle system hands it. It
// takes part in culling with those bounds and forwards its visibility to the system; it writes no
// render node yet.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Mesh;

enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

enum ParticleSystemSortMode
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestOnTop = 2,
    kParticleSortYoungestOnTop = 3
};

enum ParticleSystemRenderSpace
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2
};

// The settings block geometry is built from (copied by value).
struct ParticleSystemRendererData
{
    uint16_t renderMode;
    uint16_t sortMode;
    float minParticleSize;
    float maxParticleSize;
    float cameraVelocityScale;
    float velocityScale;
    float lengthScale;
    float sortingFudge;
    float normalDirection;
    int32_t renderAlignment;
    Vector3f pivot;
    float maxMeshExtent;
    Mesh* cachedMeshes[4];
};

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, kClassID_ParticleSystemRenderer, false, true)

public:
    ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void UpdateRenderer() override;
    // Nothing is drawn until the particle geometry lands.
    int AddAsRenderNode(RenderNodeQueue&, const DeprecatedSourceData&) override { return -1; }

    // The particles' world bounds, from the particle system; queues the transform refresh.
    void Update(const AABB& worldBounds);
    const AABB& GetBounds() const { return m_Bounds; }
    float GetSortingFudge() const { return m_Data.sortingFudge; }

    const ParticleSystemRendererData& GetData() const { return m_Data; }
    ParticleSystemRenderMode GetRenderMode() const { return (ParticleSystemRenderMode)m_Data.renderMode; }
    void SetRenderMode(ParticleSystemRenderMode mode) { m_Data.renderMode = (uint16_t)mode; }
    void SetMinParticleSize(float value) { m_Data.minParticleSize = value; }
    void SetMaxParticleSize(float value) { m_Data.maxParticleSize = value; }
    void SetNormalDirection(float value) { m_Data.normalDirection = value; }
    Vector3f GetPivot() const { return m_Data.pivot; }
    void SetPivot(const Vector3f& pivot) { m_Data.pivot = pivot; }
    PPtr<Mesh> GetMesh(int slot) const { return m_Mesh[slot & 3]; }
    void SetMesh(int slot, PPtr<Mesh> mesh) { m_Mesh[slot & 3] = mesh; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ParticleSystemRendererData m_Data;
    PPtr<Mesh> m_Mesh[4];
    AABB m_Bounds;
};

void RegisterClass_ParticleSystemRenderer();
