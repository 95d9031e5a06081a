#include "Runtime/Foundation/Utilities/StringUtilities.h"
#include "Runtime/Foundation/Memory/OstraStr.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cfloat>

namespace
{
inline int FoldByte(char c)
{
    return (unsigned char)ToLowerAscii(c);
}

const char kHexDigits[] = "0123456789abcdef";

std::string& CopyBuffer()
{
    static std::string buffer;
    return buffer;
}
// Built at load time like the other engine globals.
std::string& s_CopyBufferAtLoad = CopyBuffer();
} // namespace

// ---------------------------------------------------------------------------------------------
// Comparison

int StrCmp(const char* a, const char* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

int StrICmp(const char* a, const char* b)
{
    while (*a && FoldByte(*a) == FoldByte(*b))
    {
        ++a;
        ++b;
    }
    return FoldByte(*a) - FoldByte(*b);
}

int StrNICmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const int fa = FoldByte(a[i]);
        const int fb = FoldByte(b[i]);
        if (fa != fb || a[i] == 0)
            return fa - fb;
    }
    return 0;
}

bool BeginsWith(const char* s, const char* prefix)
{
    while (*prefix)
    {
        if (*s != *prefix)
            return false;
        ++s;
        ++prefix;
    }
    return true;
}

bool BeginsWithCaseInsensitive(const char* s, const char* prefix)
{
    while (*prefix)
    {
        if (*s == 0 || FoldByte(*s) != FoldByte(*prefix))
            return false;
        ++s;
        ++prefix;
    }
    return true;
}

bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    return sLength >= suffixLength && StrCmp(s + (sLength - suffixLength), suffix) == 0;
}

bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    return sLength >= suffixLength && StrICmp(s + (sLength - suffixLength), suffix) == 0;
}

bool EndsWith(const std::string& s, const char* suffix)
{
    return EndsWith(s.c_str(), s.size(), suffix, std::strlen(suffix));
}

bool EndsWithCaseInsensitive(const std::string& s, const char* suffix)
{
    return EndsWithCaseInsensitive(s.c_str(), s.size(), suffix, std::strlen(suffix));
}

bool IsStringNumber(const char* s)
{
    if (!s)
        return false;
    bool digit = false;
    int separators = 0;
    for (const char* p = s; *p; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' || c == ',')
        {
            if (++separators > 1)
                return false;
        }
        else if ((c == '+' || c == '-') && p == s)
            continue;
        else
            return false;
    }
    return digit;
}

bool IsStringNumber(const std::string& s)
{
    return IsStringNumber(s.c_str());
}

// ---------------------------------------------------------------------------------------------
// Numbers

int StringToInt(const char* s)
{
    // The engine's target has a 32-bit long; saturate the same way on 64-bit hosts.
    const long value = std::strtol(s, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

uint64_t StringToUInt64(const char* s)
{
    return (uint64_t)std::strtoull(s, nullptr, 10);
}

std::string IntToString(int value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

std::string UnsignedIntToString(unsigned int value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%u", value);
    return buffer;
}

std::string Int64ToString(int64_t value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%lli", (long long)value);
    return buffer;
}

std::string UnsignedInt64ToString(uint64_t value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%llu", (unsigned long long)value);
    return buffer;
}

std::string DoubleToString(double value)
{
    char buffer[255];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

std::string FloatToString(float value, const char* format)
{
    if (std::isnan(value))
        return "NaN";
    if (value < -FLT_MAX)
        return "-Infinity";
    if (value > FLT_MAX)
        return "Infinity";
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, (double)value);
    return buffer;
}

float SimpleStringToFloat(const char* s, int* consumed)
{
    const char* p = s;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p - '0') * weight;
            weight *= 0.1;
            ++p;
        }
    }
    if (negative)
        value = -value;
    if (consumed)
        *consumed = (int)(p - s);
    return (float)value;
}

std::string SHA1ToString(const unsigned char* bytes)
{
    return BytesToHexString(bytes, 20);
}

std::string MD5ToString(const unsigned char* bytes)
{
    return BytesToHexString(bytes, 16);
}

