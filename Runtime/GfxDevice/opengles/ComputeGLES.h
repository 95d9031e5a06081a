#pragma once
// Compute on the OpenGL ES device (ES 3.1): compute programs and their dispatch, storage buffers
// with append/counter support through one shared atomic-counter buffer, random-write targets, and
// the bookkeeping that issues a GL memory barrier only when a shader's write is read afterwards.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Shaders/Base/GfxHandles.h"

class ApiGLES;
class GfxDevice;
class GpuProgramParameters;
struct ComputeShaderKernel;
struct ComputeShaderCB;
struct ComputeShaderParam;


struct ComputeBufferGLES
{
    uint32_t data = 0;
    uint32_t elementSize = 0, count = 0, flags = 0; // flags 6: a counter; 0x100: indirect arguments
    uint64_t writeTime = 0;
    uint32_t counter = 0;
    int32_t atomicBinding = -1;
    int32_t counterOffset = 0;
    int32_t slot = -1;
    uint64_t counterTime = 0;
};

// A value parameter of a compute program as its reflection describes it.
struct ComputeUniformGLES
{
    int32_t location = -1;
    int32_t type = 0; // 0 float, 1 int, other unsigned
    int32_t rows = 1, columns = 1, arraySize = 1;
};

class DataBufferGLES;

class ComputeGLES
{
public:
    static constexpr uint32_t kRestingBarrierMask = 0x3C2F;
    static constexpr uint32_t kDispatchBarrierMask = 0x382C;
    static constexpr uint32_t kIndirectDrawBarrierMask = 0x3C6F;
    enum { kRandomWriteTargetCount = 8, kSharedCounterSlots = 256 };

    explicit ComputeGLES(ApiGLES& api) : m_Api(api) {}
    ~ComputeGLES();
    ComputeGLES(const ComputeGLES&) = delete;
    ComputeGLES& operator=(const ComputeGLES&) = delete;

    // ---- barriers
    static uint32_t MemoryBarrierBit(gl::MemoryBarrierType type);
    void MemoryBarrierBeforeDraw(uint64_t writeTime, gl::MemoryBarrierType type);
    void MemoryBarrierImmediate(uint64_t writeTime, gl::MemoryBarrierType type);
    void SetBarrierMask(uint32_t mask) { m_BarrierMask = mask; }
    // Issues the pending barriers the mask allows (end of each draw's preparation, before dispatches).
    void DoMemoryBarriers();
    uint64_t GetBarrierClock() const { return m_Clock; }
    uint32_t GetPendingBarriers() const { return m_Pending; }

    // ---- random-write targets of pixel shaders
    void SetRandomWriteTargetTexture(int index, TextureID texture);
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    void ClearRandomWriteTargets();
    bool HasActiveRandomWriteTarget() const { return m_HighestTarget != -1; }
    TextureID GetRandomWriteTexture(int index) const { return m_TargetTextures[index]; }
    ComputeBufferID GetRandomWriteBuffer(int index) const { return m_TargetBuffers[index]; }
    int GetHighestRandomWriteTarget() const { return m_HighestTarget; }
    // Binds the texture as a write-only image on an image unit; its write stamp moves on.
    void SetImageTexture(TextureID texture, int unit);
    // A draw's random-write targets: images at their slot, buffers at their slot with the counter of
    // the program's buffer parameter of that index (slots past the parameters are left unbound).
    void BindRandomWriteTargets(const GpuProgramParameters* params);
    // Draws with the arguments at offset in the buffer (four 32-bit words); the caller has prepared
    // the draw (BeforeDrawCall under the indirect-draw barrier mask).
    void DrawIndirect(GfxPrimitiveType topology, ComputeBufferID args, unsigned offset);

    // ---- buffers
    void CreateComputeBuffer(ComputeBufferID id, uint32_t elementSize, uint32_t count, uint32_t flags);
    void DestroyComputeBuffer(ComputeBufferID id);
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size);
    void GetComputeBufferData(ComputeBufferID id, void* out, size_t size);
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value);
    void CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t dstOffset);
    void SetComputeBuffer(ComputeBufferID id, int bindIndex, ComputeBufferCounter counter, bool recordRender, bool setWritten);
    const ComputeBufferGLES* FindBuffer(ComputeBufferID id) const;
    uint32_t GetSharedCounterBuffer() const { return m_SharedCounters; }

    // ---- constant buffers of compute programs (GL uniform buffers); handles are 0 without compute
    // Each buffer is named by a new compute-buffer ID of the device.
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* out, GfxDevice* idSource);
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers);
    // Uploads the buffers whose bit (0-31) is set in dirtyMask, then binds every buffer with a bind point.
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints);
    uint32_t GetConstantBufferName(ConstantBufferHandle handle) const;

    // ---- programs
    ComputeProgramHandle CreateComputeProgram(const uint8_t* source, unsigned size);
    void DestroyComputeProgram(ComputeProgramHandle& handle);
    void SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformGLES& param, unsigned size, const void* data);
    // A stored parameter as the uniform setters take it (vectors: one row per component).
    static ComputeUniformGLES UniformOf(const ComputeShaderParam& param);
    // Reflects the program: its work-group size, its uniform blocks (found by name in constantBuffers
    // or appended, and listed in the kernel's cbs), its loose values (appended to uniforms) and,
    // unless preserveBindings, the kernel's textures, samplers, images and storage buffers.
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool preserveBindings);
    // Binds one kernel's textures, input buffers and outputs (bit 31 of an output's bind point: an image).
    void UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                const ComputeBufferCounter* inBufferCounters, unsigned outCount, const ComputeBufferID* outBufferIDs,
                                const TextureID* outTextureIDs, const TextureDimension* outTextureDimensions,
                                const uint32_t* outBindPoints, const ComputeBufferCounter* outCounters);
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned x, unsigned y, unsigned z);
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID args, unsigned offset);
    static uint32_t GetProgramName(ComputeProgramHandle handle);

private:
    ComputeBufferGLES* Find(ComputeBufferID id);
    void EnsureSharedCounters();
    void CopyBufferBytes(uint32_t from, long fromOffset, uint32_t to, long toOffset, long size);
    void BindProgram(ComputeProgramHandle handle);

    ApiGLES& m_Api;
    uint64_t m_Clock = 1;
    uint64_t m_LastBarrier[gl::kMemoryBarrierTypeCount] = {};
    uint32_t m_Pending = 0;
    uint32_t m_BarrierMask = kRestingBarrierMask;
    int m_HighestTarget = -1;
    TextureID m_TargetTextures[kRandomWriteTargetCount];
    ComputeBufferID m_TargetBuffers[kRandomWriteTargetCount];
    std::map<uint32_t, ComputeBufferGLES*> m_Buffers;
    struct ConstantBufferRecord
    {
        DataBufferGLES* buffer; // the pool's
        uint32_t size;
    };
    std::map<uint32_t, ConstantBufferRecord> m_ConstantBuffers;
    uint32_t m_SharedCounters = 0;
    ComputeBufferGLES* m_SlotOwners[kSharedCounterSlots] = {};
};
