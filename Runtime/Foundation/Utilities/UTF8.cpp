#include "Runtime/Foundation/Utilities/UTF8.h"

namespace
{
const uint32_t kReplacementChar = 0xFFFD;
const uint32_t kSurHighStart = 0xD800, kSurHighEnd = 0xDBFF;
const uint32_t kSurLowStart = 0xDC00, kSurLowEnd = 0xDFFF;

inline int TrailingBytes(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

const uint32_t kOffsets[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL};
const uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Decodes one sequence that the caller has checked; returns the raw value.
inline uint32_t Accumulate(const uint8_t*& source, int extra)
{
    uint32_t ch = 0;
    for (int i = 0; i <= extra; ++i)
    {
        if (i)
            ch <<= 6;
        ch += *source++;
    }
    return ch - kOffsets[extra];
}

// Writes ch as 'count' bytes, last byte first.
inline void WriteUTF8(uint8_t* target, uint32_t ch, int count)
{
    for (int i = count - 1; i > 0; --i)
    {
        target[i] = uint8_t((ch | 0x80) & 0xBF);
        ch >>= 6;
    }
    target[0] = uint8_t(ch | kFirstByteMark[count]);
}
}

bool IsLegalUTF8Sequence(const uint8_t* source, int length)
{
    if (length < 1 || length > 4)
        return false;
    uint8_t a;
    const uint8_t* srcptr = source + length;
    switch (length)
    {
        case 4:
            if ((a = *--srcptr) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 3:
            if ((a = *--srcptr) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 2:
            if ((a = *--srcptr) > 0xBF)
                return false;
            switch (*source)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: if (a < 0x80) return false;
            }
            // fall through
        case 1:
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    return *source <= 0xF4;
}

ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t*, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        if (*source < 0x80)
        {
            // ASCII needs neither the legal-sequence test nor accumulation.
            *target++ = *source++;
            continue;
        }
        int extra = TrailingBytes(*source);
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8Sequence(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        const uint8_t* lead = source;
        uint32_t ch = Accumulate(source, extra);
        if (ch <= 0xFFFF && !(ch >= kSurHighStart && ch <= kSurLowEnd))
            *target++ = uint16_t(ch);
        else if (ch >= 0x10000 && ch <= 0x10FFFF)
            *target++ = uint16_t(kReplacementChar); // never a surrogate pair
        else if (flags == strictConversion)
        {
            source = lead;
            result = sourceIllegal;
            break;
        }
        else
            *target++ = uint16_t(kReplacementChar);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart,
                                    uint32_t*, ConversionFlags)
{
    ConversionResult result = conversionOK;
    const uint8_t* source = *sourceStart;
    uint32_t* target = *targetStart;
    while (source < sourceEnd)
    {
        int extra = TrailingBytes(*source);
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8Sequence(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        *target++ = Accumulate(source, extra) & 0xFFFF;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const uint16_t* first = source;
        uint32_t ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd)
        {
            if (source < sourceEnd)
            {
                uint32_t ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd)
                {
                    ch = ((ch - kSurHighStart) << 10) + (ch2 - kSurLowStart) + 0x10000;
                    ++source;
                }
                else if (flags == strictConversion)
                {
                    source = first;
                    result = sourceIllegal;
                    break;
                }
            }
            // A high surrogate as the last unit is written as its own value.
        }
        else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd)
        {
            source = first;
            result = sourceIllegal;
            break;
        }

        int count = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < count)
        {
            source = first;
            result = targetExhausted;
            break;
        }
        WriteUTF8(target, ch, count);
        target += count;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF32toUTF8(const uint32_t** sourceStart, const uint32_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags)
{
    ConversionResult result = conversionOK;
    const uint32_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        uint32_t ch = *source;
        int count;
        if (ch < 0x80)
            count = 1;
        else if (ch < 0x800)
            count = 2;
        else if (ch < 0x10000)
            count = 3;
        else if (ch <= 0x1FFFFF)
            count = 4;
        else
        {
            ch = kReplacementChar;
            count = 3;
        }
        if (targetEnd - target < count)
        {
            result = targetExhausted;
            break;
        }
        WriteUTF8(target, ch, count);
        target += count;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool IsStringValidUTF8(const char* bytes, size_t length)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        uint8_t lead = p[i];
        size_t count;
        uint32_t minimum;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        else if (lead >= 0xC0 && lead <= 0xDF)
        {
            count = 2;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            count = 3;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF7)
        {
            count = 4;
            minimum = 0x10000;
        }
        else
            return false;
        if (count > length - i)
            return false;
        uint32_t value = lead & (0xFF >> (count + 1));
        for (size_t k = 1; k < count; ++k)
        {
            uint8_t c = p[i + k];
            if (c < 0x80 || c > 0xBF)
                return false;
            value = (value << 6) | (c & 0x3F);
        }
        if (value < minimum)
            return false;
        i += count;
    }
    return true;
}

bool ConvertUTF8toUTF16(const char* bytes, size_t length, uint16_t* units, size_t& written)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* target = units;
    ConversionResult r = ConvertUTF8toUTF16(&source, source + length, &target, units + length, lenientConversion);
    if (r == sourceIllegal)
    {
        written = 0;
        return false;
    }
    written = size_t(target - units);
    return true;
}

