#pragma once
// The legacy network layer's view of its own machine: interface addresses, the address that reaches
// the internet, whether any of them is public, host name look-ups and the Internet checksum.
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "Platform/RakNet/RakNetTypes.h"

const int kMaxInterfaceAddresses = 10;
typedef char InterfaceAddressList[kMaxInterfaceAddresses][16];

// The platform needs no network start-up: true, and nothing to clean up.
bool NetworkInitialize();
void NetworkCleanup();

// The machine's up IPv4 interface addresses but loopback, at most ten; the count.
int GetIPs(InterfaceAddressList list);
// The address of the interface that routes to the probe address (no packet is sent), or the first of
// GetIPs when there is no route, or "0.0.0.0".
std::string GetLocalIP();
std::string GetHostName();
// The public address whose route GetLocalIP asks for.
void SetLocalIPProbeAddress(const std::string& dottedAddress);
std::string GetLocalIPProbeAddress();

std::string InAddrToIP(const sockaddr_in* address);

// The IPv4 address in network byte order: true when it is public (outside 10/8, 169.254/16,
// 172.16/12, 192.168/16 and 127.0.0.1, the ranges' first and last addresses counting as public).
bool CompareToPrivateRange(uint32_t networkOrderAddress);
bool CheckForPublicAddress();
// Over a given list of dotted addresses, as GetIPs fills it.
bool CheckForPublicAddress(const InterfaceAddressList list, int count);

// The host's dotted IPv4 text, or null; the text lives until the calling thread's next look-up.
const char* DNSLookup(const char* host);
// Keeps an address that is set; otherwise looks the host up, and on failure logs the error message
// and leaves the address unset. The third text has no effect.
void ResolveAddress(SystemAddress& address, const char* host, const char* unused, const char* errorMessage);

// The RFC 1071 checksum of length bytes read as 16-bit words; an odd last byte is added unchanged.
uint16_t makeChecksum(const uint16_t* words, int length);
