/*
 * Simulates wheels with PhysX no-drive vehicles: the wheels of one rigidbody share one vehicle,
 * and a process-wide registry holds the vehicles for stepping. Create finds the body, then takes a
 * disabled wheel slot of its vehicle or builds a vehicle one wheel larger. Setters of stored
 * fields work at any time, but write to PhysX just while the wheel has its slot. UpdateVehicles
 * refreshes filter tags, casts suspension rays and steps the vehicles; the results land in the
 * body's m_WheelQueryResults, which the ground and pose getters read. The body's m_Vehicle,
 * m_VehicleIndex and m_WheelQueryResults must change together with the registry entry.
 */
#include "Runtime/Physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
// Sizes the stack arrays of the sprung mass split; AddWheelToRecreatedVehicle refuses another
// wheel once a vehicle has this many.
const physx::PxU32 kMaxWheelsPerBody = 20;
const float kTwoPi = 6.2831855f;

// Written as v >= lo so that NaN, which fails the comparison, also comes back as lo.
float AtLeast(float v, float lo)
{
    return v >= lo ? v : lo;
}

// ---- the registry --------------------------------------------------------------------------

struct VehicleRegistry
{
    // Parallel arrays: entry i of both belongs to the body whose m_VehicleIndex is i. The result
    // entries hold raw pointers into that body's m_WheelQueryResults, so that vector must not
    // reallocate while its vehicle is registered.
    std::vector<physx::PxVehicleWheels*> vehicles;
    std::vector<physx::PxVehicleWheelQueryResult> results;
    // Indices whose filter tags need rewriting, with one bit per index to keep a repeated flag
    // from queueing twice. An entry whose bit has been cleared since is skipped by UpdateVehicles.
    std::vector<unsigned> dirty;
    std::vector<bool> dirtyBits;
    // Sum of the vehicles' wheel counts, each rounded up to a multiple of 4, because PhysX handles
    // wheels in blocks of four and casts its rays by the block.
    unsigned totalWheels = 0;
    std::vector<physx::PxRaycastQueryResult> rays;
    // The batch writes its hits into the memory of rays and belongs to batchScene, so it has to be
    // rebuilt whenever either of them changes.
    physx::PxBatchQuery* batch = nullptr;
    physx::PxScene* batchScene = nullptr;
    physx::PxVehicleDrivableSurfaceToTireFrictionPairs friction;

    void flagDirty(unsigned index)
    {
        if (index >= dirtyBits.size())
            dirtyBits.resize(index + 1, false);
        if (!dirtyBits[index])
            dirty.push_back(index);
        dirtyBits[index] = true;
    }
    void releaseBatch()
    {
        if (batch != nullptr)
            batch->release();
        batch = nullptr;
        batchScene = nullptr;
    }
};

VehicleRegistry& Registry()
{
    static VehicleRegistry s_Registry;
    return s_Registry;
}

// Goes from a vehicle to its component through the actor's userData. It gives null for a vehicle
// that has not been set up with an actor yet.
Rigidbody* BodyOfVehicle(physx::PxVehicleWheels* vehicle)
{
    physx::PxRigidDynamic* actor = vehicle != nullptr ? vehicle->getRigidDynamicActor() : nullptr;
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// The tire of a wheel: its two curves at the slips, on the friction ellipse, times the load.
void VehicleComputeTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float, float wheelRadius, float, float, float,
                             float tireLoad, float, float, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                             float& tireAlignMoment)
{
    // Shader data is the address of a wheel's m_ForwardFriction, and the sideways curve is read as
    // the next array element. The two members therefore have to stay adjacent and in this order in
    // the class.
    const WheelFrictionCurve* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    tireAlignMoment = 0;
    if (curves == nullptr)
    {
        wheelTorque = tireLongForceMag = tireLatForceMag = 0;
        return;
    }
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];
    const float f = forward.hermiteEval(longSlip);
    const float s = sideways.hermiteEval(latSlip);
    // A curve whose extremum value is 0 has no ellipse term: its share is left out.
    float r = 0;
    if (sideways.m_ExtremumValue != 0)
        r += (s / sideways.m_ExtremumValue) * (s / sideways.m_ExtremumValue);
    if (forward.m_ExtremumValue != 0)
        r += (f / forward.m_ExtremumValue) * (f / forward.m_ExtremumValue);
    float fx = f * tireLoad, fy = -s * tireLoad;
    // Outside the ellipse both forces shrink by the same factor, which keeps their direction. With
    // extremum values 1, f = s = 0.8 and load 1000, r is 1.28 and k about 0.884, so the forces
    // become about 707 and -707 instead of 800 and -800.
    if (r > 1)
    {
        const float k = 1.0f / std::sqrt(r);
        fx *= k;
        fy *= k;
    }
    // Stiffness is applied after the ellipse limit, so it scales the final force: a stiffness of 2
    // gives twice the grip, even at the limit.
    tireLongForceMag = forward.m_Stiffness * fx;
    tireLatForceMag = sideways.m_Stiffness * fy;
    wheelTorque = -tireLongForceMag * wheelRadius;
}
} // namespace

