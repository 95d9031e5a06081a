using System;
using OstraEngine;

// One game, two roles chosen by the environment (OSTRA_TEST_NET_ROLE "server" or "client", the port in
// OSTRA_TEST_NET_PORT, the master server's in OSTRA_TEST_NET_MASTER_PORT): the server publishes itself
// on the master server, waits for a player and quits when it has left; the client finds the server in
// the master server's host list, connects, says who it is, disconnects and quits. Every event shows in
// a line of the log.
public class DemoMover : DavaVurudirov
{
    static DemoMover s_Owner;
    bool m_Server;

    void Start()
    {
        if (s_Owner != null)
            return;
        s_Owner = this;
        m_Server = Environment.GetEnvironmentVariable("OSTRA_TEST_NET_ROLE") == "server";
        int port = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_PORT") ?? "0");
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("OSTRA_TEST_NET_MASTER_PORT") ?? "0");
        if (m_Server)
            Debug.Log("Net: InitializeServer " + (int)Network.InitializeServer(4, port, false));
        else
            MasterServer.RequestHostList("OstraNetTest");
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
            Debug.Log("Net: Connect " + (int)Network.Connect("127.0.0.1", hosts[0].port));
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        if (s_Owner != this)
            return;
        Debug.Log("Net: OnServerInitialized " + player + ", server " + Network.isServer + ", port " + Network.player.port);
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
        Network.Disconnect();
        Application.Quit();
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
