// Compute on the OpenGL ES device: barrier bookkeeping, random-write targets and uniform size checks
// on a table whose calls only record, then on Mesa at the ES 3.1 level: dispatches writing storage
// buffers read back, atomic counters moved through the shared counter buffer, indirect dispatch.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ObjectsGLES.h"
#include "Runtime/GfxDevice/opengles/ShaderReflectionGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"

namespace
{
// GL entry points are plain function pointers with no room for a user pointer, so the recorders
// write to file-level vectors. These outlive a single test, so a test clears the one it uses
// before counting calls.
std::vector<uint32_t> s_ComputeBarriers;
std::vector<std::vector<float>> s_ComputeUniforms;
void GL_APIENTRY RecordComputeBarrier(GLbitfield bits) { s_ComputeBarriers.push_back(bits); }
// GL counts in vec4s here, so count 1 copies four floats. The values are copied because the
// caller's array need not outlive the call.
void GL_APIENTRY RecordProgramUniform4fv(GLuint, GLint, GLsizei count, const GLfloat* v)
{
    s_ComputeUniforms.push_back(std::vector<float>(v, v + 4 * count));
}
} // namespace

TEST(ComputeBarriersGLES, AWrittenBufferGetsOneStorageBarrierBeforeTheFirstDrawThatReadsIt)
{
    ApiGLES api;
    // The test judges the bookkeeping purely by the bits that reach this entry, so each
    // expectation below is about the list of recorded masks and its length.
    api.glMemoryBarrier = &RecordComputeBarrier;
    s_ComputeBarriers.clear();
    ComputeGLES compute(api);
    const ComputeBufferID buffer(41);
    compute.CreateComputeBuffer(buffer, 4, 16, 0);
    ComputeBufferCounter none;

    // The last flag of SetComputeBuffer marks the binding as a write. Binding comes before
    // DoMemoryBarriers, because it is the binding that finds out whether an earlier write has to
    // be waited for, and the flush then issues what the mask lets through.
    auto dispatchWriting = [&]() {
        compute.SetComputeBuffer(buffer, 0, none, true, true);
        compute.SetBarrierMask(ComputeGLES::kDispatchBarrierMask);
        compute.DoMemoryBarriers();
    };
    // The same binding without the write flag. It sets no mask of its own, and the expectations
    // show that the storage bit still gets through.
    auto drawReading = [&]() {
        compute.SetComputeBuffer(buffer, 0, none, true, false);
        compute.DoMemoryBarriers();
    };
    dispatchWriting();
    EXPECT_TRUE(s_ComputeBarriers.empty()) << "nothing was written before the first dispatch";
    drawReading();
    EXPECT_EQ(std::vector<uint32_t>{GL_SHADER_STORAGE_BARRIER_BIT}, s_ComputeBarriers) << "the draw waits for the write";
    drawReading();
    EXPECT_EQ(1u, s_ComputeBarriers.size()) << "not written again: no further barrier";
    // The last write is older than the barrier the first draw issued, so writing again adds
    // nothing to the list. This dispatch does count as a new write, which is why the draw after it
    // brings the second barrier.
    dispatchWriting();
    EXPECT_EQ(1u, s_ComputeBarriers.size()) << "the earlier write is already behind a barrier";
    drawReading();
    EXPECT_EQ((std::vector<uint32_t>{GL_SHADER_STORAGE_BARRIER_BIT, GL_SHADER_STORAGE_BARRIER_BIT}), s_ComputeBarriers);

    // A pending bit the mask does not allow stays pending until a flush that allows it.
    s_ComputeBarriers.clear();
    // Passing the current clock as the write's stamp makes the write look newer than any barrier
    // so far, so the command bit becomes pending without a real indirect buffer being involved.
    compute.MemoryBarrierBeforeDraw(compute.GetBarrierClock(), gl::kBarrierCommand);
    compute.DoMemoryBarriers();
    EXPECT_TRUE(s_ComputeBarriers.empty());
    EXPECT_EQ((uint32_t)GL_COMMAND_BARRIER_BIT, compute.GetPendingBarriers());
    // Widening the mask issues nothing by itself. The pending command bit goes out at the next
    // DoMemoryBarriers, which also clears it from the pending set.
    compute.SetBarrierMask(ComputeGLES::kIndirectDrawBarrierMask);
    compute.DoMemoryBarriers();
    EXPECT_EQ(std::vector<uint32_t>{GL_COMMAND_BARRIER_BIT}, s_ComputeBarriers);
    EXPECT_EQ(0u, compute.GetPendingBarriers());

    // An immediate barrier is issued at once and only once per write.
    s_ComputeBarriers.clear();
    // The stamp is taken once and used for both calls. The first barrier puts that write behind
    // it, so the second call with the same stamp finds nothing left to wait for.
    const uint64_t write = compute.GetBarrierClock();
    compute.MemoryBarrierImmediate(write, gl::kBarrierBufferUpdate);
    compute.MemoryBarrierImmediate(write, gl::kBarrierBufferUpdate);
    EXPECT_EQ(std::vector<uint32_t>{GL_BUFFER_UPDATE_BARRIER_BIT}, s_ComputeBarriers);
    compute.DestroyComputeBuffer(buffer);
    EXPECT_EQ(nullptr, compute.FindBuffer(buffer));
}