void HexStringToBytes(const char* text, size_t count, void* out)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // A short text ends the read at its terminator; the bytes it does not cover become 0.
    bool ended = false;
    for (size_t i = 0; i < count; ++i)
    {
        int high = 0, low = 0;
        if (!ended && text[2 * i] != 0)
        {
            high = HexDigitValue(text[2 * i]);
            if (text[2 * i + 1] != 0)
                low = HexDigitValue(text[2 * i + 1]);
            else
                ended = true;
        }
        else
            ended = true;
        bytes[i] = (uint8_t)((high << 4) | low);
    }
}

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 15];
    }
}

std::string BytesToHexString(const void* bytes, size_t count)
{
    std::string result(count * 2, '\0');
    if (count)
        BytesToHexString(bytes, count, &result[0]);
    return result;
}

std::string FormatBytes(int64_t count)
{
    const double kInverseKilo = 1.0 / 1024.0;
    if (count < 0)
        return "Unknown";
    if (count < 512)
        return Format("%lld B", (long long)count);
    if (count <= 524287)
        return Format("%01.1f KB", (double)count * kInverseKilo);
    if ((count >> 10) <= 524287)
        return Format("%01.1f MB", (double)(count >> 10) * kInverseKilo);
    return Format("%01.2f GB", (double)(count >> 20) * kInverseKilo);
}

// ---------------------------------------------------------------------------------------------
// Formatting

int VFormatBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format, args);
}

