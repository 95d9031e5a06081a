// Passes on a recording device whose programs "compile": options from tags, support and its console
// messages, what grab and use passes apply, the values hash, combiner descriptors, texture
// bindings, the variant retries with their bound, and the per-frame built-in vectors.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "BuiltinShaderTestSupport.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/PersistentManager/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/GlobalShaderProperties.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

using ZazovoDor::Pass;
using ZazovoDor::Program;
using ZazovoDor::SubProgram;

namespace PassTestsSupport
{
// Code "fail" gives a program the device cannot run; code "glsl" a GLSL-kind program.
class KindGpuProgram : public GpuProgram
{
public:
    // The base class keeps the flag inverted, so support is negated before it is stored. Writing
    // both members here lets a test fix the outcome without a real compiler.
    KindGpuProgram(bool supported, int kind)
    {
        m_NotSupported = !supported;
        m_Tag = kind;
    }
};

// Stands in for a graphics device whose compiler judges a variant by its code text alone. Tests
// choose through the text which variants can run, and read the counter to see how many the pass
// really tried.
class CompilingDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput&) override
    {
        // Counted before the outcome is decided, so variants that fail are included.
        ++compiles;
        const std::string text(code.begin(), code.end());
        // "fail" gives an unusable program of kind -1, "glsl" a usable one of kind 6, and other
        // text such as "v" or "f" a usable one of kind -1. An unusable variant still yields an
        // object, not null.
        return OSTRA_NEW(KindGpuProgram, kMemShader)(text != "fail", text == "glsl" ? 6 : -1);
    }
    // Frees with the same memory label that AddProgram allocates sub-programs with; the two must
    // stay matched.
    void DestroySubProgram(SubProgram* subProgram) override { OSTRA_DELETE(subProgram, kMemShader); }
    int compiles = 0;
};

// Installs the recording device and a known shader name for each test, and puts the global
// capabilities back afterwards, so a test may change them freely.
class PassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gfxtest::EnsurePropertyNames();
        // Copies the whole structure before the device is constructed, so TearDown restores the
        // values from before this fixture touched anything.
        m_SavedCaps = GetGraphicsCaps();
        m_Device = new CompilingDevice();
        SetGfxDevice(m_Device);
        // The unsupported-shader warnings quote this name, and the tests compare those messages in
        // full.
        ZazovoDor::LastParsedShaderName() = "Test/Pass";
    }
    void TearDown() override
    {
        ZazovoDor::LastParsedShaderName().clear();
        // The global device pointer is cleared before the object is deleted, so it does not point
        // at freed memory in between.
        SetGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Builds a set from keyword names; an empty list gives the empty set that plain variants use.
    static ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
    {
        ShaderKeywordSet set;
        for (const char* n : names)
            set.Enable(keywords::Create(n));
        return set;
    }
    // A program of the stage with one variant per (code, keywords) entry, held by the pass's state.
    static Program* AddProgram(Pass& pass, ShaderType stage, const std::vector<std::pair<std::string, ShaderKeywordSet> >& variants)
    {
        Program* program = OSTRA_NEW(Program, kMemShader)((int)variants.size(), stage);
        for (const auto& v : variants)
        {
            dynamic_array<uint8_t> code(kMemTempAlloc);
            // Copies the characters without a terminating zero. The device rebuilds a string from
            // these bytes and compares it whole, so an extra byte would stop "fail" from matching.
            code.assign(reinterpret_cast<const uint8_t*>(v.first.data()), reinterpret_cast<const uint8_t*>(v.first.data()) + v.first.size());
            // Adding a variant does not compile it. That happens when ApplyPass looks it up, which
            // is why the tests can count compilations from there.
            program->AddSubProgram(OSTRA_NEW(SubProgram, kMemShader)(1, code, &pass.GetUsedPropertyNames(), v.second));
        }
        // The state has to take its reference before the creation reference is released on the
        // next line. The returned pointer is borrowed and lives only as long as a state holds the
        // program. With an empty variant list the state keeps nothing, so callers must ignore the
        // result.
        pass.GetState().SetProgram(stage, program, nullptr);
        program->Release();
        return program;
    }
    // The caller owns the pass and ends its life with Release.
    static Pass* NewPass(Pass::PassType type = Pass::kPassNormal) { return OSTRA_NEW(Pass, kMemShader)(type); }

    CompilingDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};
} // namespace PassTestsSupport
using namespace PassTestsSupport;

