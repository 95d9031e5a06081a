// The threaded device: one frame script through threading modes 0, 1 and 2 gives the same device
// calls on the recording device; the render thread's replies, fences, pacing, display lists and the
// stream's bulk paths.
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ComputeShaderRecords.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/SubPrograms.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Support/LogCapture.h"

namespace ThreadedDeviceTestsSupport
{
// What a test's real device does beyond recording: a slow present, or counting markers in order.
struct ThreadedTestHooks
{
    // Zero means no delay. The hooks are plain fields that the thread driving the real device
    // reads, so a test sets them before it creates the device, or after FinishRendering has
    // emptied the queue.
    int presentSleepMicroseconds = 0;
    int markerSleepMicroseconds = 0;
    bool invalidState = false; // the real device reports a lost state until it is handled
    bool countMarkers = false;
    std::mt19937* random = nullptr; // set: random short sleeps while counting
    bool windowBackBuffer = false;  // the real device has a window's back buffer (320 by 180, 2 samples)
};
// A global, because the device is built by a plain factory function whose only argument is the
// renderer. There is no other way to hand a test's wishes to the constructor.
ThreadedTestHooks s_ThreadedHooks;

class QueuedTestGpuProgram : public GpuProgram
{
public:
    // The tag comes from the first byte of the code blob, so a test can tell from GetTag which
    // blob a program was made from.
    explicit QueuedTestGpuProgram(int tag) { m_Tag = tag; }
};

// Upload steps the real device has run; the test's upload service completes a fence after three.
std::atomic<int> s_ThreadedUploadSteps{0};
// Draws the real device received after the clients' shared declaration cache was gone.
std::atomic<int> s_DrawsWithoutDeclarationCache{0};

struct TestPoseBuffer : GPUSkinPoseBuffer
{
};

// Adds to the recording device what the threaded tests need: a window's back buffer, compute
// calls, program creation and the delays of the hooks. Its extra calls go to computeLog, which is
// separate from the base log, so ClearLog does not empty it and a test that wants both has to read
// both.
class ThreadedTestDevice : public RecordingGfxDevice
{
public:
    // Small shared dynamic buffers: every draw record keeps a copy of its buffer.
    ThreadedTestDevice() : RecordingGfxDevice(2, 4096, 1024)
    {
        // Without the hook the back buffer pointers stay as the base class set them, and the
        // surface array is not used.
        if (!s_ThreadedHooks.windowBackBuffer)
            return;
        // One window's surfaces, and another context's window that SetActiveContext switches to.
        for (int i = 0; i < 4; ++i)
        {
            // Entries 0 and 1 are colour and depth of the first window, 2 and 3 those of the
            // second. For i = 3 this gives 640 by 360, one sample and colorSurface 0, so the two
            // windows differ in size and in sample count.
            RenderSurfaceBase& w = windowSurfaces[i];
            // Clears the fields that are not set below, so that whoever copies or compares the
            // whole structure sees defined values.
            memset((void*)&w, 0, sizeof(w));
            w.width = i < 2 ? 320 : 640;
            w.height = i < 2 ? 180 : 360;
            w.depth = 1;
            w.samples = i < 2 ? 2 : 1;
            w.dim = kTexDim2D;
            w.colorSurface = i % 2 == 0 ? 1 : 0;
            w.backBuffer = 1;
        }
        // The pointers lead into this object's own array, so they are valid exactly as long as the
        // device is.
        m_BackBufferColor = &windowSurfaces[0];
        m_BackBufferDepth = &windowSurfaces[1];
    }
    // The context argument is not looked at: any call switches to the second window. A test can
    // therefore pass a made-up pointer.
    void SetActiveContext(void*) override
    {
        if (!s_ThreadedHooks.windowBackBuffer)
            return;
        m_BackBufferColor = &windowSurfaces[2];
        m_BackBufferDepth = &windowSurfaces[3];
    }
    RenderSurfaceBase windowSurfaces[4];
    // An empty blob fails; any other makes a program of the kind in its first byte, noting the
    // thread that made it. A blob of two or more bytes makes a program that reads "_Tint" and the
    // vertex position.
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& blob, CreateGpuProgramOutput& output) override
    {
        // Tests read the thread list under this same mutex, while programs may be created on the
        // render thread.
        std::lock_guard<std::mutex> lock(programMutex);
        // Noted before the blob is checked, so a failed creation leaves its thread in the list
        // too.
        programThreads.push_back(std::this_thread::get_id());
        if (blob.empty())
            return nullptr;
        // A one-byte blob such as {1} leaves the output untouched. The two-byte {6, 1} makes a
        // program with tag 6 that also has one four-component parameter and one channel binding.
        if (blob.size() > 1)
        {
            GpuProgramParameters& params = output.CreateParams();
            // The name set of the output is passed along so that the parameter's name is
            // registered with the pass. The sub-program test looks for it there.
            params.AddVectorParam("_Tint", 0, 0, 0, 4, -1, output.GetPropertyNames());
            params.UpdateParamBufferSize();
            output.CreateChannelAssigns().Bind(kShaderChannelVertex, kVertexCompVertex);
        }
        return OSTRA_NEW(QueuedTestGpuProgram, kMemShader)(blob[0]);
    }
    // Only the name is logged. The program's address is left out, so these lines can be compared
    // between runs as they are.
    void SetGpuProgramName(GpuProgram*, const char* name) override { computeLog.push_back(std::string("SetGpuProgramName ") + name); }
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID texture) override
    {
        computeLog.push_back("AsyncResourceUpload " + std::to_string(timeSliceMs) + " " + std::to_string(bufferSizeMB) + " " +
                             std::to_string(texture.m_ID));
        // The counter is what the test's upload service consults, so each step brings the fence
        // nearer to completion. It is atomic because steps may run on the render thread while the
        // test thread reads it.
        ++s_ThreadedUploadSteps;
    }
    void UpdateComputeResources(unsigned textureCount, const TextureID* textureIDs, const TextureDimension* textureDimensions,
                                const int* textureBindPoints, unsigned samplerCount, const uint32_t* builtinSamplers,
                                unsigned inBufferCount, const ComputeBufferID* inBufferIDs, const int* inBufferBindPoints,
                                const ComputeBufferCounter* inBufferCounters, unsigned outCount, const ComputeBufferID* outBufferIDs,
                                const TextureID* outTextureIDs, const TextureDimension* outTextureDimensions,
                                const uint32_t* outBindPoints, const ComputeBufferCounter* outCounters) override
    {
        // Each list is walked with its own count, so empty lists add nothing and the line is then
        // the bare call name. A texture 11 of dimension 2 at bind point 0 reads as tex11/2@0.
        std::string line = "UpdateComputeResources";
        for (unsigned i = 0; i < textureCount; ++i)
            line += " tex" + std::to_string(textureIDs[i].m_ID) + "/" + std::to_string(textureDimensions[i]) + "@" +
                    std::to_string(textureBindPoints[i]);
        for (unsigned i = 0; i < samplerCount; ++i)
            line += " sampler" + std::to_string(builtinSamplers[i]);
        for (unsigned i = 0; i < inBufferCount; ++i)
            line += " in" + std::to_string(inBufferIDs[i].m_ID) + "@" + std::to_string(inBufferBindPoints[i]) + "c" +
                    std::to_string(inBufferCounters[i].bindIndex) + "," + std::to_string(inBufferCounters[i].offset);
        for (unsigned i = 0; i < outCount; ++i)
            line += " out" + std::to_string(outBufferIDs[i].m_ID) + "/tex" + std::to_string(outTextureIDs[i].m_ID) + "/" +
                    std::to_string(outTextureDimensions[i]) + "@" + std::to_string(outBindPoints[i]) + "c" +
                    std::to_string(outCounters[i].bindIndex) + "," + std::to_string(outCounters[i].offset);
        computeLog.push_back(line);
    }
    std::mutex programMutex;
    std::vector<std::thread::id> programThreads;

    // Compute, which the recording device leaves empty: handles are numbered, data is kept.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, unsigned codeSize) override
    {
        // An order-sensitive checksum stands for the code, so that damaged or swapped bytes change
        // the log without thousands of bytes in it. The bytes 1, 2 give 1 * 31 + 2 = 33, while 2,
        // 1 give 63. Overflow wraps, which is well defined for unsigned numbers.
        uint32_t sum = 0;
        for (unsigned i = 0; i < codeSize; ++i)
            sum = sum * 31 + code[i];
        computeLog.push_back("CreateComputeProgram " + std::to_string(codeSize) + " sum=" + std::to_string(sum));
        // The handle is 0x100 plus the number of lines logged so far, so it is not null and is the
        // same in each mode as long as the calls before it were the same. When the creation is the
        // first line, the handle is 257.
        return ComputeProgramHandle(reinterpret_cast<void*>((uintptr_t)(0x100 + computeLog.size())));
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The value is logged first because Reset wipes it from the caller's handle.
        computeLog.push_back("DestroyComputeProgram " + std::to_string((uintptr_t)program.object));
        program.Reset();
    }
    void SetComputeProgram(ComputeProgramHandle program) override
    {
        computeLog.push_back("SetComputeProgram " + std::to_string((uintptr_t)program.object));
    }
    void DispatchComputeProgram(ComputeProgramHandle program, ComputeBufferID args, uint32_t offset) override
    {
        computeLog.push_back("DispatchIndirect " + std::to_string((uintptr_t)program.object) + " " + std::to_string(args.m_ID) +
                             " " + std::to_string(offset));
    }
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel&, std::vector<ComputeShaderCB>&,
                                        std::vector<ComputeShaderParam>&, bool) override
    {
        computeLog.push_back("ResolveComputeProgramResources " + std::to_string((uintptr_t)program.object));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { computeLog.push_back("DestroyComputeBuffer " + std::to_string(id.m_ID)); }
    // Allocated under the same memory label that DeleteGPUSkinPoseBuffer frees with. The two must
    // stay a pair.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return OSTRA_NEW(TestPoseBuffer, kMemGfxDevice)(); }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override
    {
        computeLog.push_back("DeleteGPUSkinPoseBuffer");
        OSTRA_DELETE(pose, kMemGfxDevice);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int vertexStreamCount,
                     const DrawBuffersRange* drawRanges, int drawRangeCount, VertexDeclaration* vertexDecl,
                     const ChannelAssigns& channels) override
    {
        // Checked on the thread that replays the draw and at the moment it does so, which is the
        // only place where a cache that was freed too early would show.
        if (gThreadedVertexDeclCache == nullptr)
            ++s_DrawsWithoutDeclarationCache;
        RecordingGfxDevice::DrawBuffers(indexBuffer, vertexStreams, vertexStreamCount, drawRanges, drawRangeCount, vertexDecl,
                                        channels);
    }
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) override
    {
        computeLog.push_back("Dispatch " + std::to_string((uintptr_t)program.object) + " " + std::to_string(x) + " " +
                             std::to_string(y) + " " + std::to_string(z));
    }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        // Replaces the whole content for this id, so a shorter upload leaves no tail of an earlier
        // one.
        computeData[buffer.m_ID].assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, size_t destSize) override
    {
        const std::vector<uint8_t>& d = computeData[buffer.m_ID];
        // Copies the smaller of the two sizes. A destination larger than the stored data keeps its
        // remaining bytes as they were.
        memcpy(dest, d.data(), std::min(destSize, d.size()));
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ConstantBufferHandle* out) override
    {
        for (unsigned i = 0; i < count; ++i)
        {
            // The handle is derived from the size: 16 gives 0x210 and 64 gives 0x240. It is
            // predictable in each mode, but two buffers of equal size share one value, so tests
            // use different sizes.
            out[i] = ConstantBufferHandle(reinterpret_cast<void*>((uintptr_t)(0x200 + sizes[i])));
            computeLog.push_back("CreateConstantBuffer " + std::to_string(sizes[i]));
        }
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        for (unsigned i = 0; i < count; ++i)
            computeLog.push_back("DestroyConstantBuffer " + std::to_string((uintptr_t)buffers[i].object));
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, uint32_t dirtyMask, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override
    {
        // An update with nothing in it still leaves a line. Otherwise a client that forwards empty
        // updates would look the same as one that drops them.
        if (count == 0)
            computeLog.push_back("UpdateConstantBuffers none");
        // The first byte found at each buffer's offset shows that data and offsets arrived
        // together. With bytes counting up from 0 and offsets 0 and 16, the lines say first=0 and
        // first=16.
        for (unsigned i = 0; i < count; ++i)
            computeLog.push_back("UpdateConstantBuffer " + std::to_string((uintptr_t)buffers[i].object) + " mask=" +
                                 std::to_string(dirtyMask) + " bind=" + std::to_string(bindPoints[i]) + " first=" +
                                 std::to_string(data[offsets[i]]) + " size=" + std::to_string(sizes[i]));
    }
    bool IsValidState() override { return !s_ThreadedHooks.invalidState; }
    bool HandleInvalidState() override
    {
        // Remembers whether the calling thread owned the real device at this moment. By the time
        // the test looks, ownership has been handed back.
        handledOnOwner = IsRealGfxDeviceThreadOwner();
        // Ends the lost state, so the next IsValidState call answers true and the device is not
        // handled twice.
        s_ThreadedHooks.invalidState = false;
        return true;
    }
    bool handledOnOwner = false;
    void SetTextureName(TextureID texture, const char* name) override
    {
        computeLog.push_back("SetTextureName " + std::to_string(texture.m_ID) + " " + name);
    }
    std::vector<std::string> computeLog;
    std::map<uint32_t, std::vector<uint8_t>> computeData;

    void PresentFrame() override
    {
        // The sleep comes before the call is logged, so the present line appears only after the
        // delay has passed.
        if (s_ThreadedHooks.presentSleepMicroseconds)
            std::this_thread::sleep_for(std::chrono::microseconds(s_ThreadedHooks.presentSleepMicroseconds));
        RecordingGfxDevice::PresentFrame();
    }
    void InsertCustomMarker(int eventId) override
    {
        // Applies to logged and to counted markers alike, so a slow reader can be combined with
        // either.
        if (s_ThreadedHooks.markerSleepMicroseconds)
            std::this_thread::sleep_for(std::chrono::microseconds(s_ThreadedHooks.markerSleepMicroseconds));
        // Counting replaces logging here, because a test with a million markers would otherwise
        // build a million strings.
        if (!s_ThreadedHooks.countMarkers)
        {
            RecordingGfxDevice::InsertCustomMarker(eventId);
            return;
        }
        // The expected number moves on only on a match. If marker 2 is lost and 0, 1, 3, 4 arrive,
        // nextMarker stays at 2 and two markers count as out of order, so a single loss cannot be
        // hidden by what follows it.
        if (eventId == nextMarker)
            ++nextMarker;
        else
            ++markersOutOfOrder;
        // Pauses at about one marker in 50000, some twenty times in a million, so the reader falls
        // behind at irregular places without making the test slow.
        if (s_ThreadedHooks.random && (*s_ThreadedHooks.random)() % 50000 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int nextMarker = 0;
    int markersOutOfOrder = 0;
};

// The function handed to the startup code as the real device's factory. It allocates with the
// label kMemGfxDevice, and whoever deletes the device has to use the same one.
GfxDevice* MakeThreadedTestDevice(GfxDeviceRenderer renderer)
{
    ThreadedTestDevice* device = OSTRA_NEW(ThreadedTestDevice, kMemGfxDevice)();
    device->SetRenderer(renderer);
    return device;
}

} // namespace ThreadedDeviceTestsSupport
using namespace ThreadedDeviceTestsSupport;

class ThreadedDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // Reset before the factory is installed, since the device's constructor reads the hooks.
        // Without it a test could inherit the delays of the one before.
        s_ThreadedHooks = ThreadedTestHooks();
        gfxtest::InstallThreadedDeviceStartup(MakeThreadedTestDevice);
    }
    void TearDown() override
    {
        // The startup is reset before the hooks, so whatever this reset still runs sees the hooks
        // the test had chosen.
        gfxtest::ResetThreadedDeviceStartup();
        s_ThreadedHooks = ThreadedTestHooks();
    }

    // Forces one mode and builds the device through the normal startup path: 0 calls the real
    // device directly, 1 puts a client and a render thread in front of it, 2 a client without a
    // thread. Hooks and replaced factories have to be in place before this call.
    GfxDevice& Create(int mode)
    {
        g_ForcedGfxThreadingMode = mode;
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_NE(nullptr, device);
        // Catches a silent fallback to another mode, after which Client() would cast to the wrong
        // type. EXPECT is used because ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_EQ(mode, (int)GetGfxThreadingMode());
        return *device;
    }
    // The cast is unchecked and holds only while MakeThreadedTestDevice is the real device's
    // factory. In mode 1 the render thread writes the logs behind it, so call FinishRendering or
    // wait on a fence before reading them.
    ThreadedTestDevice& Real() { return static_cast<ThreadedTestDevice&>(GetRealGfxDevice()); }
    // Usable in modes 1 and 2 only. In mode 0 the global device is the real one and this cast
    // would be wrong.
    GfxDeviceClient& Client() { return static_cast<GfxDeviceClient&>(GetGfxDevice()); }
};

