/*
 * Moves one value per Serialize call through a bit stream, so both ends must make the same calls
 * in the same order. With a record, each typed call keeps three things in step: it takes its slot
 * from the previous record, sends or reads the value or a flag for it, and appends the resulting
 * state to the new record, where the next update finds it in the same slot. Changes and read
 * failures are gathered in two flags while the calls carry on, so the caller checks them at the
 * end.
 */
#include "Runtime/Networking/Legacy/BitstreamPacker.h"

#include <cmath>
#include <cstring>

#include "Platform/RakNet/StringCompressor.h"

BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

// A null record or a size of zero or less counts as empty. The first update then compares with
// zeros and empty strings: a uint32_t of 0 costs one flag bit, while 7 travels whole behind its
// flag.
BitstreamPacker::BitstreamPacker(RakNet::BitStream& stream, std::vector<char>* newRecord, const char* previous,
                                 int previousSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_Previous(previous),
      m_PreviousSize(previous && previousSize > 0 ? size_t(previousSize) : 0), m_New(newRecord)
{
}

// Uses memcpy because slots are packed without padding: a uint32_t stored after a uint8_t sits at
// offset 1.
template <class T> T BitstreamPacker::ReadPrevious()
{
    T value{};
    // A record too short gives zero, and the position moves on all the same.
    if (m_PreviousPosition + sizeof(T) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_PreviousPosition, sizeof(T));
    m_PreviousPosition += sizeof(T);
    return value;
}

template <class T> void BitstreamPacker::Append(const T& value)
{
    const char* bytes = reinterpret_cast<const char*>(&value);
    m_New->insert(m_New->end(), bytes, bytes + sizeof(T));
}

// Takes twelve bytes in the order AppendViewID writes them: prefix, ID value, type.
NetworkViewID BitstreamPacker::ReadPreviousViewID()
{
    uint32_t prefix = ReadPrevious<uint32_t>();
    uint32_t id = ReadPrevious<uint32_t>();
    uint32_t type = ReadPrevious<uint32_t>();
    NetworkViewID v;
    if (type == 1)
        v.SetSceneID(id);
    else
        v.SetAllocatedID(id);
    v.ReplaceLevelPrefix(prefix);
    // A stored type other than the two reads as allocated; it can only come from our own record.
    return v;
}

void BitstreamPacker::AppendViewID(const NetworkViewID& id)
{
    Append<uint32_t>(id.GetLevelPrefix());
    Append<uint32_t>(id.GetIDValue());
    Append<uint32_t>(id.IsSceneID() ? 1u : 0u);
}

std::string BitstreamPacker::ReadPreviousString()
{
    uint32_t length = 0;
    if (m_PreviousPosition + 4 > m_PreviousSize)
        return std::string();
    std::memcpy(&length, m_Previous + m_PreviousPosition, 4);
    m_PreviousPosition += 4;
    // The check above keeps the position within the size, so the subtraction cannot wrap. A length
    // running past the end moves the position there too, and later reads of this record find
    // nothing.
    if (length > m_PreviousSize - m_PreviousPosition)
    {
        m_PreviousPosition += length;
        return std::string();
    }
    std::string text(m_Previous + m_PreviousPosition, length);
    m_PreviousPosition += length;
    return text;
}

// A four-byte length, then the characters without a terminator: "abc" takes 7 bytes.
void BitstreamPacker::AppendString(const std::string& text)
{
    Append<uint32_t>(uint32_t(text.size()));
    m_New->insert(m_New->end(), text.begin(), text.end());
}

// When the stream has run out this gives false, so the value counts as unchanged. The failure
// stays in m_ReadOK, since &= cannot turn it true again.
bool BitstreamPacker::ReadBit()
{
    bool bit = false;
    m_ReadOK &= m_Stream.Read(bit);
    return bit;
}

// Serves the integer overloads below, which compare exactly. A clear flag tells the reader to take
// the value from its own previous record, so both ends must build equal records.
template <class T> void BitstreamPacker::SerializeDelta(T& value)
{
    if (!m_New)
    {
        if (m_Reading)
            m_ReadOK &= m_Stream.Read(value);
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    const T previous = ReadPrevious<T>();
    if (m_Reading)
    {
        if (ReadBit())
        {
            // Starts as the previous value, which is what remains if a failed read leaves it
            // alone.
            T read = previous;
            m_ReadOK &= m_Stream.Read(read);
            value = read;
        }
        else
            value = previous;
        Append(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        m_Stream.Write(value);
        Append(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        Append(previous);
    }
}

void BitstreamPacker::Serialize(uint8_t& value) { SerializeDelta(value); }
void BitstreamPacker::Serialize(int16_t& value) { SerializeDelta(value); }
void BitstreamPacker::Serialize(uint32_t& value) { SerializeDelta(value); }

void BitstreamPacker::Serialize(bool& value)
{
    if (!m_New)
    {
        if (m_Reading)
            m_ReadOK &= m_Stream.Read(value);
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    // A bool has no change flag: one bit is all it costs, so the bit is the value itself. The old
    // byte serves just the change test, but the reader must take it too, to move past its slot.
    const bool previous = ReadPrevious<unsigned char>() != 0;
    if (m_Reading)
        value = ReadBit();
    else
    {
        m_Stream.Write(value);
        if (value != previous)
            m_Changed = true;
    }
    Append<unsigned char>(value ? 1 : 0);
}

// The default maxDelta of -1 is below any absolute difference, so the value is then sent even when
// it has not changed.
void BitstreamPacker::Serialize(float& value, float maxDelta)
{
    if (!m_New)
    {
        if (m_Reading)
            m_ReadOK &= m_Stream.Read(value);
        else
        {
            m_Stream.Write(value);
            m_Changed = true;
        }
        return;
    }
    const float previous = ReadPrevious<float>();
    if (m_Reading)
    {
        if (ReadBit())
        {
            float read = previous;
            m_ReadOK &= m_Stream.Read(read);
            value = read;
        }
        else
            value = previous;
        Append(value);
        return;
    }
    // Unchanged only while within the difference, so a NaN difference counts as a change.
    if (!(maxDelta >= std::fabs(value - previous)))
    {
        m_Stream.Write1();
        m_Stream.Write(value);
        Append(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        // Keeps the previous value, not the new one, so that small steps add up and both ends hold
        // the same number. With maxDelta 0.01 and 1.0 on record, 1.005 is not sent, but a
        // following 1.012 is, being 0.012 away from 1.0.
        Append(previous);
    }
}

// Each component has its own flag and slot: with a maxDelta of 0, a move along x alone sends three
// flags and one float.
void BitstreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

// Components are compared one by one and not normalised afterwards, so a received rotation can mix
// new and kept components.
void BitstreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

// The record holds the three fields of AppendViewID, while the stream carries the ID in the format
// of its own Write.
void BitstreamPacker::Serialize(NetworkViewID& value)
{
    if (!m_New)
    {
        if (m_Reading)
            m_ReadOK &= value.Read(m_Stream);
        else
        {
            value.Write(m_Stream);
            m_Changed = true;
        }
        return;
    }
    const NetworkViewID previous = ReadPreviousViewID();
    if (m_Reading)
    {
        if (ReadBit())
        {
            NetworkViewID read;
            m_ReadOK &= read.Read(m_Stream);
            value = read;
        }
        else
            value = previous;
        AppendViewID(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        value.Write(m_Stream);
        AppendViewID(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendViewID(previous);
    }
}

void BitstreamPacker::Serialize(std::string& value)
{
    StringCompressor* compressor = StringCompressor::Instance();
    if (!m_New)
    {
        if (m_Reading)
        {
            std::vector<char> text(kMaxStringChars);
            // A string that cannot be decoded becomes empty here; with a record it falls back to
            // the previous text.
            value = compressor->DecodeString(text.data(), kMaxStringChars, &m_Stream) ? text.data() : "";
        }
        else
        {
            compressor->EncodeString(value.c_str(), kMaxStringChars, &m_Stream);
            m_Changed = true;
        }
        return;
    }
    const std::string previous = ReadPreviousString();
    if (m_Reading)
    {
        bool flag = false;
        // String reads leave the read state alone.
        if (m_Stream.Read(flag) && flag)
        {
            std::vector<char> text(kMaxStringChars);
            value = compressor->DecodeString(text.data(), kMaxStringChars, &m_Stream) ? std::string(text.data())
                                                                                       : previous;
        }
        else
            value = previous;
        AppendString(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        compressor->EncodeString(value.c_str(), kMaxStringChars, &m_Stream);
        AppendString(value);
        m_Changed = true;
    }
    else
    {
        m_Stream.Write0();
        AppendString(value);
    }
}

// Neither the length nor a flag travels, so both ends must pass the same length. The records are
// left untouched.
void BitstreamPacker::Serialize(char* data, int length)
{
    if (!data || length <= 0)
        return;
    if (m_Reading)
        m_ReadOK &= m_Stream.Read(data, unsigned(length));
    else
    {
        m_Stream.Write(data, unsigned(length));
        m_Changed = true;
    }
}
