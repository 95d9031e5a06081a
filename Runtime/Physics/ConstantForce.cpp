/*
 * Applies four stored vectors to the Rigidbody of the same game object in each fixed step. Being
 * added to the manager links m_FixedUpdateNode into the fixed behaviour list, and FixedUpdate then
 * hands the body a world and a body-space force and torque.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

ConstantForce::ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_FixedUpdateNode(this), m_Force(0, 0, 0), m_RelativeForce(0, 0, 0), m_Torque(0, 0, 0), m_RelativeTorque(0, 0, 0)
{
}

ConstantForce::~ConstantForce()
{
    // The node is unlinked here too, so that the list does not keep a pointer to a destroyed
    // behaviour if RemoveFromManager was not called.
    m_FixedUpdateNode.RemoveFromList();
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    m_FixedUpdateNode.RemoveFromList();
}

void ConstantForce::FixedUpdate()
{
    GameObject* go = GetGameObjectPtr();
    // The lookup matches the exact Rigidbody class and is repeated in each step, so no cached
    // pointer can dangle once the component is removed.
    Rigidbody* body = go != nullptr ? static_cast<Rigidbody*>(go->QueryComponentExactTypeImplementation(Rigidbody::GetClassIDStatic())) : nullptr;
    if (body == nullptr)
    {
        PhysicsError("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void RegisterClass_ConstantForce()
{
    RegisterInitializeClassCallback(ConstantForce::GetClassIDStatic(), &ConstantForce::RegisterClass, nullptr, nullptr, nullptr);
}
