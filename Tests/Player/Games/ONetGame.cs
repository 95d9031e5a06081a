using OstraEngine;
using OstraEngine.Networking;

// Plays in the demo's level through the transport library: two hosts on 127.0.0.1 (the server on the
// first free port from 25100), the client connects, and once both sides have their connect event the
// client sends "hello" on its reliable channel. The server logs what arrived, the library is shut
// down and the game quits. A run that gives up logs why.
public class DemoMover : DavaVurudirov
{
    int m_Server = -1;
    int m_Client = -1;
    int m_Connection;
    int m_Connects;
    bool m_Sent;
    int m_Frames;
    readonly byte[] m_Buffer = new byte[256];

    void Start()
    {
        try
        {
            Debug.Log("ONet: before Init a packet size of " + NetworkTransport.GetMaxPacketSize());
        }
        catch (System.NullReferenceException e)
        {
            Debug.Log("ONet: before Init, started " + NetworkTransport.IsStarted + ": " + e.Message);
        }
        NetworkTransport.Init();
        ConnectionConfig config = new ConnectionConfig();
        byte reliable = config.AddChannel(QosType.Reliable);
        config.AddChannel(QosType.UnreliableSequenced);
        HostTopology topology = new HostTopology(config, 4);
        // A packet size below the transport's headers is refused when the host copies the record.
        ConnectionConfig tiny = new ConnectionConfig();
        tiny.PacketSize = 27;
        try
        {
            NetworkTransport.AddHost(new HostTopology(tiny, 1), 0, "127.0.0.1");
            Debug.Log("ONet: a 27-byte packet size was taken");
        }
        catch (System.IndexOutOfRangeException e)
        {
            Debug.Log("ONet: refused: " + e.Message);
        }
        int port = 25100;
        for (; port < 25200 && m_Server < 0; ++port)
            m_Server = NetworkTransport.AddHost(topology, port, "127.0.0.1");
        m_Client = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
        byte error;
        m_Connection = NetworkTransport.Connect(m_Client, "127.0.0.1", port - 1, 0, out error);
        Debug.Log("ONet: hosts " + m_Server + " and " + m_Client + ", connect error " + (NetworkError)error +
                  ", reliable channel " + reliable + ", started " + NetworkTransport.IsStarted);
        NetworkTransport.ConnectAsNetworkHost(m_Server, "127.0.0.1", 9, 77, 1, 2, out error);
        Debug.Log("ONet: relay registration error " + (NetworkError)error + ", relay event " +
                  NetworkTransport.ReceiveRelayEventFromHost(m_Server, out error));
        NetworkTransport.ConnectAsNetworkHost(m_Server, "127.0.0.1", 9, 77, 1, 2, out error);
        Debug.Log("ONet: second relay registration error " + (NetworkError)error);
        NetworkTransport.DisconnectNetworkHost(m_Server, out error);
        Debug.Log("ONet: relay leave before the relay answered: " + (NetworkError)error);
        try
        {
            NetworkTransport.GetCurrentRtt(9, 1, out error);
            Debug.Log("ONet: host 9 answers error " + (NetworkError)error);
        }
        catch (System.Exception e)
        {
            Debug.Log("ONet: unexpected " + e.GetType().Name);
        }
    }

    void Update()
    {
        if (m_Client < 0)
            return;
        if (++m_Frames > 2000)
        {
            Debug.Log("ONet: gave up after " + m_Frames + " frames, " + m_Connects + " connects");
            Finish();
            return;
        }
        for (;;)
        {
            int host, connection, channel, size;
            byte error;
            NetworkEventType kind = NetworkTransport.Receive(out host, out connection, out channel, m_Buffer, m_Buffer.Length,
                                                             out size, out error);
            if (kind == NetworkEventType.Nothing)
                break;
            if (kind == NetworkEventType.ConnectEvent)
                ++m_Connects;
            if (kind == NetworkEventType.DataEvent && host == m_Server)
            {
                Debug.Log("ONet: '" + System.Text.Encoding.ASCII.GetString(m_Buffer, 0, size) + "' arrived on channel " + channel);
                Finish();
                return;
            }
        }
        if (m_Connects == 2 && !m_Sent)
        {
            byte[] hello = System.Text.Encoding.ASCII.GetBytes("hello");
            byte error;
            m_Sent = NetworkTransport.Send(m_Client, m_Connection, 0, hello, hello.Length, out error);
            Debug.Log("ONet: sent " + m_Sent + " with error " + (NetworkError)error);
        }
    }

    void Finish()
    {
        NetworkTransport.Shutdown();
        m_Client = -1;
        Debug.Log("ONet: shut down, started " + NetworkTransport.IsStarted);
        try
        {
            byte error;
            NetworkTransport.GetCurrentRtt(0, 1, out error);
        }
        catch (System.NullReferenceException e)
        {
            Debug.Log("ONet: after shutdown: " + e.Message);
        }
        Application.Quit();
    }
}