namespace ThreadedDeviceTestsSupport
{

// Pointers differ from run to run: name them by order of first appearance.
std::vector<std::string> NormalizedLog(const std::vector<std::string>& log)
{
    // One map serves the whole log, so a pointer keeps its name from line to line. If one run
    // shows 0x5500 where another shows 0x7700, both turn into the same name as long as they first
    // appear at the same place. Two objects mixed up in one run still give a different text.
    std::map<std::string, std::string> names;
    std::vector<std::string> out;
    // The length of the pointer text ("0x" and lower-case hex digits, or "(nil)") at i; 0 when none.
    auto pointerAt = [](const std::string& line, size_t i) -> size_t {
        // The compare overload with a length stops at the end of the string, so a line that ends
        // soon after i is no special case.
        if (line.compare(i, 5, "(nil)") == 0)
            return 5;
        if (line.compare(i, 2, "0x") != 0)
            return 0;
        size_t end = i + 2;
        while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || (line[end] >= 'a' && line[end] <= 'f')))
            ++end;
        // A lone "0x" without digits after it does not count as a pointer and is copied like any
        // other text.
        return end > i + 2 ? end - i : 0;
    };
    for (const std::string& line : log)
    {
        std::string result;
        for (size_t i = 0; i < line.size();)
        {
            const size_t length = pointerAt(line, i);
            if (length == 0)
            {
                // Not a pointer: copy one character and try again at the next one.
                result += line[i++];
                continue;
            }
            const std::string p = line.substr(i, length);
            if (!names.count(p))
                names[p] = p == "(nil)" ? "null" : "P" + std::to_string(names.size());
            // The loop then skips the whole pointer text. Moving on by one character would copy
            // its digits into the result and bring the difference back.
            result += names[p];
            i += length;
        }
        out.push_back(result);
    }
    return out;
}

class ScriptGpuProgram : public GpuProgram
{
};

// The pieces the frame script draws with.
struct FrameScriptData
{
    FrameScriptData() : sheetA(kMemTempAlloc), sheetB(kMemTempAlloc)
    {
        // The parameters appear in the log in this order: _Scale as #0, _Color as #1 and _Missing
        // as #2, the last with two vectors and so eight floats. The expected text in the first
        // test depends on it.
        params.AddVectorParam("_Scale", 0, 0, 0, 1, -1, nullptr);
        params.AddVectorParam("_Color", 1, 0, 0, 4, -1, nullptr);
        // Sheet A has no property of this name. A list recorded with A therefore cannot reuse
        // anything found while recording and has to look the name up again when it is called with
        // sheet B.
        params.AddVectorParam("_Missing", 2, 2, 0, 4, -1, nullptr);
        params.AddMatrixParam("_Mat", 3, 0, 0, 4, 4, -1, nullptr);
        params.AddTextureParam("_MainTex", 0, 0, kTexDim2D, nullptr);
        // Called after the last parameter has been added, because the packed size has to cover
        // them all.
        params.UpdateParamBufferSize();

        sheetA.SetFloat(ZazovoDor::FastPropertyName("_Scale"), 2.0f);
        sheetA.SetVector(ZazovoDor::FastPropertyName("_Color"), Vector4f(1, 0, 0, 1));
        Matrix4x4f m;
        m.SetTranslate(Vector3f(1, 2, 3));
        sheetA.SetMatrix(ZazovoDor::FastPropertyName("_Mat"), m);
        sheetA.SetTextureWithNoAuxiliaryProperties(ZazovoDor::FastPropertyName("_MainTex"), TextureID(7), kTexDim2D);

        // Another layout: properties in other places, one more, and the one A lacks.
        sheetB.SetVector(ZazovoDor::FastPropertyName("_Other"), Vector4f(9, 9, 9, 9));
        // Placed ahead of _MainTex so that the texture sits at another position than in sheet A. A
        // replay that remembered positions and not names would pick texture 3 instead of 8.
        sheetB.SetTextureWithNoAuxiliaryProperties(ZazovoDor::FastPropertyName("_OtherTex"), TextureID(3), kTexDim2D);
        sheetB.SetVector(ZazovoDor::FastPropertyName("_Color"), Vector4f(0, 1, 0, 1));
        // Two vectors, matching the array size of the parameter, so the replay has to copy the
        // whole array and not just its first element.
        const Vector4f missing[2] = {Vector4f(5, 6, 7, 8), Vector4f(1, 1, 1, 1)};
        sheetB.SetArrayProperty(ZazovoDor::FastPropertyName("_Missing"), ShaderPropertySheet::kShaderPropVector, missing,
                                sizeof(Vector4f), 2);
        sheetB.SetFloat(ZazovoDor::FastPropertyName("_Scale"), 3.0f);
        m.SetTranslate(Vector3f(4, 5, 6));
        sheetB.SetMatrix(ZazovoDor::FastPropertyName("_Mat"), m);
        sheetB.SetTextureWithNoAuxiliaryProperties(ZazovoDor::FastPropertyName("_MainTex"), TextureID(8), kTexDim2D);
    }
    ScriptGpuProgram program;
    GpuProgramParameters params;
    ShaderPropertySheet sheetA;
    ShaderPropertySheet sheetB;
};

