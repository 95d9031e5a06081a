#pragma once
// The text conventions of the cache's "__info" files: lines ended by '\n' (empty ones ignored) and
// decimal numbers.
#include <stdint.h>

#include <string>
#include <vector>

// The non-empty lines of text, in order.
void SplitCacheTextLines(const std::string& text, std::vector<std::string>& lines);

// A leading sign and decimal digits; anything else ends the number and no digits give 0. The value
// is taken modulo 2^64, so the unsigned text of a sign-extended 32-bit time reads back exactly.
int64_t ParseCacheNumber(const std::string& line);

// The low 32 bits as a signed value.
inline int32_t TruncateCacheNumber(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}
