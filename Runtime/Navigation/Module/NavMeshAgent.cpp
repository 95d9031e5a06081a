/*
 * Ties a component on a game object to its agent in the navigation crowd. Settings flow to the
 * crowd: the setters of crowd parameters store a value, then UpdateActiveAgentParameters clamps
 * and passes them on. Positions flow back through WriteBackRange, which writes the crowd's results
 * into the transforms, while OnTransformChanged carries changes of a transform into the crowd.
 * Both sides are joined by m_AgentHandle, which is -1 while the agent has no place in the crowd,
 * so calls that need the crowd test for it first. The crowd works with ground points, which
 * m_BaseOffset separates from the transform's position.
 */
#include "Runtime/Navigation/Module/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Navigation/Module/FetchAhead.h"
#include "Runtime/Navigation/Module/NavMeshAreas.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/OffMeshLink.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformHierarchy.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

namespace
{
// Serves two purposes: the answer for a distance or destination that does not exist, and the mark
// in the yaw fields that no usable yaw is stored.
const float kInfinity = std::numeric_limits<float>::infinity();
const float kPi = 3.14159265358979f;

void AgentError(const std::string& text, int instanceID = 0)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError, instanceID);
}
void AgentWarning(const std::string& text, int instanceID = 0)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

Vector3f AgentVector(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// Guards the points computed from a caller's input or a transform before they go to the crowd: one
// infinite or NaN coordinate is enough to refuse the point.
bool AgentFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Compares the stored bits, not the values: a NaN matches an identical NaN, while 0 and -0 differ.
// A match therefore means that writing the value again would leave memory unchanged.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// The transform comes first among a game object's components almost always; the search is the fallback.
Transform* FirstTransform(const GameObject& go)
{
    if (go.GetComponentCount() != 0 && go.GetComponentClassIDAtIndex(0) == kClassID_Transform &&
        go.GetComponentPtrAtIndex(0) != nullptr)
        return static_cast<Transform*>(go.GetComponentPtrAtIndex(0));
    return static_cast<Transform*>(go.GetTransformPtr());
}

// The message's integer is the mask of what changed; OnTransformChanged tests its bits.
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged((int)data.data);
}
} // namespace

// Both indices start at -1, meaning neither registered nor in the crowd. The infinite m_CachedYaw
// makes the first UpdateRotation read the heading from the transform, and the infinite
// m_WrittenYaw keeps it from taking its shortcut before anything was written.
NavMeshAgent::NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Radius(0.5f), m_Height(2.0f), m_BaseOffset(0.0f), m_Speed(3.5f), m_AngularSpeed(120.0f),
      m_CachedYaw(kInfinity), m_WrittenYaw(kInfinity), m_WrittenRotation(Quaternionf::identity()), m_Acceleration(8.0f), m_StoppingDistance(0.0f), m_AgentHandle(-1),
      m_CurrentLinkPolygon(0), m_RegistryIndex(-1), m_ObstacleAvoidanceType(4), m_WalkableMask(0xFFFFFFFFu),
      m_AvoidancePriority(50), m_AutoTraverseOffMeshLink(true), m_AutoBraking(true), m_AutoRepath(true),
      m_UpdateFlags(kUpdatePosition | kUpdateRotation)
{
}

NavMeshAgent::~NavMeshAgent()
{
    // An agent destroyed while registered leaves neither its crowd slot nor its registry entry behind.
    RemoveFromCrowdSystem();
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterAgent(m_RegistryIndex);
}

// Without this handler a transform moved, turned or scaled from outside would not be reported to
// the crowd.
void NavMeshAgent::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
}

// The order of the calls is the layout of data stored without field names, so a reordering breaks
// reading it. m_UpdateFlags is not transferred: switching the position or rotation update off
// lasts only as long as the object.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // The three bools before this take three bytes; the padding puts the float that follows back
    // on a four-byte boundary.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

// Null while there is no manager or the manager has no crowd. Callers that skip RequireCrowd have
// to test the result themselves.
dtCrowd* NavMeshAgent::Crowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowdSystem() : nullptr;
}

namespace
{
// The position at which the transform's local point (0, offset, 0) lies on p. Without an offset that is
// p itself: the agents' usual case skips two walks up the hierarchy in every frame's write-back.
Vector3f OffsetFromGround(const Transform& t, const Vector3f& p, float offset)
{
    return offset == 0.0f ? p : t.TransformPointWithLocalOffset(p, Vector3f(0, offset, 0));
}
} // namespace

// Loaded values may lie outside their ranges, so they are clamped here, and an agent already in
// the crowd receives them at once.
void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateActiveAgentParameters();
}

// Restores the stored settings to the constructor's values. The crowd handle, the registry index
// and the update flags keep their state.
void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AvoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
}

// Goes through the setters, not the fields, so that an agent in the crowd takes over the fitted
// size. Without bounds to fit, it gets the default size.
void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB box;
    if (CalculateNavMeshLocalBounds(GetGameObjectPtr(), &box))
    {
        // The agent stands on the box's floor and is as wide as its farther side from the origin.
        const Vector3f c = box.GetCenter(), e = box.GetExtent();
        const float offset = c.y + e.y;
        SetBaseOffset(offset);
        SetHeight(2.0f * offset);
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
    SetBaseOffset(0.0f);
}

