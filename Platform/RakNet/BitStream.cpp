/*
 * Holds the buffer management, bulk copies and slow paths behind the inline reads and writes.
 * Writes reserve room through AddBitsAndReallocate, which calls Grow when the buffer is too small
 * or is only a view, then store bits and advance the write offset; reads check the unread count,
 * then advance the read offset. Two cached values steer the inline fast path and must follow the
 * state: m_Tail after the write offset moves, m_WindowEnd after the buffer, its size or its owner
 * changes. A stale one would let a fast append lose earlier bits or store outside the buffer.
 */
#include "Platform/RakNet/BitStream.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace RakNet
{
// An empty stream owns a null buffer and has a window end of 0, so its first write takes the slow
// path and Grow allocates.
BitStream::BitStream() : m_Data(nullptr), m_WriteOffset(0), m_AllocatedBits(0), m_ReadOffset(0), m_Owns(true) {}

BitStream::BitStream(unsigned int initialBytes) : BitStream()
{
    if (initialBytes > 0)
    {
        m_Data = static_cast<unsigned char*>(std::calloc(initialBytes, 1));
        if (!m_Data)
            throw std::bad_alloc();
        m_AllocatedBits = initialBytes * 8u;
        SetWindowEnds();
    }
}

BitStream::BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData) : BitStream()
{
    // Bit counts are 32-bit; a longer buffer is seen up to what they can count.
    if (lengthInBytes > 0x1FFFFFFFu)
        lengthInBytes = 0x1FFFFFFFu;
    if (copyData)
    {
        if (lengthInBytes > 0)
        {
            m_Data = static_cast<unsigned char*>(std::malloc(lengthInBytes));
            if (!m_Data)
                throw std::bad_alloc();
            std::memcpy(m_Data, data, lengthInBytes);
        }
    }
    else
    {
        m_Data = data;
        m_Owns = false;
    }
    m_AllocatedBits = lengthInBytes * 8u;
    // The given bytes count as already written, so they are all readable at once and a later write
    // appends after them.
    m_WriteOffset = m_AllocatedBits;
    SetWindowEnds();
    SyncTail();
}

BitStream::~BitStream()
{
    // Owned buffers come from calloc, malloc or realloc, so free matches them; a view's bytes stay
    // with whoever supplied them.
    if (m_Owns)
        std::free(m_Data);
}

void BitStream::Reset()
{
    // The old bytes go, so that no later message carries them in its last byte's spare bits; a view
    // lets go of the bytes it was over.
    if (m_Owns && m_Data)
        std::memset(m_Data, 0, (std::max(m_WriteOffset, m_HighWater) + 7) / 8);
    else if (!m_Owns)
    {
        m_Data = nullptr;
        m_AllocatedBits = 0;
        // Owning a null buffer of zero bits is the same state as a new stream, so the next write
        // allocates instead of copying from the dropped view.
        m_Owns = true;
    }
    m_WriteOffset = 0;
    m_HighWater = 0;
    m_ReadOffset = 0;
    m_Tail = 0;
    SetWindowEnds();
}

void BitStream::SyncTail()
{
    const unsigned used = m_WriteOffset & 7;
    // Below the high water, old bits still follow the offset, so the marker sends the next write
    // to the path that preserves them. Otherwise the copy keeps just the bits before the offset:
    // at offset 13, used is 5 and the mask's low byte is 0xF8. At a byte boundary no byte is read,
    // since the offset may equal the buffer's end.
    if (m_WriteOffset < m_HighWater)
        m_Tail = kNoTail;
    else
        m_Tail = used != 0 ? m_Data[m_WriteOffset >> 3] & (0xFF00u >> used) : 0u;
}

void BitStream::ReverseBytes(const unsigned char* input, unsigned char* output, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        output[i] = input[length - 1 - i];
}