bool ConvertUTF8toUTF16(const char* bytes, size_t length, dynamic_array<uint16_t>& units)
{
    units.resize_uninitialized(length);
    size_t written = 0;
    bool ok = ConvertUTF8toUTF16(bytes, length, units.data(), written);
    units.resize_uninitialized(written);
    return ok;
}

bool ConvertUTF8toUTF16(const std::string& text, dynamic_array<uint16_t>& units)
{
    return ConvertUTF8toUTF16(text.data(), text.size(), units);
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t length, char* bytes, size_t& written)
{
    const uint16_t* source = units;
    uint8_t* target = reinterpret_cast<uint8_t*>(bytes);
    ConversionResult r = ConvertUTF16toUTF8(&source, units + length, &target, target + length * 4, lenientConversion);
    if (r == sourceIllegal)
    {
        written = 0;
        return false;
    }
    written = size_t(target - reinterpret_cast<uint8_t*>(bytes));
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* units, size_t length, std::string& text)
{
    text.resize(length * 4);
    size_t written = 0;
    bool ok = ConvertUTF16toUTF8(units, length, &text[0], written);
    text.resize(written);
    return ok;
}

bool ConvertUTF16toUTF8(const dynamic_array<uint16_t>& units, std::string& text)
{
    return ConvertUTF16toUTF8(units.data(), units.size(), text);
}

bool ConvertUTF8toUTF32(const char* bytes, size_t length, uint32_t* values, size_t& written)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes);
    uint32_t* target = values;
    ConversionResult r = ConvertUTF8toUTF32(&source, source + length, &target, values + length, lenientConversion);
    if (r == sourceIllegal)
    {
        written = 0;
        return false;
    }
    written = size_t(target - values);
    return true;
}

bool ConvertUTF8toUTF32(const std::string& text, dynamic_array<uint32_t>& values)
{
    values.resize_uninitialized(text.size());
    size_t written = 0;
    bool ok = ConvertUTF8toUTF32(text.data(), text.size(), values.data(), written);
    values.resize_uninitialized(written);
    return ok;
}

bool ConvertUTF32toUTF8(const uint32_t* values, size_t length, char* bytes, size_t& written)
{
    const uint32_t* source = values;
    uint8_t* target = reinterpret_cast<uint8_t*>(bytes);
    ConvertUTF32toUTF8(&source, values + length, &target, target + length * 4, lenientConversion);
    written = size_t(target - reinterpret_cast<uint8_t*>(bytes));
    return true;
}

bool ConvertUTF32toUTF8(const dynamic_array<uint32_t>& values, std::string& text)
{
    text.resize(values.size() * 4);
    size_t written = 0;
    bool ok = ConvertUTF32toUTF8(values.data(), values.size(), &text[0], written);
    text.resize(written);
    return ok;
}