TEST_F(PassTest, TagsGiveTheLightModeAndTheOptions)
{
    struct Case
    {
        const char* lightMode;
        const char* requireOptions;
        const char* passFlags;
        int expectedLightMode;
        unsigned expectedOptions;
        bool logsInvalid;
    };
    // Names match without regard to case, and option names are found inside longer text: "needs
    // softvegetation too" still gives 1 and "OnlyDirectionalLight" gives 2. "Vegetation" and
    // "Directional" are only parts of the names and give 0. The two options are bits, so having
    // both gives 1 | 2 = 3. A missing light mode and the unknown "Fwd" both end as 0, but only the
    // unknown one is logged.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, 0, false},
        {"forwardbase", nullptr, nullptr, 4, 0, false},
        {"ShadowCaster", nullptr, nullptr, 8, 0, false},
        {"MotionVectors", nullptr, nullptr, 12, 0, false},
        {"Fwd", nullptr, nullptr, 0, 0, true},
        {"ForwardBase", "SoftVegetation", "OnlyDirectional", 4, 3, false},
        {nullptr, "needs softvegetation too", nullptr, 0, 1, false},
        {nullptr, nullptr, "OnlyDirectionalLight", 0, 2, false},
        {nullptr, "Vegetation", "Directional", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.lightMode ? c.lightMode : "-") << " / " << (c.requireOptions ? c.requireOptions : "-")
                                        << " / " << (c.passFlags ? c.passFlags : "-"));
        // A fresh pass for each row keeps tags from leaking into the next, and a null column
        // leaves its tag absent instead of empty.
        Pass* pass = NewPass();
        if (c.lightMode)
            pass->GetTags()[shadertag::kLightMode] = shadertag::GetShaderTagID(c.lightMode);
        if (c.requireOptions)
            pass->GetTags()[shadertag::kRequireOptions] = shadertag::GetShaderTagID(c.requireOptions);
        if (c.passFlags)
            pass->GetTags()[shadertag::kPassFlags] = shadertag::GetShaderTagID(c.passFlags);
        gfxtest::ConsoleCapture console;
        pass->SetupPassOptions();
        EXPECT_EQ(c.expectedLightMode, pass->GetLightMode());
        EXPECT_EQ(c.expectedOptions, pass->GetOptions());
        // Compares in both directions: the message must appear for "Fwd" and must stay away for
        // the other rows.
        EXPECT_EQ(c.logsInvalid, console.Contains("Invalid lightMode: Fwd"));
        pass->Release();
    }
}

