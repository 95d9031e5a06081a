/*
 * Builds up connection and host settings, then turns them into the form the ONET side works from,
 * with a checksum and limits worked out once. The ONETConnectionConfig and ONETHostTopology
 * methods edit channel lists, ack settings and per-connection overrides. ConnectionConfig copies
 * one such config, corrects a zero update timeout and derives its CRC and longest timeout.
 * HostTopology wraps the default and special configs in that type and folds them into host-wide
 * limits. Derived values are computed in the constructors, so the source objects must be complete
 * before they are converted.
 */
#include "Runtime/Networking/ONET/ONETConfig.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Networking/ONET/ONETLog.h"

namespace ONET
{
QosInfo convert_qos(uint8_t qos)
{
    // Indexed directly by the qos value, so row order is part of the contract: nine rows make 0 to
    // 8 valid, and 9 or more logs an error and gets row 0.
    static const QosInfo kTable[] = {
        {0, 3},
        {kQosFragmented, 6},
        {kQosSequenced, 4},
        {kQosReliable, 5},
        {kQosReliable | kQosFragmented, 8},
        {kQosReliable | kQosSequenced, 6},
        {kQosStateUpdate, 4},
        {kQosReliable | kQosStateUpdate, 6},
        {kQosReliable | kQosAllCost, 5},
    };
    if (qos < sizeof(kTable) / sizeof(kTable[0]))
        return kTable[qos];
    LogError("Error: wrong qos type: {%d} Unreliable will use instead", qos);
    return kTable[0];
}
} // namespace ONET

bool ONETConnectionProfile::SetPacketSize(uint16_t size)
{
    // A size equal to MaxHeaderSize is accepted; a smaller one leaves PacketSize as it was.
    if (size < ONET::HostConstants::MaxHeaderSize)
    {
        ONET::LogError("Packet size {%d} is too small, min MTU {%d}", size, ONET::HostConstants::MaxHeaderSize);
        return false;
    }
    PacketSize = size;
    return true;
}

ONETConnectionConfig::ONETConnectionConfig(const ONETConnectionConfig& other)
    : ONETConnectionProfile(other), m_Channels(other.m_Channels)
{
    SetAcks(other.IsAcksLong);
}

ONETConnectionConfig& ONETConnectionConfig::operator=(const ONETConnectionConfig& other)
{
    if (this != &other)
    {
        // The cast selects the base class assignment; a plain *this = other would call this
        // operator again without end.
        static_cast<ONETConnectionProfile&>(*this) = other;
        m_Channels = other.m_Channels;
        SetAcks(other.IsAcksLong);
    }
    return *this;
}

// Goes through convert_qos, so an out-of-range qos counts as unreliable and logs on every call.
bool ONETConnectionConfig::HasReliableChannel() const
{
    for (uint8_t qos : m_Channels)
        if (ONET::convert_qos(qos).flags & ONET::kQosReliable)
            return true;
    return false;
}

uint8_t ONETConnectionConfig::AddChannel(uint8_t qos)
{
    // The cap keeps every index within the uint8_t return value and every channel list within the
    // CRC buffer of ConnectionConfig.
    if (m_Channels.size() >= static_cast<size_t>(kMaxChannels))
    {
        ONET::LogError("exceeded channel limit, maximum allowed channels is 255");
        return 0;
    }
    m_Channels.push_back(qos);
    // Only a reliable channel touches AckMode, picking up whatever IsAcksLong holds by then.
    // Adding an unreliable one leaves the mode alone.
    if (ONET::convert_qos(qos).flags & ONET::kQosReliable)
        AckMode = IsAcksLong ? 2 : 1;
    return static_cast<uint8_t>(m_Channels.size() - 1);
}

uint8_t ONETConnectionConfig::GetChannel(uint8_t index) const
{
    if (index >= m_Channels.size())
    {
        // The size is cast to int before subtracting so that an empty list reports a maximum of -1
        // instead of a huge unsigned number.
        ONET::LogError("Channel num out of range max channel {%d} requested channel {%d}",
                       static_cast<int>(m_Channels.size()) - 1, index);
        return 0;
    }
    return m_Channels[index];
}

void ONETConnectionConfig::SetAcks(bool isAcksLong)
{
    IsAcksLong = isAcksLong;
    // Without a reliable channel only the flag is stored; AddChannel applies it when the first
    // reliable channel arrives.
    if (isAcksLong && HasReliableChannel())
        AckMode = 2;
}

ONETHostTopology::ONETHostTopology(const ONETConnectionConfig* defaultConfig, uint16_t defaultConnectionCount)
{
    DefaultConnectionCount = defaultConnectionCount;
    if (defaultConfig != nullptr)
        m_DefaultConfig = *defaultConfig;
}

uint16_t ONETHostTopology::AddSpecialConnectionConfig(const ONETConnectionConfig& config)
{
    if (m_SpecialConfigs.size() > 65535)
        ONET::LogError("exceeded special config limit, maximum allowed channels is 65535");
    m_SpecialConfigs.push_back(config);
    // Read after the push, so numbering starts at 1: the first config added gets 1, matching the
    // lookup in HostTopology::ConfigOfConnection.
    return static_cast<uint16_t>(m_SpecialConfigs.size());
}

