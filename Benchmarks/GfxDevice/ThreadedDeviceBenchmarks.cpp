// The threaded device's command stream, each beside its reference: a typical draw sequence (state
// set, packed shader values, draw) through a mode-1 client beside the same calls made directly on
// the recording device, and 16 MiB of buffer data streamed to the render thread beside memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"

namespace
{
// The recording device with its log kept short, so that long runs do not grow it without end.
class ThreadedBenchDevice : public RecordingGfxDevice
{
public:
    // The call is recorded first and the length checked afterwards, so the log may pass 4096
    // entries only until the next draw ends. Clearing also drops the state calls logged between
    // draws.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* decl, const ChannelAssigns& channels) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, decl, channels);
        if (GetLog().size() > 4096)
            ClearLog();
    }
};

// Has the signature the real-device factory needs; the requested renderer is ignored, and the same
// recording device is made for any value.
GfxDevice* MakeThreadedBenchDevice(GfxDeviceRenderer)
{
    return OSTRA_NEW(ThreadedBenchDevice, kMemGfxDevice)();
}

// Adds nothing to GpuProgram; it only provides an object whose address can fill a slot in the
// program arrays.
class ThreadedBenchProgram : public GpuProgram
{
};

// Both draw benchmarks build their input from this struct, so the programs, values and draw range
// are the same on either side. It owns the sheet and must outlive the device calls that use its
// members.
struct ThreadedDrawSetup
{
    ThreadedBenchProgram program;
    GpuProgramParameters params;
    ShaderPropertySheet* sheet;
    GfxBlendState blendDesc = {};
    ChannelAssigns channels;
    DrawBuffersRange range = {};

    ThreadedDrawSetup()
    {
        static bool names = false;
        // The constructor runs for each benchmark, but the property names are initialised only the
        // first time.
        if (!names)
        {
            ZazovoDor::CommonPropertyNames::StaticInitialize(nullptr);
            names = true;
        }
        sheet = new ShaderPropertySheet(kMemShader);
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_BenchVector" + std::to_string(i);
            params.AddVectorParam(name.c_str(), i, 0, 0, 4, -1, nullptr);
            sheet->SetVector(ZazovoDor::FastPropertyName(name.c_str()), Vector4f((float)i, 1, 2, 3));
        }
        // Index 4 follows the vectors' 0 to 3. The name is set in the sheet as well, since the
        // draw loops pass no second sheet.
        params.AddMatrixParam("_BenchMatrix", 4, 0, 0, 4, 4, -1, nullptr);
        sheet->SetMatrix(ZazovoDor::FastPropertyName("_BenchMatrix"), Matrix4x4f::identity);
        // Called once the four vectors and the matrix are all in the list, before any benchmark
        // packs them.
        params.UpdateParamBufferSize();
        blendDesc.renderTargetWriteMask = 15;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        range.indexCount = 6;
        range.vertexCount = 4;
    }
    ~ThreadedDrawSetup() { sheet->Release(kMemShader); }
};

GfxDevice* StartThreadedClient()
{
    // The factories, the start-up inputs and the forced mode are process-wide settings, so they
    // are all in place before InitializeGfxDevice() is called. The fixed processor count keeps the
    // start-up inputs the same on any machine.
    SetGfxRealDeviceFactory(MakeThreadedBenchDevice);
    SetGfxClientDeviceFactory(GetDefaultGfxClientDeviceFactory());
    GfxDeviceStartupInputs inputs;
    inputs.processorCount = 4;
    SetGfxDeviceStartupInputs(inputs);
    g_ForcedGfxThreadingMode = kGfxThreadingModeThreaded;
    return InitializeGfxDevice(0);
}

