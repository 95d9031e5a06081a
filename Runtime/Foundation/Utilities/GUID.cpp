/*
 * Creates GUIDs and converts them to and from their 32-digit text. Writing and parsing share one
 * digit order, least significant nibble of each word first, so a GUID survives the round trip.
 * Parsing goes through a lookup table and answers bad input with the zero GUID, while Init fills
 * the words from the system's random device mixed with rand().
 */
#include "Runtime/Foundation/Utilities/GUID.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

const char kHexToLiteral[17] = "0123456789abcdef";

void GUIDToString(const OstraGUID& guid, char* buffer)
{
    // A word of 0x1234ABCD is written as "dcba4321".
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            buffer[i * 8 + j] = kHexToLiteral[(guid.data[i] >> (j * 4)) & 15];
}

std::string GUIDToString(const OstraGUID& guid)
{
    char buffer[32];
    GUIDToString(guid, buffer);
    return std::string(buffer, 32);
}

std::string GUIDToStringWithHyphens(const OstraGUID& guid)
{
    std::string t = GUIDToString(guid);
    return t.substr(0, 8) + "-" + t.substr(8, 4) + "-" + t.substr(12, 4) + "-" + t.substr(16, 4) + "-" +
           t.substr(20, 12);
}

namespace
{
struct HexTable
{
    // Indexed by the character's byte value; -1 marks characters that are no hexadecimal digit.
    signed char value[256];
    HexTable()
    {
        memset(value, -1, sizeof(value));
        for (int c = '0'; c <= '9'; ++c)
            value[c] = (signed char)(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = (signed char)(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = (signed char)(c - 'A' + 10);
    }
};

const HexTable& GetHexTable()
{
    static const HexTable table; // built on first use
    return table;
}
}

OstraGUID StringToGUID(const char* text, size_t length)
{
    // The hyphenated form has 36 characters and is therefore rejected too.
    if (length != 32)
        return OstraGUID();
    const HexTable& table = GetHexTable();
    OstraGUID guid;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t word = 0;
        for (int j = 0; j < 8; ++j)
        {
            // Without the unsigned cast, a byte above 127 could become a negative index where char
            // is signed.
            int v = table.value[(unsigned char)text[i * 8 + j]];
            if (v < 0)
                return OstraGUID();
            word |= uint32_t(v) << (j * 4);
        }
        guid.data[i] = word;
    }
    return guid;
}

OstraGUID StringToGUID(const std::string& text)
{
    return StringToGUID(text.data(), text.size());
}

// Orders by text, which differs from operator<. A first word of 0x10 is written "01000000" and
// sorts before 0x02, written "20000000", although it is the larger number.
bool CompareGUIDStringLess(const OstraGUID& a, const OstraGUID& b)
{
    char ta[32], tb[32];
    GUIDToString(a, ta);
    GUIDToString(b, tb);
    return memcmp(ta, tb, 32) < 0;
}

void OstraGUID::Init()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    int fd = open("/dev/urandom", O_RDONLY);
    if (fd < 0)
        fd = open("/dev/random", O_RDONLY | O_NONBLOCK);

    srand(unsigned(tv.tv_sec ^ tv.tv_usec ^ getuid() ^ (unsigned(getpid()) << 16)));
    gettimeofday(&tv, nullptr);
    for (int i = int((tv.tv_sec ^ tv.tv_usec) & 31); i > 0; --i)
        rand();

    unsigned char bytes[16] = {0};
    if (fd >= 0)
    {
        size_t have = 0;
        int emptyReads = 0;
        while (have < sizeof(bytes))
        {
            ssize_t n = read(fd, bytes + have, sizeof(bytes) - have);
            if (n <= 0)
            {
                // A failed or empty read is retried, since the non-blocking fallback device may
                // have nothing ready. The count restarts after a successful read, and 18 empty
                // reads in a row end the loop with the remaining bytes still zero.
                if (++emptyReads >= 18)
                    break;
                continue;
            }
            emptyReads = 0;
            have += size_t(n);
        }
        close(fd);
    }

    // The C library's generator is mixed in so a missing device still gives distinct values.
    for (int i = 0; i < 16; ++i)
        bytes[i] ^= (unsigned char)((rand() >> 7) & 0xFF);

    // Sets the version and variant bits, after the mixing so that it cannot disturb them. As the
    // text puts low nibbles first, the version digit 4 stands at index 13, not 12.
    bytes[6] = (unsigned char)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);

    for (int i = 0; i < 4; ++i)
        data[i] = uint32_t(bytes[i * 4]) | (uint32_t(bytes[i * 4 + 1]) << 8) | (uint32_t(bytes[i * 4 + 2]) << 16) |
                  (uint32_t(bytes[i * 4 + 3]) << 24);
}
