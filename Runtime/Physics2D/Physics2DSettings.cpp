/*
 * Holds the project-wide 2D physics settings and copies them into the physics engine. Values enter
 * through Reset, a load by Transfer, or a setter; they are clamped by CheckConsistency or by the
 * setter itself. UpdateBox2DProperties then writes the solver values to the engine's global
 * variables, while UpdateBox2DGravity passes gravity to the current world, if there is one. The
 * layer collision matrix stays here as one bit mask per layer and is read and changed through the
 * layer methods. InitializeClass and CleanupClass tie the physics manager's lifetime to that of
 * this class.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2Body.h"
#include "Runtime/Physics2D/Engine/Dynamics/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"

IMPLEMENT_MANAGER_SERIALIZE(Physics2DSettings)

namespace
{
// The lower bound is above zero, so a clamped tunable can never be zero or negative.
const float kMinTunable = 0.0001f;
const float kMaxTunable = 1000000.0f;

// NaN becomes the upper bound, as a stored value out of any range would.
float ClampTunable(float value, float lo, float hi)
{
    // NaN needs its own test: both comparisons below are false for it, so it would pass through
    // unchanged.
    if (std::isnan(value))
        return hi;
    // With the bounds 0.0001 and 1000000, -5 gives 0.0001, 0.5 stays as it is and infinity gives
    // 1000000.
    return value < lo ? lo : (value > hi ? hi : value);
}

void LogLayerError(const char* call)
{
    char text[128];
    snprintf(text, sizeof(text), "Failed %s : layer numbers must be between 0 and %d", call, 31);
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
}

bool LayerInRange(int layer)
{
    // The cast folds two tests into one: a negative layer such as -1 wraps to 4294967295 and fails
    // the same comparison as one that is too large. Passing this test is what makes a layer usable
    // as a matrix row and as a shift count.
    return (unsigned)layer < (unsigned)Physics2DSettings::kLayerCount;
}
} // namespace

Physics2DSettings::Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Besides filling the fields, this writes the defaults to the engine's global variables, so
    // constructing a settings object already affects the engine.
    Reset();
}

Physics2DSettings::~Physics2DSettings() {}

void Physics2DSettings::SetContactArrowScale(float v)
{
    // Kept within 0.1 to 1, with NaN taken as 1.
    m_ContactArrowScale = std::isnan(v) ? 1.0f : (v < 0.1f ? 0.1f : (v > 1.0f ? 1.0f : v));
}

void Physics2DSettings::Reset()
{
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    // Gravity is only stored here; a world receives it from SetGravity or AwakeFromLoad.
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_AlwaysShowColliders = false;
    m_ShowColliderSleep = true;
    m_ShowColliderContacts = false;
    m_ContactArrowScale = 0.2f;
    // The awake and asleep colours share one green and differ only in alpha, about 0.75 against
    // 0.36.
    m_ColliderAwakeColor = ColorRGBAf(145.0f / 255.0f, 244.0f / 255.0f, 139.0f / 255.0f, 192.0f / 255.0f);
    m_ColliderAsleepColor = ColorRGBAf(145.0f / 255.0f, 244.0f / 255.0f, 139.0f / 255.0f, 92.0f / 255.0f);
    m_ColliderContactColor = ColorRGBAf(1.0f, 0.0f, 1.0f, 175.0f / 255.0f);
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    // Angular settings are held in degrees, here and in the stored data, and become radians only
    // in UpdateBox2DProperties.
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    UpdateBox2DProperties();
    // One row per layer, in which bit n set means that the layer collides with layer n. All ones
    // lets every pair collide.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Zero or negative counts become 1, so the solver is given at least one pass of each kind.
    m_VelocityIterations = m_VelocityIterations < 1 ? 1 : m_VelocityIterations;
    m_PositionIterations = m_PositionIterations < 1 ? 1 : m_PositionIterations;
    // The penetration setting is left out of this list because its upper bound is 1, not the
    // common one; it is clamped on its own below.
    float* tunables[] = {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance};
    for (float* value : tunables)
        *value = ClampTunable(*value, kMinTunable, kMaxTunable);
    m_MinPenetrationForPenalty = ClampTunable(m_MinPenetrationForPenalty, kMinTunable, 1.0f);
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    // A stored matrix of any other length would be read past its end: every new row collides with all.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

// Transfer and CheckConsistency change only the fields, so this is the step that carries loaded
// values to the engine.
void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateBox2DGravity();
    UpdateBox2DProperties();
}

// The order of the calls is the layout of the stored data, and the strings are the names it is
// matched by. Renaming or moving a field therefore needs a version step or a name conversion.
template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    // Version 1 data holds the two query flags under their earlier names, so they are read by
    // those names into the same fields.
    if (transfer.IsOldVersion(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Pads the stream after the flags so that the matrix starts on an aligned position; reading
    // and writing must both do this at the same place.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // A non-finite gravity would make every dynamic body's pose non-finite at the next step.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
        return;
    m_Gravity = gravity;
    UpdateBox2DGravity();
}

// Each generated setter clamps its value and then passes the whole set of tunables to the engine,
// so a change takes effect at once. SetTimeToSleep(0), for example, stores 0.0001.
#define OSTRA_PHYSICS2D_TUNABLE_SETTER(Name, field, hi)                                                                \
    void Physics2DSettings::Set##Name(float v)                                                                         \
    {                                                                                                                  \
        field = ClampTunable(v, kMinTunable, hi);                                                                      \
        UpdateBox2DProperties();                                                                                       \
    }
OSTRA_PHYSICS2D_TUNABLE_SETTER(VelocityThreshold, m_VelocityThreshold, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(MaxLinearCorrection, m_MaxLinearCorrection, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(MaxAngularCorrection, m_MaxAngularCorrection, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(MaxTranslationSpeed, m_MaxTranslationSpeed, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(MaxRotationSpeed, m_MaxRotationSpeed, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(MinPenetrationForPenalty, m_MinPenetrationForPenalty, 1.0f)
OSTRA_PHYSICS2D_TUNABLE_SETTER(BaumgarteScale, m_BaumgarteScale, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(BaumgarteTOIScale, m_BaumgarteTimeOfImpactScale, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(TimeToSleep, m_TimeToSleep, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(LinearSleepTolerance, m_LinearSleepTolerance, kMaxTunable)
OSTRA_PHYSICS2D_TUNABLE_SETTER(AngularSleepTolerance, m_AngularSleepTolerance, kMaxTunable)
#undef OSTRA_PHYSICS2D_TUNABLE_SETTER

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    // Both layers are checked before either row is touched, so a bad argument leaves the matrix
    // unchanged.
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerError("IgnoreLayerCollision");
        return;
    }
    if (ignore)
    {
        // The pair is recorded in both rows, so the order of the arguments does not matter.
        // Ignoring layers 3 and 5 clears bit 5 (0x20) in row 3 and bit 3 (0x08) in row 5.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerError("GetIgnoreLayerCollision");
        // An invalid layer is reported as not ignored, in line with the default of colliding.
        return false;
    }
    // The matrix stores which layers collide, so a clear bit means ignored. Only the row of layer1
    // is consulted.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void Physics2DSettings::SetLayerCollisionMask(int layer, uint32_t mask)
{
    if (!LayerInRange(layer))
    {
        LogLayerError("SetLayerCollisionMask");
        return;
    }
    // Replaces this layer's row alone; unlike IgnoreLayerCollision, it does not touch the matching
    // bits in the other rows.
    m_LayerCollisionMatrix[layer] = mask;
}

uint32_t Physics2DSettings::GetLayerCollisionMask(int layer) const
{
    if (!LayerInRange(layer))
    {
        LogLayerError("GetLayerCollisionMask");
        // An invalid layer yields the mask that collides with everything, which is also the
        // default row.
        return 0xFFFFFFFFu;
    }
    return m_LayerCollisionMatrix[layer];
}

// The targets are globals of the engine, not members of a world, so this works with no world
// present and applies to all worlds.
void Physics2DSettings::UpdateBox2DProperties() const
{
    b2_polygonRadius = m_MinPenetrationForPenalty;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The engine works in radians: the default of 8 degrees becomes about 0.14, and the 360 degree
    // rotation limit below about 6.28.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDeg2Rad2D;
    b2SetMaxTranslation(m_MaxTranslationSpeed);
    b2SetMaxRotation(m_MaxRotationSpeed * kDeg2Rad2D);
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaugarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDeg2Rad2D;
}

void Physics2DSettings::UpdateBox2DGravity() const
{
    b2World* world = GetPhysicsWorld2D();
    // Without a world the value simply remains in m_Gravity.
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // With no gravity there is no new pull on sleeping bodies, so they are left asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Sleeping bodies are skipped by the simulation and would hang in place under the new gravity
    // until something touched them. Only dynamic bodies with a non-zero gravity scale respond to
    // gravity, so the others are not woken.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
            body->SetAwake(true);
}

void Physics2DSettings::InitializeClass()
{
    // Lets data stored under the earlier field name load into m_ChangeStopsCallbacks.
    RegisterAllowNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    if (!GlobalCallbacks::Get().didDestroyWorld.Register(&RecreatePhysicsWorld2D))
        DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, kLogModeError);
    InitializePhysicsManager2D();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered before the manager is cleaned up, so a world destroyed from here on no longer
    // leads to RecreatePhysicsWorld2D through this callback.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&RecreatePhysicsWorld2D);
    CleanupPhysicsManager2D();
}

// Passes on a null from the context, so callers can test for missing settings;
// GetPhysics2DSettings dereferences its result and needs the manager to exist.
Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings));
}

Physics2DSettings& GetPhysics2DSettings()
{
    return *static_cast<Physics2DSettings*>(GetManagerFromContext(ManagerContext::kPhysics2DSettings));
}

void RegisterClass_Physics2DSettings()
{
    RegisterInitializeClassCallback(Physics2DSettings::GetClassIDStatic(), &Physics2DSettings::RegisterClass,
                                    &Physics2DSettings::InitializeClass, nullptr, &Physics2DSettings::CleanupClass);
}
