#pragma once
// Components that act once per fixed step before the 2D world steps: the abstract base joins the
// fixed behaviour list while enabled; ConstantForce2D pushes its game object's rigid body with a
// world force, a local force and a torque every step.
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

class PhysicsUpdateBehaviour2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour, 246, true, false)

public:
    PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsUpdateBehaviour2D() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    BehaviourListNode m_FixedUpdateNode;
};

class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D, 247, false, true)

public:
    ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConstantForce2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetForce() const { return m_Force; }
    void SetForce(const Vector2f& force) { m_Force = force; }
    const Vector2f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector2f& force) { m_RelativeForce = force; }
    float GetTorque() const { return m_Torque; }
    void SetTorque(float torque) { m_Torque = torque; }

private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};

void RegisterClass_PhysicsUpdateBehaviour2D();
void RegisterClass_ConstantForce2D();
