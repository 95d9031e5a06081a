#pragma once
// Conversion between UTF-8, UTF-16 and UTF-32 after the Unicode consortium's reference rules,
// with the engine's own differences: UTF-8 to UTF-16 never produces surrogate pairs (characters
// above U+FFFF become U+FFFD), and UTF-8 to UTF-32 keeps only the low 16 bits of a character.
// Callers rely on both.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Memory/dynamic_array.h"

enum ConversionResult
{
    conversionOK = 0,
    sourceExhausted = 1, // the last sequence is incomplete
    targetExhausted = 2,
    sourceIllegal = 3
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1
};

// Core converters: both cursors end just after what was converted.
// The UTF-8 decoders do not look at targetEnd: give them one unit per source byte.
ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint32_t** targetStart,
                                    uint32_t* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const uint32_t** sourceStart, const uint32_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags flags);

bool IsLegalUTF8Sequence(const uint8_t* source, int length);
// Structural check only: surrogates and values up to 0x1FFFFF pass, overlong forms do not.
bool IsStringValidUTF8(const char* bytes, size_t length);
inline bool IsStringValidUTF8(const std::string& text) { return IsStringValidUTF8(text.data(), text.size()); }

// Convenience forms (lenient). False with written = 0 for an illegal source; an incomplete last
// sequence is dropped and still counts as success.
bool ConvertUTF8toUTF16(const char* bytes, size_t length, uint16_t* units, size_t& written);
bool ConvertUTF8toUTF16(const char* bytes, size_t length, dynamic_array<uint16_t>& units);
bool ConvertUTF8toUTF16(const std::string& text, dynamic_array<uint16_t>& units);
// units needs room for 4 bytes per unit in bytes.
bool ConvertUTF16toUTF8(const uint16_t* units, size_t length, char* bytes, size_t& written);
bool ConvertUTF16toUTF8(const uint16_t* units, size_t length, std::string& text);
bool ConvertUTF16toUTF8(const dynamic_array<uint16_t>& units, std::string& text);
bool ConvertUTF8toUTF32(const char* bytes, size_t length, uint32_t* values, size_t& written);
bool ConvertUTF8toUTF32(const std::string& text, dynamic_array<uint32_t>& values);
bool ConvertUTF32toUTF8(const uint32_t* values, size_t length, char* bytes, size_t& written);
bool ConvertUTF32toUTF8(const dynamic_array<uint32_t>& values, std::string& text);
