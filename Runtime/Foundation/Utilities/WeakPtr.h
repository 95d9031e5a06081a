#pragma once
// The shared record behind weak pointers: counted, and told by its owner when the target dies.
#include <cstdint>

#include "Runtime/Foundation/Utilities/RefCounted.h"

// Starts with one reference; Release returns whether it deleted the record.
class WeakPtrSharedData : public RefCounted
{
public:
    explicit WeakPtrSharedData(int label) : m_Label(label) {}

    // Each kind of weak pointer says what happens when its target is gone.
    virtual void OnTargetDestroyed() = 0;

    int GetLabel() const { return m_Label; }

protected:
    ~WeakPtrSharedData() override {}

private:
    int m_Label;
};