// Decides for a suspension ray whether it may hit a shape: q is the wheel's filter data, o the
// shape's. 0 drops the shape, and 2 is PhysX's blocking hit.
physx::PxU32 VehiclePreFilter(physx::PxFilterData q, physx::PxFilterData o, const void*, physx::PxU32, physx::PxU32&)
{
    // The upper half of word2 holds vehicle index + 1, written to the wheels and to the shapes of
    // their actor, so a ray passes through its own body. 0 means no vehicle, which is why two
    // untagged sides don't count as equal.
    if ((q.word2 >> 16) != 0 && (q.word2 >> 16) == (o.word2 >> 16))
        return 0;
    // Words 1 and 3 carry the wheel's own pointer. Cleanup zeroes the filter data of a disabled
    // slot, and this test makes the rays of such a slot hit nothing.
    if (q.word1 == 0 && q.word3 == 0)
        return 0;
    Collider* hit = Collider::WordsToPointer(o.word1, o.word3);
    if (hit != nullptr && hit->SupportsTrigger() && hit->GetIsTrigger())
        return 0;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The low byte of word0 is the layer; SetupWheelLayer keeps the wheel's side current.
    if (manager != nullptr && manager->GetIgnoreCollision(int(q.word0 & 0xFF), int(o.word0 & 0xFF)))
        return 0;
    if (PhysicsManager::GetIgnoreCollision(q, o) || (q.word2 & 0x10) != 0 || (o.word2 & 0x10) != 0)
        return 0;
    return 2;
}

// Appends the vehicle and returns its index, which the caller stores in m_VehicleIndex. The
// results buffer is borrowed and needs room for nbWheels entries.
int AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned nbWheels, physx::PxWheelQueryResult* results)
{
    VehicleRegistry& r = Registry();
    // Rounds up to whole blocks of four: adding 5 wheels to a total of 4 gives (4 + 5 + 3) & ~3 =
    // 12.
    r.totalWheels = (r.totalWheels + nbWheels + 3) & ~3u;
    const unsigned index = unsigned(r.vehicles.size());
    r.vehicles.push_back(vehicle);
    r.results.push_back(physx::PxVehicleWheelQueryResult{results, nbWheels});
    r.flagDirty(index);
    return int(index);
}

// Removes by moving the last vehicle into the gap, so the indices stay dense but another body's
// index can change. The vehicle itself is not freed; the caller does that afterwards.
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index)
{
    VehicleRegistry& r = Registry();
    // An index of -1 arrives here as a huge unsigned value and is turned away, as is an index that
    // now belongs to another vehicle.
    if (index >= r.vehicles.size() || r.vehicles[index] != vehicle)
        return;
    const unsigned wheels = vehicle->getNbWheels();
    // Rounding down after the subtraction takes off exactly what AddVehicle put on: 12 - 5 = 7,
    // which becomes 4.
    r.totalWheels = (r.totalWheels > wheels ? r.totalWheels - wheels : 0) & ~3u;
    const unsigned last = unsigned(r.vehicles.size() - 1);
    if (index < last)
    {
        r.vehicles[index] = r.vehicles[last];
        r.results[index] = r.results[last];
        // The moved vehicle's wheels and shapes still carry the tag of the old index, so they need
        // a new one before the next rays.
        r.flagDirty(index);
        if (Rigidbody* moved = BodyOfVehicle(r.vehicles[index]))
            moved->m_VehicleIndex = int(index);
    }
    // The dirty list may still name the last index; with its bit cleared, UpdateVehicles passes
    // over that entry.
    if (last < r.dirtyBits.size())
        r.dirtyBits[last] = false;
    r.vehicles.pop_back();
    r.results.pop_back();
    // The last vehicle gone: nothing of the registry stays allocated.
    if (r.vehicles.empty())
        ResetVehicleRegistry();
}

void InvalidateVehicle(unsigned index)
{
    Registry().flagDirty(index);
}

unsigned GetVehicleTotalWheelCount()
{
    return Registry().totalWheels;
}

size_t GetVehicleCount()
{
    return Registry().vehicles.size();
}

// Makes the wheels forget a shape that is going away. GetGroundHit follows tireContactShape to its
// userData, so a pointer left behind would be read after the shape is gone. The wheel counts as in
// the air until the next update.
void ResetWheelQueriesTouchingShape(const physx::PxShape* shape)
{
    if (shape == nullptr)
        return;
    for (physx::PxVehicleWheelQueryResult& v : Registry().results)
        for (physx::PxU32 i = 0; v.wheelQueryResults != nullptr && i < v.nbWheelQueryResults; ++i)
            if (v.wheelQueryResults[i].tireContactShape == shape)
            {
                v.wheelQueryResults[i].tireContactShape = nullptr;
                v.wheelQueryResults[i].tireContactActor = nullptr;
                v.wheelQueryResults[i].isInAir = true;
            }
    // The rays of the last cast may name it too.
    for (physx::PxRaycastQueryResult& ray : Registry().rays)
        if (ray.shape == shape)
            ray = physx::PxRaycastQueryResult();
}

void ResetVehicleRegistry()
{
    VehicleRegistry& r = Registry();
    // Released before the vectors, since the batch points into the memory of rays.
    r.releaseBatch();
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<physx::PxVehicleWheels*>().swap(r.vehicles);
    std::vector<physx::PxVehicleWheelQueryResult>().swap(r.results);
    std::vector<unsigned>().swap(r.dirty);
    std::vector<bool>().swap(r.dirtyBits);
    std::vector<physx::PxRaycastQueryResult>().swap(r.rays);
    r.totalWheels = 0;
}

