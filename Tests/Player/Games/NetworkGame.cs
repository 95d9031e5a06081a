using System;
using OstraEngine;

// One game, two roles chosen by the environment (OSTRA_TEST_NET_ROLE "server" or "client", the port in
// OSTRA_TEST_NET_PORT, the master server's in OSTRA_TEST_NET_MASTER_PORT): the server publishes itself
// on the master server, waits for a player and quits when it has left; the client finds the server in
// the master server's host list, connects to it by its GUID through the NAT facilitator (its port in
// OSTRA_TEST_NET_FACILITATOR_PORT), says who it is, waits for the state of the two scene views
// the demo holds (DemoNet's own on "Demo Camera", the transform of "Demo Root", which the server moves
// twice), disconnects and quits. Every event shows in a line of the log.
public class DemoMover : DavaVurudirov
{
    static DemoMover s_Owner;
    bool m_Server;

    void Start()
    {
        if (s_Owner != null)
            return;
        s_Owner = this;
        DemoNet.s_Started = Network.time;
        m_Server = Environment.GetEnvironmentVariable("OSTRA_TEST_NET_ROLE") == "server";
        int port = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_PORT") ?? "0");
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_MASTER_PORT") ?? "0");
        Network.natFacilitatorIP = "127.0.0.1";
        Network.natFacilitatorPort = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_FACILITATOR_PORT") ?? "0");
        if (m_Server)
            Debug.Log("Net: InitializeServer " + (int)Network.InitializeServer(4, port, true) + ", NAT " + Network.useNat);
        else
        {
            // The NAT test against the loopback tester runs beside the game.
            Network.connectionTesterIP = "127.0.0.1";
            Network.connectionTesterPort = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_TESTER_PORT") ?? "0");
            Debug.Log("Net: tester at " + Network.connectionTesterIP + ":" + Network.connectionTesterPort + ", " +
                      Network.TestConnectionNAT());
            MasterServer.RequestHostList("OstraNetTest");
            // The proxy's settings, read back; the game does not use the proxy.
            Network.proxyIP = "127.0.0.1";
            Network.proxyPort = 10747;
            Network.proxyPassword = "relay";
            Debug.Log("Net: proxy " + Network.proxyIP + ":" + Network.proxyPort + " '" + Network.proxyPassword +
                      "', used " + Network.useProxy + ", facilitator " + Network.natFacilitatorIP + ":" +
                      (Network.natFacilitatorPort > 0));
        }
    }

    public static bool s_Tested;

    void Update()
    {
        if (s_Owner != this || m_Server || s_Tested)
            return;
        ConnectionTesterStatus status = Network.TestConnectionNAT();
        if (status == ConnectionTesterStatus.Undetermined)
            return;
        s_Tested = true;
        Debug.Log("Net: connection test " + status + ", again " + Network.TestConnection());
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        if (s_Owner != this)
            return;
        if (m_Server && e == MasterServerEvent.RegistrationSucceeded)
            Debug.Log("Net: registered");
        if (!m_Server && e == MasterServerEvent.HostListReceived)
        {
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length == 0)
            {
                Debug.Log("Net: empty host list");
                Application.Quit();
                return;
            }
            Debug.Log("Net: host list " + hosts.Length + ", first '" + hosts[0].gameName + "' port " + hosts[0].port +
                      ", players " + hosts[0].connectedPlayers + "/" + hosts[0].playerLimit + ", comment '" +
                      hosts[0].comment + "'");
            Debug.Log("Net: Connect " + (int)Network.Connect(hosts[0].guid) + ", NAT " + Network.useNat);
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        if (s_Owner != this)
            return;
        Debug.Log("Net: OnServerInitialized " + player + ", server " + Network.isServer + ", port " + Network.player.port);
        // Too late for the security layer: the running peer refuses it.
        Network.InitializeSecurity();
        MasterServer.RegisterHost("OstraNetTest", "Played game", "by two hosts");
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (s_Owner == this)
            Debug.Log("Net: OnPlayerConnected " + player + " from " + player.ipAddress + ", connections " +
                      Network.connections.Length);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (s_Owner != this)
            return;
        Debug.Log("Net: OnPlayerDisconnected " + player);
        Application.Quit();
    }

    void OnConnectedToServer()
    {
        if (s_Owner != this)
            return;
        Debug.Log("Net: OnConnectedToServer as " + Network.player + ", client " + Network.isClient + ", server " +
                  Network.connections[0]);
        Debug.Log("Net: external " + Network.player.externalIP + ", own port " +
                  (Network.player.externalPort == Network.player.port) + ", average ping " +
                  (Network.GetAveragePing(Network.connections[0]) >= 0));
        DemoNet.s_Connected = true;
    }

    void OnDisconnectedFromServer(NetworkDisconnection how)
    {
        if (s_Owner == this)
            Debug.Log("Net: OnDisconnectedFromServer " + (int)how);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (s_Owner != this)
            return;
        Debug.Log("Net: OnFailedToConnect " + (int)error);
        Application.Quit();
    }
}

