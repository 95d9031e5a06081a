/*
 * Turns the engine's contact callbacks into one record per pair of colliders and sends enter, stay
 * and exit messages from those records. BeginContact opens or resumes a record in m_Pairs,
 * PreSolve fills in its geometry and EndContact closes it once the pair's last engine contact is
 * gone. ReportCollisions then advances the modes, copies what is due into m_Reports and sends from
 * the copies, so receivers can change m_Pairs meanwhile. Code that suspends or destroys a
 * collider's or rigid body's records therefore has to reach both containers. For scripts, a record
 * becomes a managed object seen from the receiver's side.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Engine/Collision/b2Collision.h"
#include "Runtime/Physics2D/Engine/Dynamics/Contacts/b2Contact.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Fixture.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// Gives null for a fixture without user data; the contact callbacks then leave the pair table
// alone.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

bool IsLiveAndEnabled(const Collider2D* collider)
{
    return collider->IsActive() && collider->GetEnabled();
}

// Looks at the live mode of a report copy, which a receiver may have changed during an earlier
// send. Without settings it answers false, so delivery goes on.
bool ShouldIgnoreContact(int mode)
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetChangeStopsCallbacks() &&
           (mode == Collision2D::kRemoved || mode == Collision2D::kSuspended);
}

bool IsAwakeRigidbody(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && rigidbody->GetBody()->IsAwake();
}

// Falls back to the ground body for a collider without a rigid body, so that PointVelocity has a
// body to read; PointVelocity itself takes null as standing still.
b2Body* VelocityBody(Collider2D* collider)
{
    Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr ? rigidbody->GetBody() : GetPhysicsGroundBody2D();
}

// Linear velocity plus the spin's share at p, measured from the centre of mass. With w = 2 and p
// one unit to the right of the centre, the spin adds (0, 2).
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& p)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    const b2Vec2& v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2& c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}

// Marks the copies instead of erasing them: ReportCollisions may be in the middle of m_Reports,
// holding a reference and an index that a resize would upset.
void InvalidateColliderCollisions(std::vector<Collision2D>& reports, const Collider2D* collider)
{
    for (Collision2D& record : reports)
        if (record.collider == collider || record.otherCollider == collider)
            record.mode = Collision2D::kRemoved;
}
} // namespace

// The result depends on the order of the arguments, so both orders of a pair hash alike only after
// MakeColliderPair has sorted the IDs.
uint32_t HashColliderPairIDs(uint32_t a, uint32_t b)
{
    uint32_t h = a * 4097u + 0x7ED55D16u;
    h = b ^ 0xC761C23Cu ^ h ^ (h >> 19);
    h = h * 33u;
    return (h + 0xE9F8CC1Du) ^ ((h + 0x165667B1u) << 9);
}

// Puts the lower instance ID first, so (a, b) and (b, a) give one key: IDs 7 and 3 become 3 and 7
// either way. This order is independent of the record's collider and otherCollider, which follow
// the contact that opened it.
ColliderPair MakeColliderPair(const Collider2D* a, const Collider2D* b)
{
    const int idA = a->GetInstanceID(), idB = b->GetInstanceID();
    return idA <= idB ? ColliderPair{a, b, idA, idB} : ColliderPair{b, a, idB, idA};
}

size_t ColliderPairHashFunctor::operator()(const ColliderPair& pair) const
{
    return HashColliderPairIDs((uint32_t)pair.firstID, (uint32_t)pair.secondID);
}

size_t ColliderPairTable::HomeSlot(const ColliderPair& key) const
{
    // The high bits of a multiplicative spread of the pair hash.
    const uint32_t spread = (uint32_t)ColliderPairHashFunctor()(key) * 0x9E3779B1u;
    // Keeps the top m_Bits bits: 16 slots mean m_Bits = 4 and a shift by 28, giving 0 to 15. Zero
    // bits are handled apart because shifting a 32-bit value by 32 is undefined.
    return m_Bits == 0 ? 0 : (size_t)(spread >> (32 - m_Bits));
}

// Linear probing from the home slot; the table's capacity is the answer for "not found". The mask
// wraps the slot correctly only because capacities are powers of two.
size_t ColliderPairTable::FindSlot(const ColliderPair& key) const
{
    const size_t capacity = m_States.size();
    if (m_Count == 0)
        return capacity;
    for (size_t slot = HomeSlot(key), probes = 0; probes < capacity; slot = (slot + 1) & (capacity - 1), ++probes)
    {
        // An empty slot ends the search, since an insertion would have used it. An erased slot
        // does not: the key may lie beyond it.
        if (m_States[slot] == kEmpty)
            return capacity;
        if (m_States[slot] == kFull && m_Entries[slot].first == key)
            return slot;
    }
    return capacity;
}

// Finds the record or inserts a default one. An insertion may rebuild the table, so references and
// iterators obtained earlier must not be used after it.
Collision2D& ColliderPairTable::operator[](const ColliderPair& key)
{
    const size_t found = FindSlot(key);
    if (found != m_States.size())
        return m_Entries[found].second;
    // At most three quarters used (erased slots count, as they lengthen probes), at most half full after a
    // rebuild.
    if ((m_Used + 1) * 4 > m_States.size() * 3)
    {
        // Sized from live entries only, so a rebuild also sheds erased slots. With 16 slots the
        // thirteenth used slot triggers it: 12 live entries ask for 26 and get 32, while 5 live
        // ones ask for 12 and stay at 16.
        size_t capacity = 16;
        while (capacity < (m_Count + 1) * 2)
            capacity *= 2;
        Rebuild(capacity);
    }
    size_t slot = HomeSlot(key);
    // Stops at an erased slot as well as an empty one, which is fine because FindSlot has already
    // ruled out a duplicate further along. The load limit guarantees that a free slot exists.
    while (m_States[slot] == kFull)
        slot = (slot + 1) & (m_States.size() - 1);
    // A reused erased slot was already counted in m_Used.
    if (m_States[slot] == kEmpty)
        ++m_Used;
    m_States[slot] = kFull;
    m_Entries[slot].first = key;
    m_Entries[slot].second = Collision2D();
    ++m_Count;
    return m_Entries[slot].second;
}

// Leaves a kErased marker so that probe chains running through the slot stay connected; m_Used
// therefore keeps its value. Nothing moves, so a loop over the table can go on from the returned
// iterator.
ColliderPairTable::iterator ColliderPairTable::erase(iterator it)
{
    const size_t slot = it.GetSlot();
    if (slot < m_States.size() && m_States[slot] == kFull)
    {
        m_States[slot] = kErased;
        m_Entries[slot].second = Collision2D();
        --m_Count;
    }
    return iterator(this, slot + 1);
}

// Keeps the capacity and the old entries; the states alone decide whether an entry counts.
void ColliderPairTable::clear()
{
    std::fill(m_States.begin(), m_States.end(), (uint8_t)kEmpty);
    m_Count = m_Used = 0;
}

// The capacity must be a power of two with room for the live entries. Swapping leaves the old
// contents in the locals, from which the full slots are placed anew, because home slots change
// with m_Bits.
void ColliderPairTable::Rebuild(size_t capacity)
{
    std::vector<Entry> entries(capacity);
    std::vector<uint8_t> states(capacity, (uint8_t)kEmpty);
    entries.swap(m_Entries);
    states.swap(m_States);
    m_Bits = 0;
    while (((size_t)1 << m_Bits) < capacity)
        ++m_Bits;
    m_Count = m_Used = 0;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] == kFull)
        {
            size_t slot = HomeSlot(entries[i].first);
            // No key comparison is needed, as the keys in the old table were already unique.
            while (m_States[slot] == kFull)
                slot = (slot + 1) & (capacity - 1);
            m_States[slot] = kFull;
            m_Entries[slot] = entries[i];
            ++m_Count;
            ++m_Used;
        }
}

// A pair can have several engine contacts, since a collider may own several fixtures. Only the
// first opens the record; the others raise engineContactCount, which EndContact counts down.
void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Effector2D::BeginContact(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const bool enabled = contact->IsEnabled();
    const ColliderPair key = MakeColliderPair(a, b);
    auto found = m_Pairs.find(key);
    bool fromSuspended = false;
    if (found != m_Pairs.end())
    {
        Collision2D& record = found->second;
        record.enabled = enabled;
        if (record.mode == Collision2D::kEntering || record.mode == Collision2D::kStaying)
        {
            ++record.engineContactCount;
            return;
        }
        // A suspended pair that touches again resumes as staying and keeps its reported flag, so
        // receivers get neither an exit nor a second enter. Other leftover modes start over as
        // entering.
        fromSuspended = record.mode == Collision2D::kSuspended;
    }
    Collision2D& record = m_Pairs[key];
    if (!fromSuspended)
        record.reported = false;
    record.enabled = enabled;
    record.rigidbody = a->GetAttachedRigidbody(false);
    record.otherRigidbody = b->GetAttachedRigidbody(false);
    record.collider = a;
    record.otherCollider = b;
    record.flipped = false;
    record.mode = fromSuspended ? Collision2D::kStaying : Collision2D::kEntering;
    // Restarts at 1 even for a resumed pair, whatever count the earlier contacts left.
    record.engineContactCount = 1;
    record.isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    record.contactCount = 0;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold* /*oldManifold*/)
{
    // The engine re-enables a contact at each update, so a lasting disablement has to be applied
    // again here at every step. Effectors get their say only when it is not set.
    if (contact->IsPersistentlyDisabled())
        contact->SetEnabled(false);
    else
        Effector2D::PreSolveContact(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    auto found = m_Pairs.find(MakeColliderPair(a, b));
    if (found == m_Pairs.end())
        return;
    Collision2D& record = found->second;
    // Read after the effector has run, so the record shows whether the contact really takes part
    // in this step.
    record.enabled = contact->IsEnabled();
    if (record.mode != Collision2D::kEntering && record.mode != Collision2D::kStaying &&
        record.mode != Collision2D::kSuspended)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    world.Initialize(manifold, fa->GetBody()->GetTransform(), fa->GetShape()->m_radius, fb->GetBody()->GetTransform(),
                     fb->GetShape()->m_radius);
    // The record keeps the pair's own order: swap when the contact's fixtures come the other way round.
    const bool sameOrder = record.collider == a;
    const float sign = sameOrder ? 1.0f : -1.0f;
    // Both points are copied below, but only the first contactCount of them are meaningful. When a
    // pair has several contacts, the last one solved overwrites the others.
    record.contactCount = manifold->pointCount;
    record.normal = Vector2f(world.normal.x * sign, world.normal.y * sign);
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    const b2Vec2 p0 = world.points[0];
    // Velocity of otherCollider relative to collider at the first contact point, in the record's
    // own order, so it needs no sign.
    const b2Vec2 va = PointVelocity(VelocityBody(record.collider), p0);
    const b2Vec2 vb = PointVelocity(VelocityBody(record.otherCollider), p0);
    record.relativeVelocity = Vector2f(vb.x - va.x, vb.y - va.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Effector2D::EndContact(contact);
    // Both flags belong to the touch that has just ended; clearing them lets the next one start
    // enabled.
    contact->SetPersistentlyDisabled(false);
    contact->SetEnabled(true);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    auto found = m_Pairs.find(MakeColliderPair(a, b));
    if (found == m_Pairs.end())
        return;
    Collision2D& record = found->second;
    // With two fixtures of one collider on the other, the first end takes the count from 2 to 1
    // and the pair is still touching; the second reaches 0 and closes it.
    if (--record.engineContactCount > 0)
        return;
    record.engineContactCount = 0;
    // A pair with an inactive or disabled collider is dropped without an exit message. Removed and
    // suspended modes are left as they are, so a suspended pair can still be resumed by
    // BeginContact.
    if (!IsLiveAndEnabled(a) || !IsLiveAndEnabled(b))
        record.mode = Collision2D::kRemoved;
    else if (record.mode != Collision2D::kRemoved && record.mode != Collision2D::kSuspended)
        record.mode = record.reported ? Collision2D::kExiting : Collision2D::kEnteredAndExited;
}

void CollisionListener2D::ReportCollisions()
{
    m_Reports.clear();
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        Collision2D& record = it->second;
        // Nothing resumed the pair before this report, so the suspension ends as an ordinary exit.
        if (record.mode == Collision2D::kSuspended)
            record.mode = Collision2D::kExiting;
        switch (record.mode)
        {
        case Collision2D::kEntering:
            record.reported = true;
            m_Reports.push_back(record);
            // Changed after the copy is taken: the copy says entering, while the record is ready
            // to report a stay next time.
            record.mode = Collision2D::kStaying;
            ++it;
            break;
        case Collision2D::kStaying:
            record.reported = true;
            // A stay between bodies that are all asleep or absent is not reported.
            if (IsAwakeRigidbody(record.rigidbody) || IsAwakeRigidbody(record.otherRigidbody))
                m_Reports.push_back(record);
            ++it;
            break;
        case Collision2D::kExiting:
            m_Reports.push_back(record);
            it = m_Pairs.erase(it);
            break;
        case Collision2D::kEnteredAndExited:
        {
            // Two copies, with the enter pushed first, because messages go out in list order.
            Collision2D enter = record;
            enter.mode = Collision2D::kEntering;
            m_Reports.push_back(enter);
            record.mode = Collision2D::kExiting;
            m_Reports.push_back(record);
            it = m_Pairs.erase(it);
            break;
        }
        default:
            // Removed records disappear without a message.
            it = m_Pairs.erase(it);
            break;
        }
    }

    // Receivers may disable or destroy colliders and rigid bodies: those only mark the copies
    // (index, not iterator, since the list is not resized meanwhile).
    for (size_t i = 0; i < m_Reports.size(); ++i)
    {
        Collision2D& record = m_Reports[i];
        // Kept apart from record.mode, which a receiver can turn into kRemoved; the remaining
        // sends still need the original kind of message.
        const int mode = record.mode;
        Ostra::Component* receivers[4] = {record.rigidbody, record.collider, record.otherRigidbody, record.otherCollider};
        // The rigid body already stands for this game object, so its collider is left out to avoid
        // a second message. A collider on another game object, such as a child, keeps its own.
        if (record.rigidbody != nullptr && record.rigidbody->GetGameObjectPtr() == record.collider->GetGameObjectPtr())
            receivers[1] = nullptr;
        if (record.otherRigidbody != nullptr &&
            record.otherRigidbody->GetGameObjectPtr() == record.otherCollider->GetGameObjectPtr())
            receivers[3] = nullptr;
        for (int r = 0; r < 4; ++r)
        {
            if (receivers[r] == nullptr)
                continue;
            const bool sideA = r < 2;
            MessageData data;
            if (record.isTrigger)
            {
                data.SetPointer(sideA ? record.otherCollider : record.collider, Collider2D::GetClassIDStatic());
                receivers[r]->SendMessageAny(mode == Collision2D::kEntering ? kTriggerEnter2D
                                             : mode == Collision2D::kExiting ? kTriggerExit2D
                                                                              : kTriggerStay2D,
                                             data);
            }
            else
            {
                // Set anew for each receiver, as both sides share one record. Side A gets the
                // flipped view, in which the other party's collider and rigid body come first.
                record.flipped = sideA;
                data.SetPointer(&record, kMessageParameterCollision2D);
                receivers[r]->SendMessageAny(mode == Collision2D::kEntering ? kCollisionEnter2D
                                             : mode == Collision2D::kExiting ? kCollisionExit2D
                                                                              : kCollisionStay2D,
                                             data);
            }
            // A receiver that removed or rebuilt a party of this record stops its remaining sends
            // only when the settings ask for it; the parties stay valid either way, as destruction
            // waits until the messages are delivered.
            if (ShouldIgnoreContact(record.mode))
                break;
        }
    }
    m_Reports.clear();
}

// Answers from the pair table, not from the geometry: suspended and closed pairs do not count, nor
// do pairs whose contact was last disabled by an effector or a lasting disablement.
bool CollisionListener2D::IsTouching(const Collider2D* a, const Collider2D* b) const
{
    if (a == b)
        return false;
    auto found = m_Pairs.find(MakeColliderPair(a, b));
    return found != m_Pairs.end() && found->second.enabled &&
           (found->second.mode == Collision2D::kEntering || found->second.mode == Collision2D::kStaying);
}

// Walks the whole table, so the cost grows with all pairs and not just this collider's. An empty
// mask gives false.
bool CollisionListener2D::IsTouchingLayers(const Collider2D* collider, int layerMask) const
{
    for (const auto& entry : m_Pairs)
    {
        const Collision2D& record = entry.second;
        if (!record.enabled || (record.mode != Collision2D::kEntering && record.mode != Collision2D::kStaying))
            continue;
        const Collider2D* other = entry.first.first == collider ? entry.first.second
                                  : entry.first.second == collider ? entry.first.first
                                                                   : nullptr;
        GameObject* go = other != nullptr ? other->GetGameObjectPtr() : nullptr;
        if (go != nullptr && (layerMask & (int)go->GetLayerMask()) != 0)
            return true;
    }
    return false;
}

// kRemoved is final here: a later suspension cannot bring such a pair back. Pending report copies
// become removed whatever mode is passed, since their sends concern the old state.
void CollisionListener2D::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    for (auto& entry : m_Pairs)
        if ((entry.first.first == collider || entry.first.second == collider) && entry.second.mode != Collision2D::kRemoved)
            entry.second.mode = mode;
    InvalidateColliderCollisions(m_Reports, collider);
}

