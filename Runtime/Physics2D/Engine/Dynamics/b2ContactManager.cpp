/*
 * Keeps the set of contacts in step with the proxy pairs the broad phase finds overlapping.
 * FindNewContacts has the broad phase report pairs to AddPair, which turns down unsuitable ones
 * and links each new contact into three lists: the manager's own and one for each body. Collide
 * walks the manager's list, dropping contacts that have separated or are now filtered out and
 * updating those with a moving body awake. Destroy undoes all three links, so lists and count stay
 * matched.
 */
#include "Runtime/Physics2D/Engine/Dynamics/b2ContactManager.h"

#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2WorldCallbacks.h"

// Every new manager points at these two shared objects until another filter or listener is
// assigned.
b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

// A shared non-zero group decides alone: 3 with 3 collides, -3 with -3 does not. Otherwise both
// masks must accept the other's category. Category 2 with mask 1 against category 1 with mask
// 0xFFFF passes; cut the second mask to 1 and 2 & 1 gives 0, so the pair is refused.
bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactManager::b2ContactManager()
{
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactFilter = &b2_defaultFilter;
    m_contactListener = &b2_defaultListener;
    m_allocator = nullptr;
    m_flushing = false;
}

// The contact is gone on return, so a caller walking a list must fetch the next one first.
void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->GetFixtureA();
    b2Fixture* fixtureB = c->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // The listener hears of the end while the contact is still linked and readable; a contact that
    // was not touching ends silently.
    if (m_contactListener != nullptr && c->IsTouching())
        m_contactListener->EndContact(c);

    // Out of the world's list.
    if (c->m_prev != nullptr)
        c->m_prev->m_next = c->m_next;
    if (c->m_next != nullptr)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;

    // Out of both bodies' lists.
    if (c->m_nodeA.prev != nullptr)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next != nullptr)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    // The edges are members of the contact itself, so the list head is compared with the member's
    // address and no edge is released separately.
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;

    if (c->m_nodeB.prev != nullptr)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next != nullptr)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;

    // Has to come last, since the unlinking above reads the contact's own pointers.
    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

void b2ContactManager::Collide()
{
    b2Contact* c = m_contactList;
    while (c != nullptr)
    {
        b2Fixture* fixtureA = c->GetFixtureA();
        b2Fixture* fixtureB = c->GetFixtureB();
        const int32_t indexA = c->GetChildIndexA();
        const int32_t indexB = c->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        // A pair flagged for filtering is examined again.
        if (c->m_flags & b2Contact::e_filterFlag)
        {
            // This runs ahead of the sleep test, so a pair that is now refused goes even if both
            // bodies are asleep.
            if (!bodyB->ShouldCollide(bodyA) ||
                (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                b2Contact* doomed = c;
                c = doomed->GetNext();
                Destroy(doomed);
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }

        // A static body never counts as active, even when awake. A sleeping crate on a static
        // floor gives false twice, so its contact is kept as it is, with no overlap test and no
        // update.
        const bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
        {
            c = c->GetNext();
            continue;
        }

        const int32_t proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        const int32_t proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Contacts end here, by separation of the two children's proxies, and not when the shapes
        // merely stop touching.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* doomed = c;
            c = doomed->GetNext();
            Destroy(doomed);
            continue;
        }

        c->Update(m_contactListener);
        // The next pointer is read after Update, so the contact must survive whatever the listener
        // does during it.
        c = c->GetNext();
    }
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void b2ContactManager::FlushPendingContacts()
{
    // While this is set AddPair returns at once; contacts that already exist are untouched.
    m_flushing = true;
    FindNewContacts();
    m_flushing = false;
}

// Both pointers must be b2FixtureProxy records, which give the fixture and child behind each
// proxy.
void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    if (m_flushing)
        return;

    b2FixtureProxy* proxyA = static_cast<b2FixtureProxy*>(proxyUserDataA);
    b2FixtureProxy* proxyB = static_cast<b2FixtureProxy*>(proxyUserDataB);
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    const int32_t indexA = proxyA->childIndex;
    const int32_t indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // Already a contact of exactly these children?
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        // Each contact sits in the lists of both its bodies, so searching body B's alone is
        // enough.
        if (edge->other != bodyA)
            continue;
        const b2Fixture* fA = edge->contact->GetFixtureA();
        const b2Fixture* fB = edge->contact->GetFixtureB();
        const int32_t iA = edge->contact->GetChildIndexA();
        const int32_t iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        // The stored order may be the reverse of the reported one, so both orders are compared.
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter != nullptr && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    // Nothing has been linked or counted yet, so giving up here leaves the manager unchanged.
    if (c == nullptr)
        return;

    // Create may have swapped the fixtures.
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr)
        m_contactList->m_prev = c;
    m_contactList = c;

    // Each body's edge names the opposite body, which the duplicate search above relies on.
    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList != nullptr)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;

    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList != nullptr)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;

    // A sensor on a moving body wakes nobody; one on a static body does.
    const bool sensorA = fixtureA->IsSensor();
    const bool sensorB = fixtureB->IsSensor();
    const bool staticSensor = (sensorA && bodyA->m_type == b2_staticBody) || (sensorB && bodyB->m_type == b2_staticBody);
    if ((!sensorA && !sensorB) || staticSensor)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }

    ++m_contactCount;
}