// One vehicle step of dt seconds, in a fixed order: filter tags, then the batch, then the
// suspension rays, then the vehicle update that uses the ray hits.
void UpdateVehicles(float dt)
{
    VehicleRegistry& r = Registry();
    for (unsigned index : r.dirty)
    {
        // The list can hold indices of vehicles removed since they were flagged, and duplicates
        // after a slot was removed and added again. The bounds and the bit, cleared at the first
        // visit, filter out both.
        if (index >= r.vehicles.size() || index >= r.dirtyBits.size() || !r.dirtyBits[index])
            continue;
        r.dirtyBits[index] = false;
        physx::PxVehicleWheels* vehicle = r.vehicles[index];
        // Index + 1 keeps 0 free for untagged shapes: vehicle 0 gets 0x10000 and vehicle 1 gets
        // 0x20000.
        const physx::PxU32 tag = (index + 1) << 16;
        if (physx::PxRigidDynamic* actor = vehicle->getRigidDynamicActor())
        {
            physx::PxShape* shapes[8];
            // Reads the shapes in pages of 8, so an actor may have any number of them: 11 shapes
            // take one page of 8 and one of 3.
            for (physx::PxU32 start = 0; start < actor->getNbShapes(); start += 8)
            {
                const physx::PxU32 got = actor->getShapes(shapes, 8, start);
                for (physx::PxU32 i = 0; i < got; ++i)
                {
                    physx::PxFilterData q = shapes[i]->getQueryFilterData();
                    // The lower 16 bits stay as they were, because they hold other flags, among
                    // them the 0x10 that the pre-filter tests.
                    q.word2 = tag | (q.word2 & 0xFFFF);
                    shapes[i]->setQueryFilterData(q);
                }
            }
        }
        for (physx::PxU32 w = 0; w < vehicle->getNbWheels(); ++w)
        {
            physx::PxFilterData q = vehicle->mWheelsSimData.getSceneQueryFilterData(w);
            q.word2 = tag | (q.word2 & 0xFFFF);
            vehicle->mWheelsSimData.setSceneQueryFilterData(w, q);
        }
    }
    r.dirty.clear();
    std::fill(r.dirtyBits.begin(), r.dirtyBits.end(), false);
    physx::PxScene* scene = GetDynamicsScene();
    if (r.vehicles.empty() || scene == nullptr)
        return;
    // A batch is tied to its scene and ray buffer, so it is rebuilt for another scene or when the
    // buffer has become too small. If the last creation failed, this tries again on the next step.
    if (r.rays.size() < r.totalWheels || r.batchScene != scene || r.batch == nullptr)
    {
        r.releaseBatch();
        // The 32 spare rays save a rebuild for each added wheel: with a total of 4 the buffer gets
        // 36 entries and lasts until the total passes 36.
        if (r.rays.size() < r.totalWheels)
            r.rays.assign(r.totalWheels + 32, physx::PxRaycastQueryResult());
        physx::PxBatchQueryDesc desc;
        desc.maxRaycasts = physx::PxU32(r.rays.size());
        desc.userRaycastResultBuffer = r.rays.data();
        desc.preFilterShader = &VehiclePreFilter;
        r.batch = physx::PxCreateBatchQuery(*scene, desc);
        r.batchScene = scene;
        if (r.batch == nullptr)
            return;
    }
    physx::PxVehicleSuspensionRaycasts(r.batch, physx::PxU32(r.vehicles.size()), r.vehicles.data(), physx::PxU32(r.rays.size()), r.rays.data());
    physx::PxVehicleUpdates(dt, scene->getGravity(), r.friction, physx::PxU32(r.vehicles.size()), r.vehicles.data(), r.results.data());
}

// ---- friction curves -----------------------------------------------------------------------

void WheelFrictionCurve::SetToDefault(int type)
{
    if (type == 1)
    {
        m_ExtremumSlip = 0.2f;
        m_ExtremumValue = 1;
        m_AsymptoteSlip = 0.5f;
        m_AsymptoteValue = 0.75f;
    }
    else
    {
        m_ExtremumSlip = 0.4f;
        m_ExtremumValue = 1;
        m_AsymptoteSlip = 0.8f;
        m_AsymptoteValue = 0.5f;
    }
    m_Stiffness = 1;
}

// Maps slip to a friction value along two cubic pieces, then holds the asymptote value. The curve
// is odd: the magnitude is looked up and the sign of the slip put back.
float WheelFrictionCurve::hermiteEval(float slip) const
{
    const float x = std::fabs(slip);
    const float sign = slip >= 0 ? 1.0f : -1.0f;
    float value;
    if (x < m_ExtremumSlip)
    {
        const float t = x / m_ExtremumSlip;
        // Rises from 0 and arrives at the extremum with zero slope. With the forward defaults a
        // slip of 0.2 gives t = 0.5 and a value of 0.625. An extremum slip of 0 never enters this
        // branch, so the division is not reached.
        value = m_ExtremumValue * (t + t * t - t * t * t);
    }
    else if (x < m_AsymptoteSlip)
    {
        const float t = (x - m_ExtremumSlip) / (m_AsymptoteSlip - m_ExtremumSlip);
        // Smooth step from the extremum to the asymptote. With the forward defaults a slip of 0.6
        // gives t = 0.5 and a value of 0.75. The branch needs an asymptote slip above the extremum
        // slip, so its divisor is positive.
        value = m_ExtremumValue + (m_AsymptoteValue - m_ExtremumValue) * (3 * t * t - 2 * t * t * t);
    }
    else
        value = m_AsymptoteValue;
    // Curve fields that are infinite or NaN would otherwise spread through the tire force into the
    // body's velocity.
    return std::isfinite(value) ? sign * value : 0.0f;
}

template<class TransferFunction>
void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip");
    transfer.Transfer(m_ExtremumValue, "m_ExtremumValue");
    transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip");
    transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue");
    transfer.Transfer(m_Stiffness, "m_Stiffness");
}

// ---- the component -------------------------------------------------------------------------

WheelCollider::WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0, 0, 0), m_Radius(0.5f), m_SuspensionDistance(0.3f), m_ForceAppPointDistance(0), m_Mass(20),
      m_WheelDampingRate(0.25f), m_AttachedBody(nullptr), m_WheelIndex(-1)
{
    // A fresh wheel has no spring at all; the usable suspension values come from Reset or from
    // loaded data.
    m_SuspensionSpring.spring = m_SuspensionSpring.damper = m_SuspensionSpring.targetPosition = 0;
    m_ForwardFriction.SetToDefault(0);
    m_SidewaysFriction.SetToDefault(0);
    m_SidewaysFriction.SetToDefault(1);
}

