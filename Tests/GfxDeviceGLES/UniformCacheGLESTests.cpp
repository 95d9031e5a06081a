// Parameter application through the uniform cache, on a GL table whose uniform calls only record
// what they were sent: which values reach GL, in what shape, and which are skipped as unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

namespace UniformCacheGLESTestsSupport
{
// One recorded GL call. A recorder fills either floats or ints and leaves the other empty, so a
// test that compares both also checks that the value went through the right type of call.
struct UniformCall
{
    std::string function;
    int location;
    int count;
    std::vector<float> floats;
    std::vector<int> ints;
};
// Global because GL entry points are plain function pointers and carry no object to record into.
// The fixture empties it before each of its tests.
std::vector<UniformCall> s_UniformCalls;

// N is the number of components per element, so one call carries N * count floats. They are copied
// during the call because the pointer is only borrowed from the caller.
template <int N>
void GL_APIENTRY RecordUniformFloats(GLint location, GLsizei count, const GLfloat* v)
{
    // The empty entry at 0 lets N index the names directly.
    static const char* const kNames[] = {"", "glUniform1fv", "glUniform2fv", "glUniform3fv", "glUniform4fv"};
    s_UniformCalls.push_back({kNames[N], location, count, std::vector<float>(v, v + N * count), {}});
}
template <int N>
void GL_APIENTRY RecordUniformInts(GLint location, GLsizei count, const GLint* v)
{
    static const char* const kNames[] = {"", "glUniform1iv", "glUniform2iv", "glUniform3iv", "glUniform4iv"};
    s_UniformCalls.push_back({kNames[N], location, count, {}, std::vector<int>(v, v + N * count)});
}
// N is the side of a square matrix: a 3x3 call carries 9 floats per matrix, a 4x4 call 16. The
// transpose flag is not recorded, so no test can check it.
template <int N>
void GL_APIENTRY RecordUniformMatrix(GLint location, GLsizei count, GLboolean, const GLfloat* v)
{
    s_UniformCalls.push_back({N == 3 ? "glUniformMatrix3fv" : "glUniformMatrix4fv", location, count,
                              std::vector<float>(v, v + N * N * count), {}});
}

// The packed bytes of one value list, written entry by entry.
struct UniformListBytes
{
    std::vector<uint8_t> data;
    // Writes a 16-bit index, a 16-bit element count and then the values as 4-byte floats, also for
    // integer parameters. The count is not checked against the values: the caller adds any padding
    // the packed form has. For example entry(0, 1, {1, 0, 0, 1}) appends 4 + 16 = 20 bytes.
    UniformListBytes& entry(uint16_t index, uint16_t count, const std::vector<float>& values)
    {
        raw(&index, 2).raw(&count, 2);
        return raw(values.data(), values.size() * 4);
    }
    UniformListBytes& end()
    {
        // On a little-endian machine this reads back as index 0xFFFF with count 0, so it has the
        // size of an entry header and no values.
        const uint32_t terminator = 0x0000FFFFu;
        return raw(&terminator, 4);
    }
    UniformListBytes& raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
};

// Replaces the global GL table and device state with its own for the length of one test, so code
// that goes through either global ends up in the recorders.
class UniformApplicationGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        s_UniformCalls.clear();
        m_Api.glUniform1fv = &RecordUniformFloats<1>;
        m_Api.glUniform2fv = &RecordUniformFloats<2>;
        m_Api.glUniform3fv = &RecordUniformFloats<3>;
        m_Api.glUniform4fv = &RecordUniformFloats<4>;
        m_Api.glUniform1iv = &RecordUniformInts<1>;
        m_Api.glUniform2iv = &RecordUniformInts<2>;
        m_Api.glUniform3iv = &RecordUniformInts<3>;
        m_Api.glUniform4iv = &RecordUniformInts<4>;
        m_Api.glUniformMatrix3fv = &RecordUniformMatrix<3>;
        m_Api.glUniformMatrix4fv = &RecordUniformMatrix<4>;
        // The old globals must be saved before the assignments below, or TearDown would have
        // nothing to restore.
        m_SavedApi = gGL;
        m_SavedState = g_DeviceStateGLES;
        gGL = &m_Api;
        m_State.api = &m_Api;
        m_State.constantBuffers.SetApi(&m_Api);
        g_DeviceStateGLES = &m_State;
    }
    // Everything that refers to m_Api is let go while the table still exists, since m_Api dies
    // with the fixture. A pool left behind would keep referring to a destroyed table. The address
    // comparison spares a pool that belongs to another table.
    void TearDown() override
    {
        // The constant buffers are the pool's; a pool made for this table goes with it.
        m_State.constantBuffers.Clear();
        if (BufferManagerGLES* pool = GetBufferManagerGLESIfExists())
            if (&pool->GetApi() == &m_Api)
                ReleaseBufferManagerGLES();
        gGL = m_SavedApi;
        g_DeviceStateGLES = m_SavedState;
    }

    // Applies one list against params' global parameters through a cache made for them.
    void Apply(const GpuProgramParameters& params, UniformCacheGLES& cache, const UniformListBytes& list)
    {
        // The 0 is the first cache slot of this list and the -1 says that no constant buffer is
        // the target. The constant buffer test passes other values for both.
        GLESGpuProgramApplier applier(cache, params.GetValueParams().data(), 0, -1, nullptr);
        const uint8_t* end = ApplyValueParametersGLES(applier, params.GetValueParams(), list.data.data());
        EXPECT_EQ(list.data.data() + list.data.size(), end) << "the walk ends right after the terminator";
    }

    ApiGLES m_Api;
    DeviceStateGLES m_State;
    ApiGLES* m_SavedApi = nullptr;
    DeviceStateGLES* m_SavedState = nullptr;
};
} // namespace
using namespace UniformCacheGLESTestsSupport;

