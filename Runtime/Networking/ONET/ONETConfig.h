#pragma once
// The transport's configuration records: the public forms scripts fill field by field, and the frozen
// copies a host or the library manager keeps, with the sizes, timer bounds and checksum derived once.
// Times are milliseconds, sizes bytes.
#include <cstdint>
#include <vector>

enum ONETQosType : uint8_t
{
    kONETUnreliable = 0,
    kONETUnreliableFragmented = 1,
    kONETUnreliableSequenced = 2,
    kONETReliable = 3,
    kONETReliableFragmented = 4,
    kONETReliableSequenced = 5,
    kONETStateUpdate = 6,
    kONETReliableStateUpdate = 7,
    kONETAllCostDelivery = 8
};

namespace ONET
{
enum QosFlags : uint8_t
{
    kQosReliable = 1,
    kQosFragmented = 2,
    kQosStateUpdate = 4,
    kQosSequenced = 8,
    kQosAllCost = 16
};

struct QosInfo
{
    uint8_t flags;
    uint8_t headerSize; // bytes of a message's own header on such a channel
};

// The flags and message header size of a channel's quality of service; an unknown value is logged and
// taken as unreliable.
QosInfo convert_qos(uint8_t qos);

struct HostConstants
{
    static const uint16_t MaxHeaderSize = 28;
    static const uint16_t MaxSystemPacketSize = 31;
};
} // namespace ONET

struct ONETConnectionProfile
{
    uint16_t PacketSize = 1500;
    uint16_t FragmentSize = 500;
    uint32_t ResendTimeout = 1200;
    uint32_t DisconnectTimeout = 2000;
    uint32_t ConnectTimeout = 2000;
    uint32_t PingTimeout = 500;
    uint32_t ReducedPingTimeout = 100;
    uint32_t RelayConnectRetryInterval = 5000;
    uint32_t RelayKeepAliveInterval = 5000;
    uint32_t AllCostTimeout = 20;
    uint32_t AckMode = 0; // derived from the channels and IsAcksLong, never set directly
    bool IsAcksLong = false;
    bool UsePlatformSpecificProtocols = false;
    uint8_t NetworkDropThreshold = 5;
    uint8_t OverflowDropThreshold = 5;
    uint8_t MaxConnectionAttempt = 10;
    uint32_t AckDelay = 33;
    uint32_t MinUpdateTimeout = 10;
    uint16_t MaxCombinedReliableMessageSize = 100;
    uint16_t MaxCombinedReliableMessageCount = 10;
    uint16_t MaxSentMessageQueueSize = 1024;
    uint16_t WebSocketReceiveBufferMaxSize = 0;

    // Refuses a size below the transport's header room, keeping the old one.
    bool SetPacketSize(uint16_t size);
};

class ONETConnectionConfig : public ONETConnectionProfile
{
public:
    static const int kMaxChannels = 255;

    ONETConnectionConfig() = default;
    ONETConnectionConfig(const ONETConnectionConfig& other);
    ONETConnectionConfig& operator=(const ONETConnectionConfig& other);

    // The new channel's number, or 0 (nothing added) when the configuration is full.
    uint8_t AddChannel(uint8_t qos);
    uint8_t GetChannel(uint8_t index) const;
    uint8_t GetChannelSize() const { return static_cast<uint8_t>(m_Channels.size()); }
    void SetAcks(bool isAcksLong);
    const std::vector<uint8_t>& Channels() const { return m_Channels; }

private:
    bool HasReliableChannel() const;
    std::vector<uint8_t> m_Channels;
};

struct ONETHostProfile
{
    uint16_t DefaultConnectionCount = 0;
    uint16_t ReceivedPoolSize = 1024;
    uint16_t SentMessagePoolSize = 1024;
    float MessagePoolSizeGrowthFactor = 0.75f; // kept only
};

class ONETHostTopology : public ONETHostProfile
{
public:
    // A null default configuration counts as a default-constructed one.
    ONETHostTopology(const ONETConnectionConfig* defaultConfig, uint16_t defaultConnectionCount);

