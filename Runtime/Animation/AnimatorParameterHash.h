#pragma once
// The 32-bit ID a parameter, state or layer name is looked up by: the CRC-32 of the name's UTF-8
// bytes, computed straight from a script string's UTF-16 units.
#include <stddef.h>
#include <stdint.h>

// ASCII text is hashed unit by unit; anything else goes through UTF-8 first, so both give the
// hash of the same UTF-8 bytes.
uint32_t CRC32OfUTF16Name(const uint16_t* units, size_t count);
