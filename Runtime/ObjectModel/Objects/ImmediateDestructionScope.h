#pragma once
// While one lives, scripts may destroy only with Destroy (at the end of the frame): the engine code
// that holds it goes on using what the scripts it calls could otherwise free at once. Scopes nest.
#include "Runtime/ObjectModel/Objects/Object.h"

class ImmediateDestructionRefusedScope
{
public:
    ImmediateDestructionRefusedScope() : m_Was(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~ImmediateDestructionRefusedScope() { SetDisableImmediateDestruction(m_Was); }
    ImmediateDestructionRefusedScope(const ImmediateDestructionRefusedScope&) = delete;
    ImmediateDestructionRefusedScope& operator=(const ImmediateDestructionRefusedScope&) = delete;

private:
    bool m_Was;
};
