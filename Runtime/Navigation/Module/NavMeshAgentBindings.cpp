// The script calls of NavMeshAgent: each resolves the script object to the component first (a null
// or destroyed one raises the null-reference exception); vectors travel by pointer.
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Navigation/Module/NavMeshAgent.h"
#include "Runtime/Navigation/Module/NavMeshManager.h"
#include "Runtime/Navigation/Module/NavigationBindings.h"

namespace
{
// Agents and paths use different wrappers because their script objects lead to the native side
// differently: a path's carries the native address in an IntPtr field of its own.
typedef ReadOnlyScriptingObjectOfType<NavMeshAgent> AgentArg;
typedef ScriptingObjectWithIntPtrField<NavMeshPath> PathArg;

// Yields a reference rather than a pointer, so the handlers below can call straight through it
// with no test of their own. They use it within the one call and store it nowhere.
NavMeshAgent& Self(MonoObject* self)
{
    return AgentArg(self).GetReference();
}

// Tests the argument here so that the exception carries the parameter name "path", which tells the
// script which argument was null. The line after the test relies on the raise not returning;
// otherwise the null would go on into PathArg.
NavMeshPath& CheckedAgentPath(MonoObject* path)
{
    if (path == nullptr)
        Scripting::RaiseNullException("path");
    return PathArg(path).GetReference();
}

// The pointer comes back unchanged: the agent writes its result straight into the caller's own
// record, with no copy in between. As in CheckedAgentPath, the raise has to leave the call, since
// the return below it would hand on the null.
NavMeshHit* CheckedAgentHit(NavMeshHit* hit)
{
    if (hit == nullptr)
        Scripting::RaiseNullException("hit");
    return hit;
}

// Handlers with the CALL_ prefix are registered under names that begin INTERNAL_CALL_. This one
// hands the agent's bool back to the script, unlike the property setter below, which makes the
// same request.
bool CALL_SetDestination(MonoObject* self, const Vector3f* pos) { return Self(self).SetDestination(*pos); }
void get_destination(MonoObject* self, Vector3f* out) { *out = Self(self).GetDestination(); }
// A property assignment has no result to give, so the bool from SetDestination is dropped. A
// script that needs the answer has to use the method form.
void set_destination(MonoObject* self, const Vector3f* pos) { Self(self).SetDestination(*pos); }
// The getters for plain settings, such as this one, speed or radius, read a field of the component
// and never ask the crowd, so they answer even while the agent holds no crowd handle.
float get_stoppingDistance(MonoObject* self) { return Self(self).GetStoppingDistance(); }
void set_stoppingDistance(MonoObject* self, float v) { Self(self).SetStoppingDistance(v); }
void get_velocity(MonoObject* self, Vector3f* out) { *out = Self(self).GetVelocity(); }
void set_velocity(MonoObject* self, const Vector3f* v) { Self(self).SetVelocity(*v); }
// The script's nextPosition is the component's GetPosition and SetPosition pair. Warp is a
// separate request with its own handler and a bool result, so the two should not be swapped for
// each other.
void get_nextPosition(MonoObject* self, Vector3f* out) { *out = Self(self).GetPosition(); }
void set_nextPosition(MonoObject* self, const Vector3f* v) { Self(self).SetPosition(*v); }
void get_steeringTarget(MonoObject* self, Vector3f* out) { *out = Self(self).GetSteeringTarget(); }
void get_desiredVelocity(MonoObject* self, Vector3f* out) { *out = Self(self).GetDesiredVelocity(); }
float get_remainingDistance(MonoObject* self) { return Self(self).GetRemainingDistance(); }
float get_baseOffset(MonoObject* self) { return Self(self).GetBaseOffset(); }
void set_baseOffset(MonoObject* self, float v) { Self(self).SetBaseOffset(v); }
bool get_isOnOffMeshLink(MonoObject* self) { return Self(self).IsOnOffMeshLink(); }
// Flags arrive as a byte, and comparing with 0 turns any nonzero value into a proper true: 2
// becomes true, just as 1 does. Every bool setter here does the same, because a C++ bool may hold
// only 0 or 1. The agent's own bool result is not passed on.
void ActivateCurrentOffMeshLink(MonoObject* self, unsigned char v) { Self(self).ActivateCurrentOffMeshLink(v != 0); }
// The agent fills the caller's record in place, so OffMeshLinkData must keep the same field order
// and sizes as the script's struct. Its flags are int32_t for a fixed width: four of them come
// first, which puts startPos at byte 16. Changing the record on one side only would shift every
// later field.
void GetCurrentOffMeshLinkDataInternal(MonoObject* self, OffMeshLinkData* out)
{
    Self(self).GetCurrentOffMeshLinkData(out);
}
void GetNextOffMeshLinkDataInternal(MonoObject* self, OffMeshLinkData* out) { Self(self).GetNextOffMeshLinkData(out); }
void CompleteOffMeshLink(MonoObject* self) { Self(self).CompleteOffMeshLink(); }
bool get_autoTraverseOffMeshLink(MonoObject* self) { return Self(self).GetAutoTraverseOffMeshLink(); }
void set_autoTraverseOffMeshLink(MonoObject* self, unsigned char v) { Self(self).SetAutoTraverseOffMeshLink(v != 0); }
bool get_autoBraking(MonoObject* self) { return Self(self).GetAutoBraking(); }
void set_autoBraking(MonoObject* self, unsigned char v) { Self(self).SetAutoBraking(v != 0); }
bool get_autoRepath(MonoObject* self) { return Self(self).GetAutoRepath(); }
void set_autoRepath(MonoObject* self, unsigned char v) { Self(self).SetAutoRepath(v != 0); }
bool get_hasPath(MonoObject* self) { return Self(self).HasPath(); }
bool get_pathPending(MonoObject* self) { return Self(self).PathPending(); }
bool get_isPathStale(MonoObject* self) { return Self(self).IsPathStale(); }
int get_pathStatus(MonoObject* self) { return Self(self).GetPathStatus(); }
void get_pathEndPosition(MonoObject* self, Vector3f* out) { *out = Self(self).GetEndPositionOfCurrentPath(); }
bool CALL_Warp(MonoObject* self, const Vector3f* pos) { return Self(self).Warp(*pos); }
void CALL_Move(MonoObject* self, const Vector3f* offset) { Self(self).Move(*offset); }
void StopInternal(MonoObject* self) { Self(self).Stop(); }
void Resume(MonoObject* self) { Self(self).Resume(); }
void ResetPath(MonoObject* self) { Self(self).ResetPath(); }
bool SetPath(MonoObject* self, MonoObject* path)
{
    // The agent is resolved in a statement of its own so that it is checked before the path. In a
    // single expression the order of the two checks could depend on the language standard in use;
    // this way, when both are null, the script gets the exception for the agent. The handlers
    // below that check a path or a hit keep the same order.
    NavMeshAgent& agent = Self(self);
    return agent.SetPath(&CheckedAgentPath(path));
}
void CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = Self(self);
    agent.CopyPath(&CheckedAgentPath(path));
}
// The script name differs from the component's: this call ends in DistanceToEdge.
bool FindClosestEdge(MonoObject* self, NavMeshHit* hit)
{
    NavMeshAgent& agent = Self(self);
    return agent.DistanceToEdge(CheckedAgentHit(hit));
}
bool CALL_Raycast(MonoObject* self, const Vector3f* target, NavMeshHit* hit)
{
    NavMeshAgent& agent = Self(self);
    return agent.Raycast(*target, CheckedAgentHit(hit));
}
bool CALL_CalculatePathInternal(MonoObject* self, const Vector3f* target, MonoObject* path)
{
    NavMeshAgent& agent = Self(self);
    return agent.CalculatePolygonPath(*target, &CheckedAgentPath(path));
}
bool SamplePathPosition(MonoObject* self, int areaMask, float maxDistance, NavMeshHit* hit)
{
    NavMeshAgent& agent = Self(self);
    return agent.SamplePathPosition(areaMask, maxDistance, CheckedAgentHit(hit));
}
// The cast turns a negative area into a huge index, -1 into 4294967295, so one upper-bound test is
// enough to catch both ends of the range, as NavMeshAreas does for its own costs. This handler and
// the getter below also serve the SetLayerCost and GetLayerCost names.
void SetAreaCost(MonoObject* self, int area, float cost) { Self(self).SetAreaCost((unsigned)area, cost); }
float GetAreaCost(MonoObject* self, int area) { return Self(self).GetAreaCost((unsigned)area); }
// The script holds the mask as a signed int, the component as 32 unsigned bits. The casts keep the
// bit pattern, so a mask with every bit set reads as -1 in the script and returns as 0xFFFFFFFF.
// The pair is also registered under the walkableMask names.
int get_areaMask(MonoObject* self) { return (int)Self(self).GetAreaMask(); }
void set_areaMask(MonoObject* self, int v) { Self(self).SetAreaMask((uint32_t)v); }
float get_speed(MonoObject* self) { return Self(self).GetSpeed(); }
void set_speed(MonoObject* self, float v) { Self(self).SetSpeed(v); }
float get_angularSpeed(MonoObject* self) { return Self(self).GetAngularSpeed(); }
void set_angularSpeed(MonoObject* self, float v) { Self(self).SetAngularSpeed(v); }
float get_acceleration(MonoObject* self) { return Self(self).GetAcceleration(); }
void set_acceleration(MonoObject* self, float v) { Self(self).SetAcceleration(v); }
// Position and rotation updating are two bits of one byte in the component, 1 and 2. A value of 3
// reads as true from both getters; a value of 2 reads as false here and true from
// get_updateRotation.
bool get_updatePosition(MonoObject* self) { return Self(self).GetUpdatePosition(); }
void set_updatePosition(MonoObject* self, unsigned char v) { Self(self).SetUpdatePosition(v != 0); }
bool get_updateRotation(MonoObject* self) { return Self(self).GetUpdateRotation(); }
void set_updateRotation(MonoObject* self, unsigned char v) { Self(self).SetUpdateRotation(v != 0); }
float get_radius(MonoObject* self) { return Self(self).GetRadius(); }
void set_radius(MonoObject* self, float v) { Self(self).SetRadius(v); }
float get_height(MonoObject* self) { return Self(self).GetHeight(); }
void set_height(MonoObject* self, float v) { Self(self).SetHeight(v); }
int get_obstacleAvoidanceType(MonoObject* self) { return Self(self).GetObstacleAvoidanceType(); }
void set_obstacleAvoidanceType(MonoObject* self, int v) { Self(self).SetObstacleAvoidanceType(v); }
int get_avoidancePriority(MonoObject* self) { return Self(self).GetAvoidancePriority(); }
void set_avoidancePriority(MonoObject* self, int v) { Self(self).SetAvoidancePriority(v); }
// Answers from crowd membership alone: true while the agent's handle is not -1. No navigation mesh
// is searched, so an agent standing over a mesh but not added to the crowd reads as false.
bool get_isOnNavMesh(MonoObject* self) { return Self(self).InCrowdSystem(); }

