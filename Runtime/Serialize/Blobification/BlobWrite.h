#pragma once
// Writes a live structure tree as one relocatable blob: each structure in the target layout
// (natural alignment, 4- or 8-byte offset pointers, either byte order), every pointed-to
// structure or array appended after what is already written, and each offset pointer set to
// the distance from its own position to its target (0 for null).
//
// Pointer values in the output: a 32-bit blob stores the distance as a signed 32-bit value, the
// layout of OffsetPtr on every host (see OffsetPtr.h). A 64-bit blob stores it as a signed 64-bit
// value (low word first in little-endian, big-endian when swapping) in an 8-byte slot that is
// aligned to 4 only.
#include <stddef.h>
#include <string.h>

#include <deque>
#include <type_traits>

#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Serialize/Blobification/BlobSize.h"
#include "Runtime/Serialize/Blobification/OffsetPtr.h"

typedef int BuildTargetPlatform;
enum { kBuildNoTargetPlatform = -2 };

bool IsBuildTarget64BitBlob(BuildTargetPlatform platform);
bool DoesBuildTargetSupportBlobification(BuildTargetPlatform platform, TransferInstructionFlags flags);

// Where a pointee was appended, so an identical earlier stretch could stand in for it.
struct ReduceCopyData
{
    enum { kNull = 0xFFFFF };
    size_t ptrPosition;
    size_t dataStart;
    size_t blobSize;
};

class BlobWrite
{
public:
    // Writes records as their in-memory image (math::IsBlobLayoutTransfer).
    enum { kBlobLayout = 1 };
    typedef dynamic_array<uint8_t, 16> container_type;

    struct TypeContext
    {
        size_t m_Offset;       // where the structure starts in the output
        size_t m_ActiveOffset; // write position relative to m_Offset
        const void* m_Source;
        size_t m_Size;
    };

    BlobWrite(container_type& output, TransferInstructionFlags flags, BuildTargetPlatform targetPlatform);

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool Is64BitBlob() const { return m_Use64BitPointers; }
    bool IsSwapping() const { return m_Swap; }
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    // Blob layout aligns every value naturally; the stream's explicit alignment has no effect.
    void Align() {}
    bool HasOffsetPtrWithDebugPtr() const { return false; }
    void ValidateSerializedLayout(void*, const char*) {}
    bool AllowDataLayoutValidation() const { return false; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        const bool pushed = PushIfNeeded(data);
        WriteValue(data);
        if (pushed)
            m_Context.pop_back();
    }
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name, int metaFlags = 0)
    {
        const bool pushed = PushPointerIfNeeded(&pointer);
        AlignActive(4);
        T* target = pointer.Get();
        ReduceCopyData reduce;
        TransferPtrImpl(target != nullptr, reduce, TargetAlignment<T>(target));
        if (target != nullptr)
            Transfer(*target, "data");
        ReduceCopyImpl(reduce, TargetAlignment<T>(target));
        if (pushed)
            m_Context.pop_back();
    }
    template<class T>
    void Transfer(OffsetPtrArrayTransfer<T>& array, const char* name, int metaFlags = 0)
    {
        const bool pushed = PushPointerIfNeeded(&array.GetPtr());
        AlignActive(4);
        T* elements = array.begin();
        const size_t count = elements != nullptr ? array.size() : 0;
        size_t elementSize = 0, alignment = 1;
        if (count > 0)
            BlobSize::Compute(elements[0], m_Use64BitPointers, elementSize, alignment);
        ReduceCopyData reduce;
        TransferPtrImpl(count > 0, reduce, alignment);
        if (count > 0)
        {
            Push(count * elementSize, elements, alignment);
            for (size_t i = 0; i < count; ++i)
                Transfer(elements[i], "data");
            m_Context.pop_back();
        }
        ReduceCopyImpl(reduce, alignment);
        if (pushed)
            m_Context.pop_back();
    }
    template<class T, size_t N>
    void Transfer(StaticArrayTransfer<T, N>& array, const char* name, int metaFlags = 0)
    {
        bool pushed = false;
        if (m_PushNeeded)
        {
            BlobSize sizer(m_Use64BitPointers);
            sizer.Transfer(array);
            Push(sizer.GetSize(), array.begin(), sizer.GetAlignment());
            pushed = true;
        }
        for (size_t i = 0; i < N; ++i)
            Transfer(array.begin()[i], "data");
        if (pushed)
            m_Context.pop_back();
    }
    template<class T>
    void TransferBasicData(T& data)
    {
        WriteValue(data);
    }

    void Push(size_t size, const void* source, size_t alignment);
    void TransferPtrImpl(bool nonNull, ReduceCopyData& reduce, size_t alignment);
    void WritePtrValueAtLocation(size_t offset, int64_t value);
    void ReduceCopyImpl(const ReduceCopyData& reduce, size_t alignment);

    size_t GetActiveOffset() const;
    uint8_t* GetActiveBlobPtr() { return m_Output.data() + GetActiveOffset(); }
    size_t GetContextDepth() const { return m_Context.size(); }

