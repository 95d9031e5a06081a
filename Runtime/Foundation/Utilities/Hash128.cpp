/*
 * Converts 128-bit hashes to and from text, high nibble of each byte first.
 */
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

namespace
{
const char kHex[] = "0123456789abcdef";

}

std::string Hash128ToString(const Hash128& hash)
{
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = kHex[hash.hashData.bytes[i] >> 4];
        text[i * 2 + 1] = kHex[hash.hashData.bytes[i] & 15];
    }
    return text;
}

std::string Hash128ToString(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    // Build the bytes explicitly little-endian so the text is the same on every host.
    const uint32_t words[4] = {w0, w1, w2, w3};
    // A w0 of 0x01020304 fills bytes 04 03 02 01, so the text starts with "04030201".
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (unsigned char)(words[i / 4] >> ((i % 4) * 8));
    return Hash128ToString(hash);
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    // Text beyond 32 characters is ignored, and so is an odd last digit: five characters fill two
    // bytes. The bytes not reached stay zero from the constructor.
    size_t count = length > 32 ? 16 : length / 2;
    for (size_t k = 0; k < count; ++k)
        hash.hashData.bytes[k] = (unsigned char)(HexDigitValue(text[2 * k]) * 16 + HexDigitValue(text[2 * k + 1]));
    return hash;
}

Hash128 StringToHash128(const std::string& text)
{
    return StringToHash128(text.c_str(), text.size());
}
