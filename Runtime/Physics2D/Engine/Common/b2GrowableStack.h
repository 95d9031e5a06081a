#pragma once
// A stack with inline room for N entries that doubles into engine memory when full; every tree walk
// uses one, so ordinary trees are walked without allocating.
#include "Runtime/Physics2D/Engine/Common/b2Settings.h"

#include <cstring>

template<typename T, int32_t N>
class b2GrowableStack
{
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(b2Alloc(m_capacity * sizeof(T)));
            std::memcpy(m_stack, old, m_count * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count] = element;
        ++m_count;
    }
    T Pop()
    {
        --m_count;
        return m_stack[m_count];
    }
    int32_t GetCount() const { return m_count; }

private:
    T* m_stack;
    T m_array[N];
    int32_t m_count;
    int32_t m_capacity;
};
