using OstraEngine;

namespace Game.Net
{
    // A remote call of four values for measuring: the receiver counts what arrives, the sender
    // calls through its view; the same method is also called directly by the engine.
    public class RPCReceiver : DavaVurudirov
    {
        public static int received;
        public static string lastLabel;

        [RPC]
        public void Hit(int power, float speed, string label, Vector3 place)
        {
            received += power + label.Length;
            lastLabel = label;
        }

        public static int Received() { return received; }
        public static string LastLabel() { return lastLabel; }

        // The values as given (boxed by the caller), sent to every player and called here at once.
        public static void SendHitOf(NetworkView view, object power, object speed, string label)
        {
            view.RPC("Hit", RPCMode.All, power, speed, label, new Vector3(1.0f, 2.0f, 3.0f));
        }

        public static void SendHits(NetworkView view, int count)
        {
            Vector3 place = new Vector3(1.0f, 2.0f, 3.0f);
            for (int i = 0; i < count; ++i)
                view.RPC("Hit", RPCMode.Server, 1, 0.5f, "hello", place);
        }

        // The network class's settings and queries on the running server, in one line; it ends by
        // restarting the server through the overload without NAT.
        public static string Rows()
        {
            string line = Network.isServer + " " + Network.isClient + " " + Network.peerType + " " +
                          Network.connections.Length + " " + Network.player + " " + Network.player.port + " " +
                          Network.player.guid;
            Network.minimumAllocatableViewIDs = 200;
            Network.natFacilitatorIP = "10.1.2.3";
            Network.logLevel = NetworkLogLevel.Off;
            line += " " + Network.minimumAllocatableViewIDs + " " + Network.natFacilitatorIP + " " + Network.logLevel +
                    " " + (Network.time > 0) + " " + MasterServer.PollHostList().Length;
            line += " " + Network.Connect(new string[0], 1) + " " + Network.isServer;
            Network.useNat = true;
            line += " " + Network.InitializeServer(2, 0) + " " + Network.useNat + " " + Network.isServer;
            return line;
        }

        // Sent to every player and called here at once.
        public static void SendHitToAll(NetworkView view)
        {
            view.RPC("Hit", RPCMode.All, 1, 0.5f, "hello", new Vector3(1.0f, 2.0f, 3.0f));
        }
    }
}