int VFormatLength(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length < 0 ? -1 : length;
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[10240];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    return std::string(buffer);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string FormatOrdered(const char* format, ...)
{
    const int kMaxArguments = 10;
    const char* arguments[kMaxArguments];
    int argumentCount = 0;

    va_list args;
    va_start(args, format);
    while (argumentCount < kMaxArguments)
    {
        const char* argument = va_arg(args, const char*);
        if (!argument)
            break;
        arguments[argumentCount++] = argument;
    }
    va_end(args);

    if (argumentCount == 0)
        return format;

    size_t capacity = std::strlen(format) + 1;
    for (int i = 0; i < argumentCount; ++i)
        capacity += std::strlen(arguments[i]);
    std::string out;
    out.reserve(capacity);

    const char* p = format;
    while (*p)
    {
        if (p[0] == '{' && p[1] == '{')
        {
            out += '{';
            p += 2;
        }
        else if (p[0] == '}' && p[1] == '}')
        {
            out += '}';
            p += 2;
        }
        else if (p[0] == '{')
        {
            const char digit = p[1];
            if (digit >= '0' && digit <= '9' && digit - '0' < argumentCount)
                out += arguments[digit - '0'];
            const char* close = std::strchr(p + 1, '}');
            if (!close)
                break;
            p = close + 1;
        }
        else
        {
            out += *p;
            ++p;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Building and editing

std::string Append(const char* a, const char* b)
{
    const size_t la = std::strlen(a), lb = std::strlen(b);
    std::string result;
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

std::string Append(const char* a, const std::string& b)
{
    const size_t la = std::strlen(a);
    std::string result;
    result.reserve(la + b.size());
    result.append(a, la);
    result.append(b);
    return result;
}

std::string Append(const std::string& a, const char* b)
{
    const size_t lb = std::strlen(b);
    std::string result;
    result.reserve(a.size() + lb);
    result.append(a);
    result.append(b, lb);
    return result;
}

std::string ConcatWithSeparator(const std::string& a, const char* separator, const std::string& b)
{
    std::string result = a;
    if (!a.empty() && !b.empty())
        result += separator;
    result += b;
    return result;
}

std::string Trim(const std::string& s, const std::string& characters)
{
    const size_t first = s.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(characters);
    return s.substr(first, last - first + 1);
}

std::string TrimChars(const std::string& s, const char* characters)
{
    return Trim(s, characters);
}

namespace
{
template<typename FindNext>
void SplitWith(const std::string& s, std::vector<std::string>& out, int maximum, FindNext findNext)
{
    int allowance = maximum;
    size_t position = 0;
    while (allowance != 1)
    {
        const size_t separator = findNext(position);
        if (separator == std::string::npos)
            break;
        if (separator > position)
        {
            out.push_back(s.substr(position, separator - position));
            --allowance;
        }
        position = separator + 1;
    }
    if (position < s.size())
        out.push_back(s.substr(position));
}
} // namespace

void Split(const std::string& s, char separator, std::vector<std::string>& out, int maximum)
{
    SplitWith(s, out, maximum, [&](size_t from) { return s.find(separator, from); });
}

void Split(const std::string& s, const char* separators, std::vector<std::string>& out, int maximum)
{
    SplitWith(s, out, maximum, [&](size_t from) { return s.find_first_of(separators, from); });
}

namespace
{
template<typename String>
void ReplaceString(String& s, const String& find, const String& replacement, size_t start)
{
    if (find.empty() || start >= s.size())
        return;
    if (find.size() == 1 && replacement.size() == 1)
    {
        const char from = find[0], to = replacement[0];
        for (size_t i = start; i < s.size(); ++i)
            if (s[i] == from)
                s[i] = to;
        return;
    }
    String result(s.data(), start);
    size_t position = start;
    for (;;)
    {
        const size_t found = s.find(find, position);
        if (found == String::npos)
            break;
        result.append(s.data() + position, found - position);
        result.append(replacement.data(), replacement.size());
        position = found + find.size();
    }
    result.append(s.data() + position, s.size() - position);
    s = result;
}
} // namespace

void replace_string(std::string& s, const std::string& find, const std::string& replacement, size_t start)
{
    ReplaceString(s, find, replacement, start);
}

void replace_string(OstraStr& s, const OstraStr& find, const OstraStr& replacement, size_t start)
{
    ReplaceString(s, find, replacement, start);
}

void EncodeStringWithNewlines(std::string& s)
{
    if (s.find_first_of("\r\n\\") == std::string::npos)
        return;
    std::string result;
    result.reserve(s.size() + 8);
    for (char c : s)
    {
        if (c == '\r')
            result += "\\r";
        else if (c == '\n')
            result += "\\n";
        else if (c == '\\')
            result += "\\\\";
        else
            result += c;
    }
    s.swap(result);
}

void DecodeStringWithNewlines(std::string& s)
{
    if (s.find('\\') == std::string::npos)
        return;
    std::string result;
    result.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char c = s[i];
        if (c != '\\' || i + 1 == s.size())
        {
            result += c;
            continue;
        }
        const char next = s[++i];
        if (next == 'n')
            result += '\n';
        else if (next == 'r')
            result += '\r';
        else
            result += next; // covers the escaped backslash too
    }
    s.swap(result);
}

void XORCrypt(const uint8_t* key, size_t keyLength, const uint8_t* input, size_t length, uint8_t* output)
{
    for (size_t i = 0; i < length; ++i)
    {
        // An empty key mixes with 0 instead of dividing by zero.
        const uint8_t keyByte = keyLength ? key[i % keyLength] : 0;
        output[i] = (uint8_t)((uint8_t)(keyByte + i) ^ input[i]);
    }
}

void XOREncryptToHexString(const std::string& key, const std::string& text, std::string& out)
{
    std::vector<uint8_t> mixed(text.size());
    if (!text.empty())
        XORCrypt((const uint8_t*)key.data(), key.size(), (const uint8_t*)text.data(), text.size(), mixed.data());
    out = BytesToHexString(mixed.data(), mixed.size());
}

void XORDecryptFromHexString(const std::string& key, const std::string& hexText, std::string& out)
{
    const size_t count = hexText.size() / 2;
    std::vector<uint8_t> bytes(count);
    if (count)
        HexStringToBytes(hexText.c_str(), count, bytes.data());
    out.assign(count, '\0');
    if (count)
        XORCrypt((const uint8_t*)key.data(), key.size(), bytes.data(), count, (uint8_t*)&out[0]);
}

std::string GetCopyBuffer()
{
    return CopyBuffer();
}

void SetCopyBuffer(const std::string& text)
{
    CopyBuffer() = text;
}

int ParseHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int HexDigitValue(char c)
{
    int value = ParseHexDigit(c);
    return value < 0 ? 0 : value;
}