void CollisionListener2D::DestroyColliderCollisions(Collider2D* collider)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
        if (it->first.first == collider || it->first.second == collider)
            it = m_Pairs.erase(it);
        else
            ++it;
    InvalidateColliderCollisions(m_Reports, collider);
}

// Matches the rigid bodies stored in the record, not those the colliders have now. The colliders
// may still touch in the engine; a later EndContact then finds no record and returns.
void CollisionListener2D::DestroyRigidbodyCollisions(Rigidbody2D* rigidbody)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
        if (it->second.rigidbody == rigidbody || it->second.otherRigidbody == rigidbody)
            it = m_Pairs.erase(it);
        else
            ++it;
    for (Collision2D& record : m_Reports)
        if (record.rigidbody == rigidbody || record.otherRigidbody == rigidbody)
            record.mode = Collision2D::kRemoved;
}

// Script side ------------------------------------------------------------------------------------------

namespace
{
// A field the class lacks is skipped. For a reference field the value is the object itself, for a
// value type a pointer to the value, which is why the caller passes &relative and &enabled but
// plain objects.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}

// Where a field of a value type sits inside one array element: its offset in the boxed object less
// the object header.
size_t ValueFieldOffset(MonoClass* klass, const char* name, bool& found)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    const size_t header = 2 * sizeof(void*);
    found = found && field != nullptr && mono_field_get_offset(field) >= header;
    return field != nullptr && mono_field_get_offset(field) >= header ? mono_field_get_offset(field) - header : 0;
}
} // namespace

