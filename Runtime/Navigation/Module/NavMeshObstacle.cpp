/*
 * Keeps an obstacle's shape and works out when it has moved, come to rest or changed enough for
 * its users to react. Setters, loading and transform messages only raise bits in m_Status;
 * UpdateState later reads them, compares the transform with the last snapshot, and bumps
 * m_ChangeCount when the change matters. SnapshotTransform sets the new baseline and clears the
 * bits, so the two belong together. The world shape is computed from the transform on request and
 * is not cached, apart from the squared size kept with the snapshot.
 */
#include "Runtime/Navigation/Module/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/CarveHull.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/ObstacleShapes.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

namespace
{
const Vector3f kDefaultBoxExtents(0.5f, 0.5f, 0.5f);
const Vector3f kDefaultCylinderExtents(0.5f, 1.0f, 0.5f);

void OnObstacleTransformChanged(Object* receiver, int, MessageData& data)
{
    // The message's integer is a mask of what changed in the transform; OnTransformChanged turns
    // it into status bits.
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged((int)data.data);
}

void OnObstacleVelocityChanged(Object* receiver, int, MessageData& data)
{
    // Here the message data is a pointer to the velocity. A null one is ignored and the last
    // velocity stays.
    if (const Vector3f* velocity = reinterpret_cast<const Vector3f*>(data.data))
        static_cast<NavMeshObstacle*>(receiver)->SetVelocity(*velocity);
}

// The angle between two rotations, in radians.
float AngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
    // keeps rounding error from giving acos an input outside its range, which would return
    // not-a-number.
    const float dot = std::min(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(dot);
}

const Transform& TransformOf(const NavMeshObstacle& obstacle)
{
    // Needs an obstacle attached to a game object with a transform; neither pointer is checked
    // here, so the world-space methods share that precondition.
    return *static_cast<const Transform*>(obstacle.GetGameObject()->GetTransformPtr());
}
} // namespace

// Starting with kForceRebuild makes the first UpdateState take a real snapshot, so the placeholder
// snapshot values here are not compared with the transform.
NavMeshObstacle::NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RegistryIndex(-1), m_Shape(kBox), m_Center(0, 0, 0), m_Extents(kDefaultCylinderExtents),
      m_Carve(false), m_CarveOnlyStationary(true), m_MoveThreshold(0.1f), m_TimeToStationary(0.5f), m_Velocity(0, 0, 0),
      m_SnapshotPosition(0, 0, 0), m_SnapshotRotation(0, 0, 0, 1), m_SnapshotScale(1, 1, 1), m_ExtentSq(0),
      m_Status(kForceRebuild), m_Moving(0), m_RestTime(0), m_ChangeCount(0)
{
}

NavMeshObstacle::~NavMeshObstacle()
{
    // The manager's list holds a raw pointer to this obstacle, so one still registered must leave
    // it before its memory goes.
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterObstacle(m_RegistryIndex);
}

void NavMeshObstacle::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnObstacleTransformChanged, kMessageParameterInt);
    GameObject::RegisterMessageHandler(kClassID, kDidVelocityChange, &OnObstacleVelocityChanged,
                                       kMessageParameterVelocityChange);
}

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Raise this number when the stored layout changes, and add a branch below that converts the
    // previous one.
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    // Older data: a radius and height (an upright capsule), then one size per shape.
    if (transfer.IsOldVersion(1))
    {
        // These defaults stand when the old fields are absent. A radius of 0.5 and a height of 2
        // become extents (0.5, 1, 0.5) with the centre at y = 1, which puts the base at the
        // object's origin.
        float radius = 0.5f, height = 2.0f;
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(height, "m_Height");
        m_Extents = Vector3f(radius, height * 0.5f, radius);
        m_Center.y = height * 0.5f;
        m_Shape = kCapsule;
        m_CarveOnlyStationary = false;
    }
    else if (transfer.IsOldVersion(2))
    {
        // Size is a full measure while extents are halves: a box of (1, 1, 1) becomes (0.5, 0.5,
        // 0.5). For a capsule only y is halved, since x and z already hold the radius, and the
        // centre is raised by half the height.
        Vector3f size(1, 1, 1);
        transfer.Transfer(size, "m_Size");
        if (m_Shape == kCapsule)
        {
            m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
            m_Center.y = size.y * 0.5f;
        }
        else if (m_Shape == kBox)
            m_Extents = size * 0.5f;
        // Both old layouts turn this off, so such an obstacle carves while moving too, whatever
        // the constructor's default.
        m_CarveOnlyStationary = false;
    }
}

void NavMeshObstacle::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading writes the fields without going through the setters, so the rebuild they would have
    // asked for is raised here.
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::Reset()
{
    Super::Reset();
    m_Shape = kBox;
    m_Center = Vector3f(0, 0, 0);
    m_Extents = kDefaultCylinderExtents;
    m_MoveThreshold = 0.1f;
    m_TimeToStationary = 0.5f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
}

void NavMeshObstacle::SmartReset()
{
    Super::SmartReset();
    FitExtents();
}