void BitStream::Grow(BitSize_t numberOfBits)
{
    // The sum is 64-bit so it cannot wrap. The limit is the largest multiple of eight that a
    // 32-bit count holds, so rounding up to whole bytes still fits.
    uint64_t needed = uint64_t(m_WriteOffset) + numberOfBits;
    if (needed > 0xFFFFFFF8u)
        throw std::bad_alloc();
    if (needed <= m_AllocatedBits && m_Owns)
        return;
    uint64_t bytes = (needed + 7) / 8;
    // Doubling keeps repeated appends from reallocating each time: needing 2049 bits means 257
    // bytes, so 514 are taken, and small requests get at least 256. A view that already has room
    // keeps its size. If doubling exceeds the countable range, just the needed bytes are taken.
    if (needed > m_AllocatedBits)
        bytes = bytes * 2 < 256 ? 256 : bytes * 2;
    else
        bytes = (m_AllocatedBits + 7) / 8;
    if (bytes > 0x1FFFFFFFu)
        bytes = (needed + 7) / 8;
    unsigned char* grown;
    if (m_Owns)
        grown = static_cast<unsigned char*>(std::realloc(m_Data, size_t(bytes)));
    else
    {
        // A view becomes a copy of its own before anything is written past it or into it.
        grown = static_cast<unsigned char*>(std::malloc(size_t(bytes)));
        if (grown && m_Data)
            std::memcpy(grown, m_Data, (m_AllocatedBits + 7) / 8);
    }
    if (!grown)
        throw std::bad_alloc();
    // Must run before m_AllocatedBits is updated, as it marks where the fresh bytes begin. They
    // are zeroed because SetWriteOffset can step over them without writing.
    size_t oldBytes = (m_AllocatedBits + 7) / 8;
    if (bytes > oldBytes)
        std::memset(grown + oldBytes, 0, size_t(bytes) - oldBytes);
    m_Data = grown;
    m_Owns = true;
    m_AllocatedBits = BitSize_t(bytes * 8);
    SetWindowEnds();
}

void BitStream::SetWriteOffset(BitSize_t offset)
{
    if (offset < m_WriteOffset)
        KeepHighWater();
    if (offset > m_WriteOffset)
    {
        // Only reserves room; bits already in the buffer between the old and new offsets are left
        // as they are.
        BitSize_t extra = offset - m_WriteOffset;
        AddBitsAndReallocate(extra);
    }
    m_WriteOffset = offset;
    SyncTail();
}

void BitStream::WriteNumberElsewhere(uint32_t number, unsigned bits)
{
    const BitSize_t offset = m_WriteOffset;
    if (offset < m_WindowEnd)
    {
        unsigned char* const at = m_Data + (offset >> 3);
        // Places the number just after the bits already used in the first byte: 10 bits at bit 5
        // give a shift of 49, leaving 5 bits above and 49 below.
        const unsigned shift = 64 - (offset & 7) - bits;
        const uint64_t mask = (~uint64_t(0) >> (64 - bits)) << shift;
        const uint64_t value = uint64_t(number) << shift;
        if (offset >= m_HighWater)
        {
            // Appending after a byte written some other way: its earlier bits stay, nothing after.
            const uint64_t kept = uint64_t(at[0] & (0xFF00u >> (offset & 7))) << 56;
            StoreWindow(at, kept | value);
        }
        else
            StoreWindow(at, (LoadWindow(at) & ~mask) | value);
        m_WriteOffset = offset + bits;
        // Once the offset is at or past the high water this restores a real tail copy, so later
        // appends return to the fast path.
        SyncTail();
        return;
    }
    // Past the window's reach (or over bytes the stream does not own yet): byte by byte, the last
    // partial byte's bits right-aligned.
    unsigned char bytes[4];
    // For 12 bits of 0xABC, the whole byte is 0xAB and the partial one is 0x0C, which WriteBits
    // then moves to the top of its byte.
    const unsigned whole = bits / 8;
    for (unsigned i = 0; i < whole; ++i)
        bytes[i] = static_cast<unsigned char>(number >> (bits - 8 * (i + 1)));
    if (bits & 7)
        bytes[whole] = static_cast<unsigned char>(number & ((1u << (bits & 7)) - 1));
    WriteBits(bytes, bits, true);
}

