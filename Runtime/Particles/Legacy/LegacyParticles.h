/*
 * An emitter component owns an array of particles; a once-per-frame walk over the active emitters
 * has each one emit, then pass its array and a small info record to the animator, the collider and
 * the renderer on the same game object. Concrete emitters differ in how SetupParticles places and
 * launches the new tail of the array. The random generators are shared by all instances of a kind,
 * so the order of updates and draws decides the result.
 */
#pragma once
// The legacy particle family: an emitter (ellipsoid or mesh) owns its particles and, once a frame,
// emits and hands them to the animator of its game object. It shares nothing with ParticleSystem.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Particles/Modules/StoredModules.h"

class Mesh;

// Bounds the array of one emitter, not the scene total. Timed emission, both Emit overloads and
// WriteParticles apply it.
enum { kLegacyParticleLimit = 16250 };

extern const char* const kLegacyParticlesReadOutOfBoundsMessage;
extern const char* const kLegacyParticlesTooManyMessage; // a format: the limit
extern const char* const kLegacyColorAnimationLengthMessage;

struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds left
    // Lifetime given at birth. The animator divides energy by it to find the place in the colour
    // keys, so it must not change while the particle ages.
    float startEnergy;
    ColorRGBA32 color;
};

// The record scripts read and write: 15 floats, angles in degrees, colour channels 0..1.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 60, "the script's legacy particle is 60 bytes");

typedef dynamic_array<LegacyParticle> LegacyParticleArray;

// The channel between an emitter and its helpers: the emitter fills in sizes, energy and flags
// before each step, and the animator writes back the bounds and the grown maximum size.
struct PrivateParticleInfo
{
    MinMaxAABB aabb;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = true;
    // Stays set once emission has been on, until the emitter is deactivated. Together with
    // isEmitOn it tells "finished emitting" from "not started yet".
    bool hadEverEmitOn = false;
    bool isEmitOn = false;
};

// The module's generators, reset to their seeds after every scene load.
Rand& GetParticleEmitterRand();
Rand& GetEllipsoidEmitterRand();
Rand& GetMeshEmitterRand();
Rand& GetParticleAnimatorRand();
void ResetLegacyParticleGenerators();

class ParticleEmitter : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Ostra::Component, 88, true, false)

public:
    ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    static void InitializeClass();
    static void CleanupClass();
    // Every active emitter, in the order it became active; the frame's hook.
    static void UpdateAllParticleSystems();
    static size_t GetActiveEmitterCount();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;

    void UpdateParticleSystem(float dt);
    void TimedEmit(float dt);
    void Emit(unsigned count, float invDeltaTime);
    // One particle from a script: angles in degrees.
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color,
              float rotation, float angularVelocity);
    void ResetEmitterPos();
    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void ClearParticles();
    // Adds the emitter to the update list or takes it out. Repeating the current state does
    // nothing, so callers need not check first.
    void UpdateManagerState(bool active);
    // The range must lie wholly inside the live particles; otherwise it logs an error, writes
    // nothing to out and returns false.
    bool ReadParticles(SimpleParticle* out, int start, int count) const;
    void WriteParticles(const SimpleParticle* in, int count);
    int GetParticleCount() const { return (int)m_Particles.size(); }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_PrivateInfo; }
    // The start rotation and spin every emitter gives a new particle.
    void InitParticleLook(Rand& r, LegacyParticle& p) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_MinSize, m_MaxSize;
    float m_MinEnergy, m_MaxEnergy;
    float m_MinEmission, m_MaxEmission;
    // Share of the emitter's own speed that new particles inherit. It acts in world space only.
    float m_EmitterVelocityScale;
    Vector3f m_WorldVelocity, m_LocalVelocity, m_TangentVelocity, m_RndVelocity;
    bool m_UseWorldSpace;
    bool m_RndRotation;
    // Degrees per second, unlike the radians kept in the particles; InitParticleLook converts
    // them.
    float m_RndAngularVelocity, m_AngularVelocity;
    // Emits a whole batch when the array is empty, instead of a steady stream. The emission values
    // then count particles, not particles per second.
    bool m_OneShot;

protected:
    // Must fill each particle from firstIndex to the end of the array, which Emit has already
    // enlarged. Earlier entries are live and stay untouched.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                                int firstIndex) = 0;
    void CalcOffsets(Vector3f& velocityOffset, Matrix3x3f& rotation, float invDeltaTime);
    void InitParticleEnergy(Rand& r, LegacyParticle& p, float dt) const;
    Vector3f TransformPosition() const;

    // The position now and at the previous emission step. New particles are strewn between the
    // two, and their difference gives the inherited velocity; both are zero in local space.
    Vector3f m_EmitterPos;
    Vector3f m_PrevEmitterPos;
    LegacyParticleArray m_Particles;
    PrivateParticleInfo m_PrivateInfo;
    // Fraction of a particle still owed from earlier frames, below 1 between calls.
    float m_EmissionFrac;
    bool m_Enabled;
    bool m_Emit;
    bool m_FirstFrame;
    // True exactly while the active list should hold this emitter, which spares a search on each
    // state change.
    bool m_Listed;
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15, false, false)

public:
    EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_Ellipsoid;
    // Lower end of the draw whose cube root becomes the relative distance from the centre: 0 fills
    // the volume, 0.125 keeps the inner half of the radius empty, 1 leaves the surface alone.
    float m_MinEmitterRange;

protected:
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;
};

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87, false, false)

public:
    MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool m_InterpolateTriangles;
    // Walks the vertices in order and takes precedence over m_InterpolateTriangles. With both off,
    // vertices are picked at random.
    bool m_Systematic;
    float m_MinNormalVelocity, m_MaxNormalVelocity;
    // Next vertex for the systematic walk. It carries over from batch to batch and is not
    // serialized.
    int m_VertexIndex;
    PPtr<Mesh> m_Mesh;

protected:
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;
};

class ParticleAnimator : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Ostra::Component, 12, false, false)

public:
    ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    void UpdateAnimator(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt);
    void UpdateParticles(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt) const;
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;
    void GetColorAnimation(ColorRGBAf* out) const;
    void SetColorAnimation(const ColorRGBAf* in);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    Vector3f m_RndForce;
    Vector3f m_Force;
    float m_Damping;
    float m_SizeGrow;
    // Keys in order of age: index 0 is the colour at birth, index 4 the colour at the end.
    ColorRGBA32 m_ColorAnimation[5];
    // 0 is off, 1 is armed but no particles met yet, 2 is armed with particles already met. Only
    // the on/off part is stored.
    int m_Autodestruct;
    bool m_DoesAnimateColor;
    bool m_StopSimulation;
};

// Bounces the emitter's particles off the physics world (nothing without a physics module).
class WorldParticleCollider : public Ostra::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Ostra::Component, 76, false, false)

public:
    WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    void Reset() override;

    void UpdateParticleCollider(LegacyParticleArray& particles, PrivateParticleInfo& info, float dt);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float m_MinKillVelocity;
    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    ParticleCollisionLayerMask m_CollidesWith; // all layers by default
    bool m_SendCollisionMessage;
};

void RegisterParticlesLegacyClasses();
