// The compute-shader asset and compute buffers: variant choice, kernels by name, values into constant
// buffers and program uniforms, resource limits, the stored form; on a recording device and on Mesa
// at the ES 3.1 level, where kernels run and their buffers are read back.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/egl/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Compute/ComputeBuffer.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"
#include "Support/LiveObjects.h"

using ZazovoDor::FastPropertyName;

namespace ComputeShaderTestsSupport
{
// A renderer outside the GL family: the stored constant buffers are kept as they are.
const GfxDeviceRenderer kOtherRenderer = 2;

// A device that records what the compute shader asks of it.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    // One entry is recorded per UpdateComputeConstantBuffers call. Bit i of dirtyMask and element
    // i of bindPoints both speak of buffer i in the variant's own order, and a bind point of -1
    // marks a buffer the dispatched kernel does not use.
    struct Upload
    {
        unsigned count;
        uint32_t dirtyMask;
        std::vector<int> bindPoints;
    };
    ComputeProgramHandle CreateComputeProgram(const uint8_t*, unsigned size) override
    {
        ++programsCreated;
        // The handle is a made-up number and must not be dereferenced. Adding 1 keeps it non-null
        // even for a program of zero bytes. Two programs of equal size get equal handles, so tests
        // count programs instead of comparing handles.
        return ComputeProgramHandle(reinterpret_cast<void*>((uintptr_t)(size + 1)));
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // Counted even if the handle is already empty, so a second destroy of one program would
        // make this total differ from programsCreated.
        ++programsDestroyed;
        program.Reset();
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t*, ConstantBufferHandle* out) override
    {
        // Numbering restarts at 1 on each call: three buffers get 1, 2, 3, and the next call
        // begins at 1 again. The values only need to be non-null, they do not tell buffers of two
        // shaders apart.
        for (unsigned i = 0; i < count; ++i)
            out[i] = ConstantBufferHandle(reinterpret_cast<void*>((uintptr_t)(i + 1)));
        constantBuffersCreated += count;
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        for (unsigned i = 0; i < count; ++i)
            buffers[i].Reset();
        constantBuffersDestroyed += count;
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle*, uint32_t dirtyMask, const uint8_t*, const uint32_t*,
                                      const uint32_t*, const int* bindPoints) override
    {
        // The bind points are copied because the array belongs to the caller and the tests look at
        // it after the call has returned. The pointer must cover count entries.
        uploads.push_back(Upload{count, dirtyMask, std::vector<int>(bindPoints, bindPoints + count)});
    }
    void SetComputeUniform(ComputeProgramHandle, const ComputeShaderParam& param, size_t size, const void*) override
    {
        // Keeps the name and the byte size, such as "_Gain:4", and drops the value.
        // ResolvingDevice overrides this where the value itself matters.
        uniformsSet.push_back(std::string(param.name.GetName()) + ":" + std::to_string(size));
    }
    void DispatchComputeProgram(ComputeProgramHandle, unsigned x, unsigned y, unsigned z) override
    {
        // Packs the three group counts into decimal digits, so 4, 2, 1 becomes 421. The result is
        // unambiguous as long as y and z stay below 10.
        dispatches.push_back(x * 100 + y * 10 + z);
    }

    // The device never resets these totals and lists. A test that shares the device between cases
    // clears what it is about to check.
    int programsCreated = 0, programsDestroyed = 0;
    unsigned constantBuffersCreated = 0, constantBuffersDestroyed = 0;
    std::vector<Upload> uploads;
    std::vector<std::string> uniformsSet;
    std::vector<unsigned> dispatches;
};

// Both names are set to the same property, so lookups by either one find the resource. The
// remaining fields, the counter among them, keep their defaults unless the caller fills them in.
ComputeShaderResource Resource(const char* name, int bindPoint)
{
    ComputeShaderResource r;
    r.name = FastPropertyName(name);
    r.generatedName = r.name;
    r.bindPoint = bindPoint;
    return r;
}

// The shape decides how many bytes a value may take: 1 row by 4 columns is a vector of 16 bytes, 4
// by 4 a matrix of 64. An arraySize of 0 means a single value, while 3 with a 1 by 1 shape is
// three floats.
ComputeShaderParam Param(const char* name, int offset, int arraySize, int rows, int cols)
{
    ComputeShaderParam p;
    p.name = FastPropertyName(name);
    p.offset = offset;
    p.arraySize = arraySize;
    p.rowCount = rows;
    p.colCount = cols;
    return p;
}

// The default code is no shader source. It serves where a recording device takes the bytes without
// compiling them; the Mesa tests pass real GLSL. The group size of 8, 1, 1 is what the stored-form
// test expects to read back.
ComputeShaderKernel Kernel(const char* name, const std::string& code = "code")
{
    ComputeShaderKernel k;
    k.name = FastPropertyName(name);
    k.code.assign(code.begin(), code.end());
    k.threadGroupSize.size[0] = 8;
    k.threadGroupSize.size[1] = 1;
    k.threadGroupSize.size[2] = 1;
    return k;
}

// The variant starts without kernels or constant buffers. Which shader lookup can find it depends
// on the renderer and level given here, so they must fit the device the fixture installs.
ComputeShaderVariant Variant(int renderer, int level)
{
    ComputeShaderVariant v;
    v.targetRenderer = renderer;
    v.targetLevel = level;
    return v;
}

