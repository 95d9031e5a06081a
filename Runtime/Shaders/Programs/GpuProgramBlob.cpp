/*
 * Turns one binary piece of a shader's blob into a ParserSubProgram, using bounded cursor reads.
 * LoadGpuProgramFromData checks the header and passes the rest to ReadBody, which fills the record
 * in stored order: keywords, code, vertex channels, value parameters, resources. The reads advance
 * a shared cursor, so a field is found only by consuming the ones before it. A read that would
 * pass the end makes the whole load return null.
 */
#include "Runtime/Shaders/Programs/GpuProgramBlob.h"

#include <memory>
#include <string>

#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Shaders/Parser/ParserRecords.h"

namespace
{
enum ResourceKind
{
    kResourceTexture = 0,
    kResourceConstantBufferBinding = 1,
    kResourceBuffer = 2
};

// Compares before subtracting, so a cursor past the end gives 0 and not a huge size.
size_t Remaining(const unsigned char* cursor, const unsigned char* end)
{
    return cursor < end ? (size_t)(end - cursor) : 0;
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 01 02 00 00 gives
// 0x201.
uint32_t ReadLittleEndian32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Reads a string as std::string.
bool ReadString(const unsigned char*& cursor, const unsigned char* end, std::string& out)
{
    const char* text = nullptr;
    uint32_t length = 0;
    if (!ReadGpuProgramDataString(cursor, end, text, length))
        return false;
    out.assign(text, length);
    return true;
}

bool ReadValueParameter(const unsigned char*& cursor, const unsigned char* end, ZazovoDor::ParserSubProgram& record)
{
    std::string name;
    uint32_t type, rows, columns, isMatrix, arraySize, index;
    if (!ReadString(cursor, end, name) || !ReadGpuProgramDataUInt32(cursor, end, type) ||
        !ReadGpuProgramDataUInt32(cursor, end, rows) || !ReadGpuProgramDataUInt32(cursor, end, columns) ||
        !ReadGpuProgramDataUInt32(cursor, end, isMatrix) || !ReadGpuProgramDataUInt32(cursor, end, arraySize) ||
        !ReadGpuProgramDataUInt32(cursor, end, index))
        return false;
    // One dimension is handed on: columns for a vector, rows for a matrix. The other is read just
    // to keep the cursor in step.
    if (isMatrix == 0)
        record.AddVectorParam(name.c_str(), (int)index, (int)arraySize, (ShaderParamType)type, (int)columns);
    else
        record.AddMatrixParam(name.c_str(), (int)index, (int)arraySize, (ShaderParamType)type, (int)rows);
    return true;
}

// All kinds share one layout, a name and three words, so an unhandled kind is skipped without
// losing the position.
bool ReadResource(const unsigned char*& cursor, const unsigned char* end, ZazovoDor::ParserSubProgram& record)
{
    std::string name;
    uint32_t kind, index, packed;
    if (!ReadString(cursor, end, name) || !ReadGpuProgramDataUInt32(cursor, end, kind) ||
        !ReadGpuProgramDataUInt32(cursor, end, index) || !ReadGpuProgramDataUInt32(cursor, end, packed))
        return false;
    switch (kind)
    {
    case kResourceTexture:
    {
        // The upper 24 bits are the sampler, the low 8 the dimension: 0x00000302 gives sampler 3
        // and dimension value 2.
        const uint32_t sampler = packed >> 8;
        record.AddTextureParam(name.c_str(), (int)index, sampler == 0xFFFFFFu ? -1 : (int)sampler,
                               (TextureDimension)(packed & 0xFFu));
        break;
    }
    case kResourceConstantBufferBinding:
        record.BindCB(name.c_str(), (int)index);
        break;
    case kResourceBuffer:
        record.AddBufferParam(name.c_str(), (int)index);
        break;
    default:
        break; // a kind this player does not know: consumed and ignored
    }
    return true;
}

// Fills the record as it goes, so after a false return the caller must drop a half-filled record.
// The counts need no limit of their own: an entry takes at least four bytes, so too large a count
// fails once the piece runs out.
bool ReadBody(const unsigned char* cursor, const unsigned char* end, ZazovoDor::ParserSubProgram& record)
{
    // Keywords.
    uint32_t keywordCount;
    if (!ReadGpuProgramDataUInt32(cursor, end, keywordCount))
        return false;
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        std::string name;
        if (!ReadString(cursor, end, name))
            return false;
        // Index 37 sets bit 5 of word 1. An index out of range is skipped, and the load goes on.
        const int index = keywords::Create(name.c_str());
        if (index >= 0 && index < kMaxShaderKeywords)
            record.keywords[index >> 5] |= 1u << (index & 31);
    }

    // Code, padded to a multiple of 4; a piece that stops inside the padding fails at the next read.
    uint32_t codeSize;
    if (!ReadGpuProgramDataUInt32(cursor, end, codeSize) || codeSize > Remaining(cursor, end))
        return false;
    record.code.assign(cursor, cursor + codeSize);
    // A code size of 5 moves the cursor by 8. The step is capped so that the cursor cannot pass
    // the end.
    const size_t padded = ((size_t)codeSize + 3) & ~(size_t)3;
    cursor += padded < Remaining(cursor, end) ? padded : Remaining(cursor, end);

    // Vertex channels.
    uint32_t channelMask, bindingCount;
    if (!ReadGpuProgramDataUInt32(cursor, end, channelMask) || !ReadGpuProgramDataUInt32(cursor, end, bindingCount))
        return false;
    record.channels.usedChannels |= channelMask;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        uint32_t channel, component;
        if (!ReadGpuProgramDataUInt32(cursor, end, channel) || !ReadGpuProgramDataUInt32(cursor, end, component))
            return false;
        // A channel number that names no shader input would later index past the channel tables.
        if (channel < (uint32_t)kShaderChannelCount)
            record.channels.Bind((ShaderChannel)channel, (VertexComponent)component, false, nullptr);
    }

