#pragma once
// The core string: a labelled character string for building texts (overviews, formatted
// messages). Up to three characters live inline without a heap block; it can also wrap
// characters it does not own (external), which it copies into its own block before any change.
#include <stddef.h>
#include <string.h>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

namespace core
{
// Storage of the core string. The capacity word doubles as the inline buffer: when the data
// pointer points at it, the characters are stored inline. Three states:
//   inline   - data points at the capacity word (at most kInlineCapacity characters);
//   owned    - data is a heap block of capacity + 1 bytes, capacity >= kInlineCapacity + 1;
//   external - capacity 0 and data elsewhere: characters the string does not own.
template<typename TChar>
class StringStorageDefault
{
public:
    // Kept at 3 on every platform so that growth behaves alike on 32-bit and 64-bit targets.
    enum { kInlineCapacity = 3 };

    explicit StringStorageDefault(MemLabelIdentifier label = kMemString)
        : m_Data(m_Inline), m_Size(0), m_Label(label)
    {
        m_Capacity = 0;
        m_Inline[0] = 0;
    }
    ~StringStorageDefault() { deallocate(); }

    bool is_inline() const { return m_Data == m_Inline; }
    bool is_external() const { return !is_inline() && m_Capacity == 0; }
    bool owns_data() const { return !is_external(); }

    const TChar* data() const { return m_Data; }
    // Writable characters; an external string first copies its characters into its own storage.
    TChar* mutable_data();
    size_t size() const { return m_Size; }
    size_t capacity() const { return is_inline() ? size_t(kInlineCapacity) : (is_external() ? m_Size : m_Capacity); }
    MemLabelIdentifier get_memory_label() const { return m_Label; }

    void assign(const TChar* characters, size_t length);
    void assign_external(const TChar* characters, size_t length);
    void reallocate(size_t newCapacity);
    void deallocate();
    void replace(size_t pos, size_t count, const TChar* source, size_t sourceLength);
    void resize(size_t newSize, TChar fill);
    void swap(StringStorageDefault& other);

private:
    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    void set_inline_empty()
    {
        m_Data = m_Inline;
        m_Capacity = 0;
        m_Size = 0;
    }
    void terminate() { m_Data[m_Size] = 0; }
    TChar* allocate_block(size_t capacity);
    void free_block(TChar* block);
    bool source_is_inside(const TChar* source, size_t length) const
    {
        return source >= m_Data && source + length <= m_Data + m_Size && source != nullptr;
    }

    TChar* m_Data;
    size_t m_Size;
    union
    {
        size_t m_Capacity;
        TChar m_Inline[sizeof(size_t) / sizeof(TChar)];
    };
    MemLabelIdentifier m_Label;
};

extern template class StringStorageDefault<char>;

template<typename TChar, typename TStorage = StringStorageDefault<TChar> >
class basic_string
{
public:
    typedef TChar value_type;
    typedef size_t size_type;
    typedef TChar* iterator;
    typedef const TChar* const_iterator;
    static constexpr size_t npos = (size_t)-1;

