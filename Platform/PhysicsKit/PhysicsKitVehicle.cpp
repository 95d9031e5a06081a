// The kit's vehicles without a drive train. Each wheel casts its suspension ray once a step; the
// update turns the hit into a sprung spring and damper force, slips from the wheel's spin and the
// ground speed, the user's tire forces at the application points, and the wheel's spin from drive,
// brake, damping and the tire's torque. The tire's torque never spins the wheel past rolling, so a
// light wheel on a stiff tire stays stable at the scene's step.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace physx
{
namespace kit
{
// raycastInto dereferences shape whenever this returns true, so true must come with a shape filled
// in. accept is called with context and decides which shapes count.
bool SceneRaycast(PxScene* scene, const PxVec3& origin, const PxVec3& direction, float distance, bool (*accept)(const PxShape&, void*),
                  void* context, PxRaycastHit& hit, PxShape*& shape);
void JointReportError(PxErrorCode code, const char* message);

namespace
{
// Both allocate functions refuse more wheels than this, and the update and the sprung mass solver
// size stack arrays by it, so it can't be raised in one place alone.
const PxU32 kMaxWheels = 20;

PxVec3 Cross(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// The fallback covers vectors too short to give a direction, so callers always get something
// usable instead of a division by almost zero.
PxVec3 Unit(const PxVec3& v, const PxVec3& fallback)
{
    const float l = Length(v);
    return l > 1e-6f ? v * (1.0f / l) : fallback;
}

// What Accept gets through its void pointer. It lives on raycastInto's stack, so it is valid only
// during that one cast.
struct Filter
{
    const PxBatchQueryDesc* desc;
    PxFilterData query;
};

// Without a shader every shape except a trigger can stop the ray. With one, the shader alone
// decides, triggers included, and only a return of 2 accepts the shape; the flags it may write are
// dropped.
bool Accept(const PxShape& shape, void* context)
{
    const Filter& f = *static_cast<const Filter*>(context);
    if (f.desc->preFilterShader == nullptr)
        return (shape.getFlags() & eTRIGGER_SHAPE) == 0;
    PxU32 flags = 0;
    return f.desc->preFilterShader(f.query, shape.getQueryFilterData(), nullptr, 0, flags) == 2;
}

// Raw storage with each element constructed in place. A count of 0 still allocates room for one
// element. Pair it with DeleteArray, not delete[], because the memory comes from operator new.
template<class T>
T* NewArray(PxU32 n)
{
    T* a = static_cast<T*>(::operator new(sizeof(T) * (n != 0 ? n : 1)));
    for (PxU32 i = 0; i < n; ++i)
        new (a + i) T();
    return a;
}

// Only gives the memory back and runs no destructors, so the element types must not own anything
// that needs one.
template<class T>
void DeleteArray(T* a)
{
    ::operator delete(a);
}
} // namespace
} // namespace kit

using kit::Cross;
using kit::Dot;

// ---- simulation and dynamic data -------------------------------------------------------------

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    // At least one wheel is guaranteed from here on, which lets the reference getters fall back to
    // wheel 0.
    if (nbWheels == 0 || nbWheels > kit::kMaxWheels)
        return nullptr;
    PxVehicleWheelsSimData* d = new PxVehicleWheelsSimData();
    d->m_Wheels = kit::NewArray<Wheel>(nbWheels);
    d->m_Count = nbWheels;
    return d;
}

// Only for objects made by allocate: it ends in delete this. The copy embedded in a vehicle is
// released by PxVehicleNoDrive::free instead.
void PxVehicleWheelsSimData::free()
{
    kit::DeleteArray(m_Wheels);
    delete this;
}

// Expands to a complete if statement, so it is used without a semicolon. The variadic part is the
// return value and stays empty in void functions. m_Count is the member of whichever class uses
// it.
#define OSTRA_WHEEL_OR_RETURN(w, ...) \
    if ((w) >= m_Count)               \
        return __VA_ARGS__;

void PxVehicleWheelsSimData::setSuspensionData(PxU32 w, const PxVehicleSuspensionData& data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].suspension = data;
}

// Returns a reference, so there is no neutral value to hand back for a bad index; wheel 0 stands
// in.
const PxVehicleSuspensionData& PxVehicleWheelsSimData::getSuspensionData(PxU32 w) const
{
    return m_Wheels[w < m_Count ? w : 0].suspension;
}

void PxVehicleWheelsSimData::setWheelData(PxU32 w, const PxVehicleWheelData& data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].wheel = data;
}

const PxVehicleWheelData& PxVehicleWheelsSimData::getWheelData(PxU32 w) const
{
    return m_Wheels[w < m_Count ? w : 0].wheel;
}

void PxVehicleWheelsSimData::setTireData(PxU32 w, const PxVehicleTireData& data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].tire = data;
}

// Stored at unit length, since the ray cast and the suspension use it as a distance axis. A
// direction too short to normalise becomes straight down the local y axis.
void PxVehicleWheelsSimData::setSuspTravelDirection(PxU32 w, const PxVec3& direction)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].travel = kit::Unit(direction, PxVec3(0, -1, 0));
}

PxVec3 PxVehicleWheelsSimData::getSuspTravelDirection(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, PxVec3())
    return m_Wheels[w].travel;
}

// The offset is taken in the centre of mass frame, as are the force points below: the ray casts
// and the update transform them by the body's mass pose, not by the actor's pose. Values that
// aren't finite leave the old offset in place.
void PxVehicleWheelsSimData::setWheelCentreOffset(PxU32 w, const PxVec3& offset)
{
    OSTRA_WHEEL_OR_RETURN(w)
    if (offset.isFinite())
        m_Wheels[w].centre = offset;
}