TEST_F(UniformApplicationGLESTest, UnchangedValuesCostNoGLCallAndChangedOnesAreSentOnce)
{
    GpuProgramParameters params;
    // The numbers are location 7, array size 0 for a single value, type 0 for float, 4 columns and
    // -1 for no constant buffer.
    params.AddVectorParam("_Tint", 7, 0, 0, 4, -1, nullptr);
    params.UpdateParamBufferSize();
    UniformCacheGLES cache;
    cache.Create(params);

    UniformListBytes red;
    red.entry(0, 1, {1, 0, 0, 1}).end();
    UniformListBytes blue;
    blue.entry(0, 1, {0, 0, 1, 1}).end();
    Apply(params, cache, red);
    Apply(params, cache, red);
    ASSERT_EQ(1u, s_UniformCalls.size()) << "the same float4 twice: one glUniform4fv";
    EXPECT_EQ("glUniform4fv", s_UniformCalls[0].function);
    EXPECT_EQ(7, s_UniformCalls[0].location);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), s_UniformCalls[0].floats);
    // The cache compares with the last value only, so red counts as a change again once blue has
    // been sent: four applications give three calls.
    Apply(params, cache, blue);
    Apply(params, cache, red);
    ASSERT_EQ(3u, s_UniformCalls.size()) << "each change reaches GL";
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), s_UniformCalls[1].floats);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), s_UniformCalls[2].floats);
}