// Shared by the fixtures through a second base class. RegisterClasses has to run before the first
// NewShader, and CleanupClasses belongs ahead of the removal of the device, because cleaning up a
// shader gives its programs back to that device.
class ComputeShaderObjects
{
protected:
    void RegisterClasses()
    {
        gfxtest::EnsurePropertyNames();
        Object::StaticInitialize();
        RegisterClass_ComputeShader();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void CleanupClasses()
    {
        // This also reaches shaders that a test has already cleaned up itself, so
        // MainThreadCleanup has to tolerate a second call. It runs before DeleteAllLiveObjects,
        // after which the pointers in m_Shaders would dangle; hence the clear in between.
        for (ComputeShader* s : m_Shaders)
            s->MainThreadCleanup();
        m_Shaders.clear();
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    // The shader is returned with its variants but not woken up. A caller that needs kernels calls
    // AwakeFromLoad(0) itself, which leaves room to change or write the variants first. The
    // pointer is remembered for CleanupClasses, so callers do not delete it.
    ComputeShader* NewShader(const ComputeShader::Variants& variants = ComputeShader::Variants())
    {
        ComputeShader* shader = (ComputeShader*)ProduceObjectOfType<ComputeShader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        // The name turns up in the error texts, as in "ComputeShader 'CS': a variant with ...",
        // which the limits test compares.
        shader->SetName("CS");
        shader->GetVariants() = variants;
        m_Shaders.push_back(shader);
        return shader;
    }
    // Written through the object's own writer, read into a fresh shader and woken up.
    ComputeShader* RoundTrip(ComputeShader& source, size_t keepBytes = (size_t)-1)
    {
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(source, bytes);
        // keepBytes can only shorten the data. The default, (size_t)-1, is the largest size_t, so
        // the comparison fails and the whole stream is read.
        if (keepBytes < bytes.size())
            bytes.resize_uninitialized(keepBytes);
        ComputeShader* read = NewShader();
        ReadObjectFromVector(*read, bytes);
        read->AwakeFromLoad(0);
        return read;
    }
    std::vector<ComputeShader*> m_Shaders;
};

class ComputeShaderTest : public ::testing::Test, public ComputeShaderObjects
{
protected:
    void SetUp() override
    {
        RegisterClasses();
        // The capabilities are global and outlive the fixture. The old value is kept so that a
        // test that switches the flag off does not affect the suites after it.
        m_SavedCaps = GetGraphicsCaps().hasComputeShaders;
        GetGraphicsCaps().hasComputeShaders = true;
        // The renderer has to be set before a shader wakes up, since the variant is chosen by it.
        // The tests build their variants with the same constant.
        m_Device.SetRenderer(kOtherRenderer);
        SetGfxDevice(&m_Device);
        SetRealGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The shaders go first: their cleanup calls DestroyComputeProgram and
        // DestroyComputeConstantBuffers on m_Device, which must still be installed then.
        CleanupClasses();
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps().hasComputeShaders = m_SavedCaps;
    }
    ComputeRecordingDevice m_Device;
    bool m_SavedCaps = false;
};
} // namespace ComputeShaderTestsSupport
using namespace ComputeShaderTestsSupport;

// Two buffers of 32 and 16 bytes share one CPU block of 48. Each value is cut at the smallest of
// three limits: the bytes given, the parameter's own size, and the room left in its buffer.
// Afterwards the same shader shows which dirty bits a dispatch clears.
TEST_F(ComputeShaderTest, ValuesStopAtTheEndOfTheirConstantBufferAndDispatchesUploadOnlyWhatTheKernelBinds)
{
    ComputeShaderVariant v = Variant(kOtherRenderer, 0);
    ComputeShaderCB first;
    first.name = FastPropertyName("First");
    first.byteSize = 32;
    // _Tail would need bytes 24 to 35 and _Matrix bytes 0 to 63, so both run past the 32 bytes of
    // First. The parameters overlap one another, which is harmless because the block is made anew
    // for every case.
    first.params = {Param("_Color", 0, 0, 1, 4), Param("_Tail", 24, 3, 1, 1), Param("_Matrix", 0, 0, 4, 4)};
    ComputeShaderCB second;
    second.name = FastPropertyName("Second");
    second.byteSize = 16;
    second.params = {Param("_Other", 0, 0, 1, 4)};
    v.constantBuffers = {first, second};
    ComputeShaderKernel a = Kernel("A");
    a.cbs = {Resource("First", 3)};
    ComputeShaderKernel b = Kernel("B");
    // Kernel B names the buffers in the reverse of the variant's order. That makes it visible
    // whether bind points are handed over in the kernel's order or the variant's.
    b.cbs = {Resource("Second", 1), Resource("First", 0)};
    v.kernels = {a, b};
    ComputeShader* shader = NewShader({v});
    shader->AwakeFromLoad(0);
    ASSERT_EQ(2, shader->GetKernelCount());
    ASSERT_EQ(48u, shader->GetConstantBufferDataSize());
    EXPECT_EQ(2u, m_Device.constantBuffersCreated);

    float values[16];
    // Starting at 1 avoids a value of 0.0, whose bytes would look just like memory that was never
    // written.
    for (int i = 0; i < 16; ++i)
        values[i] = (float)(i + 1);
    struct ValueCase
    {
        const char* name;
        unsigned byteCount;
        size_t firstByte, bytesWritten; // in the whole block of both buffers
    };
    const ValueCase cases[] = {
        {"_Color", 16, 0, 16},  // a vector: its four floats
        {"_Color", 8, 0, 8},    // less given: only what is given
        {"_Color", 64, 0, 16},  // more given: the vector's size
        {"_Tail", 48, 24, 8},   // an array claiming 48 bytes at 24 stops at the buffer's 32
        {"_Matrix", 64, 0, 32}, // a whole matrix does not fit a 32-byte buffer either
        {"_Other", 16, 32, 16}, // the second buffer starts where the first ends
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.byteCount));
        // Making the runtime data again zeroes the block and the dirty bits. Without it, bytes
        // from an earlier case, such as the 16 of _Color, would remain and fail the check for
        // zeros.
        shader->DestroyRuntimeData();
        shader->CreateRuntimeData();
        EXPECT_TRUE(shader->SetValueParam(FastPropertyName(c.name), c.byteCount, values));
        const uint8_t* block = shader->GetConstantBufferData();
        for (size_t i = 0; i < 48; ++i)
        {
            // The range is half open. For _Tail it covers bytes 24 to 31, which must hold
            // values[0] and values[1]; the third float of the array would begin at 32, already
            // inside Second, and has to be dropped.
            const bool written = i >= c.firstByte && i < c.firstByte + c.bytesWritten;
            const uint8_t expected = written ? reinterpret_cast<const uint8_t*>(values)[i - c.firstByte] : 0;
            ASSERT_EQ(expected, block[i]) << "byte " << i;
        }
        // Bit 0 stands for First and bit 1 for Second. _Other begins at byte 32 and so expects 2,
        // the other cases expect 1.
        EXPECT_EQ(c.firstByte < 32 ? 1u : 2u, shader->GetDirtyConstantBuffers());
    }

    // Kernel A binds only the first buffer: the second stays dirty until B runs.
    shader->SetValueParam(FastPropertyName("_Color"), 16, values);
    m_Device.uploads.clear();
    EXPECT_TRUE(shader->DispatchComputeShader(0, 4, 2, 1));
    ASSERT_EQ(1u, m_Device.uploads.size());
    // The last case left bit 1 set for Second through _Other, and _Color has just added bit 0,
    // giving 3. The device receives the whole mask, but the bind point of -1 tells it that A does
    // not use Second.
    EXPECT_EQ(3u, m_Device.uploads[0].dirtyMask);
    EXPECT_EQ((std::vector<int>{3, -1}), m_Device.uploads[0].bindPoints);
    // Only the bit of the buffer A binds is cleared: 3 becomes 2. Clearing Second here too would
    // lose its value, since B would then run without uploading it.
    EXPECT_EQ(2u, shader->GetDirtyConstantBuffers());
    EXPECT_TRUE(shader->DispatchComputeShader(1, 1, 1, 1));
    // B lists Second at 1 before First at 0. In the variant's order that reads 0 for First, then 1
    // for Second.
    EXPECT_EQ((std::vector<int>{0, 1}), m_Device.uploads[1].bindPoints) << "by the variant's buffer order";
    EXPECT_EQ(0u, shader->GetDirtyConstantBuffers());
    EXPECT_EQ((std::vector<unsigned>{421, 111}), m_Device.dispatches);

    // A name no buffer holds goes to the kernels' loose uniforms (none here) and is otherwise ignored.
    EXPECT_TRUE(shader->SetValueParam(FastPropertyName("_Nowhere"), 4, values));
    EXPECT_TRUE(m_Device.uniformsSet.empty());
}

