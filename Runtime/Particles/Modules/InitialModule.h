#pragma once
// The start values of every new particle (lifetime, speed, colour, size, rotation), the gravity
// modifier and the particle capacity; once per step it applies gravity and clears the per-step
// velocity.
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Particles/ParticleSystemState.h"

class ParticleSystemParticles;

// The most particles one system holds, whatever its stored or scripted maximum says.
enum { kParticleSystemMaxParticlesLimit = 1000000 };

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // Starts particles [fromIndex, count) emitted at system time t.
    void Start(const ParticleSystemReadOnlyState& readOnly, ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix,
               size_t fromIndex, float t);
    void Update(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    // Appends the particles of one recorded emission that are still alive, at their ages; their
    // velocity is the emitter's z axis (the start speed comes after).
    void GenerateProcedural(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, const ParticleSystemEmitReplay& replay);
    Vector3f GetGravity(const ParticleSystemReadOnlyState& readOnly, const ParticleSystemState& state) const;
    void CheckConsistency();
    void ResetSeed(const ParticleSystemReadOnlyState& readOnly) { m_Random.SetSeed(readOnly.randomSeed); }

    MinMaxCurve& GetLifeTimeCurve() { return m_Lifetime; }
    const MinMaxCurve& GetLifeTimeCurve() const { return m_Lifetime; }
    MinMaxCurve& GetSpeedCurve() { return m_Speed; }
    const MinMaxCurve& GetSpeedCurve() const { return m_Speed; }
    MinMaxCurve& GetSizeCurve() { return m_Size; }
    const MinMaxCurve& GetSizeCurve() const { return m_Size; }
    MinMaxGradient& GetColor() { return m_Color; }
    MinMaxCurve& GetSizeYCurve() { return m_SizeY; }
    MinMaxCurve& GetSizeZCurve() { return m_SizeZ; }
    const MinMaxCurve& GetSizeYCurve() const { return m_SizeY; }
    const MinMaxCurve& GetSizeZCurve() const { return m_SizeZ; }
    MinMaxCurve& GetRotationXCurve() { return m_RotationX; }
    MinMaxCurve& GetRotationYCurve() { return m_RotationY; }
    MinMaxCurve& GetRotationCurve() { return m_Rotation; }
    void SetRandomizeRotationDirection(float value) { m_RandomizeRotationDirection = value; }
    const MinMaxCurve& GetRotationCurve() const { return m_Rotation; }
    const MinMaxCurve& GetRotationXCurve() const { return m_RotationX; }
    const MinMaxCurve& GetRotationYCurve() const { return m_RotationY; }
    bool GetRotation3D() const { return m_Rotation3D; }
    bool GetSize3D() const { return m_Size3D; }
    void SetSize3D(bool value) { m_Size3D = value; }
    void SetRotation3D(bool value) { m_Rotation3D = value; }
    float GetRandomizeRotationDirection() const { return m_RandomizeRotationDirection; }
    int GetMaxNumParticles() const { return m_MaxNumParticles; }
    // Capacities past the limit are taken as the limit: every particle costs its storage up front.
    void SetMaxNumParticles(int value)
    {
        m_MaxNumParticles = value < 0 ? 0 : (value > kParticleSystemMaxParticlesLimit ? kParticleSystemMaxParticlesLimit : value);
    }
    float GetGravityModifier() const { return m_GravityModifier; }
    void SetGravityModifier(float value) { m_GravityModifier = value; }
    // The stored value of the oldest form; read only by the component's upgrade.
    float GetInheritVelocity() const { return m_InheritVelocity; }

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    MinMaxCurve m_Lifetime;
    MinMaxCurve m_Speed;
    MinMaxGradient m_Color;
    MinMaxCurve m_Size;
    MinMaxCurve m_SizeY;
    MinMaxCurve m_SizeZ;
    MinMaxCurve m_RotationX;
    MinMaxCurve m_RotationY;
    MinMaxCurve m_Rotation;
    float m_RandomizeRotationDirection;
    float m_GravityModifier;
    float m_InheritVelocity;
    int32_t m_MaxNumParticles;
    bool m_Size3D;
    bool m_Rotation3D;
    Rand m_Random;
};

// The gravity used while no physics module is in the player.
extern const Vector3f kParticleSystemDefaultGravity;
extern const char* const kParticleSystemStrippedPhysicsMessage;
// The message is given once per process; tests start over.
void ResetParticleSystemGravityMessage();

template<class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    // Always stored as enabled; a read takes the stored value.
    enabled = true;
    ParticleSystemModule::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Lifetime, "startLifetime");
    transfer.Transfer(m_Speed, "startSpeed");
    transfer.Transfer(m_Color, "startColor");
    transfer.Transfer(m_Size, "startSize");
    transfer.Transfer(m_SizeY, "startSizeY");
    transfer.Transfer(m_SizeZ, "startSizeZ");
    transfer.Transfer(m_RotationX, "startRotationX");
    transfer.Transfer(m_RotationY, "startRotationY");
    transfer.Transfer(m_Rotation, "startRotation");
    transfer.Transfer(m_RandomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(m_GravityModifier, "gravityModifier");
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_InheritVelocity, "inheritVelocity");
    transfer.Transfer(m_MaxNumParticles, "maxNumParticles");
    transfer.Transfer(m_Size3D, "size3D");
    transfer.Transfer(m_Rotation3D, "rotation3D");
    transfer.Align();
}
