#pragma once
// The shared record behind weak pointers: counted, and told by its owner when the target dies.
#include <cstdint>

class WeakPtrSharedData
{
public:
    explicit WeakPtrSharedData(int label) : m_RefCount(1), m_Label(label) {}
    virtual ~WeakPtrSharedData() {}

    // Each kind of weak pointer says what happens when its target is gone.
    virtual void OnTargetDestroyed() = 0;

    void Retain() { ++m_RefCount; }
    // Deletes the record on the last release; returns whether it did.
    bool Release()
    {
        if (--m_RefCount == 0)
        {
            delete this;
            return true;
        }
        return false;
    }
    int32_t GetRefCount() const { return m_RefCount; }
    int GetLabel() const { return m_Label; }

private:
    int32_t m_RefCount;
    int m_Label;
};
