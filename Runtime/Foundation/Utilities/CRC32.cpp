#include "Runtime/Foundation/Utilities/CRC32.h"

#include <cstring>

namespace
{
// Table 0 is the classic byte table; tables 1 to 7 let the bulk loop consume eight bytes per
// step (slicing-by-8). The result is the same as feeding the bytes one at a time.
struct CRC32Tables
{
    uint32_t t[8][256];

    CRC32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
                t[s][i] = t[0][t[s - 1][i] & 0xFF] ^ (t[s - 1][i] >> 8);
    }
};

const CRC32Tables& Tables()
{
    static const CRC32Tables tables;
    return tables;
}

inline uint32_t ReadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
}

const uint32_t* GetCRC32Table()
{
    return Tables().t[0];
}

uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t length)
{
    const CRC32Tables& tb = Tables();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (length >= 8)
    {
        uint32_t a = ReadLE32(p) ^ crc;
        uint32_t b = ReadLE32(p + 4);
        crc = tb.t[7][a & 0xFF] ^ tb.t[6][(a >> 8) & 0xFF] ^ tb.t[5][(a >> 16) & 0xFF] ^ tb.t[4][a >> 24] ^
              tb.t[3][b & 0xFF] ^ tb.t[2][(b >> 8) & 0xFF] ^ tb.t[1][(b >> 16) & 0xFF] ^ tb.t[0][b >> 24];
        p += 8;
        length -= 8;
    }
    while (length--)
        crc = tb.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}
