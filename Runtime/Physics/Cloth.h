#pragma once
// Turns the mesh of the skinned mesh renderer on the same game object into a simulated cloth: a kit
// cloth in the physics manager's clothing scene, held to the skinned pose by one motion constraint
// (a sphere the particle may not leave) and one separation constraint (a sphere behind the surface
// it may not enter) per particle, pushed by sphere and capsule colliders. Each rendered frame the
// renderer hands over its skinned buffers, the clothing scene steps, and the simulated positions and
// their normals go back into those buffers.
#include <vector>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Mesh;
class SkinnedMeshRenderer;
class SphereCollider;
class CapsuleCollider;
class Transform;
namespace physx
{
class PxCloth;
class PxScene;
} // namespace physx

namespace Ostra
{
class Cloth : public Behaviour
{
    DECLARE_OBJECT_CLASS(Cloth, Behaviour, 183, false, true)

public:
    struct ClothConstrainCoefficients
    {
        static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
        float maxDistance;             // 0 or less fixes the particle to the skin
        float collisionSphereDistance; // how far it may go behind the skinned surface
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    typedef std::pair<PPtr<SphereCollider>, PPtr<SphereCollider> > SpherePair;

    Cloth(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cloth() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Create();
    void Cleanup();
    void ResetConfiguration();
    void ApplyConfiguration();
    void SetEnabledFading(bool enabled, float time);
    void SetSuspended(bool suspended);
    void ClearTransformMotion();

    // Settings: each is stored and, with an actor, passed on at once.
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseTethers(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetCollisionMassScale(float value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseContinuousCollision(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetUseVirtualParticles(bool value);
    float GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSolverFrequency(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value);

    const dynamic_array<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }
    // The stored list itself, for writers of scenes (its size becomes the particle count at creation).
    dynamic_array<ClothConstrainCoefficients>& GetStoredCoefficients() { return m_Coefficients; }
    // One entry per current coefficient is read.
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    std::vector<PPtr<CapsuleCollider> >& GetCapsuleColliders() { return m_CapsuleColliders; }
    std::vector<SpherePair>& GetSphereColliders() { return m_SphereColliders; }
    void SetupColliders();
    void UpdateColliders();

    // The renderer's skinned buffers of this frame (one strided entry per mesh vertex, in the root
    // bone's frame); the tangents are not used.
    void SetUpSkinnedBuffers(void* positions, void* normals, void* tangents, unsigned stride);
    void ReadBackSkinnedBuffers();
    void UpdateNormals();

    physx::PxCloth* GetClothActor() const { return m_Cloth; }
    const AABB& GetBounds() const { return m_Bounds; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    float GetCurrentFade() const { return m_FadeCurrent; }

private:
    SkinnedMeshRenderer* GetRenderer() const;
    Transform* GetRootBone() const;
    void SetVirtualParticles();

    BehaviourListNode m_LateUpdateNode;
    float m_StretchingStiffness;
    float m_BendingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    float m_SolverFrequency;
    float m_SleepThreshold;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    std::vector<PPtr<CapsuleCollider> > m_CapsuleColliders;
    std::vector<SpherePair> m_SphereColliders;

    physx::PxCloth* m_Cloth;
    physx::PxScene* m_Scene;
    PPtr<Mesh> m_Mesh;
    uint32_t m_ParticleCount;
    uint32_t m_VertexCount;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Triangles;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;
    std::vector<PPtr<SphereCollider> > m_UniqueSpheres;
    std::vector<PPtr<CapsuleCollider> > m_SetupCapsules; // those the capsules were made of
    std::vector<std::pair<uint32_t, uint32_t> > m_Capsules;
    std::vector<float> m_CollisionSpheres; // x, y, z, radius each
    AABB m_Bounds;
    uint8_t* m_SkinnedPositions;
    uint8_t* m_SkinnedNormals;
    unsigned m_SkinnedStride;
    float m_FadeCurrent, m_FadeTarget, m_FadeTime;
    int32_t m_SuspendCount;
    bool m_PutToSleep;
    bool m_WakeRequested;
    bool m_ResetParticles;
    bool m_HasFixedParticles;
    Vector3f m_LastRootPosition;
};
} // namespace Ostra

void RegisterClass_Cloth();