TEST_F(PassTest, SupportNeedsBothProgramsASupportedBlendAndForGrabPassesRenderTextures)
{
    {
        Pass* pass = NewPass();
        pass->SetName("Main");
        AddProgram(*pass, kShaderVertex, {{"v", ShaderKeywordSet()}});
        gfxtest::ConsoleCapture console;
        EXPECT_FALSE(pass->IsPassSupported());
        // The text is matched in full, including the shader name set in SetUp and the pass name
        // given above.
        EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Pass' - Pass 'Main' has no fragment shader\n"));
        pass->Release();
    }
    {
        Pass* pass = NewPass();
        AddProgram(*pass, kShaderFragment, {{"f", ShaderKeywordSet()}});
        gfxtest::ConsoleCapture console;
        EXPECT_FALSE(pass->IsPassSupported());
        // A pass that was never named shows up as empty quotes.
        EXPECT_TRUE(console.Contains("WARNING: Shader Unsupported: 'Test/Pass' - Pass '' has no vertex shader\n"));
        pass->Release();
    }
    {
        // A program without variants is not kept and marks the state.
        Pass* pass = NewPass();
        // The returned pointer is dropped on purpose, since the state did not keep the program and
        // nothing else holds it.
        AddProgram(*pass, kShaderVertex, {});
        EXPECT_EQ(nullptr, pass->GetState().GetProgram(kShaderVertex));
        EXPECT_TRUE(pass->GetState().IsUnsupported());
        pass->Release();
    }

    // Blend descriptions against the capabilities that gate them.
    struct Case
    {
        int src, dst, op, opAlpha;
        bool separateAlpha;
        bool supportedWithoutCaps;
    };
    // The first row is the baseline and needs no capability. Each later row departs from it in one
    // respect: a source or destination factor, an operation used for both colour and alpha, or a
    // different alpha source. With the flags off these are refused; with them on they are
    // accepted.
    const Case cases[] = {
        {1, 0, 0, 0, false, true},  {3, 0, 0, 0, false, false}, {1, 4, 0, 0, false, false}, {1, 0, 2, 2, false, false},
        {1, 0, 4, 4, false, false}, {1, 0, 7, 7, false, false}, {1, 0, 30, 30, false, false}, {1, 0, 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.src << " " << c.dst << " op " << c.op << " alpha op " << c.opAlpha);
        Pass* pass = NewPass();
        ZazovoDor::ShaderState& s = pass->GetState();
        s.m_Blend.srcBlend = ZazovoDor::FloatVal((float)c.src, -1);
        // For the separate-alpha row the colour source is 1 and the alpha source 0, which is
        // enough to make the two blends differ. In the other rows they are equal.
        s.m_Blend.srcBlendAlpha = ZazovoDor::FloatVal(c.separateAlpha ? 0.0f : (float)c.src, -1);
        s.m_Blend.destBlend = s.m_Blend.destBlendAlpha = ZazovoDor::FloatVal((float)c.dst, -1);
        s.m_Blend.blendOp = ZazovoDor::FloatVal((float)c.op, -1);
        s.m_Blend.blendOpAlpha = ZazovoDor::FloatVal((float)c.opAlpha, -1);
        s.AddDeviceStates(0, nullptr, nullptr);
        // Both stages are given usable programs, so a refusal below can only come from the blend
        // description.
        AddProgram(*pass, kShaderVertex, {{"v", ShaderKeywordSet()}});
        AddProgram(*pass, kShaderFragment, {{"f", ShaderKeywordSet()}});
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendSpecialFactors = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax = false;
        caps.hasBlendLogicOps = caps.hasBlendAdvanced = false;
        // The same pass is asked again after the flags change. Rows refused here must be accepted
        // then, so the answer has to follow the current capabilities and not a result remembered
        // from the first call.
        EXPECT_EQ(c.supportedWithoutCaps, pass->IsPassSupported());
        caps.hasBlendSpecialFactors = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax = true;
        caps.hasBlendLogicOps = caps.hasBlendAdvanced = true;
        EXPECT_TRUE(pass->IsPassSupported());
        pass->Release();
    }
    // An advanced operation needs the same one for alpha.
    Pass* mixed = NewPass();
    // The loop left the blend capabilities on, so the refusal here is due to operation 25 for
    // colour being paired with 0 for alpha. The state is asked directly, which is why no programs
    // are needed.
    mixed->GetState().m_Blend.blendOp = ZazovoDor::FloatVal(25, -1);
    mixed->GetState().m_Blend.blendOpAlpha = ZazovoDor::FloatVal(0, -1);
    EXPECT_FALSE(mixed->GetState().IsShaderStateSupported());
    mixed->Release();

    // A grab pass needs what image effects need: render textures, of any size.
    const struct
    {
        bool renderTextures;
        int npotRenderTextures;
        // Support level 1 is as good as 2, while level 0 refuses the grab pass. Without render
        // textures the level does not matter, as the last entry shows.
        bool grabSupported;
    } grabCases[] = {{true, 2, true}, {true, 1, true}, {true, 0, false}, {false, 2, false}};
    // Taken after the blend loop, so it holds the flags as that loop left them. The values from
    // before the test come back in TearDown.
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const auto& c : grabCases)
    {
        GetGraphicsCaps().hasRenderTextures = c.renderTextures;
        GetGraphicsCaps().npotRenderTextureSupport = c.npotRenderTextures;
        Pass* grab = NewPass(Pass::kPassGrab);
        Pass* use = NewPass(Pass::kPassUse);
        EXPECT_EQ(c.grabSupported, grab->IsPassSupported()) << c.renderTextures << " " << c.npotRenderTextures;
        // A use pass is refused in each of these rows, including those where the grab pass is
        // accepted.
        EXPECT_FALSE(use->IsPassSupported());
        grab->Release();
        use->Release();
    }
    GetGraphicsCaps() = saved;
}

TEST_F(PassTest, GrabAndUsePassesClearTheProgramsTheyReturnAndCountASetPass)
{
    ShaderPassContext ctx;
    for (Pass::PassType type : {Pass::kPassGrab, Pass::kPassUse})
    {
        Pass* pass = NewPass(type);
        SubPrograms out;
        // The context's address serves only as a recognisable non-null value and is never
        // dereferenced. If ApplyPass left a slot untouched, the marker would still be there and
        // the null check would fail.
        SubProgram* marker = reinterpret_cast<SubProgram*>(&ctx);
        for (SubProgram*& p : out.programs)
            p = marker;
        // The device is shared by both rounds and its counter keeps growing, so the test checks
        // the increase and not the total.
        const int before = (int)m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kSetPassCalls];
        EXPECT_EQ(nullptr, pass->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out));
        for (SubProgram* p : out.programs)
            EXPECT_EQ(nullptr, p);
        EXPECT_EQ(before + 1, (int)m_Device->GetFrameStats().GetDrawStats().counters[GfxDeviceStats::kSetPassCalls]);
        pass->Release();
    }
}