WheelCollider::~WheelCollider()
{
    Cleanup();
}

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Calls Component's Transfer directly and not Collider's, so the enabled flag is carried by
    // hand further down.
    Ostra::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance");
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance");
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate");
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    bool enabled = GetEnabled();
    transfer.Transfer(enabled, "m_Enabled");
    // The flag travels through a local copy, and writing must leave the component as it is, so it
    // is stored back just when reading.
    if (transfer.IsReading())
        SetEnabledField(enabled);
    transfer.Align();
}

namespace
{
void OnWheelLayerChanged(Object* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(receiver)->SetupWheelLayer();
}
void OnWheelForceRecreate(Object* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(receiver)->CreateWithoutIgnoreAttach();
}
void OnWheelTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(receiver)->TransformChanged(data.GetInt());
}
} // namespace

void WheelCollider::InitializeClass()
{
    // The last argument names the message's parameter type. The transform message is registered
    // with an int because its handler reads the change flags with GetInt.
    GameObject::RegisterMessageHandler(kClassID, kLayerChanged, &OnWheelLayerChanged, 0);
    GameObject::RegisterMessageHandler(kClassID, kForceRecreateCollider, &OnWheelForceRecreate, 0);
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnWheelTransformChanged, kMessageParameterInt);
}

// Goes through the setters, so the defaults also reach PhysX if the wheel already has its slot.
void WheelCollider::Reset()
{
    Super::Reset();
    SetCenter(Vector3f(0, 0, 0));
    SetRadius(0.5f);
    Ostra::JointSpring spring;
    spring.spring = 35000;
    spring.damper = 4500;
    spring.targetPosition = 0.5f;
    SetSuspensionSpring(spring);
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0);
    SetMass(20);
    SetWheelDampingRate(0.25f);
    WheelFrictionCurve forward, sideways;
    forward.SetToDefault(0);
    sideways.SetToDefault(1);
    SetForwardFriction(forward);
    SetSidewaysFriction(sideways);
}

void WheelCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // The NaN test comes first because the clamp alone would turn NaN into 1, which is a spring
    // target with no compression travel, instead of the middle.
    m_SuspensionSpring.targetPosition = std::isnan(m_SuspensionSpring.targetPosition) ? 0.5f : std::max(0.0f, std::min(1.0f, m_SuspensionSpring.targetPosition));
    // Damaged sizes stay usable: a radius, travel and masses that the vehicle can take.
    auto finite = [](float& v, float fallback) {
        if (!std::isfinite(v))
            v = fallback;
    };
    finite(m_Radius, 0.5f);
    finite(m_SuspensionDistance, 0.3f);
    finite(m_ForceAppPointDistance, 0);
    finite(m_Mass, 20);
    finite(m_WheelDampingRate, 0.25f);
    finite(m_SuspensionSpring.spring, 0);
    finite(m_SuspensionSpring.damper, 0);
    if (!std::isfinite(m_Center.x) || !std::isfinite(m_Center.y) || !std::isfinite(m_Center.z))
        m_Center = Vector3f(0, 0, 0);
}

void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // New field values were loaded into a wheel that is already running, so they are pushed to the
    // vehicle by passing the fields to their own setters. A wheel without a slot gets them when it
    // is created.
    if (m_WheelIndex != -1)
    {
        SetCenter(m_Center);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
    }
    Super::AwakeFromLoad(mode);
}

void WheelCollider::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void WheelCollider::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

// The guard for anything that touches the vehicle. It asks for the whole chain, because the body
// can lose its actor or vehicle while the wheel still remembers its slot.
bool WheelCollider::IsInitialized() const
{
    return m_WheelIndex != -1 && m_AttachedBody != nullptr && m_AttachedBody->GetActor() != nullptr && m_AttachedBody->m_Vehicle != nullptr;
}

physx::PxVehicleNoDrive* WheelCollider::GetVehicleNoDrive() const
{
    return m_AttachedBody != nullptr ? m_AttachedBody->m_Vehicle : nullptr;
}

// Only the y scale counts, by its absolute value: radius 0.5 under a y scale of -2 gives 1. The
// lower bound keeps a flat or negative size from reaching PhysX as zero or less.
float WheelCollider::GlobalRadius() const
{
    return AtLeast(m_Radius * std::fabs(GetTransform().GetWorldScaleLossy().y), 1e-5f);
}

float WheelCollider::GlobalSuspensionDistance() const
{
    return AtLeast(m_SuspensionDistance * std::fabs(GetTransform().GetWorldScaleLossy().y), 1e-5f);
}

float WheelCollider::GlobalForceAppPointDistance() const
{
    return m_ForceAppPointDistance * std::fabs(GetTransform().GetWorldScaleLossy().y);
}

void WheelCollider::WakeBody()
{
    // PhysX allows wakeUp only on an actor that is in a scene.
    if (m_AttachedBody != nullptr && m_AttachedBody->GetActor() != nullptr && m_AttachedBody->IsInScene())
        m_AttachedBody->GetActor()->wakeUp();
}

