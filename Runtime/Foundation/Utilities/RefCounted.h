#pragma once
// The one intrusive reference count of the engine, and `Ref<T>`, the handle that holds one
// reference. An object starts with the count its constructor gives (one by default: the creator's);
// the release that brings it to zero destroys it through DestroyWhenUnreferenced, once.
//
// Memory order: raising the count needs no ordering (whoever raises it already holds a reference);
// lowering it is acq_rel, so every write made through any reference happens before the destruction
// that the last release runs.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Utilities/Assert.h"

class RefCounted
{
public:
    void Retain() const
    {
        const int32_t previous = m_RefCount.fetch_add(1, std::memory_order_relaxed);
        OSTRA_ASSERT_MSG(previous > 0, "retained after its last release");
        (void)previous;
    }
    // True when this release was the last one and destroyed the object.
    bool Release() const
    {
        const int32_t previous = m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
        OSTRA_ASSERT_MSG(previous > 0, "released more often than retained");
        if (previous != 1)
            return false;
        const_cast<RefCounted*>(this)->DestroyWhenUnreferenced();
        return true;
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

protected:
    explicit RefCounted(int32_t initialCount = 1) : m_RefCount(initialCount) {}
    virtual ~RefCounted() {}

    // Runs once, after the last release. Objects made with plain new are deleted; a class made
    // under a memory label (or one that must leave a list first) frees itself its own way.
    virtual void DestroyWhenUnreferenced() { delete this; }

private:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    mutable std::atomic<int32_t> m_RefCount;
};

// Holds one reference to a RefCounted object (or nothing). Copying retains, destroying releases.
template <class T>
class Ref
{
public:
    Ref() : m_Object(nullptr) {}
    Ref(std::nullptr_t) : m_Object(nullptr) {}
    // Takes a new reference of its own.
    explicit Ref(T* object) : m_Object(object)
    {
        if (m_Object != nullptr)
            m_Object->Retain();
    }
    Ref(const Ref& other) : Ref(other.m_Object) {}
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    template <class U>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}
    ~Ref() { Reset(); }

    Ref& operator=(const Ref& other)
    {
        Reset(other.m_Object);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        if (this != &other)
        {
            T* old = m_Object;
            m_Object = other.m_Object;
            other.m_Object = nullptr;
            if (old != nullptr)
                old->Release();
        }
        return *this;
    }

    // Adopts a reference the caller already holds (e.g. the creator's one) without retaining.
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.m_Object = object;
        return ref;
    }

    // Retains the new object before releasing the old, so resetting to the same object is safe.
    void Reset(T* object = nullptr)
    {
        if (object != nullptr)
            object->Retain();
        T* old = m_Object;
        m_Object = object;
        if (old != nullptr)
            old->Release();
    }
    // Gives up the reference without releasing it; the caller now owns it.
    T* Detach()
    {
        T* object = m_Object;
        m_Object = nullptr;
        return object;
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    bool operator==(const Ref& other) const { return m_Object == other.m_Object; }
    bool operator!=(const Ref& other) const { return m_Object != other.m_Object; }

private:
    T* m_Object;
};
