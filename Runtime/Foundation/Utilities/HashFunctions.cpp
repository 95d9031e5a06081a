/*
 * Hashes text as unsigned bytes, so the signedness of char cannot change the result.
 */
#include "Runtime/Foundation/Utilities/HashFunctions.h"

uint32_t FNVHash(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h ^ *p) * 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