void NavMeshObstacle::CheckConsistency()
{
    Super::CheckConsistency();
    // Any shape value other than the box becomes a capsule, so the code after loading has just two
    // cases to handle.
    if (m_Shape != kBox)
        m_Shape = kCapsule;
    // Comparisons that a value which is not a number fails land on the bound.
    for (int i = 0; i < 3; ++i)
        if (!(m_Extents[i] >= 1e-5f))
            m_Extents[i] = 1e-5f;
    if (!(m_MoveThreshold >= 0.0f))
        m_MoveThreshold = 0.0f;
    if (!(m_TimeToStationary >= 0.0f))
        m_TimeToStationary = 0.0f;
}

void NavMeshObstacle::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        if (m_RegistryIndex == -1)
            manager->RegisterObstacle(*this, m_RegistryIndex);
    // Raised even when already registered: the transform may have changed while the obstacle was
    // out of the manager, so the old snapshot cannot be relied on.
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::RemoveFromManager()
{
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterObstacle(m_RegistryIndex);
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    // The message's bits are not the status bits: scale arrives as 8 and is stored as 4, while 8
    // in m_Status means kForceRebuild. Copying the mask straight over would turn a scale change
    // into a rebuild.
    if (mask & 1)
        m_Status |= kPositionChanged;
    if (mask & 2)
        m_Status |= kRotationChanged;
    if (mask & 8)
        m_Status |= kScaleChanged;
}

