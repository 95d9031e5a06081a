#pragma once
// A component making its game object one agent of the navigation crowd: it keeps the designer's
// settings, turns them into crowd parameters, forwards destination, path and movement requests to
// the crowd, and each frame the manager has it copy the simulated position and heading back into its
// transform. The crowd simulates; the agent only holds a handle into it.
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class NavMeshPath;
class Transform;
struct NavMeshHit;

// The record scripts see for a link: valid, activated, instance ID, link type, start, end.
struct OffMeshLinkData
{
    int32_t valid;
    int32_t activated;
    int32_t instanceID;
    int32_t linkType;
    Vector3f startPos;
    Vector3f endPos;
};

class GameObject;
class NavMeshAgent;

// What the manager's write-back last found for an agent, kept in registry order between passes: the
// transform is trusted only while nothing was destroyed since and it still belongs to the agent's
// object; the other addresses are only fetched ahead, never read through, so a stale one costs a wasted
// fetch at most. Without them each agent's pieces are reached one after the other in memory.
struct NavMeshAgentWriteBackEntry
{
    const GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    int transformID = 0;
    const void* hierarchy = nullptr;
    const void* values = nullptr;
    const void* components = nullptr;
    const void* crowdAgent = nullptr;
};

// One write-back pass over the registered agents: per agent its entry and, filled by the pass, the
// transform written, its instance ID and the mask of changes to announce.
struct NavMeshAgentWriteBack
{
    const dtCrowd* crowd;
    float dt;
    NavMeshAgent* const* agents;
    NavMeshAgentWriteBackEntry* entries;
    // False once anything was destroyed since the entries were filled.
    bool trusted;
    Transform** transforms;
    int* masks;
    int* transformIDs;
};

class NavMeshAgent : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour, 195, false, false)

public:
    enum { kUpdatePosition = 1, kUpdateRotation = 2 };

    NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Crowd membership.
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    void OnNavMeshAdded();
    bool InCrowdSystem() const { return m_AgentHandle != -1; }
    dtCrowdHandle GetHandle() const { return m_AgentHandle; }
    int& RegistryIndex() { return m_RegistryIndex; }

    // Requests (Algorithms in the component's notes: each needs the crowd unless said).
    bool SetDestination(const Vector3f& pos);
    Vector3f GetDestination() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& v);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetPosition() const;
    void SetPosition(const Vector3f& pos);
    Vector3f GetGroundPosition() const;
    Vector3f GetSteeringTarget() const;
    Vector3f GetEndPositionOfCurrentPath() const;
    float GetRemainingDistance() const;
    bool HasPath() const;
    bool PathPending() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsPathStale() const;
    int GetPathStatus() const;
    void ResetPath();
    void Stop();
    void Resume();
    void CompleteOffMeshLink();
    void Move(const Vector3f& offset);
    bool Warp(const Vector3f& pos);
    bool SetPath(const NavMeshPath* path);
    void CopyPath(NavMeshPath* path) const;
    bool CalculatePolygonPath(const Vector3f& target, NavMeshPath* path);
    bool Raycast(const Vector3f& target, NavMeshHit* hit);
    bool DistanceToEdge(NavMeshHit* hit);
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit);
    float GetAreaCost(unsigned area) const;
    void SetAreaCost(unsigned area, float cost);
    bool IsOnOffMeshLink() const;
    void GetCurrentOffMeshLinkData(OffMeshLinkData* data) const;
    void GetNextOffMeshLinkData(OffMeshLinkData* data) const;
    bool ActivateCurrentOffMeshLink(bool activate);
    uint32_t GetCurrentPolygonMask() const;
    dtPolyRef GetInternalAnimationPolyRef() const;
    void SetInternalAnimationPolyRef(dtPolyRef ref);

    // The manager's write-back: the transform changes to announce (bit 0 position, 1 rotation).
    int UpdateTransformGetMessageMask(float dt, Transform** outTransform);
    // The same with the crowd the manager already holds, for its loop over every agent.
    int UpdateTransformGetMessageMask(const dtCrowd& crowd, float dt, Transform** outTransform);
    // The same again for the object's transform, which the caller already knows.
    int UpdateTransformGetMessageMask(const dtCrowd& crowd, float dt, Transform& transform);
    // The write-back's agents [begin, end), in order; in one place with the per-agent work above so
    // that the loop carries no call per agent.
    static void WriteBackRange(const NavMeshAgentWriteBack& pass, int begin, int end);
    void OnTransformChanged(int mask);

    // Settings.
    float GetRadius() const { return m_Radius; }
    void SetRadius(float v);
    float GetHeight() const { return m_Height; }
    void SetHeight(float v);
    float GetBaseOffset() const { return m_BaseOffset; }
    void SetBaseOffset(float v);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float v);
    float GetAngularSpeed() const { return m_AngularSpeed; }
    void SetAngularSpeed(float v);
    float GetAcceleration() const { return m_Acceleration; }
    void SetAcceleration(float v);
    float GetStoppingDistance() const { return m_StoppingDistance; }
    void SetStoppingDistance(float v);
    int GetAvoidancePriority() const { return m_AvoidancePriority; }
    void SetAvoidancePriority(int v);
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    void SetObstacleAvoidanceType(int v);
    uint32_t GetAreaMask() const { return m_WalkableMask; }
    void SetAreaMask(uint32_t v);
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    void SetAutoTraverseOffMeshLink(bool v);
    bool GetAutoBraking() const { return m_AutoBraking; }
    void SetAutoBraking(bool v);
    bool GetAutoRepath() const { return m_AutoRepath; }
    void SetAutoRepath(bool v);
    bool GetUpdatePosition() const { return (m_UpdateFlags & kUpdatePosition) != 0; }
    void SetUpdatePosition(bool v);
    bool GetUpdateRotation() const { return (m_UpdateFlags & kUpdateRotation) != 0; }
    void SetUpdateRotation(bool v);

    float CalculateScaledRadius() const;
    float CalculateScaledHeight() const;
    dtCrowdAgentParams GetCrowdParams() const;
    const dtQueryFilter* GetFilter() const;
    const dtCrowdAgent* GetInternalAgent() const;

private:
    void UpdateActiveAgentParameters();
    void UpdateRotation(Transform& transform, const dtCrowdAgent& ag, float dt);
    Vector3f GetGroundPositionFromTransform() const;
    void SetTransformFromGroundPosition(const Vector3f& ground);
    bool RequireCrowd(const char* name) const;
    static dtCrowd* Crowd();

    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_CachedYaw;
    // The yaw last written and the root rotation it gave: a heading that did not turn skips the write
    // when the transform still holds that rotation.
    float m_WrittenYaw;
    Quaternionf m_WrittenRotation;
    float m_Acceleration;
    float m_StoppingDistance;
    dtCrowdHandle m_AgentHandle;
    PPtr<Object> m_CurrentLinkObject;
    dtPolyRef m_CurrentLinkPolygon;
    int m_RegistryIndex;
    int m_ObstacleAvoidanceType;
    uint32_t m_WalkableMask;
    int m_AvoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    uint8_t m_UpdateFlags;
};

void RegisterClass_NavMeshAgent();
