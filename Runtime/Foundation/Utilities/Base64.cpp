/*
 * Converts between bytes and base64 text by packing three bytes into a 24-bit number and reading
 * it as four 6-bit digits, or the reverse. Both directions treat a short last group separately.
 */
#include "Runtime/Foundation/Utilities/Base64.h"

namespace
{
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
}

std::string base64_encode(const unsigned char* bytes, size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 3 <= length because length - 3 would wrap around for inputs under three
    // bytes.
    for (; i + 3 <= length; i += 3)
    {
        unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = length - i;
    if (rest)
    {
        // The missing bytes count as zero bits. The single byte 'M' (77) gives digits 19 and 16,
        // so the output is "TQ==".
        unsigned v = unsigned(bytes[i]) << 16;
        if (rest == 2)
            v |= unsigned(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64_decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        int v = DecodeChar((unsigned char)text[i]);
        if (v < 0)
            break; // '=' and every other foreign character end the input
        group = (group << 6) | unsigned(v);
        if (++count == 4)
        {
            out += char((group >> 16) & 0xFF);
            out += char((group >> 8) & 0xFF);
            out += char(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // Two digits hold 12 bits, one byte plus 4 padding bits to shift out: "TQ" is 19 * 64 + 16 =
    // 1232, and 1232 >> 4 is 77. Three digits hold two bytes plus 2 padding bits.
    if (count == 2)
        out += char((group >> 4) & 0xFF);
    else if (count == 3)
    {
        out += char((group >> 10) & 0xFF);
        out += char((group >> 2) & 0xFF);
    }
    return out;
}