// A variant the device cannot run is passed over: the lookup restarts, the variant is removed from
// the program, and drawing goes on with the next best one.
TEST_F(PassTest, AnUnsupportedVariantIsRemovedAndTheNextBestDraws)
{
    const ShaderKeywordSet a = Keywords({"PASS_A"});
    for (bool jobified : {false, true})
    {
        SCOPED_TRACE(jobified ? "jobified" : "main thread");
        Pass* pass = NewPass();
        Program* vertex = AddProgram(*pass, kShaderVertex, {{"v", ShaderKeywordSet()}, {"fail", a}});
        ShaderPassContext ctx;
        // Asking for PASS_A makes the failing variant the best match, so it is tried before the
        // plain one.
        ctx.keywordSet = a;
        ctx.jobifiedRendering = jobified;
        SubPrograms out;
        gfxtest::ConsoleCapture console;
        pass->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out);
        ASSERT_NE(nullptr, out[kShaderVertex]);
        EXPECT_TRUE(out[kShaderVertex]->GetKeywords() == ShaderKeywordSet()) << "the plain variant stands in";
        // On the main thread the failed variant is taken out, leaving 1 of 2. With jobified
        // rendering the list must not change, so both stay and the message is logged instead.
        EXPECT_EQ(jobified ? 2 : 1, vertex->GetSubProgramCount());
        EXPECT_EQ(jobified, console.Contains("ShaderProgram is unsupported, but because jobified rendering is enabled the "
                                             "ShaderProgram can not be removed."));
        EXPECT_FALSE(pass->GetState().IsUnsupported());
        // The next application finds the plain variant straight away.
        const int compiles = m_Device->compiles;
        pass->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out);
        // Holds in the jobified round too, where the failed variant is still in the list: it is
        // passed over without being compiled again.
        EXPECT_EQ(compiles, m_Device->compiles);
        EXPECT_TRUE(out[kShaderVertex]->GetKeywords() == ShaderKeywordSet());
        pass->Release();
    }
}

// With every variant failing, lookups stop after nine retries and the default shader's programs
// (none here) are used; the state ends unsupported once its variants are gone.
TEST_F(PassTest, VariantRetriesAreBoundedAndAFailedLookupFallsBack)
{
    std::vector<std::pair<std::string, ShaderKeywordSet> > variants;
    // Twelve variants are two more than the ten tries allowed, so it is the bound that ends the
    // lookup and not an emptied list. Distinct keywords keep them separate variants.
    for (int i = 0; i < 12; ++i)
        variants.push_back({"fail", Keywords({("RETRY_" + std::to_string(i)).c_str()})});
    Pass* pass = NewPass();
    Program* vertex = AddProgram(*pass, kShaderVertex, variants);
    ShaderPassContext ctx;
    SubPrograms out;
    // A non-null marker, never dereferenced, shows that the failed lookup really writes null into
    // the slot.
    out[kShaderVertex] = reinterpret_cast<SubProgram*>(&ctx);
    pass->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out);
    EXPECT_EQ(10, m_Device->compiles) << "the first try and nine retries";
    for (SubProgram* p : out.programs)
        EXPECT_EQ(nullptr, p);
    EXPECT_EQ(2, vertex->GetSubProgramCount()) << "the ten that failed are removed";

    // A GLSL fragment program without a vertex part cannot draw either.
    Pass* fragmentOnly = NewPass();
    // Differs from the plain fragment pass below only in the kind of its program. Together they
    // show that it is the GLSL kind, not the missing vertex program, that rules out drawing.
    AddProgram(*fragmentOnly, kShaderFragment, {{"glsl", ShaderKeywordSet()}});
    fragmentOnly->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out);
    EXPECT_EQ(nullptr, out[kShaderFragment]);
    Pass* plainFragment = NewPass();
    AddProgram(*plainFragment, kShaderFragment, {{"f", ShaderKeywordSet()}});
    plainFragment->ApplyPass(0, nullptr, ctx, nullptr, 0, nullptr, &out);
    EXPECT_NE(nullptr, out[kShaderFragment]);
    fragmentOnly->Release();
    plainFragment->Release();
    pass->Release();
}

