#pragma once
// A stack whose first N elements live inside it, for the short work lists of per-object walks
// (a transform's children, a parent chain) that run once per object while a level loads: the
// usual case takes no allocation, a deeper one spills into a dynamic_array.
#include <stddef.h>

#include "Runtime/Foundation/Memory/dynamic_array.h"

template<class T, size_t N>
class InlineStack
{
public:
    explicit InlineStack(MemLabelIdentifier label = kMemTempAlloc) : m_Size(0), m_Overflow(label) {}

    bool empty() const { return m_Size == 0; }
    size_t size() const { return m_Size; }

    void push_back(const T& value)
    {
        if (m_Size < N)
            m_Local[m_Size] = value;
        else
            m_Overflow.push_back(value);
        ++m_Size;
    }
    void pop_back()
    {
        if (m_Size > N)
            m_Overflow.pop_back();
        --m_Size;
    }
    // References stay valid until the next push_back or pop_back.
    T& back() { return (*this)[m_Size - 1]; }
    T& operator[](size_t index) { return index < N ? m_Local[index] : m_Overflow[index - N]; }

private:
    InlineStack(const InlineStack&) = delete;
    InlineStack& operator=(const InlineStack&) = delete;

    size_t m_Size;
    T m_Local[N];
    dynamic_array<T> m_Overflow;
};