// Writes the wheel centre and the force points as PhysX wants them: in the body's frame, measured
// from its centre of mass. It has to run again whenever the centre of mass, a transform or a
// suspension size changes.
void WheelCollider::ComputeWheelCentreOfMassOffset()
{
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    if (vehicle == nullptr || m_WheelIndex < 0)
        return;
    const Transform& bodyTransform = m_AttachedBody->GetTransform();
    // The body's matrices are taken without scale because a PhysX actor has only position and
    // rotation. The wheel's own point does include scale.
    const Vector3f c = bodyTransform.GetLocalToWorldMatrixNoScale().MultiplyPoint3(m_AttachedBody->GetCenterOfMass());
    const Vector3f w = GetTransform().TransformPoint(m_Center);
    const Vector3f v = bodyTransform.GetWorldToLocalMatrixNoScale().MultiplyVector3(w - c);
    const physx::PxU32 i = physx::PxU32(m_WheelIndex);
    const physx::PxVec3 travel = vehicle->mWheelsSimData.getSuspTravelDirection(i);
    const float t = m_SuspensionSpring.targetPosition, d = GlobalSuspensionDistance();
    // m_Center is the wheel's place at full compression, and the rest position lies (1 - t) * d
    // below it. With t = 0.5 and d = 0.3 the wheel rests 0.15 lower.
    const physx::PxVec3 centre = ToPx(v) + travel * ((1 - t) * d);
    vehicle->mWheelsSimData.setWheelCentreOffset(i, centre);
    // A distance of 0 puts the forces at the bottom of the resting wheel, and a distance equal to
    // the radius lifts them to its centre.
    const physx::PxVec3 point = centre + travel * (GlobalRadius() - GlobalForceAppPointDistance());
    vehicle->mWheelsSimData.setSuspForceAppPointOffset(i, point);
    vehicle->mWheelsSimData.setTireForceAppPointOffset(i, point);
}

// Splits the travel around the rest position: t = 0.3 and d = 0.3 allow 0.21 of compression and
// 0.09 of droop. The data is read first so that the sprung mass survives. The vehicle is not
// checked here, so callers test IsInitialized.
void WheelCollider::WriteSuspensionTravel()
{
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    const physx::PxU32 i = physx::PxU32(m_WheelIndex);
    physx::PxVehicleSuspensionData s = vehicle->mWheelsSimData.getSuspensionData(i);
    const float t = m_SuspensionSpring.targetPosition, d = GlobalSuspensionDistance();
    s.mSpringStrength = m_SuspensionSpring.spring;
    s.mSpringDamperRate = m_SuspensionSpring.damper;
    s.mMaxCompression = (1 - t) * d;
    s.mMaxDroop = t * d;
    vehicle->mWheelsSimData.setSuspensionData(i, s);
}

void WheelCollider::WriteWheelMass()
{
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    const physx::PxU32 i = physx::PxU32(m_WheelIndex);
    physx::PxVehicleWheelData d = vehicle->mWheelsSimData.getWheelData(i);
    d.mRadius = GlobalRadius();
    d.mMass = AtLeast(m_Mass, 1e-5f);
    // Inertia of a solid cylinder about its axle: mass 20 and radius 0.5 give 2.5. It depends on
    // both, so a change of either has to come through here.
    d.mMOI = 0.5f * d.mMass * d.mRadius * d.mRadius;
    d.mDampingRate = m_WheelDampingRate;
    vehicle->mWheelsSimData.setWheelData(i, d);
}

void WheelCollider::SetCenter(const Vector3f& centre)
{
    // An equal centre is skipped just for a running wheel.
    if (centre == m_Center && IsInitialized())
        return;
    m_Center = centre;
    // The flags 3 contain neither 0x40 nor 8, so this updates the offsets and the mass split but
    // leaves radius and travel alone. The split is needed because moving a wheel changes how much
    // of the body it carries.
    if (IsInitialized())
        TransformChanged(3);
}

void WheelCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (!IsInitialized())
        return;
    ComputeWheelCentreOfMassOffset();
    WriteWheelMass();
    WakeBody();
}

void WheelCollider::SetSuspensionSpring(const Ostra::JointSpring& spring)
{
    m_SuspensionSpring = spring;
    if (!IsInitialized())
        return;
    ComputeWheelCentreOfMassOffset();
    WriteSuspensionTravel();
    WakeBody();
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    m_SuspensionDistance = distance;
    if (!IsInitialized())
        return;
    ComputeWheelCentreOfMassOffset();
    WriteSuspensionTravel();
    WakeBody();
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    m_ForceAppPointDistance = distance;
    if (!IsInitialized())
        return;
    ComputeWheelCentreOfMassOffset();
    WakeBody();
}

void WheelCollider::SetMass(float mass)
{
    m_Mass = AtLeast(mass, 1e-5f);
    if (!IsInitialized())
        return;
    WriteWheelMass();
    WakeBody();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    m_WheelDampingRate = AtLeast(rate, 0.001f);
    if (!IsInitialized())
        return;
    WriteWheelMass();
    WakeBody();
}

// Nothing is copied to the vehicle: the tire function reads this member through the pointer given
// as shader data, so the next step sees the new curve.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    m_ForwardFriction = curve;
    if (IsInitialized())
        WakeBody();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    m_SidewaysFriction = curve;
    if (IsInitialized())
        WakeBody();
}

// Torques and steering live in the vehicle, not in a field, so a call before the wheel has its
// slot has no effect.
void WheelCollider::SetMotorTorque(float torque)
{
    if (!IsInitialized())
        return;
    GetVehicleNoDrive()->setDriveTorque(physx::PxU32(m_WheelIndex), torque);
    WakeBody();
}

float WheelCollider::GetMotorTorque() const
{
    return IsInitialized() ? GetVehicleNoDrive()->getDriveTorque(physx::PxU32(m_WheelIndex)) : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    if (!IsInitialized())
        return;
    GetVehicleNoDrive()->setBrakeTorque(physx::PxU32(m_WheelIndex), torque);
    WakeBody();
}

float WheelCollider::GetBrakeTorque() const
{
    return IsInitialized() ? GetVehicleNoDrive()->getBrakeTorque(physx::PxU32(m_WheelIndex)) : 0.0f;
}

void WheelCollider::SetSteerAngle(float degrees)
{
    if (!IsInitialized())
        return;
    // Without the NaN test the clamp would turn NaN into 360 degrees.
    float a = std::isnan(degrees) ? 0.0f : std::max(-360.0f, std::min(360.0f, degrees));
    if (std::fabs(a) < 1e-5f)
        a = 0;
    // PhysX takes radians: 90 degrees become about 1.571.
    GetVehicleNoDrive()->setSteerAngle(physx::PxU32(m_WheelIndex), a * kTwoPi / 360.0f);
    WakeBody();
}

