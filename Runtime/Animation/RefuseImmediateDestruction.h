#pragma once
// While one lives, scripts the engine calls cannot destroy objects immediately (they are told to use
// Destroy, which waits for the frame's end): what the calling pass holds stays valid. Nests.
#include "Runtime/ObjectModel/Objects/Object.h"

class RefuseImmediateDestruction
{
public:
    RefuseImmediateDestruction() : m_WasRefused(GetDisableImmediateDestruction()) { SetDisableImmediateDestruction(true); }
    ~RefuseImmediateDestruction() { SetDisableImmediateDestruction(m_WasRefused); }
    RefuseImmediateDestruction(const RefuseImmediateDestruction&) = delete;
    RefuseImmediateDestruction& operator=(const RefuseImmediateDestruction&) = delete;

private:
    bool m_WasRefused;
};