// Sets the same program and values by whichever route the mode has. With a client the sheet is
// handed over and the client does the packing. In direct mode the packing is done here and its
// result goes straight to the real device, which makes mode 0 the reference for the other two.
void ScriptSetShaders(GfxDevice& device, FrameScriptData& data, const ShaderPropertySheet& sheet)
{
    // Only slot 1 is filled, which is why the expected log lines speak of stage 1. The null slots
    // test that empty stages are carried along.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &data.program, nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &data.params, nullptr, nullptr, nullptr, nullptr};
    if (GetGfxThreadingMode() != kGfxThreadingModeDirect)
    {
        static_cast<GfxDeviceClient&>(device).SetShaderPrograms(programs, params, nullptr, &sheet);
        return;
    }
    // The packed values live in this buffer and outValues points into it, so it has to last until
    // SetShadersThreadable has returned.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    GpuProgram* outPrograms[kShaderTypeCount];
    const GpuProgramParameters* outParams[kShaderTypeCount];
    const uint8_t* outValues[kShaderTypeCount];
    GraphicsHelper::PrepareShaderParameterBuffer(buffer, outPrograms, outParams, outValues, programs, params, nullptr, &sheet);
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(outPrograms, outParams, outValues);
}

// States, shaders, draws, render targets, a display list with patches, uploads and readbacks.
void RunFrameScript(GfxDevice& d, FrameScriptData& data)
{
    // Everything the script does is compared between modes, so a call added here must use fixed
    // values and must not depend on time, on addresses or on the mode.
    d.BeginFrame();
    d.SetViewport(RectT<int>(0, 0, 64, 32));
    d.SetScissorRect(RectT<int>(1, 2, 30, 20));
    d.DisableScissor();
    GfxBlendState blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    GfxDepthState depthState = {1, 4};
    GfxStencilState stencil = {};
    GfxRasterState raster = {2, 1, 0.5f};
    DeviceBlendState* b = d.CreateBlendState(blend);
    EXPECT_EQ(b, d.CreateBlendState(blend)) << "one object per description";
    d.SetBlendState(b);
    d.SetDepthState(d.CreateDepthState(depthState));
    d.SetStencilState(d.CreateStencilState(stencil), 3);
    d.SetRasterState(d.CreateRasterState(raster));
    Matrix4x4f world, view, proj;
    world.SetTranslate(Vector3f(1, 0, 0));
    view.SetTranslate(Vector3f(0, 0, -5));
    proj.SetIdentity();
    // Makes the matrix differ from identity, so a projection that got lost on the way would show
    // in the log.
    proj.Get(0, 0) = 2;
    d.SetWorldMatrix(world);
    d.SetViewMatrix(view);
    d.SetProjectionMatrix(proj);
    d.SetWireframe(true);
    // Off again directly after on: both calls must arrive, so a client that merged the pair would
    // fail the comparison.
    d.SetWireframe(false);
    d.SetSRGBWrite(true);
    d.SetBackfaceMode(true);
    d.SetGlobalDepthBias(1.5f, 2.5f);
    d.Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1), 1.0f, 0);

    RenderSurfaceHandle color = d.CreateRenderColorSurface(TextureID(5), 32, 16, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = d.CreateRenderDepthSurface(TextureID(6), 32, 16, 1, kTexDim2D, 1, 0);
    GfxRenderTargetSetup setup = {};
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    d.SetRenderTargets(setup);
    // The width has to be right as soon as the call returns. In mode 1 the render thread may not
    // have reached the command yet.
    EXPECT_EQ(32, d.GetActiveRenderSurfaceWidth());
    d.Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    GfxBuffer* vb = d.CreateVertexBuffer();
    GfxBuffer* ib = d.CreateIndexBuffer();
    // Four vertices of three floats, 48 bytes in all, which the six indices below join into two
    // triangles.
    const float vertices[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    d.UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    d.UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    // Offset 12 with size 12 is exactly the second vertex. The three writes turn (1, 0, 0) into
    // (7, 8, 9), and the vertex bytes saved with the draw show whether the change arrived before
    // it.
    float* write = static_cast<float*>(d.BeginBufferWrite(vb, 12, 12));
    // ASSERT only leaves this function, not the test that called it. The test then goes on and
    // compares a shortened log.
    ASSERT_NE(nullptr, write);
    write[0] = 7;
    write[1] = 8;
    write[2] = 9;
    d.EndBufferWrite(vb, 12);

    VertexChannelsInfo channelsInfo;
    channelsInfo.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;

    ScriptSetShaders(d, data, data.sheetA);
    // The declaration is asked for right before the draw: a client makes the real one lazily.
    VertexDeclaration* decl = d.GetVertexDeclaration(channelsInfo);
    d.DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);

    // A dynamic chunk: written on the caller's side, shipped whole, drawn from the real buffer.
    DynamicVBOChunkHandle chunk;
    DynamicVBO& dynamic = d.GetDynamicVBO();
    // Asks for room for four vertices of 12 bytes and six indices. The chunk's pointers may be
    // written until ReleaseChunk, which also takes the counts really used, and the draw may come
    // only after that.
    ASSERT_TRUE(dynamic.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
    memcpy(chunk.vbPtr, vertices, sizeof(vertices));
    memcpy(chunk.ibPtr, indices, sizeof(indices));
    dynamic.ReleaseChunk(chunk, 4, 6);
    dynamic.DrawChunk(chunk, channels, 1, decl);

    // 4 by 4 pixels of 4 bytes make 64. Only the first four bytes are named, the others are zero.
    const uint8_t pixels[64] = {1, 2, 3, 4};
    d.UploadTexture2D(TextureID(9), kTexDim2D, pixels, sizeof(pixels), 4, 4, 4, 1, 0, 0);
    d.SetTextureParams(TextureID(9), kTexDim2D, 1, 0, 2, 0.5f, false, 0, 0);

    // A display list of state and shaders, called with another sheet; without a client the same
    // calls are made directly.
    if (GetGfxThreadingMode() != kGfxThreadingModeDirect)
    {
        GfxDeviceClient& client = static_cast<GfxDeviceClient&>(d);
        // From here to EndRecording the calls go into the list and not to the device.
        ASSERT_TRUE(client.BeginRecording());
        d.SetViewport(RectT<int>(4, 4, 8, 8));
        ScriptSetShaders(d, data, data.sheetA);
        GfxDisplayList* list = nullptr;
        // Ending the recording also runs it once, with the sheet given here. The draw after it
        // therefore uses sheet A, as the first draw of the direct branch does.
        ASSERT_TRUE(client.EndRecording(&list, data.sheetA));
        ASSERT_NE(nullptr, list);
        d.DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
        list->Call(data.sheetB);
        d.DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
        // Gives up the script's reference while the call above may still be queued. The queued
        // call holds a reference of its own, so the list lasts until it has been replayed.
        list->Release();
    }
    else
    {
        // This branch has to spell out what the list's two runs do, in the same order. A change to
        // one branch without the other makes the logs differ.
        d.SetViewport(RectT<int>(4, 4, 8, 8));
        ScriptSetShaders(d, data, data.sheetA);
        d.DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
        d.SetViewport(RectT<int>(4, 4, 8, 8));
        ScriptSetShaders(d, data, data.sheetB);
        d.DrawBuffers(ib, &stream, 1, &range, 1, decl, channels);
    }

    // A setup without surfaces takes the script's own two out of use before they are destroyed
    // below.
    GfxRenderTargetSetup back = {};
    back.colorCount = 1;
    back.cubemapFace = -1;
    d.SetRenderTargets(back);
    uint8_t rgba[16];
    // The false comes from the real device, so in mode 1 the answer has to travel back from the
    // render thread before the call can return. Two by two pixels of four bytes fill the 16-byte
    // array.
    EXPECT_FALSE(d.CaptureScreenshot(0, 0, 2, 2, rgba));
    // The image type belongs to the texture layer; the device only passes it on.
    alignas(16) static char imageStorage[64];
    EXPECT_FALSE(d.ReadbackImage(*reinterpret_cast<ImageReference*>(imageStorage), 0, 0, 2, 2, 1, 1));
    d.EndFrame();
    d.PresentFrame();
    d.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    d.DeleteBuffer(vb);
    d.DeleteBuffer(ib);
    // Waits until everything queued has run, so the caller can read the real device's log straight
    // away.
    d.FinishRendering();
}
} // namespace
using namespace ThreadedDeviceTestsSupport;

// Mode 0 calls the real device without anything in between and so sets the standard. The other two
// must give the same log, pointers aside, and the same buffer bytes at each draw.
TEST_F(ThreadedDevice, OneFrameScriptGivesTheSameDeviceCallsInEveryMode)
{
    std::vector<std::string> logs[3];
    std::vector<RecordingGfxDevice::Draw> draws[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        FrameScriptData data;
        GfxDevice& device = Create(mode);
        // Drops whatever was logged while the device was created, so only the script's calls are
        // compared.
        Real().ClearLog();
        RunFrameScript(device, data);
        // Taken as copies before DestroyGfxDevice, since the log and the draws belong to the
        // device.
        logs[mode] = NormalizedLog(Real().GetLog());
        draws[mode] = Real().GetDraws();
        DestroyGfxDevice();
    }
    ASSERT_FALSE(logs[0].empty());
    // The display list's replay carries the second sheet's values, found by name in its layout.
    const std::string patched = "SetShadersThreadable [stage 1 #0=3 #1=0,1,0,1 #2=5,6,7,8,1,1,1,1";
    int patchedLines = 0;
    for (const std::string& line : logs[0])
        if (line.compare(0, patched.size(), patched) == 0)
        {
            ++patchedLines;
            EXPECT_NE(std::string::npos, line.find("tex0=8")) << line;
        }
    // Looking at the direct log is enough, as the two others are compared with it in full just
    // below. Exactly one line may carry sheet B's values: scale 3, the green colour and the two
    // vectors that sheet A lacks.
    EXPECT_EQ(1, patchedLines);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
    // The plain draw, the dynamic chunk, and one draw after each of the two runs of the list.
    EXPECT_EQ(draws[0].size(), 4u);
    for (int mode = 1; mode < 3; ++mode)
    {
        // ASSERT, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(draws[0].size(), draws[mode].size());
        for (size_t i = 0; i < draws[0].size(); ++i)
        {
            // The log has no buffer contents, so these are compared on their own. EXPECT_TRUE on
            // the comparison keeps a failure from printing whole buffers.
            EXPECT_TRUE(draws[0][i].vertexBytes == draws[mode][i].vertexBytes) << "mode " << mode << " draw " << i;
            EXPECT_TRUE(draws[0][i].indexBytes == draws[mode][i].indexBytes) << "mode " << mode << " draw " << i;
        }
    }
}

// A small ring makes every command of the script meet the ring's end somewhere: the items each
// side reads must be the ones written, or the reader loses step.
TEST_F(ThreadedDevice, TheFrameScriptReadsInStepAcrossTheEndOfASmallRing)
{
    std::vector<std::string> logs[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        // Pass 0 is the direct device and gives the reference log. Pass 1 sends the same calls
        // through a client with a ring of 12288 bytes.
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        if (pass == 0)
            Create(0);
        else
        {
            // Has to come before Create, which calls the factory. The lambda captures nothing, so
            // it can serve as a plain function pointer.
            SetGfxClientDeviceFactory([](GfxDeviceRenderer r, GfxCreateDeviceFlags f) {
                return CreateGfxDeviceClientWithQueueSize(r, f, 12288);
            });
            Create(1);
        }
        GfxDevice& device = GetGfxDevice();
        FrameScriptData data;
        Real().ClearLog();
        // One run does not fill the ring a whole number of times, so over many runs the ring's end
        // falls on different commands.
        for (int run = 0; run < 150; ++run)
        {
            // Puts zero to six extra small commands in front, changing from run to run: run 6 adds
            // six, run 7 none. That moves the starting position, so the runs do not settle into
            // the same few places at the end of the ring.
            for (int shift = 0; shift < run % 7; ++shift)
                device.SetStereoTarget(shift);
            RunFrameScript(device, data);
        }
        logs[pass] = NormalizedLog(Real().GetLog());
        DestroyGfxDevice();
    }
    // A floor of 40 lines for each run. Without it two logs that were cut short in the same way
    // would pass as equal.
    EXPECT_GT(logs[0].size(), 150u * 40u);
    EXPECT_TRUE(logs[0] == logs[1]);
}