float WheelCollider::GetSteerAngle() const
{
    return IsInitialized() ? GetVehicleNoDrive()->getSteerAngle(physx::PxU32(m_WheelIndex)) * 360.0f / kTwoPi : 0.0f;
}

float WheelCollider::GetRpm() const
{
    // Radians per second to turns per minute: 62.83 rad/s is 10 turns a second, or 600 rpm.
    return IsInitialized() ? GetVehicleNoDrive()->mWheelsDynData.getWheelRotationSpeed(physx::PxU32(m_WheelIndex)) / kTwoPi * 60.0f : 0.0f;
}

float WheelCollider::GetSprungMass() const
{
    return IsInitialized() ? GetVehicleNoDrive()->mWheelsSimData.getSuspensionData(physx::PxU32(m_WheelIndex)).mSprungMass : 0.0f;
}

bool WheelCollider::IsGrounded() const
{
    if (!IsInitialized() || size_t(m_WheelIndex) >= m_AttachedBody->m_WheelQueryResults.size())
        return false;
    return !m_AttachedBody->m_WheelQueryResults[size_t(m_WheelIndex)].isInAir;
}

// Reports the contact found by the last vehicle step. On false the hit is left untouched.
bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (!IsInitialized() || size_t(m_WheelIndex) >= m_AttachedBody->m_WheelQueryResults.size())
        return false;
    const physx::PxWheelQueryResult& q = m_AttachedBody->m_WheelQueryResults[size_t(m_WheelIndex)];
    if (q.tireContactShape == nullptr)
        return false;
    hit.point = ToVector(q.tireContactPoint);
    hit.normal = ToVector(q.tireContactNormal);
    hit.forwardDir = ToVector(q.tireLongitudinalDir);
    hit.sidewaysDir = ToVector(q.tireLateralDir);
    hit.force = q.suspSpringForce;
    hit.forwardSlip = q.longitudinalSlip;
    hit.sidewaysSlip = q.lateralSlip;
    hit.collider = static_cast<Collider*>(q.tireContactShape->userData);
    return true;
}

// Gives the wheel's pose in the body's frame. The outputs are not written when the wheel isn't
// running, so callers set them beforehand.
void WheelCollider::GetLocalPose(Vector3f& position, Quaternionf& rotation) const
{
    if (!IsInitialized() || size_t(m_WheelIndex) >= m_AttachedBody->m_WheelQueryResults.size())
        return;
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    const physx::PxU32 i = physx::PxU32(m_WheelIndex);
    const physx::PxWheelQueryResult& q = m_AttachedBody->m_WheelQueryResults[i];
    // Jounce is the compression from rest, so the wheel moves against the travel direction: 0.05
    // with travel (0, -1, 0) raises it by 0.05. The next line adds the centre of mass, because
    // PhysX measures the offset from there.
    const physx::PxVec3 p = vehicle->mWheelsSimData.getWheelCentreOffset(i) - vehicle->mWheelsSimData.getSuspTravelDirection(i) * q.suspJounce;
    position = ToVector(p) + m_AttachedBody->GetCenterOfMass();
    // Halved because a quaternion holds the sine and cosine of half the angle. In the product the
    // spin about x applies first and the steering about y turns the result.
    const float steer = q.steerAngle / 2, spin = vehicle->mWheelsDynData.getWheelRotationAngle(i) / 2;
    rotation = Quaternionf(0, std::sin(steer), 0, std::cos(steer)) * Quaternionf(std::sin(spin), 0, 0, std::cos(spin));
}

void WheelCollider::GetWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    if (!IsInitialized() || m_AttachedBody->GetGameObjectPtr() == nullptr)
        return;
    Vector3f localPosition(0, 0, 0);
    Quaternionf localRotation(0, 0, 0, 1);
    GetLocalPose(localPosition, localRotation);
    const Transform& body = m_AttachedBody->GetTransform();
    const Quaternionf bodyRotation = body.GetRotation();
    position = body.GetPosition() + RotateVectorByQuat(bodyRotation, localPosition);
    rotation = bodyRotation * localRotation;
}

// The setting belongs to the shared vehicle, so it affects the other wheels of the body too.
// Adding a wheel writes 5, 5, 1 again.
void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove)
{
    if (!IsInitialized())
        return;
    if (speedThreshold > 0 && stepsBelow > 0 && stepsAbove > 0)
        GetVehicleNoDrive()->mWheelsSimData.setSubStepCount(speedThreshold, physx::PxU32(stepsBelow), physx::PxU32(stepsAbove));
    else
        PhysicsError("Invalid configuration of vehicle substeps.", GetInstanceID());
}

void WheelCollider::SetupWheelLayer()
{
    if (!IsInitialized() || GetGameObjectPtr() == nullptr)
        return;
    const physx::PxU32 i = physx::PxU32(m_WheelIndex);
    physx::PxFilterData q = GetVehicleNoDrive()->mWheelsSimData.getSceneQueryFilterData(i);
    q.word0 = GetGameObjectPtr()->GetLayer();
    GetVehicleNoDrive()->mWheelsSimData.setSceneQueryFilterData(i, q);
}

