#pragma once
// CRC-32 of the reflected polynomial 0xEDB88320 (the checksum of zlib and PNG).
// CRCDone(CRCFeed(CRCBegin(), bytes, n)) is the standard CRC-32 of the bytes.
#include <cstddef>
#include <cstdint>

inline uint32_t CRCBegin() { return 0xFFFFFFFFu; }
uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t length);
inline uint32_t CRCDone(uint32_t crc) { return ~crc; }

// The 256-entry table of the polynomial; entry i is the CRC step of byte i.
const uint32_t* GetCRC32Table();
