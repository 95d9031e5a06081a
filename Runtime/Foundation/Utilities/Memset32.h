#pragma once
#include <cstdint>

// Fills byteCount bytes with the 32-bit pattern repeated in memory order; a tail of 1 to 3 bytes
// takes the pattern's first bytes.
void memset32(void* target, uint32_t pattern, uint64_t byteCount);
