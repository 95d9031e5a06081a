#pragma once
// The world's contact listener: it folds the engine's contacts (one per pair of fixtures or chain
// children) into one record per pair of colliders during a step, and after the step turns the
// records into the scripts' collision and trigger messages.
#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

class Collider2D;
class Rigidbody2D;
struct MonoObject;

struct Collision2D
{
    enum ContactMode
    {
        kRemoved = 0,
        kEntering = 1,
        kExiting = 2,
        kEnteredAndExited = 3,
        kStaying = 4,
        kSuspended = 5
    };

    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    int32_t contactCount = 0;
    int32_t engineContactCount = 0;
    Vector2f normal = Vector2f(0.0f, 0.0f);
    Vector2f points[2] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    float separations[2] = {0.0f, 0.0f};
    Vector2f relativeVelocity = Vector2f(0.0f, 0.0f);
    int32_t mode = kRemoved;
    bool flipped = false;
    bool isTrigger = false;
    bool reported = false;
    bool enabled = true;
};

// A pair of colliders, the smaller instance ID first. The IDs ride along, read once when the pair is made, so
// hashing the key never reaches into the colliders.
struct ColliderPair
{
    const Collider2D* first;
    const Collider2D* second;
    int firstID;
    int secondID;
    bool operator==(const ColliderPair& other) const { return first == other.first && second == other.second; }
};
ColliderPair MakeColliderPair(const Collider2D* a, const Collider2D* b);

struct ColliderPairHashFunctor
{
    size_t operator()(const ColliderPair& pair) const;
};
// The pair hash over the two instance IDs.
uint32_t HashColliderPairIDs(uint32_t a, uint32_t b);

class CollisionListener2D : public b2ContactListener
{
public:
    typedef std::unordered_map<ColliderPair, Collision2D, ColliderPairHashFunctor> PairTable;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Sends this step's messages; game code may change anything from inside them.
    void ReportCollisions();

    bool IsTouching(const Collider2D* a, const Collider2D* b) const;
    bool IsTouchingLayers(const Collider2D* collider, int layerMask) const;
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* rigidbody);

    const PairTable& GetPairTable() const { return m_Pairs; }

private:
    PairTable m_Pairs;
    std::vector<Collision2D> m_Reports;
};

// The script-side collision as the receiver sees it (a new object each call); null without the runtime.
MonoObject* ConvertCollision2DToScripting(Collision2D* collision);