// Builds the managed view of one record for the current receiver, or null when the classes or the
// object are unavailable. Flipping swaps the parties and negates normal and relative velocity: a
// stored normal of (0, 1) reaches side A as (0, -1). Points are in world space and need no change.
MonoObject* ConvertCollision2DToScripting(Collision2D* collision)
{
    const Physics2DScriptingClasses* classes = GetPhysics2DScriptingClasses();
    MonoClass* collisionClass = classes != nullptr ? classes->collision2D : nullptr;
    MonoClass* contactClass = classes != nullptr ? classes->contactPoint2D : nullptr;
    if (collision == nullptr || collisionClass == nullptr || contactClass == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(collisionClass);
    if (object == nullptr)
        return nullptr;
    const bool flipped = collision->flipped;
    Rigidbody2D* rigidbody = flipped ? collision->otherRigidbody : collision->rigidbody;
    Collider2D* collider = flipped ? collision->otherCollider : collision->collider;
    Collider2D* other = flipped ? collision->collider : collision->otherCollider;
    const float sign = flipped ? -1.0f : 1.0f;
    MonoObject* rigidbodyObject = rigidbody != nullptr ? Scripting::ScriptingWrapperFor(rigidbody) : nullptr;
    MonoObject* colliderObject = collider != nullptr ? Scripting::ScriptingWrapperFor(collider) : nullptr;
    MonoObject* otherObject = other != nullptr ? Scripting::ScriptingWrapperFor(other) : nullptr;
    // The record holds two points, so the count is clamped to 0 to 2 before it sizes the array and
    // bounds the loop.
    const int count = collision->contactCount < 0 ? 0 : (collision->contactCount > 2 ? 2 : collision->contactCount);
    const size_t elementSize = (size_t)mono_class_array_element_size(contactClass);
    bool layoutKnown = true;
    const size_t pointAt = ValueFieldOffset(contactClass, "m_Point", layoutKnown);
    const size_t normalAt = ValueFieldOffset(contactClass, "m_Normal", layoutKnown);
    const size_t colliderAt = ValueFieldOffset(contactClass, "m_Collider", layoutKnown);
    const size_t otherAt = ValueFieldOffset(contactClass, "m_OtherCollider", layoutKnown);
    MonoArray* contacts = scripting_array_new(contactClass, elementSize, (size_t)count);
    // If any field offset is unknown no element is written, because the fallback offset 0 would
    // overwrite another field; the array keeps its length.
    for (int i = 0; i < count && contacts != nullptr && layoutKnown; ++i)
    {
        char* element = static_cast<char*>(scripting_array_element_ptr(contacts, (size_t)i, elementSize));
        const Vector2f normal(collision->normal.x * sign, collision->normal.y * sign);
        memcpy(element + pointAt, &collision->points[i], sizeof(Vector2f));
        memcpy(element + normalAt, &normal, sizeof(Vector2f));
        // Stored through the runtime so that its collector sees the references.
        mono_gc_wbarrier_generic_store(element + colliderAt, colliderObject);
        mono_gc_wbarrier_generic_store(element + otherAt, otherObject);
    }
    Vector2f relative(collision->relativeVelocity.x * sign, collision->relativeVelocity.y * sign);
    bool enabled = collision->enabled;
    SetField(object, collisionClass, "m_Rigidbody", rigidbodyObject);
    SetField(object, collisionClass, "m_Collider", colliderObject);
    SetField(object, collisionClass, "m_Contacts", contacts);
    SetField(object, collisionClass, "m_RelativeVelocity", &relative);
    SetField(object, collisionClass, "m_Enabled", &enabled);
    return object;
}
