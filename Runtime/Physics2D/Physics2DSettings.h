/*
 * Keeps the 2D physics settings in plain fields. The setters written inline here only store a
 * value, with at most a lower limit on it, and make no engine call. The engine works from its own
 * copies, so two const methods carry the fields over: UpdateBox2DProperties for the tunables and
 * UpdateBox2DGravity for the world's gravity. Code elsewhere reaches the object through the two
 * free functions at the end, as Rigidbody2D::Cast reaches layer masks through the physics manager.
 */
#pragma once
// The project-wide 2D physics settings (manager-context slot 16): gravity, solver iterations, the
// engine tunables, query and callback behaviour, and the 32 x 32 layer collision matrix.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

// Named here only as the argument of PPtr, so the forward declaration is enough; code that reads
// friction or bounciness has to include PhysicsMaterial2D.h itself.
class PhysicsMaterial2D;

class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19, false, false)

public:
    // Equal to the number of bits in the uint32_t masks below, so one mask holds one bit per
    // layer. Raising it would need a wider mask type as well.
    enum { kLayerCount = 32 };

    Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    // Values below 1 are stored as 1, so 0 and -5 both give 1 and the solver runs at least one
    // pass; there is no upper limit.
    void SetVelocityIterations(int value) { m_VelocityIterations = value < 1 ? 1 : value; }
    int GetPositionIterations() const { return m_PositionIterations; }
    void SetPositionIterations(int value) { m_PositionIterations = value < 1 ? 1 : value; }

    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    void SetVelocityThreshold(float v);
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    void SetMaxLinearCorrection(float v);
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    void SetMaxAngularCorrection(float v);
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    void SetMaxTranslationSpeed(float v);
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    void SetMaxRotationSpeed(float v);
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    void SetMinPenetrationForPenalty(float v);
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    void SetBaumgarteScale(float v);
    float GetBaumgarteTOIScale() const { return m_BaumgarteTimeOfImpactScale; }
    void SetBaumgarteTOIScale(float v);
    float GetTimeToSleep() const { return m_TimeToSleep; }
    void SetTimeToSleep(float v);
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    void SetLinearSleepTolerance(float v);
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    void SetAngularSleepTolerance(float v);

    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    // A plain store, like the two setters after it: code sees the new value the next time it asks
    // the getter.
    void SetQueriesHitTriggers(bool v) { m_QueriesHitTriggers = v; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesStartInColliders(bool v) { m_QueriesStartInColliders = v; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool v) { m_ChangeStopsCallbacks = v; }

    // How tools draw colliders: kept for scripts, never stored.
    bool GetAlwaysShowColliders() const { return m_AlwaysShowColliders; }
    void SetAlwaysShowColliders(bool v) { m_AlwaysShowColliders = v; }
    bool GetShowColliderSleep() const { return m_ShowColliderSleep; }
    void SetShowColliderSleep(bool v) { m_ShowColliderSleep = v; }
    bool GetShowColliderContacts() const { return m_ShowColliderContacts; }
    void SetShowColliderContacts(bool v) { m_ShowColliderContacts = v; }
    float GetContactArrowScale() const { return m_ContactArrowScale; }
    // Clamped to [0.1, 1]; NaN becomes 1.
    void SetContactArrowScale(float v);
    const ColorRGBAf& GetColliderAwakeColor() const { return m_ColliderAwakeColor; }
    void SetColliderAwakeColor(const ColorRGBAf& c) { m_ColliderAwakeColor = c; }
    const ColorRGBAf& GetColliderAsleepColor() const { return m_ColliderAsleepColor; }
    void SetColliderAsleepColor(const ColorRGBAf& c) { m_ColliderAsleepColor = c; }
    const ColorRGBAf& GetColliderContactColor() const { return m_ColliderContactColor; }
    void SetColliderContactColor(const ColorRGBAf& c) { m_ColliderContactColor = c; }

    // Hands out the reference object itself, not the material, so it can be passed on without the
    // material's type being complete.
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicsMaterial2D> material) { m_DefaultMaterial = material; }

    // Layers outside 0..31 log the call's error and change nothing.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetLayerCollisionMask(int layer, uint32_t mask);
    // Layer 31 is the top bit. Rigidbody2D::Cast converts the result to int, where a mask with all
    // 32 bits set reads as -1, so test single bits and never the sign.
    uint32_t GetLayerCollisionMask(int layer) const;
    // A reference to the live vector, not a snapshot: later changes to the matrix show through it,
    // and it must not outlive the settings object.
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Writes the tunables into the engine's globals; they apply from the next world step.
    void UpdateBox2DProperties() const;
    // Sets the world's gravity and, unless it is zero, wakes the dynamic bodies gravity moves.
    void UpdateBox2DGravity() const;

private:
    // The world holds its own gravity, and that is the one Rigidbody2D::ApplyRootMotionBuiltin
    // reads; a new value here counts for bodies once UpdateBox2DGravity has run.
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    // One mask for each layer, indexed by layer number. The type does not fix the length, so code
    // that indexes it relies on there being kLayerCount entries.
    std::vector<uint32_t> m_LayerCollisionMatrix;
    bool m_AlwaysShowColliders;
    bool m_ShowColliderSleep;
    bool m_ShowColliderContacts;
    float m_ContactArrowScale;
    ColorRGBAf m_ColliderAwakeColor;
    ColorRGBAf m_ColliderAsleepColor;
    ColorRGBAf m_ColliderContactColor;
};

// The reference form gives a caller no way to test for a missing manager; code that may run
// without one needs the pointer form.
Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();

void RegisterClass_Physics2DSettings();