TEST_F(PassTest, TheValuesHashFollowsThePassIdentityAtFullWidthAndTheKeywords)
{
    Pass* first = NewPass();
    Pass* second = NewPass();
    ShaderPassContext ctx;
    const ShaderKeywordSet none, a = Keywords({"HASH_A"});
    // The identity is the pass's address at its full width.
    struct
    {
        const Pass* pass;
        ShaderKeywordSet keywords;
    } expected = {first, a};
    // The key is put together byte by byte, first the pointer (8 bytes on a 64-bit platform) and
    // then the keyword set directly behind it. Hashing a structure as a whole could take in
    // padding between its members.
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&expected.pass),
                               reinterpret_cast<const uint8_t*>(&expected.pass) + sizeof(void*));
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&a), reinterpret_cast<const uint8_t*>(&a) + sizeof(a));
    // With no programs and no property sheet, only the identity and the keywords enter the hash.
    // The seed and the order of the bytes must agree with ComputePassValuesHash.
    EXPECT_EQ(MurmurHash2A(bytes.data(), (int)bytes.size(), 0x9747B28C), first->ComputePassValuesHash(a, nullptr, ctx, nullptr));
    // Both passes are alive at once, so their addresses are sure to differ. With equal keywords,
    // the address alone must separate the hashes.
    EXPECT_NE(first->ComputePassValuesHash(none, nullptr, ctx, nullptr), second->ComputePassValuesHash(none, nullptr, ctx, nullptr));
    EXPECT_NE(first->ComputePassValuesHash(none, nullptr, ctx, nullptr), first->ComputePassValuesHash(a, nullptr, ctx, nullptr));
    EXPECT_EQ(first->ComputePassValuesHash(a, nullptr, ctx, nullptr), first->ComputePassValuesHash(a, nullptr, ctx, nullptr));
    first->Release();
    second->Release();
}

TEST(PassCombiner, DescriptorsDecodeIntoOperationSourcesOperandsAndScale)
{
    struct Case
    {
        // As the rows show, bits 0-1 and 2-7 hold source and operand 1, bits 16-17 and 18-23
        // source and operand 0, and bits 24-31 the scale. With bit 15 clear, the bits from 8 up
        // are the operation itself. With it set, bits 8-9 are source 2 and bits 10-12 operand 2.
        unsigned descriptor;
        int op, source0, operand0, source1, operand1, source2, operand2, scale;
    };
    // In the three-source form the lowest bit of operand 2 comes out set: 2 becomes 3, 4 becomes
    // 5, and 7 stays 7. Bit 15 alone gives operation 5; adding bit 13, bit 14 or both gives 8. The
    // fifth row has bit 15 clear, so 7 << 8 is read as operation 7 and the third source and
    // operand are 0.
    const Case cases[] = {
        {64u << 8, 64, 0, 0, 0, 0, 0, 0, 0},
        {0x8000u | (2u << 8) | (2u << 10), 5, 0, 0, 0, 0, 2, 3, 0},
        {0x8000u | 0x2000u | (2u << 8) | (2u << 10), 8, 0, 0, 0, 0, 2, 3, 0},
        {0x8000u | 0x4000u | (1u << 8) | (4u << 10), 8, 0, 0, 0, 0, 1, 5, 0},
        {3u | (0x2Au << 2) | (7u << 8) | (1u << 16) | (0x15u << 18) | (4u << 24), 7, 1, 0x15, 3, 0x2A, 0, 0, 4},
        {0xFFFFFFFFu, 8, 3, 0x3F, 3, 0x3F, 3, 7, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.descriptor);
        // No row expects -1, so an output the decoder fails to write is noticed, even where the
        // expected value is 0.
        combiner::Operation op = -1;
        combiner::Source sources[3] = {-1, -1, -1};
        combiner::Operand operands[3] = {-1, -1, -1};
        int scale = -1;
        combiner::DecodeTextureCombinerDescriptor(c.descriptor, op, sources, operands, scale);
        EXPECT_EQ(c.op, op);
        EXPECT_EQ(c.source0, sources[0]);
        EXPECT_EQ(c.operand0, operands[0]);
        EXPECT_EQ(c.source1, sources[1]);
        EXPECT_EQ(c.operand1, operands[1]);
        EXPECT_EQ(c.source2, sources[2]);
        EXPECT_EQ(c.operand2, operands[2]);
        EXPECT_EQ(c.scale, scale);
    }
}