    // The new number of special configurations; special k serves connection k.
    uint16_t AddSpecialConnectionConfig(const ONETConnectionConfig& config);
    const ONETConnectionConfig& DefaultConfig() const { return m_DefaultConfig; }
    const std::vector<ONETConnectionConfig>& SpecialConfigs() const { return m_SpecialConfigs; }

private:
    ONETConnectionConfig m_DefaultConfig;
    std::vector<ONETConnectionConfig> m_SpecialConfigs;
};

struct ONETGlobalProfile
{
    uint32_t ThreadAwakeTimeout = 10;
    uint8_t ReactorModel = 0;
    uint16_t ReactorMaximumReceivedMessages = 1024;
    uint16_t ReactorMaximumSentMessages = 1024;
    uint16_t MaxPacketSize = 2000;
};

struct ONETConnectionSimulatorConfig
{
    ONETConnectionSimulatorConfig(int32_t a, int32_t b, int32_t c, int32_t d, float e)
        : values{a, b, c, d}, variance(e)
    {
    }
    int32_t values[4];
    float variance;
};

namespace ONET
{
// The frozen form of one connection configuration.
class ConnectionConfig
{
public:
    ConnectionConfig();
    explicit ConnectionConfig(const ONETConnectionConfig& config);

    const ONETConnectionProfile& Profile() const { return m_Profile; }
    uint8_t ChannelCount() const { return m_ChannelCount; }
    uint8_t Channel(uint8_t index) const { return m_Channels[index]; }
    uint32_t CRC() const { return m_CRC; }
    uint32_t MaxTimeout() const { return m_MaxTimeout; }

    void InitCRC32();
    void CalculateMaxTimeout();

private:
    ONETConnectionProfile m_Profile;
    uint8_t m_ChannelCount = 0;
    uint8_t m_Channels[ONETConnectionConfig::kMaxChannels] = {};
    uint32_t m_CRC = 0;
    uint32_t m_MaxTimeout = 0;
};

class HostTopology
{
public:
    explicit HostTopology(const ONETHostTopology& topology);

    const ONETHostProfile& Profile() const { return m_Profile; }
    const ConnectionConfig& DefaultConfig() const { return m_DefaultConfig; }
    uint16_t SpecialConfigCount() const { return static_cast<uint16_t>(m_SpecialConfigs.size()); }
    const ConnectionConfig& SpecialConfig(uint16_t index) const { return m_SpecialConfigs[index]; }
    // A topology with more special configurations than a 16-bit count holds; hosts refuse it.
    bool TooManySpecialConfigs() const { return m_TooManySpecialConfigs; }
    // The configuration of connection number n (special k serves connection k).
    const ConnectionConfig& ConfigOfConnection(uint16_t n) const;

    uint32_t MaxTimeout() const { return m_MaxTimeout; }
    uint16_t MaxPacketSize() const { return m_MaxPacketSize; }
    uint16_t TotalConnections() const { return m_TotalConnections; }
    uint32_t TotalChannels() const { return m_TotalChannels; }
    uint32_t MinUpdateTimeout() const { return m_MinUpdateTimeout; }

    void CalculateThresholdValues();

private:
    ONETHostProfile m_Profile;
    ConnectionConfig m_DefaultConfig;
    std::vector<ConnectionConfig> m_SpecialConfigs;
    bool m_TooManySpecialConfigs = false;
    uint32_t m_MaxTimeout = 0;
    uint16_t m_MaxPacketSize = 0;
    uint16_t m_TotalConnections = 0;
    uint32_t m_TotalChannels = 0;
    uint32_t m_MinUpdateTimeout = 0;
};

class GlobalConfig
{
public:
    GlobalConfig() = default;
    explicit GlobalConfig(const ONETGlobalProfile& profile) : m_Profile(profile) {}
    const ONETGlobalProfile& Profile() const { return m_Profile; }
    // Unknown models act as the select model.
    uint8_t ReactorModel() const { return m_Profile.ReactorModel > 2 ? 0 : m_Profile.ReactorModel; }

private:
    ONETGlobalProfile m_Profile;
};

struct ConnectionSimulatorParams
{
    int32_t values[4] = {};
    float variance = 0;
    int32_t extra[2] = {};
};
} // namespace ONET