void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    // The range 0 to 99 matters to GetCrowdParams, which stores 99 minus this value in an unsigned
    // char.
    m_AvoidancePriority = m_AvoidancePriority < 0 ? 0 : (m_AvoidancePriority > 99 ? 99 : m_AvoidancePriority);
    // Comparisons that a value which is not a number fails land on the bound.
    if (!(m_Speed >= 0.0f))
        m_Speed = 0.0f;
    // Infinity passes the test against zero, so speed has an upper bound too. Its square, 1e30, is
    // still a finite float.
    if (m_Speed > 1e15f)
        m_Speed = 1e15f;
    if (!(m_StoppingDistance >= 0.0f))
        m_StoppingDistance = 0.0f;
    if (!(m_Acceleration >= 0.0f))
        m_Acceleration = 0.0f;
    if (!(m_AngularSpeed >= 0.0f))
        m_AngularSpeed = 0.0f;
    if (!(m_Height >= 1e-5f))
        m_Height = 1e-5f;
    if (!(m_Radius >= 1e-5f))
        m_Radius = 1e-5f;
    if (m_ObstacleAvoidanceType < 0 || m_ObstacleAvoidanceType > 4)
        m_ObstacleAvoidanceType = m_ObstacleAvoidanceType < 0 ? 0 : 4;
}

// Registering comes first and does not depend on the crowd: an agent that finds no mesh stays
// registered, and OnNavMeshAdded can try again later.
void NavMeshAgent::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    if (m_RegistryIndex == -1)
        manager->RegisterAgent(*this, m_RegistryIndex);
    AddToCrowdSystem();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowdSystem();
    if (m_RegistryIndex != -1)
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterAgent(m_RegistryIndex);
}

// The second chance for an agent that could not be placed earlier. One already in the crowd is
// left alone, so it keeps its handle and path.
void NavMeshAgent::OnNavMeshAdded()
{
    if (!InCrowdSystem())
        AddToCrowdSystem();
}

// The ground point lies m_BaseOffset below the transform in its local space, so rotation and scale
// count: with an offset of 1 and a vertical scale of 2, an upright agent's ground is 2 units below
// its position.
Vector3f NavMeshAgent::GetGroundPositionFromTransform() const
{
    const Transform* t = static_cast<const Transform*>(GetGameObject()->GetTransformPtr());
    return m_BaseOffset == 0.0f ? t->GetPosition() : t->TransformPoint(Vector3f(0, -m_BaseOffset, 0));
}

// The inverse of GetGroundPositionFromTransform: it finds the position at which the local point
// (0, -m_BaseOffset, 0) falls on the ground point. The two must use the same sign, or the agent
// would drift with each round trip.
void NavMeshAgent::SetTransformFromGroundPosition(const Vector3f& ground)
{
    Transform* t = static_cast<Transform*>(GetGameObject()->GetTransformPtr());
    t->SetPosition(OffsetFromGround(*t, ground, -m_BaseOffset));
}

// The crowd's agents have one radius, so the larger horizontal scale decides, without its sign: a
// radius of 0.5 under a scale of (2, 1, -3) gives 1.5.
float NavMeshAgent::CalculateScaledRadius() const
{
    const Transform* t = static_cast<const Transform*>(GetGameObject()->GetTransformPtr());
    const Vector3f s = t->GetWorldScaleLossy();
    return m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
}

float NavMeshAgent::CalculateScaledHeight() const
{
    const Transform* t = static_cast<const Transform*>(GetGameObject()->GetTransformPtr());
    return m_Height * std::fabs(t->GetWorldScaleLossy().y);
}

dtCrowdAgentParams NavMeshAgent::GetCrowdParams() const
{
    dtCrowdAgentParams p = {};
    const float radius = CalculateScaledRadius(), height = CalculateScaledHeight();
    // CheckConsistency bounds the unscaled sizes, but a zero scale can still bring the product to
    // 0, and a NaN fails the comparison; both end at 1e-5.
    p.radius = radius >= 1e-5f ? radius : 1e-5f;
    p.height = height >= 1e-5f ? height : 1e-5f;
    p.maxAcceleration = m_Acceleration;
    p.maxSpeed = m_Speed;
    p.stoppingDistance = m_StoppingDistance;
    p.areaMask = m_WalkableMask;
    // The crowd's scale runs the other way: the component's 0 becomes 99, 50 becomes 49 and 99
    // becomes 0.
    p.priority = (unsigned char)(99 - m_AvoidancePriority);
    // Type 0 switches avoidance off through the missing flag; the type itself is passed on below
    // in either case.
    p.updateFlags = (unsigned char)((m_ObstacleAvoidanceType != 0 ? DT_CROWD_OBSTACLE_AVOIDANCE : 0) |
                                    (m_AutoTraverseOffMeshLink ? DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK : 0) |
                                    (m_AutoBraking ? DT_CROWD_AUTO_BRAKING : 0) | (m_AutoRepath ? DT_CROWD_AUTO_REPATH : 0));
    p.obstacleAvoidanceType = (unsigned char)m_ObstacleAvoidanceType;
    return p;
}