// Every case takes a valid variant, pushes one count or size over its limit and expects the whole
// variant to be turned down with a message naming that limit. The same variant filled exactly to
// the limits must then load.
TEST_F(ComputeShaderTest, AVariantOverTheFixedLimitsIsRefusedWithAnError)
{
    struct LimitCase
    {
        const char* what;
        void (*fill)(ComputeShaderVariant&);
    };
    auto resources = [](int n) {
        std::vector<ComputeShaderResource> list;
        for (int i = 0; i < n; ++i)
            list.push_back(Resource(("_R" + std::to_string(i)).c_str(), i));
        return list;
    };
    // The fill functions are plain function pointers, so their lambdas cannot capture anything. A
    // variable with static storage can be used without a capture, and the unary plus below turns
    // the resources lambda into the pointer it holds.
    static std::vector<ComputeShaderResource> (*s_Resources)(int);
    s_Resources = +resources;
    const LimitCase cases[] = {
        {"more than 16 textures", [](ComputeShaderVariant& v) { v.kernels[0].textures = s_Resources(17); }},
        {"more than 16 samplers", [](ComputeShaderVariant& v) { v.kernels[0].builtinSamplers.resize(17); }},
        {"more than 16 input buffers", [](ComputeShaderVariant& v) { v.kernels[0].inBuffers = s_Resources(17); }},
        {"more than 16 output bindings", [](ComputeShaderVariant& v) { v.kernels[0].outBuffers = s_Resources(17); }},
        {"more than 16 constant buffers", [](ComputeShaderVariant& v) { v.constantBuffers.resize(17); }},
        {"more than 16 constant buffer bindings", [](ComputeShaderVariant& v) { v.kernels[0].cbs = s_Resources(17); }},
        // A stored size no device binds (its CPU copy could not be given to a 32-bit process).
        {"a constant buffer over 65536 bytes", [](ComputeShaderVariant& v) {
             // The oversized buffer is the second one, so a check that looked at the first buffer
             // alone would miss it.
             v.constantBuffers.resize(2);
             v.constantBuffers[1].byteSize = 0x7FFFFFFF;
         }},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComputeShaderVariant v = Variant(kOtherRenderer, 0);
        v.kernels = {Kernel("Fits"), Kernel("TooMany")};
        // After the swap TooMany is kernel 0, the one the fill functions overload, and Fits is
        // kernel 1. Although Fits is within the limits on its own, the kernel count must still
        // come out as 0.
        std::swap(v.kernels[0], v.kernels[1]);
        // Copied before fill runs, so this variant does not carry the excess of the current case.
        ComputeShaderVariant atLimit = v;
        c.fill(v);
        m_Device.programsCreated = m_Device.programsDestroyed = 0;
        ComputeShader* shader = NewShader({v});
        {
            gfxtest::ConsoleCapture console;
            shader->AwakeFromLoad(0);
            EXPECT_TRUE(console.Contains(std::string("ComputeShader 'CS': a variant with ") + c.what + " cannot be used"));
        }
        EXPECT_EQ(0, shader->GetKernelCount());
        // Equal totals allow either order of work: refusing before a program is created, or
        // creating some and destroying them again. A program left behind would make the two
        // differ.
        EXPECT_EQ(m_Device.programsCreated, m_Device.programsDestroyed);
        {
            gfxtest::ConsoleCapture console;
            EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1));
            EXPECT_TRUE(console.Contains("Kernel index (0) out of range"));
        }

        // Sixteen of each fit, and a buffer of 64 KiB.
        ComputeShaderVariant& k = atLimit;
        // Sixteen resources have bind points 0 to 15. One kernel holds the full number of each
        // kind at once, so the limits are separate for each kind and are not a shared sum.
        k.kernels[0].textures = s_Resources(16);
        k.kernels[0].builtinSamplers.resize(16);
        k.kernels[0].inBuffers = s_Resources(16);
        k.kernels[0].outBuffers = s_Resources(16);
        k.kernels[0].cbs = s_Resources(16);
        k.constantBuffers.resize(16);
        // The last of the sixteen buffers has exactly 65536 bytes, which shows that the limit
        // itself is still allowed.
        k.constantBuffers[15].byteSize = 65536;
        ComputeShader* fits = NewShader({atLimit});
        fits->AwakeFromLoad(0);
        EXPECT_EQ(2, fits->GetKernelCount());
    }
}

TEST_F(ComputeShaderTest, KernelsByNameIndexChecksAndUnsupportedDevices)
{
    ComputeShaderVariant v = Variant(kOtherRenderer, 0);
    // CSMain appears at index 0 and again at 2. A search by name stops at the first, so the last
    // kernel can be reached by index alone.
    v.kernels = {Kernel("CSMain"), Kernel("CSOther"), Kernel("CSMain")};
    v.kernels[1].threadGroupSize.size[0] = 64;
    // Kernel 1 has _Out both as an output at bind point 2 and as an input at 5. Setting a buffer
    // by that name has to fill both places.
    v.kernels[1].outBuffers = {Resource("_Out", 2)};
    v.kernels[1].inBuffers = {Resource("_Out", 5)};
    ComputeShader* shader = NewShader({v});
    shader->AwakeFromLoad(0);
    EXPECT_EQ(0, shader->FindKernel("CSMain")) << "the first of that name";
    EXPECT_EQ(1, shader->FindKernel("CSOther"));
    {
        gfxtest::ConsoleCapture console;
        EXPECT_EQ(-1, shader->FindKernel("X"));
        EXPECT_TRUE(console.Contains("Kernel 'X' not found"));
        EXPECT_FALSE(shader->HasKernel("X"));
    }
    unsigned sizes[3] = {};
    EXPECT_TRUE(shader->GetKernelThreadGroupSizes(1, sizes));
    EXPECT_EQ(64u, sizes[0]);
    // Three kernels have indices 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(shader->GetKernelThreadGroupSizes(3, sizes));

    // A texture then a buffer of one name on an output: the buffer stays bound.
    EXPECT_TRUE(shader->SetTextureParam(1, FastPropertyName("_Out"), TextureID(7), kTexDim3D));
    // The top bit of an output's bind point marks a texture: bind point 2 is held as 0x80000002.
    // Binding a buffer later removes the mark and leaves 2, so code that needs the plain bind
    // point must mask off that bit.
    EXPECT_EQ(0x80000002u, shader->GetKernelRuntime(1)->outBindPoints[0]);
    EXPECT_EQ(7u, shader->GetKernelRuntime(1)->outTextureIDs[0].m_ID);
    EXPECT_TRUE(shader->SetBufferParam(1, FastPropertyName("_Out"), ComputeBufferID(9)));
    EXPECT_EQ(2u, shader->GetKernelRuntime(1)->outBindPoints[0]);
    EXPECT_EQ(9u, shader->GetKernelRuntime(1)->outBufferIDs[0].m_ID);
    // The one SetBufferParam call filled the input of the same name as well as the output.
    EXPECT_EQ(9u, shader->GetKernelRuntime(1)->inBufferIDs[0].m_ID);
    EXPECT_FALSE(shader->SetTextureParam(3, FastPropertyName("_Out"), TextureID(7), kTexDim2D));
    {
        gfxtest::ConsoleCapture console;
        EXPECT_FALSE(shader->SetBufferParam(-1, FastPropertyName("_Out"), ComputeBufferID(9)));
        EXPECT_TRUE(console.Contains("Kernel index (-1) out of range"));
    }
    // Kernel 0 exists and could run a moment ago, so the refusal below comes from the capability,
    // which is looked at on each dispatch and not just at load. TearDown restores the flag.
    GetGraphicsCaps().hasComputeShaders = false;
    {
        gfxtest::ConsoleCapture console;
        EXPECT_FALSE(shader->DispatchComputeShader(0, 1, 1, 1));
        EXPECT_TRUE(console.Contains("Platform does not support compute shaders"));
    }
    EXPECT_TRUE(m_Device.dispatches.empty());

    // No variant for this renderer: an empty one is added, and it has no kernels.
    ComputeShader* other = NewShader({Variant(kGfxRendererOpenGLES3x, 3)});
    other->AwakeFromLoad(0);
    {
        gfxtest::ConsoleCapture console;
        EXPECT_EQ(-1, other->FindKernel("CSMain"));
        EXPECT_TRUE(console.Contains("Kernel 'CSMain' not found"));
    }
    // The empty variant is added to the shader's own list, which grows from one entry to two. Its
    // renderer is the device's, so a later lookup finds it there.
    ASSERT_EQ(2u, other->GetVariants().size());
    EXPECT_EQ(kOtherRenderer, other->GetVariants()[1].targetRenderer);
}