TEST_F(UniformApplicationGLESTest, EachParameterShapeReachesGLAsItsOwnCall)
{
    // One parameter declaration, its packed input and the GL call expected from it. Type 0 is
    // float and 1 is integer; rows above 1 make it a matrix.
    struct ShapeCase
    {
        const char* what;
        int type, rows, columns, arraySize;
        std::vector<float> packed; // the elements as the packed buffer holds them
        // The element count written into the entry header; glCount is the one GL must receive.
        int count;
        const char* function;
        int glCount;
        std::vector<float> floats;
        std::vector<int> ints;
        bool sentAgain; // the second identical application reaches GL too
    };
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (float)(i + 1);
    const std::vector<float> matrix(m.m_Data, m.m_Data + 16);
    // 17 float4 elements make 68 words, just above the 64 up to which a repeated value is skipped.
    std::vector<float> big(17 * 4);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (float)i;
    // Vectors of two or three components take four floats per element in the packed form, and the
    // 9s mark padding that must not reach GL. The 3x3 case takes the first three floats of each of
    // the first three groups of four: 1 2 3, 5 6 7, 9 10 11. Integers are cut toward zero, so -2.9
    // gives -2 and not -3.
    const ShapeCase cases[] = {
        {"float", 0, 1, 1, 0, {2.5f}, 1, "glUniform1fv", 1, {2.5f}, {}, false},
        {"int 2.9 truncates", 1, 1, 1, 0, {2.9f}, 1, "glUniform1iv", 1, {}, {2}, false},
        {"negative int -2.9", 1, 1, 1, 0, {-2.9f}, 1, "glUniform1iv", 1, {}, {-2}, false},
        {"float2 array of 3 packed", 0, 1, 2, 3, {1, 2, 9, 9, 3, 4, 9, 9, 5, 6, 9, 9}, 3, "glUniform2fv", 3, {1, 2, 3, 4, 5, 6}, {}, false},
        {"float3", 0, 1, 3, 0, {1, 2, 3, 9}, 1, "glUniform3fv", 1, {1, 2, 3}, {}, false},
        {"int4", 1, 1, 4, 0, {1.5f, 2.5f, 3.5f, 4.5f}, 1, "glUniform4iv", 1, {}, {1, 2, 3, 4}, false},
        {"more than 64 words", 0, 1, 4, 17, big, 17, "glUniform4fv", 17, big, {}, true},
        {"4x4 matrix, never cached", 0, 4, 4, 0, matrix, 1, "glUniformMatrix4fv", 1, matrix, {}, true},
        {"3x3 matrix", 0, 3, 3, 0, matrix, 1, "glUniformMatrix3fv", 1, {1, 2, 3, 5, 6, 7, 9, 10, 11}, {}, true},
    };
    // Each case gets new parameters and a new cache, so its first application cannot be skipped
    // because of an earlier case.
    for (const ShapeCase& c : cases)
    {
        s_UniformCalls.clear();
        GpuProgramParameters params;
        if (c.rows > 1)
            params.AddMatrixParam("_Value", 3, c.arraySize, c.type, c.rows, c.columns, -1, nullptr);
        else
            params.AddVectorParam("_Value", 3, c.arraySize, c.type, c.columns, -1, nullptr);
        params.UpdateParamBufferSize();
        UniformCacheGLES cache;
        cache.Create(params);
        UniformListBytes list;
        list.entry(0, (uint16_t)c.count, c.packed).end();
        Apply(params, cache, list);
        Apply(params, cache, list);
        // An assertion rather than an expectation, because the lines below read element 0. A wrong
        // number of calls therefore ends the whole test, not just this case.
        ASSERT_EQ(c.sentAgain ? 2u : 1u, s_UniformCalls.size()) << c.what;
        EXPECT_EQ(c.function, s_UniformCalls[0].function) << c.what;
        EXPECT_EQ(3, s_UniformCalls[0].location) << c.what;
        EXPECT_EQ(c.glCount, s_UniformCalls[0].count) << c.what;
        EXPECT_EQ(c.floats, s_UniformCalls[0].floats) << c.what;
        EXPECT_EQ(c.ints, s_UniformCalls[0].ints) << c.what;
    }
}

TEST_F(UniformApplicationGLESTest, UnsupportedShapesSendNothingAndMatricesDeclaredAsVectorsUseVectorCalls)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (float)i;
    const std::vector<float> matrix(m.m_Data, m.m_Data + 16);
    GpuProgramParameters params;
    params.AddMatrixParam("_TwoByTwo", 1, 0, 0, 2, 2, -1, nullptr);
    params.AddMatrixParamWithFlags("_AsVectors", 2, 0, 0, 4, 4, -1, 3, nullptr);
    params.UpdateParamBufferSize();
    ASSERT_EQ(2u, params.GetValueParams().size());
    // Finds the 2x2 matrix by its row count, so the test holds whichever order the parameters are
    // stored in. The other index is 1 minus this one.
    const int twoByTwo = params.GetValueParams()[0].m_RowCount == 2 ? 0 : 1;
    UniformCacheGLES cache;
    cache.Create(params);
    UniformListBytes list;
    // The 2x2 entry carries 16 floats as well. The walk has to step over all of them although
    // nothing is sent, or it would read the next header from the middle of the matrix.
    list.entry((uint16_t)twoByTwo, 1, matrix).entry((uint16_t)(1 - twoByTwo), 1, matrix).end();
    Apply(params, cache, list);
    ASSERT_EQ(1u, s_UniformCalls.size()) << "a 2x2 matrix sends nothing";
    EXPECT_EQ("glUniform4fv", s_UniformCalls[0].function);
    EXPECT_EQ(2, s_UniformCalls[0].location);
    EXPECT_EQ(4, s_UniformCalls[0].count) << "four vectors per matrix";
    EXPECT_EQ(matrix, s_UniformCalls[0].floats);
}

