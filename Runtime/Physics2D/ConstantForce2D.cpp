/*
 * Each fixed step, looks up the rigid body on the same game object and applies a world force, a
 * local force and a torque to it. The base class owns the list node and handles joining and
 * leaving the fixed behaviour list; the derived class supplies FixedUpdate and the stored values.
 * Nothing about the body is cached between steps.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/Physics2D/Physics2DHelpers.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsUpdateBehaviour2D)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_FixedUpdateNode(this)
{
}

PhysicsUpdateBehaviour2D::~PhysicsUpdateBehaviour2D()
{
    // A component freed while listed must not stay in the fixed list.
    if (m_FixedUpdateNode.IsInList())
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

void PhysicsUpdateBehaviour2D::AddToManager()
{
    // The list is handed a node that lives inside this component, which is why the destructor also
    // has to unlink it.
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

ConstantForce2D::ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : PhysicsUpdateBehaviour2D(label, mode), m_Force(0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f), m_Torque(0.0f)
{
}

ConstantForce2D::~ConstantForce2D() {}

void ConstantForce2D::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = Vector2f(0.0f, 0.0f);
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN or infinity would otherwise be fed into the body on every step, so a non-finite value
    // is replaced by zero while finite ones are kept, however large.
    if (!Physics2DHelpers::IsFiniteVector(m_Force))
        m_Force = Vector2f(0.0f, 0.0f);
    if (!Physics2DHelpers::IsFiniteVector(m_RelativeForce))
        m_RelativeForce = Vector2f(0.0f, 0.0f);
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

template<class TransferFunction>
void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

void ConstantForce2D::FixedUpdate()
{
    GameObject* go = GetGameObjectPtr();
    Rigidbody2D* body = go != nullptr ? static_cast<Rigidbody2D*>(go->QueryComponentExactTypeImplementation(
                                            Rigidbody2D::GetClassIDStatic()))
                                      : nullptr;
    // A body added or removed between steps is noticed at the next one; without a body the
    // component does nothing.
    if (body == nullptr)
        return;
    body->AddForce(m_Force, Rigidbody2D::kForce);
    body->AddRelativeForce(m_RelativeForce, Rigidbody2D::kForce);
    // The torque is stored in degree-based units and converted on use, so 180 is applied as about
    // 3.14.
    body->AddTorque(m_Torque * kDeg2Rad2D, Rigidbody2D::kForce);
}

void RegisterClass_PhysicsUpdateBehaviour2D()
{
    RegisterInitializeClassCallback(PhysicsUpdateBehaviour2D::GetClassIDStatic(), &PhysicsUpdateBehaviour2D::RegisterClass,
                                    nullptr, nullptr, nullptr);
}

void RegisterClass_ConstantForce2D()
{
    RegisterInitializeClassCallback(ConstantForce2D::GetClassIDStatic(), &ConstantForce2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