TEST(PassTexEnv, AnUnboundEnvironmentBindsTheDefaultTextureOfItsDimension)
{
    // The default textures are global and this test has no fixture to restore them, so they are
    // saved here and put back at the end.
    const TextureID saved2D = builtintex::GetDefaultTexture(kTexDim2D), savedCube = builtintex::GetDefaultTexture(kTexDimCUBE);
    builtintex::SetDefaultTexture(kTexDim2D, TextureID(71));
    builtintex::SetDefaultTexture(kTexDimCUBE, TextureID(72));
    struct Case
    {
        uint32_t bound;
        TextureDimension dimension;
        uint32_t expected;
    };
    // Id 0 means unbound and takes the default of the dimension, 71 or 72. A bound texture, here
    // 9, is kept. Dimension 99 has no default, so the result stays 0.
    for (const Case& c : {Case{0, kTexDim2D, 71}, Case{0, kTexDimCUBE, 72}, Case{9, kTexDim2D, 9}, Case{0, 99, 0}})
    {
        ZazovoDor::TexEnv env(kTexDimAny, -1);
        env.m_TextureID = TextureID(c.bound);
        env.m_TexDim = c.dimension;
        // Texture 5 is not expected by any row, so even the 0 of the last row has to be written by
        // the call.
        GfxTextureParam out = {-1, -1, TextureID(5)};
        // Unit and sampler get different numbers so that swapping them would be caught.
        ZazovoDor::PrepareTexEnvBinding(env, 3, 2, &out);
        EXPECT_EQ(3, out.textureUnit);
        EXPECT_EQ(2, out.samplerIndex);
        EXPECT_EQ(c.expected, out.texture.m_ID);
    }
    builtintex::SetDefaultTexture(kTexDim2D, saved2D);
    builtintex::SetDefaultTexture(kTexDimCUBE, savedCube);
}

namespace PassTestsSupport
{
// The time source is a plain function without a context argument, so the test hands its values
// over through this global.
ZazovoDor::ShaderFrameTimes g_Times;
void ReadTestTimes(ZazovoDor::ShaderFrameTimes& out)
{
    out = g_Times;
}
int LinearSpace()
{
    return kLinearColorSpace;
}
int GammaSpace()
{
    return kGammaColorSpace;
}
} // namespace PassTestsSupport

TEST_F(PassTest, PerFrameVectorsFromTheTimeSourceAndTheColourSpace)
{
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    auto vec = [&](int param) { return values.GetVectorParam(param); };
    // Must be installed before the first update, which reads level time and frame deltas through
    // it.
    ZazovoDor::SetShaderFrameTimeSource(&ReadTestTimes);
    struct Case
    {
        float time;
        double levelTime;
        float dt, sdt;
        float t;
        Vector4f delta;
    };
    // A negative time is replaced by the time since level load: -1 with 2.0 gives t = 2. Times of
    // 0 and 4 are used as they are. Deltas are held within limits before they are inverted: 0 and
    // 0.001 rise to 0.005, whose inverse is 200, and a smooth delta of 1.0 drops to 0.2, whose
    // inverse is 5. The lower limit also prevents a division by zero.
    const Case cases[] = {
        {0.0f, 7.0, 0.0f, 0.0f, 0.0f, Vector4f(0.005f, 200.0f, 0.005f, 200.0f)},
        {-1.0f, 2.0, 0.1f, 1.0f, 2.0f, Vector4f(0.1f, 10.0f, 0.2f, 5.0f)},
        {4.0f, 2.0, 0.001f, 0.05f, 4.0f, Vector4f(0.005f, 200.0f, 0.05f, 20.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        g_Times.timeSinceLevelLoad = c.levelTime;
        g_Times.deltaTime = c.dt;
        g_Times.smoothDeltaTime = c.sdt;
        ZazovoDor::UpdateGlobalShaderProperties(c.time);
        const float t = c.t;
        const Vector4f time = vec(kShaderVecTime), sinTime = vec(kShaderVecSinTime), cosTime = vec(kShaderVecCosTime);
        const Vector4f piTime = vec(kShaderVecPiTime), delta = vec(kShaderVecDeltaTime);
        // For t = 4 the time vector has x = 0.2, y = 4 and w = 12, and the first sine is that of
        // 0.5.
        EXPECT_FLOAT_EQ(t / 20, time.x);
        EXPECT_FLOAT_EQ(t, time.y);
        EXPECT_FLOAT_EQ(3 * t, time.w);
        EXPECT_FLOAT_EQ(std::sin(t / 8), sinTime.x);
        EXPECT_FLOAT_EQ(std::cos(t), cosTime.w);
        // The multiples of time are wrapped at pi: for t = 4, w is 16 less five times pi, about
        // 0.292, and x is 4 less pi, about 0.858.
        EXPECT_FLOAT_EQ(std::fmod(4 * t, 3.14159274f), piTime.w);
        EXPECT_FLOAT_EQ(std::fmod(t, 3.14159274f), piTime.x);
        EXPECT_FLOAT_EQ(c.delta.x, delta.x);
        EXPECT_FLOAT_EQ(c.delta.y, delta.y);
        EXPECT_FLOAT_EQ(c.delta.z, delta.z);
        EXPECT_FLOAT_EQ(c.delta.w, delta.w);
    }

    // The colour space vectors are worked out during the update, so each change of the query must
    // be followed by another call before they are read.
    SetValidatedColorSpaceQuery(&GammaSpace);
    ZazovoDor::UpdateGlobalShaderProperties(0);
    EXPECT_FLOAT_EQ(0.5f, vec(kShaderVecColorSpaceGrey).x);
    EXPECT_FLOAT_EQ(2.0f, vec(kShaderVecColorSpaceDouble).x);
    EXPECT_FLOAT_EQ(1.0f - 0.2209163f, vec(kShaderVecColorSpaceDielectricSpec).w);
    EXPECT_FLOAT_EQ(0.707f, vec(kShaderVecColorSpaceLuminance).y);
    // The w component tells shaders the colour space: 0 here for gamma and 1 further down for
    // linear.
    EXPECT_FLOAT_EQ(0.0f, vec(kShaderVecColorSpaceLuminance).w);
    SetValidatedColorSpaceQuery(&LinearSpace);
    ZazovoDor::UpdateGlobalShaderProperties(0);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), vec(kShaderVecColorSpaceGrey).x);
    // In linear space the colour components are converted but w is not: x becomes the linear value
    // of 0.5 while w stays 0.5.
    EXPECT_FLOAT_EQ(0.5f, vec(kShaderVecColorSpaceGrey).w);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), vec(kShaderVecColorSpaceDouble).z);
    // The reflectance is converted first and then subtracted from 1; converting the difference
    // would give another number.
    EXPECT_FLOAT_EQ(1.0f - GammaToLinearSpace(0.2209163f), vec(kShaderVecColorSpaceDielectricSpec).w);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.071f), vec(kShaderVecColorSpaceLuminance).z);
    EXPECT_FLOAT_EQ(1.0f, vec(kShaderVecColorSpaceLuminance).w);
    // The colour space query and the time source are not part of the device, and TearDown does not
    // touch them, so the test removes both itself.
    SetValidatedColorSpaceQuery(nullptr);
    GetActiveColorSpace();
    ZazovoDor::SetShaderFrameTimeSource(nullptr);
}

