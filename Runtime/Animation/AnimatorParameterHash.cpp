#include "Runtime/Animation/AnimatorParameterHash.h"

#include <string>

#include "Runtime/Foundation/Utilities/CRC32.h"
#include "Runtime/Foundation/Utilities/UTF8.h"

uint32_t CRC32OfUTF16Name(const uint16_t* units, size_t count)
{
    uint32_t crc = CRCBegin();
    size_t i = 0;
    // Names are short and nearly always ASCII: hash the bytes in small runs without converting.
    uint8_t run[64];
    while (i < count && units[i] < 128)
    {
        size_t n = 0;
        while (n < sizeof(run) && i < count && units[i] < 128)
            run[n++] = (uint8_t)units[i++];
        crc = CRCFeed(crc, run, n);
    }
    if (i == count)
        return CRCDone(crc);
    std::string text;
    ConvertUTF16toUTF8(units, count, text);
    return CRCDone(CRCFeed(CRCBegin(), text.data(), text.size()));
}