// First a complete stream is read and compared field by field, then streams cut at every possible
// length are read. A cut stream may yield less, but never more than one kernel or a buffer size
// that was not written.
TEST_F(ComputeShaderTest, TheStoredFormReadsBackAndEveryTruncationReadsWithoutHarm)
{
    ComputeShaderVariant v = Variant(kOtherRenderer, 0);
    ComputeShaderKernel k = Kernel("CSMain", "void main() {}");
    k.textures = {Resource("_Tex", 1)};
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 3;
    sampler.bindPoint = 1;
    k.builtinSamplers = {sampler};
    k.outBuffers = {Resource("_Out", 2)};
    // The counter has a bind point of 0 and an offset of 4, two different numbers, so swapping the
    // fields while reading or writing would be noticed.
    k.outBuffers[0].counter.bindpoint = 0;
    k.outBuffers[0].counter.offset = 4;
    k.cbs = {Resource("Params", 0)};
    v.kernels = {k};
    ComputeShaderCB cb;
    cb.name = FastPropertyName("Params");
    cb.byteSize = 16;
    cb.params = {Param("_Scale", 4, 0, 1, 1)};
    v.constantBuffers = {cb};
    v.resourcesResolved = true;
    // The variant for the device comes second. To arrive at it the reader has to consume the first
    // one, which is empty, with exactly the right length.
    ComputeShader* source = NewShader({Variant(kGfxRendererOpenGLES3x, 3), v});

    ComputeShader* read = RoundTrip(*source);
    ASSERT_EQ(2u, read->GetVariants().size());
    const ComputeShaderVariant& back = read->GetVariants()[1];
    EXPECT_TRUE(back.resourcesResolved);
    ASSERT_EQ(1u, back.kernels.size());
    EXPECT_STREQ("CSMain", back.kernels[0].name.GetName());
    EXPECT_EQ(std::string("void main() {}"), std::string(back.kernels[0].code.begin(), back.kernels[0].code.end()));
    EXPECT_EQ(8u, back.kernels[0].threadGroupSize.size[0]);
    EXPECT_EQ(4, back.kernels[0].outBuffers[0].counter.offset);
    EXPECT_EQ(4, back.constantBuffers[0].params[0].offset);
    ASSERT_EQ(1, read->GetKernelCount());
    const ComputeShaderKernelRuntime* rt = read->GetKernelRuntime(0);
    // The bind point 1 fills the low 16 bits and the sampler code 3 the high ones: 3 x 0x10000 + 1
    // = 0x30001.
    EXPECT_EQ(0x30001u, rt->builtinSamplers[0]) << "bind point low, sampler code high";
    EXPECT_EQ(1, rt->textureBindPoints[0]);
    EXPECT_EQ(0, rt->outCounters[0].bindIndex);

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);
    {
        gfxtest::ConsoleCapture console;
        ComputeShader* half = RoundTrip(*source, bytes.size() / 2);
        // Where the cut falls decides which of the two errors is logged, so either text is
        // accepted.
        EXPECT_TRUE(console.Contains("Error while reading serialized data.") || console.Contains("is corrupted!"));
        EXPECT_LE(half->GetKernelCount(), 1);
        half->MainThreadCleanup();
    }
    // Starts at 0, an empty stream, and ends one byte short of the full one, which was checked
    // above.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        ComputeShader* partial = RoundTrip(*source, length);
        EXPECT_LE(partial->GetKernelCount(), 1) << length;
        // A cut read never takes other bytes for a buffer's size (a 32-bit process cannot give it).
        for (const ComputeShaderVariant& variant : partial->GetVariants())
            for (const ComputeShaderCB& readBuffer : variant.constantBuffers)
                EXPECT_LE(readBuffer.byteSize, 16) << length;
        // The results are not looked at, since kernel 0 may or may not exist at a given length.
        // The calls are made to show that a partly read shader can still be used without a crash.
        unsigned sizes[3];
        partial->GetKernelThreadGroupSizes(0, sizes);
        // The four bytes come from the loop variable merely because it is at hand; their value
        // plays no role.
        partial->SetValueParam(FastPropertyName("_Scale"), 4, &length);
        // Releases the programs and buffers of this round at once. The object itself stays in
        // m_Shaders until TearDown, so the loop would otherwise pile up runtime data.
        partial->MainThreadCleanup();
    }
}

// The three group sizes are stored as an array with its own count. The test writes a normal
// stream, replaces that array by longer and shorter ones, and checks both the three values kept
// and the data that follows.
TEST_F(ComputeShaderTest, AThreadGroupSizeOfAnyStoredCountKeepsThreeValues)
{
    ComputeShaderVariant v = Variant(kOtherRenderer, 0);
    v.kernels = {Kernel("CSMain")};
    // The unusual first value makes the sequence 3, 0x1234, 7, 3 distinctive enough to be found by
    // searching the raw bytes.
    v.kernels[0].threadGroupSize.size[0] = 0x1234;
    v.kernels[0].threadGroupSize.size[1] = 7;
    v.kernels[0].threadGroupSize.size[2] = 3;
    ComputeShaderCB cb;
    // This buffer is stored behind the kernel. Its name only reads back properly if the reader
    // consumed the whole array, including entries it does not keep.
    cb.name = FastPropertyName("AfterTheSizes");
    cb.byteSize = 16;
    v.constantBuffers = {cb};
    v.resourcesResolved = true;
    ComputeShader* source = NewShader({v});
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*source, bytes);
    // The stored size: a count of 3 and the three values.
    const uint32_t stored[4] = {3, 0x1234, 7, 3};
    // The search moves in steps of four bytes, the alignment of the stored words. If nothing
    // matches, the loop ends with fewer than 16 bytes left and the assertion below stops the test.
    size_t countAt = 0;
    while (countAt + 16 <= bytes.size() && memcmp(&bytes[countAt], stored, 16) != 0)
        countAt += 4;
    ASSERT_LE(countAt + 16, bytes.size());
    struct CountCase
    {
        std::vector<uint32_t> values;
        unsigned expected[3];
    };
    // Surplus values are read and dropped, missing ones become 0. Five stored values keep the
    // first three; a single 5 gives 5, 0, 0.
    const CountCase cases[] = {
        {{8, 4, 2, 99, 98}, {8, 4, 2}},
        {{5}, {5, 0, 0}},
        {{}, {0, 0, 0}},
    };
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.values.size());
        dynamic_array<uint8_t> changed;
        changed.assign(bytes.data(), bytes.data() + countAt);
        auto push = [&](uint32_t word) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&word);
            changed.insert(changed.end(), p, p + 4);
        };
        push((uint32_t)c.values.size());
        for (uint32_t value : c.values)
            push(value);
        // Resumes behind the 16 bytes that were replaced. The new array is 24 bytes long for five
        // values and 4 for none; both are multiples of four, so the alignment of the rest is
        // unchanged.
        changed.insert(changed.end(), bytes.data() + countAt + 16, bytes.data() + bytes.size());
        ComputeShader* read = NewShader();
        // The shader is not woken up here: the checks concern the variants exactly as read, before
        // any program or runtime data is made from them.
        ReadObjectFromVector(*read, changed);
        ASSERT_EQ(1u, read->GetVariants().size());
        const ComputeShaderVariant& back = read->GetVariants()[0];
        ASSERT_EQ(1u, back.kernels.size());
        const ComputeThreadGroupSize& size = back.kernels[0].threadGroupSize;
        EXPECT_EQ(c.expected[0], size.size[0]);
        EXPECT_EQ(c.expected[1], size.size[1]);
        EXPECT_EQ(c.expected[2], size.size[2]);
        // What follows the sizes is read from its own place.
        ASSERT_EQ(1u, back.constantBuffers.size());
        EXPECT_STREQ("AfterTheSizes", back.constantBuffers[0].name.GetName());
        EXPECT_TRUE(back.resourcesResolved);
    }
}