TEST_F(UniformApplicationGLESTest, ConstantBufferValuesLandAtTheirOffsetsWithoutUniformCalls)
{
    GpuProgramParameters params;
    const int cb = params.AddConstantBuffer("_Block", 144);
    ASSERT_EQ(0, cb);
    // For a parameter in a constant buffer the second argument is a byte offset, not a location.
    // The integer is at 4, the matrix fills 16 to 79, and the three floats take 16 bytes each from
    // 96, ending exactly at 144. Bytes 80 to 95 belong to no parameter.
    params.AddMatrixParam("_Matrix", 16, 0, 0, 4, 4, cb, nullptr);
    params.AddVectorParam("_Int", 4, 0, 1, 1, cb, nullptr);
    params.AddVectorParam("_Floats", 96, 3, 0, 1, cb, nullptr);
    params.UpdateParamBufferSize();
    const ZazovoDor::FastPropertyName blockName("_Block");
    m_State.constantBuffers.UpdateCB(blockName.index, 144, nullptr);
    const int slot = m_State.constantBuffers.FindAndBindCB(blockName.index, 0, 144);
    ASSERT_GE(slot, 0);
    const GpuProgramParameters::ValueParameterArray& list = params.GetConstantBuffers()[0].m_ValueParams;
    ASSERT_EQ(3u, list.size());

    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = (float)(i + 1);
    UniformListBytes bytes;
    // Values are picked by the shape of each parameter, so the order of the list does not matter.
    // Scalars are packed tightly: the array of three is three floats here and is only spread out
    // when stored.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].IsMatrix())
            bytes.entry((uint16_t)i, 1, std::vector<float>(m.m_Data, m.m_Data + 16));
        else if (list[i].m_ArraySize == 3)
            bytes.entry((uint16_t)i, 3, {0.5f, 1.5f, 2.5f});
        else
            bytes.entry((uint16_t)i, 1, {7.75f});
    }
    bytes.end();
    UniformCacheGLES cache;
    cache.Create(params);
    // Cache slots of a block's parameters come after those of the global ones, so the first slot
    // is the number of global parameters, here 0.
    GLESGpuProgramApplier applier(cache, list.data(), (unsigned)params.GetValueParams().size(), slot, nullptr);
    ApplyValueParametersGLES(applier, list, bytes.data.data());
    EXPECT_TRUE(s_UniformCalls.empty());

    const std::vector<uint8_t>& data = m_State.constantBuffers.GetBuffer(slot).data;
    EXPECT_EQ(0, memcmp(data.data() + 16, m.m_Data, 64)) << "64 bytes per 4x4 matrix at the parameter's offset";
    int32_t asInt = 0;
    memcpy(&asInt, data.data() + 4, 4);
    EXPECT_EQ(7, asInt) << "an integer parameter is converted before it is stored";
    float floats[12];
    memcpy(floats, data.data() + 96, sizeof(floats));
    const float expected[12] = {0.5f, 0, 0, 0, 1.5f, 0, 0, 0, 2.5f, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, floats, sizeof(floats))) << "float array elements padded to 16 bytes";
    // The 16 bytes between the end of the matrix at 80 and the float array at 96 must still be
    // zero.
    EXPECT_EQ(0, memcmp(data.data() + 80, std::vector<uint8_t>(16, 0).data(), 16)) << "nothing outside the parameters changes";
}

// Needs no GL table: UpdateUniform only answers whether a value has to be sent.
TEST(UniformCacheGLES, SlotsCoverEveryParameterAndStartUnset)
{
    gfxtest::EnsurePropertyNames();
    GpuProgramParameters params;
    params.AddVectorParam("_A", 0, 0, 0, 4, -1, nullptr);        // 4 words
    params.AddMatrixParam("_B", 1, 2, 0, 4, 4, -1, nullptr);     // 32 words
    const int cb = params.AddConstantBuffer("_Cb", 64);
    params.AddVectorParam("_C", 0, 3, 0, 2, cb, nullptr);        // 6 words
    params.UpdateParamBufferSize();
    UniformCacheGLES cache;
    cache.Create(params);
    EXPECT_EQ(3u, cache.GetSlotCount());
    // 4 + 32 + 6 words. The cache counts elements without padding, so three float2 take 6 words
    // and not 12.
    EXPECT_EQ(42u, cache.GetWordCount());
    // The first value of any slot differs from the unset pattern, even a NaN of another pattern.
    const uint32_t otherNaN = 0x7FC00001u;
    EXPECT_TRUE(cache.UpdateUniform(0, &otherNaN, 1));
    // A NaN never equals itself as a float, so this result requires the words to be compared as
    // bits.
    EXPECT_FALSE(cache.UpdateUniform(0, &otherNaN, 1));
    const uint32_t unset = UniformCacheGLES::kUnsetWord;
    EXPECT_FALSE(cache.UpdateUniform(2, &unset, 1)) << "the unset pattern itself reads as unchanged";
    // A value longer than its slot's storage is sent without touching the cache's memory.
    std::vector<uint32_t> tooLong(64, 1);
    // Slot 2 holds 6 words and is the last one, so storing all 64 would run past the end of the
    // cache.
    EXPECT_TRUE(cache.UpdateUniform(2, tooLong.data(), 64));
    EXPECT_TRUE(cache.UpdateUniform(9, tooLong.data(), 1)) << "an unknown slot is always sent";
}
