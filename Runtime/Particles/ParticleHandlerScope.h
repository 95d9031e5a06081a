#pragma once
// Scripts' particle handlers (collision and trigger messages) run while their caller still walks
// the system's particles and the list of systems: for as long as one runs, objects may be destroyed
// only at the end of the frame, and immediate destruction is refused with the engine's message.
#include "Runtime/ObjectModel/Objects/Object.h"

class ParticleHandlerScope
{
public:
    ParticleHandlerScope() : m_WasDisabled(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~ParticleHandlerScope() { SetDisableImmediateDestruction(m_WasDisabled); }
    ParticleHandlerScope(const ParticleHandlerScope&) = delete;
    ParticleHandlerScope& operator=(const ParticleHandlerScope&) = delete;

private:
    bool m_WasDisabled;
};
