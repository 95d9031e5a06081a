#pragma once
// The running 2D world: the one b2World with its static ground body, the contact filter and
// listener on it, and Physics2DManager, which steps it from the player loop, writes the bodies'
// poses back to their transforms (parents first), interpolates them between steps and delivers
// the collision messages.
#include <stdint.h>

#include <list>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Startup/Physics2DInterface.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class Collider2D;
class Effector2D;
class Joint2D;
class Rigidbody2D;

// What the manager reads of the time manager, which sits above this library: the player installs
// it. Without it the step is 0.02 and the clock stands at 0.
struct Physics2DTimeServices
{
    float (*fixedDeltaTime)();
    double (*curTime)();   // the frame time outside a fixed step
    double (*fixedTime)(); // the latest fixed step's time
    float (*deltaTime)();  // this frame's delta time
};
void SetPhysics2DTimeServices(const Physics2DTimeServices* services);
float GetPhysics2DFixedDeltaTime();
float GetPhysics2DDeltaTime();

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class Physics2DManager : public IPhysics2D
{
public:
    enum { kDepthListCount = 64 };

    Physics2DManager();
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void DynamicUpdate() override;
    MonoObject* ConvertCollision2DToScripting(void* collision) const override;
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) const override;
    GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) const override;
    int BatchIntersect(const BatchedRaycast* rays, size_t rayCount, BatchedRaycastResult* results, uint32_t layerMask,
                       int maxResults) const override;
    int BatchOverlapInit(const int* instanceIDs, int count, Ostra::Component** colliders) const override;
    void BatchOverlap(BatchedOverlap* overlaps, size_t overlapCount, Ostra::Component* const* colliders,
                      int colliderCount) const override;

    void AddRigidbodyUpdates(Rigidbody2D* body);
    void RemoveRigidbodyUpdates(Rigidbody2D* body);
    // Classes derived from Collider2D stop (or resume) receiving transform changes.
    void SetTransformMessageEnabled(bool enabled);
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore);
    bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const;
    void DestroyColliderIgnoreCollisions(Collider2D* collider);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetLayerCollisionMask(int layer, uint32_t mask);
    uint32_t GetLayerCollisionMask(int layer) const;

    bool IsTouching(const Collider2D* a, const Collider2D* b) const;
    bool IsTouchingLayers(const Collider2D* collider, int layerMask) const;
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* rigidbody);

    // Effectors with per-step contact updates, run after the world step.
    void AddEffectorUpdates(Effector2D* effector);
    void RemoveEffectorUpdates(Effector2D* effector);

    // Joints with a finite break force or torque, checked after every step.
    void AddJointBreakLimitUpdates(Joint2D* joint);
    void RemoveJointBreakLimitUpdates(Joint2D* joint);
    bool IsInJointBreakList(Joint2D* joint) const;
    // The step's break walk over that list with the step's time (the fixed step runs it after the effectors).
    void BreakOverloadedJoints(float dt);
    // Whenever a listed joint's engine joint or limits change: the walk copies the list's figures again.
    void InvalidateJointBreakCache() { m_JointBreakCacheValid = false; }

    // The rigid bodies of one depth list in write-back order (for tests and the write-back).
    const std::list<Rigidbody2D*>& GetDepthList(int depth) const { return m_DepthLists[depth]; }

private:
    std::unordered_map<ColliderPair, uint32_t, ColliderPairHashFunctor> m_IgnoredPairs;
    std::list<Rigidbody2D*> m_DepthLists[kDepthListCount];
    std::vector<Rigidbody2D*> m_Interpolated;
    List<ListNode<Joint2D> > m_JointBreakList;
    // The listed joints' engine joints and limits side by side, so that a step breaking nothing reads no
    // component: most steps break nothing.
    struct JointBreakEntry
    {
        const b2Joint* joint;
        float breakForce;
        float breakTorque;
    };
    std::vector<JointBreakEntry> m_JointBreakCache;
    bool m_JointBreakCacheValid;
    bool m_JointBreakCacheUnmeasuredBreaks;
    List<ListNode<Effector2D> > m_EffectorList;
    std::vector<int> m_ColliderClasses;
    bool m_TransformMessageEnabled;
    bool m_InterpolationDirty;
};

// The world state: created by the settings' class initialisation, after the manager.
struct Physics2DState
{
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    CollisionListener2D* listener = nullptr;
    ContactFilter2D* filter = nullptr;

    void Initialize();
    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    void Cleanup();
    void RecreateWorld();
};

void InitializePhysicsManager2D();
void CleanupPhysicsManager2D();
b2World* GetPhysicsWorld2D();
b2Body* GetPhysicsGroundBody2D();
Physics2DManager* GetPhysicsManager2D();
// The module's manager is going away: the world state stops naming it.
void DetachPhysicsManager2D(Physics2DManager* manager);
CollisionListener2D* GetCollisionListener2D();
// Replaces a world left empty (only the bare ground body, no joint) by a fresh one.
void RecreatePhysicsWorld2D();

namespace PhysicsUtility2D
{
float ZAngleFromRot(const Quaternionf& q);
Quaternionf RotPositiveQuatW(const Quaternionf& q);
Quaternionf ZRotFromFullRot(const Quaternionf& q);
// q with its rotation about z replaced by the angle (radians).
Quaternionf XRotUpdateFromRBAngle(const Quaternionf& q, float angle);
// Outside play, drops the pairs the broad phase still holds for moved or removed proxies, so nothing
// found while editing becomes a contact; during play (or inside a step) it does nothing.
void FlushPendingContacts();
} // namespace PhysicsUtility2D

// Radians from degrees and back, as the components convert.
const float kDeg2Rad2D = 0.017453292f;
const float kRad2Deg2D = 57.29578f;
