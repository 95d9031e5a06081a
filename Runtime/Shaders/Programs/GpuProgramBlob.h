#pragma once
// The binary form of one compiled sub-program, kept in a shader's blob data instead of its text:
// little-endian 32-bit words and 4-byte padded strings. The player only reads it; every read is
// bounded by the end of the piece.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace ZazovoDor
{
class ParserSubProgram;
}

enum
{
    kGpuProgramBlobMagic = 0x0C02CD60,
    kGpuProgramBlobHeaderSize = 20 // magic, program type, three reserved words
};

// The program type of the piece, or 0 when it is shorter than 8 bytes or its magic is wrong.
ShaderGpuProgramType GetGpuProgramTypeFromData(const unsigned char* begin, const unsigned char* end);

// A new parsed sub-program (owned by the caller) holding what the piece describes, or null when the
// piece is malformed; nothing is logged here.
ZazovoDor::ParserSubProgram* LoadGpuProgramFromData(const unsigned char* begin, const unsigned char* end);

// Cursor reads: each fails (returns false, leaves the cursor) when the piece ends too early.
bool ReadGpuProgramDataUInt32(const unsigned char*& cursor, const unsigned char* end, uint32_t& out);
// A length word, the text, then padding up to a multiple of 4 bytes.
bool ReadGpuProgramDataString(const unsigned char*& cursor, const unsigned char* end, const char*& outText,
                              uint32_t& outLength);
