using OstraEngine;
using OstraEngine.Networking;

// Two transport hosts on 127.0.0.1 (the server on the first free port from 25100): the client connects,
// sends "hello" on the reliable channel once both sides have their connect event, and the script logs
// where it arrived and shuts the library down.
public class DemoONet : DavaVurudirov
{
    int m_Server = -1;
    int m_Client = -1;
    int m_Connection;
    int m_Connects;
    bool m_Sent;
    readonly byte[] m_Buffer = new byte[64];

    void Start()
    {
        NetworkTransport.Init();
        ConnectionConfig config = new ConnectionConfig();
        config.AddChannel(QosType.Reliable);
        HostTopology topology = new HostTopology(config, 2);
        int port = 25100;
        for (; port < 25200 && m_Server < 0; ++port)
            m_Server = NetworkTransport.AddHost(topology, port, "127.0.0.1");
        m_Client = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
        byte error;
        m_Connection = m_Server >= 0 && m_Client >= 0 ? NetworkTransport.Connect(m_Client, "127.0.0.1", port - 1, 0, out error) : 0;
        if (m_Connection == 0)
        {
            Debug.Log("DemoONet: no connection");
            Stop();
        }
    }

    void Update()
    {
        if (m_Client < 0)
            return;
        int host, connection, channel, size;
        byte error;
        NetworkEventType kind;
        while ((kind = NetworkTransport.Receive(out host, out connection, out channel, m_Buffer, m_Buffer.Length, out size,
                                                out error)) != NetworkEventType.Nothing)
        {
            if (kind == NetworkEventType.ConnectEvent)
                ++m_Connects;
            if (kind == NetworkEventType.DataEvent && host == m_Server)
            {
                Debug.Log("DemoONet: '" + System.Text.Encoding.ASCII.GetString(m_Buffer, 0, size) + "' arrived on channel " + channel);
                Stop();
                return;
            }
        }
        if (m_Connects == 2 && !m_Sent)
        {
            byte[] hello = System.Text.Encoding.ASCII.GetBytes("hello");
            m_Sent = NetworkTransport.Send(m_Client, m_Connection, 0, hello, hello.Length, out error);
        }
    }

    void Stop()
    {
        m_Client = -1;
        NetworkTransport.Shutdown();
    }
}