PxVec3 PxVehicleWheelsSimData::getWheelCentreOffset(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, PxVec3())
    return m_Wheels[w].centre;
}

void PxVehicleWheelsSimData::setSuspForceAppPointOffset(PxU32 w, const PxVec3& offset)
{
    OSTRA_WHEEL_OR_RETURN(w)
    if (offset.isFinite())
        m_Wheels[w].suspForcePoint = offset;
}

void PxVehicleWheelsSimData::setTireForceAppPointOffset(PxU32 w, const PxVec3& offset)
{
    OSTRA_WHEEL_OR_RETURN(w)
    if (offset.isFinite())
        m_Wheels[w].tireForcePoint = offset;
}

PxVec3 PxVehicleWheelsSimData::getTireForceAppPointOffset(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, PxVec3())
    return m_Wheels[w].tireForcePoint;
}

void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 w, const PxFilterData& data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].query = data;
}

PxFilterData PxVehicleWheelsSimData::getSceneQueryFilterData(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, PxFilterData())
    return m_Wheels[w].query;
}

void PxVehicleWheelsSimData::setWheelShapeMapping(PxU32 w, PxI32 shape)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].shape = shape;
}

void PxVehicleWheelsSimData::enableWheel(PxU32 w)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].disabled = false;
}

void PxVehicleWheelsSimData::disableWheel(PxU32 w)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].disabled = true;
}

// An index past the wheels reads as disabled, so callers that loop too far skip it.
bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, true)
    return m_Wheels[w].disabled;
}

// Below the threshold of forward speed the update runs the first count of substeps, otherwise the
// second. The negated comparison also rejects NaN, and on any bad argument all three old values
// stay.
void PxVehicleWheelsSimData::setSubStepCount(float threshold, PxU32 below, PxU32 above)
{
    if (!(threshold > 0) || below == 0 || above == 0 || below > 255 || above > 255)
    {
        kit::JointReportError(eINVALID_PARAMETER, "PxVehicleWheelsSimData::setSubStepCount: the threshold and counts must be positive");
        return;
    }
    m_SubStepThreshold = threshold;
    m_StepsBelow = below;
    m_StepsAbove = above;
}

void PxVehicleWheelsSimData::getSubStepCount(float& threshold, PxU32& below, PxU32& above) const
{
    threshold = m_SubStepThreshold;
    below = m_StepsBelow;
    above = m_StepsAbove;
}

// This is the smallest ground speed the longitudinal slip is divided by, so it has to stay above
// zero or a standing vehicle would divide by zero. Bad values are ignored without a report.
void PxVehicleWheelsSimData::setMinLongSlipDenominator(float denominator)
{
    if (denominator > 0 && std::isfinite(denominator))
        m_MinLongSlipDenominator = denominator;
}

void PxVehicleWheelsSimData::setTireLoadFilterData(float minNormalisedLoad, float maxNormalisedLoad)
{
    // The bounds the normalised load is held within: finite, not negative, in order.
    if (!std::isfinite(minNormalisedLoad) || !std::isfinite(maxNormalisedLoad) || minNormalisedLoad < 0 || maxNormalisedLoad < minNormalisedLoad)
    {
        kit::JointReportError(eINVALID_PARAMETER, "PxVehicleWheelsSimData::setTireLoadFilterData: the loads must be finite, not negative and in order");
        return;
    }
    m_MinLoad = minNormalisedLoad;
    m_MaxLoad = maxNormalisedLoad;
}

// Copies the whole wheel record, not just one group of settings. source may be this same object,
// to repeat one wheel's setup on another.
void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& source, PxU32 sourceWheel, PxU32 targetWheel)
{
    if (sourceWheel >= source.m_Count || targetWheel >= m_Count)
        return;
    m_Wheels[targetWheel] = source.m_Wheels[sourceWheel];
}

#undef OSTRA_WHEEL_OR_RETURN
// The same guard again, now reading m_Count of the dynamic data.
#define OSTRA_WHEEL_OR_RETURN(w, ...) \
    if ((w) >= m_Count)               \
        return __VA_ARGS__;

// In radians per second: the update multiplies it by the radius for the rim speed and by the
// substep for the angle. A value that isn't finite is ignored, as it would spread to every later
// step.
void PxVehicleWheelsDynData::setWheelRotationSpeed(PxU32 w, float speed)
{
    OSTRA_WHEEL_OR_RETURN(w)
    if (std::isfinite(speed))
        m_Wheels[w].speed = speed;
}

float PxVehicleWheelsDynData::getWheelRotationSpeed(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, 0.0f)
    return m_Wheels[w].speed;
}

void PxVehicleWheelsDynData::setWheelRotationAngle(PxU32 w, float angle)
{
    OSTRA_WHEEL_OR_RETURN(w)
    if (std::isfinite(angle))
        m_Wheels[w].angle = angle;
}

float PxVehicleWheelsDynData::getWheelRotationAngle(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, 0.0f)
    return m_Wheels[w].angle;
}

void PxVehicleWheelsDynData::setUserData(PxU32 w, void* data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].user = data;
}

void* PxVehicleWheelsDynData::getUserData(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, nullptr)
    return m_Wheels[w].user;
}

// Only the pointer is kept and the tire function receives it in each substep, so the data must
// outlive its use here.
void PxVehicleWheelsDynData::setTireForceShaderData(PxU32 w, const void* data)
{
    OSTRA_WHEEL_OR_RETURN(w)
    m_Wheels[w].shader = data;
}

const void* PxVehicleWheelsDynData::getTireForceShaderData(PxU32 w) const
{
    OSTRA_WHEEL_OR_RETURN(w, nullptr)
    return m_Wheels[w].shader;
}
#undef OSTRA_WHEEL_OR_RETURN