TEST_F(ThreadedDevice, DynamicChunksStreamWholeAndEmptyChunksAreNotShipped)
{
    // The ring holds 12288 bytes while the first chunk needs 2000 * 16 = 32000, so that chunk
    // cannot be in the ring as a whole and must pass through it in parts.
    SetGfxClientDeviceFactory([](GfxDeviceRenderer r, GfxCreateDeviceFlags f) { return CreateGfxDeviceClientWithQueueSize(r, f, 12288); });
    Create(1);
    GfxDevice& device = GetGfxDevice();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    DynamicVBO& dynamic = device.GetDynamicVBO();
    struct Case
    {
        // The second case reserves 16 vertices and writes none, so the draw count stays at 1. The
        // third then shows that normal chunks still work after an empty one.
        uint32_t vertices, written;
        size_t draws; // draws the real device sees afterwards
    } cases[] = {{2000, 2000, 1}, {16, 0, 1}, {64, 64, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(dynamic.GetChunk(16, c.vertices, 0, kPrimitiveTriangles, &chunk));
        std::vector<uint8_t> bytes((size_t)c.written * 16);
        // The pattern depends on the case, so bytes left over from the previous chunk would not
        // match.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (uint8_t)(i * 31 + c.vertices);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            memcpy(chunk.vbPtr, bytes.data(), bytes.size());
        dynamic.ReleaseChunk(chunk, c.written, 0);
        // Drawn in the empty case too. Leaving such a draw out is the client's job and not the
        // caller's.
        dynamic.DrawChunk(chunk, channels, 1, nullptr);
        device.FinishRendering();
        ASSERT_EQ(c.draws, Real().GetDraws().size());
        if (c.written)
        {
            const std::vector<uint8_t>& drawn = Real().GetDraws().back().vertexBytes;
            const DrawBuffersRange& range = Real().GetDraws().back().ranges[0];
            // Keeps the comparison below inside the saved bytes. The chunk may start anywhere in
            // the shared buffer, and firstVertex * 16 is its byte offset.
            ASSERT_GE(drawn.size(), range.firstVertex * 16u + bytes.size());
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), drawn.begin() + range.firstVertex * 16u))
                << "a chunk larger than the ring (" << bytes.size() << " bytes) arrives whole";
        }
    }
}

TEST_F(ThreadedDevice, ModeOneRunsANamedRenderThreadAndModeTwoNone)
{
    // Counts this process's threads by name, using the Linux directory that has one entry for each
    // thread. It gives -1 if the directory cannot be opened, which fails the comparisons instead
    // of passing as no worker.
    auto countWorkers = []() {
        int count = 0;
        DIR* dir = opendir("/proc/self/task");
        if (!dir)
            return -1;
        while (dirent* e = readdir(dir))
        {
            // Skips the entries "." and "..", which are not threads.
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            // The name is 15 characters long, the most that Linux keeps for a thread. A longer
            // name would be cut or refused when set and would not be found here.
            if (name == "OstraGfxDeviceW")
                ++count;
        }
        closedir(dir);
        return count;
    };
    // A joined thread's entry leaves /proc a moment after the join returns (the kernel wakes the
    // joiner before it unlists the thread): wait for it, with a guard against a thread that stays.
    auto countWorkersOnceGone = [&]() {
        int count = countWorkers();
        // Polls at most 10000 times with 1 ms in between, so a thread that stays costs about ten
        // seconds and then fails the test. A count of -1 ends the loop at once.
        for (int poll = 0; count > 0 && poll < 10000; ++poll)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            count = countWorkers();
        }
        return count;
    };
    Create(1);
    EXPECT_TRUE(Client().GetWorker()->IsThreaded());
    EXPECT_EQ(1, countWorkers());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "the render thread drives the real device";
    DestroyGfxDevice();
    EXPECT_EQ(0, countWorkersOnceGone());

    Create(2);
    // There is a worker object in this mode as well, but it runs on the calling thread. That
    // thread therefore owns the real device.
    EXPECT_FALSE(Client().GetWorker()->IsThreaded());
    EXPECT_EQ(0, countWorkers());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
}

// Cameras and render textures size the screen's viewport by the back buffer the device hands out:
// the client's back-buffer surfaces describe the real device's, in either mode and after a context
// switch, while staying the client's own surfaces.
TEST_F(ThreadedDevice, TheClientsBackBufferSurfacesDescribeTheRealDevicesWindow)
{
    // Set before Create, as the device fills in its window surfaces in its constructor.
    s_ThreadedHooks.windowBackBuffer = true;
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        struct Expect
        {
            int width, height, samples;
        };
        auto check = [&](const Expect& e, const char* when) {
            SCOPED_TRACE(when);
            RenderSurfaceHandle handles[2] = {Client().GetBackBufferColorSurface(), Client().GetBackBufferDepthSurface()};
            RenderSurfaceHandle real[2] = {Real().GetBackBufferColorSurface(), Real().GetBackBufferDepthSurface()};
            for (int i = 0; i < 2; ++i)
            {
                ASSERT_TRUE(handles[i].IsValid());
                const RenderSurfaceBase& s = *handles[i].object;
                EXPECT_NE(real[i].object, handles[i].object) << "the client hands out its own surface";
                // The client's surface is an object of its own, and the link to the real one has
                // to follow the context switch. Comparing sizes alone would not notice a link that
                // still leads to the old window.
                EXPECT_EQ(real[i].object, RealSurfaceOf(handles[i].object));
                EXPECT_EQ(e.width, s.width);
                EXPECT_EQ(e.height, s.height);
                EXPECT_EQ(e.samples, s.samples);
                EXPECT_EQ(kTexDim2D, s.dim);
                EXPECT_EQ(1, s.backBuffer);
                EXPECT_EQ(i == 0 ? 1 : 0, s.colorSurface);
            }
        };
        check({320, 180, 2}, "after creation");
        // The address is only a token that the test device does not look at. The check follows
        // without FinishRendering, so the switch must have taken effect on both sides by the time
        // the call returns.
        Client().SetActiveContext(reinterpret_cast<void*>(0x10));
        check({640, 360, 1}, "after a context switch");
        DestroyGfxDevice();
    }
}

TEST_F(ThreadedDevice, AReservedIdentifierIsReportedWithThePreviousCommand)
{
    Create(1);
    LogCapture log;
    ThreadedStreamBuffer& stream = *Client().GetCommandQueue();
    // Writes raw commands past the client's methods. The known command comes first because the
    // message names the last command handled, and 10002 is one the render thread has no case for.
    stream.WriteValueType<uint32_t>(kGfxCmd_InvalidateState);
    stream.WriteValueType<uint32_t>(10002);
    // Makes the written words visible to the reader. Until then they only sit in the writer's part
    // of the ring.
    stream.WriteSubmitData();
    // Only the identifier was consumed, so the next command is read in step.
    Client().FinishRendering();
    EXPECT_EQ(1u, log.Count("Gfx command not handled: 10002 (Last command: 10001)"));
    // Had the reader skipped too much or too little after the unknown identifier, it would have
    // taken the next word for something else and this call would not have arrived.
    EXPECT_EQ(1u, Real().CallsNamed("FinishRendering").size());
}

TEST_F(ThreadedDevice, CPUFencesWaitForTheWorkerAndRefuseFencesNotHandedOut)
{
    Create(1);
    LogCapture log;
    GfxDevice& device = GetGfxDevice();
    // Only shows the number that the next fence will get and does not use it up, so the fence
    // inserted below is still number 1.
    EXPECT_EQ(1u, device.GetNextCPUFence());
    // Waiting for a number not handed out yet could last forever. The client logs a message and
    // returns instead.
    device.WaitOnCPUFence(device.GetNextCPUFence());
    EXPECT_EQ(1u, log.Count("CPU fence is invalid or very old!"));

    for (int i = 0; i < 100; ++i)
        device.InsertCustomMarker(i);
    const uint32_t fence = device.InsertCPUFence();
    EXPECT_EQ(1u, fence);
    device.WaitOnCPUFence(fence);
    // There is no FinishRendering before this on purpose: the fence alone has to guarantee that
    // the markers have run.
    EXPECT_EQ(100u, Real().CallsNamed("InsertCustomMarker").size()) << "everything before the fence has run";
    EXPECT_EQ(2u, device.InsertCPUFence());
    // Still one message, so waiting on a proper fence reports nothing.
    EXPECT_EQ(1u, log.Count("CPU fence is invalid or very old!"));
}

TEST_F(ThreadedDevice, TheMainThreadIsNeverMoreThanOnePresentAhead)
{
    // Each present takes at least 3 ms on the render thread and the main thread's part almost
    // nothing, so without pacing the main thread would soon be many frames ahead.
    s_ThreadedHooks.presentSleepMicroseconds = 3000;
    Create(1);
    GfxDeviceClient& client = Client();
    int largestLead = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        client.BeginFrame();
        // Measured directly after BeginFrame. The difference is taken as a signed number, so a
        // worker that is ahead gives a negative lead and not a huge one.
        const int lead = (int)(client.GetPresentFrameID() - client.GetWorker()->GetLastPresentedFrame());
        largestLead = std::max(largestLead, lead);
        client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1, 0);
        client.EndFrame();
        client.PresentFrame();
    }
    // The worker stores its count right after signalling, so one frame of lead is in flight.
    EXPECT_LE(largestLead, 1);
    client.FinishRendering();
    // No frame may have been dropped to keep the pace.
    EXPECT_EQ(20u, Real().CallsNamed("PresentFrame").size());
}

TEST_F(ThreadedDevice, TheClientFrameTimeLeavesOutTimeBlockedOnAFullRing)
{
    // 3000 markers at 20 microseconds keep the reader busy for at least 60 ms, while writing them
    // takes the main thread far less.
    s_ThreadedHooks.markerSleepMicroseconds = 20;
    SetGfxClientDeviceFactory([](GfxDeviceRenderer r, GfxCreateDeviceFlags f) { return CreateGfxDeviceClientWithQueueSize(r, f, 8192); });
    Create(1);
    GfxDevice& device = GetGfxDevice();
    const double start = GfxDeviceTimeSinceStartup();
    device.BeginFrameStats();
    for (int i = 0; i < 3000; ++i)
        device.InsertCustomMarker(i); // 24 KB through an 8 KB ring: the writer waits for the slow reader
    // Stopped before FinishRendering, so the wait for the rest of the queue is in neither the
    // client's frame time nor the wall time.
    device.EndFrameStats();
    const double wall = GfxDeviceTimeSinceStartup() - start;
    device.FinishRendering();
    // Makes sure the writer really was held up. About 1000 markers of 8 bytes fit the ring, so the
    // other 2000 have to wait for the reader, which takes about 40 ms.
    ASSERT_GT(wall, 0.03) << "each marker sleeps on the render thread";
    EXPECT_LT(device.GetFrameStats().GetClientFrameTime(), wall * 0.5);
    // The time is a difference of clock readings, so a tiny negative value from rounding is let
    // through. A large one would mean that too much waiting was taken off.
    EXPECT_GE(device.GetFrameStats().GetClientFrameTime(), -0.001);
}