// The first half checks the byte counts that reach the device, the second half which buffers have
// counters and how the list of live buffers behaves when one is deleted and when storage is
// dropped and created again.
TEST_F(ComputeShaderTest, ComputeBuffersPassWholeElementsAndKeepCreationOrderAcrossReloads)
{
    struct SizeCase
    {
        uint32_t count, stride;
        size_t given, passed;
    };
    // The size is rounded down to whole elements and capped at the buffer. With a stride of 4, 10
    // bytes give 8 and 100 give the full 16; with a stride of 12, 35 bytes hold two elements, 24
    // bytes. A stride of 0 gives 0.
    const SizeCase cases[] = {{4, 4, 10, 8}, {4, 4, 100, 16}, {4, 0, 100, 0}, {3, 12, 35, 24}};
    for (const SizeCase& c : cases)
    {
        ComputeBuffer buffer(c.count, c.stride, 0);
        EXPECT_TRUE(buffer.GetBufferID().IsValid());
        std::vector<uint8_t> data(c.given, 1);
        struct SizeDevice : ComputeRecordingDevice
        {
            std::vector<size_t> sizes;
            void SetComputeBufferData(ComputeBufferID, const void*, size_t size) override { sizes.push_back(size); }
            void GetComputeBufferData(ComputeBufferID, void*, size_t size) override { sizes.push_back(size); }
        } sizes;
        // Installed after the buffer was created, so the list holds nothing but the transfers. The
        // fixture's device has to be put back before this scope ends, because the local device is
        // destroyed ahead of the buffer.
        SetGfxDevice(&sizes);
        buffer.SetData(data.data(), data.size());
        buffer.GetData(data.data(), data.size());
        // Null data and a size of 0 must not reach the device, so four calls leave two entries. A
        // stride of 0 is different: the call still goes through, with a size of 0, and the
        // expected list is 0, 0.
        buffer.SetData(nullptr, data.size());
        buffer.GetData(data.data(), 0);
        SetGfxDevice(&m_Device);
        EXPECT_EQ((std::vector<size_t>{c.passed, c.passed}), sizes.sizes) << c.count << "x" << c.stride << " given " << c.given;
    }

    // Writes each call as text, such as "copy 2>1@4" for source 2, destination 1 and offset 4, so
    // one comparison covers the calls, their arguments and their order.
    struct CounterDevice : ComputeRecordingDevice
    {
        std::vector<std::string> calls;
        void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override
        {
            calls.push_back("counter " + std::to_string(id.m_ID) + "=" + std::to_string(value));
        }
        void CopyComputeBufferCount(ComputeBufferID src, ComputeBufferID dst, uint32_t offset) override
        {
            calls.push_back("copy " + std::to_string(src.m_ID) + ">" + std::to_string(dst.m_ID) + "@" + std::to_string(offset));
        }
        void CreateComputeBuffer(ComputeBufferID id, size_t, size_t, uint32_t) override { calls.push_back("create " + std::to_string(id.m_ID)); }
        void DestroyComputeBuffer(ComputeBufferID id) override { calls.push_back("destroy " + std::to_string(id.m_ID)); }
    } device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    {
        // The order of these declarations matters: the list and the new IDs after a reload are
        // compared with it. The dropped buffer comes last and is therefore at the head of the list
        // until it is deleted.
        ComputeBuffer plain(4, 4, 0), append(4, 4, ComputeBuffer::kTypeAppend), counter(4, 4, ComputeBuffer::kTypeCounter);
        ComputeBuffer* dropped = new ComputeBuffer(1, 4, 0);
        const uint32_t p = plain.GetBufferID().m_ID, a = append.GetBufferID().m_ID, c = counter.GetBufferID().m_ID;
        // Discards the four create calls, leaving the log to the counter calls that follow.
        device.calls.clear();
        // A plain buffer has no counter, so setting one does nothing. For the same reason the copy
        // from plain to append is left out, and so is the copy to a null destination. Three of
        // these six calls reach the device.
        plain.SetCounterValue(5);
        append.SetCounterValue(6);
        counter.SetCounterValue(7);
        ComputeBuffer::CopyCount(&append, &plain, 4);
        ComputeBuffer::CopyCount(&plain, &append, 4);
        ComputeBuffer::CopyCount(&counter, nullptr, 0);
        EXPECT_EQ((std::vector<std::string>{"counter " + std::to_string(a) + "=6", "counter " + std::to_string(c) + "=7",
                                            "copy " + std::to_string(a) + ">" + std::to_string(p) + "@4"}),
                  device.calls);
        delete dropped;
        // New buffers go to the front of the list. With the newest one deleted, the front must
        // move on to counter.
        EXPECT_EQ(&counter, ComputeBuffer::GetFirst());

        ComputeBuffer::UnloadAllFromGfxDevice();
        EXPECT_FALSE(plain.GetBufferID().IsValid());
        plain.SetData(&p, 4); // without storage: ignored
        device.calls.clear();
        ComputeBuffer::ReloadAllToGfxDevice();
        ASSERT_EQ(3u, device.calls.size()) << "the destroyed buffer is no longer listed";
        // The list runs from newest to oldest, so reloading in list order would give counter the
        // lowest ID. The expected order is the reverse: plain, append, counter.
        EXPECT_LT(plain.GetBufferID().m_ID, append.GetBufferID().m_ID) << "new IDs in creation order";
        EXPECT_LT(append.GetBufferID().m_ID, counter.GetBufferID().m_ID);
        EXPECT_EQ("create " + std::to_string(plain.GetBufferID().m_ID), device.calls[0]);
    }
    // The three buffers were destroyed at the end of the block, while the local device was still
    // installed to take the calls. The fixture's device is put back afterwards, before the local
    // one goes out of scope.
    EXPECT_EQ(nullptr, ComputeBuffer::GetFirst());
    SetGfxDevice(&m_Device);
    SetRealGfxDevice(&m_Device);
}

