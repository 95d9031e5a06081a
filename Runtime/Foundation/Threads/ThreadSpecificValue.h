#pragma once
// A per-thread pointer-sized value over a POSIX thread-specific key. Each thread sees its own
// value; a thread that never set it reads null.
#include <pthread.h>
#include <stdint.h>

template<typename T>
class ThreadSpecificValue
{
public:
    ThreadSpecificValue() : m_Valid(pthread_key_create(&m_Key, nullptr) == 0) {}
    ~ThreadSpecificValue()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
    }

    operator T() const { return m_Valid ? (T)(uintptr_t)pthread_getspecific(m_Key) : T(); }
    T operator->() const { return (T) * this; }

    ThreadSpecificValue& operator=(T value)
    {
        if (m_Valid)
            pthread_setspecific(m_Key, (void*)(uintptr_t)value);
        return *this;
    }

private:
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    pthread_key_t m_Key;
    bool m_Valid;
};