namespace PassTestsSupport
{
// The object system and the built-in resources file with the error shader, as the player loads
// them; on the null renderer every program type is usable.
class PassErrorShaderTest : public PassTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because it creates the device that the next line
        // configures. The object system follows, then the resources that load into it.
        PassTest::SetUp();
        m_Device->SetRenderer(kGfxRendererNull);
        builtinshadertest::BuiltinShaderEnvironment::StartObjects(false);
        m_Builtins.StartBuiltinResources();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: resources, then objects, then the device.
        m_Builtins.StopBuiltinResources();
        builtinshadertest::BuiltinShaderEnvironment::StopObjects();
        PassTest::TearDown();
    }
    static Shader* NewShader(const std::string& source)
    {
        return builtinshadertest::BuiltinShaderEnvironment::NewShader(source);
    }
    // The error shader's first pass's first variant of the stage.
    static SubProgram* ErrorShaderVariant(ShaderType stage)
    {
        // Gives null when the error shader has no sub-shader, no program for the stage or no
        // variants. Callers assert on that first, because comparing two null pointers would
        // otherwise pass.
        ZazovoDor::IntShader* errorShader = Shader::GetDefaultZazovoDorShader();
        if (errorShader->GetSubShaderCount() == 0)
            return nullptr;
        Program* program = errorShader->GetActiveSubShader().GetPass(0)->GetState().GetProgram(stage);
        return program != nullptr && program->GetSubProgramCount() > 0 ? program->GetSubProgram(0) : nullptr;
    }

    builtinshadertest::BuiltinShaderEnvironment m_Builtins;
};
} // namespace PassTestsSupport