TEST_F(ThreadedDevice, AMillionCommandsWithRandomWaitsAreEachAppliedOnceInOrder)
{
    std::mt19937 random(1234);
    s_ThreadedHooks.countMarkers = true;
    // The pointer leads to a local generator that the render thread uses while markers run, so
    // nothing on this thread may draw from it.
    s_ThreadedHooks.random = &random;
    Create(1);
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = device.CreateVertexBuffer();
    // The main thread has its own generator because one std::mt19937 must not be used by two
    // threads at once. The fixed seeds repeat the same choices in each run, though the threads'
    // timing still varies.
    std::mt19937 mainRandom(99);
    const int kCommands = 1000000;
    // 5 MiB, more than the 4 MiB that may travel in one piece.
    std::vector<uint8_t> bulk(5u << 20);
    for (int i = 0; i < kCommands; ++i)
    {
        device.InsertCustomMarker(i);
        // True ten times, at 50000, 150000 and so on up to 950000, so large blocks fall between
        // ordinary commands. Each block has other bytes than the one before it.
        if (i % 100000 == 50000)
        {
            // Bulk data larger than half the ring is streamed through it in pieces.
            for (size_t b = 0; b < bulk.size(); ++b)
                bulk[b] = (uint8_t)(b * 7 + (size_t)i);
            device.UpdateBuffer(buffer, 0, 0, (unsigned)bulk.size(), bulk.data(), 0);
        }
        // Now and then the writer rests so that the reader runs dry. Together with the reader's
        // own pauses this exercises both an empty and a full ring.
        if (mainRandom() % 100000 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    device.FinishRendering();
    // Reaching the full count means that each number came when it was expected. The second check
    // rules out extra or repeated markers, which would not change this count.
    EXPECT_EQ(kCommands, Real().nextMarker);
    EXPECT_EQ(0, Real().markersOutOfOrder);
    // Read before DeleteBuffer, since the real buffer goes with the client's one.
    RecordingGfxBuffer* real = static_cast<RecordingGfxBuffer*>(RealBufferOf(buffer));
    ASSERT_NE(nullptr, real);
    EXPECT_TRUE(real->Bytes() == bulk) << "the last streamed block arrived whole";
    device.DeleteBuffer(buffer);
}

TEST_F(ThreadedDevice, BulkDataTravelsInlineUpToHalfTheRingAndStreamedBeyond)
{
    Create(1);
    GfxDeviceClient& client = Client();
    GfxBuffer* buffer = client.CreateVertexBuffer();
    const size_t half = client.GetCommandQueue()->GetMaxNonStreamSize();
    // The two sizes at the boundary are built from this value. It is asserted so that a change of
    // the default ring is noticed here and not through odd byte counts below.
    ASSERT_EQ(4194304u, half);
    struct Case
    {
        // Exactly half still travels inline, and one byte more is streamed. The small case at the
        // end shows that the stream is in step after a streamed one.
        size_t size;
        bool streamed;
    } cases[] = {{half, false}, {half + 1, true}, {64, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> data(c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t)(i * 13 + c.size);
        // Both positions are unsigned 32-bit numbers, so the difference is right even if the
        // position wraps between the two readings.
        const uint32_t before = client.GetCommandQueue()->GetWriterStreamPosition();
        client.UpdateBuffer(buffer, 0, 0, (unsigned)data.size(), data.data(), 0);
        const uint32_t written = client.GetCommandQueue()->GetWriterStreamPosition() - before;
        // The command word and its record (which holds a pointer: 24 bytes on 32-bit, 32 on 64-bit),
        // then the bytes; streamed: a size word, then pieces of 4096 bytes each followed by its marker word.
        const size_t head = 4 + sizeof(GfxCommandRecords::UpdateBuffer);
        // Data is rounded up to whole words of four bytes: 4194305 bytes take 4194308.
        const size_t inlineBytes = head + ((c.size + 3) & ~(size_t)3);
        // Rounds up to whole pieces. 4194305 bytes need 1025 of them, so the marker words add 4 *
        // 1025 = 4100 bytes.
        const size_t pieces = (c.size + 4095) / 4096;
        const size_t streamedBytes = head + 4 + ((c.size + 3) & ~(size_t)3) + 4 * pieces;
        // Only a lower bound, so padding that the writer adds does not fail the test. What it does
        // show is that a streamed block has the extra words.
        EXPECT_GE(written, c.streamed ? streamedBytes : inlineBytes);
        client.FinishRendering();
        EXPECT_TRUE(static_cast<RecordingGfxBuffer*>(RealBufferOf(buffer))->Bytes() == data);
    }
    client.DeleteBuffer(buffer);
}

TEST_F(ThreadedDevice, AnOutOfRangeBufferWriteIsRefusedAndTheStreamStaysInStep)
{
    Create(1);
    LogCapture log;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = device.CreateVertexBuffer();
    const uint8_t sixteen[16] = {};
    device.UpdateBuffer(buffer, 0, 0, sizeof(sixteen), sixteen, 0);
    // Offset 8 plus size 16 ends at 24, past the 16 bytes the buffer has. The client still hands
    // out memory to write to, and the refusal happens when the command is replayed.
    uint8_t* write = static_cast<uint8_t*>(device.BeginBufferWrite(buffer, 8, 16));
    ASSERT_NE(nullptr, write);
    // Fills the full size asked for, because these bytes are part of the stream. The reader has to
    // skip all of them although the write is refused.
    memset(write, 0xAB, 16);
    device.EndBufferWrite(buffer, 16);
    device.SetViewport(RectT<int>(1, 2, 3, 4));
    device.FinishRendering();
    EXPECT_EQ(1u, log.Count("Illegal offset/size in BeginBufferWrite()"));
    // The range is checked before the real device is involved, so it does not even see the
    // attempt.
    EXPECT_TRUE(Real().CallsNamed("BeginBufferWrite").empty());
    EXPECT_EQ(1u, Real().CallsNamed("SetViewport 1 2 3 4").size()) << "the next command was read in step";
    device.DeleteBuffer(buffer);
}

TEST_F(ThreadedDevice, OwnershipLendsTheDeviceToTheMainThreadAndWorkerOnlyCallsGoStraightThere)
{
    Create(1);
    GfxDeviceClient& client = Client();
    client.SetViewport(RectT<int>(0, 0, 1, 1));
    // Taken twice, since ownership is counted. It returns to the render thread only with the
    // second release.
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    EXPECT_FALSE(client.IsSerializing());
    // Every call goes to the real device now, worker-only ones included: the worker is parked.
    client.SetViewport(RectT<int>(0, 0, 2, 2));
    // Two without a FinishRendering: the first call was drained from the queue while ownership was
    // taken, and the second went straight to the device.
    EXPECT_EQ(2u, Real().CallsNamed("SetViewport").size());
    client.AddSetPassStat();
    // Zero stands for no fence, as real fences are numbered from 1.
    EXPECT_EQ(0u, client.InsertCPUFence()) << "no fence while the worker is parked";
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner()) << "still lent: one release of two";
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    EXPECT_TRUE(client.IsSerializing());
    client.SetViewport(RectT<int>(0, 0, 3, 3));
    client.FinishRendering();
    // The third call went through the stream again, so handing the device back restored normal
    // operation.
    EXPECT_EQ(3u, Real().CallsNamed("SetViewport").size());
}

TEST_F(ThreadedDevice, WaitingOperationsWhileRecordingGoToTheMainStreamAndSpoilTheList)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        GfxDeviceClient& client = Client();
        ShaderPropertySheet sheet(kMemTempAlloc);
        ASSERT_TRUE(client.BeginRecording());
        client.SetViewport(RectT<int>(5, 5, 5, 5));
        uint8_t rgba[4];
        // A call that needs an answer cannot sit in a list that runs later. It is sent through the
        // main stream at once, and the recording is marked as unusable.
        client.CaptureScreenshot(0, 0, 1, 1, rgba); // would wait forever inside the recording
        client.FinishRendering();
        // Starts with a value that is not null, so the null below proves that EndRecording wrote
        // it.
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
        EXPECT_FALSE(client.EndRecording(&list, sheet));
        EXPECT_EQ(nullptr, list);
        client.FinishRendering();
        const std::vector<std::string>& log = Real().GetLog();
        const auto capture = std::find(log.begin(), log.end(), "CaptureScreenshot 0 0 1 1");
        const auto viewport = std::find(log.begin(), log.end(), "SetViewport 5 5 5 5");
        ASSERT_NE(log.end(), capture);
        ASSERT_NE(log.end(), viewport) << "the spoilt recording still ran once";
        // Both iterators come from the same vector, so comparing them compares positions in the
        // log.
        EXPECT_LT(capture, viewport) << "the waiting call ran at once, the recording at its end";
        DestroyGfxDevice();
    }
}

TEST_F(ThreadedDevice, ACallNestedBeyondTheLevelsIsRefusedAndTheStreamStaysInStep)
{
    // The refusal happens on the render thread while it replays nested lists, so the test has to
    // let that thread catch up before it looks at messages or calls.
    Create(1);
    GfxDeviceClient& client = Client();
    FrameScriptData data;
    // List 0 carries patches; lists 1 to 4 each call the one before.
    GfxDisplayList* lists[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(client.BeginRecording());
        client.SetViewport(RectT<int>(i, 0, 1, 1));
        if (i == 0)
            ScriptSetShaders(client, data, data.sheetA);
        else
            lists[i - 1]->Call(data.sheetB);
        // Each recording is also run once when it ends, so building the lists already replays
        // nested calls.
        ASSERT_TRUE(client.EndRecording(&lists[i], data.sheetA));
    }
    client.FinishRendering();
    // Removes the calls that came from building the lists. The message capture starts after this
    // for the same reason.
    Real().ClearLog();
    LogCapture log;
    // List 4 calls 3, that calls 2, then 1, then 0, which is one level too many. The viewports of
    // 4 to 1 are set, and the call of list 0 is refused.
    lists[4]->Call(data.sheetB);
    // Shows that the outer levels unwind properly: this viewport must come directly after the one
    // of list 1.
    client.SetViewport(RectT<int>(9, 9, 9, 9));
    client.FinishRendering();
    EXPECT_EQ(1u, log.Count("Display list nested deeper than the render thread's levels; the call is refused"));
    const std::vector<std::string> expected = {"SetViewport 4 0 1 1", "SetViewport 3 0 1 1", "SetViewport 2 0 1 1",
                                               "SetViewport 1 0 1 1", "SetViewport 9 9 9 9", "FinishRendering"};
    EXPECT_EQ(expected, Real().GetLog());
    for (GfxDisplayList* l : lists)
        EXPECT_EQ(1, l->GetRefCount()) << "every replayed call gave its reference back";
    for (int i = 4; i >= 0; --i)
        lists[i]->Release();
}