TEST(ComputeBarriersGLES, RandomWriteTargetsAndUniformSizes)
{
    ApiGLES api;
    api.glProgramUniform4fv = &RecordProgramUniform4fv;
    ComputeGLES compute(api);
    compute.SetRandomWriteTargetBuffer(2, ComputeBufferID(5));
    {
        gfxtest::ConsoleCapture console;
        // Index 8 is already out of range. The call logs an error and changes nothing, so the
        // buffer set in slot 2 is still there for the checks that follow.
        compute.SetRandomWriteTargetTexture(8, TextureID(9));
        EXPECT_TRUE(console.Contains("Random write target index out of bounds"));
    }
    EXPECT_TRUE(compute.HasActiveRandomWriteTarget());
    EXPECT_EQ(5u, compute.GetRandomWriteBuffer(2).m_ID);
    // Setting a texture in slot 2 evicts buffer 5 from it, so one slot cannot name two resources
    // at once.
    compute.SetRandomWriteTargetTexture(2, TextureID(9));
    EXPECT_EQ(9u, compute.GetRandomWriteTexture(2).m_ID);
    EXPECT_FALSE(compute.GetRandomWriteBuffer(2).IsValid()) << "a slot holds a texture or a buffer";
    compute.ClearRandomWriteTargets();
    EXPECT_FALSE(compute.HasActiveRandomWriteTarget());

    // A program handle for the size checks (the record is the handle's own; no GL program behind it).
    GetGraphicsCaps().hasComputeShaders = false;
    EXPECT_FALSE(compute.CreateComputeProgram(reinterpret_cast<const uint8_t*>("x"), 1).IsValid()) << "no compute, no program";
    // The handle merely points at this local, so the record has to stay alive as long as the
    // handle is used. The number 77 is arbitrary, since the recorder ignores its program argument.
    struct FakeRecord { uint32_t program; } record = {77};
    const ComputeProgramHandle handle(&record);
    ComputeUniformGLES float4;
    float4.location = 3;
    float4.rows = 4;
    const float values[5] = {1, 2, 3, 4, 5};
    s_ComputeUniforms.clear();
    {
        gfxtest::ConsoleCapture console;
        // Sizes are given in bytes and checked in 4-byte elements: 20 bytes are 5 elements against
        // the 4 rows expected. The call still goes through with the first four values, so 5 is
        // dropped.
        compute.SetComputeUniform(handle, float4, 20, values);
        EXPECT_TRUE(console.Contains("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess data is "
                                     "being discarded."));
    }
    ASSERT_EQ(1u, s_ComputeUniforms.size());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), s_ComputeUniforms[0]);
    {
        gfxtest::ConsoleCapture console;
        // 8 bytes are 2 elements, fewer than 4. Unlike the oversized case this one is refused
        // outright, so the recorder's list keeps its single entry.
        compute.SetComputeUniform(handle, float4, 8, values);
        EXPECT_TRUE(console.Contains("ComputeShader: Trying to set uniform with 2 elements whereas 4 were expected. Could not set uniform."));
    }
    EXPECT_EQ(1u, s_ComputeUniforms.size()) << "too little data sets nothing";
}