uint32_t BitStream::ReadNumberNearEnd(const unsigned char* data, BitSize_t offset, unsigned bits)
{
    // At most five bytes: 32 bits from any bit of the first.
    const BitSize_t first = offset >> 3, last = (offset + bits - 1) >> 3;
    uint64_t v = 0;
    for (BitSize_t i = first; i <= last; ++i)
        v = (v << 8) | data[i];
    // Counts the unwanted bits after the number. Ten bits at offset 13 lie in bytes 1 and 2 and
    // end at bit 23, so one bit is shifted out.
    const unsigned after = unsigned((last + 1) * 8 - (offset + bits));
    return uint32_t((v >> after) & (~uint64_t(0) >> (64 - bits)));
}

void BitStream::WriteBits(const unsigned char* input, BitSize_t numberOfBits, bool rightAlignedBits)
{
    if (numberOfBits == 0)
        return;
    // Has to come before any output pointer is taken, because growing can move the buffer.
    AddBitsAndReallocate(numberOfBits);
    const unsigned int shift = m_WriteOffset & 7;
    if (shift == 0 && (numberOfBits & 7) == 0)
    {
        std::memcpy(m_Data + (m_WriteOffset >> 3), input, numberOfBits >> 3);
        m_WriteOffset += numberOfBits;
        SyncTail();
        return;
    }
    BitSize_t left = numberOfBits;
    // Whole bytes at an unaligned offset: each straddles two output bytes.
    if (shift != 0)
    {
        unsigned char* out = m_Data + (m_WriteOffset >> 3);
        // With shift 3 this is 0xE0: the three earlier bits stay, the input byte's top five follow
        // them, and its low three open the next byte.
        const unsigned keepHigh = (0xFFu << (8 - shift)) & 0xFFu;
        while (left >= 8)
        {
            const unsigned byte = *input++;
            out[0] = static_cast<unsigned char>((out[0] & keepHigh) | (byte >> shift));
            out[1] = static_cast<unsigned char>((out[1] & ~keepHigh & 0xFFu) | ((byte << (8 - shift)) & 0xFFu));
            ++out;
            left -= 8;
        }
        // The loop below places the remaining bits from m_WriteOffset, so it must be current
        // first.
        m_WriteOffset += numberOfBits - left;
    }
    while (left > 0)
    {
        unsigned int take = left >= 8 ? 8 : left;
        unsigned int byte = *input++;
        // A partial last byte: its bits move to the top of the byte.
        if (take < 8 && rightAlignedBits)
            byte <<= (8 - take);
        byte &= 0xFFu << (8 - take) & 0xFFu;
        unsigned int at = m_WriteOffset & 7;
        unsigned char* out = m_Data + (m_WriteOffset >> 3);
        // Clear the bits being written so a rewritten stretch holds the new bits only.
        unsigned int mask = (0xFFu << (8 - take)) & 0xFFu;
        out[0] = static_cast<unsigned char>((out[0] & ~(mask >> at)) | (byte >> at));
        // The next byte is touched only when bits spill into it; it might otherwise lie beyond the
        // reserved room.
        if (at + take > 8)
            out[1] = static_cast<unsigned char>((out[1] & ~((mask << (8 - at)) & 0xFFu)) | ((byte << (8 - at)) & 0xFFu));
        m_WriteOffset += take;
        left -= take;
    }
    SyncTail();
}

