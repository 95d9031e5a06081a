#pragma once
// The demo's legacy network layer: a NetworkManager (log level 1) and a MasterServerInterface in
// "globalgamemanagers", and the DemoNet script on "Demo Camera", which starts a server on a free port
// and reports it.
void AddDemoNetworkWriters();
