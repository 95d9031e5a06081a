#pragma once
// The surface of colliders: frictions, bounciness and how two materials combine; each material owns
// one kit material with the same values.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134, false, false)

public:
    PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void MainThreadCleanup() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    // Script numbering: 0 average, 1 multiply, 2 minimum, 3 maximum.
    int GetFrictionCombine() const;
    int GetBounceCombine() const;
    int GetStoredFrictionCombine() const { return m_FrictionCombine; }
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    void SetFrictionCombine(int scriptValue);
    void SetBounceCombine(int scriptValue);

    physx::PxMaterial* GetPxMaterial() const { return m_Material; }
    void InitPxMaterial(physx::PxMaterial* target) const;
    bool IsDefaultMaterial() const;
    void CopyMaterialToDefault() const;
    void ChangedMaterial();
    void ReleasePxMaterial();

    // The material an owner may change without touching the shared one: the material itself when
    // it is already the owner's copy, otherwise a new copy (or a new default material for null).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner);
    int GetInstanceOwner() const { return m_InstanceOwner; }

private:
    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    physx::PxMaterial* m_Material;
    int m_InstanceOwner = 0;
};

void RegisterClass_PhysicMaterial();
