/*
 * Creates and frees joints through a table of kinds looked up by type, and holds what the concrete
 * joints share. A joint's memory comes from a block allocator, so construction and destruction are
 * separate from allocation and release. Anchored joints also cache their bodies' solver values
 * here, to be reloaded before each velocity set-up.
 */
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    const b2JointKind* kind = b2GetJointKind(def->type);
    // Refusal comes before allocation, so a rejected definition leaves no block behind. A kind
    // without an accepts function takes any definition of its type.
    if (kind == nullptr || (kind->accepts != nullptr && !kind->accepts(def)))
        return nullptr;
    void* memory = allocator->Allocate(static_cast<int32_t>(kind->size));
    return kind->create(def, memory);
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // The kind is looked up while the joint still exists, since m_type must not be read after the
    // destructor and its size is needed for the release.
    const b2JointKind* kind = b2GetJointKind(joint->m_type);
    if (kind == nullptr)
        return;
    joint->~b2Joint();
    allocator->Free(joint, static_cast<int32_t>(kind->size));
}

// Both edges start unlinked; constructing a joint does not add it to its bodies' lists.
b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;

    m_edgeA.joint = nullptr;
    m_edgeA.other = nullptr;
    m_edgeA.prev = nullptr;
    m_edgeA.next = nullptr;
    m_edgeB.joint = nullptr;
    m_edgeB.other = nullptr;
    m_edgeB.prev = nullptr;
    m_edgeB.next = nullptr;
}

bool b2Joint::IsActive() const
{
    return m_bodyA->IsActive() && m_bodyB->IsActive();
}

void b2Joint::Dump()
{
    b2Log("// Dump is not supported for this joint type.\n");
}

void b2Joint::LoadSolverBodies(int32_t& indexA, int32_t& indexB, b2Vec2& localCenterA, b2Vec2& localCenterB,
                               float& invMassA, float& invMassB, float& invIA, float& invIB) const
{
    // The indices select the bodies' slots in the solver's position and velocity arrays, so stale
    // ones would address the wrong bodies.
    indexA = m_bodyA->m_islandIndex;
    indexB = m_bodyB->m_islandIndex;
    localCenterA = m_bodyA->m_sweep.localCenter;
    localCenterB = m_bodyB->m_sweep.localCenter;
    invMassA = m_bodyA->m_invMass;
    invMassB = m_bodyB->m_invMass;
    invIA = m_bodyA->m_invI;
    invIB = m_bodyB->m_invI;
}

// The zeros are placeholders until LoadSolverBodies and the joint's own set-up fill them.
b2AnchoredJoint::b2AnchoredJoint(const b2JointDef* def, const b2Vec2& localAnchorA, const b2Vec2& localAnchorB)
    : b2Joint(def), m_localAnchorA(localAnchorA), m_localAnchorB(localAnchorB), m_indexA(0), m_indexB(0), m_rA(0.0f, 0.0f),
      m_rB(0.0f, 0.0f), m_localCenterA(0.0f, 0.0f), m_localCenterB(0.0f, 0.0f), m_invMassA(0.0f), m_invMassB(0.0f),
      m_invIA(0.0f), m_invIB(0.0f)
{
}

void b2AnchoredJoint::LoadSolverBodies()
{
    b2Joint::LoadSolverBodies(m_indexA, m_indexB, m_localCenterA, m_localCenterB, m_invMassA, m_invMassB, m_invIA, m_invIB);
}

b2Vec2 b2AnchoredJoint::GetAnchorA() const
{
    // Computed from the body's transform on each call, so it follows the body.
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

b2Vec2 b2AnchoredJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}