namespace ComputeGLESTestsSupport
{
// Gives each test its own ES 3.1 device without a display, and puts the process-wide settings back
// afterwards. It sits in a named namespace because the classes TEST_F derives from it have
// external linkage.
class ComputeMesaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // A separate flag is kept because an empty DISPLAY and an unset one are different states.
        // The value is copied into a string, since the pointer from getenv may not survive the
        // unsetenv below.
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        // CreateGLESGfxDevice takes just the renderer, so the screen size and the requested level
        // have to be in place before it is called.
        SetContextGLESSettings(settings);
        SetRequestedGLESDeviceLevel(kGfxLevelES31);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        // A fatal failure here skips the test body, but gtest still runs TearDown. That works with
        // a null device, because deleting a null pointer does nothing.
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device);
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
    }
    void TearDown() override
    {
        // The global device pointer is cleared before the object behind it is deleted, so nothing
        // can reach a dead device through it. The level and context settings are process-wide too
        // and would otherwise carry over into later tests.
        SetGfxDevice(nullptr);
        delete m_Device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }
    // The length leaves out the string's terminator. A source that does not compile comes back as
    // an invalid handle, so callers check IsValid before going on.
    ComputeProgramHandle Program(const std::string& source)
    {
        return m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), (unsigned)source.size());
    }

    // Owned by the fixture and deleted in TearDown; SetGfxDevice is handed the same pointer.
    GfxDeviceGLES* m_Device = nullptr;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};

// Each group runs four invocations, so N groups write elements 0 to 4N - 1 and raise the counter
// by 4N. The counter's name is the block's name plus "_counter", and that is how reflection ties
// the two together.
const char kComputeFill[] =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 0) buffer Data { uint values[]; };\n"
    "layout(binding = 0, offset = 0) uniform atomic_uint Data_counter;\n"
    "uniform uint _Add;\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  values[i] = i * 2u + _Add;\n"
    "  atomicCounterIncrement(Data_counter);\n"
    "}\n";
} // namespace
using namespace ComputeGLESTestsSupport;

TEST_F(ComputeMesaTest, DispatchesWriteStorageBuffersAndCountersThatAreReadBack)
{
    ComputeGLES& compute = *m_Device->GetCompute();
    ComputeProgramHandle program = Program(kComputeFill);
    ASSERT_TRUE(program.IsValid());
    const uint32_t gl = ComputeGLES::GetProgramName(program);
    ApiGLES& api = m_Device->GetApi();

    const ComputeBufferID data(101), counts(102), args(103);
    // 16 elements of 4 bytes, one for each invocation of the four groups dispatched below.
    m_Device->CreateComputeBuffer(data, 16, 4, 2); // an append buffer: it has a counter
    m_Device->CreateComputeBuffer(counts, 4, 4, 0);
    m_Device->CreateComputeBuffer(args, 4, 3, 0x100);
    // The count is set before the buffer is bound. Binding it with a counter has to carry the 5
    // into the shared counter buffer, or the total read later would be 16.
    m_Device->SetComputeBufferCounterValue(data, 5);

    ComputeUniformGLES add;
    add.location = api.glGetUniformLocation(gl, "_Add");
    // The same number reflection reports for this unsigned uniform. It matters because GL rejects
    // a float upload to a uint uniform.
    add.type = 5;
    const uint32_t addValue = 1000;
    compute.SetComputeUniform(program, add, 4, &addValue);
    ComputeBufferCounter counter;
    counter.bindIndex = 0;
    counter.offset = 0;
    compute.SetComputeBuffer(data, 0, counter, true, true);
    // 4 groups of 4 invocations fill all 16 elements; element 3, for example, becomes 3 * 2 + 1000
    // = 1006.
    m_Device->DispatchComputeProgram(program, 4, 1, 1);

    std::vector<uint32_t> values(16, 0);
    m_Device->GetComputeBufferData(data, values.data(), values.size() * 4);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i * 2 + 1000, values[i]) << i;
    // The last argument is a byte offset in the destination, so the count lands in countValues[1].
    // It is 5 + 16 = 21.
    m_Device->CopyComputeBufferCount(data, counts, 4);
    std::vector<uint32_t> countValues(4, 0);
    m_Device->GetComputeBufferData(counts, countValues.data(), 16);
    EXPECT_EQ(21u, countValues[1]) << "5 to start with, one per invocation";

    // Indirect: two groups of four from the arguments buffer.
    const uint32_t groups[3] = {2, 1, 1};
    m_Device->SetComputeBufferData(args, groups, sizeof(groups));
    const uint32_t zeros[16] = {};
    // Clearing the buffer wipes the first dispatch's results. Elements 8 to 15 can then prove that
    // the indirect dispatch stopped after 2 * 4 = 8 invocations; elements 0 to 7 hold 2 to 16.
    m_Device->SetComputeBufferData(data, zeros, sizeof(zeros));
    const uint32_t addTwo = 2;
    compute.SetComputeUniform(program, add, 4, &addTwo);
    compute.SetComputeBuffer(data, 0, counter, true, true);
    m_Device->DispatchComputeProgram(program, args, 0);
    m_Device->GetComputeBufferData(data, values.data(), values.size() * 4);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i < 8 ? i * 2 + 2 : 0u, values[i]) << i;
    m_Device->DispatchComputeProgram(program, args, 4) ; // offset 4 + 12 bytes lies past the 12-byte buffer: refused
    // GL raises an error for an indirect dispatch that reads past its buffer, so a clean error
    // state shows the call was turned away before it reached GL.
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());

    m_Device->DestroyComputeBuffer(data);
    m_Device->DestroyComputeBuffer(counts);
    m_Device->DestroyComputeBuffer(args);
    m_Device->DestroyComputeProgram(program);
    // Destroying the program also resets the caller's handle.
    EXPECT_FALSE(program.IsValid());
}

