#pragma once
// The DemoONet script on "Demo Camera": two transport hosts on 127.0.0.1 that connect and pass one
// message, after which the script shuts the library down.
void AddDemoONetWriters();