private:
    template<class T>
    bool PushIfNeeded(T& data)
    {
        if (!m_PushNeeded)
            return false;
        size_t size, alignment;
        BlobSize::Compute(data, m_Use64BitPointers, size, alignment);
        Push(size, &data, alignment);
        return true;
    }
    bool PushPointerIfNeeded(const void* pointer)
    {
        if (!m_PushNeeded)
            return false;
        Push(m_Use64BitPointers ? 8 : 4, pointer, 4);
        return true;
    }
    template<class T>
    size_t TargetAlignment(T* target) const
    {
        if (target == nullptr)
            return 1;
        size_t size, alignment;
        BlobSize::Compute(*target, m_Use64BitPointers, size, alignment);
        return alignment;
    }
    template<class T>
    void WriteValue(T& data)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        {
            AlignActive(sizeof(T));
            uint8_t bytes[sizeof(T)];
            memcpy(bytes, &data, sizeof(T));
            if (m_Swap)
                for (size_t i = 0; i < sizeof(T) / 2; ++i)
                {
                    uint8_t b = bytes[i];
                    bytes[i] = bytes[sizeof(T) - 1 - i];
                    bytes[sizeof(T) - 1 - i] = b;
                }
            WriteBytes(bytes, sizeof(T));
        }
        else
        {
            size_t size, alignment;
            BlobSize::Compute(data, m_Use64BitPointers, size, alignment);
            AlignActive(alignment);
            data.Transfer(*this);
        }
    }
    void AlignActive(size_t alignment);
    // Writes at the active position and advances it.
    void WriteBytes(const void* bytes, size_t size);
    void WriteAt(size_t offset, const void* bytes, size_t size);

    TransferInstructionFlags m_Flags;
    void* m_Allocator;
    int m_Reserved;
    container_type& m_Output;
    BuildTargetPlatform m_TargetPlatform;
    bool m_PushNeeded;
    bool m_ReduceCopy;
    bool m_Use64BitPointers;
    bool m_Swap;
    std::deque<TypeContext> m_Context;
};

// Deep-copies a blob root into one allocation from `allocator` (anything with
// Allocate(size, alignment)), in the running platform's layout. Returns null, with `size` 0,
// when the type's blob layout is not its layout in memory here, since the copy could not be
// used in place.
bool CheckBlobMatchesMemoryLayout(size_t blobSize, size_t memorySize, const char* typeName);

template<class T, class Allocator>
T* CopyBlob(T& source, Allocator& allocator, size_t& size)
{
    size = 0;
    size_t rootSize, rootAlignment;
    BlobSize::Compute(source, false, rootSize, rootAlignment);
    if (!CheckBlobMatchesMemoryLayout(rootSize, sizeof(T), "blob root"))
        return nullptr;
    BlobWrite::container_type output(kMemTempAlloc);
    BlobWrite write(output, kNoTransferInstructionFlags, kBuildNoTargetPlatform);
    write.Transfer(source, "Base");
    void* copy = allocator.Allocate(output.size(), 16);
    if (copy == nullptr)
        return nullptr;
    memcpy(copy, output.data(), output.size());
    size = output.size();
    return (T*)copy;
}