// Adjacent string literals join at compile time, so each entry becomes the full class-qualified
// name without any work at run time.
#define AGENT_CALL(name) "OstraEngine.NavMeshAgent::" name
// An entry is tied to its handler only by position: name i belongs to s_AgentFunctions[i]. Names
// that begin INTERNAL_ are the ones whose handlers take a Vector3f pointer. A new call must go at
// the same index in both tables, ahead of the closing nullptr.
const char* const s_AgentNames[] = {
    AGENT_CALL("INTERNAL_CALL_SetDestination"), AGENT_CALL("INTERNAL_get_destination"),
    AGENT_CALL("INTERNAL_set_destination"), AGENT_CALL("get_stoppingDistance"), AGENT_CALL("set_stoppingDistance"),
    AGENT_CALL("INTERNAL_get_velocity"), AGENT_CALL("INTERNAL_set_velocity"), AGENT_CALL("INTERNAL_get_nextPosition"),
    AGENT_CALL("INTERNAL_set_nextPosition"), AGENT_CALL("INTERNAL_get_steeringTarget"),
    AGENT_CALL("INTERNAL_get_desiredVelocity"), AGENT_CALL("get_remainingDistance"), AGENT_CALL("get_baseOffset"),
    AGENT_CALL("set_baseOffset"), AGENT_CALL("get_isOnOffMeshLink"), AGENT_CALL("ActivateCurrentOffMeshLink"),
    AGENT_CALL("GetCurrentOffMeshLinkDataInternal"), AGENT_CALL("GetNextOffMeshLinkDataInternal"),
    AGENT_CALL("CompleteOffMeshLink"), AGENT_CALL("get_autoTraverseOffMeshLink"),
    AGENT_CALL("set_autoTraverseOffMeshLink"), AGENT_CALL("get_autoBraking"), AGENT_CALL("set_autoBraking"),
    AGENT_CALL("get_autoRepath"), AGENT_CALL("set_autoRepath"), AGENT_CALL("get_hasPath"),
    AGENT_CALL("get_pathPending"), AGENT_CALL("get_isPathStale"), AGENT_CALL("get_pathStatus"),
    AGENT_CALL("INTERNAL_get_pathEndPosition"), AGENT_CALL("INTERNAL_CALL_Warp"), AGENT_CALL("INTERNAL_CALL_Move"),
    AGENT_CALL("StopInternal"), AGENT_CALL("Resume"), AGENT_CALL("ResetPath"), AGENT_CALL("SetPath"),
    AGENT_CALL("CopyPathTo"), AGENT_CALL("FindClosestEdge"), AGENT_CALL("INTERNAL_CALL_Raycast"),
    AGENT_CALL("INTERNAL_CALL_CalculatePathInternal"), AGENT_CALL("SamplePathPosition"), AGENT_CALL("SetLayerCost"),
    AGENT_CALL("GetLayerCost"), AGENT_CALL("SetAreaCost"), AGENT_CALL("GetAreaCost"), AGENT_CALL("get_walkableMask"),
    AGENT_CALL("set_walkableMask"), AGENT_CALL("get_areaMask"), AGENT_CALL("set_areaMask"), AGENT_CALL("get_speed"),
    AGENT_CALL("set_speed"), AGENT_CALL("get_angularSpeed"), AGENT_CALL("set_angularSpeed"),
    AGENT_CALL("get_acceleration"), AGENT_CALL("set_acceleration"), AGENT_CALL("get_updatePosition"),
    AGENT_CALL("set_updatePosition"), AGENT_CALL("get_updateRotation"), AGENT_CALL("set_updateRotation"),
    AGENT_CALL("get_radius"), AGENT_CALL("set_radius"), AGENT_CALL("get_height"), AGENT_CALL("set_height"),
    AGENT_CALL("get_obstacleAvoidanceType"), AGENT_CALL("set_obstacleAvoidanceType"),
    AGENT_CALL("get_avoidancePriority"), AGENT_CALL("set_avoidancePriority"), AGENT_CALL("get_isOnNavMesh"),
    nullptr,
};
#undef AGENT_CALL
// The casts to const void* drop each handler's signature, so the compiler cannot notice a handler
// paired with the wrong name or taking the wrong arguments. Four handlers appear twice, once for
// each of the two names they serve: the area cost pair and the area mask pair.
const void* const s_AgentFunctions[] = {
    (const void*)&CALL_SetDestination, (const void*)&get_destination, (const void*)&set_destination,
    (const void*)&get_stoppingDistance, (const void*)&set_stoppingDistance, (const void*)&get_velocity,
    (const void*)&set_velocity, (const void*)&get_nextPosition, (const void*)&set_nextPosition,
    (const void*)&get_steeringTarget, (const void*)&get_desiredVelocity, (const void*)&get_remainingDistance,
    (const void*)&get_baseOffset, (const void*)&set_baseOffset, (const void*)&get_isOnOffMeshLink,
    (const void*)&ActivateCurrentOffMeshLink, (const void*)&GetCurrentOffMeshLinkDataInternal,
    (const void*)&GetNextOffMeshLinkDataInternal, (const void*)&CompleteOffMeshLink,
    (const void*)&get_autoTraverseOffMeshLink, (const void*)&set_autoTraverseOffMeshLink,
    (const void*)&get_autoBraking, (const void*)&set_autoBraking, (const void*)&get_autoRepath,
    (const void*)&set_autoRepath, (const void*)&get_hasPath, (const void*)&get_pathPending,
    (const void*)&get_isPathStale, (const void*)&get_pathStatus, (const void*)&get_pathEndPosition,
    (const void*)&CALL_Warp, (const void*)&CALL_Move, (const void*)&StopInternal, (const void*)&Resume,
    (const void*)&ResetPath, (const void*)&SetPath, (const void*)&CopyPathTo, (const void*)&FindClosestEdge,
    (const void*)&CALL_Raycast, (const void*)&CALL_CalculatePathInternal, (const void*)&SamplePathPosition,
    (const void*)&SetAreaCost, (const void*)&GetAreaCost, (const void*)&SetAreaCost, (const void*)&GetAreaCost,
    (const void*)&get_areaMask, (const void*)&set_areaMask, (const void*)&get_areaMask, (const void*)&set_areaMask,
    (const void*)&get_speed, (const void*)&set_speed, (const void*)&get_angularSpeed, (const void*)&set_angularSpeed,
    (const void*)&get_acceleration, (const void*)&set_acceleration, (const void*)&get_updatePosition,
    (const void*)&set_updatePosition, (const void*)&get_updateRotation, (const void*)&set_updateRotation,
    (const void*)&get_radius, (const void*)&set_radius, (const void*)&get_height, (const void*)&set_height,
    (const void*)&get_obstacleAvoidanceType, (const void*)&set_obstacleAvoidanceType,
    (const void*)&get_avoidancePriority, (const void*)&set_avoidancePriority, (const void*)&get_isOnNavMesh,
    nullptr,
};
// Both tables hold pointers of one size, so equal byte sizes mean equal lengths. This catches an
// entry added to one table only, but not two entries in swapped order.
static_assert(sizeof(s_AgentNames) == sizeof(s_AgentFunctions), "one handler per name");
// The 69 is 68 calls plus the closing nullptr. It also catches a call dropped from both tables at
// once, which the check above would let pass; adding one call means raising it to 70.
static_assert(sizeof(s_AgentNames) / sizeof(s_AgentNames[0]) == 69, "the agent's 68 calls");
} // namespace

// The handlers have internal linkage, so scripts reach them only through the tables given here. No
// length is passed, which is why both tables need their closing nullptr, and being static they
// outlive this call.
void ExportNavMeshAgentBindings()
{
    RegisterBindingTable(s_AgentNames, s_AgentFunctions);
}