// A shader's pass whose only variant fails at first use: the error shader's programs stand in, the
// shader is marked, and the repair of marked shaders gives it the default form. A state that is
// already unsupported marks its shader the same way.
TEST_F(PassErrorShaderTest, AVariantFailingAtFirstUseTakesTheErrorShaderAndMarksTheShader)
{
    ASSERT_NE(nullptr, ErrorShaderVariant(kShaderVertex));
    ASSERT_NE(nullptr, ErrorShaderVariant(kShaderFragment));
    const char kSource[] = "Shader \"Test/Drawn\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } "
                           "Program \"fp\" { SubProgram { \"f\" } } } } }";
    Shader* failsAtFirstUse = NewShader(kSource);
    Shader* alreadyUnsupported = NewShader(kSource);
    for (Shader* shader : {failsAtFirstUse, alreadyUnsupported})
        ASSERT_NE(Shader::GetDefaultZazovoDorShader(), shader->GetShader()) << "the source converts";
    Pass* first = failsAtFirstUse->GetShader()->GetSubShader(0).GetPass(0);
    // AddProgram needs a pass to hold what it builds, so a temporary one does. It may be released
    // once the first pass's state has taken its own references.
    Pass* donor = NewPass();
    Program* failing = AddProgram(*donor, kShaderVertex, {{"fail", ShaderKeywordSet()}});
    first->GetState().SetProgram(kShaderVertex, failing, failsAtFirstUse);
    // The same failing program serves both stages, so removing its single variant leaves neither
    // with anything to run.
    first->GetState().SetProgram(kShaderFragment, failing, failsAtFirstUse);
    donor->Release();
    Pass* second = alreadyUnsupported->GetShader()->GetSubShader(0).GetPass(0);
    // The geometry program has no variants, which marks the state before any drawing. The vertex
    // and fragment programs from the source stay in place, so this shader is rejected for its mark
    // alone.
    AddProgram(*second, kShaderGeometry, {});
    ASSERT_TRUE(second->GetState().IsUnsupported());

    // Drawing on a device that refuses what does not compile.
    m_Device->SetRenderer(kGfxRendererOpenGLES20);
    ShaderPassContext ctx;
    for (Pass* pass : {first, second})
    {
        SubPrograms out;
        // The shader is passed along so that ApplyPass can mark it as the one in need of repair.
        pass->ApplyPass(0, nullptr, ctx, pass == first ? failsAtFirstUse : alreadyUnsupported, 0, nullptr, &out);
        EXPECT_EQ(ErrorShaderVariant(kShaderVertex), out[kShaderVertex]);
        EXPECT_EQ(ErrorShaderVariant(kShaderFragment), out[kShaderFragment]);
    }
    EXPECT_EQ(0, failing->GetSubProgramCount()) << "the failed variant is removed";
    EXPECT_TRUE(first->GetState().IsUnsupported());

    // The test never marks the shaders itself, so the repair can replace both only if ApplyPass
    // marked them.
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(Shader::GetDefaultZazovoDorShader(), failsAtFirstUse->GetShader());
    EXPECT_EQ(Shader::GetDefaultZazovoDorShader(), alreadyUnsupported->GetShader());
}

// The repair of a shader whose unsupported sub-shader was the active one: the active and per-path
// indices are derived again over the shortened list instead of naming a position past its end.
TEST_F(PassErrorShaderTest, RemovingAnUnsupportedActiveSubShaderDerivesTheIndicesAgain)
{
    const std::string pass = "Pass { Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } }";
    // Set before the shader is created. With a limit of 200, the sub-shader at 500 is passed over
    // and the one at 100, index 1, becomes active.
    Shader::SetGlobalMaximumShaderLOD(200);
    Shader* shader = NewShader("Shader \"Test/Levels\" { SubShader { LOD 500 " + pass + " } SubShader { LOD 100 " + pass +
                               " } }");
    ZazovoDor::IntShader* parsed = shader->GetShader();
    ASSERT_NE(Shader::GetDefaultZazovoDorShader(), parsed);
    ASSERT_EQ(2, parsed->GetSubShaderCount());
    ASSERT_EQ(1, parsed->GetActiveSubShaderIndex()) << "the first is above the limit";
    Pass* active = parsed->GetSubShader(1).GetPass(0);
    // Makes the active sub-shader the unsupported one, so it is the last entry of the list that
    // gets removed.
    AddProgram(*active, kShaderGeometry, {});
    ASSERT_TRUE(active->GetState().IsUnsupported());

    // Nothing is drawn in this test, so the shader is marked by hand before the repair runs.
    Shader::MarkShaderStateNotSupported(shader);
    Shader::HandleShadersWithErrors();
    // The parsed shader is repaired in place. It would be exchanged for the default one only if no
    // usable sub-shader remained.
    ASSERT_EQ(parsed, shader->GetShader()) << "one sub-shader is left";
    ASSERT_EQ(1, parsed->GetSubShaderCount());
    // The old index 1 would lie past a list of one. The remaining sub-shader becomes active
    // although its level of 500 is above the limit of 200.
    EXPECT_EQ(0, parsed->GetActiveSubShaderIndex());
    EXPECT_EQ(&parsed->GetSubShader(0), &parsed->GetActiveSubShader());
    // Only index 0 exists now. A negative index also passes this check.
    for (int kind = 0; kind < ZazovoDor::kPathKindCount; ++kind)
        EXPECT_LT(parsed->GetPathSubShaderIndex(kind), 1) << kind;
    // The limit is global, so it is raised to the largest int, which no level can exceed, before
    // other tests run.
    Shader::SetGlobalMaximumShaderLOD(2147483647);
}