// Places the agent at the transform's ground point. It does nothing outside play, before the agent
// is added to the manager, or when it already has a handle, so repeated calls are harmless. Every
// failure leaves the handle at -1, which is what callers such as Warp look at.
void NavMeshAgent::AddToCrowdSystem()
{
    if (!IsWorldPlaying() || !IsAddedToManager() || InCrowdSystem())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr || manager->GetInternalNavMesh() == nullptr || manager->GetCrowdSystem() == nullptr)
    {
        AgentWarning("Failed to create agent because there is no valid NavMesh");
        return;
    }
    dtCrowd* crowd = manager->GetCrowdSystem();
    const Vector3f ground = GetGroundPositionFromTransform();
    const dtCrowdAgentParams params = GetCrowdParams();
    if (!crowd->addAgent(m_AgentHandle, ground.GetPtr(), &params))
    {
        AgentWarning("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        // The handle was passed to addAgent to be filled in, so it is put back to the mark for no
        // agent.
        m_AgentHandle = -1;
        return;
    }
    // The object may have been turned while the agent was out of the crowd, so the next update
    // starts from the transform's own heading.
    m_CachedYaw = kInfinity;
    // A new agent starts with the project's area costs, or 1 for each area without such settings.
    // Costs set earlier through SetAreaCost belonged to the old crowd entry and are not carried
    // over.
    float costs[32];
    const NavMeshAreas* areas = GetNavMeshAreasPtr();
    for (unsigned i = 0; i < 32; ++i)
        costs[i] = areas != nullptr ? areas->GetAreaCost(i) : 1.0f;
    crowd->initializeAgentFilter(m_AgentHandle, costs, 32);
}

void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (!InCrowdSystem())
        return;
    if (dtCrowd* crowd = Crowd())
        crowd->removeAgent(m_AgentHandle);
    // Cleared even when the crowd itself is already gone, since the handle has no meaning without
    // it.
    m_AgentHandle = -1;
}

// The common end of the parameter setters. Clamping comes before the crowd test, so an agent
// outside the crowd also holds valid values by the time AddToCrowdSystem reads them.
void NavMeshAgent::UpdateActiveAgentParameters()
{
    CheckConsistency();
    if (!InCrowdSystem())
        return;
    if (dtCrowd* crowd = Crowd())
    {
        const dtCrowdAgentParams params = GetCrowdParams();
        crowd->updateAgentParameters(m_AgentHandle, &params);
    }
}

// After a true result the caller can use Crowd(), GetInternalAgent() and the manager without
// testing for null. A false result has already logged an error under the given name, so the caller
// just returns its fallback.
bool NavMeshAgent::RequireCrowd(const char* name) const
{
    if (InCrowdSystem() && Crowd() != nullptr)
        return true;
    AgentError(std::string("\"") + name + "\" can only be called on an active agent that has been placed on a NavMesh.");
    return false;
}

const dtQueryFilter* NavMeshAgent::GetFilter() const
{
    dtCrowd* crowd = Crowd();
    return InCrowdSystem() && crowd ? crowd->getAgentFilter(m_AgentHandle) : nullptr;
}

const dtCrowdAgent* NavMeshAgent::GetInternalAgent() const
{
    dtCrowd* crowd = Crowd();
    return InCrowdSystem() && crowd ? crowd->getAgent(m_AgentHandle) : nullptr;
}

// The result tells whether the crowd accepted the request, not whether a path was found.
// PathPending reports the crowd's flag for a requested target.
bool NavMeshAgent::SetDestination(const Vector3f& pos)
{
    if (!RequireCrowd("SetDestination"))
        return false;
    return Crowd()->requestMoveTarget(m_AgentHandle, pos.GetPtr());
}

// Unlike SetDestination this logs nothing: outside the crowd the answer is a point at infinity,
// which a caller can tell from a real destination.
Vector3f NavMeshAgent::GetDestination() const
{
    if (!InCrowdSystem() || !Crowd())
        return Vector3f(kInfinity, kInfinity, kInfinity);
    float out[3];
    Crowd()->getMoveTarget(m_AgentHandle, out);
    return AgentVector(out);
}

Vector3f NavMeshAgent::GetVelocity() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag ? AgentVector(ag->mvel) : Vector3f(0, 0, 0);
}

void NavMeshAgent::SetVelocity(const Vector3f& v)
{
    if (InCrowdSystem() && Crowd())
        Crowd()->updateAgentVelocity(m_AgentHandle, v.GetPtr());
}

// Reads nvel where GetVelocity reads mvel; UpdateRotation turns the agent along a third value,
// vel.
Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag ? AgentVector(ag->nvel) : Vector3f(0, 0, 0);
}

// Gives the position that belongs to the crowd's ground point, so it can differ from the transform
// while position updates are off. With an offset of 1 on an upright, unscaled object, a ground
// height of 3 gives 4.
Vector3f NavMeshAgent::GetPosition() const
{
    const Transform* t = static_cast<const Transform*>(GetGameObject()->GetTransformPtr());
    const dtCrowdAgent* ag = GetInternalAgent();
    if (!ag)
        return t->GetPosition();
    return OffsetFromGround(*t, AgentVector(ag->npos), -m_BaseOffset);
}

void NavMeshAgent::SetPosition(const Vector3f& pos)
{
    if (!InCrowdSystem() || !Crowd())
        return;
    const Transform* t = static_cast<const Transform*>(GetGameObject()->GetTransformPtr());
    // The positive offset reverses the step in GetPosition: a requested height of 4 with an offset
    // of 1 becomes a ground height of 3.
    const Vector3f ground = OffsetFromGround(*t, pos, m_BaseOffset);
    if (!AgentFinite(ground))
        return;
    Crowd()->moveAgent(m_AgentHandle, ground.GetPtr());
    // The transform follows npos and not the requested point, because the crowd decides where the
    // agent really ends up.
    if (GetUpdatePosition())
        SetTransformFromGroundPosition(AgentVector(GetInternalAgent()->npos));
}

