#pragma once
// Clip constants and their sampling. A clip keeps its curves in three containers: a stream of
// cubic segments in time order (sampled forward through a per-instance seek cache), evenly spaced
// samples (linear between frames) and constant values. Whole-clip sampling writes one float per
// curve: streamed curves first, then dense, then constant.
#include <stdint.h>

#include "Runtime/Animation/Core/Memory.h"
#include "Runtime/Animation/Core/ValueArray.h"
#include "Runtime/Serialize/Blobification/OffsetPtrTransfer.h"

namespace trelim
{
namespace animation
{
// The key stream: frames of {time, key count} followed by that many keys of {curve index, c0,
// c1, c2, c3}, in 32-bit words, ending with the frame {+infinity, 0}. From a frame's time t0 on,
// a curve's value is c3 + d * (c2 + d * (c1 + d * c0)) with d = t - t0.
struct StreamedClip
{
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;

    static const char* GetTypeString() { return "StreamedClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(data, "data", dataSize, transfer);
        transfer.Transfer(curveCount, "curveCount");
    }
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray; // frame by frame: curve c of frame f at f * m_CurveCount + c

    static const char* GetTypeString() { return "DenseClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferOffsetPtr(m_SampleArray, "m_SampleArray", m_SampleArraySize, transfer);
    }
};

struct ConstantClip
{
    uint32_t curveCount = 0;
    OffsetPtr<float> data;

    static const char* GetTypeString() { return "ConstantClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtr(data, "data", curveCount, transfer);
    }
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;

    static const char* GetTypeString() { return "Clip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        transfer.Transfer(m_Binding, "m_Binding");
    }
};

// Per-instance records. The key caches of four curves share a block, each field four lanes wide,
// so that sampling evaluates four cubics with one vector operation per step.
struct alignas(16) StreamedCacheBlock
{
    float time[4];     // t0 of the frame that supplied each curve's segment
    float coeff[4][4]; // c0 .. c3, each for the four curves
};

struct StreamedClipMemory
{
    StreamedCacheBlock* caches = nullptr; // (cacheCount + 3) / 4 blocks
    uint32_t cacheCount = 0;              // curves cached
    float time = 0.0f;        // of the last seek; minus infinity at creation
    uint32_t readOffset = 0;  // byte offset of the next unread frame
};

struct ClipMemory
{
    StreamedClipMemory m_StreamedClipCache;
    int32_t constantCount = 0; // constant curves whole-clip sampling copies
};

struct ClipInput
{
    float time = 0.0f;
};

struct ClipOutput
{
    float* values = nullptr;
};

Clip* CreateClipSimple(uint32_t curveCount, memory::Allocator& allocator);
void DestroyClip(Clip* clip, memory::Allocator& allocator);
void CreateConstantClip(ConstantClip& clip, uint32_t count, memory::Allocator& allocator);
void DestroyConstantClip(ConstantClip& clip, memory::Allocator& allocator);
void DestroyDenseClip(DenseClip& clip, memory::Allocator& allocator);
void DestroyStreamedClip(StreamedClip& clip, memory::Allocator& allocator);

uint32_t GetClipCurveCount(const Clip& clip);
// A value count between the streamed plus dense curves and the total leaves the trailing
// constant curves out of whole-clip sampling.
ClipMemory* CreateClipMemory(const Clip& clip, int32_t valueCount, memory::Allocator& allocator);
ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
void CreateStreamedClipMemory(const StreamedClip& clip, StreamedClipMemory& memory, memory::Allocator& allocator);
void DestroyStreamedClipMemory(StreamedClipMemory& memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t valueCount, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
// How many values from the first EvaluateClip writes, whatever the output held: the streamed
// and dense curves and the constants the memory copies. The rest of the clip's curves are left.
uint32_t EvaluatedCurveCount(const Clip& clip, const ClipMemory& memory);
// 0 for an index beyond the clip's curves.
float EvaluateClipAtIndex(const Clip& clip, const ClipInput& input, ClipMemory& memory, uint32_t index);

void SeekClip(const StreamedClip& clip, StreamedClipMemory& memory, float time);
void SampleClip(const StreamedClip& clip, StreamedClipMemory& memory, float time, float* output);
void SampleClip(const DenseClip& clip, float time, float* output);
void SampleClip(const ConstantClip& clip, uint32_t count, float* output);
float SampleClipAtIndex(const StreamedClip& clip, StreamedClipMemory& memory, uint32_t index, float time);
float SampleClipAtIndex(const DenseClip& clip, uint32_t index, float time);
float SampleClipAtIndex(const ConstantClip& clip, uint32_t index);

// Whether a loaded clip may be sampled: every key of the stream names a streamed curve and lies
// inside the stream, the stream ends with its +infinity frame and holds at least a key per streamed
// curve, the dense samples are frame count times curve count, and the total curve count is below
// 2^31. Owners refuse a clip that fails.
bool IsValidClip(const Clip& clip);
} // namespace animation
} // namespace trelim
