#pragma once
// The friction and bounciness that 2D colliders give their fixtures.
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"

class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, 62, false, false)

public:
    PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    // Clamped to [0, 100000]; existing fixtures keep their values until their collider re-reads it.
    void SetFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Friction;
    float m_Bounciness;
};

void RegisterClass_PhysicsMaterial2D();