void NavMeshObstacle::SetShape(int shape)
{
    // Setting the current shape again leaves a hand-set centre and size alone; a real change
    // refits both.
    if (shape == m_Shape)
        return;
    // Must be stored before FitExtents, which picks its branch by the shape.
    m_Shape = shape;
    FitExtents();
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::SetCenter(const Vector3f& center)
{
    m_Center = center;
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::SetExtents(const Vector3f& extents)
{
    m_Extents = extents;
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::SetRadius(float r)
{
    // Written so that not-a-number fails the comparison and also becomes 1e-5. The radius goes to
    // x and z alike, which keeps the capsule round.
    const float v = r >= 1e-5f ? r : 1e-5f;
    SetExtents(Vector3f(v, m_Extents.y, v));
}

void NavMeshObstacle::SetHeight(float h)
{
    // Takes the full height and stores half: 2 gives an extent of 1.
    SetExtents(Vector3f(m_Extents.x, (h >= 1e-5f ? h : 1e-5f) * 0.5f, m_Extents.z));
}

void NavMeshObstacle::SetCarving(bool carve)
{
    if (carve == m_Carve)
        return;
    m_Carve = carve;
    m_Status |= kForceRebuild;
}

void NavMeshObstacle::SetCarveOnlyStationary(bool only)
{
    if (only == m_CarveOnlyStationary)
        return;
    m_CarveOnlyStationary = only;
    m_Status |= kForceRebuild;
}

// Fits centre and extents to the object's local bounds, or falls back to the shape's default size
// around the origin when there are none. It goes through the setters, so a rebuild follows. An
// unknown shape logs an error and changes nothing.
void NavMeshObstacle::FitExtents()
{
    AABB box;
    const bool fitted = CalculateNavMeshLocalBounds(GetGameObjectPtr(), &box);
    // Sizes rounded to thousandths, so a fitted obstacle does not carry the renderer's float noise.
    auto round = [](float v) { return std::floor(v / 0.001f + 0.5f) * 0.001f; };
    const Vector3f c = fitted ? Vector3f(round(box.GetCenter().x), round(box.GetCenter().y), round(box.GetCenter().z))
                              : Vector3f(0, 0, 0);
    const Vector3f h = fitted ? Vector3f(round(box.GetExtent().x), round(box.GetExtent().y), round(box.GetExtent().z))
                              : Vector3f(0, 0, 0);
    if (m_Shape == kBox)
    {
        SetCenter(c);
        SetExtents(fitted ? h : kDefaultBoxExtents);
    }
    else if (m_Shape == kCapsule)
    {
        // The capsule takes the wider horizontal half size so that it covers the box's width on
        // both axes: 0.3 by 0.5 gives a radius of 0.5.
        const float radius = round(std::max(h.x, h.z));
        SetCenter(c);
        SetExtents(fitted ? Vector3f(radius, h.y, radius) : kDefaultCylinderExtents);
    }
    else
        DebugStringToFile("Unknown NavMeshObstacle shape", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

Vector3f NavMeshObstacle::GetWorldCenter() const
{
    return TransformOf(*this).TransformPoint(m_Center);
}

Vector3f NavMeshObstacle::GetWorldExtents() const
{
    const Vector3f lossy = TransformOf(*this).GetWorldScaleLossy();
    // Mirrored objects have negative scale, but extents must stay positive.
    const Vector3f s(std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z));
    if (m_Shape == kBox)
        return Vector3f(m_Extents.x * s.x, m_Extents.y * s.y, m_Extents.z * s.z);
    // A capsule cannot be squashed sideways, so the larger horizontal scale applies to the radius.
    // Radius 0.5 and half height 1 under scale (2, 3, -4) give (2, 3, 2).
    const float r = m_Extents.x * std::max(s.x, s.z);
    return Vector3f(r, m_Extents.y * s.y, r);
}

void NavMeshObstacle::GetWorldCenterAndAxes(Vector3f& center, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    const Transform& t = TransformOf(*this);
    center = t.TransformPoint(m_Center);
    const Quaternionf q = t.GetRotation();
    axisX = RotateVectorByQuat(q, Vector3f(1, 0, 0));
    axisY = RotateVectorByQuat(q, Vector3f(0, 1, 0));
    axisZ = RotateVectorByQuat(q, Vector3f(0, 0, 1));
}

void NavMeshObstacle::GetCarveData(NavMeshCarveData& out) const
{
    // Centre, axes and extents have to be filled before the bounds, which are computed from them.
    GetWorldCenterAndAxes(out.center, out.xAxis, out.yAxis, out.zAxis);
    out.shape = m_Shape;
    out.extents = GetWorldExtents();
    float world[3];
    if (m_Shape == kBox)
        CalcBoxWorldExtents(world, &out.extents.x, &out.xAxis.x, &out.yAxis.x, &out.zAxis.x);
    else
        CalcCapsuleWorldExtents(world, &out.extents.x, &out.xAxis.x, &out.yAxis.x, &out.zAxis.x);
    // The helpers return half sizes along the world axes, so a rotated shape gets a box that
    // encloses it.
    const Vector3f half(world[0], world[1], world[2]);
    out.bounds = MinMaxAABB(out.center - half, out.center + half);
}

void NavMeshObstacle::SnapshotTransform()
{
    const Transform& t = TransformOf(*this);
    m_SnapshotPosition = t.GetPosition();
    m_SnapshotRotation = t.GetRotation();
    m_SnapshotScale = t.GetWorldScaleLossy();
    // World extents at snapshot time; HasMoved uses them to turn rotation and scale changes into
    // distances.
    m_ExtentSq = SqrMagnitude(GetWorldExtents());
    m_Status = 0;
}

bool NavMeshObstacle::HasMoved(float threshold) const
{
    // Without a transform message or setter call since the snapshot there is nothing to compare,
    // which keeps idle obstacles cheap.
    if (m_Status == 0)
        return false;
    if (m_Status & kForceRebuild)
        return true;
    const Transform& t = TransformOf(*this);
    // Everything is compared squared, which avoids square roots.
    const float t2 = threshold * threshold;
    if ((m_Status & kPositionChanged) && SqrMagnitude(m_SnapshotPosition - t.GetPosition()) > t2)
        return true;
    if (m_Status & kRotationChanged)
    {
        // Angle times size approximates how far the outer parts swing. With unit scale (squared
        // length 3) and box extents of 0.5 (squared length 0.75) the factor is 2.25, so a
        // threshold of 0.1 is passed at about 0.067 radians.
        const float angle = AngleBetween(m_SnapshotRotation, t.GetRotation());
        if (angle * angle * SqrMagnitude(m_SnapshotScale) * m_ExtentSq > t2)
            return true;
    }
    if ((m_Status & kScaleChanged) && SqrMagnitude(m_SnapshotScale - t.GetWorldScaleLossy()) * m_ExtentSq > t2)
        return true;
    return false;
}

void NavMeshObstacle::UpdateState()
{
    // Handled first, so a forced change counts once: the snapshot clears the bits, and HasMoved
    // below then returns false. The moving state and rest time are left as they are.
    if (m_Status & kForceRebuild)
    {
        ++m_ChangeCount;
        SnapshotTransform();
    }
    const float dt = GetNavMeshDeltaTime();
    const float threshold = std::max(m_MoveThreshold, 1e-5f);
    if (m_CarveOnlyStationary)
    {
        if (m_Moving)
        {
            // While moving, a tenth of the threshold applies, so an obstacle counts as resting
            // only when nearly still: 0.01 for a threshold of 0.1.
            if (!HasMoved(std::max(0.1f * m_MoveThreshold, 1e-5f)))
            {
                m_RestTime += dt;
                // Strictly greater: with 0.5 seconds to wait and frames of 0.25, the third still
                // frame ends the movement. A delta of 0 never advances the wait.
                if (m_RestTime > m_TimeToStationary)
                {
                    m_Moving = 0;
                    ++m_ChangeCount;
                }
            }
            else
            {
                // Still moving: the wait starts over and the baseline follows the obstacle, but
                // the change count stays put until it rests.
                m_RestTime = 0;
                SnapshotTransform();
            }
        }
        else if (HasMoved(threshold))
        {
            m_Moving = 1;
            m_RestTime = 0;
            ++m_ChangeCount;
            SnapshotTransform();
        }
        return;
    }
    // Without the stationary rule each move past the threshold is a change of its own, and the
    // obstacle is never reported as moving.
    if (HasMoved(threshold))
    {
        ++m_ChangeCount;
        SnapshotTransform();
    }
    m_Moving = 0;
    m_RestTime = 0;
}

void RegisterClass_NavMeshObstacle()
{
    RegisterInitializeClassCallback(NavMeshObstacle::GetClassIDStatic(), &NavMeshObstacle::RegisterClass,
                                    &NavMeshObstacle::InitializeClass, nullptr, nullptr);
}
