#include "Runtime/Foundation/Utilities/Memset32.h"

#include <cstring>

void memset32(void* target, uint32_t pattern, uint64_t byteCount)
{
    unsigned char* p = static_cast<unsigned char*>(target);
    unsigned char bytes[4];
    memcpy(bytes, &pattern, 4);
    uint64_t words = byteCount / 4;
    for (uint64_t i = 0; i < words; ++i, p += 4)
        memcpy(p, bytes, 4);
    for (uint64_t i = 0; i < (byteCount & 3); ++i)
        p[i] = bytes[i];
}
