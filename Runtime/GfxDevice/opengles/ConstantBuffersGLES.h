#pragma once
// The GPU programs' constant buffers (GL uniform blocks): a CPU copy per buffer that parameter
// application writes into, uploaded before a draw only when its bytes changed, then bound to its
// uniform-buffer binding point. The GL buffers are the buffer pool's.
#include <cstddef>
#include <cstdint>
#include <vector>

class ApiGLES;
class DataBufferGLES;

class ConstantBuffersGLES
{
public:
    struct ConstBuffer
    {
        std::vector<uint8_t> data; // the CPU copy
        DataBufferGLES* buffer = nullptr; // the buffer pool's
        int16_t bindIndex = -1;
        uint8_t dirty = 0;
    };

    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES() { Clear(); }
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    void SetApi(ApiGLES* api) { m_Api = api; }
    // Sizes of 64 KiB and more do not fit the key and are refused with a warning.
    void UpdateCB(int name, int size, const void* data);
    int FindAndBindCB(int name, int bindIndex, int size);
    void ResetBinds();
    void SetCBConstant(int index, int offset, const void* data, int size);
    // Uploads the dirty copies (into another of the pool's buffers when the GPU may still read
    // the current one) and binds the bound ones.
    void UpdateBuffers();
    // The current frame draws with every bound buffer.
    void RecordRender();
    void Clear();

    size_t GetCount() const { return m_Buffers.size(); }
    const ConstBuffer& GetBuffer(int index) const { return m_Buffers[(size_t)index]; }

private:
    static uint32_t Key(int name, int size) { return (uint32_t(size) << 16) | (uint32_t(name) & 0xFFFFu); }

    ApiGLES* m_Api = nullptr;
    std::vector<uint32_t> m_Keys;
    std::vector<ConstBuffer> m_Buffers;
};
