/*
 * Stores friction and bounciness and passes both through one clamp, whether they come from a
 * setter or from loaded data, so that the fields stay within 0 to 100000.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <cmath>

#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)

namespace
{
float ClampMaterialValue(float value)
{
    // Tested first because both comparisons below are false for NaN, which would then be returned
    // unchanged. Otherwise -0.5 gives 0 and 250000 gives 100000.
    if (std::isnan(value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 100000.0f ? 100000.0f : value);
}
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(0.4f), m_Bounciness(0.0f)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() {}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    // Transfer writes the fields directly, past the setters, so loaded values get their clamp
    // here.
    Super::CheckConsistency();
    m_Friction = ClampMaterialValue(m_Friction);
    m_Bounciness = ClampMaterialValue(m_Bounciness);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = ClampMaterialValue(friction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = ClampMaterialValue(bounciness);
}

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}

void RegisterClass_PhysicsMaterial2D()
{
    RegisterInitializeClassCallback(PhysicsMaterial2D::GetClassIDStatic(), &PhysicsMaterial2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
