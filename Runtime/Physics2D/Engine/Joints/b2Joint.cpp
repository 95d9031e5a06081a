#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

#include "Runtime/Physics2D/Engine/Common/b2BlockAllocator.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    const b2JointKind* kind = b2GetJointKind(def->type);
    if (kind == nullptr)
        return nullptr;
    void* memory = allocator->Allocate(static_cast<int32_t>(kind->size));
    return kind->create(def, memory);
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    const b2JointKind* kind = b2GetJointKind(joint->m_type);
    if (kind == nullptr)
        return;
    joint->~b2Joint();
    allocator->Free(joint, static_cast<int32_t>(kind->size));
}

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