    explicit basic_string(MemLabelIdentifier label = kMemString) : m_Storage(label) {}
    basic_string(const TChar* text, MemLabelIdentifier label = kMemString) : m_Storage(label) { assign(text); }
    basic_string(const TChar* text, size_t length, MemLabelIdentifier label = kMemString) : m_Storage(label)
    {
        assign(text, length);
    }
    // A copy takes the other string's label and owns its characters.
    basic_string(const basic_string& other) : m_Storage(other.get_memory_label())
    {
        assign(other.data(), other.size());
    }
    basic_string(basic_string&& other) : m_Storage(other.get_memory_label()) { m_Storage.swap(other.m_Storage); }
    // Assignment copies the characters and keeps this string's label.
    basic_string& operator=(const basic_string& other)
    {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    basic_string& operator=(basic_string&& other)
    {
        if (this != &other)
        {
            if (other.get_memory_label() == get_memory_label())
                m_Storage.swap(other.m_Storage);
            else
                assign(other.data(), other.size());
        }
        return *this;
    }
    basic_string& operator=(const TChar* text) { return assign(text); }

    basic_string& assign(const TChar* text, size_t length)
    {
        m_Storage.assign(text, length);
        return *this;
    }
    basic_string& assign(const TChar* text) { return assign(text, text ? length_of(text) : 0); }
    basic_string& assign(const basic_string& other) { return assign(other.data(), other.size()); }
    // Wraps characters this string does not own; they must outlive it or its next change.
    basic_string& assign_external(const TChar* text, size_t length)
    {
        m_Storage.assign_external(text, length);
        return *this;
    }
    basic_string& assign_external(const TChar* text) { return assign_external(text, text ? length_of(text) : 0); }

    basic_string& replace(size_t pos, size_t count, const TChar* source, size_t sourceLength)
    {
        m_Storage.replace(pos, count, source, sourceLength);
        return *this;
    }
    basic_string& append(const TChar* source, size_t length) { return replace(size(), 0, source, length); }
    basic_string& append(const TChar* source) { return append(source, source ? length_of(source) : 0); }
    basic_string& append(size_t count, TChar c)
    {
        size_t at = size();
        m_Storage.resize(at + count, c);
        return *this;
    }
    basic_string& insert(size_t pos, const TChar* source, size_t length) { return replace(pos, 0, source, length); }
    basic_string& erase(size_t pos = 0, size_t count = npos) { return replace(pos, count, nullptr, 0); }
    basic_string& operator+=(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& operator+=(const TChar* text) { return append(text); }
    basic_string& operator+=(TChar c) { return append(&c, 1); }
    void push_back(TChar c) { append(&c, 1); }

    void reserve(size_t newCapacity)
    {
        if (newCapacity > capacity() || m_Storage.is_external())
            m_Storage.reallocate(newCapacity > size() ? newCapacity : size());
    }
    void resize(size_t newSize, TChar fill = TChar()) { m_Storage.resize(newSize, fill); }
    void clear() { m_Storage.assign(nullptr, 0); }
    void shrink_to_fit() { m_Storage.reallocate(size()); }
    // Moves the characters into storage for newCapacity characters (inline when that is 3 or less).
    void reallocate(size_t newCapacity) { m_Storage.reallocate(newCapacity); }
    void deallocate() { m_Storage.deallocate(); }

    const TChar* c_str() const { return m_Storage.data(); }
    const TChar* data() const { return m_Storage.data(); }
    TChar* data() { return m_Storage.mutable_data(); }
    size_t size() const { return m_Storage.size(); }
    size_t length() const { return m_Storage.size(); }
    size_t capacity() const { return m_Storage.capacity(); }
    bool empty() const { return size() == 0; }
    MemLabelIdentifier get_memory_label() const { return m_Storage.get_memory_label(); }
    bool is_inline() const { return m_Storage.is_inline(); }
    bool is_external() const { return m_Storage.is_external(); }
    bool owns_data() const { return m_Storage.owns_data(); }

    const TChar& operator[](size_t i) const { return m_Storage.data()[i]; }
    TChar& operator[](size_t i) { return m_Storage.mutable_data()[i]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }

    size_t find(TChar c, size_t pos = 0) const
    {
        for (size_t i = pos; i < size(); ++i)
            if (data()[i] == c)
                return i;
        return npos;
    }
    size_t find(const TChar* text, size_t pos = 0) const
    {
        size_t n = length_of(text);
        if (n == 0)
            return pos <= size() ? pos : npos;
        for (size_t i = pos; i + n <= size(); ++i)
            if (memcmp(data() + i, text, n * sizeof(TChar)) == 0)
                return i;
        return npos;
    }
    basic_string substr(size_t pos, size_t count = npos) const
    {
        if (pos > size())
            pos = size();
        if (count > size() - pos)
            count = size() - pos;
        return basic_string(data() + pos, count, get_memory_label());
    }

    int compare(const TChar* text, size_t length) const
    {
        size_t n = size() < length ? size() : length;
        int c = n ? memcmp(data(), text, n * sizeof(TChar)) : 0;
        if (c != 0)
            return c;
        return size() < length ? -1 : (size() > length ? 1 : 0);
    }
    bool operator==(const basic_string& other) const { return compare(other.data(), other.size()) == 0; }
    bool operator!=(const basic_string& other) const { return !(*this == other); }
    bool operator==(const TChar* text) const { return compare(text, length_of(text)) == 0; }
    bool operator!=(const TChar* text) const { return !(*this == text); }
    bool operator<(const basic_string& other) const { return compare(other.data(), other.size()) < 0; }

    void swap(basic_string& other) { m_Storage.swap(other.m_Storage); }

private:
    static size_t length_of(const TChar* text)
    {
        size_t n = 0;
        while (text[n])
            ++n;
        return n;
    }

    TStorage m_Storage;
};

typedef basic_string<char, StringStorageDefault<char> > string;
} // namespace core