Vector3f NavMeshAgent::GetGroundPosition() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag ? AgentVector(ag->npos) : GetGroundPositionFromTransform();
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (!InCrowdSystem() || !Crowd())
        return static_cast<const Transform*>(GetGameObject()->GetTransformPtr())->GetPosition();
    float out[3];
    Crowd()->getSteerTarget(m_AgentHandle, out);
    return AgentVector(out);
}

Vector3f NavMeshAgent::GetEndPositionOfCurrentPath() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag ? AgentVector(ag->corridor.getTarget()) : GetPosition();
}

// Infinity outside the crowd, with an error, so that a test for having arrived does not succeed by
// mistake.
float NavMeshAgent::GetRemainingDistance() const
{
    if (!RequireCrowd("GetRemainingDistance"))
        return kInfinity;
    return Crowd()->CalculateRemainingPath(m_AgentHandle);
}

bool NavMeshAgent::HasPath() const
{
    return InCrowdSystem() && Crowd() && Crowd()->hasPath(m_AgentHandle);
}

bool NavMeshAgent::PathPending() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag && (ag->flags & DT_CROWD_AGENT_TARGET_REQUESTED) != 0;
}

bool NavMeshAgent::IsPathValid() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag && ag->corridor.isPathValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag && ag->corridor.isPathPartial();
}

bool NavMeshAgent::IsPathStale() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag && ag->corridor.isPathStale();
}

// Yields 0 for a complete path, 1 for a partial one and 2 for an invalid one or no agent. CopyPath
// hands the same numbers to SetPathPolygons.
int NavMeshAgent::GetPathStatus() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    if (!ag || !ag->corridor.isPathValid())
        return 2;
    return ag->corridor.isPathPartial() ? 1 : 0;
}

void NavMeshAgent::ResetPath()
{
    if (RequireCrowd("ResetPath"))
        Crowd()->resetAgentPath(m_AgentHandle);
}

void NavMeshAgent::Stop()
{
    if (RequireCrowd("Stop"))
        Crowd()->stopExplicit(m_AgentHandle, true);
}

void NavMeshAgent::Resume()
{
    if (RequireCrowd("Resume"))
        Crowd()->stopExplicit(m_AgentHandle, false);
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (RequireCrowd("CompleteOffMeshLink"))
        Crowd()->completeOffMeshLink(m_AgentHandle, true);
}

// The offset is added to the crowd's ground point, so the base offset plays no part until the
// transform is written.
void NavMeshAgent::Move(const Vector3f& offset)
{
    if (!RequireCrowd("Move"))
        return;
    const Vector3f target = AgentVector(GetInternalAgent()->npos) + offset;
    if (!AgentFinite(target))
        return;
    Crowd()->moveAgent(m_AgentHandle, target.GetPtr());
    if (GetUpdatePosition())
        SetTransformFromGroundPosition(AgentVector(GetInternalAgent()->npos));
}

// Leaves the crowd and joins it again at the new place, which gives up the current path and the
// agent's own area costs. The transform has to be set in between, because AddToCrowdSystem takes
// the ground point from it. False means that the object was moved but no agent could be placed
// there; a point that is not finite changes nothing.
bool NavMeshAgent::Warp(const Vector3f& pos)
{
    if (!AgentFinite(pos))
        return InCrowdSystem();
    RemoveFromCrowdSystem();
    static_cast<Transform*>(GetGameObject()->GetTransformPtr())->SetPosition(pos);
    AddToCrowdSystem();
    return InCrowdSystem();
}

bool NavMeshAgent::SetPath(const NavMeshPath* path)
{
    if (!RequireCrowd("SetPath"))
        return false;
    // A path with nothing to follow is not ignored: it clears the path the agent has now.
    if (path == nullptr || path->GetStatus() == NavMeshPath::kPathInvalid || path->GetPolygonCount() == 0)
    {
        ResetPath();
        return false;
    }
    const int n = path->GetPolygonCount();
    Crowd()->setAgentPath(m_AgentHandle, path->GetSourcePosition().GetPtr(), path->GetTargetPosition().GetPtr(),
                          path->GetPolygonPath(), n, path->GetStatus() == NavMeshPath::kPathPartial);
    // The corridor may not end where the given path does; success means that its last polygon is
    // the path's last one.
    return GetInternalAgent()->corridor.getLastPoly() == path->GetPolygonPath()[n - 1];
}

// Without an agent the path loses its polygons and becomes invalid but keeps its own end points;
// otherwise it takes polygons, end points and status from the agent's corridor.
void NavMeshAgent::CopyPath(NavMeshPath* path) const
{
    if (path == nullptr)
        return;
    const dtCrowdAgent* ag = GetInternalAgent();
    if (!ag)
    {
        NavMeshManager::SetPathPolygons(*path, nullptr, 0, path->GetSourcePosition(), path->GetTargetPosition(), 2);
        return;
    }
    NavMeshManager::SetPathPolygons(*path, ag->corridor.getPath(), ag->corridor.getPathCount(),
                                    AgentVector(ag->corridor.getPos()), AgentVector(ag->corridor.getTarget()),
                                    GetPathStatus());
}

