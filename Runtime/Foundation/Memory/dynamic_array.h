#pragma once
// The engine's growable array of trivially copyable elements, allocated under a memory label.
// Elements are moved as raw bytes and never destroyed by the array. An array can wrap storage it
// does not own (assign_external); its first growth copies that into a block of its own.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace dynamic_array_detail
{
enum
{
    kAllocateLine = 366,
    kReallocateLine = 383
};

// The memory manager has reported the failure already; an array that cannot grow has nowhere
// to put the element it was asked to store, so the process stops rather than write out of bounds.
inline void GrowthFailed()
{
    abort();
}
} // namespace dynamic_array_detail

template<typename T, size_t Align = alignof(T)>
class dynamic_array
{
    // Elements are moved as bytes and never destroyed: one that owns memory would be freed twice
    // or never.
    static_assert(std::is_trivially_destructible<T>::value, "dynamic_array holds only elements without destructors");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    // The top bit of the capacity word marks storage that the array does not own.
    static const size_t kExternalBit = (size_t)1 << (sizeof(size_t) * 8 - 1);

    explicit dynamic_array(MemLabelIdentifier label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
    }
    dynamic_array(size_t count, MemLabelIdentifier label)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
        if (count)
        {
            m_Data = allocate(count);
            m_Size = m_Capacity = count;
        }
    }
    dynamic_array(size_t count, const T& value, MemLabelIdentifier label)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
        if (count)
        {
            m_Data = allocate(count);
            m_Size = m_Capacity = count;
            for (size_t i = 0; i < count; ++i)
                new (m_Data + i) T(value);
        }
    }
    // A copy takes the other array's label and owns a copy of its elements.
    dynamic_array(const dynamic_array& other)
        : m_Data(nullptr), m_Label(other.m_Label), m_Size(0), m_Capacity(0)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { deallocate(); }

    // Assignment copies the elements and keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            if (other.m_Label != m_Label)
            {
                assign(other.begin(), other.end());
                return *this;
            }
            deallocate();
            m_Data = other.m_Data;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    // Only an array without storage may change its label.
    void set_memory_label(MemLabelIdentifier label)
    {
        if (m_Data == nullptr)
            m_Label = label;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    void reserve(size_t count)
    {
        if (count <= capacity())
            return;
        if (owns_data())
        {
            m_Data = reallocate(m_Data, count);
        }
        else
        {
            T* block = allocate(count);
            if (m_Size)
                memcpy((void*)block, (const void*)m_Data, m_Size * sizeof(T));
            m_Data = block;
        }
        m_Capacity = count;
    }

    void push_back(const T& value)
    {
        // The value may live in this array: copy it before the storage can move.
        T copy(value);
        grow_for_one();
        memcpy((void*)(m_Data + m_Size), (const void*)&copy, sizeof(T));
        ++m_Size;
    }
    // Appends one element and returns it uninitialised.
    T& push_back()
    {
        grow_for_one();
        return m_Data[m_Size++];
    }
    // Appends one default-constructed element.
    T& push_back_construct()
    {
        grow_for_one();
        T* element = new (m_Data + m_Size) T();
        ++m_Size;
        return *element;
    }
    void pop_back()
    {
        if (m_Size)
            --m_Size;
    }

    void resize_uninitialized(size_t count, bool doubleOnResize = false)
    {
        if (count > capacity())
            reserve(grown_capacity(count, doubleOnResize));
        m_Size = count;
    }
    void resize_initialized(size_t count, const T& value = T(), bool doubleOnResize = false)
    {
        T copy(value);
        size_t oldSize = m_Size;
        resize_uninitialized(count, doubleOnResize);
        for (size_t i = oldSize; i < count; ++i)
            new (m_Data + i) T(copy);
    }

    void assign(const T* first, const T* last)
    {
        size_t count = (size_t)(last - first);
        if (count > capacity())
        {
            // The source may be this array's own storage: keep it until the copy is made.
            if (owns_data() && first >= m_Data && first < m_Data + capacity())
            {
                dynamic_array copy(m_Label);
                copy.reserve(count);
                memcpy((void*)copy.m_Data, (const void*)first, count * sizeof(T));
                copy.m_Size = count;
                swap(copy);
                return;
            }
            reserve(count);
        }
        if (count)
            memmove((void*)m_Data, (const void*)first, count * sizeof(T));
        m_Size = count;
    }
    // Wraps memory that the array does not own; it is never freed or reallocated by the array.
    void assign_external(T* first, T* last)
    {
        deallocate();
        size_t count = (size_t)(last - first);
        m_Data = first;
        m_Size = count;
        m_Capacity = count | kExternalBit;
    }

    iterator insert(iterator position, const T* first, const T* last)
    {
        size_t index = (size_t)(position - m_Data);
        size_t count = (size_t)(last - first);
        if (count == 0)
            return m_Data + index;
        // A range out of this array's own elements would move with the tail: insert a copy.
        if (first >= m_Data && first < m_Data + m_Size)
        {
            dynamic_array copy(m_Label);
            copy.assign(first, last);
            return insert(m_Data + index, copy.begin(), copy.end());
        }
        size_t newSize = m_Size + count;
        if (newSize > capacity())
            reserve(grown_capacity(newSize, true));
        memmove((void*)(m_Data + index + count), (const void*)(m_Data + index), (m_Size - index) * sizeof(T));
        memcpy((void*)(m_Data + index), (const void*)first, count * sizeof(T));
        m_Size = newSize;
        return m_Data + index;
    }
    iterator insert(iterator position, const T& value)
    {
        T copy(value);
        return insert(position, &copy, &copy + 1);
    }

    iterator erase(iterator first, iterator last)
    {
        size_t index = (size_t)(first - m_Data);
        size_t count = (size_t)(last - first);
        memmove((void*)first, (const void*)last, (size_t)(end() - last) * sizeof(T));
        m_Size -= count;
        return m_Data + index;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }

    void clear()
    {
        deallocate();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void swap(dynamic_array& other)
    {
        T* data = m_Data;
        MemLabelIdentifier label = m_Label;
        size_t size = m_Size;
        size_t capacity = m_Capacity;
        m_Data = other.m_Data;
        m_Label = other.m_Label;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        other.m_Data = data;
        other.m_Label = label;
        other.m_Size = size;
        other.m_Capacity = capacity;
    }

private:
    size_t grown_capacity(size_t needed, bool doubleOnResize) const
    {
        if (!doubleOnResize)
            return needed;
        size_t doubled = capacity() * 2;
        return doubled > needed ? doubled : needed;
    }
    void grow_for_one()
    {
        if (m_Size + 1 > capacity())
            reserve(capacity() == 0 ? 1 : capacity() * 2);
    }
    static size_t byte_size(size_t count)
    {
        if (count > (kExternalBit - 1) / sizeof(T))
            dynamic_array_detail::GrowthFailed();
        return count * sizeof(T);
    }
    T* allocate(size_t count)
    {
        T* block = (T*)malloc_internal(byte_size(count), Align, m_Label, kAllocDefault, "",
                                       dynamic_array_detail::kAllocateLine);
        if (block == nullptr)
            dynamic_array_detail::GrowthFailed();
        return block;
    }
    T* reallocate(T* block, size_t count)
    {
        T* result = (T*)realloc_internal(block, byte_size(count), Align, m_Label, kAllocDefault, "",
                                         dynamic_array_detail::kReallocateLine);
        if (result == nullptr)
            dynamic_array_detail::GrowthFailed();
        return result;
    }
    void deallocate()
    {
        if (m_Data != nullptr && owns_data())
            free_alloc_internal(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data;
    MemLabelIdentifier m_Label;
    size_t m_Size;
    size_t m_Capacity;
};

// Appends count ints with the push_back growth rule.
inline void WriteIntArray(dynamic_array<int, 4u>& array, const int* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        array.push_back(values[i]);
}

// Appends the text with its terminator, padded with zero bytes to whole 32-bit words.
inline void WriteString(dynamic_array<int, 4u>& array, const char* text)
{
    size_t length = strlen(text);
    size_t words = length / 4 + 1;
    size_t oldSize = array.size();
    array.resize_uninitialized(oldSize + words, true);
    char* destination = (char*)(array.data() + oldSize);
    memset(destination, 0, words * 4);
    memcpy(destination, text, length);
}

// Reads count ints from a moving cursor into values and advances the cursor.
inline void ReadIntArray(const int*& cursor, int* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        values[i] = *cursor++;
}

// The engine's time ticks are already nanoseconds.
inline long long TimeToNanoseconds(long long ticks)
{
    return ticks;
}
