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

// The listener's pair table: open addressing with linear probing over slots that hold their records, so that a
// pair beginning allocates nothing of its own. Erasing leaves a tombstone and moves nothing, so walks that erase
// as they go stay valid; only inserting may move the records.
class ColliderPairTable
{
public:
    struct Entry
    {
        ColliderPair first;
        Collision2D second;
    };

    template<class Table, class Value>
    class Iterator
    {
    public:
        Iterator(Table* table, size_t slot) : m_Table(table), m_Slot(slot) { Settle(); }
        Value& operator*() const { return m_Table->m_Entries[m_Slot]; }
        Value* operator->() const { return &m_Table->m_Entries[m_Slot]; }
        Iterator& operator++()
        {
            ++m_Slot;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_Slot == other.m_Slot; }
        bool operator!=(const Iterator& other) const { return m_Slot != other.m_Slot; }
        size_t GetSlot() const { return m_Slot; }

    private:
        // On the next full slot from here, or at the end.
        void Settle()
        {
            while (m_Slot < m_Table->m_States.size() && m_Table->m_States[m_Slot] != kFull)
                ++m_Slot;
        }
        Table* m_Table;
        size_t m_Slot;
    };
    typedef Iterator<ColliderPairTable, Entry> iterator;
    typedef Iterator<const ColliderPairTable, const Entry> const_iterator;

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_States.size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_States.size()); }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }

    iterator find(const ColliderPair& key) { return iterator(this, FindSlot(key)); }
    const_iterator find(const ColliderPair& key) const { return const_iterator(this, FindSlot(key)); }
    // The key's record, a fresh one when the key is new.
    Collision2D& operator[](const ColliderPair& key);
    // The next record after the erased one.
    iterator erase(iterator it);
    void clear();

private:
    enum SlotState : uint8_t
    {
        kEmpty = 0,
        kFull = 1,
        kErased = 2
    };
    size_t HomeSlot(const ColliderPair& key) const;
    // The key's slot, or the slot count when the key is not in the table.
    size_t FindSlot(const ColliderPair& key) const;
    void Rebuild(size_t capacity);

    std::vector<Entry> m_Entries;
    std::vector<uint8_t> m_States;
    size_t m_Count = 0;
    // Full and erased slots: probes stop only at empty ones.
    size_t m_Used = 0;
    unsigned m_Bits = 0;
};

class CollisionListener2D : public b2ContactListener
{
public:
    typedef ColliderPairTable PairTable;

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