// ---- the vehicle ------------------------------------------------------------------------------

PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    if (nbWheels == 0 || nbWheels > kit::kMaxWheels)
        return nullptr;
    PxVehicleNoDrive* v = new PxVehicleNoDrive();
    v->mWheelsSimData.m_Wheels = kit::NewArray<PxVehicleWheelsSimData::Wheel>(nbWheels);
    v->mWheelsSimData.m_Count = nbWheels;
    v->mWheelsDynData.m_Wheels = kit::NewArray<PxVehicleWheelsDynData::Wheel>(nbWheels);
    v->mWheelsDynData.m_Count = nbWheels;
    return v;
}

// The embedded data blocks go with the vehicle, so only their arrays are freed by hand. The actor
// is left alone.
void PxVehicleNoDrive::free()
{
    kit::DeleteArray(mWheelsSimData.m_Wheels);
    kit::DeleteArray(mWheelsDynData.m_Wheels);
    delete this;
}

void PxVehicleNoDrive::setup(PxPhysics*, PxRigidDynamic* actor, const PxVehicleWheelsSimData& simData)
{
    m_Actor = actor;
    // The vehicle keeps the wheel count it was allocated with. Set up from 6 wheels, a vehicle of
    // 4 takes the first 4; set up from 4, a vehicle of 6 leaves its last 2 as they were.
    const PxU32 n = std::min(mWheelsSimData.m_Count, simData.m_Count);
    for (PxU32 i = 0; i < n; ++i)
        mWheelsSimData.m_Wheels[i] = simData.m_Wheels[i];
    mWheelsSimData.m_SubStepThreshold = simData.m_SubStepThreshold;
    mWheelsSimData.m_StepsBelow = simData.m_StepsBelow;
    mWheelsSimData.m_StepsAbove = simData.m_StepsAbove;
    mWheelsSimData.m_MinLongSlipDenominator = simData.m_MinLongSlipDenominator;
}

// Clears the motion but not the drive, brake and steer values, which act again at the next update.
// With hadJounce false the damper adds nothing at the first contact, and with mRays null the
// wheels count as airborne until new rays are cast.
void PxVehicleNoDrive::setToRestState()
{
    for (PxU32 i = 0; i < mWheelsDynData.m_Count; ++i)
    {
        PxVehicleWheelsDynData::Wheel& w = mWheelsDynData.m_Wheels[i];
        w.speed = w.angle = w.jounce = 0;
        w.hadJounce = false;
    }
    mRays = nullptr;
}

// Writes a setter and getter pair for one field of the dynamic wheel. The setter drops bad indices
// and values that aren't finite; the getter gives 0 for a bad index.
#define OSTRA_DYN_VALUE(Name, field)                                    \
    void PxVehicleNoDrive::set##Name(PxU32 w, float value)              \
    {                                                                   \
        if (w < mWheelsDynData.m_Count && std::isfinite(value))         \
            mWheelsDynData.m_Wheels[w].field = value;                   \
    }                                                                   \
    float PxVehicleNoDrive::get##Name(PxU32 w) const                    \
    {                                                                   \
        return w < mWheelsDynData.m_Count ? mWheelsDynData.m_Wheels[w].field : 0.0f; \
    }
OSTRA_DYN_VALUE(DriveTorque, drive)
OSTRA_DYN_VALUE(BrakeTorque, brake)
OSTRA_DYN_VALUE(SteerAngle, steer)
#undef OSTRA_DYN_VALUE

// ---- ray casts --------------------------------------------------------------------------------

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    if (desc.maxRaycasts == 0 || desc.userRaycastResultBuffer == nullptr)
    {
        kit::JointReportError(eINVALID_PARAMETER, "PxCreateBatchQuery: a result buffer of at least one ray is needed");
        return nullptr;
    }
    PxBatchQuery* q = new PxBatchQuery();
    // The scene is held by pointer and the result buffer stays the caller's, so both must outlive
    // the query.
    q->m_Scene = &scene;
    q->m_Desc = desc;
    return q;
}

void PxBatchQuery::release()
{
    delete this;
}

// Casts at once and uses up one entry of the caller's result buffer per call. A miss uses an entry
// too; false means that the buffer is full, not that nothing was hit.
bool PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData)
{
    if (m_Next >= m_Desc.maxRaycasts)
        return false;
    raycastInto(m_Desc.userRaycastResultBuffer[m_Next++], origin, unitDir, distance, filterData);
    return true;
}

void PxBatchQuery::raycastInto(PxRaycastQueryResult& r, const PxVec3& origin, const PxVec3& unitDir, float distance,
                               const PxFilterData& filterData) const
{
    // Reset first, so a miss can't leave an earlier hit in a reused record.
    r = PxRaycastQueryResult();
    kit::Filter filter{&m_Desc, filterData};
    PxShape* shape = nullptr;
    if (kit::SceneRaycast(m_Scene, origin, unitDir, distance, &kit::Accept, &filter, r.block, shape))
    {
        r.hasBlock = true;
        r.shape = shape;
        r.actor = shape->getActor();
    }
}

// Nothing to do, because each ray was already cast when it was asked for.
void PxBatchQuery::execute() {}

namespace
{
// The mass frame in world space. The wheel offsets are relative to it, and the inertia tensor is
// diagonal in it.
PxTransform CentreOfMassPose(PxRigidDynamic& actor)
{
    return actor.getGlobalPose() * actor.getCMassLocalPose();
}
} // namespace