namespace ComputeShaderTestsSupport
{
// Runs the shaders on a real GLES device. Objects a test puts on the stack, such as its compute
// buffers, are gone before TearDown deletes the device, and CleanupClasses takes care of the
// shaders.
class ComputeShaderMesaTest : public ::testing::Test, public ComputeShaderObjects
{
protected:
    void SetUp() override
    {
        RegisterClasses();
        // A separate flag tells an unset variable from one set to an empty string. The text is
        // copied into a std::string because the pointer from getenv need not survive unsetenv.
        m_HadDisplay = getenv("DISPLAY") != nullptr;
        if (m_HadDisplay)
            m_SavedDisplay = getenv("DISPLAY");
        unsetenv("DISPLAY");
        ContextGLESSettings settings;
        settings.defaultScreenWidth = 16;
        settings.defaultScreenHeight = 16;
        SetContextGLESSettings(settings);
        // The level has to be requested before the device is created. TearDown sets it back to
        // kGfxLevelNone so that devices made by later suites are not held to this one.
        SetRequestedGLESDeviceLevel(kGfxLevelES31);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(nullptr, m_Device);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
        // Device level 3 is the number the variants in these tests are built with; at any other
        // level their choice of variant would differ.
        ASSERT_EQ(3, GetGraphicsCaps().gles.deviceLevel);
    }
    void TearDown() override
    {
        // Programs and buffers are released while the device and its context still exist. Only
        // then is the device deleted, and SDL is shut down after that.
        CleanupClasses();
        SetRealGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        delete m_Device;
        SetRequestedGLESDeviceLevel(kGfxLevelNone);
        SDL_Quit();
        SetContextGLESSettings(ContextGLESSettings());
        if (m_HadDisplay)
            setenv("DISPLAY", m_SavedDisplay.c_str(), 1);
    }
    GfxDeviceGLES* m_Device = nullptr;
    bool m_HadDisplay = false;
    std::string m_SavedDisplay;
};

// Each element i becomes i x _Scale + _Offset: _Scale a loose uniform, _Offset in a uniform block.
const char kScaleKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 8) in;\n"
    "layout(std430, binding = 0) buffer Result { float values[]; };\n"
    "layout(std140) uniform Params { vec4 _Pad; float _Offset; };\n"
    "uniform float _Scale;\n"
    "void main() {\n"
    "  uint i = gl_GlobalInvocationID.x;\n"
    "  values[i] = float(i) * _Scale + _Offset + _Pad.x;\n"
    "}\n";
} // namespace ComputeShaderTestsSupport

// One kernel is run twice, first with its bindings taken from the program and then with the stored
// ones kept. Bind point 5 and group size 1 are stored on purpose, as the GLSL says 0 and 8; both
// passes must still give right results.
TEST_F(ComputeShaderMesaTest, AKernelWritesScaledIndicesThatReadBackExactly)
{
    for (bool resolved : {false, true})
    {
        SCOPED_TRACE(resolved ? "stored bindings kept" : "bindings from the program");
        ComputeShaderVariant v = Variant(kGfxRendererOpenGLES3x, 3);
        ComputeShaderKernel k = Kernel("CSMain", kScaleKernel);
        k.threadGroupSize.size[0] = 1; // the program's own size replaces it
        k.outBuffers = {Resource("Result", 5)};
        v.kernels = {k};
        ComputeShaderCB stale; // GL devices take the blocks from the program
        stale.name = FastPropertyName("Stale");
        stale.byteSize = 4;
        v.constantBuffers = {stale};
        v.resourcesResolved = resolved;
        ComputeShader* source = NewShader({v});
        ComputeShader* shader = RoundTrip(*source);
        const int kernel = shader->FindKernel("CSMain");
        ASSERT_EQ(0, kernel);
        unsigned sizes[3];
        ASSERT_TRUE(shader->GetKernelThreadGroupSizes(kernel, sizes));
        EXPECT_EQ(8u, sizes[0]);

        // Four groups of eight invocations write one float each, which fills the 32 elements of 4
        // bytes exactly.
        ComputeBuffer buffer(32, 4, 0);
        // Both numbers are exact in binary, as is every i x 2.5 + 0.25 up to i = 31, so the
        // results can be compared without a tolerance. Element 3 becomes 7.75 and the last one
        // 77.75. The shader also adds _Pad.x, which is never set and so has to be zero.
        const float scale = 2.5f, offset = 0.25f;
        EXPECT_TRUE(shader->SetBufferParam(kernel, FastPropertyName("Result"), buffer.GetBufferID()));
        EXPECT_TRUE(shader->SetValueParam(FastPropertyName("_Scale"), 4, &scale));
        EXPECT_TRUE(shader->SetValueParam(FastPropertyName("_Offset"), 4, &offset));
        EXPECT_NE(0u, shader->GetDirtyConstantBuffers()) << "the block's value waits for the dispatch";
        EXPECT_TRUE(shader->DispatchComputeShader(kernel, 4, 1, 1));
        EXPECT_EQ(0u, shader->GetDirtyConstantBuffers());
        // No expected value is negative, so an element that still shows -1 was never read back.
        std::vector<float> values(32, -1.0f);
        buffer.GetData(values.data(), values.size() * 4);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ((float)i * scale + offset, values[(size_t)i]) << i;
        EXPECT_EQ((GLenum)GL_NO_ERROR, m_Device->GetApi().glGetError());
        shader->MainThreadCleanup();
    }
}

// The device is at level 3. A lookup for the current device takes that level or the nearest one
// below it; a lookup for a named GL level accepts no substitute.
TEST_F(ComputeShaderMesaTest, TheVariantOfTheDeviceLevelOrTheHighestLowerOneOfItsFamilyIsUsed)
{
    struct VariantCase
    {
        std::vector<std::pair<int, int>> variants; // renderer, level
        int expectedIndex;                         // -1: none fits, an empty one is added
    };
    const int es = kGfxRendererOpenGLES3x, core = kGfxRendererOpenGLCore;
    // Levels 2 and 4 give the 2, as 4 is above the device. With 4, 2 and 3 the exact level wins
    // although 2 stands earlier, and of 1, 2 and 4 it is again 2, the higher of those that fit.
    const VariantCase cases[] = {
        {{{es, 2}, {es, 4}}, 0},
        {{{es, 4}, {es, 2}, {es, 3}}, 2},
        {{{es, 1}, {es, 2}, {es, 4}}, 1},
        {{{core, 3}, {es, 6}, {es, 7}}, -1}, // another renderer; desktop levels for an ES device
        {{{es, 4}}, -1},
    };
    for (const VariantCase& c : cases)
    {
        ComputeShader::Variants variants;
        for (const std::pair<int, int>& rl : c.variants)
            variants.push_back(Variant(rl.first, rl.second));
        ComputeShader* shader = NewShader(variants);
        // kComputeCurrentRenderer asks for the renderer and level of the installed device, so the
        // 0 passed as the level does not decide the choice.
        ComputeShaderVariant* chosen = shader->GetCompatibleVariant(kComputeCurrentRenderer, 0);
        if (c.expectedIndex >= 0)
            EXPECT_EQ(&shader->GetVariants()[(size_t)c.expectedIndex], chosen) << c.expectedIndex;
        else
        {
            ASSERT_EQ(c.variants.size() + 1, shader->GetVariants().size());
            EXPECT_EQ(&shader->GetVariants().back(), chosen);
            EXPECT_EQ(es, chosen->targetRenderer);
            EXPECT_EQ(3, chosen->targetLevel);
        }
    }
    // A named renderer and level: exact level only, and other renderers take the first match.
    ComputeShader* shader = NewShader({Variant(es, 2), Variant(core, 9), Variant(kOtherRenderer, 1), Variant(kOtherRenderer, 5)});
    EXPECT_EQ(&shader->GetVariants()[0], shader->GetCompatibleVariant(es, 2));
    // Level 5 exists at index 3, yet index 2 with level 1 is returned: outside the GL family the
    // level is not compared and the first entry of the renderer wins.
    EXPECT_EQ(&shader->GetVariants()[2], shader->GetCompatibleVariant(kOtherRenderer, 5));
    EXPECT_EQ(4u + 0u, shader->GetVariants().size());
    // A level 2 variant is present and would serve a level 3 device, but for a named level it does
    // not count. An empty variant is added, taking the list from four to five.
    shader->GetCompatibleVariant(es, 3);
    EXPECT_EQ(5u, shader->GetVariants().size()) << "no fallback for a named level";
}