// Searches from the agent's ground point with its own filter, so its area mask and costs apply.
// The result goes into the given path, and the agent keeps following its current one. At least one
// polygon counts as success.
bool NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath* path)
{
    if (!RequireCrowd("CalculatePolygonPath"))
        return false;
    if (!AgentFinite(target) || path == nullptr)
        return false;
    return GetNavMeshManager()->CalculatePolygonPath(path, AgentVector(GetInternalAgent()->npos), target, *GetFilter()) > 0;
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit* hit)
{
    if (!RequireCrowd("Raycast"))
        return false;
    return GetNavMeshManager()->Raycast(hit, AgentVector(GetInternalAgent()->npos), target, *GetFilter());
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit* hit)
{
    if (!RequireCrowd("DistanceToEdge"))
        return false;
    return GetNavMeshManager()->DistanceToEdge(hit, AgentVector(GetInternalAgent()->npos), *GetFilter());
}

// Looks ahead along the corners the crowd has computed, up to maxDistance, and reports the first
// place where an area outside areaMask or a mesh edge stops it. True means stopped; false means
// the way was free as far as it was followed.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit)
{
    if (!RequireCrowd("SamplePathPosition"))
        return false;
    const dtCrowdAgent* ag = GetInternalAgent();
    NavMeshManager* manager = GetNavMeshManager();
    // Fills the hit for an answer without a ray and returns the flag, so that the caller can
    // return it directly.
    auto plain = [&](const Vector3f& at, bool flag) {
        hit->position = at;
        hit->normal = Vector3f(0, 0, 0);
        hit->distance = 0;
        hit->mask = (int32_t)GetCurrentPolygonMask();
        hit->hit = flag ? 1 : 0;
        return flag;
    };
    // The negated comparison also catches a NaN distance.
    if (ag->ncorners == 0 || !(maxDistance > 0))
        return plain(AgentVector(ag->npos), false);
    // A copy, because the narrowing below must not change the filter the agent moves with. The
    // mask can only remove areas: an include mask of 7 with an areaMask of 5 leaves 5.
    dtQueryFilter filter = *GetFilter();
    filter.setIncludeFlags(filter.getIncludeFlags() & (uint32_t)areaMask);
    const dtNavMesh* mesh = manager->GetInternalNavMesh();
    // An agent already standing on an excluded polygon is stopped at distance 0, before any ray is
    // cast.
    if (!filter.passFilter(mesh ? mesh->getPolyFlags(ag->corridor.getFirstPoly()) : 0))
        return plain(AgentVector(ag->corridor.getPos()), true);
    Vector3f from = AgentVector(ag->corridor.getPos());
    float travelled = 0;
    for (int i = 0; i < ag->ncorners; ++i)
    {
        Vector3f to = AgentVector(&ag->cornerVerts[i * 3]);
        const float len = Magnitude(to - from);
        bool last = false;
        // Shortens the leg on which the distance runs out. With maxDistance 5 and legs of 3 and 4,
        // the second has 2 left and is cut at 2 / 4 of its length. While distance remains, a leg
        // of zero length fails the test, so it does not reach the division.
        if (len >= maxDistance - travelled)
        {
            to = from + (to - from) * ((maxDistance - travelled) / len);
            last = true;
        }
        if (manager->Raycast(hit, from, to, filter))
        {
            // The ray measures from the start of its own leg; adding the earlier legs gives the
            // distance along the path. A hit 1 unit into the second leg after a first leg of 3
            // reports 4.
            hit->distance += travelled;
            return true;
        }
        if (last)
        {
            hit->distance = maxDistance;
            return false;
        }
        travelled += len;
        from = to;
    }
    return false;
}

float NavMeshAgent::GetAreaCost(unsigned area) const
{
    if (!RequireCrowd("GetAreaCost"))
        return 0;
    // Areas are bits of a 32-bit mask, so 31 is the last valid index.
    if (area >= 32)
    {
        AgentError("Area index out of bounds");
        return 0;
    }
    return GetFilter()->getAreaCost((int)area);
}

void NavMeshAgent::SetAreaCost(unsigned area, float cost)
{
    if (!RequireCrowd("SetAreaCost"))
        return;
    if (area >= 32)
    {
        AgentError("Area index out of bounds");
        return;
    }
    // Changes this agent's entry in the crowd alone; the project's area costs stay as they are.
    Crowd()->updateAgentFilterCost(m_AgentHandle, (int)area, cost);
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    return ag && ag->state == DT_CROWDAGENT_STATE_OFFMESH;
}

namespace
{
// Leaves the record untouched when the polygon has no connection, so valid keeps the 0 of a fresh
// record and tells the caller that nothing was found.
void FillLinkData(OffMeshLinkData* data, const dtNavMesh* mesh, dtPolyRef ref)
{
    const dtOffMeshConnection* con = mesh ? mesh->getOffMeshConnection(ref) : nullptr;
    if (con == nullptr)
        return;
    data->valid = 1;
    data->activated = con->flags != 0 ? 1 : 0; // a deactivated connection keeps no flags
    data->instanceID = (int32_t)con->userId;
    data->linkType = (int32_t)con->linkType;
}
} // namespace

void NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData* data) const
{
    *data = OffMeshLinkData();
    if (!IsOnOffMeshLink())
        return;
    // While the agent is on a link, its animation holds the link's polygon and the end points of
    // this crossing.
    const dtCrowdAgentAnimation* anim = Crowd()->getAgentAnimation(m_AgentHandle);
    FillLinkData(data, GetNavMeshManager()->GetInternalNavMesh(), anim->polyRef);
    data->startPos = AgentVector(anim->startPos);
    data->endPos = AgentVector(anim->endPos);
}

void NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData* data) const
{
    *data = OffMeshLinkData();
    const dtCrowdAgent* ag = GetInternalAgent();
    if (!ag || !ag->corridor.isPathValid())
        return;
    const dtNavMesh* mesh = GetNavMeshManager()->GetInternalNavMesh();
    const dtPolyRef* path = ag->corridor.getPath();
    // Starts at 1 because the end points depend on the polygon the link is entered from. In a path
    // A, B, link, C the match is at index 2, and B and the link give start and end in the
    // direction of travel.
    for (int i = 1; i < ag->corridor.getPathCount(); ++i)
    {
        if (dtDecodePolyIdType(path[i]) != DT_POLYTYPE_OFFMESH_CONNECTION)
            continue;
        FillLinkData(data, mesh, path[i]);
        float s[3], e[3];
        // FillLinkData has already marked the record valid, so a failure here has to clear it
        // again.
        if (!mesh || dtStatusFailed(mesh->getOffMeshConnectionEndPoints(path[i - 1], path[i], s, e)))
        {
            *data = OffMeshLinkData();
            return;
        }
        data->startPos = AgentVector(s);
        data->endPos = AgentVector(e);
        return;
    }
}

// Switches the link the agent is crossing off or on. Switching off remembers which link it was, so
// that a later switching on reaches the same one even if the agent's animation has moved to
// another polygon. It returns false when the agent is on no link.
bool NavMeshAgent::ActivateCurrentOffMeshLink(bool activate)
{
    if (!IsOnOffMeshLink())
        return false;
    dtCrowdAgentAnimation* anim = Crowd()->getAgentAnimation(m_AgentHandle);
    NavMeshManager* manager = GetNavMeshManager();
    if (!activate)
    {
        m_CurrentLinkPolygon = anim->polyRef;
        uint32_t userId = 0;
        // The connection's user ID is the instance ID of the object behind it, and it stays 0 if
        // the lookup finds nothing.
        if (manager->GetInternalNavMesh())
            manager->GetInternalNavMesh()->getOffMeshConnectionUserId(m_CurrentLinkPolygon, &userId);
        m_CurrentLinkObject = PPtr<Object>((int)userId);
    }
    // Resolving the reference gives null when no object stands behind the ID. Then, or when the
    // object is no OffMeshLink, the connection in the mesh is switched directly, by the remembered
    // polygon or else the current one.
    Object* object = m_CurrentLinkObject;
    bool result = true;
    if (object != nullptr && object->IsDerivedFrom(OffMeshLink::GetClassIDStatic()))
        static_cast<OffMeshLink*>(object)->SetActivated(activate);
    else
        manager->SetOffMeshConnectionActive(m_CurrentLinkPolygon ? m_CurrentLinkPolygon : anim->polyRef, activate);
    // The memory is used up once the link is on again; otherwise a later call could reach for an
    // old link.
    if (activate)
    {
        m_CurrentLinkObject = PPtr<Object>();
        m_CurrentLinkPolygon = 0;
    }
    return result;
}

// On a link the animation's polygon counts, otherwise the first polygon of the corridor. Without
// an agent, mesh or path the mask is 0.
uint32_t NavMeshAgent::GetCurrentPolygonMask() const
{
    const dtCrowdAgent* ag = GetInternalAgent();
    const dtNavMesh* mesh = GetNavMeshManager() ? GetNavMeshManager()->GetInternalNavMesh() : nullptr;
    if (!ag || !mesh)
        return 0;
    if (IsOnOffMeshLink())
        return mesh->getPolyFlags(Crowd()->getAgentAnimation(m_AgentHandle)->polyRef);
    return ag->corridor.getPathCount() > 0 ? mesh->getPolyFlags(ag->corridor.getFirstPoly()) : 0;
}

dtPolyRef NavMeshAgent::GetInternalAnimationPolyRef() const
{
    return InCrowdSystem() && Crowd() ? Crowd()->getAgentAnimation(m_AgentHandle)->polyRef : 0;
}

void NavMeshAgent::SetInternalAnimationPolyRef(dtPolyRef ref)
{
    if (InCrowdSystem() && Crowd())
        Crowd()->getAgentAnimation(m_AgentHandle)->polyRef = ref;
}

