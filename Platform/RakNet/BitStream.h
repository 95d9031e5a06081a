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
    void ResetWritePointer()
    {
        KeepHighWater();
        m_WriteOffset = 0;
        SyncTail();
    }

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

    // A value's bits in network order are its number's bits from the top: each value goes in as one
    // number of up to 32 bits (two for 8 bytes) through a 64-bit window over the stream's bytes.
    template <class T> void Write(const T& value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "plain values only");
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "whole words only");
        typename Unsigned<sizeof(T)>::type bits;
        std::memcpy(&bits, &value, sizeof(T));
        if (sizeof(T) == 8)
            WriteNumber(uint32_t(uint64_t(bits) >> 32), 32);
        WriteNumber(uint32_t(bits), unsigned(sizeof(T) > 4 ? 32 : sizeof(T) * 8));
    }
    template <class T> bool Read(T& value)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "plain values only");
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "whole words only");
        const unsigned n = unsigned(sizeof(T) * 8);
        const unsigned part = n > 32 ? 32 : n;
        const BitSize_t offset = m_ReadOffset;
        const unsigned char* const data = m_Data;
        uint64_t bits;
        // With a whole window of written bits ahead of each part, the window's bytes all lie in the
        // buffer: one test covers both the unread bits and the buffer's end.
        if (__builtin_expect(uint64_t(offset) + (n > 32 ? 96 : 64) <= m_WriteOffset, 1))
            bits = n > 32 ? uint64_t(WindowNumber(data, offset, 32)) << 32 | WindowNumber(data, offset + 32, 32)
                          : WindowNumber(data, offset, part);
        else
        {
            if (uint64_t(offset) + n > m_WriteOffset)
                return false;
            bits = n > 32 ? uint64_t(ReadNumberNearEnd(data, offset, 32)) << 32 | ReadNumberNearEnd(data, offset + 32, 32)
                          : ReadNumberNearEnd(data, offset, part);
        }
        m_ReadOffset = offset + n;
        const typename Unsigned<sizeof(T)>::type narrow = static_cast<typename Unsigned<sizeof(T)>::type>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
        return true;
    }

    void Write(const char* input, unsigned int numberOfBytes);
    bool Read(char* output, unsigned int numberOfBytes);
    // Appends the other stream's unread bits (up to the count), advancing its read offset.
    void Write(BitStream* other, BitSize_t numberOfBits);
    void Write(BitStream* other) { Write(other, other->GetNumberOfUnreadBits()); }

    void Write0() { WriteOneBit(false); }
    void Write1() { WriteOneBit(true); }
    bool ReadBit()
    {
        if (m_ReadOffset >= m_WriteOffset)
            return false;
        const bool bit = (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
        ++m_ReadOffset;
        return bit;
    }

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
    // The bytes to change in place: the next write takes its first byte from them again. Good until
    // the next write (which may move the bytes).
    unsigned char* GetData()
    {
        m_Tail = kNoTail;
        return m_Data;
    }
    const unsigned char* GetData() const { return m_Data; }

private:
    template <size_t N> struct Unsigned;
    // Window stores go through a 64-bit type of byte alignment rather than bytes, so the compiler
    // knows they leave the stream's own members alone and keeps those in registers across writes.
    typedef uint64_t UnalignedWord __attribute__((aligned(1)));
    static uint64_t LoadWindow(const unsigned char* at)
    {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return DoEndianSwap() ? __builtin_bswap64(w) : w;
    }
    static void StoreWindow(unsigned char* at, uint64_t w)
    {
        if (DoEndianSwap())
            w = __builtin_bswap64(w);
        *reinterpret_cast<UnalignedWord*>(at) = w;
    }
    void WriteOneBit(bool one) { WriteNumber(one ? 1u : 0u, 1); }
    // A number below 2^bits (1 to 32 bits), from its top bit.
    void WriteNumber(uint32_t number, unsigned bits)
    {
        const BitSize_t offset = m_WriteOffset;
        const uint32_t tail = m_Tail;
        unsigned char* const data = m_Data;
        // The whole window inside bytes the stream owns; anything else goes the long way.
        if (__builtin_expect(offset >= m_WindowEnd, 0))
            return WriteNumberElsewhere(number, bits);
        const BitSize_t at = offset >> 3;
        const unsigned used = offset & 7;
        // Nothing written lies past the offset, so only the first byte's earlier bits are kept. They
        // come from the last append's copy of that byte (nothing from the offset on), which keeps this
        // write off the store the one before it made. Whenever the byte may have changed some other
        // way (below the high water, or its bytes handed out for writing), there is no copy and the
        // byte in memory decides.
        if (__builtin_expect(tail == kNoTail, 0))
            return WriteNumberElsewhere(number, bits);
        const uint64_t value = (uint64_t(number) << (64 - bits)) >> used;
        const uint64_t window = (uint64_t(tail) << 56) | value;
        StoreWindow(data + at, window);
        // Once the write leaves the first byte, the next copy comes from the number alone: a run of
        // writes does not wait on each other's copies.
        const unsigned end = used + bits;
        m_Tail = end >= 8 ? uint32_t((value << (end & ~7u)) >> 56) : uint32_t(window >> 56);
        m_WriteOffset = offset + bits;
    }
    // The `bits` bits (up to 32) from the offset in the low bits; the bits above them are the caller's
    // to cut (it narrows to the value's width). The window's eight bytes must lie in the buffer.
    static uint32_t WindowNumber(const unsigned char* data, BitSize_t offset, unsigned bits)
    {
        return uint32_t(LoadWindow(data + (offset >> 3)) >> (64 - (offset & 7) - bits));
    }
    // Writes over earlier bits, near the end of the bytes or into a view: keeps the bits around them.
    __attribute__((cold)) void WriteNumberElsewhere(uint32_t number, unsigned bits);
    void SyncTail();
    // Byte by byte, reading only the bytes the bits lie in. Pure: the compiler keeps the stream's
    // state in registers across it.
    __attribute__((cold, pure)) static uint32_t ReadNumberNearEnd(const unsigned char* data, BitSize_t offset,
                                                                  unsigned bits);

    // Before the write offset moves back: what was written up to here stays when it is written over.
    void KeepHighWater()
    {
        if (m_WriteOffset > m_HighWater)
            m_HighWater = m_WriteOffset;
    }

    void AddBitsAndReallocate(BitSize_t numberOfBits)
    {
        if (!m_Owns || uint64_t(m_WriteOffset) + numberOfBits > m_AllocatedBits)
            Grow(numberOfBits);
    }
    void Grow(BitSize_t numberOfBits);
    // After the bytes or their owner changed: where the 64-bit window stops fitting.
    void SetWindowEnds()
    {
        m_WindowEnd = m_Owns && m_AllocatedBits >= 64 ? m_AllocatedBits - 63 : 0;
    }

    unsigned char* m_Data;
    // The write offset and the last-byte copy side by side: every append changes both.
    BitSize_t m_WriteOffset;
    // The last append's copy of the byte at the write offset (its bits before the offset; none after),
    // or kNoTail below the high water and once the bytes were handed out for writing.
    uint32_t m_Tail = 0;
    static const uint32_t kNoTail = 0x100;
    BitSize_t m_AllocatedBits;
    BitSize_t m_ReadOffset;
    BitSize_t m_HighWater = 0; // the furthest the write offset reached before it last moved back
    BitSize_t m_WindowEnd = 0;     // appends through the window start before this offset
    bool m_Owns;
};

template <> struct BitStream::Unsigned<1> { typedef uint8_t type; };
template <> struct BitStream::Unsigned<2> { typedef uint16_t type; };
template <> struct BitStream::Unsigned<4> { typedef uint32_t type; };
template <> struct BitStream::Unsigned<8> { typedef uint64_t type; };

template <> inline void BitStream::Write(const bool& value) { value ? Write1() : Write0(); }
template <> inline bool BitStream::Read(bool& value)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    value = ReadBit();
    return true;
}
} // namespace RakNet
