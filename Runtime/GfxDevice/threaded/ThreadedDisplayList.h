#pragma once
// Display lists: a block of recorded render commands that is replayed many times, each time with
// the current values of the shader properties it depends on ("patches").
#include <atomic>
#include <cstdint>
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Foundation/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class GfxDeviceClient;
class ShaderPropertySheet;

// One recording context of the client: context 0 is the main stream, context 1 a recording.
struct DisplayListContext
{
    DisplayListContext();
    ~DisplayListContext();
    void ClearState();
    void Reset();

    ThreadedStreamBuffer* commandQueue; // owned
    GfxPatchInfo patchInfo;
    bool recordFailed;
    bool hasSetShaders;
    bool shadersActive[kShaderTypeCount];
    int stencilRefWhenSkipped;
    // Shared property sheets the recording holds a reference to; the finished list takes them.
    dynamic_array<const ShaderPropertySheet*> sharedSheets;
};

class GfxDisplayList
{
public:
    GfxDisplayList() : m_RefCount(1) {}
    virtual ~GfxDisplayList() {}
    virtual void Call(const ShaderPropertySheet& properties) = 0;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the list when the last reference goes.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

private:
    std::atomic<int32_t> m_RefCount;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    struct PatchableData
    {
        dynamic_array<uint8_t> bytes;
        GfxPatchInfo patchInfo;

        void WriteParameters(ThreadedStreamBuffer& stream, const ShaderPropertySheet& properties) const;
        void PatchImmediate(const ShaderPropertySheet& properties);
        // Reads the values one WriteParameters wrote and stores them into the bytes.
        void Patch(ThreadedStreamBuffer& stream);
        // Reads the values and drops them: keeps the stream in step when a call is refused.
        void SkipPatchValues(ThreadedStreamBuffer& stream) const;
        // The bytes one kind's values take in the stream; 0 when the kind has no patch.
        size_t KindItemSize(int kind) const;
        void ComputeKindValues(int kind, const ShaderPropertySheet& properties, uint8_t* out) const;
    };

    ThreadedDisplayList(const void* bytes, size_t size, const DisplayListContext& context);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet& properties) override;
    void Patch(ThreadedStreamBuffer& stream) { m_Data.Patch(stream); }
    void SkipPatchValues(ThreadedStreamBuffer& stream) const { m_Data.SkipPatchValues(stream); }
    void UpdateClientDevice(GfxDeviceClient& device);

    const uint8_t* GetBytes() const { return m_Data.bytes.data(); }
    size_t GetSize() const { return m_Data.bytes.size(); }
    const GfxPatchInfo& GetPatchInfo() const { return m_Data.patchInfo; }
    // Set by the render thread once a replay has ended: deletions and releases in the list have run.
    void MarkReplayed() { m_Replayed.store(true, std::memory_order_relaxed); }
    bool WasReplayed() const { return m_Replayed.load(std::memory_order_relaxed); }

private:
    PatchableData m_Data;
    bool m_HasSetShaders;
    bool m_ShadersActive[kShaderTypeCount];
    int m_StencilRefWhenSkipped;
    dynamic_array<const ShaderPropertySheet*> m_SharedSheets; // one reference each, dropped with the list
    std::atomic<bool> m_Replayed{false};
};