void NavMeshAgent::UpdateRotation(Transform& transform, const dtCrowdAgent& ag, float dt)
{
    // Infinity and NaN both fail the comparison, and either makes the yaw start again from the
    // transform's world rotation.
    if (!(m_CachedYaw <= std::numeric_limits<float>::max()))
        m_CachedYaw = QuaternionToEuler(transform.GetRotation(), math::kOrderZXY).y;
    const float vx = ag.vel[0], vz = ag.vel[2];
    const float speedSqr = vx * vx + vz * vz;
    // Below roughly 0.03 units per second the direction of movement is mostly noise, so the agent
    // keeps its heading.
    if (speedSqr > 0.001f)
    {
        // With x as the first argument, yaw 0 faces +z and a quarter turn faces +x.
        const float target = std::atan2(vx, vz);
        float d = target - m_CachedYaw;
        // Brings the difference into 0 to 2 pi, then takes the shorter way round. A yaw of 7.0 and
        // a target of 0.5 differ by -6.5, which becomes about 6.07 and then -0.22. The yaw itself
        // may therefore grow beyond one turn.
        d -= std::floor(d / (2 * kPi)) * 2 * kPi;
        if (d > kPi)
            d -= 2 * kPi;
        // The turn rate is the smaller of the angular speed in radians and a rate that falls with
        // the remaining angle, which eases the turn out. At 120 degrees (2.09 radians) and speed
        // 3.5, a remaining 0.1 gives 0.45 radians per second; the limit takes over above about
        // 0.47.
        float step = std::min(m_AngularSpeed / 360.0f * 2 * kPi, std::fabs(d) * (std::sqrt(speedSqr) + 1)) * dt;
        // A long frame could otherwise carry the agent past its target and make it swing back.
        step = std::min(step, std::fabs(d));
        m_CachedYaw += d < 0 ? -step : step;
    }
    // A hierarchy's root stores the rotation as given, normalized: when it still holds what this yaw
    // gave last time, writing it again would change nothing.
    const bool root = transform.GetIndexInternal() == 0;
    if (root && SameBits(m_CachedYaw, m_WrittenYaw) && SameBits(transform.GetLocalRotation(), m_WrittenRotation))
        return;
    const float half = m_CachedYaw * 0.5f;
    // A pure turn about the vertical axis: any pitch or roll the transform had is replaced.
    transform.SetRotationWithoutNotification(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    if (root && std::isfinite(m_CachedYaw))
    {
        // The rotation is read back after the write, because the stored, normalized value can
        // differ in its last bits from the one given, and the shortcut compares bits.
        m_WrittenYaw = m_CachedYaw;
        m_WrittenRotation = transform.GetLocalRotation();
    }
    else
        m_WrittenYaw = kInfinity;
}

int NavMeshAgent::UpdateTransformGetMessageMask(float dt, Transform** outTransform)
{
    *outTransform = nullptr;
    const dtCrowd* crowd = Crowd();
    return crowd != nullptr ? UpdateTransformGetMessageMask(*crowd, dt, outTransform) : 0;
}

// Finds the transform for the overload that does the writing. The crowd is asked first, so an
// agent without an entry costs no search, and outTransform stays null for it.
int NavMeshAgent::UpdateTransformGetMessageMask(const dtCrowd& crowd, float dt, Transform** outTransform)
{
    *outTransform = nullptr;
    if (!InCrowdSystem())
        return 0;
    if (crowd.getAgent(m_AgentHandle) == nullptr)
        return 0;
    Transform* t = FirstTransform(*GetGameObject());
    if (t == nullptr)
        return 0;
    *outTransform = t;
    return UpdateTransformGetMessageMask(crowd, dt, *t);
}

// Writes the crowd's position and heading into the transform as far as the update flags allow. The
// returned mask uses the bits OnTransformChanged reads, 1 for position and 2 for rotation; 0 means
// nothing was written.
int NavMeshAgent::UpdateTransformGetMessageMask(const dtCrowd& crowd, float dt, Transform& transform)
{
    if (!InCrowdSystem())
        return 0;
    const dtCrowdAgent* ag = crowd.getAgent(m_AgentHandle);
    if (!ag)
        return 0;
    int mask = 0;
    if (GetUpdatePosition())
    {
        const Vector3f p = OffsetFromGround(transform, AgentVector(ag->npos), -m_BaseOffset);
        // A tree's root, as agents mostly are, holds its world position as its local one: stored
        // straight, without the parent's entry a world write reads first.
        if (transform.GetIndexInternal() == 0)
            TransformInternal::StoreLocalPosition(*transform.GetHierarchyInternal(), 0, p);
        else
            transform.SetPositionWithoutNotification(p);
        mask |= 1;
    }
    if (GetUpdateRotation())
    {
        UpdateRotation(transform, *ag, dt);
        // Set even when UpdateRotation found the rotation unchanged.
        mask |= 2;
    }
    return mask;
}

namespace
{
inline __attribute__((always_inline)) void FetchAgentAhead(const NavMeshAgent* agent, const NavMeshAgentWriteBackEntry& e)
{
    // The fields the pass reads lie in the agent's whole record, the transform's first 64 bytes, the
    // hierarchy's header, the node's values and the crowd entry's position and velocity.
    FetchAhead<sizeof(NavMeshAgent)>(agent);
    FetchAhead<64>(e.transform);
    FetchAhead<sizeof(TransformHierarchy)>(e.hierarchy);
    FetchAhead<sizeof(math::trsX)>(e.values);
    FetchAhead<48>(e.crowdAgent);
}
} // namespace

// Flattened: the per-agent work above comes inline, so that the loop carries no call per agent.
__attribute__((flatten)) void NavMeshAgent::WriteBackRange(const NavMeshAgentWriteBack& pass, int begin, int end)
{
    // Handles the agents from begin up to but not including end. The pass's arrays run in
    // parallel, and only slots of that range are written.
    const dtCrowd& crowd = *pass.crowd;
    // Covers the first agents, which the main loop reaches before it can ask ahead for them. For 0
    // to 10 this asks for 0 to 3, and the main loop asks for 4 to 9 while handling 0 to 5.
    for (int i = begin; i < end && i < begin + kWriteBackFetchDistance; ++i)
        FetchAgentAhead(pass.agents[i], pass.entries[i]);
    for (int i = begin; i < end; ++i)
    {
        if (i + kWriteBackFetchDistance < end)
            FetchAgentAhead(pass.agents[i + kWriteBackFetchDistance], pass.entries[i + kWriteBackFetchDistance]);
        NavMeshAgent& agent = *pass.agents[i];
        NavMeshAgentWriteBackEntry& e = pass.entries[i];
        const GameObject* go = agent.GetGameObjectPtr();
        // The order of the tests that follow matters: the remembered transform may be looked into
        // only after pass.trusted has said that nothing was destroyed.
        Transform* t = nullptr;
        // The transform found last time while nothing was destroyed since: its object is alive, and it
        // is still the one of the agent's object (an object has one transform).
        if (pass.trusted && e.transform != nullptr && go != nullptr && e.gameObject == go &&
            e.transform->GetGameObjectPtr() == go)
        {
            t = e.transform;
            // An agent that has left the crowd gets mask 0 here although its transform is still
            // reported, so the mask decides whether anything was written.
            pass.masks[i] = agent.UpdateTransformGetMessageMask(crowd, pass.dt, *t);
        }
        else
        {
            pass.masks[i] = agent.UpdateTransformGetMessageMask(crowd, pass.dt, &t);
            e.gameObject = go;
            e.transform = t;
            // Kept beside the pointer so that later passes can hand out the ID without asking the
            // transform again.
            e.transformID = t != nullptr ? t->GetInstanceID() : 0;
            e.components = go != nullptr && go->GetComponentCount() != 0 ? go->GetComponentContainerInternal().data() : nullptr;
        }
        pass.transforms[i] = t;
        pass.transformIDs[i] = e.transformID;
        if (t != nullptr)
        {
            // Looked up again in each pass, since a hierarchy can change between passes. The
            // addresses serve FetchAgentAhead in the next pass, which tolerates stale ones.
            TransformHierarchy* h = t->GetHierarchyInternal();
            e.hierarchy = h;
            e.values = h != nullptr ? &h->localTRS[t->GetIndexInternal()] : nullptr;
        }
        const dtCrowdAgent* ag = agent.InCrowdSystem() ? crowd.getAgent(agent.m_AgentHandle) : nullptr;
        e.crowdAgent = ag != nullptr ? ag->npos : nullptr;
    }
}

// Takes over changes made to the transform. Bit 1 moves the agent to the new ground point, bit 2
// makes the next UpdateRotation start from the new heading, and bit 8 sends the parameters again,
// because radius and height depend on the scale. The first two count only while the agent drives
// that part of the transform.
void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!InCrowdSystem() || !Crowd())
        return;
    if ((mask & 1) && GetUpdatePosition())
    {
        const Vector3f ground = GetGroundPositionFromTransform();
        if (AgentFinite(ground))
            Crowd()->updateAgentPosition(m_AgentHandle, ground.GetPtr());
    }
    if ((mask & 2) && GetUpdateRotation())
        m_CachedYaw = kInfinity;
    if (mask & 8)
        UpdateActiveAgentParameters();
}