    // Value parameters by constant buffer; group 0 is the parameters outside any buffer.
    uint32_t groupCount;
    if (!ReadGpuProgramDataUInt32(cursor, end, groupCount))
        return false;
    for (uint32_t g = 0; g < groupCount; ++g)
    {
        std::string bufferName;
        uint32_t bufferSize, parameterCount;
        if (!ReadString(cursor, end, bufferName) || !ReadGpuProgramDataUInt32(cursor, end, bufferSize) ||
            !ReadGpuProgramDataUInt32(cursor, end, parameterCount))
            return false;
        // The parameter calls below name no buffer, so this call must come before them. Group 0's
        // name and size are dropped.
        if (g != 0)
            record.SetConstBuffer(bufferName.c_str(), (int)bufferSize);
        for (uint32_t p = 0; p < parameterCount; ++p)
            if (!ReadValueParameter(cursor, end, record))
                return false;
    }

    uint32_t resourceCount;
    if (!ReadGpuProgramDataUInt32(cursor, end, resourceCount))
        return false;
    for (uint32_t r = 0; r < resourceCount; ++r)
        if (!ReadResource(cursor, end, record))
            return false;
    return true; // anything after the last resource is not ours
}
} // namespace

bool ReadGpuProgramDataUInt32(const unsigned char*& cursor, const unsigned char* end, uint32_t& out)
{
    if (Remaining(cursor, end) < 4)
        return false;
    out = ReadLittleEndian32(cursor);
    cursor += 4;
    return true;
}

bool ReadGpuProgramDataString(const unsigned char*& cursor, const unsigned char* end, const char*& outText,
                              uint32_t& outLength)
{
    // Works on a copy: the length may be readable when the text is not, and the caller's cursor
    // must then stay put.
    const unsigned char* p = cursor;
    uint32_t length;
    if (!ReadGpuProgramDataUInt32(p, end, length))
        return false;
    // Rounded in 64 bits: a length near 4 GiB must fail rather than wrap to a small size.
    const uint64_t padded = ((uint64_t)length + 3) & ~(uint64_t)3;
    if (padded > Remaining(p, end))
        return false;
    // Points into the piece, uncopied and unterminated, so it lasts only as long as the piece. For
    // length 5 the cursor moves 12 bytes: 4 for the length, 8 for the padded text.
    outText = reinterpret_cast<const char*>(p);
    outLength = length;
    cursor = p + padded;
    return true;
}

ShaderGpuProgramType GetGpuProgramTypeFromData(const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* cursor = begin;
    uint32_t magic, type;
    if (begin == nullptr || !ReadGpuProgramDataUInt32(cursor, end, magic) || magic != kGpuProgramBlobMagic ||
        !ReadGpuProgramDataUInt32(cursor, end, type))
        return 0;
    return (ShaderGpuProgramType)type;
}

ZazovoDor::ParserSubProgram* LoadGpuProgramFromData(const unsigned char* begin, const unsigned char* end)
{
    if (begin == nullptr || Remaining(begin, end) < kGpuProgramBlobHeaderSize)
        return nullptr;
    const unsigned char* cursor = begin;
    uint32_t magic = 0, type = 0;
    if (!ReadGpuProgramDataUInt32(cursor, end, magic) || magic != kGpuProgramBlobMagic ||
        !ReadGpuProgramDataUInt32(cursor, end, type))
        return nullptr;

    // Owns the record until the body is read, so a failed read frees it.
    std::unique_ptr<ZazovoDor::ParserSubProgram> record(new ZazovoDor::ParserSubProgram());
    record->programType = (ShaderGpuProgramType)type;
    record->gpuProgramIndex = -1;
    // The cursor is at byte 8 here; the body is addressed from the start to step over the reserved
    // words.
    if (!ReadBody(begin + kGpuProgramBlobHeaderSize, end, *record))
        return nullptr;
    return record.release();
}