// The views' side: the server writes a number and a text into the state of scene view 1 and moves
// "Demo Root" (scene view 2) once the player came, and again once the player says it saw the first
// place; the client logs what arrives and leaves once it has seen the second place.
public class DemoNet : DavaVurudirov
{
    public static bool s_Connected;
    // The network time of the game's first frame: no call it gets can be stamped before it.
    public static double s_Started;
    static readonly Vector3 kFirst = new Vector3(0.5f, 1.0f, 2.0f);
    static readonly Vector3 kSecond = new Vector3(1.25f, 2.5f, -3.75f);
    NetworkViewID m_Made, m_MadePart;
    BitStream m_Kept;
    bool m_SawFirst, m_SawSecond, m_SawState;

    Transform Root() { return GameObject.Find("Demo Root").transform; }

    // Before any player: buffered for those to come, and run here at once. Then calls that do not
    // match their declarations, which only log, and the longest text an RPC carries whole.
    void OnServerInitialized(NetworkPlayer player)
    {
        NetworkView view = GetComponent<NetworkView>();
        view.RPC("Hello", RPCMode.AllBuffered, "hi", 7);
        view.RPC("Hello", RPCMode.All, "a", 1, 2, 3);
        view.RPC("Pair", RPCMode.All, 1);
        view.RPC("Hello", RPCMode.All, 5, 7);
        view.RPC("Names", RPCMode.All, new object[] { new string[] { "a" } });
        view.RPC("Text", RPCMode.All, new string('x', 4095));
        view.RPC("Text", RPCMode.All, new string('y', 4096));
        // A group that may not send keeps the call home.
        Network.SetSendingEnabled(3, false);
        view.group = 3;
        view.RPC("Text", RPCMode.All, "z");
        view.group = 0;
        Network.SetSendingEnabled(3, true);

        // The demo's prefab of two views, made here and, from the server's buffer, on every later player.
        GameObject prefab = null;
        foreach (OstraEngine.Object o in Resources.FindObjectsOfTypeAll(typeof(GameObject)))
            if (o.name == "Demo Net Prefab")
                prefab = (GameObject)o;
        GameObject made = (GameObject)Network.Instantiate(prefab, new Vector3(4.0f, 5.0f, 6.0f), Quaternion.identity, 0);
        m_Made = made.GetComponent<NetworkView>().viewID;
        m_MadePart = made.transform.FindChild("Demo Net Prefab Part").GetComponent<NetworkView>().viewID;
        Debug.Log("Net: made " + m_Made + " and " + m_MadePart);
        try
        {
            Network.Instantiate(null, Vector3.zero, Quaternion.identity, 0);
        }
        catch (NullReferenceException)
        {
            Debug.Log("Net: no prefab, NullReferenceException");
        }
    }

    // The IDs of the server's clone, for a player to find its own copy by.
    [RPC]
    void Made(NetworkViewID root, NetworkViewID part, NetworkMessageInfo info)
    {
        NetworkView a = NetworkView.Find(root), b = NetworkView.Find(part);
        Debug.Log("Net: made here " + (a != null ? a.gameObject.name + " " + a.viewID + " at " + a.transform.position.z : "none") +
                  ", " + (b != null ? b.gameObject.name + " " + b.viewID : "none"));
    }

    [RPC]
    void Pair(int a, int b) { Debug.Log("Net: Pair ran"); }

    [RPC]
    void Names(string[] names) { Debug.Log("Net: Names ran"); }

    [RPC]
    void Text(string text) { Debug.Log("Net: Text " + text[0] + " " + text.Length); }

    [RPC]
    void Hello(string text, int number, NetworkMessageInfo info)
    {
        Debug.Log("Net: Hello " + text + " " + number + " from " + info.sender + ", stamp " +
                  (info.timestamp <= Network.time && info.timestamp >= s_Started));
    }

    [RPC]
    void Welcome(int index, NetworkMessageInfo info)
    {
        Debug.Log("Net: Welcome " + index + " from " + info.sender + " for " + info.viewID + ", found " +
                  (NetworkView.Find(info.viewID) == GetComponent<NetworkView>()));
        Debug.Log("Net: message view is ours " + (info.networkView == GetComponent<NetworkView>()) +
                  ", none for none " + (new NetworkMessageInfo().networkView == null));
        GetComponent<NetworkView>().RPC("Thanks", RPCMode.Server, "bye");
    }

    [RPC]
    void Thanks(string text, NetworkMessageInfo info)
    {
        Debug.Log("Net: Thanks " + text + " from " + info.sender);
    }

    // The player saw the first place: the root moves on.
    [RPC]
    void SawFirst()
    {
        Root().localPosition = kSecond;
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        GetComponent<NetworkView>().RPC("Made", player, m_Made, m_MadePart);
        GetComponent<NetworkView>().RPC("Welcome", player, int.Parse(player.ToString()));
        Root().localPosition = kFirst;
        NetworkView view = GetComponent<NetworkView>();
        Debug.Log("Net: view " + view.viewID + ", observes " + (view.observed == this) + ", " + view.stateSynchronization +
                  ", group " + view.group);
        DemoGone.MakeOnServer(view, player);
    }