// Stores the raw value and leaves the clamping to UpdateActiveAgentParameters, as the setters
// below do: a radius of -1 ends as 1e-5, and an avoidance priority of 150 as 99.
void NavMeshAgent::SetRadius(float v)
{
    m_Radius = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetHeight(float v)
{
    m_Height = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetSpeed(float v)
{
    m_Speed = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAngularSpeed(float v)
{
    m_AngularSpeed = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAcceleration(float v)
{
    m_Acceleration = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetStoppingDistance(float v)
{
    m_StoppingDistance = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAvoidancePriority(int v)
{
    m_AvoidancePriority = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetObstacleAvoidanceType(int v)
{
    m_ObstacleAvoidanceType = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAreaMask(uint32_t v)
{
    m_WalkableMask = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAutoTraverseOffMeshLink(bool v)
{
    m_AutoTraverseOffMeshLink = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAutoBraking(bool v)
{
    m_AutoBraking = v;
    UpdateActiveAgentParameters();
}
void NavMeshAgent::SetAutoRepath(bool v)
{
    m_AutoRepath = v;
    UpdateActiveAgentParameters();
}

// The offset is no crowd parameter, so nothing is sent there. The agent keeps its ground point and
// the object moves: on ground at height 2, going from 0 to 1 lifts an upright, unscaled object
// from 2 to 3.
void NavMeshAgent::SetBaseOffset(float v)
{
    m_BaseOffset = v;
    if (const dtCrowdAgent* ag = GetInternalAgent())
        if (GetUpdatePosition())
            SetTransformFromGroundPosition(AgentVector(ag->npos));
}

// Takes effect with the next write-back: switched on again, the transform then jumps to the
// crowd's position if the two have drifted apart.
void NavMeshAgent::SetUpdatePosition(bool v)
{
    m_UpdateFlags = (uint8_t)(v ? (m_UpdateFlags | kUpdatePosition) : (m_UpdateFlags & ~kUpdatePosition));
}

void NavMeshAgent::SetUpdateRotation(bool v)
{
    // While the update is off, OnTransformChanged ignores turns of the object, so the stored yaw
    // may be old. Forgetting it lets the agent turn on from where the object faces now.
    if (v)
        m_CachedYaw = kInfinity;
    m_UpdateFlags = (uint8_t)(v ? (m_UpdateFlags | kUpdateRotation) : (m_UpdateFlags & ~kUpdateRotation));
}

// Registers the class with its initializer, through which InitializeClass gets to install the
// message handler.
void RegisterClass_NavMeshAgent()
{
    RegisterInitializeClassCallback(NavMeshAgent::GetClassIDStatic(), &NavMeshAgent::RegisterClass,
                                    &NavMeshAgent::InitializeClass, nullptr, nullptr);
}