// Divides the body's mass among the enabled wheels according to where they sit around the centre
// of mass. Needed after a wheel is added or moved.
void WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, float mass)
{
    physx::PxVec3 offsets[kMaxWheelsPerBody];
    physx::PxU32 slots[kMaxWheelsPerBody];
    physx::PxU32 count = 0;
    for (physx::PxU32 w = 0; w < vehicle.getNbWheels() && count < kMaxWheelsPerBody; ++w)
    {
        if (vehicle.mWheelsSimData.getIsWheelDisabled(w))
            continue;
        // The offsets are refreshed first because the split is computed from them.
        if (WheelCollider* wheel = static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(w)))
            wheel->ComputeWheelCentreOfMassOffset();
        offsets[count] = vehicle.mWheelsSimData.getWheelCentreOffset(w);
        // The solver wants a gapless list, so slots remembers which wheel each entry came from:
        // with wheel 1 of 3 disabled it holds 0 and 2.
        slots[count++] = w;
    }
    if (count == 0)
        return;
    float masses[kMaxWheelsPerBody];
    // The offsets are already relative to the centre of mass, hence the zero point. The 1 selects
    // y as the gravity axis.
    physx::PxVehicleComputeSprungMasses(count, offsets, physx::PxVec3(0, 0, 0), mass, 1, masses);
    bool negative = false;
    for (physx::PxU32 i = 0; i < count; ++i)
        negative = negative || masses[i] < 0 || !std::isfinite(masses[i]);
    for (physx::PxU32 i = 0; i < count; ++i)
    {
        physx::PxVehicleSuspensionData s = vehicle.mWheelsSimData.getSuspensionData(slots[i]);
        // A centre of mass outside the wheels' footprint can give negative shares, which a
        // suspension can't use. Then the wheels share equally: 1500 on four wheels is 375 each.
        s.mSprungMass = AtLeast(negative ? mass / float(count) : masses[i], 1e-5f);
        vehicle.mWheelsSimData.setSuspensionData(slots[i], s);
    }
    (void)body;
}

// Fills slot i, either a disabled one being reused or the new last one of a larger vehicle.
// body.m_Vehicle must already be this vehicle, because the offset code reaches it through the
// body.
void WheelCollider::AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, physx::PxU32 i)
{
    physx::PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    sim.enableWheel(i);
    sim.setSubStepCount(5, 5, 1);
    // Set before the offsets are computed, since that code returns early while the index is -1.
    m_WheelIndex = int(i);
    physx::PxVehicleSuspensionData s;
    const float t = m_SuspensionSpring.targetPosition, d = GlobalSuspensionDistance();
    s.mSpringStrength = m_SuspensionSpring.spring;
    s.mSpringDamperRate = m_SuspensionSpring.damper;
    s.mMaxCompression = (1 - t) * d;
    s.mMaxDroop = t * d;
    // A placeholder until the mass split at the end of this method writes the wheel's real share.
    s.mSprungMass = body.GetMass();
    sim.setSuspensionData(i, s);
    physx::PxVehicleWheelData w;
    w.mRadius = GlobalRadius();
    w.mWidth = 0.1f;
    w.mMass = AtLeast(m_Mass, 1e-5f);
    w.mMOI = 0.5f * w.mMass * w.mRadius * w.mRadius;
    w.mDampingRate = m_WheelDampingRate;
    w.mMaxBrakeTorque = 1500;
    sim.setWheelData(i, w);
    sim.setTireData(i, physx::PxVehicleTireData());
    // Straight down in the body's frame. ComputeWheelCentreOfMassOffset reads this direction back,
    // so it has to be set before that call.
    sim.setSuspTravelDirection(i, physx::PxVec3(0, -1, 0));
    ComputeWheelCentreOfMassOffset();
    vehicle.mWheelsDynData.setUserData(i, this);
    // -1 tells PhysX that no shape of the actor stands for this wheel, so it has no shape pose to
    // update.
    sim.setWheelShapeMapping(i, -1);
    uint32_t low = 0, high = 0;
    SelfPointerToWords(low, high);
    sim.setSceneQueryFilterData(i, physx::PxFilterData(GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetLayer() : 0, low,
                                                       physx::PxU32(body.m_VehicleIndex + 1) << 16, high));
    UpdateVehicleSpringCMOffsetsAndMasses(body, vehicle, body.GetMass());
    vehicle.mWheelsDynData.setTireForceShaderData(i, &m_ForwardFriction);
}

// The wheel count of a PhysX vehicle is fixed at allocation, so one more wheel means a new vehicle
// with the old wheels copied over. On failure m_WheelIndex stays -1, which Create checks.
void WheelCollider::AddWheelToRecreatedVehicle(Rigidbody& body)
{
    physx::PxVehicleNoDrive* old = body.m_Vehicle;
    const physx::PxU32 n = old != nullptr ? old->getNbWheels() : 0;
    if (n >= kMaxWheelsPerBody)
    {
        PhysicsError("Could not create wheel collider.  Maximum number of wheels per actor is 20.", GetInstanceID());
        return;
    }
    physx::PxVehicleNoDrive* vehicle = physx::PxVehicleNoDrive::allocate(n + 1);
    if (vehicle == nullptr)
        return;
    std::vector<physx::PxWheelQueryResult> results(n + 1);
    for (physx::PxU32 j = 0; j < n && j < body.m_WheelQueryResults.size(); ++j)
        results[j] = body.m_WheelQueryResults[j];
    // After the swap the local vector owns the old buffer. The registry entry of the old vehicle
    // still points to it, and it lives until this method returns, after that entry has been
    // removed.
    body.m_WheelQueryResults.swap(results);
    const int oldIndex = body.m_VehicleIndex;
    body.m_Vehicle = vehicle;
    // The new vehicle is registered before the old one goes, so the registry never runs empty in
    // between and is not torn down.
    body.m_VehicleIndex = AddVehicle(vehicle, n + 1, body.m_WheelQueryResults.data());
    m_WheelIndex = int(n);
    physx::PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    sim.setMinLongSlipDenominator(4);
    for (physx::PxU32 j = 0; j < n; ++j)
    {
        sim.copy(old->mWheelsSimData, j, j);
        vehicle->mWheelsDynData.setUserData(j, old->mWheelsDynData.getUserData(j));
        physx::PxFilterData q = old->mWheelsSimData.getSceneQueryFilterData(j);
        q.word2 = (physx::PxU32(body.m_VehicleIndex + 1) << 16) | (q.word2 & 0xFFFF);
        sim.setSceneQueryFilterData(j, q);
    }
    AddWheelToExistingVehicle(body, *vehicle, n);
    // Ties the vehicle to its actor. This must come before RemoveVehicle below, which finds the
    // body through the actor when it moves the new vehicle.
    vehicle->setup(GetDynamicsSDK(), body.GetActor(), sim);
    vehicle->setToRestState();
    // Carried over after setToRestState, which zeroes the rotation, so the existing wheels keep
    // spinning when another is added.
    for (physx::PxU32 j = 0; j < n; ++j)
    {
        vehicle->mWheelsDynData.setWheelRotationSpeed(j, old->mWheelsDynData.getWheelRotationSpeed(j));
        vehicle->mWheelsDynData.setWheelRotationAngle(j, old->mWheelsDynData.getWheelRotationAngle(j));
        vehicle->mWheelsDynData.setTireForceShaderData(j, old->mWheelsDynData.getTireForceShaderData(j));
    }
    vehicle->mWheelsDynData.setTireForceShaderData(n, &m_ForwardFriction);
    vehicle->mWheelsDynData.setTireForceShaderFunction(&VehicleComputeTireForce);
    if (old != nullptr)
    {
        // The new vehicle is last in the registry, so it moves into the freed place and the body
        // gets its former index back: with old at 1 and new at 3, m_VehicleIndex ends as 1.
        RemoveVehicle(old, unsigned(oldIndex));
        old->free();
    }
}

