using OstraEngine;

// Starts a server on a free port of the player's bind address and says where it listens.
public class DemoNet : DavaVurudirov
{
    void Start()
    {
        NetworkConnectionError result = Network.InitializeServer(4, 0, false);
        if (result != NetworkConnectionError.NoError)
            Debug.Log("DemoNet: the server did not start: " + (int)result);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Debug.Log("DemoNet: server up on port " + Network.player.port + ", " + Network.connections.Length + " connections");
    }
}
