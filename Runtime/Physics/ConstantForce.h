#pragma once
// Pushes the body of its game object in every fixed step with a world and a body-space force and
// a world and a body-space torque.
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, 75, false, false)

public:
    ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConstantForce() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void FixedUpdate() override;

    BehaviourListNode m_FixedUpdateNode;
    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;
};

void RegisterClass_ConstantForce();
