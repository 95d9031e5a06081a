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
    targetFixture->GetShape()->ComputeAABB(box, targetBody->GetTransform(), targetChildIndex, true);
}

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UseColliderMask(true), m_UpdateNode(this)
{
}

Effector2D::~Effector2D() {}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == 0 || (mode & 0x4) != 0 || (mode & 0x10) != 0)
        RecalculateContacts();
}

void Effector2D::MainThreadCleanup()
{
    // Destructors may run on the deleting thread: leave the manager's list on the main thread.
    m_UpdateNode.RemoveFromList();
    m_Contacts.clear();
    Super::MainThreadCleanup();
}

void Effector2D::AddToManager()
{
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
    m_UseColliderMask = use;
    RecalculateContacts();
}

void Effector2D::SetColliderMask(int mask)
{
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
    for (EffectorContact& contact : m_Contacts)
        if (contact.targetBody != nullptr)
            contact.targetBody->SetAwake(true);
}

void Effector2D::RemoveContact(b2Contact* contact)
{
    for (size_t i = 0; i < m_Contacts.size(); ++i)
        if (m_Contacts[i].contact == contact)
        {
            m_Contacts[i] = m_Contacts.back();
            m_Contacts.pop_back();
            return;
        }
}

void Effector2D::SortContactsByTarget()
{
    auto before = [](const EffectorContact& a, const EffectorContact& b) {
        if (a.targetBody != b.targetBody)
            return std::less<const b2Body*>()(a.targetBody, b.targetBody);
        return std::less<const b2Fixture*>()(a.targetFixture, b.targetFixture);
    };
    // Between steps the list mostly keeps its order: one pass finds that out.
    if (!std::is_sorted(m_Contacts.begin(), m_Contacts.end(), before))
        std::sort(m_Contacts.begin(), m_Contacts.end(), before);
}

size_t Effector2D::FindContactGroupEnd(size_t begin) const
{
    size_t end = begin;
    while (end + 1 < m_Contacts.size() && m_Contacts[end + 1].targetBody == m_Contacts[begin].targetBody)
        ++end;
    return end;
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
    if (!e->GetUsedByEffector())
        return true;
    Effector2D* effector = Effector2D::FindEffector(e);
    if (effector == nullptr || effector->IgnoreContacts())
        return false;
    const int layer = EffectorLayerOf(o);
    if (layer < 0 || layer > 31 || ((uint32_t)effector->GetColliderMask() & (1u << layer)) == 0)
        return false;
    b2Body* body = o->GetAttachedBody();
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
    return UsesMask(a) || UsesMask(b);
}

bool Effector2D::CheckEffectorColliderMask(const Collider2D* a, const Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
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
    if (effector->RecordsContacts())
        effector->m_Contacts.push_back(entry);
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
    EffectorContact entry(swapped, effectorCollider, targetCollider, contact);
    effector->PreSolveContactCallback(entry);
}

void Effector2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = EffectorColliderOf(contact->GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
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
