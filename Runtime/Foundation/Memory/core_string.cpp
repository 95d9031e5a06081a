/*
 * Implements the string storage, which moves between inline, owned and external states as its
 * content changes. Nearly all writers first make sure the characters are the string's own:
 * external text is copied through reallocate, or dropped by assign, before anything is written.
 * The capacity word and the inline buffer share memory, so the order in which characters are
 * copied and the capacity is set matters throughout. Blocks are obtained and freed under m_Label,
 * and a failed allocation aborts, so callers never see a null block.
 */
#include "Runtime/Foundation/Memory/core_string.h"

#include <stdlib.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace core
{
namespace
{
const int kStringAllocLine = 71;

// A string that cannot get its block has nowhere to keep its characters; the memory manager has
// already printed its report, so stop here rather than write through a null pointer.
void StringAllocationFailed()
{
    abort();
}
} // namespace

// The capacity excludes the terminator, for which one more character is allocated. The check keeps
// (capacity + 1) * sizeof(TChar) from wrapping.
template<typename TChar>
TChar* StringStorageDefault<TChar>::allocate_block(size_t capacity)
{
    if (capacity >= ((size_t)-1) / sizeof(TChar))
        StringAllocationFailed();
    TChar* block = (TChar*)malloc_internal((capacity + 1) * sizeof(TChar), 16, m_Label, kAllocDefault, "",
                                           kStringAllocLine);
    if (block == nullptr)
        StringAllocationFailed();
    return block;
}

template<typename TChar>
void StringStorageDefault<TChar>::free_block(TChar* block)
{
    free_alloc_internal(block, m_Label);
}

// The pointer may change here: external text of up to 3 characters moves inline, longer text into
// a new block.
template<typename TChar>
TChar* StringStorageDefault<TChar>::mutable_data()
{
    if (is_external())
        reallocate(m_Size);
    return m_Data;
}

// External characters are only let go, not freed. The string stays usable afterwards as an empty
// inline one.
template<typename TChar>
void StringStorageDefault<TChar>::deallocate()
{
    if (!is_inline() && !is_external())
        free_block(m_Data);
    set_inline_empty();
    m_Inline[0] = 0;
}

template<typename TChar>
void StringStorageDefault<TChar>::assign(const TChar* characters, size_t length)
{
    if (characters == nullptr)
        length = 0;

    // In-place only for characters this string owns: an external string may not write into
    // memory that belongs to somebody else.
    if (length != 0 && !is_external() && source_is_inside(characters, length))
    {
        memmove(m_Data, characters, length * sizeof(TChar));
        m_Size = length;
        terminate();
        return;
    }

    // Existing storage is reused and never shrunk: a block with capacity 100 stays in place when 2
    // characters, or none, are assigned.
    if ((is_inline() && length <= kInlineCapacity) || (!is_inline() && !is_external() && length <= m_Capacity))
    {
        if (length)
            memmove(m_Data, characters, length * sizeof(TChar));
        m_Size = length;
        terminate();
        return;
    }

    // The source may be the external characters dropped here: they are not freed, so it stays valid.
    deallocate();
    // Only a formerly external string gets here with a short text; the other two states were
    // handled above.
    if (length <= kInlineCapacity)
    {
        if (length)
            memcpy(m_Inline, characters, length * sizeof(TChar));
        m_Size = length;
        terminate();
        return;
    }
    TChar* block = allocate_block(length);
    memcpy(block, characters, length * sizeof(TChar));
    m_Data = block;
    m_Capacity = length;
    m_Size = length;
    terminate();
}

// Capacity 0 together with a pointer elsewhere is what marks the external state. The characters
// must not lie in this string's own block, which is freed first. Empty input leaves an empty
// inline string.
template<typename TChar>
void StringStorageDefault<TChar>::assign_external(const TChar* characters, size_t length)
{
    deallocate();
    if (characters == nullptr || length == 0)
        return;
    m_Data = const_cast<TChar*>(characters);
    m_Capacity = 0;
    m_Size = length;
}

template<typename TChar>
void StringStorageDefault<TChar>::reallocate(size_t newCapacity)
{
    // Never cut the content short by accident: a smaller capacity truncates the characters first.
    if (m_Size > newCapacity)
        m_Size = newCapacity;

    if (is_inline())
    {
        if (newCapacity <= kInlineCapacity)
        {
            terminate();
            return;
        }
        TChar* block = allocate_block(newCapacity);
        // Copied before m_Capacity is set, since that write overwrites the inline characters.
        memcpy(block, m_Inline, m_Size * sizeof(TChar));
        m_Data = block;
        m_Capacity = newCapacity;
        terminate();
        return;
    }

    if (is_external())
    {
        const TChar* source = m_Data;
        if (newCapacity <= kInlineCapacity)
        {
            size_t size = m_Size;
            m_Data = m_Inline;
            memcpy(m_Inline, source, size * sizeof(TChar));
            m_Size = size;
            terminate();
            return;
        }
        TChar* block = allocate_block(newCapacity);
        memcpy(block, source, m_Size * sizeof(TChar));
        m_Data = block;
        m_Capacity = newCapacity;
        terminate();
        return;
    }

    // Owned.
    if (newCapacity <= kInlineCapacity)
    {
        // The block pointer is saved because m_Data is redirected, and the block is freed last
        // because it is the source of the copy.
        TChar* block = m_Data;
        size_t size = m_Size;
        m_Data = m_Inline;
        memcpy(m_Inline, block, size * sizeof(TChar));
        m_Size = size;
        terminate();
        free_block(block);
        return;
    }
    if (newCapacity >= ((size_t)-1) / sizeof(TChar))
        StringAllocationFailed();
    // Nothing is copied here, so the call itself has to carry the characters over to the new
    // block.
    TChar* block = (TChar*)realloc_internal(m_Data, (newCapacity + 1) * sizeof(TChar), 16, m_Label, kAllocDefault,
                                            "", kStringAllocLine);
    if (block == nullptr)
        StringAllocationFailed();
    m_Data = block;
    m_Capacity = newCapacity;
    terminate();
}

template<typename TChar>
void StringStorageDefault<TChar>::replace(size_t pos, size_t count, const TChar* source, size_t sourceLength)
{
    if (source == nullptr)
        sourceLength = 0;
    if (pos > m_Size)
        pos = m_Size;

    // A source inside this string's own characters (s += s) would be moved or freed below.
    TChar stackCopy[64];
    TChar* heapCopy = nullptr;
    // The tested range covers the whole capacity plus the terminator, not just the characters in
    // use. Up to 64 characters are saved on the stack, more in a temporary block.
    if (sourceLength != 0 && source >= m_Data && source < m_Data + capacity() + 1)
    {
        TChar* copy = stackCopy;
        if (sourceLength > sizeof(stackCopy) / sizeof(TChar))
            copy = heapCopy = (TChar*)malloc_internal(sourceLength * sizeof(TChar), 16, kMemTempAlloc, kAllocDefault,
                                                      "", kStringAllocLine);
        if (copy == nullptr)
            StringAllocationFailed();
        memcpy(copy, source, sourceLength * sizeof(TChar));
        source = copy;
    }

    if (is_external())
        reallocate(m_Size);

    // Comparing with the remaining length avoids adding pos and count, so a count of npos simply
    // means up to the end.
    size_t removed = count < m_Size - pos ? count : m_Size - pos;
    size_t tail = m_Size - pos - removed;
    // A shrinking tail must move before terminate runs. Replacing 3 characters at 1 of "abcdef" by
    // "X" moves "ef" from 4 to 2; the terminator then goes to index 4, where 'e' was.
    if (sourceLength < removed)
        memmove(m_Data + pos + sourceLength, m_Data + pos + removed, tail * sizeof(TChar));

    size_t newSize = m_Size + sourceLength - removed;
    size_t room = is_inline() ? size_t(kInlineCapacity) : m_Capacity;
    // Grows to at least double: an inline string that needs 4 characters gets 6, one that needs 10
    // gets exactly 10.
    if (newSize > room)
        reallocate(2 * room > newSize ? 2 * room : newSize);

    m_Size = newSize;
    terminate();
    // A growing tail moves only now, once there is room for it, and before the source is written
    // over its old place.
    if (removed < sourceLength)
        memmove(m_Data + pos + sourceLength, m_Data + pos + removed, tail * sizeof(TChar));
    if (sourceLength)
        memcpy(m_Data + pos, source, sourceLength * sizeof(TChar));

    if (heapCopy)
        free_alloc_internal(heapCopy, kMemTempAlloc);
}

template<typename TChar>
void StringStorageDefault<TChar>::resize(size_t newSize, TChar fill)
{
    // Shrinking keeps the capacity, but external text must still be copied because the terminator
    // is written into it.
    if (newSize <= m_Size)
    {
        if (is_external())
            reallocate(m_Size);
        m_Size = newSize;
        terminate();
        return;
    }
    size_t oldSize = m_Size;
    if (is_external())
        reallocate(m_Size);
    size_t room = is_inline() ? size_t(kInlineCapacity) : m_Capacity;
    if (newSize > room)
        reallocate(2 * room > newSize ? 2 * room : newSize);
    if (sizeof(TChar) == 1)
        memset(m_Data + oldSize, (int)fill, newSize - oldSize);
    else
        for (size_t i = oldSize; i < newSize; ++i)
            m_Data[i] = fill;
    // Set only after reallocate, which uses m_Size to know how many old characters to keep.
    m_Size = newSize;
    terminate();
}

template<typename TChar>
void StringStorageDefault<TChar>::swap(StringStorageDefault& other)
{
    // Inline characters travel with the object; heap and external pointers are exchanged.
    TChar* data = m_Data;
    size_t size = m_Size;
    size_t capacityWord = m_Capacity;
    // Read before m_Data changes below. An inline pointer cannot be exchanged, as it would point
    // into the other object; each side uses its own buffer, and the capacity word brings the
    // characters along.
    bool wasInline = is_inline();
    MemLabelIdentifier label = m_Label;

    m_Data = other.is_inline() ? m_Inline : other.m_Data;
    m_Size = other.m_Size;
    m_Capacity = other.m_Capacity;
    // The label goes with the block, because free_block releases it under m_Label.
    m_Label = other.m_Label;

    other.m_Data = wasInline ? other.m_Inline : data;
    other.m_Size = size;
    other.m_Capacity = capacityWord;
    other.m_Label = label;
}

// The member bodies are visible only here, so another character type would need its own
// instantiation in this place.
template class StringStorageDefault<char>;
} // namespace core