// Run this before PxVehicleUpdates in each step. It fills one record per wheel, packed vehicle
// after vehicle, and leaves each vehicle a pointer to its first record. The records are the
// caller's and must stay alive and unchanged until the update has read them.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles, PxU32 nbSceneQueryResults,
                                 PxRaycastQueryResult* sceneQueryResults)
{
    if (batchQuery == nullptr || vehicles == nullptr || sceneQueryResults == nullptr)
        return;
    batchQuery->clear();
    PxU32 used = 0;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr)
            continue;
        const PxU32 n = vehicle->getNbWheels();
        PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
        // A vehicle whose wheels don't all fit gets no rays at all, and its wheels then count as
        // airborne. used does not move, so a later vehicle with fewer wheels may still fit.
        if (actor == nullptr || used + n > nbSceneQueryResults)
        {
            vehicle->mRays = nullptr;
            continue;
        }
        vehicle->mRays = sceneQueryResults + used;
        const PxTransform com = CentreOfMassPose(*actor);
        for (PxU32 w = 0; w < n; ++w)
        {
            const PxVehicleWheelsSimData::Wheel& wheel = vehicle->mWheelsSimData.m_Wheels[w];
            const PxVec3 travel = com.q.rotate(wheel.travel);
            // The ray starts at the wheel centre's fully compressed position and reaches the
            // bottom of the fully drooped wheel. With compression 0.1, droop 0.2 and radius 0.3 it
            // starts 0.1 above the rest centre and is 0.6 long. PrepareWheel rebuilds the same
            // start, so the two must change together.
            const PxVec3 start = com.transform(wheel.centre) - travel * wheel.suspension.mMaxCompression;
            const float length = wheel.suspension.mMaxCompression + wheel.suspension.mMaxDroop + wheel.wheel.mRadius;
            // A disabled wheel still takes its record, cleared, so that mRays + w belongs to wheel
            // w.
            sceneQueryResults[used] = PxRaycastQueryResult();
            if (!wheel.disabled && length > 0)
                batchQuery->raycastInto(sceneQueryResults[used], start, travel, length, wheel.query);
            ++used;
        }
    }
}

// ---- the friction table -----------------------------------------------------------------------

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes)
{
    // At most 2^20 pairs: a larger table is no one's, and its size could overflow on 32 bits.
    if (maxNbTireTypes == 0 || maxNbSurfaceTypes == 0 || maxNbTireTypes > (1u << 20) || maxNbSurfaceTypes > (1u << 20) ||
        std::uint64_t(maxNbTireTypes) * maxNbSurfaceTypes > (1u << 20))
        return nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->m_MaxTireTypes = maxNbTireTypes;
    pairs->m_MaxSurfaceTypes = maxNbSurfaceTypes;
    // A table of one tire and one surface type needs no arrays; setup and getSurfaceType then use
    // m_OneMaterial and m_OneType. Only then are the pointers null.
    if (maxNbTireTypes > 1 || maxNbSurfaceTypes > 1)
    {
        pairs->m_Friction = new float[size_t(maxNbTireTypes) * maxNbSurfaceTypes];
        pairs->m_Materials = new const PxMaterial*[maxNbSurfaceTypes];
        pairs->m_Types = new PxU32[maxNbSurfaceTypes];
        pairs->m_Friction[0] = 1.0f;
    }
    return pairs;
}

PxVehicleDrivableSurfaceToTireFrictionPairs::~PxVehicleDrivableSurfaceToTireFrictionPairs()
{
    delete[] m_Friction;
    delete[] m_Materials;
    delete[] m_Types;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete this;
}

// Replaces the whole table: every friction goes back to 1, so call setTypePairFriction afterwards.
// The checks all come before the first write, so a refused call leaves the old table as it was.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** materials,
                                                        const PxVehicleDrivableSurfaceType* types)
{
    bool valid = nbTireTypes > 0 && nbSurfaceTypes > 0 && nbTireTypes <= m_MaxTireTypes && nbSurfaceTypes <= m_MaxSurfaceTypes &&
                 materials != nullptr && types != nullptr;
    // Types are used as row numbers in the friction table, so each has to be below the surface
    // count. Several materials may share a type.
    for (PxU32 i = 0; valid && i < nbSurfaceTypes; ++i)
        valid = types[i].mType < nbSurfaceTypes;
    if (!valid)
    {
        kit::JointReportError(eINVALID_PARAMETER, "PxVehicleDrivableSurfaceToTireFrictionPairs::setup: counts past the table or a surface type past them");
        return;
    }
    m_TireTypes = nbTireTypes;
    m_SurfaceTypes = nbSurfaceTypes;
    m_Listed = nbSurfaceTypes;
    float* f = friction();
    for (PxU32 i = 0; i < nbTireTypes * nbSurfaceTypes; ++i)
        f[i] = 1.0f;
    // With null arrays the table allows a single surface type, so the loop below writes only
    // element 0 and the address of one member is enough.
    const PxMaterial** listed = m_Materials != nullptr ? m_Materials : &m_OneMaterial;
    PxU32* listedTypes = m_Types != nullptr ? m_Types : &m_OneType;
    for (PxU32 i = 0; i < nbSurfaceTypes; ++i)
    {
        listed[i] = materials[i];
        listedTypes[i] = types[i].mType;
    }
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float value)
{
    if (surfaceType >= m_SurfaceTypes || tireType >= m_TireTypes || !(value >= 0) || !std::isfinite(value))
    {
        kit::JointReportError(eINVALID_PARAMETER, "PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction: a pair past the table or a bad friction");
        return;
    }
    // One row per surface type, with the tire count given to setup as the row length, not the
    // allocated maximum. With 3 tire types, surface 2 and tire 1 land at 2 * 3 + 1 = 7.
    friction()[surfaceType * m_TireTypes + tireType] = value;
}

float PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    if (surfaceType >= m_SurfaceTypes || tireType >= m_TireTypes)
        return 1.0f;
    return friction()[surfaceType * m_TireTypes + tireType];
}

// Searches in order, so the first entry wins if a material is listed twice. A null or unlisted
// material counts as surface type 0.
PxU32 PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(const PxMaterial* material) const
{
    if (material == nullptr)
        return 0;
    const PxMaterial* const* listed = m_Materials != nullptr ? m_Materials : &m_OneMaterial;
    const PxU32* listedTypes = m_Types != nullptr ? m_Types : &m_OneType;
    for (PxU32 i = 0; i < m_Listed; ++i)
        if (listed[i] == material)
            return listedTypes[i];
    return 0;
}

// ---- the update -------------------------------------------------------------------------------

namespace
{
// Sums what all wheels do to one body, as force and torque about the centre of mass, so the body
// gets a single push at the end of the update.
struct Step
{
    PxVec3 force, torque;
    // The body's inverse mass and inverse inertia (mass frame), and how many wheels share it.
    float inverseMass = 0;
    PxVec3 inverseInertia;
    PxU32 wheels = 1;
};

// The inverse of the body's effective mass at a point (relative to the centre) along a direction.
float InverseMassAt(const Step& step, const PxTransform& com, const PxVec3& r, const PxVec3& n)
{
    // The inertia is diagonal only in the mass frame, so the lever term is rotated there first.
    // For an inverse mass of 0.001, a lever of 0.5 at right angles and an inverse inertia of 0.002
    // on that axis this gives 0.001 + 0.25 * 0.002 = 0.0015. At the centre itself only the inverse
    // mass is left.
    const PxVec3 c = com.q.getConjugate().rotate(Cross(r, n));
    return step.inverseMass + c.x * c.x * step.inverseInertia.x + c.y * c.y * step.inverseInertia.y + c.z * c.z * step.inverseInertia.z;
}

// One substep of one wheel: its query record filled, the forces on the body added to the step.
// What a wheel's contact is for the whole step: the body does not move between substeps.
struct Contact
{
    bool touching = false;
    float spring = 0, vLong = 0, vLat = 0, mostLat = 0, latSlip = 0, longSlipScale = 0, friction = 1;
    PxVec3 longDir, latDir, tireArm;
};

// The wheel's suspension and its tire frame for the step; its query record filled.
Contact PrepareWheel(PxVehicleWheels& vehicle, PxU32 w, const PxTransform& com, const PxVec3& linear, const PxVec3& angular, float dt, float g,
                     const PxRaycastQueryResult* ray, const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs, PxWheelQueryResult& q, Step& step)
{
    const PxVehicleWheelsSimData::Wheel& sim = vehicle.mWheelsSimData.m_Wheels[w];
    PxVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.m_Wheels[w];
    const PxVehicleSuspensionData& s = sim.suspension;
    // Held above zero because the slip, the rolling speed and the tire function all divide by it.
    const float radius = std::max(sim.wheel.mRadius, 1e-5f);
    const PxVec3 travel = com.q.rotate(sim.travel);
    const PxVec3 start = com.transform(sim.centre) - travel * s.mMaxCompression;
    q = PxWheelQueryResult();
    q.suspLineStart = start;
    q.suspLineDir = travel;
    q.suspLineLength = s.mMaxCompression + s.mMaxDroop + radius;
    q.steerAngle = dyn.steer;
    Contact c;
    float t = 0;
    if (ray != nullptr && ray->hasBlock)
    {
        const float along = Dot(travel, ray->block.normal);
        // The distance along the ray to the plane of the hit. For a ray straight down and flat
        // ground 0.45 below the start it is -0.45 / -1 = 0.45. A surface nearly parallel to the
        // ray, or facing away from its start, would make the division useless, so the cast's own
        // distance is taken.
        t = along < -1e-3f ? Dot(ray->block.position - start, ray->block.normal) / along : ray->block.distance;
        // t - radius is how far the wheel centre sits below the start of the ray. Beyond full
        // droop the wheel hangs free.
        c.touching = t - radius <= s.mMaxCompression + s.mMaxDroop;
    }
    if (!c.touching)
    {
        // Forget the last jounce, so that landing isn't read as a sudden jump from full droop,
        // which would give a huge damper force.
        dyn.hadJounce = false;
        dyn.jounce = -s.mMaxDroop;
        q.suspJounce = dyn.jounce;
        return c;
    }
    // Positive when compressed, 0 at rest, negative in droop. With compression 0.1, radius 0.3 and
    // t = 0.45 the centre is 0.15 below the start, so the jounce is 0.1 - 0.15 = -0.05.
    const float jounce = std::max(-s.mMaxDroop, std::min(s.mMaxCompression, s.mMaxCompression - (t - radius)));
    // Taken over the whole step, as the rays are cast once per step. The first step of a contact
    // has no earlier jounce, so the damper stays out of it.
    const float jounceSpeed = dyn.hadJounce ? (jounce - dyn.jounce) / dt : 0.0f;
    dyn.jounce = jounce;
    dyn.hadJounce = true;
    // At zero jounce the spring carries exactly the wheel's sprung mass; compression adds to that
    // and droop takes away. The lower bound keeps the suspension from pulling the body towards the
    // ground.
    c.spring = std::max(0.0f, s.mSprungMass * g + s.mSpringStrength * jounce + s.mSpringDamperRate * jounceSpeed);
    const PxVec3 up = travel * -1.0f;
    const PxVec3 suspArm = com.transform(sim.suspForcePoint) - com.p;
    // The force acts along the suspension, not along the ground normal, and the torque comes from
    // its own application point.
    step.force = step.force + up * c.spring;
    step.torque = step.torque + Cross(suspArm, up * c.spring);

    const PxVec3 normal = kit::Unit(ray->block.normal, up);
    PxVec3 forward = com.q.rotate(PxVec3(0, 0, 1));
    if (dyn.steer != 0)
    {
        const float half = dyn.steer / 2, sh = std::sin(half);
        // Steering turns the forward axis about the suspension's up axis, in radians. On level
        // ground an angle of 0.2 gives about (0.199, 0, 0.980), so positive steer points towards
        // +x, which is also the lateral direction.
        forward = PxQuat(up.x * sh, up.y * sh, up.z * sh, std::cos(half)).rotate(forward);
    }
    // Laid into the ground plane, so that tire forces on a slope run along the surface.
    c.longDir = kit::Unit(forward - normal * Dot(forward, normal), forward);
    c.latDir = kit::Unit(Cross(normal, c.longDir), PxVec3(1, 0, 0));
    const PxVec3 contact = start + travel * t;
    // The body's velocity at the contact point, spin included. It stays fixed for all substeps, as
    // do the values derived from it.
    const PxVec3 v = linear + Cross(angular, contact - com.p);
    c.vLong = Dot(v, c.longDir);
    c.vLat = Dot(v, c.latDir);
    // The floor of 1 on the forward speed keeps the angle small when the vehicle barely moves: a
    // sideways drift of 0.1 at standstill gives about 0.1 rad, not a right angle.
    c.latSlip = std::atan2(c.vLat, std::max(std::fabs(c.vLong), 1.0f));
    c.longSlipScale = 1.0f / std::max(std::fabs(c.vLong), vehicle.mWheelsSimData.m_MinLongSlipDenominator);
    c.tireArm = com.transform(sim.tireForcePoint) - com.p;
    // No more sideways force than stops this wheel's share of the body sliding (and rocking) there
    // within the body's step.
    const float inverse = InverseMassAt(step, com, c.tireArm, c.latDir);
    // For example, a sideways speed of 0.5, an inverse mass of 0.001, a step of 0.02 and 4 wheels
    // allow 0.5 / (0.001 * 0.02 * 4) = 6250 per wheel. Together they remove just the 0.5 in one
    // step; more would throw the body back the other way. The share counts every enabled wheel,
    // touching or not.
    c.mostLat = inverse > 0 ? std::fabs(c.vLat) / (inverse * dt * float(step.wheels)) : 0.0f;

    q.isInAir = false;
    q.tireContactActor = ray->actor;
    q.tireContactShape = ray->shape;
    // The ground's material gives the surface type; with the tire's type, the friction.
    q.tireSurfaceType = pairs.getSurfaceType(ray->shape != nullptr ? ray->shape->getMaterial() : nullptr);
    c.friction = pairs.getTypePairFriction(q.tireSurfaceType, sim.tire.mType);
    q.tireContactPoint = contact;
    q.tireContactNormal = normal;
    q.tireFriction = c.friction;
    q.suspJounce = jounce;
    q.suspSpringForce = c.spring;
    q.tireLongitudinalDir = c.longDir;
    q.tireLateralDir = c.latDir;
    return c;
}

// The tire model of vehicles without a tire function: forces linear in the slips, bounded by the
// friction circle of the load. The lateral stiffness is per degree of slip and per unit rest load,
// growing with the load up to mLatStiffX times the rest load; the longitudinal one is per unit
// gravity. Camber is always 0 here, so its stiffness adds nothing.
void ModelTire(const PxVehicleTireData& tire, float friction, float longSlip, float latSlip, float radius, float restLoad, float normalisedLoad,
               float load, float g, float& wheelTorque, float& longForce, float& latForce)
{
    const float latStiffness = tire.mLatStiffY * restLoad * std::min(normalisedLoad, tire.mLatStiffX) * (180.0f / 3.14159265f);
    const float longStiffness = tire.mLongitudinalStiffnessPerUnitGravity * g;
    float fx = longStiffness * longSlip;
    float fy = -latStiffness * latSlip;
    // The most force the ground can pass on. Forces of 3000 and 4000 add up to 5000; with a limit
    // of 2500 both are halved, to 1500 and 2000, which keeps their direction.
    const float most = std::max(0.0f, friction) * std::max(0.0f, load);
    const float total = std::sqrt(fx * fx + fy * fy);
    if (total > most)
    {
        const float scale = total > 0 ? most / total : 0.0f;
        fx *= scale;
        fy *= scale;
    }
    longForce = fx;
    latForce = fy;
    // The reaction to the ground force: a wheel that pushes the body forward is itself slowed.
    wheelTorque = -fx * radius;
}

// One substep of a wheel's spin and tire; the tire's force, weighted by the substep's share, goes to the step.
void SubstepWheel(PxVehicleWheels& vehicle, PxU32 w, const Contact& c, float h, float g, PxWheelQueryResult& q, Step& step, float share)
{
    const PxVehicleWheelsSimData::Wheel& sim = vehicle.mWheelsSimData.m_Wheels[w];
    PxVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.m_Wheels[w];
    const float radius = std::max(sim.wheel.mRadius, 1e-5f);
    const float inertia = std::max(sim.wheel.mMOI, 1e-5f);
    // Drive first, damping after; the tire and the brake follow.
    dyn.speed += h * dyn.drive / inertia;
    dyn.speed -= h * sim.wheel.mDampingRate * dyn.speed / inertia;
    if (c.touching)
    {
        const float rim = dyn.speed * radius;
        // Positive when the rim outruns the ground. A rim speed of 11 over ground at 10 gives 0.1,
        // as long as the least denominator is below 10.
        const float longSlip = (rim - c.vLong) * c.longSlipScale;
        const float latSlip = c.latSlip;
        float wheelTorque = 0, longForce = 0, latForce = 0, align = 0;
        const float restLoad = sim.suspension.mSprungMass * g;
        const PxVehicleWheelsSimData& data = vehicle.mWheelsSimData;
        // The load in units of the wheel's rest load, held within the filter's bounds. Without a
        // rest load there is nothing to divide by, and it is 0.
        const float normalised = restLoad > 0 ? std::max(data.m_MinLoad, std::min(data.m_MaxLoad, c.spring / restLoad)) : 0.0f;
        if (PxVehicleComputeTireForce f = vehicle.mWheelsDynData.m_Function)
            f(dyn.shader, c.friction, longSlip, latSlip, 0, dyn.speed, radius, 1.0f / radius, restLoad, normalised, c.spring, g,
              g > 0 ? 1.0f / g : 0, wheelTorque, longForce, latForce, align);
        else
            ModelTire(sim.tire, c.friction, longSlip, latSlip, radius, restLoad, normalised, c.spring, g, wheelTorque, longForce, latForce);
        // The function is the user's, so its results are checked: one NaN in the wheel speed would
        // stay there for good. Such a substep counts as having no tire force.
        if (!std::isfinite(longForce) || !std::isfinite(latForce) || !std::isfinite(wheelTorque))
            longForce = latForce = wheelTorque = 0;
        // The tire turns the wheel towards rolling, never past it; the force on the ground matches.
        const float rolling = c.vLong / radius;
        const float spun = dyn.speed + h * wheelTorque / inertia;
        if ((dyn.speed - rolling) * (spun - rolling) < 0)
        {
            // The force that stops exactly at rolling. With inertia 1, radius 0.5, a substep of
            // 0.01 and a speed of 21 against 20 it is 1 * 1 / (0.01 * 0.5) = 200. Keeping the
            // larger force would push the body with momentum the wheel never gave up.
            longForce = (dyn.speed - rolling) * inertia / (h * radius);
            dyn.speed = rolling;
        }
        else
            dyn.speed = spun;
        // Applied to both tire models, and after the friction circle, so it can only make the
        // force smaller.
        latForce = std::max(-c.mostLat, std::min(c.mostLat, latForce));
        // The body gets the average over the substeps: each of 4 substeps adds a quarter of its
        // force, and the sum acts for the whole step.
        const PxVec3 tireForce = (c.longDir * longForce + c.latDir * latForce) * share;
        step.force = step.force + tireForce;
        step.torque = step.torque + Cross(c.tireArm, tireForce);
        // Overwritten in each substep, so the caller sees the slips of the last one.
        q.longitudinalSlip = longSlip;
        q.lateralSlip = latSlip;
    }
    // The brake slows the wheel to a stop, not backwards.
    const float braking = h * dyn.brake / inertia;
    dyn.speed = std::fabs(dyn.speed) <= braking ? 0.0f : dyn.speed - (dyn.speed > 0 ? braking : -braking);
    dyn.angle += dyn.speed * h;
    // Wrapped only when large, to keep float precision. Dropping whole turns leaves the wheel's
    // pose the same.
    if (std::fabs(dyn.angle) > 1e4f)
        dyn.angle = std::fmod(dyn.angle, 6.2831853f);
}
} // namespace

