#pragma once
// The modules whose settings the simulation does not read yet: each keeps its place and its
// "enabled" flag in the stored form, so that a system's record of 18 modules reads in order.
#include "Runtime/Particles/ParticleSystemState.h"

#define OSTRA_PARTICLE_STORED_MODULE(Name, enabledByDefault)                    \
    class Name : public ParticleSystemModule                                    \
    {                                                                           \
    public:                                                                     \
        Name() : ParticleSystemModule(enabledByDefault) {}                      \
        static const char* GetTypeString() { return #Name; }                    \
        template<class TransferFunction>                                        \
        void Transfer(TransferFunction& transfer)                               \
        {                                                                       \
            ParticleSystemModule::Transfer(transfer);                           \
        }                                                                       \
    };

OSTRA_PARTICLE_STORED_MODULE(ShapeModule, true)
OSTRA_PARTICLE_STORED_MODULE(SizeModule, false)
OSTRA_PARTICLE_STORED_MODULE(RotationModule, false)
OSTRA_PARTICLE_STORED_MODULE(ColorModule, false)
OSTRA_PARTICLE_STORED_MODULE(UVModule, false)
OSTRA_PARTICLE_STORED_MODULE(VelocityModule, false)
OSTRA_PARTICLE_STORED_MODULE(ForceModule, false)
OSTRA_PARTICLE_STORED_MODULE(ExternalForcesModule, false)
OSTRA_PARTICLE_STORED_MODULE(ClampVelocityModule, false)
OSTRA_PARTICLE_STORED_MODULE(SizeBySpeedModule, false)
OSTRA_PARTICLE_STORED_MODULE(RotationBySpeedModule, false)
OSTRA_PARTICLE_STORED_MODULE(ColorBySpeedModule, false)
OSTRA_PARTICLE_STORED_MODULE(CollisionModule, false)
OSTRA_PARTICLE_STORED_MODULE(TriggerModule, false)
OSTRA_PARTICLE_STORED_MODULE(SubModule, false)

#undef OSTRA_PARTICLE_STORED_MODULE

// The inherit velocity module keeps its curve: the oldest stored form of the initial module
// turns into it.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0) { m_Curve.SetScalar(0.0f); }
    MinMaxCurve& GetCurve() { return m_Curve; }
    int GetMode() const { return m_Mode; }
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Curve, "m_Curve");
    }

private:
    int32_t m_Mode;
    MinMaxCurve m_Curve;
};
