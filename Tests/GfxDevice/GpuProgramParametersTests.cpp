/*
 * Pins down the byte stream GpuProgramParameters packs from property sheets, and the patch records
 * that go with it. A case declares parameters, calls UpdateParamBufferSize, fills the fixture's
 * local and global sheets, packs, and compares with bytes spelled out through the Bytes helper.
 * The stream holds value entries closed by a terminator, one more such run per constant buffer, a
 * texture count with three words per texture, and buffer pairs closed by 0xFFFFFFFF. The last
 * cases check which program kinds are accepted, how creation reaches the OpenGL ES factory, and
 * how packed textures are bound.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Support/LogCapture.h"

using gfxtest::RecordingDeviceTest;
using ZazovoDor::FastPropertyName;

namespace GpuProgramParametersTestsSupport
{
// Builds the expected packed bytes field by field.
struct Bytes
{
    std::vector<uint8_t> data;
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& vec(float x, float y, float z, float w) { return f32(x).f32(y).f32(z).f32(w); }
    Bytes& zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& mat(const Matrix4x4f& m) { return raw(m.GetPtr(), 64); }
    Bytes& raw(const void* p, size_t n)
    {
        const uint8_t* b = (const uint8_t*)p;
        data.insert(data.end(), b, b + n);
        return *this;
    }
    // The index is the parameter's position in the sorted list, not its GPU index: _V, added with
    // GPU index 4, is written as header(1, 3).
    Bytes& header(uint16_t index, uint16_t count) { return u16(index).u16(count); }
    Bytes& terminator() { return u16(0xFFFF).u16(0); }
};

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& a)
{
    return std::vector<uint8_t>(a.data(), a.data() + a.size());
}

FastPropertyName Name(const char* n)
{
    return FastPropertyName(n);
}

class GpuProgramParametersTest : public RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        m_Local = new ShaderPropertySheet(kMemShader);
        m_Global = new ShaderPropertySheet(kMemShader);
    }
    void TearDown() override
    {
        m_Local->Release(kMemShader);
        m_Global->Release(kMemShader);
        RecordingDeviceTest::TearDown();
    }
    // Matrix first, to show the sort.
    void AddMixedParams(GpuProgramParameters& p)
    {
        // Sorting turns this order into _A, _V, _M at positions 0, 1 and 2. The -1 files a
        // parameter with the program's own values instead of a constant buffer.
        p.AddMatrixParam("_M", 8, 0, 0, 4, 4, -1, nullptr);
        p.AddVectorParam("_V", 4, 3, 0, 4, -1, nullptr);
        // One component makes this a float parameter, and an array size of 0 packs as one element.
        p.AddVectorParam("_A", 2, 0, 0, 1, -1, nullptr);
        p.AddTextureParam("_MainTex", 0, 1, kTexDim2D, nullptr);
        p.AddBufferParam("_Buf", 3, nullptr);
        p.UpdateParamBufferSize();
    }

    ShaderPropertySheet* m_Local = nullptr;
    ShaderPropertySheet* m_Global = nullptr;
};
} // namespace
using namespace GpuProgramParametersTestsSupport;

TEST_F(GpuProgramParametersTest, ProgramWithoutInputsPacksTwelveBytes)
{
    GpuProgramParameters p;
    p.UpdateParamBufferSize();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareValues(nullptr, nullptr, out, 0, nullptr, nullptr);
    // Twelve bytes: 4 for the terminator, 4 for a texture count of 0 and 4 for the marker that
    // ends the buffers. Null sheets are accepted.
    EXPECT_EQ(Bytes().terminator().u32(0).u32(0xFFFFFFFFu).data, ToVector(out));
    EXPECT_EQ(12u, p.GetValuesSize());
}

TEST_F(GpuProgramParametersTest, PackedLayoutOfEveryKind)
{
    GpuProgramParameters p;
    AddMixedParams(p);
    EXPECT_EQ(1, p.GetFloatCount());
    EXPECT_EQ(1, p.GetVectorCount());
    EXPECT_EQ(1, p.GetMatrixCount());
    EXPECT_EQ(Name("_A"), p.GetValueParams()[0].m_Name);
    EXPECT_EQ(Name("_M"), p.GetValueParams()[2].m_Name);

    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    m_Local->SetFloat(Name("_A"), 2.5f);
    m_Local->SetVector(Name("_V"), Vector4f(1, 2, 3, 4)); // one of three elements
    m_Global->SetMatrix(Name("_M"), m);
    m_Local->SetTextureWithNoAuxiliaryProperties(Name("_MainTex"), TextureID(5), kTexDim2D);
    m_Global->SetComputeBuffer(Name("_Buf"), ComputeBufferID(9));

    dynamic_array<uint8_t> out(kMemTempAlloc);
    out.push_back(0xCC); // packing appends
    bool missing = true;
    p.PrepareValues(m_Local, m_Global, out, 0, nullptr, &missing);
    Bytes expected;
    // Leaves the single byte 0xCC on a little-endian host: u16 appends CC 00 and pop_back drops
    // the 00.
    expected.u16(0xCC).data.pop_back();
    expected.header(0, 1).f32(2.5f);
    expected.header(1, 3).vec(1, 2, 3, 4).zeros(32);
    expected.header(2, 1).mat(m);
    expected.terminator();
    expected.u32(1).u32(0).u32(1).u32(5);
    // The first word is the buffer's position among the buffer parameters, 0, not the 3 it was
    // added with; the second is the buffer ID.
    expected.u32(0).u32(9);
    expected.u32(0xFFFFFFFFu);
    EXPECT_EQ(expected.data, ToVector(out));
    EXPECT_FALSE(missing);
    // The announced size is an upper bound for the packed bytes; the 1 taken off is the byte that
    // was in the array before.
    EXPECT_GE(p.GetValuesSize(), out.size() - 1);
}

TEST_F(GpuProgramParametersTest, MissingValuesPackAsZerosAndBuiltinsReadTheDevice)
{
    GpuProgramParameters p;
    // In neither sheet, yet PrepareValues still writes its header and 16 zero bytes, so the layout
    // does not depend on which values are set.
    p.AddVectorParam("_Nothing", 0, 0, 0, 4, -1, nullptr);
    p.AddVectorParam("_Time", 1, 0, 0, 4, -1, nullptr);
    p.AddMatrixParam("_NoMatrix", 2, 2, 0, 4, 4, -1, nullptr);
    p.UpdateParamBufferSize();
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecTime, Vector4f(0.5f, 10, 20, 30));
    m_Local->SetVector(Name("_Time"), Vector4f(9, 9, 9, 9)); // built-in names never read the sheets
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareValues(m_Local, m_Global, out, 0, nullptr, nullptr);
    Bytes expected;
    // _Nothing and _Time keep their add order among equal sort keys.
    expected.header(0, 1).zeros(16);
    expected.header(1, 1).vec(0.5f, 10, 20, 30);
    expected.header(2, 2).zeros(128); // not-found matrices pack zeros, not identity
    expected.terminator().u32(0).u32(0xFFFFFFFFu);
    EXPECT_EQ(expected.data, ToVector(out));
}

TEST_F(GpuProgramParametersTest, PatchesRecordWhatMayChangeBeforeReplay)
{
    GpuProgramParameters p;
    AddMixedParams(p);
    p.AddVectorParam("_Time", 5, 0, 0, 4, -1, nullptr); // after UpdateParamBufferSize: re-run it
    p.UpdateParamBufferSize();
    m_Local->SetFloat(Name("_A"), 1.0f); // local: no patch
    m_Global->SetFloat(Name("_Other"), 1.0f);
    m_Global->SetVector(Name("_V"), Vector4f(1, 1, 1, 1)); // global: patched
    GfxPatchInfo patches;
    dynamic_array<uint8_t> out(kMemTempAlloc);
    bool missing = false;
    // 1000 is the stream position of the first packed byte, and the patch offsets include it: the
    // value of _V lies at 1000 + 8 + 4 = 1012.
    p.PrepareValues(m_Local, m_Global, out, 1000, &patches, &missing);

    EXPECT_TRUE(patches.patches[GfxPatchInfo::kFloat].empty());
    ASSERT_EQ(2u, patches.patches[GfxPatchInfo::kVector].size());
    const GfxPatch& v = patches.patches[GfxPatchInfo::kVector][0];
    EXPECT_EQ(Name("_V").index, v.name);
    EXPECT_EQ(0, v.source); // first vector of the global sheet
    EXPECT_EQ(1000u + 8u + 4u, v.offset); // after the float entry and its own header
    EXPECT_EQ(3, v.count);
    const GfxPatch& t = patches.patches[GfxPatchInfo::kVector][1];
    EXPECT_EQ(kShaderVecTime, t.source); // built-in
    // Elements are totalled, not patches: 3 for _V and 1 for _Time.
    EXPECT_EQ(4u, patches.totals[GfxPatchInfo::kVector]);
    ASSERT_EQ(1u, patches.patches[GfxPatchInfo::kMatrix].size());
    EXPECT_EQ(-1, patches.patches[GfxPatchInfo::kMatrix][0].source); // not found
    // A texture found nowhere gets no patch, unlike the missing matrix and buffer, which are
    // recorded with source -1.
    EXPECT_TRUE(patches.patches[GfxPatchInfo::kTexture].empty());
    EXPECT_TRUE(missing); // _MainTex is nowhere
    ASSERT_EQ(1u, patches.patches[GfxPatchInfo::kBuffer].size());
    EXPECT_EQ(-1, patches.patches[GfxPatchInfo::kBuffer][0].source);
    EXPECT_EQ(1000u + out.size() - 8u, patches.patches[GfxPatchInfo::kBuffer][0].offset); // the value word

    m_Global->SetTextureWithNoAuxiliaryProperties(Name("_MainTex"), TextureID(4), kTexDim2D);
    patches.Reset();
    out.clear();
    p.PrepareValues(m_Local, m_Global, out, 0, &patches, &missing);
    ASSERT_EQ(1u, patches.patches[GfxPatchInfo::kTexture].size());
    const GfxPatch& tex = patches.patches[GfxPatchInfo::kTexture][0];
    EXPECT_EQ(Name("_MainTex").index, tex.name);
    EXPECT_EQ(1, tex.samplerIndex);
    // _M and _Buf are still unset, so the flag speaks of textures alone.
    EXPECT_FALSE(missing);
    uint32_t textureId = 0;
    // A texture patch points at the start of the three-word record, so the ID is 8 bytes in; a
    // vector patch points past its header at the value itself.
    memcpy(&textureId, out.data() + tex.offset + 8, 4);
    EXPECT_EQ(4u, textureId);
}

// A texture nobody set samples the default of the parameter's dimension (grey in the player), not
// texture name 0; the threaded replay patches through the same lookup.
TEST_F(GpuProgramParametersTest, TexturesNobodySetBindTheDefaultOfTheirDimension)
{
    GpuProgramParameters p;
    p.AddTextureParam("_Missing2D", 0, 0, kTexDim2D, nullptr);
    p.AddTextureParam("_MissingCube", 1, 1, kTexDimCUBE, nullptr);
    p.AddTextureParam("_Unset", 2, 2, kTexDim2D, nullptr);
    p.AddTextureParam("_AnyKind", 3, 3, kTexDimAny, nullptr);
    p.AddTextureParam("_Set", 4, 4, kTexDim2D, nullptr);
    p.UpdateParamBufferSize();
    m_Local->AddTextureFromInfo(Name("_Unset"), kTexDim2D); // declared, no texture
    m_Local->SetTextureWithNoAuxiliaryProperties(Name("_Set"), TextureID(5), kTexDim2D);

    // Indexed by dimension with kTexDimAny as the last entry, hence the + 1. The IDs are 70 plus
    // the dimension, so a packed ID tells which default was taken.
    ZazovoDor::TexEnv defaults[kTexDimAny + 1];
    for (int d = 0; d <= kTexDimAny; ++d)
    {
        defaults[d].m_TextureID = TextureID(70 + d);
        defaults[d].m_TexDim = d;
    }
    ZazovoDor::SetDefaultTexEnvs(defaults);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareValues(m_Local, m_Global, out, 0, nullptr, nullptr);
    ZazovoDor::SetDefaultTexEnvs(nullptr);

    Bytes expected;
    expected.terminator().u32(5);
    // 70 + 2 for the missing and the declared but empty 2D texture, 70 + 4 for the cube, 70 + 6
    // for any dimension; _Set keeps its own 5.
    const uint32_t textures[5] = {72, 74, 72, 76, 5};
    for (int i = 0; i < 5; ++i)
        expected.u32(i).u32(i).u32(textures[i]);
    expected.u32(0xFFFFFFFFu);
    EXPECT_EQ(expected.data, ToVector(out));
}

TEST_F(GpuProgramParametersTest, InstanceMatricesGoToTheirOwnRecords)
{
    GpuProgramParameters p;
    PropertyNamesSet names;
    p.AddMatrixParam("ostra_ObjectToWorld", 7, 0, 0, 4, 4, -1, &names);
    p.AddMatrixParam("_Object2World", 9, 0, 0, 3, 4, -1, &names); // alias of the same matrix
    p.AddMatrixParam("_Mine", 1, 0, 0, 4, 4, -1, &names);
    p.AddVectorParam("_Time", 2, 0, 0, 4, -1, &names); // built-in: not a property name
    const int cb = p.AddConstantBuffer("PerDraw", 256);
    ASSERT_GE(cb, 0);
    p.AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, cb, &names);
    p.UpdateParamBufferSize();
    ASSERT_EQ(2u, p.GetValueParams().size()); // _Time, then the matrix _Mine
    EXPECT_EQ(Name("_Time"), p.GetValueParams()[0].m_Name);
    EXPECT_EQ(Name("_Mine"), p.GetValueParams()[1].m_Name);
    const BuiltinMatrixParamRecord& m = p.GetBuiltinParams().GetMatrix(kShaderInstanceMatM);
    // The later alias overwrote the record: index 9 and 3 rows replace the index 7 and 4 rows of
    // ostra_ObjectToWorld.
    EXPECT_EQ(9, m.gpuIndex);
    EXPECT_EQ(3, m.rows);
    const BuiltinMatrixParamRecord& mvp = p.GetBuiltinParams().GetMatrix(kShaderInstanceMatMVP);
    EXPECT_EQ(0, mvp.gpuIndex);
    // The key holds the low 16 bits of the name index below and the buffer size above: 256 << 16
    // is 0x01000000.
    EXPECT_EQ(((uint32_t)Name("PerDraw").index & 0xFFFFu) | (256u << 16), mvp.constantBufferKey);
    EXPECT_TRUE(p.GetConstantBuffers()[0].m_ValueParams.empty());
    EXPECT_EQ(std::set<int>{Name("_Mine").index}, names.names);
}

TEST_F(GpuProgramParametersTest, ConstantBuffersOf64KiBAreRefused)
{
    GpuProgramParameters p;
    LogCapture log;
    // A buffer size goes into the upper 16 bits of the constant-buffer key, so 65535 is the
    // largest that fits. The refused buffer takes no index, and the next one gets 0.
    EXPECT_EQ(-1, p.AddConstantBuffer("Huge", 65536));
    EXPECT_EQ(1u, log.Count("64 KiB"));
    EXPECT_EQ(0, p.AddConstantBuffer("Fits", 65535));
    // A parameter naming the refused buffer is dropped rather than filed elsewhere.
    p.AddVectorParam("_InHuge", 0, 0, 0, 4, 1, nullptr);
    p.AddVectorParam("_InFits", 0, 0, 0, 4, 0, nullptr);
    p.UpdateParamBufferSize();
    EXPECT_TRUE(p.GetValueParams().empty());
    ASSERT_EQ(1u, p.GetConstantBuffers()[0].m_ValueParams.size());

    m_Local->SetVector(Name("_InFits"), Vector4f(1, 2, 3, 4));
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareValues(m_Local, nullptr, out, 0, nullptr, nullptr);
    // First comes the terminator of the program's own, empty run, then the run of the buffer,
    // whose entries are counted from 0 again.
    EXPECT_EQ(Bytes().terminator().header(0, 1).vec(1, 2, 3, 4).terminator().u32(0).u32(0xFFFFFFFFu).data, ToVector(out));
}

TEST_F(GpuProgramParametersTest, OverridingValuesHoldOnlyWhatTheSheetHas)
{
    GpuProgramParameters p;
    AddMixedParams(p);
    ShaderPropertySheet* sheet = new ShaderPropertySheet(kMemShader);
    const Vector4f five[5] = {Vector4f(1, 0, 0, 0), Vector4f(2, 0, 0, 0), Vector4f(3, 0, 0, 0), Vector4f(4, 0, 0, 0),
                              Vector4f(5, 0, 0, 0)};
    sheet->SetArrayProperty(Name("_V"), ShaderPropertySheet::kShaderPropVector, five, sizeof(Vector4f), 5);
    sheet->SetTextureWithNoAuxiliaryProperties(Name("_MainTex"), TextureID(6), 3); // wrong dimension: skipped
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareOverridingValues(*sheet, out);
    Bytes expected;
    // Unlike PrepareValues, this writes no entry for _A and _M, which the sheet lacks. The header
    // still carries position 1 of the full list, so a reader can match it to the parameter.
    expected.header(1, 3).vec(1, 0, 0, 0).vec(2, 0, 0, 0).vec(3, 0, 0, 0); // min(5, 3) elements
    expected.terminator().u32(0).u32(0xFFFFFFFFu);
    EXPECT_EQ(expected.data, ToVector(out));
    sheet->Release(kMemShader);
}

TEST_F(GpuProgramParametersTest, FindTextureParamNeedsTheExactDimension)
{
    GpuProgramParameters p;
    p.AddTextureParam("_MainTex", 0, 0, kTexDim2D, nullptr);
    EXPECT_NE(nullptr, p.FindTextureParam(Name("_MainTex"), kTexDim2D));
    // kTexDimAny is compared like any other value here; it does not act as a wildcard.
    EXPECT_EQ(nullptr, p.FindTextureParam(Name("_MainTex"), kTexDimAny));
    EXPECT_EQ(nullptr, p.FindTextureParam(Name("_Other"), kTexDim2D));
}

TEST_F(GpuProgramParametersTest, ProgramKindsAgainstRendererAndLevel)
{
    struct Case { int renderer; int level; int kind; int unusable; };
    // The last column is 1 where the kind is refused. The level decides for the same renderer:
    // kind 4 on renderer 8 is refused at level 1 and accepted at 3, and kind 7 on renderer 17 is
    // accepted at 9 but not at 8. A 0 does not promise a program: kind 0 passes here on renderer
    // 8, yet creation rejects it in the next case.
    const Case cases[] = {
        {8, 1, 5, 0},  {8, 1, 4, 1},  {8, 1, 1, 1},  {8, 1, 9, 1},  {8, 1, 24, 1}, {8, 1, 0, 0},  {8, 1, 25, 0},
        {8, 3, 3, 0},  {8, 3, 4, 0},  {8, 3, 2, 1},  {11, 4, 2, 0}, {17, 9, 7, 0}, {17, 8, 7, 1}, {17, 13, 8, 0},
        {2, 1, 5, 1},  {4, 0, 1, 0},  {4, 0, 9, 0},  {4, 0, 5, 0}};
    for (const Case& c : cases)
    {
        m_Device->SetRenderer(c.renderer);
        GetGraphicsCaps().gles.deviceLevel = c.level;
        EXPECT_EQ(c.unusable, CheckGpuProgramUsable(c.kind)) << "renderer " << c.renderer << " level " << c.level << " kind " << c.kind;
    }
}

TEST_F(GpuProgramParametersTest, CreationGoesToTheOpenGLESFactory)
{
    static int s_Created = 0;
    s_Created = 0;
    SetGLESGpuProgramFactory([](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput& output) -> GpuProgram* {
        ++s_Created;
        output.CreateParams();
        return new GpuProgram();
    });
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    CreateGpuProgramOutput output;
    GetGraphicsCaps().gles.deviceLevel = 1;
    GpuProgram* program = m_Device->CreateGpuProgram(5, blob, output);
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_NE(nullptr, output.GetParams());
    delete program;
    EXPECT_EQ(nullptr, m_Device->CreateGpuProgram(4, blob, output)); // ES 3.0 program at ES 2.0
    GetGraphicsCaps().hasES3Compatibility = true;
    EXPECT_NE(nullptr, program = m_Device->CreateGpuProgram(4, blob, output)); // the caps flag allows it
    delete program;
    EXPECT_EQ(nullptr, m_Device->CreateGpuProgram(12, blob, output)); // other platforms: silent
    // Kinds 5 and 4 reached the factory once each; the refused calls stopped before it.
    EXPECT_EQ(2, s_Created);
    LogCapture log;
    EXPECT_EQ(nullptr, m_Device->CreateGpuProgram(0, blob, output));
    EXPECT_EQ(1u, log.Count("GpuProgram creation error: shader program type is unrecognised."));
    SetGLESGpuProgramFactory(nullptr);
}

TEST_F(GpuProgramParametersTest, ApplyTextureParametersBindsThePackedRecords)
{
    GpuProgramParameters p;
    p.AddTextureParam("_A", 0, 0, kTexDim2D, nullptr);
    p.AddTextureParam("_B", 3, 2, kTexDimAny, nullptr);
    p.UpdateParamBufferSize();
    m_Local->SetTextureWithNoAuxiliaryProperties(Name("_A"), TextureID(11), kTexDim2D);
    m_Local->SetTextureWithNoAuxiliaryProperties(Name("_B"), TextureID(12), 4);
    dynamic_array<uint8_t> out(kMemTempAlloc);
    p.PrepareValues(m_Local, nullptr, out, 0, nullptr, nullptr);
    m_Device->ClearLog();
    // With no value parameters the stream opens with a 4-byte terminator, so the texture block
    // starts at offset 4.
    const uint8_t* after = GpuProgram::ApplyTextureParameters(out.data() + 4, *m_Device, kShaderFragment);
    EXPECT_EQ((std::vector<std::string>{"SetTextures stage=2 count=2 [0,0,11] [3,2,12]"}), m_Device->GetLog());
    // The returned pointer stands behind the count word and two records of 12 bytes, 4 + 4 + 24 =
    // 32 bytes into the stream, where the buffer entries begin.
    EXPECT_EQ(out.data() + 4 + 4 + 24, after);
}