void StopThreadedClient()
{
    // The device goes first, and only then are the factory and the threading mode changed, so
    // these settings do not shift under a live client. The next benchmark that needs a client
    // calls StartThreadedClient() again.
    DestroyGfxDevice();
    SetGfxRealDeviceFactory(nullptr);
    g_ForcedGfxThreadingMode = 3;
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

void BM_ThreadedStreamDrawSequence(benchmark::State& state)
{
    // Declared before the client is started and destroyed after StopThreadedClient(), so the
    // program, parameters and sheet outlast the render thread's use of them.
    ThreadedDrawSetup setup;
    // The cast relies on the forced threaded mode, in which the device returned is the client.
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(StartThreadedClient());
    GfxBuffer* vb = client->CreateVertexBuffer();
    const DeviceBlendState* blend = client->CreateBlendState(setup.blendDesc);
    VertexStreamSource stream = {vb, 12};
    // Both arrays are indexed by shader type and must agree: the program in slot 1 has its
    // parameters in slot 1, and the null slots carry no program.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &setup.program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &setup.params, nullptr, nullptr, nullptr, nullptr};
    for (auto _ : state)
    {
        client->SetBlendState(blend);
        client->SetShaderPrograms(programs, params, setup.sheet, nullptr);
        client->DrawBuffers(nullptr, &stream, 1, &setup.range, 1, nullptr, setup.channels);
    }
    client->FinishRendering(); // the render thread's share is part of the time
    // The three items are the blend state, the shader programs and the draw. The direct version
    // also counts three, with packing as part of its shader step, so the rates can be compared.
    state.SetItemsProcessed(state.iterations() * 3);
    // The buffer belongs to the client's device, so it is deleted while that device still exists.
    client->DeleteBuffer(vb);
    StopThreadedClient();
}
// Wall-clock time is used because work also happens on the render thread, which the calling
// thread's CPU time would leave out. The direct version uses the same clock.
BENCHMARK(BM_ThreadedStreamDrawSequence)->UseRealTime();

void BM_RecordingDeviceDrawSequence(benchmark::State& state)
{
    ThreadedDrawSetup setup;
    ThreadedBenchDevice device;
    GfxBuffer* vb = device.CreateVertexBuffer();
    const DeviceBlendState* blend = device.CreateBlendState(setup.blendDesc);
    VertexStreamSource stream = {vb, 12};
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &setup.program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &setup.params, nullptr, nullptr, nullptr, nullptr};
    // Kept outside the loop so that later passes reuse its memory instead of allocating again.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    for (auto _ : state)
    {
        device.SetBlendState(blend);
        GpuProgram* outPrograms[kShaderTypeCount];
        const GpuProgramParameters* outParams[kShaderTypeCount];
        const uint8_t* outValues[kShaderTypeCount];
        buffer.resize_uninitialized(0);
        // Here the packing is written out, whereas the client's SetShaderPrograms takes the raw
        // programs and the sheet. The out arrays are filled by this call and read by the next one,
        // and the buffer is not emptied again until the draw has been made.
        GraphicsHelper::PrepareShaderParameterBuffer(buffer, outPrograms, outParams, outValues, programs, params, setup.sheet, nullptr);
        device.SetShadersThreadable(outPrograms, outParams, outValues);
        device.DrawBuffers(nullptr, &stream, 1, &setup.range, 1, nullptr, setup.channels);
    }
    state.SetItemsProcessed(state.iterations() * 3);
    device.DeleteBuffer(vb);
}
BENCHMARK(BM_RecordingDeviceDrawSequence)->UseRealTime();

// 16 << 20 is 16,777,216 bytes, which fits the unsigned size that UpdateBuffer takes.
const size_t kThreadedBulkBytes = 16u << 20;

void BM_ThreadedStreamBulkBlock(benchmark::State& state)
{
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(StartThreadedClient());
    GfxBuffer* vb = client->CreateVertexBuffer();
    std::vector<uint8_t> data(kThreadedBulkBytes, 0x5A);
    for (auto _ : state)
    {
        client->UpdateBuffer(vb, 0, 0, (unsigned)data.size(), data.data(), 0);
        // Waiting inside the loop puts the render thread's handling of the block into each pass
        // and keeps blocks from piling up in the stream.
        client->FinishRendering();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)data.size());
    client->DeleteBuffer(vb);
    StopThreadedClient();
}
BENCHMARK(BM_ThreadedStreamBulkBlock)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyBulkBlock(benchmark::State& state)
{
    // Filling both vectors here touches their pages before timing, so the loop measures copying
    // and not first-use page faults.
    std::vector<uint8_t> source(kThreadedBulkBytes, 0x5A), destination(kThreadedBulkBytes);
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}
// Same clock and unit as the streamed version, so the two results can be read side by side.
BENCHMARK(BM_MemcpyBulkBlock)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