// Gives the wheel its slot on the nearest suitable body, giving up a slot it already has. Without
// a body it just warns and stays inactive.
void WheelCollider::Create(const Rigidbody* excluded)
{
    if (m_WheelIndex != -1)
        Cleanup();
    if (FindNewAttachedRigidbody(excluded) == nullptr)
    {
        PhysicsWarning("WheelCollider requires an attached Rigidbody to function.", GetInstanceID());
        return;
    }
    Rigidbody* body = FindNewAttachedRigidbody(excluded);
    body->Create(true);
    m_AttachedBody = body;
    if (body->GetActor() == nullptr)
    {
        PhysicsError("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
        return;
    }
    if (physx::PxVehicleNoDrive* vehicle = body->m_Vehicle)
        for (physx::PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
            if (vehicle->mWheelsSimData.getIsWheelDisabled(i))
            {
                AddWheelToExistingVehicle(*body, *vehicle, i);
                InvalidateVehicle(unsigned(body->m_VehicleIndex));
                return;
            }
    AddWheelToRecreatedVehicle(*body);
    // No slot was given, for example at the wheel limit, so the body is forgotten again.
    if (m_WheelIndex == -1)
        m_AttachedBody = nullptr;
}

// Gives up the slot. It can run repeatedly, as deactivation, main thread cleanup and the
// destructor all call it: a second run finds index -1 and does nothing more.
void WheelCollider::Cleanup()
{
    if (m_WheelIndex != -1 && m_AttachedBody != nullptr && m_AttachedBody->m_Vehicle != nullptr)
    {
        physx::PxVehicleNoDrive* vehicle = m_AttachedBody->m_Vehicle;
        const physx::PxU32 i = physx::PxU32(m_WheelIndex);
        vehicle->mWheelsDynData.setUserData(i, nullptr);
        // The slot is disabled rather than removed, so the other wheels keep their indices and
        // Create can fill it later.
        vehicle->mWheelsSimData.disableWheel(i);
        vehicle->mWheelsSimData.setSceneQueryFilterData(i, physx::PxFilterData());
        bool any = false;
        for (physx::PxU32 w = 0; w < vehicle->getNbWheels(); ++w)
            any = any || !vehicle->mWheelsSimData.getIsWheelDisabled(w);
        if (!any)
        {
            // Taken out of the registry before being freed, since UpdateVehicles walks those
            // pointers.
            RemoveVehicle(vehicle, unsigned(m_AttachedBody->m_VehicleIndex));
            vehicle->free();
            m_AttachedBody->m_Vehicle = nullptr;
            m_AttachedBody->m_VehicleIndex = -1;
        }
    }
    m_WheelIndex = -1;
    m_AttachedBody = nullptr;
}

void WheelCollider::CreatePhysXObjIfNeeded()
{
    if (m_WheelIndex == -1 && IsActiveAndEnabled())
        Create(nullptr);
}

// Brings the vehicle in line with a moved transform. Flag 0x40 asks whether the wheel now belongs
// to another body, and the collider is rebuilt just if it does.
void WheelCollider::TransformChanged(int flags)
{
    if ((flags & 0x40) != 0)
    {
        if (FindNewAttachedRigidbody(nullptr) != m_AttachedBody)
            RecreateCollider(nullptr);
        return;
    }
    if (!IsInitialized())
        return;
    physx::PxVehicleNoDrive* vehicle = GetVehicleNoDrive();
    ComputeWheelCentreOfMassOffset();
    UpdateVehicleSpringCMOffsetsAndMasses(*m_AttachedBody, *vehicle, m_AttachedBody->GetMass());
    // Radius, inertia and travel depend on the world scale and not on position, so they are
    // rewritten for this flag alone.
    if ((flags & 8) != 0)
    {
        WriteWheelMass();
        WriteSuspensionTravel();
    }
    WakeBody();
}

void RegisterClass_WheelCollider()
{
    RegisterInitializeClassCallback(WheelCollider::GetClassIDStatic(), &WheelCollider::RegisterClass, &WheelCollider::InitializeClass, nullptr,
                                    &WheelCollider::CleanupClass);
}