    [RPC]
    void MakeGone(NetworkViewID id) { DemoGone.MakeOnClient(id); }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        int number = stream.isWriting ? 7 : 0;
        string text = stream.isWriting ? "seven" : "";
        // A char carries its low byte only: the reader keeps its own high byte.
        char mark = stream.isWriting ? '\u0141' : '\u0200';
        stream.Serialize(ref number);
        stream.Serialize(ref text);
        stream.Serialize(ref mark);
        if (stream.isReading && !m_SawState)
        {
            m_SawState = true;
            m_Kept = stream;
            Debug.Log("Net: state " + number + " '" + text + "' mark " + ((int)mark).ToString("X4") + " from " + info.sender + " for " + info.viewID);
        }
    }

    void Update()
    {
        DemoGone.AfterFrame();
        if (!s_Connected)
            return;
        // A stream kept past OnSerializeNetworkView reaches nothing.
        if (m_Kept != null)
        {
            try
            {
                int value = 0;
                m_Kept.Serialize(ref value);
                Debug.Log("Net: kept stream served");
            }
            catch (NullReferenceException e)
            {
                Debug.Log("Net: kept stream refused: " + e.Message);
            }
            m_Kept = null;
        }
        Vector3 p = Root().localPosition;
        if (!m_SawFirst && p == kFirst)
        {
            m_SawFirst = true;
            Debug.Log("Net: root first at " + p.x + " " + p.y + " " + p.z);
            GetComponent<NetworkView>().RPC("SawFirst", RPCMode.Server);
        }
        if (!m_SawSecond && p == kSecond)
        {
            m_SawSecond = true;
            Debug.Log("Net: root then at " + p.x + " " + p.y + " " + p.z);
        }
        if (m_SawSecond && m_SawState && DemoMover.s_Tested)
        {
            s_Connected = false;
            Network.Disconnect();
            Application.Quit();
        }
    }
}

// The camera's other scripts, empty here: an RPC to a game object fails when one of its scripts is
// not loaded.
public class DemoLook : DavaVurudirov
{
    // A second script with the same RPC: both run, with the same parameters.
    [RPC]
    void Hello(string text, int number) { Debug.Log("Net: DemoLook Hello " + text + " " + number); }
}
public class DemoPlayables : DavaVurudirov {}
public class DemoNavMesh : DavaVurudirov {}
public class DemoONet : DavaVurudirov {}

// Views whose scripts destroy their own objects from OnSerializeNetworkView: on the server the first
// time it writes the state of "Demo Gone Writer", on the client the first time it reads that of
// "Demo Gone Reader" (made on the client by the server's "MakeGone" call, with the server's view ID).
// Each logs a line in the callback and another from the next frame's Update, once the view is gone.
public class DemoGone : DavaVurudirov
{
    public bool m_GoWhenWriting, m_GoWhenReading;
    static NetworkViewID s_Writer, s_Reader;
    static bool s_WriterGone, s_ReaderGone, s_WriterSeen, s_ReaderSeen;

    static DemoGone Make(string name, NetworkViewID id)
    {
        GameObject go = new GameObject(name);
        NetworkView view = go.AddComponent<NetworkView>();
        DemoGone script = go.AddComponent<DemoGone>();
        view.observed = script;
        view.viewID = id;
        return script;
    }

    // The server's side, once a player came: the writer goes before anything of it is sent.
    public static void MakeOnServer(NetworkView caller, NetworkPlayer player)
    {
        s_Writer = Network.AllocateViewID();
        Make("Demo Gone Writer", s_Writer).m_GoWhenWriting = true;
        s_Reader = Network.AllocateViewID();
        Make("Demo Gone Reader", s_Reader);
        caller.RPC("MakeGone", player, s_Reader);
    }

    public static void MakeOnClient(NetworkViewID id)
    {
        s_Reader = id;
        Make("Demo Gone Reader", id).m_GoWhenReading = true;
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        int number = stream.isWriting ? 11 : 0;
        stream.Serialize(ref number);
        if (stream.isWriting && m_GoWhenWriting && !s_WriterGone)
        {
            s_WriterGone = true;
            DestroyImmediate(gameObject);
            Debug.Log("Net: gone while writing, script destroyed " + (this == null));
        }
        if (stream.isReading && m_GoWhenReading && !s_ReaderGone)
        {
            s_ReaderGone = true;
            DestroyImmediate(gameObject);
            Debug.Log("Net: gone while reading " + number + ", script destroyed " + (this == null));
        }
    }

    // Called from every frame's Update of the camera's DemoNet.
    public static void AfterFrame()
    {
        if (s_WriterGone && !s_WriterSeen)
        {
            s_WriterSeen = true;
            Debug.Log("Net: after writing, object found " + (GameObject.Find("Demo Gone Writer") != null) +
                      ", view found " + (NetworkView.Find(s_Writer) != null));
        }
        if (s_ReaderGone && !s_ReaderSeen)
        {
            s_ReaderSeen = true;
            Debug.Log("Net: after reading, object found " + (GameObject.Find("Demo Gone Reader") != null) +
                      ", view found " + (NetworkView.Find(s_Reader) != null));
        }
    }
}
