/*
 * Sizes a record by running its own Transfer against a counter that stores nothing. Members arrive
 * in order, each moving the running size past its padding and raising the alignment where it needs
 * more. Compute measures a nested record with a counter of its own, so the parent adds its rounded
 * size. A pointer counts as a slot and is not followed, so the result covers one structure without
 * its pointees.
 */
#pragma once
// Computes the size and alignment of a type in a blob: natural alignment of each member,
// pointers of 4 or 8 bytes. The size is rounded up to the alignment, as an array stride.
#include <stddef.h>

#include <type_traits>

#include "Runtime/Serialize/Blobification/OffsetPtr.h"

class BlobSize
{
public:
    // Writes records as their in-memory image (math::IsBlobLayoutTransfer).
    enum { kBlobLayout = 1 };
    // Starting the alignment at 1 keeps the division in GetSize valid for a record that transfers
    // nothing.
    explicit BlobSize(bool pointers64Bit) : m_Pointers64Bit(pointers64Bit), m_Size(0), m_Alignment(1) {}

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    TransferInstructionFlags GetFlags() const { return kNoTransferInstructionFlags; }
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void Align() {}

    template<class T>
    void Transfer(T& data, const char* name = nullptr, int metaFlags = 0)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
            Add(sizeof(T), sizeof(T));
        else
        {
            size_t size, alignment;
            Compute(data, m_Pointers64Bit, size, alignment);
            Add(size, alignment);
        }
    }
    template<class T>
    void Transfer(OffsetPtr<T>&, const char* name = nullptr, int metaFlags = 0)
    {
        AddPointer();
    }
    template<class T>
    void Transfer(OffsetPtrArrayTransfer<T>&, const char* name = nullptr, int metaFlags = 0)
    {
        AddPointer();
    }
    template<class T, size_t N>
    void Transfer(StaticArrayTransfer<T, N>& array, const char* name = nullptr, int metaFlags = 0)
    {
        for (size_t i = 0; i < N; ++i)
            Transfer(array.begin()[i], "data");
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        Add(sizeof(T), sizeof(T));
    }

    // An int32_t followed by one byte ends at 5 with alignment 4, giving (5 + 3) / 4 * 4 = 8.
    size_t GetSize() const { return (m_Size + m_Alignment - 1) / m_Alignment * m_Alignment; }
    size_t GetAlignment() const { return m_Alignment; }

    // An element of an array of offset pointers is one pointer.
    template<class T>
    static void Compute(OffsetPtr<T>&, bool pointers64Bit, size_t& size, size_t& alignment)
    {
        size = pointers64Bit ? 8 : 4;
        // An 8-byte pointer still aligns to 4, matching AddPointer and BlobWrite: after a uint32_t
        // count it starts at 4 and ends at 12.
        alignment = 4;
    }
    template<class T>
    static void Compute(T& value, bool pointers64Bit, size_t& size, size_t& alignment)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        {
            size = alignment = sizeof(T);
        }
        else
        {
            BlobSize inner(pointers64Bit);
            // The type's requested alignment is a floor that a wider member can still raise. With
            // a request of 8, three floats take 16 bytes.
            inner.m_Alignment = (size_t)BlobTypeAlignment<T>::value;
            value.Transfer(inner);
            size = inner.GetSize();
            alignment = inner.GetAlignment();
        }
    }

private:
    void Add(size_t size, size_t alignment)
    {
        m_Size = (m_Size + alignment - 1) / alignment * alignment + size;
        if (alignment > m_Alignment)
            m_Alignment = alignment;
    }
    void AddPointer() { Add(m_Pointers64Bit ? 8 : 4, 4); }

    bool m_Pointers64Bit;
    size_t m_Size;
    size_t m_Alignment;
};
