/*
 * Flattens a program's value parameters into one word array with a start offset per slot, then
 * compares incoming values against it bit for bit. Create has to run before UpdateUniform, and
 * callers must number uniforms in the order Create walks them. A true result means the value must
 * go to GL.
 */
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
uint32_t UniformCacheWords(const GpuProgramParameters::ValueParameter& p)
{
    // Array sizes 0 and 1 both count as one element: a 4x4 matrix takes 16 words, an array of
    // three takes 48.
    const uint32_t elements = p.m_ArraySize > 1 ? (uint32_t)p.m_ArraySize : 1u;
    return (uint32_t)p.m_RowCount * (uint32_t)p.m_ColCount * elements;
}
}

UniformCacheGLES::UniformCacheGLES() : m_Offsets(kMemGfxDevice), m_Values(kMemGfxDevice) {}

void UniformCacheGLES::Create(const GpuProgramParameters& params)
{
    size_t count = params.GetValueParams().size();
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        count += cb.m_ValueParams.size();
    m_Offsets.resize_uninitialized(count);
    uint32_t offset = 0;
    size_t slot = 0;
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        // Offsets are a running sum: sizes 16, 4 and 1 start at 0, 16 and 20.
        m_Offsets[slot++] = offset;
        offset += UniformCacheWords(p);
    }
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
        for (const GpuProgramParameters::ValueParameter& p : cb.m_ValueParams)
        {
            m_Offsets[slot++] = offset;
            offset += UniformCacheWords(p);
        }
    const size_t old = m_Values.size();
    if (offset > old)
    {
        m_Values.resize_uninitialized(offset);
        // The resize leaves the added words indeterminate, so they are filled before any memcmp
        // reads them.
        for (size_t i = old; i < offset; ++i)
            m_Values[i] = kUnsetWord;
    }
}

bool UniformCacheGLES::UpdateUniform(unsigned index, const void* data, unsigned wordCount)
{
    // An unknown slot has nothing to compare with, so the answer is to send.
    if (index >= m_Offsets.size())
        return true;
    const size_t offset = m_Offsets[index];
    // A slot shorter than the value (a caller sending more than the parameter declares) is sent
    // uncached rather than written past the end.
    if (offset + wordCount > m_Values.size())
        return true;
    uint32_t* cached = m_Values.data() + offset;
    const size_t bytes = (size_t)wordCount * 4;
    // Being bitwise, this treats 0.0 and -0.0 as different, which costs only an extra send. An
    // 80-word value skips the comparison and returns true.
    if (wordCount <= kMaxComparedWords && memcmp(cached, data, bytes) == 0)
        return false;
    memcpy(cached, data, bytes);
    return true;
}