void PxVehicleUpdates(float dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* queryResults)
{
    if (!(dt > 0) || !std::isfinite(dt) || vehicles == nullptr)
        return;
    // Only the strength of gravity is used, for the loads; the suspension force follows the
    // wheel's travel direction.
    const float g = kit::Length(gravity);
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        PxRigidDynamic* actor = vehicle != nullptr ? vehicle->getRigidDynamicActor() : nullptr;
        // Only a dynamic body in a scene can take the forces. Skipped vehicles keep their wheel
        // speeds and angles as they were.
        if (actor == nullptr || actor->getScene() == nullptr || (actor->getRigidBodyFlags() & eKINEMATIC) != 0)
            continue;
        const PxTransform com = CentreOfMassPose(*actor);
        const PxVec3 linear = actor->getLinearVelocity(), angular = actor->getAngularVelocity();
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        const float forwardSpeed = std::fabs(Dot(linear, com.q.rotate(PxVec3(0, 0, 1))));
        // At least one substep, since the step is divided by the count.
        const PxU32 substeps = std::max<PxU32>(1, forwardSpeed < sim.m_SubStepThreshold ? sim.m_StepsBelow : sim.m_StepsAbove);
        const float h = dt / float(substeps), share = 1.0f / float(substeps);
        const PxU32 n = vehicle->getNbWheels();
        PxWheelQueryResult scratch[kit::kMaxWheels];
        // Without a caller's array the records go to the stack, because the wheel functions write
        // to one in any case.
        PxWheelQueryResult* out = queryResults != nullptr && queryResults[v].wheelQueryResults != nullptr ? queryResults[v].wheelQueryResults : scratch;
        const PxU32 count = std::min(n, out == scratch ? kit::kMaxWheels : queryResults[v].nbWheelQueryResults);
        Step step;
        step.inverseMass = actor->getMass() > 0 ? 1.0f / actor->getMass() : 0.0f;
        const PxVec3 inertia = actor->getMassSpaceInertiaTensor();
        // An axis with no inertia gets an inverse of 0, so it counts as one that can't turn, in
        // keeping with the inverse mass above.
        step.inverseInertia = PxVec3(inertia.x > 0 ? 1 / inertia.x : 0, inertia.y > 0 ? 1 / inertia.y : 0, inertia.z > 0 ? 1 / inertia.z : 0);
        step.wheels = 0;
        for (PxU32 w = 0; w < n; ++w)
            step.wheels += sim.m_Wheels[w].disabled ? 0 : 1;
        // Never 0, because PrepareWheel divides by it.
        step.wheels = std::max<PxU32>(step.wheels, 1);
        for (PxU32 w = 0; w < count; ++w)
        {
            if (sim.m_Wheels[w].disabled)
            {
                out[w] = PxWheelQueryResult();
                continue;
            }
            // Spring force is added once here, for the whole step; only spin and tire force are
            // split into substeps below.
            const Contact c = PrepareWheel(*vehicle, w, com, linear, angular, dt, g, vehicle->mRays != nullptr ? vehicle->mRays + w : nullptr, frictionPairs,
                                           out[w], step);
            for (PxU32 k = 0; k < substeps; ++k)
                SubstepWheel(*vehicle, w, c, h, g, out[w], step, share);
            const PxVehicleWheelsDynData::Wheel& dyn = vehicle->mWheelsDynData.m_Wheels[w];
            // Travel points down, so a positive jounce lifts the wheel from its rest centre. The
            // rotation is the spin about the local x axis.
            out[w].localPose = PxTransform(sim.m_Wheels[w].centre - sim.m_Wheels[w].travel * dyn.jounce,
                                           PxQuat(std::sin(dyn.angle / 2), 0, 0, std::cos(dyn.angle / 2)));
        }
        // A body with nothing to apply isn't touched, as the calls below would wake it. A sum that
        // isn't finite is dropped whole.
        if (step.force.isFinite() && step.torque.isFinite() && (!step.force.isZero() || !step.torque.isZero()))
        {
            actor->addForce(step.force, eFORCE, true);
            actor->addTorque(step.torque, eFORCE, true);
        }
    }
}

