#pragma once
// A stream of bits: writes append at the write offset, reads take from the read offset, both
// counted in bits. Bits fill each byte from its most significant bit. Multi-byte values travel in
// network (big-endian) order. A stream can be a view over someone else's bytes; it copies them only
// when a write needs more room. Every read checks the unread bits first and fails (false, nothing
// read) rather than running past the end.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/RakNet/RakNetTypes.h"

namespace RakNet
{
class BitStream
{
public:
    BitStream();
    explicit BitStream(unsigned int initialBytes);
    // Over the bytes: copied when asked, otherwise a view that reads them in place.
    BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void Reset();
    void ResetReadPointer() { m_ReadOffset = 0; }
    void ResetWritePointer() { m_WriteOffset = 0; }

    // Whether multi-byte values are byte-swapped on this machine to reach network order.
    static bool DoEndianSwap() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }
    static void ReverseBytes(const unsigned char* input, unsigned char* output, unsigned int length);
    static void ReverseBytesInPlace(unsigned char* data, unsigned int length)
    {
        for (unsigned int i = 0; i < length / 2; ++i)
        {
            unsigned char t = data[i];
            data[i] = data[length - 1 - i];
            data[length - 1 - i] = t;
        }
    }

    template <class T> void Write(const T& value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "plain values only");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (DoEndianSwap())
            ReverseBytesInPlace(bytes, sizeof(T));
        WriteBits(bytes, sizeof(T) * 8, true);
    }
    template <class T> bool Read(T& value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "plain values only");
        unsigned char bytes[sizeof(T)];
        if (!ReadBits(bytes, sizeof(T) * 8, true))
            return false;
        if (DoEndianSwap())
            ReverseBytesInPlace(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }

    void Write(const char* input, unsigned int numberOfBytes);
    bool Read(char* output, unsigned int numberOfBytes);
    // Appends the other stream's unread bits (up to the count), advancing its read offset.
    void Write(BitStream* other, BitSize_t numberOfBits);
    void Write(BitStream* other) { Write(other, other->GetNumberOfUnreadBits()); }

    void Write0();
    void Write1();
    bool ReadBit();

    // The last byte's bits are its low bits when right-aligned, its high bits otherwise.
    void WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits = true);
    bool ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight = true);

    void WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes);
    bool ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes);
    void AlignWriteToByteBoundary();
    void AlignReadToByteBoundary();

    // False (offset unchanged) when fewer bits are unread.
    bool IgnoreBits(BitSize_t numberOfBits);
    void IgnoreBytes(unsigned int numberOfBytes) { IgnoreBits(numberOfBytes * 8u); }

    BitSize_t GetNumberOfBitsUsed() const { return m_WriteOffset; }
    BitSize_t GetWriteOffset() const { return m_WriteOffset; }
    unsigned int GetNumberOfBytesUsed() const { return (m_WriteOffset + 7) / 8; }
    BitSize_t GetReadOffset() const { return m_ReadOffset; }
    BitSize_t GetNumberOfUnreadBits() const { return m_ReadOffset < m_WriteOffset ? m_WriteOffset - m_ReadOffset : 0; }
    void SetReadOffset(BitSize_t offset) { m_ReadOffset = offset; }
    // Moves the end of the data; growing past the buffer adds zero bits.
    void SetWriteOffset(BitSize_t offset);
    unsigned char* GetData() const { return m_Data; }

private:
    void AddBitsAndReallocate(BitSize_t numberOfBits)
    {
        if (!m_Owns || uint64_t(m_WriteOffset) + numberOfBits > m_AllocatedBits)
            Grow(numberOfBits);
    }
    void Grow(BitSize_t numberOfBits);

    unsigned char* m_Data;
    BitSize_t m_AllocatedBits;
    BitSize_t m_WriteOffset;
    BitSize_t m_ReadOffset;
    bool m_Owns;
};

template <> inline void BitStream::Write(const bool& value) { value ? Write1() : Write0(); }
template <> inline bool BitStream::Read(bool& value)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    value = ReadBit();
    return true;
}
} // namespace RakNet