namespace ComputeShaderTestsSupport
{
// Resolves every kernel to a group size of 16 and one loose uniform, and records the uniforms set.
class ResolvingDevice : public ComputeRecordingDevice
{
public:
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel& kernel, std::vector<ComputeShaderCB>&,
                                        std::vector<ComputeShaderParam>& uniforms, bool preserve) override
    {
        // Records the kernel, whether its stored bindings were kept, and an invalid program handle
        // if there was one. The last part would show a kernel being resolved before its program
        // exists.
        resolved.push_back(std::string(kernel.name.GetName()) + (preserve ? " kept" : " rebuilt") + (program.IsValid() ? "" : " null"));
        kernel.threadGroupSize.size[0] = 16;
        // Appended on every call, so each kernel gets its own _Loose: location 3, one row of two
        // columns, 8 bytes.
        uniforms.push_back(Param("_Loose", 3, 0, 1, 2));
    }
    void SetComputeUniform(ComputeProgramHandle, const ComputeShaderParam& param, size_t size, const void* data) override
    {
        // Reads two floats whatever the size says, so callers must supply at least 8 bytes.
        // std::to_string prints six decimals, which is why 2.5 is expected as 2.500000.
        const float* f = static_cast<const float*>(data);
        uniformsSet.push_back(std::string(param.name.GetName()) + "@" + std::to_string(param.offset) + ":" + std::to_string(size) +
                              "=" + std::to_string(f[0]) + "," + std::to_string(f[1]));
    }
    std::vector<std::string> resolved;
};

// The requested renderer is ignored in favour of the one the test variants are built for. The
// device is made with the engine's allocator and handed to the device startup; the test does not
// delete it itself.
GfxDevice* MakeResolvingDevice(GfxDeviceRenderer)
{
    ResolvingDevice* device = OSTRA_NEW(ResolvingDevice, kMemGfxDevice)();
    device->SetRenderer(kOtherRenderer);
    return device;
}

// SetUp installs the factory but creates no device, since the test makes one for each threading
// mode. The device is already destroyed when TearDown cleans up the shaders, so the test has to
// release their programs beforehand.
class ComputeShaderClientTest : public ::testing::Test, public ComputeShaderObjects
{
protected:
    void SetUp() override
    {
        RegisterClasses();
        m_SavedCaps = GetGraphicsCaps().hasComputeShaders;
        gfxtest::InstallThreadedDeviceStartup(MakeResolvingDevice);
    }
    void TearDown() override
    {
        CleanupClasses();
        gfxtest::ResetThreadedDeviceStartup();
        GetGraphicsCaps().hasComputeShaders = m_SavedCaps;
    }
    bool m_SavedCaps = false;
};
} // namespace ComputeShaderTestsSupport

TEST_F(ComputeShaderClientTest, KernelsResolveAndUniformsArriveThroughTheDeviceClient)
{
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        g_ForcedGfxThreadingMode = mode;
        ASSERT_NE(nullptr, InitializeGfxDevice(0));
        // Makes sure the forced mode really took effect, as the pass would otherwise check another
        // mode than it reports.
        ASSERT_EQ(mode, (int)GetGfxThreadingMode());
        GetGraphicsCaps().hasComputeShaders = true;
        // Reaches past the client to the device that keeps the records. The cast holds because
        // MakeResolvingDevice is the factory, and the reference is good until DestroyGfxDevice.
        ResolvingDevice& real = static_cast<ResolvingDevice&>(GetRealGfxDevice());

        ComputeShaderVariant v = Variant(kOtherRenderer, 0);
        v.kernels = {Kernel("CSMain"), Kernel("CSOther")};
        v.resourcesResolved = true;
        ComputeShader* shader = NewShader({v});
        shader->AwakeFromLoad(0);
        // Read without a FinishRendering first: resolving has to be complete when AwakeFromLoad
        // returns, because the client needs the group sizes and uniforms it fills in.
        EXPECT_EQ((std::vector<std::string>{"CSMain kept", "CSOther kept"}), real.resolved);
        unsigned sizes[3];
        ASSERT_TRUE(shader->GetKernelThreadGroupSizes(1, sizes));
        EXPECT_EQ(16u, sizes[0]) << "the caller's kernel was filled before the call returned";

        float values[2] = {2.5f, -1.0f};
        shader->SetValueParam(FastPropertyName("_Loose"), 8, values);
        values[0] = 99.0f; // the client keeps its own copy
        // Uniform calls may still be queued at this point. Waiting here makes them arrive before
        // the list is read, and before values goes out of scope.
        GetGfxDevice().FinishRendering();
        EXPECT_EQ((std::vector<std::string>{"_Loose@3:8=2.500000,-1.000000", "_Loose@3:8=2.500000,-1.000000"}), real.uniformsSet)
            << "once for each kernel's uniform";

        shader->MainThreadCleanup();
        // The destroy calls may be queued as well, so the totals are compared after they have been
        // carried out and before the device with its counters is gone.
        GetGfxDevice().FinishRendering();
        EXPECT_EQ(real.programsCreated, real.programsDestroyed);
        DestroyGfxDevice();
    }
}