void PxVehicleComputeSprungMasses(PxU32 n, const PxVec3* coordinates, const PxVec3& centreOfMass, float totalMass, PxU32 gravityDirection,
                                  float* masses)
{
    if (n == 0 || coordinates == nullptr || masses == nullptr)
        return;
    // The two axes across gravity.
    const int a0 = gravityDirection == 0 ? 1 : 0;
    const int a1 = gravityDirection == 2 ? 1 : 2;
    auto at = [](const PxVec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    // Closest to the equal split that sums to the mass and balances about the centre: m = M / n + A^T l
    // with (A A^T) l = b - A (M / n), rows of A: 1, x_i, z_i.
    const double equal = double(totalMass) / n;
    double rows[3][kit::kMaxWheels];
    const PxU32 count = std::min<PxU32>(n, kit::kMaxWheels);
    for (PxU32 i = 0; i < count; ++i)
    {
        rows[0][i] = 1;
        rows[1][i] = at(coordinates[i], a0) - at(centreOfMass, a0);
        rows[2][i] = at(coordinates[i], a1) - at(centreOfMass, a1);
    }
    double residual[3] = {0, 0, 0};
    for (int r = 0; r < 3; ++r)
        for (PxU32 i = 0; i < count; ++i)
            residual[r] -= rows[r][i] * equal;
    // Only the mass row has a target other than 0: the other two are distances from the centre, so
    // their weighted sums must vanish.
    residual[0] += totalMass;
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            m[r][c] = 0;
            for (PxU32 i = 0; i < count; ++i)
                m[r][c] += rows[r][i] * rows[c][i];
        }
    // A row that adds nothing (wheels in a line) is left out: its multiplier is 0.
    bool used[3] = {true, true, true};
    // Happens when all wheels sit level with the centre on that axis. Row 0 is always kept, as its
    // diagonal is the wheel count.
    for (int r = 1; r < 3; ++r)
        if (m[r][r] < 1e-9)
            used[r] = false;
    double l[3] = {0, 0, 0};
    // Gauss-Jordan on the rows in use.
    int index[3], k = 0;
    for (int r = 0; r < 3; ++r)
        if (used[r])
            index[k++] = r;
    double a[3][4];
    for (int r = 0; r < k; ++r)
    {
        for (int c = 0; c < k; ++c)
            a[r][c] = m[index[r]][index[c]];
        a[r][k] = residual[index[r]];
    }
    bool solved = true;
    for (int c = 0; c < k && solved; ++c)
    {
        // The largest entry in the column becomes the pivot, which limits rounding error.
        int pivot = c;
        for (int r = c + 1; r < k; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // The rows depend on each other, as with a single wheel off the centre. No balance can be
        // solved for then, the multipliers stay 0 and each wheel gets the equal split.
        if (std::fabs(a[pivot][c]) < 1e-12)
        {
            solved = false;
            break;
        }
        for (int j = 0; j <= k; ++j)
            std::swap(a[c][j], a[pivot][j]);
        // Clears the column above the pivot as well as below it, so only the diagonal is left and
        // no back substitution is needed.
        for (int r = 0; r < k; ++r)
            if (r != c)
            {
                const double f = a[r][c] / a[c][c];
                for (int j = c; j <= k; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    if (solved)
        for (int r = 0; r < k; ++r)
            l[index[r]] = a[r][k] / a[r][r];
    for (PxU32 i = 0; i < count; ++i)
    {
        double value = equal;
        for (int r = 0; r < 3; ++r)
            value += rows[r][i] * l[r];
        masses[i] = static_cast<float>(value);
    }
    // Wheels past the limit are no part of the solution, but the caller's array is still filled to
    // its end.
    for (PxU32 i = count; i < n; ++i)
        masses[i] = 0;
}

} // namespace physx