namespace ONET
{
ConnectionConfig::ConnectionConfig() : ConnectionConfig(ONETConnectionConfig()) {}

ConnectionConfig::ConnectionConfig(const ONETConnectionConfig& config) : m_Profile(config)
{
    // Must run before CalculateMaxTimeout, which adds this value to its result.
    if (m_Profile.MinUpdateTimeout == 0)
    {
        LogError("MinUpdateTimeout should be >0. Default value 10ms will be used instead.");
        m_Profile.MinUpdateTimeout = 10;
    }
    m_ChannelCount = config.GetChannelSize();
    std::copy(config.Channels().begin(), config.Channels().end(), m_Channels);
    // Reads m_Channels and m_ChannelCount, so both have to be filled in first.
    InitCRC32();
    CalculateMaxTimeout();
}

void ConnectionConfig::InitCRC32()
{
    // One contiguous run of bytes, fed at once: the channels, then the sizes and times big-endian, then
    // the ack fields.
    uint8_t bytes[ONETConnectionConfig::kMaxChannels + 41];
    // After the channels come 2 two-byte, 8 four-byte and 3 one-byte fields, 39 bytes in all,
    // which fits the 41 reserved. A new field needs that room checked. MinUpdateTimeout is not fed
    // in, so configs differing only there share a CRC.
    std::copy(m_Channels, m_Channels + m_ChannelCount, bytes);
    uint8_t* at = bytes + m_ChannelCount;
    // High byte first whatever the host's byte order: 0x1234 is written as 0x12, 0x34.
    const auto put16 = [&at](uint16_t v) {
        *at++ = static_cast<uint8_t>(v >> 8);
        *at++ = static_cast<uint8_t>(v);
    };
    const auto put32 = [&at](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            *at++ = static_cast<uint8_t>(v >> shift);
    };
    put16(m_Profile.PacketSize);
    put16(m_Profile.FragmentSize);
    // Order matters here, since swapping two unequal times changes the CRC for the same settings.
    const uint32_t times[] = {m_Profile.ResendTimeout,     m_Profile.DisconnectTimeout,
                              m_Profile.ConnectTimeout,    m_Profile.PingTimeout,
                              m_Profile.ReducedPingTimeout, m_Profile.RelayConnectRetryInterval,
                              m_Profile.RelayKeepAliveInterval, m_Profile.AllCostTimeout};
    for (uint32_t time : times)
        put32(time);
    *at++ = static_cast<uint8_t>(m_Profile.AckMode);
    *at++ = static_cast<uint8_t>(m_Profile.IsAcksLong);
    *at++ = static_cast<uint8_t>(m_Profile.UsePlatformSpecificProtocols);
    m_CRC = CRCDone(CRCFeed(CRCBegin(), bytes, static_cast<size_t>(at - bytes)));
}

void ConnectionConfig::CalculateMaxTimeout()
{
    const uint32_t times[] = {m_Profile.ResendTimeout,     m_Profile.DisconnectTimeout,
                              m_Profile.ConnectTimeout,    m_Profile.PingTimeout,
                              m_Profile.ReducedPingTimeout, m_Profile.RelayConnectRetryInterval,
                              m_Profile.RelayKeepAliveInterval, m_Profile.AllCostTimeout};
    // With a largest time of 2000 and an update timeout of 10 the result is 2010. The 8 must match
    // the length of the array.
    m_MaxTimeout = m_Profile.MinUpdateTimeout + *std::max_element(times, times + 8);
}

HostTopology::HostTopology(const ONETHostTopology& topology)
    : m_Profile(topology), m_DefaultConfig(topology.DefaultConfig())
{
    // Past the limit no special config is copied, and the flag alone records that they were
    // dropped.
    m_TooManySpecialConfigs = topology.SpecialConfigs().size() > 65535;
    if (!m_TooManySpecialConfigs)
    {
        m_SpecialConfigs.reserve(topology.SpecialConfigs().size());
        for (const ONETConnectionConfig& config : topology.SpecialConfigs())
            m_SpecialConfigs.emplace_back(config);
    }
    CalculateThresholdValues();
}

const ConnectionConfig& HostTopology::ConfigOfConnection(uint16_t n) const
{
    // With two special configs, 1 and 2 map to elements 0 and 1, while 0 and anything from 3 up
    // use the default.
    if (n >= 1 && n <= m_SpecialConfigs.size())
        return m_SpecialConfigs[n - 1];
    return m_DefaultConfig;
}

void HostTopology::CalculateThresholdValues()
{
    m_MaxTimeout = m_DefaultConfig.MaxTimeout();
    m_MaxPacketSize = m_DefaultConfig.Profile().PacketSize;
    m_MinUpdateTimeout = m_DefaultConfig.Profile().MinUpdateTimeout;
    // The extra 1 covers connection 0. With 2 default channels, 10 default connections and one
    // special config of 3 channels, this gives 22 and the loop brings it to 25.
    m_TotalChannels = static_cast<uint32_t>(m_DefaultConfig.ChannelCount()) * (m_Profile.DefaultConnectionCount + 1u);
    for (const ConnectionConfig& config : m_SpecialConfigs)
    {
        m_MaxTimeout = std::max(m_MaxTimeout, config.MaxTimeout());
        m_MaxPacketSize = std::max(m_MaxPacketSize, config.Profile().PacketSize);
        m_MinUpdateTimeout = std::min(m_MinUpdateTimeout, config.Profile().MinUpdateTimeout);
        m_TotalChannels += config.ChannelCount();
    }
    // Connection 0 exists but never connects. A count past 16 bits is refused by the hosts.
    const uint32_t total = m_Profile.DefaultConnectionCount + static_cast<uint32_t>(m_SpecialConfigs.size()) + 1u;
    // Keeps a flag already set by the constructor, because the emptied list could otherwise make
    // the total look acceptable.
    m_TooManySpecialConfigs = m_TooManySpecialConfigs || total > 65535;
    // Clamped before narrowing, as 65536 would otherwise wrap to 0.
    m_TotalConnections = static_cast<uint16_t>(std::min<uint32_t>(total, 65535));
}
} // namespace ONET
