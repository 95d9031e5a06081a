#pragma once
// Owns the broad phase and every contact of a world: makes contacts for new pairs, updates them each
// step, and destroys them.
#include "Runtime/Physics2D/Engine/Collision/b2BroadPhase.h"

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2BlockAllocator;

class b2ContactManager
{
public:
    b2ContactManager();

    // The broad phase's pair callback.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void FindNewContacts();
    // Empties the move and pair buffers: every pair found now is dropped without a contact.
    void FlushPendingContacts();
    void Destroy(b2Contact* contact);
    void Collide();

    b2BroadPhase m_broadPhase;
    b2Contact* m_contactList;
    int32_t m_contactCount;
    b2ContactFilter* m_contactFilter;
    b2ContactListener* m_contactListener;
    b2BlockAllocator* m_allocator;
    bool m_flushing;
};