TEST_F(ThreadedDevice, ModeTwoReplaysListsAtOnceOnTheCallingThread)
{
    Create(2);
    GfxDeviceClient& client = Client();
    FrameScriptData data;
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport(RectT<int>(1, 1, 1, 1));
    // The stream has no thread in this mode and calls normally run at once, so an empty log here
    // means that the recording really holds them back.
    EXPECT_TRUE(Real().CallsNamed("SetViewport").empty()) << "serialised calls are recorded";
    // Creating an object in the middle of a recording must not spoil the list, which the next
    // check confirms.
    GfxBuffer* vb = client.CreateVertexBuffer();
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, data.sheetA));
    EXPECT_EQ(1u, Real().CallsNamed("SetViewport").size()) << "ending the recording runs it once";
    list->Call(data.sheetA);
    list->Call(data.sheetA);
    // One run from ending the recording and one from each call, with no FinishRendering needed
    // because everything runs on this thread.
    EXPECT_EQ(3u, Real().CallsNamed("SetViewport").size());
    EXPECT_EQ(1, list->GetRefCount());
    list->Release();
    client.DeleteBuffer(vb);
}

TEST_F(ThreadedDevice, GpuProgramsAreMadeOnTheThreadThatDrivesTheRealDevice)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    // A one-byte blob gives a program with tag 1 and no parameters, which is all this test needs.
    blob.push_back(1);
    const dynamic_array<uint8_t> empty(kMemTempAlloc);
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        GfxDeviceClient& client = Client();
        CreateGpuProgramOutput output;
        GpuProgram* fromMain = client.CreateGpuProgram(5, blob, output);
        ASSERT_NE(nullptr, fromMain);
        // The failure has to travel back like a success does, or the caller would wait for an
        // answer that does not come.
        EXPECT_EQ(nullptr, client.CreateGpuProgram(5, empty, output)) << "a failed creation comes back as null";
        // Two other threads queue at once; each gets its own program back.
        GpuProgram* fromThreads[2] = {};
        // Only with a render thread can other threads be served while the main thread goes on, so
        // this part is left out in mode 2.
        if (mode == 1)
        {
            std::atomic<int> done{0};
            std::thread a([&] {
                CreateGpuProgramOutput o;
                fromThreads[0] = client.CreateGpuProgram(5, blob, o);
                // Only the stream's writer may name it: this thread's name is dropped, not raced in.
                client.SetGpuProgramName(fromThreads[0], "from another thread");
                ++done;
            });
            std::thread b([&] { CreateGpuProgramOutput o; fromThreads[1] = client.CreateGpuProgram(5, blob, o); ++done; });
            // Only the main thread writes the stream; the others are served while it keeps working.
            while (done.load() < 2)
            {
                // Small commands and a flush keep the render thread turning. The helper threads
                // write nothing to the stream and depend on it to notice their requests.
                client.InsertCustomMarker(1);
                client.Flush();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            a.join();
            b.join();
            EXPECT_NE(nullptr, fromThreads[0]);
            // Each request must get its own answer. If the two shared one result, both threads
            // would hold the same program.
            EXPECT_NE(fromThreads[0], fromThreads[1]);
        }
        // A recording does not swallow the creation command.
        ASSERT_TRUE(client.BeginRecording());
        GpuProgram* whileRecording = client.CreateGpuProgram(5, blob, output);
        GfxDisplayList* list = nullptr;
        ShaderPropertySheet sheet(kMemTempAlloc);
        // The list is good although a program was created meanwhile, because that command went
        // past the recording.
        EXPECT_TRUE(client.EndRecording(&list, sheet));
        if (list)
            list->Release();
        EXPECT_NE(nullptr, whileRecording);
        client.FinishRendering();
        {
            std::lock_guard<std::mutex> lock(Real().programMutex);
            // One comparison for both modes: in mode 1 each program must come from another thread
            // than this one, in mode 2 from this one.
            for (std::thread::id id : Real().programThreads)
                EXPECT_EQ(mode == 1, id != std::this_thread::get_id());
        }
        // Empty means that the name set from the helper thread did not arrive.
        EXPECT_TRUE(Real().computeLog.empty()) << testing::PrintToString(Real().computeLog);
        // In mode 2 the two entries from the helper threads are null and are skipped.
        for (GpuProgram* p : {fromMain, fromThreads[0], fromThreads[1], whileRecording})
            if (p)
                client.DestroyGpuProgram(p);
        client.FinishRendering();
        DestroyGfxDevice();
    }
}

TEST_F(ThreadedDevice, ComputeProgramsBuffersAndDataGiveTheSameCallsInEveryMode)
{
    std::vector<std::string> logs[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        GfxDevice& device = Create(mode);
        // The content varies from byte to byte, so the checksum in the log shows whether all 5000
        // bytes arrived in order.
        std::vector<uint8_t> code(5000);
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = (uint8_t)(i * 7);
        ComputeProgramHandle program = device.CreateComputeProgram(code.data(), (unsigned)code.size());
        ASSERT_TRUE(program.IsValid());
        const uint32_t sizes[2] = {16, 64};
        ConstantBufferHandle buffers[2];
        device.CreateComputeConstantBuffers(2, sizes, buffers);
        // 80 bytes hold both buffers, 16 for the first and 64 for the second, which starts at
        // offset 16. Each byte equals its index.
        std::vector<uint8_t> values(80);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (uint8_t)i;
        const uint32_t offsets[2] = {0, 16};
        const int binds[2] = {3, 4};
        // Mask 3 has bits 0 and 1 set, which marks both buffers as changed.
        device.UpdateComputeConstantBuffers(2, buffers, 3, values.data(), sizes, offsets, binds);
        device.SetComputeProgram(program);
        // Every list, each with its own count; the output's high bit asks for the texture.
        const TextureID textures[2] = {TextureID(11), TextureID(12)};
        const TextureDimension dims[2] = {kTexDim2D, kTexDim3D};
        const int textureBinds[2] = {0, 3};
        // Appears in the log in decimal: 0x20001 is 131073.
        const uint32_t samplers[1] = {0x20001};
        const ComputeBufferID inBuffers[1] = {ComputeBufferID(21)};
        const int inBinds[1] = {2};
        const ComputeBufferCounter inCounters[1] = {{5, 16}};
        const ComputeBufferID outBuffers[2] = {ComputeBufferID(31), ComputeBufferID(0)};
        const TextureID outTextures[2] = {TextureID(0), TextureID(13)};
        const TextureDimension outDims[2] = {0, kTexDim2D};
        // The high bit is passed through to the real device untouched, so the expected line shows
        // 0x80000004 as 2147483652.
        const uint32_t outBinds[2] = {1, 0x80000004u};
        const ComputeBufferCounter outCounters[2] = {{-1, -1}, {-1, -1}};
        device.UpdateComputeResources(2, textures, dims, textureBinds, 1, samplers, 1, inBuffers, inBinds, inCounters, 2, outBuffers,
                                      outTextures, outDims, outBinds, outCounters);
        // All counts are zero and all pointers null. Unlike an update of constant buffers without
        // entries, this call must still arrive, as the bare name in the log shows.
        device.UpdateComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
        device.DispatchComputeProgram(program, 4, 2, 1);
        device.SetTextureName(TextureID(4), "albedo");
        // Buffer data larger than half the ring streams through it and comes back whole.
        std::vector<uint8_t> data((5u << 20) + 3);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t)(i * 13);
        device.SetComputeBufferData(ComputeBufferID(9), data.data(), data.size());
        std::vector<uint8_t> back(data.size());
        // Reads back what the call before has just sent, so it has to wait for that upload to be
        // replayed before it returns.
        device.GetComputeBufferData(ComputeBufferID(9), back.data(), back.size());
        EXPECT_TRUE(back == data);
        device.DestroyComputeConstantBuffers(2, buffers);
        device.DestroyComputeProgram(program);
        // The caller's handle is cleared at once, also when the real program is destroyed later on
        // the render thread.
        EXPECT_FALSE(program.IsValid());
        device.FinishRendering();
        logs[mode] = Real().computeLog;
        DestroyGfxDevice();
    }
    // Counts all lines of the compute log. Setting and reading buffer data leave none, so the byte
    // comparison above is what covers them. The fixed indices below rely on this count.
    ASSERT_EQ(13u, logs[0].size());
    EXPECT_EQ("UpdateComputeResources tex11/2@0 tex12/3@3 sampler131073 in21@2c5,16 out31/tex0/0@1c-1,-1 "
              "out0/tex13/2@2147483652c-1,-1",
              logs[0][6]);
    EXPECT_EQ("UpdateComputeResources", logs[0][7]);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
}

// A sub-program compiles once through whichever thread drives the real device, takes the program's
// parameters, names and channels, and gives up its code and name; a GLSL program in the vertex slot
// makes the vertex and fragment stages active.
TEST_F(ThreadedDevice, SubProgramsCompileOnceAndSetTheirStagesInEveryMode)
{
    std::vector<std::string> logs[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        GfxDevice& device = Create(mode);
        Real().ClearLog();
        // The sub-program takes its name from this global when it is constructed, so the global
        // has to be set first. It may be cleared afterwards because the sub-program keeps a copy.
        ZazovoDor::LastParsedShaderName() = "Test/Tinted";
        PropertyNamesSet passNames;
        dynamic_array<uint8_t> code(kMemTempAlloc);
        // The first byte becomes the program's tag. The second only makes the blob longer than one
        // byte, which gives the program its _Tint parameter and vertex channel.
        code.push_back(6);
        code.push_back(1);
        const dynamic_array<uint8_t> noCode(kMemTempAlloc);
        ShaderKeywordSet keywords;
        keywords.Enable(3);
        ZazovoDor::SubProgram* sub = OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, code, &passNames, keywords);
        ZazovoDor::SubProgram* failing = OSTRA_NEW(ZazovoDor::SubProgram, kMemShader)(5, noCode, &passNames, keywords);
        ZazovoDor::LastParsedShaderName().clear();
        EXPECT_EQ("Test/Tinted", std::string(sub->GetName().c_str()));
        EXPECT_TRUE(sub->GetKeywords().IsEnabled(3));

        // In mode 1 the program is made on the render thread, yet it must be there when this
        // returns, since its results are read right away.
        sub->EnsureCompiled();
        GpuProgram* program = sub->GetGpuProgram();
        ASSERT_NE(nullptr, program);
        sub->EnsureCompiled();
        EXPECT_EQ(program, sub->GetGpuProgram()) << "compiled once";
        EXPECT_EQ(6, program->GetTag());
        // The code and the name are only needed for compiling and are given up after a success.
        EXPECT_TRUE(sub->GetCode().empty());
        EXPECT_TRUE(sub->GetName().empty());
        ASSERT_EQ(1u, sub->GetParams().GetValueParams().size());
        EXPECT_EQ(1u, passNames.names.count(ZazovoDor::FastPropertyName("_Tint").index));
        EXPECT_EQ(kShaderChannelVertex, sub->GetChannelAssigns().GetSourceForTarget(kVertexCompVertex));
        // Empty code makes the device return null. The sub-program has to cope with that and keep
        // its name, so that a message can still say which shader failed.
        failing->Compile();
        EXPECT_EQ(nullptr, failing->GetGpuProgram());
        EXPECT_EQ("Test/Tinted", std::string(failing->GetName().c_str())) << "kept until a compile succeeds";

        ShaderPropertySheet sheet(kMemTempAlloc);
        sheet.SetVector(ZazovoDor::FastPropertyName("_Tint"), Vector4f(0.5f, 0.25f, 1, 1));
        SubPrograms programs;
        programs[kShaderVertex] = sub;
        programs[kShaderGeometry] = failing; // not compiled: the stage stays empty
        // Without a client the values are packed by hand, as in the frame script, and the result
        // goes straight to the real device.
        if (mode == 0)
        {
            dynamic_array<uint8_t> buffer(kMemTempAlloc);
            GpuProgram* outPrograms[kShaderTypeCount];
            const GpuProgramParameters* outParams[kShaderTypeCount];
            const uint8_t* outValues[kShaderTypeCount];
            GraphicsHelper::PrepareShaderParameterBuffer(buffer, outPrograms, outParams, outValues, programs, nullptr, &sheet);
            // The vertex stage is the first that has values, so its block begins where the buffer
            // begins. A stage without a program gets a null pointer and no room in the buffer.
            EXPECT_EQ(buffer.data(), outValues[kShaderVertex]);
            EXPECT_EQ(nullptr, outValues[kShaderGeometry]);
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(outPrograms, outParams, outValues);
        }
        else
        {
            // The client answers the stage questions below from what it was just given. The real
            // device would say false to each.
            device.SetShadersMainThread(programs, nullptr, &sheet);
            EXPECT_FALSE(device.IsShaderActive(kShaderNone));
            EXPECT_TRUE(device.IsShaderActive(kShaderVertex));
            EXPECT_TRUE(device.IsShaderActive(kShaderFragment));
            EXPECT_FALSE(device.IsShaderActive(kShaderGeometry));
        }
        device.FinishRendering();
        // Both are deleted while the device still exists, because giving up a compiled program is
        // a device call. The FinishRendering after it lets that call reach the log.
        OSTRA_DELETE(failing, kMemShader);
        OSTRA_DELETE(sub, kMemShader);
        device.FinishRendering();
        // Only the base log needs its pointers renamed. The compute lines hold numbers and names
        // that are the same in each run.
        logs[mode] = NormalizedLog(Real().GetLog());
        for (const std::string& line : Real().computeLog)
            logs[mode].push_back(line);
        DestroyGfxDevice();
    }
    const std::string packed = "SetShadersThreadable [stage 1 #0=0.5,0.25,1,1";
    int packedLines = 0;
    for (const std::string& line : logs[0])
        packedLines += line.compare(0, packed.size(), packed) == 0 ? 1 : 0;
    // A single line with the tint's four values, so the sheet was read through the compiled
    // program's own parameters, and only once.
    EXPECT_EQ(1, packedLines) << testing::PrintToString(logs[0]);
    EXPECT_NE(logs[0].end(), std::find(logs[0].begin(), logs[0].end(), "SetGpuProgramName Test/Tinted"));
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
}

