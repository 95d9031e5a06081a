using System;
using System.Reflection;
using OstraEngine;
using OstraEngine.Networking;

// Plays in the demo's level through the transport library and a relay server the test runs on loopback
// (its port in OSTRA_TEST_ONET_RELAY_PORT): the server host registers with the relay as node 9 of its
// network, the client host reaches it through the relay with a rate limit, a message crosses, the server
// names the client's relay network and node, leaves the relay, and the game quits. On the way the native
// copy of a configuration is asked for a channel past its count and used after Dispose.
public class DemoMover : DavaVurudirov
{
    const ulong kNetwork = 0x5151;
    int m_Server = -1;
    int m_Client = -1;
    int m_RelayPort;
    int m_Connection;
    int m_Connects;
    bool m_Registered;
    bool m_Sent;
    bool m_Leaving;
    int m_Frames;
    readonly byte[] m_Buffer = new byte[256];

    void Start()
    {
        m_RelayPort = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_ONET_RELAY_PORT") ?? "0");
        NetworkTransport.Init();
        ConnectionConfig config = new ConnectionConfig();
        config.AddChannel(QosType.Reliable);
        HostTopology topology = new HostTopology(config, 2);
        m_Server = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
        m_Client = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
        CheckNativeRecord(config);
        byte error;
        NetworkTransport.ConnectAsNetworkHost(m_Server, "127.0.0.1", m_RelayPort, kNetwork, 1, 9, out error);
        Debug.Log("ONetRelay: registering, error " + (NetworkError)error);
    }

    void Update()
    {
        if (m_Client < 0)
            return;
        if (++m_Frames > 3000)
        {
            Debug.Log("ONetRelay: gave up after " + m_Frames + " frames, " + m_Connects + " connects");
            Finish();
            return;
        }
        byte error;
        NetworkEventType relayEvent = NetworkTransport.ReceiveRelayEventFromHost(m_Server, out error);
        if (relayEvent == NetworkEventType.ConnectEvent && !m_Registered)
        {
            m_Registered = true;
            m_Connection = NetworkTransport.ConnectToNetworkPeer(m_Client, "127.0.0.1", m_RelayPort, 0, 9, kNetwork, 2, 0,
                                                                 4000, 1.5f, out error);
            Debug.Log("ONetRelay: registered; peer connection " + m_Connection + ", error " + (NetworkError)error);
        }
        if (relayEvent == NetworkEventType.DisconnectEvent && m_Leaving)
        {
            Debug.Log("ONetRelay: the server left the relay");
            Finish();
            return;
        }
        for (;;)
        {
            int host, connection, channel, size;
            NetworkEventType kind = NetworkTransport.Receive(out host, out connection, out channel, m_Buffer, m_Buffer.Length,
                                                             out size, out error);
            if (kind == NetworkEventType.Nothing)
                break;
            if (kind == NetworkEventType.ConnectEvent)
                ++m_Connects;
            if (kind == NetworkEventType.DataEvent && host == m_Server && !m_Leaving)
            {
                Debug.Log("ONetRelay: '" + System.Text.Encoding.ASCII.GetString(m_Buffer, 0, size) + "' arrived on channel " +
                          channel);
                int port;
                ulong network;
                ushort node;
                string address = NetworkTransport.GetConnectionInfo(m_Server, connection, out port, out network, out node,
                                                                    out error);
                Debug.Log("ONetRelay: from " + address + ", network " + network + ", node " + node + ", relay port " +
                          (port == m_RelayPort));
                NetworkTransport.DisconnectNetworkHost(m_Server, out error);
                Debug.Log("ONetRelay: leaving the relay, error " + (NetworkError)error);
                m_Leaving = true;
            }
        }
        if (m_Connects == 2 && !m_Sent)
        {
            byte[] hello = System.Text.Encoding.ASCII.GetBytes("through the relay");
            m_Sent = NetworkTransport.Send(m_Client, m_Connection, 0, hello, hello.Length, out error);
            Debug.Log("ONetRelay: sent " + m_Sent + " with error " + (NetworkError)error);
        }
    }

    // The engine's own copy of a configuration is internal; scripts that reach it anyway get exceptions.
    static void CheckNativeRecord(ConnectionConfig config)
    {
        Type type = typeof(NetworkTransport).Assembly.GetType("OstraEngine.Networking.ConnectionConfigInternal");
        object record = Activator.CreateInstance(type, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic,
                                                 null, new object[] { config }, null);
        MethodInfo getChannel = type.GetMethod("GetChannel");
        Debug.Log("ONetRelay: channel 0 is " + (QosType)(int)getChannel.Invoke(record, new object[] { 0 }));
        foreach (bool disposed in new bool[] { false, true })
        {
            if (disposed)
                type.GetMethod("Dispose").Invoke(record, null);
            try
            {
                getChannel.Invoke(record, new object[] { disposed ? 0 : 1 });
                Debug.Log("ONetRelay: no exception, disposed " + disposed);
            }
            catch (TargetInvocationException e)
            {
                Debug.Log("ONetRelay: disposed " + disposed + ": " + e.InnerException.GetType().Name + " " +
                          e.InnerException.Message);
            }
        }
    }

    void Finish()
    {
        NetworkTransport.Shutdown();
        m_Client = -1;
        Debug.Log("ONetRelay: shut down");
        Application.Quit();
    }
}
