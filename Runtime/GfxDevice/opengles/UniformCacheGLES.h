#pragma once
// The last values a GLSL program was sent for each of its plain uniforms, so that applying an
// unchanged value costs a comparison instead of a GL call.
#include <cstdint>

#include "Runtime/Foundation/Memory/dynamic_array.h"

class GpuProgramParameters;

class UniformCacheGLES
{
public:
    // The pattern of a word never written: a quiet NaN, so the first real value always differs.
    static constexpr uint32_t kUnsetWord = 0x7FC00000u;
    // Longer values are not compared, only stored.
    static constexpr unsigned kMaxComparedWords = 64;

    UniformCacheGLES();

    // One slot per value parameter: the global ones, then those of each constant buffer in order.
    void Create(const GpuProgramParameters& params);
    // Stores the words and answers whether they differ from the cached ones.
    bool UpdateUniform(unsigned index, const void* data, unsigned wordCount);

    size_t GetSlotCount() const { return m_Offsets.size(); }
    size_t GetWordCount() const { return m_Values.size(); }

private:
    dynamic_array<uint32_t> m_Offsets;
    dynamic_array<uint32_t, 16> m_Values;
};