// The upload steps run where the real device is driven, until the upload service reports the fence
// complete; an empty fence waits for nothing.
TEST_F(ThreadedDevice, SyncAsyncResourceUploadRunsUploadStepsUntilTheFenceCompletes)
{
    // Only the question whether a fence is complete is answered here. It turns true after three
    // steps, no matter which fence is asked about.
    static const AsyncUploadServices services = {nullptr, nullptr,
                                                 [](const AsyncFence&) { return s_ThreadedUploadSteps.load() >= 3; }};
    SetAsyncUploadServices(&services);
    std::vector<std::string> logs[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        // Back to zero for each mode. With the count still at 3 the fence would look complete
        // before the first step.
        s_ThreadedUploadSteps = 0;
        GfxDevice& device = Create(mode);
        const AsyncFence none = {0, 0};
        // With the empty fence the call has to return without a step. A step made here would be
        // counted and would leave one fewer for the real fence.
        device.SyncAsyncResourceUpload(TextureID(3), none, 4);
        const AsyncFence fence = {1, 5};
        device.SyncAsyncResourceUpload(TextureID(3), fence, 4);
        device.FinishRendering();
        // The loop asks again after each step, so it stops exactly at the third.
        EXPECT_EQ(3, s_ThreadedUploadSteps.load());
        logs[mode] = Real().computeLog;
        DestroyGfxDevice();
    }
    // The services are global, so they are taken out again before other tests run.
    SetAsyncUploadServices(nullptr);
    EXPECT_EQ(std::vector<std::string>(3, "AsyncResourceUpload 2 4 3"), logs[0]);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
}

namespace
{
// Mapped jobs get a byte amount; chunk jobs a count of 12-byte vertices.
void ThreadedFillJob(GeometryJobData* data)
{
    // The chunk job has 4 vertices and fills 4 * 12 = 48 bytes, the mapped job has 64 bytes and
    // fills 64. The two are told apart by the amount alone when there are no indices, so a mapped
    // job of fewer than 64 bytes would be taken for vertices and overrun its range.
    if (data->vertexData)
        memset(data->vertexData, 0x2B, data->vertexAmount * (data->indexData == nullptr && data->vertexAmount < 64 ? 12u : 1u));
}
} // namespace

// Jobs fill real device memory wherever the real device is driven; the draws see the same bytes.
TEST_F(ThreadedDevice, GeometryJobsFillTheRealBuffersInEveryMode)
{
    std::vector<std::string> logs[3];
    std::vector<RecordingGfxDevice::Draw> draws[3];
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(mode);
        GfxDevice& device = Create(mode);
        Real().ClearLog();
        GfxBuffer* vb = device.CreateVertexBuffer();
        // Gives the buffer its 256 bytes without data. The checks at the end expect the part that
        // no job touched to be zero.
        device.UpdateBuffer(vb, 1, 0, 256, nullptr, 0);
        UniqueIDGenerator& ids = device.GetGeometryJobFenceGenerator();
        const UniqueSmallID mapped = ids.CreateID();
        GeometryJobData data[2] = {};
        // The job is to fill 64 bytes from offset 64, which is the second quarter of the buffer.
        GeometryJobInstruction in = {mapped, &data[0], JobFence(), 16, 4, 0, vb, 64, 64, nullptr, 0, 0};
        device.ScheduleGeometryJobsInternal(ThreadedFillJob, &in, 1);
        // Placed before the buffer is drawn, so the job's bytes have to be in the buffer by the
        // time of the draw.
        device.PutGeometryJobFence(mapped);

        const UniqueSmallID chunked = ids.CreateID();
        // No buffer is named here. The memory comes from the dynamic buffer, and the handle filled
        // in below is what the draw uses to find it.
        GeometryJobInstruction chunkJob = {chunked, &data[1], JobFence(), 12, 4, 0, nullptr, 0, 0, nullptr, 0, 0};
        DynamicVBOChunkHandle handle;
        device.ScheduleDynamicVBOGeometryJobsInternal(ThreadedFillJob, &chunkJob, 1, kPrimitiveTriangles, &handle);
        device.PutGeometryJobFence(chunked);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        const DynamicVBO::DrawParams params = {12, 0, 4, 0, 0};
        // Drawn before the mapped buffer, so the chunk is draw 0 and the buffer draw 1 in the
        // checks.
        device.GetDynamicVBO().DrawChunk(handle, channels, 1, nullptr, &params, 1);

        VertexStreamSource stream = {vb, 16};
        DrawBuffersRange range = {};
        range.vertexCount = 16;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, channels);
        device.EndGeometryJobFrame();
        device.DeleteBuffer(vb);
        device.FinishRendering();
        logs[mode] = NormalizedLog(Real().GetLog());
        draws[mode] = Real().GetDraws();
        DestroyGfxDevice();
    }
    ASSERT_EQ(2u, draws[0].size());
    const DrawBuffersRange& chunkRange = draws[0][0].ranges[0];
    ASSERT_GE(draws[0][0].vertexBytes.size(), chunkRange.firstVertex * 12u + 48u);
    // Byte 47 is the last of the four 12-byte vertices, so the fill reached the end of the chunk.
    EXPECT_EQ(0x2B, draws[0][0].vertexBytes[chunkRange.firstVertex * 12u + 47]) << "the chunk job filled the drawn chunk";
    const std::vector<uint8_t>& mappedBytes = draws[0][1].vertexBytes;
    ASSERT_EQ(256u, mappedBytes.size());
    // These four checks look at both sides of both ends: 63 and 128 must be untouched, 64 and 127
    // filled.
    EXPECT_EQ(0, mappedBytes[63]);
    EXPECT_EQ(0x2B, mappedBytes[64]);
    EXPECT_EQ(0x2B, mappedBytes[127]);
    EXPECT_EQ(0, mappedBytes[128]);
    for (int mode = 1; mode < 3; ++mode)
    {
        EXPECT_EQ(logs[0], logs[mode]) << mode;
        ASSERT_EQ(draws[0].size(), draws[mode].size());
        for (size_t i = 0; i < draws[0].size(); ++i)
            EXPECT_TRUE(draws[0][i].vertexBytes == draws[mode][i].vertexBytes) << mode << " draw " << i;
    }
}

TEST_F(ThreadedDevice, AnInvalidDeviceIsHandledOnTheMainThreadAndTheFrameReopened)
{
    Create(1);
    GfxDeviceClient& client = Client();
    client.BeginFrame();
    // The device is valid, so the call must not close the frame that is open. The empty EndFrame
    // list below confirms it.
    EXPECT_TRUE(client.HandleInvalidState()) << "a valid device needs nothing";
    client.FinishRendering();
    EXPECT_TRUE(Real().CallsNamed("EndFrame").empty());

    // The queue is empty at this point, so the render thread is not reading the hook while it
    // changes.
    s_ThreadedHooks.invalidState = true;
    EXPECT_TRUE(client.HandleInvalidState());
    EXPECT_TRUE(Real().handledOnOwner) << "the main thread borrowed the device to handle it";
    EXPECT_TRUE(client.IsInsideFrame());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner()) << "and gave it back";
    client.EndFrame();
    client.FinishRendering();
    // One end comes from handling the lost state, which first closes the open frame, and one from
    // the test. In the same way there are two begins, the test's own and the one that reopened the
    // frame.
    EXPECT_EQ(2u, Real().CallsNamed("EndFrame").size());
    EXPECT_EQ(2u, Real().CallsNamed("BeginFrame").size());
}

TEST_F(ThreadedDevice, CreationFailureFallsBackToDirectAndFlagFourGivesTheRealDevice)
{
    // A factory that returns null plays a platform without a usable device. The creation must then
    // give null and leave the mode at direct, not at the threaded one that was asked for.
    SetGfxRealDeviceFactory([](GfxDeviceRenderer) -> GfxDevice* { return nullptr; });
    EXPECT_EQ(nullptr, CreateGfxDeviceClient(kGfxRendererOpenGLES20, kGfxCreateThreaded));
    EXPECT_EQ(kGfxThreadingModeDirect, GetGfxThreadingMode());

    SetGfxRealDeviceFactory(MakeThreadedTestDevice);
    GfxDevice* real = CreateGfxDeviceClient(kGfxRendererOpenGLES20, kGfxCreateDirect);
    ASSERT_NE(nullptr, real);
    // A client would fail this cast, so the call really gave the bare device. It belongs to the
    // caller, who frees it with the label it was allocated with.
    EXPECT_NE(nullptr, dynamic_cast<ThreadedTestDevice*>(real));
    OSTRA_DELETE(real, kMemGfxDevice);

    // A client with nothing behind it has to answer from its own state. The scissor checks show
    // that it keeps what it was told.
    GfxDevice* bare = CreateGfxDeviceClient(kGfxRendererOpenGLES20, kGfxCreateNoRealDevice);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0, bare->GetDeviceLevel());
    EXPECT_TRUE(bare->IsValidState());
    EXPECT_EQ(1, bare->GetMaxBufferedFrames());
    EXPECT_FALSE(bare->IsScissorEnabled());
    bare->SetScissorRect(RectT<int>(0, 0, 1, 1));
    EXPECT_TRUE(bare->IsScissorEnabled());
    OSTRA_DELETE(bare, kMemGfxDevice);
}