TEST_F(ComputeMesaTest, TwoCountersOnOneSlotEachKeepTheirOwnCount)
{
    ComputeGLES& compute = *m_Device->GetCompute();
    const ComputeBufferID first(201), second(202), out(203);
    m_Device->CreateComputeBuffer(first, 4, 4, 2);
    m_Device->CreateComputeBuffer(second, 4, 4, 4);
    m_Device->CreateComputeBuffer(out, 4, 4, 0);
    m_Device->SetComputeBufferCounterValue(first, 3);
    m_Device->SetComputeBufferCounterValue(second, 7);
    ComputeBufferCounter counter;
    counter.bindIndex = 0;
    // The offset is in bytes and a counter takes 4, so offset 8 is slot 2 of the shared counter
    // buffer.
    counter.offset = 8;
    compute.SetComputeBuffer(first, 0, counter, true, true);
    EXPECT_EQ(2, compute.FindBuffer(first)->slot);
    m_Device->SetComputeBufferCounterValue(first, 11); // while it holds the slot, the slot follows too
    // The second buffer asks for the slot the first one holds, although they bind to different
    // storage indices. The first one's count, 11 by now, has to be saved before the 7 goes in, and
    // its slot becomes -1 to show that it holds none.
    compute.SetComputeBuffer(second, 1, counter, true, true);
    EXPECT_EQ(-1, compute.FindBuffer(first)->slot) << "the first buffer's count went home";
    EXPECT_EQ(2, compute.FindBuffer(second)->slot);
    // The two copies take different routes: the first count comes from where it was saved on
    // eviction, the second from the slot its buffer still holds. Both must look the same to the
    // caller.
    m_Device->CopyComputeBufferCount(first, out, 0);
    m_Device->CopyComputeBufferCount(second, out, 4);
    std::vector<uint32_t> counts(4, 0);
    m_Device->GetComputeBufferData(out, counts.data(), 16);
    EXPECT_EQ(11u, counts[0]);
    EXPECT_EQ(7u, counts[1]);
    m_Device->CopyComputeBufferCount(first, out, 16); // past the end: nothing happens
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(ComputeMesaTest, AComputeShaderThatDoesNotCompileGivesNoProgram)
{
    gfxtest::ConsoleCapture console;
    // nope() is not declared anywhere, so the compile itself fails and its log has to reach the
    // console.
    ComputeProgramHandle program = Program("#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope(); }\n");
    EXPECT_FALSE(program.IsValid());
    EXPECT_TRUE(console.Contains("-------- Shader compilation failed"));
    EXPECT_TRUE(console.Contains("compute evaluation shader"));
    m_Device->DispatchComputeProgram(program, 1, 1, 1); // a null program is a no-op
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(ComputeMesaTest, ConstantBuffersFeedADispatchAndUploadOnlyWhenDirty)
{
    const char* source =
        "#version 310 es\n"
        "layout(local_size_x = 4) in;\n"
        "layout(std430, binding = 0) buffer Data { uint values[]; };\n"
        "layout(std140, binding = 3) uniform Params { uint mul; uint add; };\n"
        "void main() { uint i = gl_GlobalInvocationID.x; values[i] = i * mul + add; }\n";
    ComputeProgramHandle program = Program(source);
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID data(301);
    m_Device->CreateComputeBuffer(data, 4, 4, 0);
    // Under std140 the two uints take bytes 0 to 7, and the block is rounded up to 16.
    const uint32_t sizes[1] = {16};
    ConstantBufferHandle cb[1];
    m_Device->CreateComputeConstantBuffers(1, sizes, cb);
    ASSERT_TRUE(cb[0].IsValid());
    // A byte offset into the source data handed to the update, not into the GL buffer. The bind
    // point below has to match binding = 3 in the shader.
    const uint32_t offsets[1] = {4};
    const int bindPoints[1] = {3};
    struct DirtyCase
    {
        uint32_t mul, add;
        uint32_t dirtyMask;
        uint32_t expectedMul, expectedAdd;
    };
    // The cases run in order and build on each other. The second one offers 5 and 20 with a clear
    // mask, so the dispatch still sees 3 and 10 and element 3 is 19. The third offers the same
    // values with bit 0 set, and element 3 becomes 3 * 5 + 20 = 35.
    const DirtyCase cases[] = {{3, 10, 1, 3, 10}, {5, 20, 0, 3, 10}, {5, 20, 1, 5, 20}};
    ComputeBufferCounter none;
    for (const DirtyCase& c : cases)
    {
        // The leading word is a marker: if the offset were ignored, it would be read as mul and
        // spoil every element after the first. Five words make 20 bytes, just enough for 16 bytes
        // starting at 4.
        const uint32_t bytes[5] = {0xDEAD, c.mul, c.add, 0, 0}; // the buffer's values start at offset 4
        m_Device->UpdateComputeConstantBuffers(1, cb, c.dirtyMask, reinterpret_cast<const uint8_t*>(bytes), sizes, offsets, bindPoints);
        m_Device->GetCompute()->SetComputeBuffer(data, 0, none, true, true);
        m_Device->DispatchComputeProgram(program, 1, 1, 1);
        uint32_t values[4] = {};
        m_Device->GetComputeBufferData(data, values, sizeof(values));
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(i * c.expectedMul + c.expectedAdd, values[i]) << "dirty " << c.dirtyMask << " element " << i;
    }
    m_Device->DestroyComputeConstantBuffers(1, cb);
    EXPECT_FALSE(cb[0].IsValid());
    m_Device->DestroyComputeBuffer(data);
    m_Device->DestroyComputeProgram(program);
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}

TEST_F(ComputeMesaTest, AStorageBlockAndItsCounterAreReflectedAsOneBufferParameter)
{
    ComputeProgramHandle program = Program(kComputeFill);
    ASSERT_TRUE(program.IsValid());
    const uint32_t gl = ComputeGLES::GetProgramName(program);
    m_Device->GetApi().BindProgram(gl);
    GpuProgramParameters params;
    FillParamsBaseGLES(gl, params, nullptr);
    ASSERT_EQ(1u, params.GetBufferParams().size());
    // A reference into params, so it holds while params is alive and its buffer list is unchanged.
    const GpuProgramParameters::BufferParameter& b = params.GetBufferParams()[0];
    EXPECT_STREQ("Data", b.m_Name.GetName());
    EXPECT_EQ(0, b.m_Index);
    EXPECT_EQ(0, b.m_CounterBinding) << "the counter named after the block rides with it";
    EXPECT_EQ(0, b.m_CounterOffset);
    // The counter is listed here as well as on its block, yet it does not show up among the value
    // parameters, where _Add stands alone.
    ASSERT_EQ(1u, params.GetAtomicCounterBuffers().size());
    ASSERT_EQ(1u, params.GetValueParams().size());
    EXPECT_STREQ("_Add", params.GetValueParams()[0].m_Name.GetName());
    EXPECT_EQ(5, params.GetValueParams()[0].m_Type) << "unsigned";
    m_Device->DestroyComputeProgram(program);
}

namespace
{
// A pass whose fragments count themselves into a storage buffer and paint an image: the two kinds of
// random-write target a draw binds (buffer at slot 0, image at slot 1).
const char kRandomWriteProgram[] =
    "#version 310 es\n"
    "#ifdef VERTEX\n"
    "in vec4 _glesVertex;\n"
    "void main() { gl_Position = _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision highp float;\n"
    "layout(std430, binding = 0) buffer Hits { uint hits[]; };\n"
    "layout(rgba8, binding = 1) writeonly uniform highp image2D _Paint;\n"
    "out vec4 color;\n"
    "void main() {\n"
    "  atomicAdd(hits[0], 1u);\n"
    "  imageStore(_Paint, ivec2(gl_FragCoord.xy), vec4(0.0, 1.0, 0.0, 1.0));\n"
    "  color = vec4(1.0);\n"
    "}\n"
    "#endif\n";
} // namespace

TEST_F(ComputeMesaTest, ADrawBindsItsRandomWriteBufferAndImageAndWaitsForTheirWrites)
{
    ApiGLES& api = m_Device->GetApi();
    GLint fragmentBlocks = 0, fragmentImages = 0;
    // ES 3.1 lets an implementation offer no storage blocks or images at all in fragment shaders,
    // so both limits are checked before a program that needs them is built.
    api.glGetIntegerv(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS, &fragmentBlocks);
    api.glGetIntegerv(GL_MAX_FRAGMENT_IMAGE_UNIFORMS, &fragmentImages);
    ASSERT_GT(fragmentBlocks, 0);
    ASSERT_GT(fragmentImages, 0);

    dynamic_array<uint8_t> blob;
    // The terminator is left out of the blob. The resize leaves the bytes undefined until the
    // memcpy below fills them.
    blob.resize_uninitialized(sizeof(kRandomWriteProgram) - 1);
    memcpy(blob.data(), kRandomWriteProgram, blob.size());
    CreateGpuProgramOutput output;
    GpuProgram* program = CreateGlslGpuProgramGLES(5, blob, output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    ASSERT_EQ(1u, output.GetParams()->GetBufferParams().size()) << "the storage block is the program's buffer parameter 0";

    // The image: a 16x16 RGBA8 texture with immutable storage, registered as a device texture.
    const TextureID paint(m_Device->CreateTextureID());
    // The fresh ID has no texture behind it yet, so this call creates the record and its GL name.
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(api, kTexDim2D, paint);
    ASSERT_NE(nullptr, record);
    api.BindTexture(0, record->name, kTexDim2D);
    // ES accepts only immutable textures for image binding, hence glTexStorage2D. The storage is
    // allocated straight through GL, so the record's format and size have to be filled in by hand
    // for the device to know them.
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 16, 16);
    record->format = gl::kTexFormatRGBA8;
    record->width = record->height = 16;

    const ComputeBufferID hits(201);
    m_Device->CreateComputeBuffer(hits, 1, 4, 0);
    const uint32_t zero = 0;
    m_Device->SetComputeBufferData(hits, &zero, 4);
    // Slots 0 and 1 match the binding numbers written in the shader.
    m_Device->SetRandomWriteTargetBuffer(0, hits);
    m_Device->SetRandomWriteTargetTexture(1, paint);
    ASSERT_TRUE(m_Device->HasActiveRandomWriteTarget());

    // One GpuProgram carries both stages and sits at index 1; the entries not listed are null. The
    // parameter and value arrays below follow the same layout.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, output.GetParams()};
    dynamic_array<uint8_t> values;
    output.GetParams()->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    // This is a raw pointer into values, so values must not be resized while the device may still
    // read through it.
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    m_Device->SetShadersThreadable(programs, paramList, buffers);
    m_Device->SetViewport(RectT<int>(0, 0, 16, 16));
    const uint64_t stampBefore = record->imageWriteStamp;
    const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    uint32_t vb = gles::CreateBuffer(api, gl::kArrayBuffer, sizeof(quad), quad, GL_STATIC_DRAW);
    // The draw below goes straight to GL, so the device's preparation has to be called by hand. It
    // binds the buffer and image targets and stamps the image as written, which the later barrier
    // checks depend on.
    m_Device->BeforeDrawCall();
    EXPECT_GT(record->imageWriteStamp, stampBefore) << "the bound image counts as written by the draw";
    api.BindArrayBuffer(vb);
    // The null pointer means byte 0 of the bound array buffer, so vb has to be bound first. The
    // stride is 16 because a corner is four floats.
    api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    api.glEnableVertexAttribArray(0);
    api.Disable(gl::kCullFace);
    api.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    api.glDisableVertexAttribArray(0);
    gles::DeleteBuffer(api, vb);

    uint32_t count = 0;
    m_Device->GetComputeBufferData(hits, &count, 4);
    // The strip's two triangles share a diagonal, but rasterization gives each pixel to one of
    // them, so the count is exactly 256.
    EXPECT_EQ(16u * 16u, count) << "every fragment of the 16x16 target wrote the bound buffer";

    // The image's texels, read through a framebuffer of their own after the image writes land.
    api.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    GLuint fbo = 0;
    api.glGenFramebuffers(1, &fbo);
    api.BindFramebuffer(gl::kReadFramebuffer, gl::FramebufferHandle(fbo));
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
    std::vector<uint8_t> texels(16 * 16 * 4, 0);
    api.glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    size_t wrong = 0;
    // Bad texels are counted so that a broken image gives one failure and not up to 256.
    for (size_t i = 0; i < texels.size(); i += 4)
        wrong += !(texels[i] == 0 && texels[i + 1] == 255 && texels[i + 2] == 0 && texels[i + 3] == 255);
    EXPECT_EQ(0u, wrong) << "every texel was painted through the bound image";
    api.BindFramebuffer(gl::kReadFramebuffer, gl::FramebufferHandle(0));
    api.glDeleteFramebuffers(1, &fbo);

    // Sampling the painted texture waits for the image writes once; an upload over it waits at once.
    ComputeGLES& compute = *m_Device->GetCompute();
    // Flushes whatever the draw and readbacks left pending, so the mask checked next shows what
    // SetTextures asked for.
    compute.DoMemoryBarriers();
    const GfxTextureParam sample = {0, 0, paint};
    m_Device->SetTextures(kShaderFragment, 1, &sample);
    EXPECT_EQ((uint32_t)GL_TEXTURE_FETCH_BARRIER_BIT, compute.GetPendingBarriers() & GL_TEXTURE_FETCH_BARRIER_BIT);
    compute.DoMemoryBarriers();
    m_Device->SetTextures(kShaderFragment, 1, &sample);
    EXPECT_EQ(0u, compute.GetPendingBarriers()) << "no image write since the last barrier";
    // The clock moves on when a barrier is issued. The fetch barrier above does not cover texture
    // updates, so the upload still needs one of its own for the same image write.
    const uint64_t clock = compute.GetBarrierClock();
    std::vector<uint8_t> texels16(16 * 16 * 4, 0);
    m_Device->UploadTextureSubData2D(paint, texels16.data(), (int)texels16.size(), 0, 0, 0, 16, 16, kTexFormatRGBA32Bit, 0);
    EXPECT_GT(compute.GetBarrierClock(), clock) << "the texture-update barrier was issued before the upload";

    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTarget());
    m_Device->DestroyComputeBuffer(hits);
    m_Device->DestroyGpuProgram(program);
    m_Device->DeleteTexture(paint);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(ComputeMesaTest, AnIndirectNullGeometryDrawTakesItsCountsFromAComputeBuffer)
{
    const char text[] =
        "#version 310 es\n"
        "#ifdef VERTEX\n"
        "void main() {\n"
        "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
        "  gl_Position = vec4(p, 0.0, 1.0);\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "out mediump vec4 color;\n"
        "void main() { color = vec4(1.0, 0.0, 1.0, 1.0); }\n"
        "#endif\n";
    dynamic_array<uint8_t> blob;
    blob.resize_uninitialized(sizeof(text) - 1);
    memcpy(blob.data(), text, blob.size());
    CreateGpuProgramOutput output;
    GpuProgram* program = CreateGlslGpuProgramGLES(5, blob, output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* paramList[kShaderTypeCount] = {nullptr, output.GetParams()};
    dynamic_array<uint8_t> values;
    output.GetParams()->PrepareValues(nullptr, nullptr, values, 0, nullptr, nullptr);
    const uint8_t* buffers[kShaderTypeCount] = {nullptr, values.data()};
    ApiGLES& api = m_Device->GetApi();
    // Indirect draws read no client memory: a vertex array of the test's own stands bound.
    GLuint vao = 0;
    api.glGenVertexArrays(1, &vao);
    api.glBindVertexArray(vao);

    const ComputeBufferID args(301);
    // 32 bytes: a 16-byte lead-in followed by the four argument words.
    m_Device->CreateComputeBuffer(args, 4, 8, 0x100);
    struct Case
    {
        uint32_t vertexCount;
        bool drawn;
    };
    // The two cases differ only in the vertex count stored in the buffer. A count of 3 covers the
    // target with one oversized triangle, with corners (-1,-1), (3,-1) and (-1,3); a count of 0
    // leaves the clear colour.
    for (const Case& c : {Case{3, true}, Case{0, false}})
    {
        // Count, instances, first vertex, base instance; the draw's arguments start at byte 16.
        const uint32_t words[8] = {99, 99, 99, 99, c.vertexCount, 1, 0, 0};
        // The 99s fill the words before the offset. If the draw read from byte 0, the zero-count
        // case would not find its zero.
        m_Device->SetComputeBufferData(args, words, sizeof(words));
        m_Device->SetShadersThreadable(programs, paramList, buffers);
        m_Device->SetViewport(RectT<int>(0, 0, 16, 16));
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        api.Disable(gl::kCullFace);
        m_Device->DrawNullGeometryIndirect(kPrimitiveTriangles, args, 16);
        uint8_t pixel[4] = {};
        api.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(c.drawn ? 255 : 0, pixel[0]) << c.vertexCount << " vertices";
        EXPECT_EQ(c.drawn ? 255 : 0, pixel[2]) << c.vertexCount << " vertices";
    }
    // Arguments that would run past the buffer draw nothing.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // Offset 20 plus 16 bytes of arguments ends at 36, beyond the 32 bytes of the buffer. The
    // pixel was cleared just before, so red staying 0 shows that nothing was drawn.
    m_Device->DrawNullGeometryIndirect(kPrimitiveTriangles, args, 20);
    uint8_t pixel[4] = {};
    api.glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(0, pixel[0]);
    api.glBindVertexArray(0);
    api.glDeleteVertexArrays(1, &vao);
    m_Device->DestroyComputeBuffer(args);
    m_Device->DestroyGpuProgram(program);
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
}

TEST_F(ComputeMesaTest, ConstantBuffersComeFromAndGoBackToTheBufferPool)
{
    const uint32_t sizes[1] = {64};
    ConstantBufferHandle cb[1];
    m_Device->CreateComputeConstantBuffers(1, sizes, cb);
    ASSERT_TRUE(cb[0].IsValid());
    const uint32_t first = m_Device->GetCompute()->GetConstantBufferName(cb[0]);
    BufferManagerGLES* pool = GetBufferManagerGLESIfExists();
    ASSERT_NE(nullptr, pool);
    // Free and pending buffers are added together because a returned buffer may sit in either
    // group. The sum is taken while cb[0] is still in use, so giving it back must raise it by
    // exactly one.
    const size_t pooled = pool->GetFreeCount() + pool->GetPendingCount();
    m_Device->DestroyComputeConstantBuffers(1, cb);
    EXPECT_EQ(pooled + 1, pool->GetFreeCount() + pool->GetPendingCount()) << "the buffer went back to the pool";
    // Asking for the same size again should reuse the pooled buffer, which shows as the same GL
    // name.
    m_Device->CreateComputeConstantBuffers(1, sizes, cb);
    EXPECT_EQ(first, m_Device->GetCompute()->GetConstantBufferName(cb[0])) << "and is handed out again";
    m_Device->DestroyComputeConstantBuffers(1, cb);
    EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
}
