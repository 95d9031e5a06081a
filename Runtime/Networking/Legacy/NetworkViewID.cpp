/*
 * Packs a view ID into 16 or 32 bits, unpacks it again, and gives IDs a text form and an ordering.
 * Write picks the narrowest form that holds both the ID and its level prefix, and Read follows the
 * same marks bit by bit, so the two have to change together. The ID setters reset the level
 * prefix, which is why Read applies the prefix after them.
 */
#include "Runtime/Networking/Legacy/NetworkViewID.h"

#include <cstdio>

namespace
{
void WriteField(RakNet::BitStream& stream, uint32_t value, unsigned bits)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    // With right alignment on, RakNet takes a partial last byte from its low bits: 0x1234 in 14
    // bits goes out as the whole of 0x34, then the low six bits of 0x12.
    stream.WriteBits(bytes, bits, true);
}

uint32_t ReadField(RakNet::BitStream& stream, unsigned bits)
{
    // Zeroed because a short field leaves the upper bytes untouched: a 10-bit one fills only the
    // first two.
    unsigned char bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

void NetworkViewID::SetSceneID(uint32_t id)
{
    m_ID = id;
    m_Type = 1;
    m_LevelPrefix = 0;
}

void NetworkViewID::SetAllocatedID(uint32_t id)
{
    m_ID = id;
    m_Type = 0;
    m_LevelPrefix = 0;
}

void NetworkViewID::Write(RakNet::BitStream& stream) const
{
    if (IsSceneID())
    {
        // Scene 1023 with prefix 15 takes 2 + 4 + 10 = 16 bits. Scene 5 with prefix 16 needs the
        // wide form, 3 + 15 + 14 = 32 bits, because the prefix no longer fits in four.
        if (m_ID <= 1023 && m_LevelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            WriteField(stream, m_LevelPrefix, 4);
            WriteField(stream, m_ID, 10);
        }
        else if (m_ID <= 16383 && m_LevelPrefix <= 32767)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteField(stream, m_LevelPrefix, 15);
            WriteField(stream, m_ID, 14);
        }
    }
    else if (m_ID <= 16383)
    {
        stream.Write0();
        stream.Write1();
        WriteField(stream, m_ID, 14);
    }
    else if (m_ID <= 536870911u)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteField(stream, m_ID, 29);
    }
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form has 16 bits, so this one test covers all the reads of the short branch.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool wide = stream.ReadBit();
    if (wide)
    {
        bool widest = stream.ReadBit();
        // Two mark bits are already consumed, so the 32-bit form has 30 left to come.
        if (stream.GetNumberOfUnreadBits() < (widest ? 62u : 30u))
            return false;
        bool allocated = stream.ReadBit();
        // The 64-bit form is reserved: nothing follows its mark.
        if (widest)
            return true;
        if (allocated)
            SetAllocatedID(ReadField(stream, 29));
        else
        {
            // The prefix comes first on the wire but waits in a local, since SetSceneID would
            // reset it.
            uint32_t prefix = ReadField(stream, 15);
            SetSceneID(ReadField(stream, 14));
            ReplaceLevelPrefix(prefix);
        }
        return true;
    }
    bool allocated = stream.ReadBit();
    if (allocated)
        SetAllocatedID(ReadField(stream, 14));
    else
    {
        uint32_t prefix = ReadField(stream, 4);
        SetSceneID(ReadField(stream, 10));
        ReplaceLevelPrefix(prefix);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (IsSceneID())
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}

bool NetworkViewID::operator<(const NetworkViewID& o) const
{
    // All three words take part, as in operator==, so two different IDs never rank as equivalent
    // in an ordered container.
    if (m_ID != o.m_ID)
        return m_ID < o.m_ID;
    if (m_LevelPrefix != o.m_LevelPrefix)
        return m_LevelPrefix < o.m_LevelPrefix;
    return m_Type < o.m_Type;
}