namespace
{
// Does for the compute log what CallsNamed does for the base log. A line shorter than the prefix
// simply does not match.
size_t CountLines(const std::vector<std::string>& log, const std::string& prefix)
{
    return (size_t)std::count_if(log.begin(), log.end(),
                                 [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; });
}
} // namespace

// One list that draws state, uses a shared property sheet and deletes a buffer, a pose buffer and
// a compute program, replayed three times: the deletions run once (the first replay), and the
// sheet keeps the list's reference until the list goes.
TEST_F(ThreadedDevice, AReusableDisplayListDeletesOnceAndHoldsItsSharedSheetUntilItGoes)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        GfxDeviceClient& client = Client();
        FrameScriptData data;
        // Spare references keep the sheet alive whatever a faulty replay drops.
        for (int i = 0; i < 4; ++i)
            data.sheetA.AddRef();
        // Read after the spare references were added, so the checks below are relative and do not
        // depend on how a sheet starts out.
        const int references = data.sheetA.GetRefCount();
        GfxBuffer* vb = client.CreateVertexBuffer();
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        const uint8_t code[4] = {1, 2, 3, 4};
        ComputeProgramHandle program = client.CreateComputeProgram(code, sizeof(code));
        // The real objects exist before the recording starts, so the list holds deletions of
        // finished objects and none of their creations.
        client.FinishRendering();

        ASSERT_TRUE(client.BeginRecording());
        client.SetViewport(RectT<int>(3, 3, 3, 3));
        // The shared form hands over the sheet itself and not a copy of its values, so the list
        // must hold a reference for as long as it can be replayed.
        client.SetShaderPropertiesShared(data.sheetA);
        client.DeleteBuffer(vb);
        client.DeleteGPUSkinPoseBuffer(pose);
        client.DestroyComputeProgram(program);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(&list, data.sheetA)); // the first replay
        list->Call(data.sheetA);
        list->Call(data.sheetA);
        client.FinishRendering();

        EXPECT_EQ(3u, Real().CallsNamed("SetViewport").size());
        // The state call ran three times but each deletion once. Repeating one would free an
        // object that is already gone.
        EXPECT_EQ(1u, Real().CallsNamed("DeleteBuffer").size());
        EXPECT_EQ(1u, CountLines(Real().computeLog, "DeleteGPUSkinPoseBuffer"));
        EXPECT_EQ(1u, CountLines(Real().computeLog, "DestroyComputeProgram"));
        EXPECT_EQ(references + 1, data.sheetA.GetRefCount()) << "the list's own reference, and no more, no less";
        list->Release();
        EXPECT_EQ(references, data.sheetA.GetRefCount());
        // Returns exactly the four spare references. The sheet is a member of data, so its count
        // must not drop to the point where Release would free it.
        for (int i = 0; i < 4; ++i)
            data.sheetA.Release(kMemTempAlloc);
        DestroyGfxDevice();
    }
}

TEST_F(ThreadedDevice, ClientPoseBuffersAreGPUSkinPoseBuffersThatKnowTheirBoneCount)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        GfxDeviceClient& client = Client();
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        ASSERT_NE(nullptr, pose);
        client.FinishRendering(); // the real buffer exists behind it
        EXPECT_EQ(0, pose->GetBoneCount());
        Matrix4x4f bones[3];
        for (Matrix4x4f& m : bones)
            m = Matrix4x4f::identity;
        client.UpdateSkinPoseBuffer(pose, bones, 3);
        // Read without waiting for the render thread, so the client's object has to note the count
        // itself when the update is recorded.
        EXPECT_EQ(3, pose->GetBoneCount());
        // Null is accepted together with a count of zero and empties the pose.
        client.UpdateSkinPoseBuffer(pose, nullptr, 0);
        EXPECT_EQ(0, pose->GetBoneCount());
        client.UpdateSkinPoseBuffer(nullptr, bones, 3); // refused, nothing recorded
        client.DeleteGPUSkinPoseBuffer(pose);
        client.FinishRendering();
        EXPECT_EQ(1u, CountLines(Real().computeLog, "DeleteGPUSkinPoseBuffer"));
        DestroyGfxDevice();
    }
}

TEST_F(ThreadedDevice, NullComputeHandlesAndEmptyListsReachNothingAndDeletingATextureWaitsForRenderJobs)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Create(mode);
        GfxDeviceClient& client = Client();
        client.FinishRendering();
        // Leaves out anything that was logged while the device was created.
        Real().computeLog.clear();
        ComputeProgramHandle none;
        client.SetComputeProgram(none);
        client.DispatchComputeProgram(none, 1, 1, 1);
        client.DispatchComputeProgram(none, ComputeBufferID(3), 0);
        ComputeShaderKernel kernel;
        std::vector<ComputeShaderCB> constantBuffers;
        std::vector<ComputeShaderParam> uniforms;
        client.ResolveComputeProgramResources(none, kernel, constantBuffers, uniforms, false);
        // The real device logs a line even for an update without entries, so this would show below
        // if the client passed it on.
        client.UpdateComputeConstantBuffers(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        client.DestroyComputeBuffer(ComputeBufferID());
        client.FinishRendering();
        EXPECT_EQ(std::vector<std::string>(), Real().computeLog);

        // Static, because the job is a plain function and its lambda cannot capture a local. That
        // is also why it is set back to zero for each mode.
        static std::atomic<int> s_JobsRun;
        s_JobsRun = 0;
        JobBatchDispatcher dispatcher;
        JobFence after;
        client.ScheduleAsyncJob(
            [](GfxDeviceAsyncCommand*) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++s_JobsRun;
            },
            nullptr, after, dispatcher);
        // The job may run from here on. Until it is kicked, the wait in DeleteTexture would have
        // nothing that could finish.
        dispatcher.KickJobs();
        // The job sleeps for 20 ms, so a delete that did not wait would return while the counter
        // was still 0.
        client.DeleteTexture(TextureID(5));
        EXPECT_EQ(1, s_JobsRun.load()) << "a render job still running may read the texture";
        // The wait also clears the list of fences, so the next delete does not wait for the same
        // jobs again.
        EXPECT_EQ(0u, client.GetAsyncJobFenceCount());
        client.FinishRendering();
        EXPECT_EQ(1u, Real().CallsNamed("DeleteTexture").size());
        DestroyGfxDevice();
    }
}

// The render thread still replays a draw with a shared declaration when the last client goes:
// the clients' declaration cache must outlive it.
TEST_F(ThreadedDevice, TheSharedDeclarationCacheOutlivesTheRenderThreadsLastDraw)
{
    // Static counters outlive a test, so this one starts from zero here.
    s_DrawsWithoutDeclarationCache = 0;
    Create(1);
    GfxDeviceClient& client = Client();
    GfxBuffer* vb = client.CreateVertexBuffer();
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    client.UpdateBuffer(vb, 0, 0, sizeof(vertices), vertices, 0);
    VertexChannelsInfo channelsInfo;
    channelsInfo.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    VertexStreamSource stream = {vb, 12};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    // Creation and upload are done before the marker is slowed down, so only the marker, the draws
    // and the shut-down are left in the queue.
    client.FinishRendering();
    // The render thread is kept busy by a slow marker while the draws and the shut-down queue up.
    s_ThreadedHooks.markerSleepMicroseconds = 50000;
    // Holds the render thread for 50 ms, far longer than queueing the rest takes, so the draws are
    // still waiting when the client is destroyed.
    client.InsertCustomMarker(1);
    for (int i = 0; i < 4; ++i)
        client.DrawBuffers(nullptr, &stream, 1, &range, 1, client.GetVertexDeclaration(channelsInfo), channels);
    client.DeleteBuffer(vb);
    DestroyGfxDevice();
    // The real device counted the draws that found no cache. Zero means that the four queued draws
    // were replayed before it was freed.
    EXPECT_EQ(0, s_DrawsWithoutDeclarationCache.load());
    EXPECT_EQ(nullptr, gThreadedVertexDeclCache) << "the last client took the cache with it";
}

// The shadow-map budget reads the texture byte count on the main thread, from the client: the
// client counts each texture's chain as it is uploaded, replaces it on a re-upload and takes it off
// on delete, in either threading mode, whatever the real device does with it.
TEST_F(ThreadedDevice, TheClientCountsTextureBytesOfUploadsReuploadsAndDeletes)
{
    const int kRGBA32 = 4, kDXT1 = 10;
    for (int mode : {1, 2})
    {
        Create(mode);
        GfxDeviceClient& d = Client();
        // Only differences from this value are checked, so textures made at startup would not
        // matter.
        const int64_t start = d.GetTextureMemory();
        // Large enough for each upload below, the largest of which takes 340 bytes.
        std::vector<uint8_t> pixels(4096, 0x7F);
        // 8 x 8 with four levels: (64 + 16 + 4 + 1) pixels of 4 bytes.
        d.UploadTexture2D(TextureID(21), kTexDim2D, pixels.data(), 340, 8, 8, kRGBA32, 4, 0, 0);
        EXPECT_EQ(start + 340, d.GetTextureMemory()) << mode;
        // Six faces of 4 x 4 DXT1 blocks with levels 4, 2, 1: one 8-byte block each.
        d.UploadTextureCube(TextureID(22), pixels.data(), 144, 24, 4, kDXT1, 3, 0, 0);
        // One 8-byte block for each of three levels is 24 bytes a face, and six faces make 144.
        EXPECT_EQ(start + 340 + 144, d.GetTextureMemory()) << mode;
        // 4 x 4 x 4 volume of 4-byte texels, two levels: 256 + 32 bytes.
        d.UploadTexture3D(TextureID(23), pixels.data(), 288, 4, 4, 4, kRGBA32, 2, 0);
        EXPECT_EQ(start + 340 + 144 + 288, d.GetTextureMemory()) << mode;
        // Three 2 x 2 elements of one level.
        d.UploadTexture2DArray(TextureID(24), pixels.data(), 16, 2, 2, 3, kRGBA32, 1, 0, 0);
        // 2 * 2 pixels of 4 bytes are 16 for one element and 48 for three.
        EXPECT_EQ(start + 340 + 144 + 288 + 48, d.GetTextureMemory()) << mode;
        // A re-upload replaces the texture's share; sub-rectangles and refused sizes change nothing.
        d.UploadTexture2D(TextureID(21), kTexDim2D, pixels.data(), 64, 4, 4, kRGBA32, 1, 0, 0);
        d.UploadTextureSubData2D(TextureID(21), pixels.data(), 16, 0, 0, 0, 2, 2, kRGBA32, 0);
        d.UploadTexture2D(TextureID(21), kTexDim2D, pixels.data(), 64, 0, 4, kRGBA32, 1, 0, 0);
        // Texture 21 now counts 4 * 4 * 4 = 64 bytes in place of its earlier 340. The upload with
        // width 0 must neither add to that nor remove it.
        EXPECT_EQ(start + 64 + 144 + 288 + 48, d.GetTextureMemory()) << mode;
        for (int id : {21, 22, 23, 24, 25})
            d.DeleteTexture(TextureID(id)); // 25 was never uploaded
        // Back at the start value exactly, so deleting the unknown texture 25 took nothing off.
        EXPECT_EQ(start, d.GetTextureMemory()) << mode;
        DestroyGfxDevice();
    }
}
