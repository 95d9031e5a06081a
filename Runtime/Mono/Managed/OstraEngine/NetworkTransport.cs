using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OstraEngine.Networking
{
    // A channel's quality of service.
    public enum QosType
    {
        Unreliable = 0,
        UnreliableFragmented = 1,
        UnreliableSequenced = 2,
        Reliable = 3,
        ReliableFragmented = 4,
        ReliableSequenced = 5,
        StateUpdate = 6,
        ReliableStateUpdate = 7,
        AllCostDelivery = 8
    }

    public enum NetworkEventType
    {
        DataEvent = 0,
        ConnectEvent = 1,
        DisconnectEvent = 2,
        Nothing = 3,
        BroadcastEvent = 4
    }

    public enum NetworkError
    {
        Ok = 0,
        WrongHost = 1,
        WrongConnection = 2,
        WrongChannel = 3,
        NoResources = 4,
        BadMessage = 5,
        Timeout = 6,
        MessageToLong = 7,
        WrongOperation = 8,
        VersionMismatch = 9,
        CRCMismatch = 10
    }

    public class ChannelQOS
    {
        internal QosType m_Type;
        public ChannelQOS(QosType value) { m_Type = value; }
        public ChannelQOS() { m_Type = QosType.Unreliable; }
        public QosType QOS { get { return m_Type; } }
    }

    // What one kind of connection uses; scripts fill it before they add a host.
    public class ConnectionConfig
    {
        public ushort PacketSize = 1500;
        public ushort FragmentSize = 500;
        public uint ResendTimeout = 1200;
        public uint DisconnectTimeout = 2000;
        public uint ConnectTimeout = 2000;
        public uint MinUpdateTimeout = 10;
        public uint PingTimeout = 500;
        public uint ReducedPingTimeout = 100;
        public uint AllCostTimeout = 20;
        public byte NetworkDropThreshold = 5;
        public byte OverflowDropThreshold = 5;
        public byte MaxConnectionAttempt = 10;
        public uint AckDelay = 33;
        public ushort MaxCombinedReliableMessageSize = 100;
        public ushort MaxCombinedReliableMessageCount = 10;
        public ushort MaxSentMessageQueueSize = 1024;
        public bool IsAcksLong = false;
        public bool UsePlatformSpecificProtocols = false;
        public ushort WebSocketReceiveBufferMaxSize = 0;
        internal List<ChannelQOS> m_Channels = new List<ChannelQOS>();

        public byte AddChannel(QosType value)
        {
            if (m_Channels.Count > 255)
                throw new ArgumentOutOfRangeException("Channels Count should be less than 256");
            m_Channels.Add(new ChannelQOS(value));
            return (byte)(m_Channels.Count - 1);
        }
        public QosType GetChannel(byte idx)
        {
            if (idx >= m_Channels.Count)
                throw new ArgumentOutOfRangeException("requested index greater than maximum channels count");
            return m_Channels[idx].QOS;
        }
        public int ChannelCount { get { return m_Channels.Count; } }
    }

    // How many connections of which configuration a host serves.
    public class HostTopology
    {
        internal ConnectionConfig m_DefConfig;
        internal int m_MaxDefConnections;
        internal List<ConnectionConfig> m_SpecialConnections = new List<ConnectionConfig>();
        public ushort ReceivedMessagePoolSize = 1024;
        public ushort SentMessagePoolSize = 1024;
        public float MessagePoolSizeGrowthFactor = 0.75f;

        public HostTopology(ConnectionConfig defaultConfig, int maxDefaultConnections)
        {
            if (defaultConfig == null)
                throw new NullReferenceException("config is not defined");
            if (maxDefaultConnections <= 0 || maxDefaultConnections >= 65535)
                throw new ArgumentOutOfRangeException("maxDefaultConnections", "Number of connections should be > 0 and < 65535");
            m_DefConfig = defaultConfig;
            m_MaxDefConnections = maxDefaultConnections;
        }
        public ConnectionConfig DefaultConfig { get { return m_DefConfig; } }
        public int MaxDefaultConnections { get { return m_MaxDefConnections; } }
        public int AddSpecialConnectionConfig(ConnectionConfig config)
        {
            m_SpecialConnections.Add(config);
            return m_SpecialConnections.Count;
        }
    }

    // The library as a whole.
    public class GlobalConfig
    {
        public uint ThreadAwakeTimeout = 10;
        public byte ReactorModel = 0;
        public ushort ReactorMaximumReceivedMessages = 1024;
        public ushort ReactorMaximumSentMessages = 1024;
        public ushort MaxPacketSize = 2000;
    }

    public sealed class ConnectionSimulatorConfig : IDisposable
    {
        internal IntPtr m_Ptr;
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ConnectionSimulatorConfig(int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay, float packetLossPercentage);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
        ~ConnectionSimulatorConfig() { Dispose(); }
    }

    // The native copies of the public records, made when a host or the library is set up.
    internal sealed class ConnectionConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public ConnectionConfigInternal(ConnectionConfig config)
        {
            if (config == null)
                throw new NullReferenceException("config is not defined");
            InitWrapper();
            InitPacketSize(config.PacketSize);
            InitFragmentSize(config.FragmentSize);
            InitResendTimeout((int)config.ResendTimeout);
            InitDisconnectTimeout((int)config.DisconnectTimeout);
            InitConnectTimeout((int)config.ConnectTimeout);
            InitMinUpdateTimeout((int)config.MinUpdateTimeout);
            InitPingTimeout((int)config.PingTimeout);
            InitReducedPingTimeout((int)config.ReducedPingTimeout);
            InitAllCostTimeout((int)config.AllCostTimeout);
            InitNetworkDropThreshold(config.NetworkDropThreshold);
            InitOverflowDropThreshold(config.OverflowDropThreshold);
            InitMaxConnectionAttempt(config.MaxConnectionAttempt);
            InitAckDelay((int)config.AckDelay);
            InitMaxCombinedReliableMessageSize(config.MaxCombinedReliableMessageSize);
            InitMaxCombinedReliableMessageCount(config.MaxCombinedReliableMessageCount);
            InitMaxSentMessageQueueSize(config.MaxSentMessageQueueSize);
            InitWebSocketReceiveBufferMaxSize(config.WebSocketReceiveBufferMaxSize);
            InitUsePlatformSpecificProtocols(config.UsePlatformSpecificProtocols);
            InitIsAcksLong(config.IsAcksLong);
            for (int i = 0; i < config.ChannelCount; ++i)
                AddChannel((int)config.GetChannel((byte)i));
        }
        ~ConnectionConfigInternal() { Dispose(); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitWrapper();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte AddChannel(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetChannel(int i);
        public extern int ChannelSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool InitPacketSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitFragmentSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitResendTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitDisconnectTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitConnectTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMinUpdateTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitPingTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitReducedPingTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitAllCostTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitNetworkDropThreshold(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitOverflowDropThreshold(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMaxConnectionAttempt(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitAckDelay(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMaxCombinedReliableMessageSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMaxCombinedReliableMessageCount(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMaxSentMessageQueueSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitWebSocketReceiveBufferMaxSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitIsAcksLong(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitUsePlatformSpecificProtocols(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
    }

    internal sealed class HostTopologyInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public HostTopologyInternal(HostTopology topology)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal(topology.DefaultConfig);
            InitWrapper(config, topology.MaxDefaultConnections);
            for (int i = 0; i < topology.m_SpecialConnections.Count; ++i)
            {
                ConnectionConfigInternal special = new ConnectionConfigInternal(topology.m_SpecialConnections[i]);
                AddSpecialConnectionConfigWrapper(special);
                special.Dispose();
            }
            InitReceivedPoolSize(topology.ReceivedMessagePoolSize);
            InitSentMessagePoolSize(topology.SentMessagePoolSize);
            InitMessagePoolSizeGrowthFactor(topology.MessagePoolSizeGrowthFactor);
            config.Dispose();
        }
        ~HostTopologyInternal() { Dispose(); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitWrapper(ConnectionConfigInternal config, int maxDefaultConnections);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int AddSpecialConnectionConfigWrapper(ConnectionConfigInternal config);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitReceivedPoolSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitSentMessagePoolSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMessagePoolSizeGrowthFactor(float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
    }

    internal sealed class GlobalConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public GlobalConfigInternal(GlobalConfig config)
        {
            InitWrapper();
            InitThreadAwakeTimeout((int)config.ThreadAwakeTimeout);
            InitReactorModel(config.ReactorModel);
            InitReactorMaximumReceivedMessages(config.ReactorMaximumReceivedMessages);
            InitReactorMaximumSentMessages(config.ReactorMaximumSentMessages);
            InitMaxPacketSize(config.MaxPacketSize);
        }
        ~GlobalConfigInternal() { Dispose(); }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitWrapper();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitThreadAwakeTimeout(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitReactorModel(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitReactorMaximumReceivedMessages(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitReactorMaximumSentMessages(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void InitMaxPacketSize(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();
    }

    // The transport library: Init, hosts, connections, sends and the events received.
    public sealed class NetworkTransport
    {
        private NetworkTransport() {}

        public static void Init() { InitWithNoParameters(); }
        public static void Init(GlobalConfig config)
        {
            GlobalConfigInternal record = new GlobalConfigInternal(config);
            InitWithParameters(record);
            record.Dispose();
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void InitWithNoParameters();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void InitWithParameters(GlobalConfigInternal config);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Shutdown();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetAssetId(GameObject go);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int AddSceneId(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNextSceneId();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ConnectAsNetworkHost(int hostId, string address, int port, ulong network, ulong source, int node, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DisconnectNetworkHost(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern NetworkEventType ReceiveRelayEventFromHost(int hostId, out byte error);
        // A connection through the relay server at address:port to the peer at relay node peerNode (0: the
        // relay names it); bytesPerSec 0 leaves its sending unlimited.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ConnectToNetworkPeer(int hostId, string address, int port, int exceptionConnectionId, int relaySlotId, ulong network, ulong source, int node, int bytesPerSec, float bucketSizeFactor, out byte error);
        public static int ConnectToNetworkPeer(int hostId, string address, int port, int exceptionConnectionId, int relaySlotId, ulong network, ulong source, int node, out byte error)
        {
            return ConnectToNetworkPeer(hostId, address, port, exceptionConnectionId, relaySlotId, network, source, node, 0, 0.0f, out error);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentIncomingMessageAmount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentOutgoingMessageAmount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentRtt(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetworkLostPacketNum(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPacketSentRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPacketReceivedRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRemotePacketReceivedRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetIOTimeuS();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetConnectionInfo(int hostId, int connectionId, out int port, out ulong network, out ushort dstNode, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetworkTimestamp();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool StartSendMulticast(int hostId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SendMulticast(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool FinishSendMulticast(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetMaxPacketSize();

        public static int AddHost(HostTopology topology, int port, string ip)
        {
            HostTopologyInternal record = new HostTopologyInternal(topology);
            int id = ip == null ? AddHostWrapperWithoutIp(record, port, 0, 0) : AddHostWrapper(record, ip, port, 0, 0);
            record.Dispose();
            return id;
        }
        public static int AddHost(HostTopology topology, int port) { return AddHost(topology, port, null); }
        public static int AddHost(HostTopology topology) { return AddHost(topology, 0, null); }
        public static int AddWebsocketHost(HostTopology topology, int port, string ip)
        {
            HostTopologyInternal record = new HostTopologyInternal(topology);
            int id = ip == null ? AddWsHostWrapperWithoutIp(record, port) : AddWsHostWrapper(record, ip, port);
            record.Dispose();
            return id;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int AddWsHostWrapper(HostTopologyInternal topology, string ip, int port);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int AddWsHostWrapperWithoutIp(HostTopologyInternal topology, int port);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int AddHostWrapper(HostTopologyInternal topology, string ip, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int AddHostWrapperWithoutIp(HostTopologyInternal topology, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RemoveHost(int hostId);
        public static extern bool IsStarted { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Connect(int hostId, string address, int port, int exeptionConnectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_ConnectEndPoint(int hostId, IntPtr sockAddrStorage, int sockAddrStorageLen, int exceptionConnectionId, out byte error);
        // A socket address the caller resolved (an IPv4 or IPv6 sockaddr in native memory).
        public static int ConnectEndPoint(int hostId, IntPtr sockAddr, int length, int exceptionConnectionId, out byte error)
        {
            return Internal_ConnectEndPoint(hostId, sockAddr, length, exceptionConnectionId, out error);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ConnectWithSimulator(int hostId, string address, int port, int exeptionConnectionId, out byte error, ConnectionSimulatorConfig conf);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool Disconnect(int hostId, int connectionId, out byte error);

        public static bool Send(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error)
        {
            if (buffer == null)
                throw new NullReferenceException();
            return SendWrapper(hostId, connectionId, channelId, buffer, size, out error);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool SendWrapper(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern NetworkEventType Receive(out int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern NetworkEventType ReceiveFromHost(int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        public static bool StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion, byte[] buffer, int size, int timeout, out byte error)
        {
            if (buffer == null)
                return StartBroadcastDiscoveryWithoutData(hostId, broadcastPort, key, version, subversion, timeout, out error);
            return StartBroadcastDiscoveryWithData(hostId, broadcastPort, key, version, subversion, buffer, size, timeout, out error);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool StartBroadcastDiscoveryWithoutData(int hostId, int broadcastPort, int key, int version, int subversion, int timeout, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool StartBroadcastDiscoveryWithData(int hostId, int broadcastPort, int key, int version, int subversion, byte[] buffer, int size, int timeout, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopBroadcastDiscovery();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsBroadcastDiscoveryRunning();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBroadcastCredentials(int hostId, int key, int version, int subversion, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetBroadcastConnectionInfo(int hostId, out int port, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetBroadcastConnectionMessage(int hostId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetPacketStat(int direction, int packetStatId, int numMsgs, int numBytes);
    }
}
