/*
 * Keeps a surface's friction and bounce settings as serialized fields and mirrors them into a kit
 * material that AwakeFromLoad creates. The setters store a value and push it at once if that kit
 * material exists, while InitPxMaterial pushes all the settings together. Combine modes are held
 * in the kit's numbering and translated only in the script-facing getters and setters. When the
 * object is the manager's default material, ChangedMaterial also writes its settings to the first
 * material the kit lists.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
// Script numbering to the kit's: average 0, multiply 2, minimum 1, maximum 3.
int ScriptToKit(int value)
{
    // Only 1 and 2 trade places: script 1 becomes kit 2 and script 2 becomes kit 1. Values outside
    // 0 to 3 fall back to average.
    static const int table[4] = {0, 2, 1, 3};
    return value >= 0 && value <= 3 ? table[value] : 0;
}

int KitToScript(int value)
{
    // The same table serves both directions, because swapping 1 and 2 twice restores them.
    static const int table[4] = {0, 2, 1, 3};
    return value >= 0 && value <= 3 ? table[value] : 0;
}

float Restitution(float bounciness)
{
    // The test for not-a-number has to come first: std::min(1.0f, NaN) yields 1, which would turn
    // a bad value into full bounce. Otherwise -3 gives 0 and 1.5 gives 1.
    return std::isnan(bounciness) ? 0.0f : std::max(0.0f, std::min(1.0f, bounciness));
}

physx::PxCombineMode Combine(int value)
{
    // Checks the range before the cast, since a loaded field can hold any integer.
    return value >= 0 && value <= 3 ? physx::PxCombineMode(value) : physx::eAVERAGE;
}

std::string Describe(const char* name, const char* field, float value)
{
    char text[256];
    std::snprintf(text, sizeof(text), "Physics material %s cannot have %s = %f", name, field, double(value));
    return text;
}
} // namespace

PhysicMaterial::PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_FrictionCombine(0), m_BounceCombine(0), m_DynamicFriction(0.6f), m_StaticFriction(0.6f), m_Bounciness(0),
      m_Material(nullptr)
{
}

PhysicMaterial::~PhysicMaterial()
{
    ReleasePxMaterial();
}

// Values are read as stored, without range checks; they are made valid only on their way to the
// kit. The combine modes travel in kit numbering, so changing that numbering would change the
// meaning of saved data.
template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", (TransferMetaFlags)2048);
    transfer.Transfer(m_StaticFriction, "staticFriction", (TransferMetaFlags)2048);
    transfer.Transfer(m_Bounciness, "bounciness", (TransferMetaFlags)2048);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

void PhysicMaterial::InitializeClass()
{
    // Lets data saved under the older spelling load into bounciness.
    RegisterAllowNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

// Changes the fields only; an existing kit material keeps its old values until AwakeFromLoad
// pushes the new ones.
void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = m_BounceCombine = 0;
    m_DynamicFriction = m_StaticFriction = 0.6f;
    m_Bounciness = 0;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    physx::PxPhysics* sdk = GetDynamicsSDK();
    // Created once and kept on later loads, so shapes already using the kit material stay valid.
    // Without an SDK the pointer stays null and the settings live in the fields alone.
    if (m_Material == nullptr && sdk != nullptr)
    {
        // Stored values that are not numbers never reach the kit.
        const float sf = std::isfinite(m_StaticFriction) ? std::max(0.0f, m_StaticFriction) : 0.0f;
        const float df = std::isfinite(m_DynamicFriction) ? std::max(0.0f, m_DynamicFriction) : 0.0f;
        // The kit takes static friction first, then dynamic.
        m_Material = sdk->createMaterial(sf, df, Restitution(m_Bounciness));
        if (m_Material == nullptr)
            PhysicsError("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.", GetInstanceID());
    }
    // Needed even after a fresh creation, because createMaterial takes no combine modes, and it is
    // what refreshes a material that already existed.
    InitPxMaterial(nullptr);
    ChangedMaterial();
}

void PhysicMaterial::MainThreadCleanup()
{
    ReleasePxMaterial();
    Super::MainThreadCleanup();
}

void PhysicMaterial::ReleasePxMaterial()
{
    // Once the SDK is gone its materials are gone too, so release is skipped. Clearing the pointer
    // makes the destructor's call do nothing after MainThreadCleanup.
    if (m_Material != nullptr && GetDynamicsSDK() != nullptr)
        m_Material->release();
    m_Material = nullptr;
}

int PhysicMaterial::GetFrictionCombine() const
{
    return KitToScript(m_FrictionCombine);
}

int PhysicMaterial::GetBounceCombine() const
{
    return KitToScript(m_BounceCombine);
}

// Writes to the target, or to the own kit material when the target is null. Negative or non-finite
// friction reaches the kit as 0 while the field keeps what was stored.
void PhysicMaterial::InitPxMaterial(physx::PxMaterial* target) const
{
    physx::PxMaterial* m = target != nullptr ? target : m_Material;
    if (m == nullptr)
        return;
    m->setDynamicFriction(std::isfinite(m_DynamicFriction) ? std::max(0.0f, m_DynamicFriction) : 0.0f);
    m->setStaticFriction(std::isfinite(m_StaticFriction) ? std::max(0.0f, m_StaticFriction) : 0.0f);
    m->setRestitution(Restitution(m_Bounciness));
    m->setFrictionCombineMode(Combine(m_FrictionCombine));
    m->setRestitutionCombineMode(Combine(m_BounceCombine));
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    PhysicsManager* m = GetPhysicsManagerPtr();
    return m != nullptr && m->GetDefaultMaterial() == this;
}

void PhysicMaterial::CopyMaterialToDefault() const
{
    physx::PxMaterial* first = nullptr;
    // Asks for one material from index 0; if the kit has none, nothing is copied.
    if (GetDynamicsSDK() != nullptr && GetDynamicsSDK()->getMaterials(&first, 1, 0) == 1)
        InitPxMaterial(first);
}

void PhysicMaterial::ChangedMaterial()
{
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    // A value of -0.5 is reported and stored as 0. Not-a-number fails this comparison, so it is
    // stored as given and replaced by 0 only for the kit.
    if (value < 0)
    {
        PhysicsError(Describe(GetName(), "dynamicFriction", value), GetInstanceID());
        value = 0;
    }
    m_DynamicFriction = value;
    if (m_Material != nullptr)
        m_Material->setDynamicFriction(std::isfinite(value) ? value : 0.0f);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (value < 0)
    {
        PhysicsError(Describe(GetName(), "staticFriction", value), GetInstanceID());
        value = 0;
    }
    m_StaticFriction = value;
    if (m_Material != nullptr)
        m_Material->setStaticFriction(std::isfinite(value) ? value : 0.0f);
}

void PhysicMaterial::SetBounciness(float value)
{
    // A value of 1.5 is reported and stored as 1.
    if (value < 0 || value > 1)
    {
        PhysicsError(Describe(GetName(), "bounciness", value), GetInstanceID());
        value = Restitution(value);
    }
    m_Bounciness = value;
    if (m_Material != nullptr)
        m_Material->setRestitution(Restitution(value));
    ChangedMaterial();
}

void PhysicMaterial::SetFrictionCombine(int scriptValue)
{
    // The field takes the kit's number, so script 1 is stored as 2 and GetFrictionCombine turns it
    // back into 1.
    m_FrictionCombine = ScriptToKit(scriptValue);
    if (m_Material != nullptr)
        m_Material->setFrictionCombineMode(Combine(m_FrictionCombine));
    ChangedMaterial();
}

void PhysicMaterial::SetBounceCombine(int scriptValue)
{
    m_BounceCombine = ScriptToKit(scriptValue);
    if (m_Material != nullptr)
        m_Material->setRestitutionCombineMode(Combine(m_BounceCombine));
    ChangedMaterial();
}

void RegisterClass_PhysicMaterial()
{
    RegisterInitializeClassCallback(PhysicMaterial::GetClassIDStatic(), &PhysicMaterial::RegisterClass, &PhysicMaterial::InitializeClass, nullptr, &PhysicMaterial::CleanupClass);
}

// Gives the owner a private copy to modify. A material already owned by it is returned as is, so
// repeated calls make no further copies; one belonging to another owner is copied again. A null
// material yields a copy with the Reset defaults, and null comes back only if the object cannot be
// produced.
PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner)
{
    const int ownerID = owner.GetInstanceID();
    if (material != nullptr && material->m_InstanceOwner == ownerID)
        return material;
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(Object::Produce(134, 0, kMemPhysics, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    const std::string name = material != nullptr ? std::string(material->GetName()) + " (Instance)" : std::string("Default (Instance)");
    copy->SetName(name.c_str());
    copy->m_InstanceOwner = ownerID;
    if (material != nullptr)
    {
        copy->m_FrictionCombine = material->m_FrictionCombine;
        copy->m_BounceCombine = material->m_BounceCombine;
        copy->m_DynamicFriction = material->m_DynamicFriction;
        copy->m_StaticFriction = material->m_StaticFriction;
        copy->m_Bounciness = material->m_Bounciness;
    }
    // Must follow the field copies, since this creates the kit material from them.
    copy->AwakeFromLoad(0);
    return copy;
}
