/*
 * Keeps a CPU copy of each uniform block in m_Buffers, with its lookup key at the same index in
 * m_Keys. UpdateCB creates or refills a block, FindAndBindCB turns a name and size into the index
 * that SetCBConstant writes through, and UpdateBuffers sends changed blocks to GL. Entries are
 * only appended, so an index stays valid until Clear.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"

void ConstantBuffersGLES::UpdateCB(int name, int size, const void* data)
{
    if (size <= 0 || size >= 0x10000)
    {
        // The key keeps the size in 16 bits; a larger block would alias another buffer's key.
        printf_console("GLES: constant buffer %d of %d bytes is not supported, skipped\n", name, size);
        return;
    }
    // Name and size together identify a block: name 5 with 64 bytes gives 0x00400005, and the same
    // name with another size is a separate entry.
    const uint32_t key = Key(name, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        // Null data leaves an existing block's bytes and dirty flag as they are; a new block
        // without data starts as zeros.
        if (data)
        {
            memcpy(m_Buffers[i].data.data(), data, (size_t)size);
            m_Buffers[i].dirty = 1;
        }
        return;
    }
    ConstBuffer cb;
    cb.data.assign((size_t)size, 0);
    if (data)
        memcpy(cb.data.data(), data, (size_t)size);
    if (m_Api)
        cb.buffer = GetBufferManagerGLES(*m_Api)->AcquireBuffer(size, DataBufferGLES::kUniform, false);
    // Starting dirty gets the block uploaded even if no constant is ever written to it.
    cb.dirty = 1;
    m_Keys.push_back(key);
    m_Buffers.push_back(std::move(cb));
}

int ConstantBuffersGLES::FindAndBindCB(int name, int bindIndex, int size)
{
    const uint32_t key = Key(name, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        // A negative bindIndex makes this a plain lookup that keeps the earlier bind point.
        if (bindIndex >= 0)
            m_Buffers[i].bindIndex = (int16_t)bindIndex;
        return (int)i;
    }
    return -1;
}

void ConstantBuffersGLES::ResetBinds()
{
    for (ConstBuffer& cb : m_Buffers)
        cb.bindIndex = -1;
}

void ConstantBuffersGLES::SetCBConstant(int index, int offset, const void* data, int size)
{
    if (index < 0 || (size_t)index >= m_Buffers.size() || offset < 0 || size <= 0)
        return;
    ConstBuffer& cb = m_Buffers[(size_t)index];
    if ((size_t)offset + (size_t)size > cb.data.size())
        return; // outside the block: a program's parameters that do not fit its buffer
    uint8_t* dst = cb.data.data() + offset;
    // Comparing first keeps an unchanged value from causing an upload; memcpy is used because
    // offset need not be aligned.
    if (size == 4)
    {
        uint32_t value, current;
        memcpy(&value, data, 4);
        memcpy(&current, dst, 4);
        if (value != current)
        {
            memcpy(dst, &value, 4);
            cb.dirty = 1;
        }
        return;
    }
    if (memcmp(dst, data, (size_t)size) != 0)
    {
        memcpy(dst, data, (size_t)size);
        cb.dirty = 1;
    }
}

void ConstantBuffersGLES::UpdateBuffers()
{
    if (!m_Api)
        return;
    for (ConstBuffer& cb : m_Buffers)
    {
        if (!cb.buffer)
            continue;
        if (cb.dirty)
        {
            // Swapping buffers must come before the bind below, which has to see the new buffer's
            // name. Clean blocks skip the upload but are still bound.
            if (BufferUpdateCausesStallGLES(cb.buffer))
            {
                const int size = cb.buffer->GetSize();
                cb.buffer->Release();
                cb.buffer = GetBufferManagerGLES(*m_Api)->AcquireBuffer(size, DataBufferGLES::kUniform, false);
            }
            cb.buffer->Upload(0, (int)cb.data.size(), cb.data.data());
        }
        if (cb.bindIndex >= 0)
            m_Api->BindUniformBuffer((uint32_t)cb.bindIndex, cb.buffer->GetName());
        cb.dirty = 0;
    }
}

void ConstantBuffersGLES::RecordRender()
{
    for (ConstBuffer& cb : m_Buffers)
        if (cb.buffer && cb.bindIndex >= 0)
            cb.buffer->RecordRender();
}

void ConstantBuffersGLES::Clear()
{
    // ConstBuffer does not release its buffer itself, so each goes back to the pool before the
    // entries are dropped.
    for (ConstBuffer& cb : m_Buffers)
        if (cb.buffer)
            cb.buffer->Release();
    m_Keys.clear();
    m_Buffers.clear();
}
