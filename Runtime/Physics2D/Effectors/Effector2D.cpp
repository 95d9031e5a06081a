/*
 * Keeps, for each effector, a list of the contacts its colliders take part in, and forwards begin
 * and pre-solve events to the effector's callbacks. The engine's contacts enter through the static
 * BeginContact, PreSolveContact and EndContact, which try both colliders in the effector role.
 * Changes to the list raise m_ContactsChanged, and GroupContacts then sorts the list by target
 * body and fixture and describes it as half-open runs, one per body. Runs index into the list, so
 * they hold only until it changes again. The mask functions separately decide whether a pair of
 * colliders may touch.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(Effector2D)

Effector2D::EffectorContact::EffectorContact(bool swapped, Collider2D* effector, Collider2D* target, b2Contact* c)
    : effectorBody(effector->GetAttachedBody()), effectorCollider(effector),
      effectorFixture(swapped ? c->GetFixtureB() : c->GetFixtureA()),
      effectorChildIndex(swapped ? c->GetChildIndexB() : c->GetChildIndexA()), targetBody(target->GetAttachedBody()),
      targetCollider(target), targetFixture(swapped ? c->GetFixtureA() : c->GetFixtureB()),
      targetChildIndex(swapped ? c->GetChildIndexA() : c->GetChildIndexB()), contact(c), effectorIsFixtureA(!swapped)
{
    // The fixtures' own bodies are the ones in the contact, whatever the colliders report.
    effectorBody = effectorFixture->GetBody();
    targetBody = targetFixture->GetBody();
}

void Effector2D::EffectorContact::GetTargetAABB(b2AABB* box) const
{
    // The box is worked out at the moment of the call from the body's current transform, and
    // covers just the child shape in this contact, not a whole chain.
    targetFixture->GetShape()->ComputeAABB(box, targetBody->GetTransform(), targetChildIndex, true);
}

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ContactsChanged(true), m_UseColliderMask(true), m_UpdateNode(this)
{
}

Effector2D::~Effector2D() {}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    // All 32 bits set lets every layer through.
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    // The bool takes less room than the mask's word, so the stream is aligned between them; the
    // order of these calls is part of the data layout.
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Mode 0 needs its own test because it has no bit for the masks to find. A combined mode such
    // as 0x6 passes through its 0x4 bit, while 0x2 alone skips the recalculation.
    if (mode == 0 || (mode & 0x4) != 0 || (mode & 0x10) != 0)
        RecalculateContacts();
}

void Effector2D::MainThreadCleanup()
{
    // Destructors may run on the deleting thread: leave the manager's list on the main thread.
    m_UpdateNode.RemoveFromList();
    // The records hold raw pointers to bodies, fixtures and contacts, so they are dropped before
    // the base class cleans up.
    ClearContacts();
    Super::MainThreadCleanup();
}

void Effector2D::AddToManager()
{
    // RemoveFromManager repeats this test, so UseContactUpdate must give the same answer in both
    // calls or the effector would stay listed.
    if (UseContactUpdate())
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->AddEffectorUpdates(this);
}

void Effector2D::RemoveFromManager()
{
    if (UseContactUpdate())
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->RemoveEffectorUpdates(this);
}

void Effector2D::SetUseColliderMask(bool use)
{
    // The new value is stored first so that the recalculation sees it; the pass runs even when the
    // value has not changed.
    m_UseColliderMask = use;
    RecalculateContacts();
}

void Effector2D::SetColliderMask(int mask)
{
    // The cast keeps the bit pattern, so -1 becomes 0xFFFFFFFF and selects all layers.
    m_ColliderMask.m_Bits = (uint32_t)mask;
    RecalculateContacts();
}

void Effector2D::RecalculateContacts()
{
    if (!GetEnabled())
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    bool found = false;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Ostra::Component* component = go->GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(Collider2D::GetClassIDStatic()))
            continue;
        Collider2D* collider = static_cast<Collider2D*>(component);
        // Only colliders that are enabled, hand their contacts to an effector and have shapes are
        // recalculated; if none qualifies, no body is woken.
        if (collider->GetEnabled() && collider->GetUsedByEffector() && collider->GetShapeCount() > 0)
        {
            collider->RecalculateContacts();
            found = true;
        }
    }
    if (found)
        WakeAllContacts();
}

void Effector2D::WakeAllContacts()
{
    // The engine does not update contacts whose bodies are all asleep, so the targets are woken to
    // have the new settings take effect.
    for (EffectorContact& contact : m_Contacts)
        if (contact.targetBody != nullptr)
            contact.targetBody->SetAwake(true);
}

void Effector2D::RemoveContact(b2Contact* contact)
{
    // The last record fills the gap, which avoids shifting but breaks the sorted order: removing
    // c1 from c0 c1 c2 c3 leaves c0 c3 c2. Hence the flag. One call removes at most one record,
    // and a contact that was never recorded is ignored.
    for (size_t i = 0; i < m_Contacts.size(); ++i)
        if (m_Contacts[i].contact == contact)
        {
            m_Contacts[i] = m_Contacts.back();
            m_Contacts.pop_back();
            m_ContactsChanged = true;
            return;
        }
}

namespace
{
typedef Effector2D::ContactGrouping::Key ContactKey;

// Stable by-byte sort of the keys on their body addresses, using only the bytes in which they differ (a heap
// keeps most high bytes alike), then ordered by fixture within each body's run: runs are a few entries long.
// Short lists are sorted in place.
void SortContactKeys(std::vector<ContactKey>& keys, std::vector<ContactKey>& swap)
{
    const size_t n = keys.size();
    if (n <= 24)
    {
        // Insertion sort by body, then fixture. The comparisons are strict, so equal keys keep
        // their incoming order.
        for (size_t i = 1; i < n; ++i)
        {
            const ContactKey key = keys[i];
            size_t j = i;
            for (; j > 0 && (keys[j - 1].body > key.body || (keys[j - 1].body == key.body && keys[j - 1].fixture > key.fixture)); --j)
                keys[j] = keys[j - 1];
            keys[j] = key;
        }
        return;
    }
    // Collects every bit in which some body differs from the first. Bodies 0x1000, 0x1020 and
    // 0x1100 give 0x0120, so only the two lowest bytes need a pass.
    uintptr_t differing = 0;
    for (size_t i = 1; i < n; ++i)
        differing |= keys[i].body ^ keys[0].body;
    swap.resize(n);
    for (unsigned shift = 0; shift < sizeof(uintptr_t) * 8; shift += 8)
    {
        if (((differing >> shift) & 0xFFu) == 0)
            continue;
        uint32_t offsets[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++offsets[(keys[i].body >> shift) & 0xFFu];
        uint32_t sum = 0;
        // Turns counts into starting positions: counts 2, 0, 3 become offsets 0, 2, 2.
        for (uint32_t& offset : offsets)
        {
            const uint32_t count = offset;
            offset = sum;
            sum += count;
        }
        // Walking forwards keeps keys with equal bytes in order. Each later pass relies on this to
        // preserve the work of the lower bytes.
        for (size_t i = 0; i < n; ++i)
            swap[offsets[(keys[i].body >> shift) & 0xFFu]++] = keys[i];
        // The newest result is back in keys after every pass, so it ends there whether the number
        // of passes is odd or even.
        keys.swap(swap);
    }
    for (size_t begin = 0; begin < n;)
    {
        size_t end = begin + 1;
        while (end < n && keys[end].body == keys[begin].body)
            ++end;
        for (size_t i = begin + 1; i < end; ++i)
        {
            const ContactKey key = keys[i];
            size_t j = i;
            for (; j > begin && keys[j - 1].fixture > key.fixture; --j)
                keys[j] = keys[j - 1];
            keys[j] = key;
        }
        begin = end;
    }
}

// The common case in one word a contact: the body's distance from the lowest body in units of the bodies' common
// alignment above, the contact's position below. False when the bodies lie too far apart for 32 bits.
bool SortPackedContactKeys(const std::vector<Effector2D::EffectorContact>& contacts, std::vector<uint64_t>& keys,
                           std::vector<uint64_t>& swap)
{
    const size_t n = contacts.size();
    keys.resize(n);
    // The list must not be empty here; the caller only comes with more than 24 contacts.
    const uintptr_t first = (uintptr_t)contacts[0].targetBody;
    uintptr_t differing = 0, lowest = first;
    for (size_t i = 0; i < n; ++i)
    {
        const uintptr_t body = (uintptr_t)contacts[i].targetBody;
        // The address is parked in the key until the walk has found the lowest body, which the
        // distances below are measured from.
        keys[i] = (uint64_t)body;
        lowest = body < lowest ? body : lowest;
        differing |= body ^ first;
    }
    // Below the lowest differing bit all addresses agree, so the distances divide exactly.
    unsigned shift = 0;
    // Bodies 0x1000, 0x1040 and 0x10C0 differ in 0xC0, so the shift is 6 and the distances are 0,
    // 1 and 3. If all contacts share one body, differing is zero and the first test keeps the loop
    // from running on without end.
    while (differing != 0 && ((differing >> shift) & 1u) == 0)
        ++shift;
    uint64_t spread = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t distance = (uint64_t)(((uintptr_t)keys[i] - lowest) >> shift);
        // Distance 3 at position 5 packs to 0x0000000300000005. A distance over 32 bits would lose
        // its top here, so spread gathers the unpacked distances for the check that follows.
        keys[i] = (distance << 32) | (uint64_t)i;
        spread |= distance;
    }
    // Only the scratch keys have been written so far, so the caller can still sort the untouched
    // contacts the other way.
    if (spread > 0xFFFFFFFFull)
        return false;
    // Every digit's counts in one walk.
    uint32_t offsets[4][256] = {};
    // A pass only reorders keys, so counts taken once stay right for all four digits.
    for (size_t i = 0; i < n; ++i)
    {
        const uint64_t key = keys[i];
        ++offsets[0][(key >> 32) & 0xFFu];
        ++offsets[1][(key >> 40) & 0xFFu];
        ++offsets[2][(key >> 48) & 0xFFu];
        ++offsets[3][(key >> 56) & 0xFFu];
    }
    swap.resize(n);
    for (unsigned digit = 0; digit < 4; ++digit)
    {
        // A digit zero in every key leaves the order as it is.
        if (((spread >> (8 * digit)) & 0xFFu) == 0)
            continue;
        uint32_t sum = 0;
        for (uint32_t& offset : offsets[digit])
        {
            const uint32_t count = offset;
            offset = sum;
            sum += count;
        }
        // Digit 0 starts at bit 32. The positions in the low half are never sorted on: they start
        // in ascending order and the stable passes keep them so within a body.
        const unsigned bits = 32 + 8 * digit;
        for (size_t i = 0; i < n; ++i)
            swap[offsets[digit][(keys[i] >> bits) & 0xFFu]++] = keys[i];
        keys.swap(swap);
    }
    // Within a body's run, by fixture, keeping the incoming order of equal ones.
    for (size_t begin = 0; begin < n;)
    {
        size_t end = begin + 1;
        while (end < n && (keys[end] >> 32) == (keys[begin] >> 32))
            ++end;
        for (size_t i = begin + 1; i < end; ++i)
        {
            const uint64_t key = keys[i];
            // The key has no room for the fixture, so it is read from the contact through the
            // stored position.
            const uintptr_t fixture = (uintptr_t)contacts[(size_t)(key & 0xFFFFFFFFu)].targetFixture;
            size_t j = i;
            for (; j > begin && (uintptr_t)contacts[(size_t)(keys[j - 1] & 0xFFFFFFFFu)].targetFixture > fixture; --j)
                keys[j] = keys[j - 1];
            keys[j] = key;
        }
        begin = end;
    }
    return true;
}
} // namespace

namespace
{
// Appends through a pointer into storage sized for the worst case (one run a contact): building each run in
// place costs far less than passing it by value to the vector.
class RunWriter
{
public:
    RunWriter(std::vector<Effector2D::ContactRun>& runs, size_t most) : m_Runs(runs)
    {
        // Add does no bounds check, so there must be no more calls to it than this size allows.
        m_Runs.resize(most);
        m_Next = m_Runs.data();
    }
    void Add(b2Body* body, uint32_t begin, uint32_t end)
    {
        m_Next->body = body;
        m_Next->begin = begin;
        m_Next->end = end;
        ++m_Next;
    }
    // Cuts off the unused tail. Until this is called the vector still has its worst-case length,
    // with entries that describe no run.
    void Finish() { m_Runs.resize((size_t)(m_Next - m_Runs.data())); }

private:
    std::vector<Effector2D::ContactRun>& m_Runs;
    Effector2D::ContactRun* m_Next;
};
} // namespace

void Effector2D::GroupContactsByTarget(std::vector<EffectorContact>& contacts, ContactGrouping& grouping)
{
    const size_t n = contacts.size();
    if (n == 0)
    {
        grouping.runs.clear();
        return;
    }
    {
        // Between steps the list mostly keeps its order: one walk checks it and finds the runs.
        RunWriter runs(grouping.runs, n);
        uint32_t begin = 0;
        bool ordered = true;
        for (size_t i = 1; i < n && ordered; ++i)
        {
            const uintptr_t previous = (uintptr_t)contacts[i - 1].targetBody, body = (uintptr_t)contacts[i].targetBody;
            if (body != previous)
            {
                // Bodies must strictly rise from run to run, so that a body cannot own two runs.
                // Targets P P Q give the runs [0, 2) and [2, 3). A falling address ends the walk,
                // and the runs written so far are discarded.
                ordered = body > previous;
                runs.Add(contacts[begin].targetBody, begin, (uint32_t)i);
                begin = (uint32_t)i;
            }
            else
                ordered = (uintptr_t)contacts[i].targetFixture >= (uintptr_t)contacts[i - 1].targetFixture;
        }
        if (ordered)
        {
            runs.Add(contacts[begin].targetBody, begin, (uint32_t)n);
            runs.Finish();
            return;
        }
    }
    // Otherwise small keys are sorted and the records moved once into their places.
    grouping.ordered.resize(n, contacts[0]);
    EffectorContact* ordered = grouping.ordered.data();
    // Starts again at the front of the same vector, overwriting what the abandoned walk left
    // there.
    RunWriter runs(grouping.runs, n);
    uint32_t begin = 0;
    // Both ways yield the same order: body, then fixture, then incoming position. Short lists, and
    // bodies too far apart to pack, take the second one.
    if (n > 24 && SortPackedContactKeys(contacts, grouping.packed, grouping.packedSwap))
    {
        // The runs come from the keys.
        const uint64_t* keys = grouping.packed.data();
        for (size_t i = 0; i < n; ++i)
        {
            if (i > 0 && (keys[i] >> 32) != (keys[i - 1] >> 32))
            {
                // Position begin was filled on an earlier turn, so the finished run's body can be
                // read from the new order.
                runs.Add(ordered[begin].targetBody, begin, (uint32_t)i);
                begin = (uint32_t)i;
            }
            ordered[i] = contacts[(size_t)(keys[i] & 0xFFFFFFFFu)];
        }
    }
    else
    {
        std::vector<ContactKey>& keys = grouping.keys;
        keys.resize(n);
        for (size_t i = 0; i < n; ++i)
            keys[i] = ContactKey{(uintptr_t)contacts[i].targetBody, (uintptr_t)contacts[i].targetFixture, (uint32_t)i};
        SortContactKeys(keys, grouping.swap);
        for (size_t i = 0; i < n; ++i)
        {
            if (i > 0 && keys[i].body != keys[i - 1].body)
            {
                runs.Add(ordered[begin].targetBody, begin, (uint32_t)i);
                begin = (uint32_t)i;
            }
            ordered[i] = contacts[keys[i].index];
        }
    }
    // The loops close a run only when the next body appears, so the last one is still open here.
    runs.Add(ordered[begin].targetBody, begin, (uint32_t)n);
    runs.Finish();
    // The old list's storage stays in the grouping and is reused by the next sort.
    contacts.swap(grouping.ordered);
}

void Effector2D::GroupContacts()
{
    // A quick check that the runs cover the list exactly: if the last run ends at 5 but there are
    // 6 contacts, they are regrouped even without the flag. It cannot see a change that keeps the
    // size, which is what the flag is for.
    const bool current = m_Grouping.runs.empty() ? m_Contacts.empty() : m_Grouping.runs.back().end == m_Contacts.size();
    if (m_ContactsChanged || !current)
        GroupContactsByTarget(m_Contacts, m_Grouping);
    m_ContactsChanged = false;
}

void Effector2D::ClearContacts()
{
    m_Contacts.clear();
    // The old runs remain until the next GroupContacts, and the flag marks them as out of date.
    m_ContactsChanged = true;
}

Effector2D* Effector2D::FindEffector(const Collider2D* collider)
{
    GameObject* go = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->QueryComponent<Effector2D>() : nullptr;
}

namespace
{
Collider2D* EffectorColliderOf(b2Fixture* fixture)
{
    // User data is an untyped pointer, so this cast relies on it having been stored as a
    // Collider2D pointer.
    return fixture != nullptr ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

int EffectorLayerOf(const Collider2D* collider)
{
    GameObject* go = collider->GetGameObjectPtr();
    return go != nullptr ? (int)go->GetLayer() : 0;
}

// The effector side e against the other collider o.
bool PassesEffectorMask(const Collider2D* e, const Collider2D* o)
{
    // A collider that does not use an effector sets no condition of its own. One that does, but
    // has no effector to find, is refused below.
    if (!e->GetUsedByEffector())
        return true;
    Effector2D* effector = Effector2D::FindEffector(e);
    if (effector == nullptr || effector->IgnoreContacts())
        return false;
    const int layer = EffectorLayerOf(o);
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. With
    // mask 0x5, layers 0 and 2 pass and layer 1 is refused.
    if (layer < 0 || layer > 31 || ((uint32_t)effector->GetColliderMask() & (1u << layer)) == 0)
        return false;
    b2Body* body = o->GetAttachedBody();
    // Static and kinematic targets are refused, as is a collider with no body.
    return body != nullptr && body->GetType() == b2_dynamicBody;
}

bool UsesMask(const Collider2D* c)
{
    if (!c->GetUsedByEffector())
        return false;
    Effector2D* effector = Effector2D::FindEffector(c);
    return effector != nullptr && effector->GetUseColliderMask();
}
} // namespace

bool Effector2D::UsesColliderMask(const Collider2D* a, const Collider2D* b)
{
    // One side with its mask switched on is enough. The switch is reported only here;
    // CheckEffectorColliderMask tests the masks without looking at it.
    return UsesMask(a) || UsesMask(b);
}

bool Effector2D::CheckEffectorColliderMask(const Collider2D* a, const Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // Each collider is tested in the effector role against the other. If both use effectors, both
    // masks must agree and both bodies must be dynamic.
    return PassesEffectorMask(a, b) && PassesEffectorMask(b, a);
}

void Effector2D::ProcessBeginContact(bool swapped, Collider2D* effectorCollider, Collider2D* targetCollider,
                                     b2Contact* contact)
{
    if (!effectorCollider->GetUsedByEffector())
        return;
    Effector2D* effector = FindEffector(effectorCollider);
    if (effector == nullptr)
        return;
    EffectorContact entry(swapped, effectorCollider, targetCollider, contact);
    // Recording does not depend on the effector being enabled, so one enabled later already knows
    // the contacts that began before. Only the callback waits for that.
    if (effector->RecordsContacts())
    {
        effector->m_Contacts.push_back(entry);
        effector->m_ContactsChanged = true;
    }
    if (effector->GetEnabled())
        effector->BeginContactCallback(entry);
}

void Effector2D::ProcessPreSolveContact(bool swapped, Collider2D* effectorCollider, Collider2D* targetCollider,
                                        b2Contact* contact)
{
    if (!effectorCollider->GetUsedByEffector())
        return;
    Effector2D* effector = FindEffector(effectorCollider);
    if (effector == nullptr || !effector->GetEnabled())
        return;
    // Built afresh rather than looked up in the list, so effectors that record nothing get this
    // callback too.
    EffectorContact entry(swapped, effectorCollider, targetCollider, contact);
    effector->PreSolveContactCallback(entry);
}

void Effector2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = EffectorColliderOf(contact->GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    // The flag tells which fixture is the effector's: false for A, true for B. When both colliders
    // use effectors, both are told, each seeing the other as its target.
    ProcessBeginContact(false, a, b, contact);
    ProcessBeginContact(true, b, a, contact);
}

void Effector2D::PreSolveContact(b2Contact* contact)
{
    Collider2D* a = EffectorColliderOf(contact->GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    ProcessPreSolveContact(false, a, b, contact);
    ProcessPreSolveContact(true, b, a, contact);
}

void Effector2D::EndContact(b2Contact* contact)
{
    // Whether the collider still uses an effector is not asked, so a record made before that
    // setting was turned off is removed as well. If both colliders lead to the same effector, it
    // may hold two records of this contact, and the two turns remove one each.
    for (Collider2D* collider : {EffectorColliderOf(contact->GetFixtureA()), EffectorColliderOf(contact->GetFixtureB())})
        if (collider != nullptr)
            if (Effector2D* effector = FindEffector(collider))
                effector->RemoveContact(contact);
}

void RegisterClass_Effector2D()
{
    RegisterInitializeClassCallback(Effector2D::GetClassIDStatic(), &Effector2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