bool BitStream::ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight)
{
    if (numberOfBits == 0)
        return true;
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    if ((m_ReadOffset & 7) == 0 && (numberOfBits & 7) == 0)
    {
        std::memcpy(output, m_Data + (m_ReadOffset >> 3), numberOfBits >> 3);
        m_ReadOffset += numberOfBits;
        return true;
    }
    BitSize_t left = numberOfBits;
    if ((m_ReadOffset & 7) != 0)
    {
        const unsigned at = m_ReadOffset & 7;
        const unsigned char* in = m_Data + (m_ReadOffset >> 3);
        while (left >= 8)
        {
            *output++ = static_cast<unsigned char>(((unsigned(in[0]) << at) | (unsigned(in[1]) >> (8 - at))) & 0xFFu);
            ++in;
            left -= 8;
        }
        m_ReadOffset += numberOfBits - left;
    }
    while (left > 0)
    {
        unsigned int take = left >= 8 ? 8 : left;
        unsigned int at = m_ReadOffset & 7;
        const unsigned char* in = m_Data + (m_ReadOffset >> 3);
        unsigned int byte = (unsigned(in[0]) << at) & 0xFFu;
        // Reading the second byte only on a spill keeps the last read inside the buffer.
        if (at + take > 8)
            byte |= unsigned(in[1]) >> (8 - at);
        byte &= (0xFFu << (8 - take)) & 0xFFu;
        if (take < 8 && alignBitsToRight)
            byte >>= (8 - take);
        *output++ = static_cast<unsigned char>(byte);
        m_ReadOffset += take;
        left -= take;
    }
    return true;
}

void BitStream::Write(const char* input, unsigned int numberOfBytes)
{
    if (numberOfBytes > 0x1FFFFFFFu)
        throw std::bad_alloc();
    WriteBits(reinterpret_cast<const unsigned char*>(input), numberOfBytes * 8u, true);
}

bool BitStream::Read(char* output, unsigned int numberOfBytes)
{
    // Widened to 64 bits so that a huge byte count fails here instead of wrapping to a small bit
    // count.
    if (uint64_t(numberOfBytes) * 8 > GetNumberOfUnreadBits())
        return false;
    return ReadBits(reinterpret_cast<unsigned char*>(output), numberOfBytes * 8u, true);
}

void BitStream::Write(BitStream* other, BitSize_t numberOfBits)
{
    if (numberOfBits > other->GetNumberOfUnreadBits())
        numberOfBits = other->GetNumberOfUnreadBits();
    AddBitsAndReallocate(numberOfBits);
    unsigned char chunk[64];
    while (numberOfBits > 0)
    {
        // 512 bits fill the 64-byte chunk. Only the final chunk can end in a partial byte,
        // right-aligned on both sides.
        BitSize_t take = numberOfBits > 512 ? 512 : numberOfBits;
        other->ReadBits(chunk, take, true);
        WriteBits(chunk, take, true);
        numberOfBits -= take;
    }
}

void BitStream::AlignWriteToByteBoundary()
{
    if (m_WriteOffset & 7)
        SetWriteOffset(m_WriteOffset + (8 - (m_WriteOffset & 7)));
}

void BitStream::AlignReadToByteBoundary()
{
    // This may step past the write offset; the unread count is then 0 and reads fail.
    if (m_ReadOffset & 7)
        m_ReadOffset += 8 - (m_ReadOffset & 7);
}

void BitStream::WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes)
{
    AlignWriteToByteBoundary();
    Write(reinterpret_cast<const char*>(input), numberOfBytes);
}

bool BitStream::ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes)
{
    // A failed read also undoes the alignment, so the caller can retry from the same bit.
    BitSize_t saved = m_ReadOffset;
    AlignReadToByteBoundary();
    if (!Read(reinterpret_cast<char*>(output), numberOfBytes))
    {
        m_ReadOffset = saved;
        return false;
    }
    return true;
}

bool BitStream::IgnoreBits(BitSize_t numberOfBits)
{
    if (numberOfBits > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += numberOfBits;
    return true;
}
} // namespace RakNet