// Calls the device directly, without a shader object. The same program is resolved once into an
// empty kernel and once into a kernel with stored bindings, whose bind points of 5, 7, 8 and 9 are
// deliberately not those of the program.
TEST_F(ComputeShaderMesaTest, TheDeviceResolvesAKernelFromItsProgramOrKeepsItsStoredBindings)
{
    const std::string source =
        "#version 310 es\n"
        "layout(local_size_x = 2, local_size_y = 3) in;\n"
        "layout(std430, binding = 2) buffer Data { uint values[]; };\n"
        "layout(rgba8, binding = 1) writeonly uniform highp image2D _Target;\n"
        "uniform highp sampler2D _Source;\n"
        "layout(std140) uniform Block { vec4 _Tint; };\n"
        "uniform float _Gain;\n"
        "void main() {\n"
        "  uint i = gl_GlobalInvocationID.x;\n"
        "  vec4 c = texelFetch(_Source, ivec2(0), 0) * _Tint * _Gain;\n"
        "  imageStore(_Target, ivec2(gl_GlobalInvocationID.xy), c);\n"
        "  values[i] = uint(c.x);\n"
        "}\n";
    ComputeProgramHandle program = m_Device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), (unsigned)source.size());
    ASSERT_TRUE(program.IsValid());
    // Turns a list into text such as "_Target@1 Data@2 ", with a space after every entry, so that
    // names, bind points and order are compared together.
    auto names = [](const std::vector<ComputeShaderResource>& list) {
        std::string text;
        for (const ComputeShaderResource& r : list)
            text += std::string(r.name.GetName()) + "@" + std::to_string(r.bindPoint) + " ";
        return text;
    };

    // From the program.
    ComputeShaderKernel kernel = Kernel("CSMain");
    std::vector<ComputeShaderCB> cbs;
    std::vector<ComputeShaderParam> uniforms;
    m_Device->ResolveComputeProgramResources(program, kernel, cbs, uniforms, false);
    // The GLSL declares 2 and 3 for x and y. It leaves out z, which GLSL takes as 1.
    EXPECT_EQ(2u, kernel.threadGroupSize.size[0]);
    EXPECT_EQ(3u, kernel.threadGroupSize.size[1]);
    EXPECT_EQ(1u, kernel.threadGroupSize.size[2]);
    EXPECT_EQ("_Source@0 ", names(kernel.textures));
    ASSERT_EQ(1u, kernel.builtinSamplers.size());
    EXPECT_EQ(4, kernel.builtinSamplers[0].sampler) << "no sampler state";
    EXPECT_EQ(0, kernel.builtinSamplers[0].bindPoint);
    // Images and storage buffers share the output list, images first. Here the bind points are the
    // ones written in the GLSL layouts.
    EXPECT_EQ("_Target@1 Data@2 ", names(kernel.outBuffers));
    ASSERT_EQ(1u, cbs.size());
    EXPECT_STREQ("Block", cbs[0].name.GetName());
    EXPECT_EQ(16, cbs[0].byteSize);
    ASSERT_EQ(1u, cbs[0].params.size());
    EXPECT_STREQ("_Tint", cbs[0].params[0].name.GetName());
    EXPECT_EQ("Block@0 ", names(kernel.cbs));
    ASSERT_EQ(1u, uniforms.size());
    EXPECT_STREQ("_Gain", uniforms[0].name.GetName());
    // For a loose uniform, offset holds the GL location and not a byte position, unlike the
    // parameters of a constant buffer.
    EXPECT_EQ(m_Device->GetApi().glGetUniformLocation(ComputeGLES::GetProgramName(program), "_Gain"), uniforms[0].offset);

    // Stored bindings kept: bind points move to the program's; a texture it lacks goes with its sampler.
    ComputeShaderKernel stored = Kernel("CSMain");
    // A sampler belongs to the texture with its bind point: 5 pairs gone with _Gone, 7 pairs kept
    // with _Source. The program has no _Gone, so that pair disappears, and the other moves from 7
    // to 0 together.
    stored.textures = {Resource("_Gone", 5), Resource("_Source", 7)};
    ComputeShaderBuiltinSampler gone, kept;
    gone.sampler = 1;
    gone.bindPoint = 5;
    kept.sampler = 2;
    kept.bindPoint = 7;
    stored.builtinSamplers = {gone, kept};
    stored.inBuffers = {Resource("Data", 9)};
    stored.outBuffers = {Resource("_Target", 8)};
    std::vector<ComputeShaderCB> storedCbs(1);
    storedCbs[0].name = FastPropertyName("Block");
    storedCbs[0].byteSize = 16;
    storedCbs[0].params = {Param("_Tint", 0, 0, 1, 4)};
    uniforms.clear();
    m_Device->ResolveComputeProgramResources(program, stored, storedCbs, uniforms, true);
    EXPECT_EQ("_Source@0 ", names(stored.textures));
    ASSERT_EQ(1u, stored.builtinSamplers.size());
    EXPECT_EQ(2, stored.builtinSamplers[0].sampler);
    EXPECT_EQ(0, stored.builtinSamplers[0].bindPoint);
    EXPECT_EQ("Data@2 ", names(stored.inBuffers)) << "a stored input stays an input";
    EXPECT_EQ("_Target@1 ", names(stored.outBuffers));
    EXPECT_EQ(1u, storedCbs.size()) << "found by name, not appended";
    EXPECT_EQ(1u, storedCbs[0].params.size());
    // The program was created straight on the device, so no shader's cleanup would release it.
    m_Device->DestroyComputeProgram(program);
}

namespace ComputeShaderTestsSupport
{
// "Paint" writes _Level into every texel of an image; "Gather" reads that image back as a texture
// and stores the red channels in a buffer.
const char kPaintKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "layout(rgba8, binding = 0) writeonly uniform highp image2D _Canvas;\n"
    "uniform float _Level;\n"
    "void main() { imageStore(_Canvas, ivec2(gl_GlobalInvocationID.xy), vec4(_Level, 0.0, 0.0, 1.0)); }\n";
const char kGatherKernel[] =
    "#version 310 es\n"
    "layout(local_size_x = 4, local_size_y = 4) in;\n"
    "layout(std430, binding = 1) buffer Reds { uint reds[]; };\n"
    "uniform highp sampler2D _Canvas;\n"
    "void main() {\n"
    "  ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
    "  reds[p.y * 4 + p.x] = uint(texelFetch(_Canvas, p, 0).r * 255.0 + 0.5);\n"
    "}\n";
} // namespace ComputeShaderTestsSupport

// Paint sees _Canvas as an image and Gather sees it as a sampled texture. The test gives no
// barrier between the two dispatches, so making the image writes visible to the texture reads is
// left to the device.
TEST_F(ComputeShaderMesaTest, AnImageOneKernelWritesIsReadAsATextureByTheNext)
{
    ApiGLES& api = m_Device->GetApi();
    const TextureID canvas(m_Device->CreateTextureID());
    GLESTexture* record = gles::TextureIdMapGLES_QueryOrCreate(api, kTexDim2D, canvas);
    ASSERT_NE(nullptr, record);
    api.BindTexture(0, record->name, kTexDim2D);
    // Image access in ES 3.1 needs a texture with immutable storage, which glTexStorage2D
    // provides; it acts on the texture bound just before.
    api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    // The storage was made through the API and not by the device, so the device's record of the
    // texture has to be filled in by hand to match it: RGBA8, 4 by 4.
    record->format = gl::kTexFormatRGBA8;
    record->width = record->height = 4;

    ComputeShaderVariant v = Variant(kGfxRendererOpenGLES3x, 3);
    v.kernels = {Kernel("Paint", kPaintKernel), Kernel("Gather", kGatherKernel)};
    ComputeShader* shader = NewShader({v});
    shader->AwakeFromLoad(0);
    const int paint = shader->FindKernel("Paint"), gather = shader->FindKernel("Gather");
    ASSERT_EQ(0, paint);
    ASSERT_EQ(1, gather);
    // Holds one 32-bit number for each of the 4 x 4 texels. A single group of either kernel covers
    // the whole image.
    ComputeBuffer reds(16, 4, 0);
    const FastPropertyName canvasName("_Canvas");
    // Parameters are set per kernel, so the same texture has to be given to both, even though the
    // name is the same.
    EXPECT_TRUE(shader->SetTextureParam(paint, canvasName, canvas, kTexDim2D));
    EXPECT_TRUE(shader->SetTextureParam(gather, canvasName, canvas, kTexDim2D));
    EXPECT_TRUE(shader->SetBufferParam(gather, FastPropertyName("Reds"), reds.GetBufferID()));
    // The second level shows that Gather reads the new image and not what it read in the first
    // round.
    for (const float level : {1.0f, 0.2f})
    {
        SCOPED_TRACE(level);
        shader->SetValueParam(FastPropertyName("_Level"), 4, &level);
        EXPECT_TRUE(shader->DispatchComputeShader(paint, 1, 1, 1));
        EXPECT_TRUE(shader->DispatchComputeShader(gather, 1, 1, 1));
        uint32_t values[16] = {};
        reds.GetData(values, sizeof(values));
        // Rounds the way the shader does: 1.0 gives 255, and 0.2 gives 51.5, cut to 51. Neither
        // equals the zeros that values starts with, so a failed read would be noticed.
        const uint32_t expected = (uint32_t)(level * 255.0f + 0.5f);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(expected, values[i]) << i;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, api.glGetError());
    // The shader, which still refers to the texture, is cleaned up before the texture is deleted.
    // The texture was created by the test and is not released with the shader.
    shader->MainThreadCleanup();
    m_Device->DeleteTexture(canvas);
}
