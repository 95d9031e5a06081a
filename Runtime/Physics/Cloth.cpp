/*
 * Simulates a skinned mesh as cloth in a PhysX scene. Create welds the mesh into particles, builds
 * the fabric and actor from them and adds the actor to the clothing scene; Cleanup undoes this. In
 * a frame, SetUpSkinnedBuffers feeds the skinned pose in as constraints, ReadBackSkinnedBuffers
 * writes the simulated result into the same buffers, and LateUpdate supplies accelerations, fading
 * and wake-ups. Settings live in the component and outlast the actor, so most methods check
 * m_Cloth before passing anything on. m_VertexToParticle links the two index spaces: buffers go by
 * vertex, while coefficients and constraints go by particle.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

namespace
{
// The largest finite float, standing for "no limit" in the coefficients. SetUpSkinnedBuffers
// compares against it exactly, so it must be stored and passed on unscaled.
const float kClothLargest = 3.4028235e38f;
// The cloths' shared generator of random accelerations.
Rand gClothRand(1);

void ClothSettingError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError);
}

// The value within [0, 1], with the setter's error for what lies outside.
float ClothZeroToOne(float value)
{
    // NaN (a damaged record) is below the range too.
    if (value < 0 || std::isnan(value))
    {
        ClothSettingError("value must be greater than or equal to 0");
        return 0;
    }
    if (value > 1)
    {
        ClothSettingError("value must be smaller than or equal to 1");
        return 1;
    }
    return value;
}

// Raises the value to the lowest one allowed, and NaN with it. The message knows only the limits 0
// and 1, so a caller with another limit needs another text.
float ClothAtLeast(float value, float lowest)
{
    if (value < lowest || std::isnan(value))
    {
        ClothSettingError(lowest == 0 ? "value must be greater than or equal to 0" : "value must be greater than or equal to 1");
        return lowest;
    }
    return value;
}

// Stride counts bytes: with stride 24, index 2 is read at byte 48. Copying the bytes, rather than
// casting the pointer, puts no alignment demand on the buffer.
Vector3f ClothReadVector(const uint8_t* base, unsigned stride, uint32_t index)
{
    Vector3f v;
    std::memcpy(&v, base + size_t(index) * stride, sizeof(v));
    return v;
}

void ClothWriteVector(uint8_t* base, unsigned stride, uint32_t index, const Vector3f& v)
{
    std::memcpy(base + size_t(index) * stride, &v, sizeof(v));
}

// Frames per second of the current step, with 0 standing for "no time passes" when the service is
// absent or gives no usable number. LateUpdate relies on this: 0 gives no drag and no fade step,
// and it is tested before dividing.
float ClothInverseDeltaTime()
{
    const PhysicsTimeServices* t = GetPhysicsTimeServices();
    const float inverse = t != nullptr && t->inverseDeltaTime != nullptr ? t->inverseDeltaTime() : 0.0f;
    return std::isfinite(inverse) && inverse > 0 ? inverse : 0.0f;
}
} // namespace

namespace Ostra
{
IMPLEMENT_OBJECT_SERIALIZE(Cloth)

template<class TransferFunction>
void Cloth::ClothConstrainCoefficients::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
}

// m_ResetParticles starts true so that the first set-up places the particles on the skinned pose
// instead of letting them travel there from the mesh's rest positions.
Cloth::Cloth(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_LateUpdateNode(this), m_Cloth(nullptr), m_Scene(nullptr), m_ParticleCount(0), m_VertexCount(0),
      m_SkinnedPositions(nullptr), m_SkinnedNormals(nullptr), m_SkinnedStride(0), m_FadeCurrent(1), m_FadeTarget(1), m_FadeTime(0.1f),
      m_SuspendCount(0), m_PutToSleep(false), m_WakeRequested(false), m_ResetParticles(true), m_HasFixedParticles(false),
      m_LastRootPosition(0, 0, 0)
{
    ResetConfiguration();
}

Cloth::~Cloth()
{
    m_LateUpdateNode.RemoveFromList();
    // Deactivation normally released the actor; a component destroyed without it does not leak it.
    if (m_Cloth != nullptr)
    {
        // The fabric is reached through the cloth, so it must be fetched before the cloth is
        // released, and it is released last because the cloth uses it.
        physx::PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        fabric->release();
        m_Cloth = nullptr;
    }
}

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    // The names and the order of these calls make up the stored layout. Align follows the runs of
    // bools so that the floats after them start on an aligned offset again.
    Super::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients");
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

// Writes the fields only: a live actor sees the values once ApplyConfiguration runs. The
// coefficients, both collider lists and the mesh reference are left alone.
void Cloth::ResetConfiguration()
{
    m_StretchingStiffness = 1;
    m_BendingStiffness = 0;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

void Cloth::Reset()
{
    Super::Reset();
    ResetConfiguration();
}

// Sends each stored value through its own setter, which limits loaded values to their range and,
// with an actor, passes them on. The external and random accelerations and the velocity scale are
// absent because LateUpdate reads those fields itself.
void Cloth::ApplyConfiguration()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    SetUseTethers(m_UseTethers);
    SetUseGravity(m_UseGravity);
    SetDamping(m_Damping);
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// Settings are limited first, whether or not an actor exists. An inactive object then loses its
// actor, an existing actor is kept and merely woken, and otherwise a new one is made.
void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ApplyConfiguration();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        Cleanup();
    else if (m_Cloth != nullptr)
        m_WakeRequested = true;
    else
        Create();
    // Counting starts afresh with each load, so a disabled component ends at exactly one
    // suspension, the one that SetEnabled(true) later takes back.
    m_SuspendCount = 0;
    if (!GetEnabled())
        SetSuspended(true);
}

void Cloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, 0);
}

void Cloth::RemoveFromManager()
{
    m_LateUpdateNode.RemoveFromList();
}

void Cloth::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

SkinnedMeshRenderer* Cloth::GetRenderer() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<SkinnedMeshRenderer*>(go->QueryComponentImplementation(SkinnedMeshRenderer::GetClassIDStatic())) : nullptr;
}

Transform* Cloth::GetRootBone() const
{
    SkinnedMeshRenderer* r = GetRenderer();
    return r != nullptr ? &r->GetActualRootBone() : nullptr;
}

// May be called at any time, also with no actor. The renderer's link is cleared only if it points
// here, so another cloth that took over keeps its place. Coefficients and m_Mesh survive, which
// lets Create decide whether the old coefficients still fit.
void Cloth::Cleanup()
{
    if (m_Cloth != nullptr)
    {
        physx::PxClothFabric* fabric = m_Cloth->getFabric();
        m_Cloth->release();
        fabric->release();
        m_Cloth = nullptr;
    }
    m_Scene = nullptr;
    if (SkinnedMeshRenderer* r = GetRenderer())
        if (r->GetCloth() == this)
            r->SetCloth(nullptr);
    m_ParticleCount = 0;
    m_VertexCount = 0;
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
}

// Replaces whatever actor exists. Each early return leaves m_Cloth null, which the other methods
// take as "nothing to simulate". Returns after the extraction still leave the particle positions,
// normals, triangles and vertex map filled in.
void Cloth::Create()
{
    // Must be read before Cleanup, which sets the count to zero.
    const uint32_t previousVertexCount = m_VertexCount;
    Cleanup();
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
    {
        DebugStringToFile("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform& root = renderer->GetActualRootBone();
    m_LastRootPosition = root.GetPosition();
    Mesh* stored = m_Mesh;
    // Coefficients are stored by particle index, so they mean nothing for another mesh or a
    // changed vertex count. A previous count of 0 means no earlier set-up to compare with, and
    // coefficients that were loaded or written for this mesh are kept.
    if (stored != nullptr && (stored != mesh || (previousVertexCount != 0 && stored->GetVertexCount() != previousVertexCount)))
        m_Coefficients.clear();
    m_Mesh = PPtr<Mesh>(mesh);

    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> triangles, map;
    if (!ExtractDataFromMesh(*mesh, positions, triangles, map) || positions.empty())
    {
        DebugStringToFile("Cannot initialize Cloth: Unable to extract collision mesh", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    const uint32_t particles = uint32_t(positions.size());
    // Triangles with two equal corners take no part: the last triangle takes their place.
    size_t count = triangles.size() / 3;
    // The index stays put after a replacement, because the triangle moved in has not been tested
    // yet. With three triangles and the first one degenerate, the third moves to slot 0, count
    // drops to 2, and slot 0 is looked at again.
    for (size_t t = 0; t < count;)
    {
        const uint16_t a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
        if (a == b || b == c || a == c)
        {
            --count;
            for (int k = 0; k < 3; ++k)
                triangles[3 * t + k] = triangles[3 * count + k];
        }
        else
            ++t;
    }
    triangles.resize_uninitialized(count * 3);
    m_Triangles = triangles;
    m_VertexToParticle = map;
    m_ParticlePositions = positions;
    m_ParticleCount = particles;
    m_VertexCount = uint32_t(map.size());
    UpdateNormals();

    // Without a physics manager (tools that only write scenes) there is nothing to simulate in.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    physx::PxScene* scene = manager != nullptr ? manager->GetClothingScene() : nullptr;
    physx::PxPhysics* sdk = GetDynamicsSDK();
    if (scene == nullptr || sdk == nullptr)
        return;
    const Vector3f gravity = ToVector(scene->getGravity());
    const Quaternionf rotation = root.GetRotation();
    const ClothConstrainCoefficients unbounded = {kClothLargest, kClothLargest};
    // Existing entries are kept and only added ones become unbounded; a list that is too long is
    // cut. From here on there is one coefficient per particle, which the loops over
    // m_VertexToParticle depend on.
    m_Coefficients.resize_initialized(particles, unbounded);
    const Vector3f scale = root.GetWorldScaleLossy();
    std::vector<physx::PxClothParticle> list(particles);
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (uint32_t i = 0; i < particles; ++i)
    {
        // An inverse weight of 0 makes a particle immovable for the solver. So maxDistance 0 gives
        // weight 0 and a fixed particle, while 0.01 gives weight 1 and a free one.
        const bool free = m_Coefficients[i].maxDistance > 0;
        list[i] = physx::PxClothParticle(ToPx(Scale(positions[i], scale)), free ? 1.0f : 0.0f);
        m_HasFixedParticles = m_HasFixedParticles || !free;
        anyFree = anyFree || free;
    }
    if (!anyFree)
    {
        DebugStringToFile("All cloth particles are fixed so the Cloth component is not initialized", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    physx::PxClothMeshDesc desc;
    // Positions and inverse weights sit side by side in the same array, so both streams use the
    // particle's size as stride. The list must stay alive until the fabric and the cloth are made.
    desc.points.data = &list[0].pos;
    desc.points.stride = sizeof(physx::PxClothParticle);
    desc.points.count = particles;
    desc.invMasses.data = &list[0].invWeight;
    desc.invMasses.stride = sizeof(physx::PxClothParticle);
    desc.invMasses.count = particles;
    desc.triangles.data = m_Triangles.data();
    // Three 16-bit indices, tightly packed, make 6 bytes per triangle; the flag below must agree
    // with that index size.
    desc.triangles.stride = 6;
    desc.triangles.count = uint32_t(m_Triangles.size() / 3);
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    // The particles are in the root bone's frame, so world gravity is turned into that frame. The
    // fabric cooker uses its direction to tell vertical threads from horizontal ones.
    const Vector3f down = RotateVectorByQuat(Inverse(rotation), gravity);
    physx::PxClothFabric* fabric = physx::PxClothFabricCreate(*sdk, desc, ToPx(down), true);
    physx::PxCloth* cloth = fabric != nullptr ? sdk->createCloth(physx::PxTransform(), *fabric, list.data(), 0) : nullptr;
    if (cloth == nullptr)
    {
        if (fabric != nullptr)
            fabric->release();
        DebugStringToFile("Cannot initialize Cloth: Could not create PhysX PxClothFabric", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Cloth = cloth;
    // Needs m_Cloth, and runs before the actor joins the scene so that the cloth has its collision
    // shapes from the first step.
    SetupColliders();
    m_Cloth->userData = this;
    scene->addActor(*m_Cloth);
    m_Scene = scene;
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
    // The renderer culls with these bounds before the first set-up places the cloth: they start
    // where the root bone is, not at the world's origin.
    m_Cloth->setGlobalPose(physx::PxTransform(ToPx(root.GetPosition()), ToPx(rotation)));
    // The box is stored as centre and half size: a minimum of 0 and a maximum of 4 on an axis
    // become centre 2 and extent 2.
    const physx::PxBounds3 b = m_Cloth->getWorldBounds(1);
    m_Bounds = AABB(ToVector((b.minimum + b.maximum) * 0.5f), ToVector((b.maximum - b.minimum) * 0.5f));
    // Comes last because the setters need the finished state: the tethers look at
    // m_HasFixedParticles, the virtual particles at m_Triangles, and all of them at m_Cloth.
    ApplyConfiguration();
}

void Cloth::SetEnabled(bool enabled)
{
    // Repeated calls must stop here: SetSuspended counts, so a second "disable" would need a
    // second "enable" to undo it.
    if (GetEnabled() == enabled)
        return;
    Super::SetEnabled(enabled);
    SetSuspended(!enabled);
    SkinnedMeshRenderer* r = GetRenderer();
    if (r == nullptr)
        return;
    if (!enabled)
    {
        if (r->GetCloth() == this)
            r->SetCloth(nullptr);
        return;
    }
    // Enabling begins at the skinned pose and blends over to the simulation within 0.1 seconds.
    // The particles are put back on the skin, and the root position is taken anew further down, so
    // movement made while disabled does not arrive as one great gust of drag.
    m_FadeCurrent = 0;
    m_FadeTarget = 1;
    m_FadeTime = 0.1f;
    m_ResetParticles = true;
    r->SetCloth(this);
    m_LastRootPosition = r->GetActualRootBone().GetPosition();
}

void Cloth::SetEnabledFading(bool enabled, float time)
{
    // Has to come before the target and time are stored, since SetEnabled sets its own fade of 0.1
    // seconds. Fading out leaves the component enabled; LateUpdate disables it once the fade
    // reaches 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    // A fade of no or no sane length is immediate.
    m_FadeTime = std::isfinite(time) && time > 0 ? time : 0.0f;
}

// Suspensions nest: after two calls with true, one with false leaves the count at 1 and the cloth
// asleep. m_PutToSleep records that the sleep was forced here, so a cloth that had come to rest by
// itself is not woken when the count returns to 0.
void Cloth::SetSuspended(bool suspended)
{
    m_SuspendCount += suspended ? 1 : -1;
    if (m_Cloth == nullptr)
        return;
    if (m_SuspendCount != 0)
    {
        if (!m_Cloth->isSleeping())
        {
            m_Cloth->putToSleep();
            m_PutToSleep = true;
        }
    }
    else if (m_PutToSleep)
    {
        m_PutToSleep = false;
        m_Cloth->wakeUp();
    }
}

void Cloth::ClearTransformMotion()
{
    Transform* root = GetRootBone();
    if (m_Cloth == nullptr || root == nullptr)
        return;
    // setGlobalPose teleports the actor, where the setTargetPose of a normal frame makes the cloth
    // feel the movement. Updating the last root position as well keeps LateUpdate from turning the
    // jump into drag.
    m_Cloth->setGlobalPose(physx::PxTransform(ToPx(root->GetPosition()), ToPx(root->GetRotation())));
    m_LastRootPosition = root->GetPosition();
}

// ---- settings ------------------------------------------------------------------------------

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClothZeroToOne(value);
    if (m_Cloth == nullptr)
        return;
    // The configuration is read, changed and written back so that its other members keep their
    // values.
    physx::PxClothStretchConfig c = m_Cloth->getStretchConfig(physx::PxClothFabricPhaseType::eBENDING);
    c.stiffness = m_BendingStiffness;
    m_Cloth->setStretchConfig(physx::PxClothFabricPhaseType::eBENDING, c);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0 || std::isnan(value))
    {
        ClothSettingError("value must be greater than 0");
        value = 0;
    }
    else if (value > 1)
    {
        ClothSettingError("value must be smaller than or equal to 1");
        value = 1;
    }
    m_StretchingStiffness = value;
    if (m_Cloth == nullptr)
        return;
    // Stretch is resisted along two sets of threads, and both get the same stiffness.
    for (physx::PxClothFabricPhaseType::Enum t : {physx::PxClothFabricPhaseType::eVERTICAL, physx::PxClothFabricPhaseType::eHORIZONTAL})
    {
        physx::PxClothStretchConfig c = m_Cloth->getStretchConfig(t);
        c.stiffness = m_StretchingStiffness;
        m_Cloth->setStretchConfig(t, c);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    // Tethers hold free particles within reach of fixed ones, so without a fixed particle their
    // stiffness is 0 whatever the setting says. The second value leaves the tether length
    // unscaled.
    if (m_Cloth != nullptr)
        m_Cloth->setTetherConfig(physx::PxClothTetherConfig(value && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The kit's flag switches gravity off, hence the negation.
    if (m_Cloth != nullptr)
        m_Cloth->setActorFlag(physx::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClothZeroToOne(value);
    if (m_Cloth != nullptr)
        m_Cloth->setDampingCoefficient(physx::PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    if (m_Cloth != nullptr)
        m_Cloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClothZeroToOne(value);
    if (m_Cloth != nullptr)
        m_Cloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClothAtLeast(value, 0);
    if (m_Cloth != nullptr)
        m_Cloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_Cloth != nullptr)
        m_Cloth->setClothFlag(physx::PxClothFlag::eSWEPT_CONTACT, value);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    SetVirtualParticles();
}

void Cloth::SetVirtualParticles()
{
    if (m_Cloth == nullptr)
        return;
    if (!m_UseVirtualParticles)
    {
        m_Cloth->setVirtualParticles(0, nullptr, 0, nullptr);
        return;
    }
    // Each triangle gets one virtual particle, an extra contact point between its corners. A table
    // row has four numbers: three particle indices and the index of a weight triple, which is 0
    // throughout because there is only one triple.
    const size_t triangles = m_Triangles.size() / 3;
    std::vector<physx::PxU32> table(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        table[4 * t] = m_Triangles[3 * t];
        table[4 * t + 1] = m_Triangles[3 * t + 1];
        table[4 * t + 2] = m_Triangles[3 * t + 2];
        table[4 * t + 3] = 0;
    }
    // Equal weights put the point at the triangle's centre: corners at x = 0, 3 and 6 give x = 3.
    const physx::PxVec3 third(1.0f / 3, 1.0f / 3, 1.0f / 3);
    m_Cloth->setVirtualParticles(physx::PxU32(triangles), table.data(), 1, &third);
}

void Cloth::SetSolverFrequency(float value)
{
    m_SolverFrequency = ClothAtLeast(value, 1);
    if (m_Cloth != nullptr)
        m_Cloth->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClothAtLeast(value, 0);
    if (m_Cloth != nullptr)
        m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    // A cloth at rest would not notice the new value, so a change asks for a wake-up. Setting the
    // same value again lets it sleep on; LateUpdate hands the acceleration to the actor.
    if (!(value == m_ExternalAcceleration))
        m_WakeRequested = true;
    m_ExternalAcceleration = value;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (!(value == m_RandomAcceleration))
        m_WakeRequested = true;
    m_RandomAcceleration = value;
}

void Cloth::SetWorldVelocityScale(float value)
{
    if (value != m_WorldVelocityScale)
        m_WakeRequested = true;
    m_WorldVelocityScale = value;
}

void Cloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    // The caller's array must hold at least as many entries as the stored list. New distances take
    // effect through the constraints of the next SetUpSkinnedBuffers, whereas the particles'
    // weights are set in Create.
    if (coefficients != nullptr && !m_Coefficients.empty())
        std::copy(coefficients, coefficients + m_Coefficients.size(), m_Coefficients.begin());
}

// ---- colliders -----------------------------------------------------------------------------

void Cloth::SetupColliders()
{
    if (m_Cloth == nullptr)
        return;
    m_UniqueSpheres.clear();
    m_Capsules.clear();
    // Gives a sphere's slot, adding it on first sight, so a collider shared by several pairs is
    // sent once. Pairs (A, B) and (B, C) give spheres A, B, C and capsules (0, 1) and (1, 2).
    auto indexOf = [this](SphereCollider* s) -> uint32_t {
        for (size_t i = 0; i < m_UniqueSpheres.size(); ++i)
            if ((SphereCollider*)m_UniqueSpheres[i] == s)
                return uint32_t(i);
        m_UniqueSpheres.push_back(PPtr<SphereCollider>(s));
        return uint32_t(m_UniqueSpheres.size() - 1);
    };
    for (SpherePair& pair : m_SphereColliders)
    {
        SphereCollider* a = pair.first;
        SphereCollider* b = pair.second;
        // The 0 for an empty side is only a filler: a capsule is made only when both sides exist
        // and differ. A pair with one side set still contributes its single sphere.
        const uint32_t ia = a != nullptr ? indexOf(a) : 0, ib = b != nullptr ? indexOf(b) : 0;
        if (a != nullptr && b != nullptr && a != b)
            m_Capsules.push_back(std::make_pair(ia, ib));
    }
    // Capsule colliders take two slots each after all the unique spheres: with three spheres, the
    // first capsule joins slots 3 and 4, the next 5 and 6. UpdateColliders must write its spheres
    // in this same order.
    uint32_t next = uint32_t(m_UniqueSpheres.size());
    m_SetupCapsules.clear();
    for (PPtr<CapsuleCollider>& c : m_CapsuleColliders)
        if ((CapsuleCollider*)c != nullptr)
        {
            m_SetupCapsules.push_back(c);
            m_Capsules.push_back(std::make_pair(next, next + 1));
            next += 2;
        }
    UpdateColliders();
    std::vector<physx::PxClothCollisionSphere> spheres;
    for (size_t i = 0; i + 3 < m_CollisionSpheres.size(); i += 4)
        spheres.push_back(physx::PxClothCollisionSphere(physx::PxVec3(m_CollisionSpheres[i], m_CollisionSpheres[i + 1], m_CollisionSpheres[i + 2]),
                                                        m_CollisionSpheres[i + 3]));
    // No spheres first: the kit's capsules go with them, and the new ones are added afresh.
    m_Cloth->setCollisionSpheres(nullptr, 0);
    m_Cloth->setCollisionSpheres(spheres.data(), physx::PxU32(spheres.size()));
    for (const std::pair<uint32_t, uint32_t>& c : m_Capsules)
        m_Cloth->addCollisionCapsule(c.first, c.second);
}

void Cloth::UpdateColliders()
{
    m_CollisionSpheres.clear();
    Transform* root = GetRootBone();
    if (root == nullptr)
        return;
    // The scale is left out because Create already multiplied it into the particle positions;
    // cloth space is the root bone's position and rotation only.
    const Matrix4x4f toRoot = root->GetWorldToLocalMatrixNoScale();
    const Vector3f one(1, 1, 1);
    auto add = [this, &toRoot](const Vector3f& world, float radius) {
        const Vector3f p = toRoot.MultiplyPoint3(world);
        m_CollisionSpheres.insert(m_CollisionSpheres.end(), {p.x, p.y, p.z, radius});
    };
    // Colliders that stopped resolving keep their places with empty spheres, so the capsules that
    // come after them still join the spheres they were made of.
    for (PPtr<SphereCollider>& ref : m_UniqueSpheres)
    {
        SphereCollider* s = ref;
        if (s == nullptr || s->GetGameObjectPtr() == nullptr)
        {
            add(Vector3f(0, 0, 0), 0);
            continue;
        }
        const Transform& t = s->GetTransform();
        add(t.TransformPoint(s->GetCenter()), s->GetScaledRadius(one));
    }
    for (PPtr<CapsuleCollider>& ref : m_SetupCapsules)
    {
        CapsuleCollider* c = ref;
        if (c == nullptr || c->GetGameObjectPtr() == nullptr)
        {
            add(Vector3f(0, 0, 0), 0);
            add(Vector3f(0, 0, 0), 0);
            continue;
        }
        const Transform& t = c->GetTransform();
        const Vector3f extents = c->GetGlobalExtents(one);
        const Vector3f centre = t.TransformPoint(c->GetCenter());
        // The capsule runs along its local X axis, turned by the collider's own rotation and then
        // the transform's. Its end spheres lie half of extents.y to either side of the centre with
        // radius extents.x: extents of 0.5 and 2 give two spheres of radius 0.5, one unit from the
        // centre each.
        const Vector3f axis = RotateVectorByQuat(t.GetRotation() * c->GetLocalRotation(), Vector3f(1, 0, 0));
        add(centre - axis * (extents.y * 0.5f), extents.x);
        add(centre + axis * (extents.y * 0.5f), extents.x);
    }
}

// ---- the frame ---------------------------------------------------------------------------------

void Cloth::SetUpSkinnedBuffers(void* positions, void* normals, void*, unsigned stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    Mesh* mesh = renderer->GetMesh();
    // The renderer may have been given another mesh since the last frame. Create can fail, so the
    // actor and the vertex count are checked again before any buffer is read.
    if (mesh != (Mesh*)m_Mesh || (mesh != nullptr && mesh->GetVertexCount() != m_VertexCount))
        Create();
    if (m_Cloth == nullptr || positions == nullptr || stride < sizeof(Vector3f) || mesh == nullptr || mesh->GetVertexCount() != m_VertexCount)
        return;
    const uint8_t* pos = static_cast<const uint8_t*>(positions);
    const uint8_t* nrm = static_cast<const uint8_t*>(normals);
    Transform& root = renderer->GetActualRootBone();
    const physx::PxTransform pose(ToPx(root.GetPosition()), ToPx(root.GetRotation()));
    m_Cloth->setTargetPose(pose);
    if (m_ResetParticles || !IsWorldPlaying())
    {
        m_ResetParticles = false;
        physx::PxClothParticleData* data = m_Cloth->lockParticleData();
        if (data != nullptr)
        {
            // Works on a copy so that the lock is given back before setParticles. The copy also
            // carries the inverse weights over, as only the positions are replaced.
            std::vector<physx::PxClothParticle> copy(data->particles, data->particles + m_ParticleCount);
            data->unlock();
            for (uint32_t v = 0; v < m_VertexCount; ++v)
                copy[m_VertexToParticle[v]].pos = ToPx(ClothReadVector(pos, stride, v));
            // The same array serves as current and previous state, so the particles start without
            // velocity. The pose is then teleported and the interpolation cleared, which keeps the
            // jump from acting as motion.
            m_Cloth->setParticles(copy.data(), copy.data());
            m_Cloth->setGlobalPose(pose);
            m_Cloth->clearInterpolation();
        }
    }
    const Vector3f lossy = root.GetWorldScaleLossy();
    // A sphere has a single radius, so an uneven scale is averaged: with scale (1, 2, 3) a
    // maxDistance of 0.5 becomes a radius of 1.
    const float s = (lossy.x + lossy.y + lossy.z) / 3.0f;
    std::vector<physx::PxClothParticleMotionConstraint> motion(m_ParticleCount);
    // During a fade the constraints are needed even if no particle is limited, because
    // ReadBackSkinnedBuffers takes the skinned positions to blend with from them.
    bool constrains = m_FadeCurrent != 1.0f;
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        const uint16_t p = m_VertexToParticle[v];
        const float d = m_Coefficients[p].maxDistance;
        // The "no limit" value is passed on unscaled: multiplied, it would overflow or turn into
        // an ordinary finite radius, and the comparison in the next line would no longer recognise
        // it.
        const float radius = d == kClothLargest ? kClothLargest : d * s;
        constrains = constrains || radius != kClothLargest;
        motion[p] = physx::PxClothParticleMotionConstraint(ToPx(ClothReadVector(pos, stride, v)), radius);
    }
    if (constrains)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_Cloth->getNbMotionConstraints() > 0)
        m_Cloth->setMotionConstraints(nullptr);
    if (nrm != nullptr)
    {
        const float e = Magnitude(mesh->GetBounds().GetExtent());
        std::vector<physx::PxClothParticleSeparationConstraint> separation(m_ParticleCount);
        bool separates = false;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            const uint16_t p = m_VertexToParticle[v];
            // The radius is twice the allowed distance, but no more than the length of the mesh
            // bounds' extent. For an unlimited particle the doubling overflows to infinity and the
            // minimum picks the extent.
            const float m = std::min(2 * m_Coefficients[p].maxDistance, e);
            const float d = m + m_Coefficients[p].collisionSphereDistance;
            const Vector3f at = ClothReadVector(pos, stride, v);
            // A sphere at no finite depth keeps nothing out: an empty one at the vertex says so.
            if (!std::isfinite(d))
            {
                separation[p] = physx::PxClothParticleSeparationConstraint(ToPx(at), 0);
                continue;
            }
            separates = true;
            // The sphere sits behind the surface, against the normal. At scale 1, maxDistance 0.1
            // and collisionSphereDistance 0.05 give radius 0.2 and depth 0.25, so its near side
            // lies 0.05 behind the vertex, and that is how far the particle may sink in.
            separation[p] = physx::PxClothParticleSeparationConstraint(ToPx(at - ClothReadVector(nrm, stride, v) * d), m * s);
        }
        if (separates)
            m_Cloth->setSeparationConstraints(separation.data());
        else if (m_Cloth->getNbSeparationConstraints() > 0)
            m_Cloth->setSeparationConstraints(nullptr);
    }
    // Only the pointers are kept, so the renderer's buffers must stay valid until
    // ReadBackSkinnedBuffers has written to them.
    m_SkinnedPositions = static_cast<uint8_t*>(positions);
    m_SkinnedNormals = static_cast<uint8_t*>(normals);
    m_SkinnedStride = stride;
    // The spheres are in the root bone's frame, so they change when either the colliders or the
    // bone move and are worked out again for each set-up.
    UpdateColliders();
    if (!m_CollisionSpheres.empty())
    {
        std::vector<physx::PxClothCollisionSphere> spheres;
        for (size_t i = 0; i + 3 < m_CollisionSpheres.size(); i += 4)
            spheres.push_back(physx::PxClothCollisionSphere(
                physx::PxVec3(m_CollisionSpheres[i], m_CollisionSpheres[i + 1], m_CollisionSpheres[i + 2]), m_CollisionSpheres[i + 3]));
        // The spheres keep their slots (gone colliders leave empty ones), so the capsules stand.
        m_Cloth->setCollisionSpheres(spheres.data(), physx::PxU32(spheres.size()));
    }
}

void Cloth::ReadBackSkinnedBuffers()
{
    if (m_SkinnedPositions == nullptr || m_Cloth == nullptr)
        return;
    physx::PxClothParticleData* data = m_Cloth->lockParticleData();
    if (data == nullptr)
        return;
    std::vector<physx::PxClothParticleMotionConstraint> motion;
    // The centres of the motion constraints are this frame's skinned positions. At a fade of 0.25
    // a vertex is written a quarter of the way from the skin to the simulated place.
    const bool blend = m_FadeCurrent != 1.0f && m_Cloth->getNbMotionConstraints() > 0;
    if (blend)
    {
        motion.resize(m_Cloth->getNbMotionConstraints());
        m_Cloth->getMotionConstraints(motion.data());
    }
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        const uint16_t p = m_VertexToParticle[v];
        Vector3f at = ToVector(data->particles[p].pos);
        if (blend)
            at = at * m_FadeCurrent + ToVector(motion[p].pos) * (1 - m_FadeCurrent);
        // The blended position is stored, not the simulated one, so the normals computed below fit
        // the surface that is drawn. Vertices that share a particle get the same position and
        // normal, which keeps seams closed.
        m_ParticlePositions[p] = at;
        ClothWriteVector(m_SkinnedPositions, m_SkinnedStride, v, at);
    }
    if (m_SkinnedNormals != nullptr)
    {
        UpdateNormals();
        for (uint32_t v = 0; v < m_VertexCount; ++v)
            ClothWriteVector(m_SkinnedNormals, m_SkinnedStride, v, m_ParticleNormals[m_VertexToParticle[v]]);
    }
    // Particle data is read up to here and the lock must be given back on this path; the bounds
    // are asked for afterwards.
    data->unlock();
    const physx::PxBounds3 b = m_Cloth->getWorldBounds(1);
    m_Bounds = AABB(ToVector((b.minimum + b.maximum) * 0.5f), ToVector((b.maximum - b.minimum) * 0.5f));
}

// Computes one smooth normal per particle from m_ParticlePositions and m_Triangles, so it needs no
// actor and Create can call it before there is one.
void Cloth::UpdateNormals()
{
    m_ParticleNormals.resize_uninitialized(m_ParticlePositions.size());
    for (Vector3f& n : m_ParticleNormals)
        n = Vector3f(0, 0, 0);
    for (size_t t = 0; t + 2 < m_Triangles.size(); t += 3)
    {
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a >= m_ParticlePositions.size() || b >= m_ParticlePositions.size() || c >= m_ParticlePositions.size())
            continue;
        // The cross product is left at its own length, twice the triangle's area, so large
        // triangles count for more. A right triangle with two sides of length 2 adds a vector of
        // length 4.
        const Vector3f face = Cross(m_ParticlePositions[b] - m_ParticlePositions[a], m_ParticlePositions[c] - m_ParticlePositions[a]);
        m_ParticleNormals[a] += face;
        m_ParticleNormals[b] += face;
        m_ParticleNormals[c] += face;
    }
    for (Vector3f& n : m_ParticleNormals)
    {
        const float len = Magnitude(n);
        // A particle without triangles, or whose faces cancel out, gets a zero normal instead of a
        // division by almost nothing.
        n = len > Vector3f::epsilon ? n / len : Vector3f(0, 0, 0);
    }
}

void Cloth::LateUpdate()
{
    Transform* root = GetRootBone();
    const float inverse = ClothInverseDeltaTime();
    if (m_Cloth != nullptr && root != nullptr)
    {
        Vector3f acceleration = m_ExternalAcceleration;
        // Each axis draws its own number between minus and plus its setting, anew in each call, so
        // the push flutters around the external acceleration.
        acceleration.x += RangedRandom(gClothRand, -m_RandomAcceleration.x, m_RandomAcceleration.x);
        acceleration.y += RangedRandom(gClothRand, -m_RandomAcceleration.y, m_RandomAcceleration.y);
        acceleration.z += RangedRandom(gClothRand, -m_RandomAcceleration.z, m_RandomAcceleration.z);
        const Vector3f position = root->GetPosition();
        if (m_HasFixedParticles)
        {
            // Air drag from the character's own motion; a frame of no time moves nothing.
            const Vector3f v = (m_LastRootPosition - position) * inverse;
            // Drag grows with the square of the speed and points against the movement. A bone that
            // moves 0.1 along x in 0.02 seconds gives v = -5, and with a scale of 0.5 an
            // acceleration of -12.5.
            acceleration += v * Magnitude(v) * m_WorldVelocityScale;
        }
        m_LastRootPosition = position;
        // A value that overflowed or became NaN is not handed over; the actor keeps the
        // acceleration it had.
        if (std::isfinite(acceleration.x) && std::isfinite(acceleration.y) && std::isfinite(acceleration.z))
            m_Cloth->setExternalAcceleration(ToPx(acceleration));
    }
    if (m_FadeCurrent != m_FadeTarget)
    {
        if (m_FadeTime == 0)
            m_FadeCurrent = m_FadeTarget;
        else
        {
            // The step is frame time over fade time: 0.02 seconds of a 0.1 second fade move it by
            // 0.2, so a full fade takes five frames. The next line stops at the target instead of
            // overshooting it.
            const float step = inverse > 0 ? 1.0f / inverse / m_FadeTime : 0.0f;
            m_FadeCurrent = m_FadeCurrent < m_FadeTarget ? std::min(m_FadeTarget, m_FadeCurrent + step) : std::max(m_FadeTarget, m_FadeCurrent - step);
        }
        // The fade-out has ended and the mesh shows the plain skinned pose, so switching off now
        // causes no visible jump.
        if (m_FadeCurrent == 0 && m_FadeTarget == 0)
            SetEnabled(false);
    }
    // A cloth put to sleep by SetSuspended is not woken here. The request is dropped either way,
    // since resuming wakes such a cloth itself.
    if (m_Cloth != nullptr && m_WakeRequested && !m_PutToSleep)
        m_Cloth->wakeUp();
    m_WakeRequested = false;
}
} // namespace Ostra

void RegisterClass_Cloth()
{
    RegisterInitializeClassCallback(Ostra::Cloth::GetClassIDStatic(), &Ostra::Cloth::RegisterClass, nullptr, nullptr, nullptr);
}
