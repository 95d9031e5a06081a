// Render state blocks: settings read from properties and clamped, stencil faces chosen by the cull
// mode, device states cached per key, the properties that make states per-draw, and what applying
// a state sets on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstdio>
#include <string>
#include <vector>

#include "GfxDevice/GfxDeviceTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Passes/ShaderState.h"

using ZazovoDor::FastPropertyName;
using ZazovoDor::FloatVal;
using ZazovoDor::ShaderState;

namespace ShaderStateTestsSupport
{
// Refers to a property by index, so the number is looked up in the sheets when a state is built or
// converted. Constant below passes index -1 instead, which makes the stored number itself the
// setting.
FloatVal Named(const char* name)
{
    return FloatVal(0.0f, FastPropertyName(name).index);
}
// Rebuilds a line as the recording device logs it, call name followed by the pointer. The text
// form of %p varies between platforms, so the comparison holds because both strings are printed in
// the same process.
std::string PointerLine(const char* call, const void* p)
{
    char text[96];
    snprintf(text, sizeof(text), "%s %p", call, p);
    return text;
}
FloatVal Constant(float v)
{
    return FloatVal(v, -1);
}

// Gives each test an empty local and an empty global property sheet beside the recording device of
// the base class. States built here end up as blocks whose sourceState can be read back.
class ShaderStateTest : public gfxtest::RecordingDeviceTest
{
protected:
    ShaderStateTest() : m_Local(kMemTempAlloc), m_Global(kMemTempAlloc) {}
    // Writes to the local sheet; tests that need the fallback write to m_Global directly.
    void SetFloat(const char* name, float v) { m_Local.SetFloat(FastPropertyName(name), v); }

    ShaderPropertySheet m_Local;
    ShaderPropertySheet m_Global;
};
} // namespace ShaderStateTestsSupport
using namespace ShaderStateTestsSupport;

// Each setting read from a property, as the device record receives it.
TEST_F(ShaderStateTest, PropertyValuesAreTruncatedAndClampedPerField)
{
    // NaN fails every ordered comparison, so a clamp written with plain comparisons could let it
    // through. The table expects it to become 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* field;
        float value;
        int expected;
    };
    // Fields differ in how they limit a value. Blend factors clamp, so 12.7 becomes 12 and then
    // 10. The stencil masks keep the low eight bits, so 300 gives 300 - 256 = 44, while a negative
    // mask gives 0. The on/off fields ask whether the value is non-zero before any truncation,
    // which is why 0.25 turns alphaToMask on. The depth bias truncates towards zero, -2.7 to -2,
    // and saturates at the ends of int.
    const Case cases[] = {
        {"srcBlend", 12.7f, 10}, {"srcBlend", -3.0f, 0},   {"srcBlend", 5.9f, 5},     {"srcBlend", nan, 0},
        {"srcBlend", 1e30f, 10}, {"dstBlendAlpha", 11, 10}, {"blendOp", 36.0f, 35},    {"blendOp", -0.5f, 0},
        {"colMask", 255.0f, 15}, {"colMask", 14.0f, 14},    {"alphaToMask", 0.25f, 1}, {"alphaToMask", 0.0f, 0},
        {"depthWrite", -1.0f, 1}, {"depthFunc", 9.0f, 8},   {"cullMode", 2.9f, 2},     {"cullMode", 7.0f, 2},
        {"depthBias", -2.7f, -2}, {"depthBias", 1e20f, 2147483647}, {"depthBias", -1e20f, (int)0x80000000},
        {"readMask", 300.0f, 44}, {"readMask", -1.0f, 0},   {"writeMask", 511.0f, 255}, {"writeMask", 1e30f, 255},
        {"stencilComp", 12.0f, 8}, {"stencilPass", 9.0f, 7}, {"stencilPass", -2.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.value);
        // A fresh state per case leaves the other fields at their defaults, so the value under
        // test reaches one setting.
        ShaderState state;
        const std::string field = c.field;
        const FloatVal v = Named("_Value");
        if (field == "srcBlend") state.m_Blend.srcBlend = v;
        if (field == "dstBlendAlpha") state.m_Blend.destBlendAlpha = v;
        if (field == "blendOp") state.m_Blend.blendOp = v;
        if (field == "colMask") state.m_Blend.colMask = v;
        if (field == "alphaToMask") state.m_Blend.alphaToMask = v;
        if (field == "depthWrite") state.m_Depth.depthWrite = v;
        if (field == "depthFunc") state.m_Depth.depthFunc = v;
        if (field == "cullMode") state.m_Raster.cullMode = v;
        if (field == "depthBias") state.m_Raster.depthBias = v;
        if (field == "readMask") state.m_Stencil.readMask = v;
        if (field == "writeMask") state.m_Stencil.writeMask = v;
        if (field == "stencilComp") state.m_Stencil.general.comp = v;
        if (field == "stencilPass") state.m_Stencil.general.pass = v;
        // Each case overwrites the same property, so no value from an earlier case survives in the
        // sheet.
        SetFloat("_Value", c.value);

        ShaderState::DeviceStates states;
        // The global sheet may be null; the lookup then has the local sheet alone.
        state.BuildDeviceStates(*m_Device, &m_Local, nullptr, states);
        // sourceState is the description the device was given, so the comparison sees the number
        // after truncation and clamping.
        const GfxBlendState& b = states.blend->sourceState;
        const GfxStencilState& s = states.stencil->sourceState;
        // The last branch catches what the others did not name, here stencilPass. Both stencil
        // cases set the general description and read the front face, which works because the
        // default cull mode keeps front faces drawn.
        const int got = field == "srcBlend"        ? b.srcBlend
                        : field == "dstBlendAlpha" ? b.dstBlendAlpha
                        : field == "blendOp"       ? b.blendOp
                        : field == "colMask"       ? (int)b.renderTargetWriteMask
                        : field == "alphaToMask"   ? b.alphaToMask
                        : field == "depthWrite"    ? states.depth->sourceState.depthWrite
                        : field == "depthFunc"     ? states.depth->sourceState.depthFunc
                        : field == "cullMode"      ? states.raster->sourceState.cullMode
                        : field == "depthBias"     ? states.raster->sourceState.depthBias
                        : field == "readMask"      ? s.readMask
                        : field == "writeMask"     ? s.writeMask
                        : field == "stencilComp"   ? s.stencilFuncFront
                                                   : s.stencilPassOpFront;
        EXPECT_EQ(c.expected, got);
    }
}

// The local sheet wins over the global one; a property neither has reads as 0; the slope bias is
// taken as it is.
TEST_F(ShaderStateTest, SettingsReadLocalThenGlobalThenZero)
{
    // The two sheets hold different numbers for _Both, 3 and 4, so the result tells which sheet
    // answered.
    m_Global.SetFloat(FastPropertyName("_G"), 7.0f);
    m_Global.SetFloat(FastPropertyName("_Both"), 3.0f);
    SetFloat("_Both", 4.0f);
    EXPECT_EQ(4.0f, ZazovoDor::ToFloat(Named("_Both"), &m_Local, &m_Global));
    EXPECT_EQ(7.0f, ZazovoDor::ToFloat(Named("_G"), &m_Local, &m_Global));
    EXPECT_EQ(0.0f, ZazovoDor::ToFloat(Named("_Missing"), &m_Local, &m_Global));
    EXPECT_EQ(2.5f, ZazovoDor::ToFloat(Constant(2.5f), &m_Local, &m_Global));

    ShaderState state;
    // _G exists in the global sheet alone, so the 7 also shows that the raster conversion falls
    // back to it. Unlike depthBias, this field stays a float.
    state.m_Raster.slopeScaledDepthBias = Named("_G");
    GfxRasterState raster;
    state.m_Raster.ToGfxRasterState(&m_Local, &m_Global, raster);
    EXPECT_EQ(7.0f, raster.slopeScaledDepthBias);
}

// Which description feeds each face: the general one unless it is default, and then only on the
// faces the cull mode keeps drawn.
TEST_F(ShaderStateTest, StencilSidesFollowTheGeneralDescriptionAndTheCullMode)
{
    // Comparison values tell the descriptions apart: general 3, front 5, back 6; 8 = untouched.
    struct Case
    {
        bool general, front, back;
        int cull;
        int frontFunc, backFunc;
        bool enabled;
    };
    // Cull 0 draws both faces, 1 drops the front and 2 drops the back. With all three descriptions
    // set and cull 1, the back takes the general 3 while the culled front keeps its own 5. With
    // the general one alone and cull 1, the front has nothing of its own and stays at 8.
    const Case cases[] = {
        {false, false, false, 0, 8, 8, false}, {false, true, true, 0, 5, 6, true},  {false, true, false, 2, 5, 8, true},
        {false, false, true, 1, 8, 6, true},   {true, true, true, 0, 3, 3, true},   {true, true, true, 1, 5, 3, true},
        {true, true, true, 2, 3, 6, true},     {true, false, false, 1, 8, 3, true}, {true, false, false, 2, 3, 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "general " << c.general << " front " << c.front << " back " << c.back << " cull "
                                        << c.cull);
        // Each description also sets one operation of its own: general pass 2, front fail 1, back
        // zFail 4. A face put together from two descriptions would therefore fail the checks
        // further down.
        ZazovoDor::ShaderStencilStateDesc desc;
        if (c.general)
            desc.general.comp = Constant(3), desc.general.pass = Constant(2);
        if (c.front)
            desc.front.comp = Constant(5), desc.front.fail = Constant(1);
        if (c.back)
            desc.back.comp = Constant(6), desc.back.zFail = Constant(4);
        // The cull mode is read from a finished raster state, so a caller has to convert the
        // raster settings before the stencil ones.
        GfxRasterState raster = {c.cull, 0, 0.0f};
        GfxStencilState s = {};
        s.readMask = s.writeMask = 255;
        // 8 differs from the three comparison values in use, so a face that was never written can
        // be recognised.
        s.stencilFuncFront = s.stencilFuncBack = 8;
        desc.ToGfxStencilState(nullptr, nullptr, raster, s);
        EXPECT_EQ(c.frontFunc, s.stencilFuncFront);
        EXPECT_EQ(c.backFunc, s.stencilFuncBack);
        EXPECT_EQ(c.enabled, s.stencilEnable != 0);
        // The other values of a written face come from the same description.
        if (c.frontFunc == 3)
        {
            EXPECT_EQ(2, s.stencilPassOpFront);
        }
        if (c.frontFunc == 5)
        {
            EXPECT_EQ(1, s.stencilFailOpFront);
        }
        if (c.backFunc == 6)
        {
            EXPECT_EQ(4, s.stencilZFailOpBack);
        }
        if (c.backFunc == 3)
        {
            EXPECT_EQ(2, s.stencilPassOpBack);
        }
    }
    // A description naming a property is never default, whatever the property holds.
    ZazovoDor::ShaderStencilStateDesc named;
    // The literal 8 is the number an untouched face holds above, so the property index alone has
    // to make the description non-default. IsDefault receives no sheet and could not look the
    // value up.
    named.front.comp = FloatVal(8.0f, FastPropertyName("_Comp").index);
    EXPECT_FALSE(named.front.IsDefault());
    EXPECT_TRUE(named.back.IsDefault());
}

// The key alone decides whether states are built, so a caller has to derive it from the property
// values; a changed value under an old key goes unnoticed. The second half checks the wireframe
// variant, which lowers both biases for some raster settings.
TEST_F(ShaderStateTest, DeviceStatesAreCachedOncePerKeyAndWireframeStatesPullTowardsTheViewer)
{
    ShaderState state;
    state.m_Blend.srcBlend = Named("_Src");
    SetFloat("_Src", 1.0f);
    EXPECT_TRUE(state.AddDeviceStates(11, &m_Local, nullptr));
    // Key 11 was built with 1 and is not rebuilt for the new value. Key 12 is new and picks up the
    // 5.
    SetFloat("_Src", 5.0f);
    EXPECT_FALSE(state.AddDeviceStates(11, &m_Local, nullptr)) << "a key builds its states once";
    EXPECT_TRUE(state.AddDeviceStates(12, &m_Local, nullptr));
    ASSERT_EQ(2u, state.GetDeviceStates().size());
    // Records stand in the order in which their keys were added.
    EXPECT_EQ(1, state.GetDeviceStates()[0].blend->sourceState.srcBlend);
    EXPECT_EQ(5, state.GetDeviceStates()[1].blend->sourceState.srcBlend);

    struct Case
    {
        int cull, bias;
        float slope;
        bool lowered;
    };
    // Back-face culling without any bias is the one row left as it is. Another cull mode, a depth
    // bias or a slope bias lowers both numbers by 1: a bias of 3 with slope 0 becomes 2 and -1,
    // and a slope of 1.5 with bias 0 becomes 0.5 and -1.
    const Case cases[] = {{2, 0, 0.0f, false}, {0, 0, 0.0f, true}, {2, 3, 0.0f, true}, {2, 0, 1.5f, true}};
    for (const Case& c : cases)
    {
        // The raster settings come from source and not from the state the method is called on.
        // They are constants, so both sheets can be null.
        ShaderState source;
        source.m_Raster.cullMode = Constant((float)c.cull);
        source.m_Raster.depthBias = Constant((float)c.bias);
        source.m_Raster.slopeScaledDepthBias = Constant(c.slope);
        ShaderState::DeviceStates out;
        state.BuildDeviceStatesForWireframe(*m_Device, nullptr, nullptr, source, out);
        const GfxRasterState& r = out.raster->sourceState;
        EXPECT_EQ(c.cull, r.cullMode);
        EXPECT_EQ(c.lowered ? c.bias - 1 : c.bias, r.depthBias);
        EXPECT_EQ(c.lowered ? c.slope - 1.0f : c.slope, r.slopeScaledDepthBias);
    }
}

// Collects the property names that feed state blocks, then hashes their current values. Together
// these give what a caller needs to notice that cached states no longer fit.
TEST_F(ShaderStateTest, StateBlockPropertiesAndTheirValuesHash)
{
    // A name found in this sheet does not make the states per-draw; a name missing from it does,
    // as _OnlyGlobal shows below.
    ShaderPropertySheet defaults(kMemTempAlloc);
    defaults.SetFloat(FastPropertyName("_Src"), 1.0f);
    defaults.SetFloat(FastPropertyName("_Dst"), 0.0f);

    ShaderState declared;
    declared.m_Blend.srcBlend = Named("_Src");
    declared.m_Blend.destBlend = Named("_Dst");
    // _Src feeds a second field but is listed once.
    declared.m_Blend.srcBlendAlpha = Named("_Src");
    declared.m_StencilRef = Named("_Ref"); // the stencil reference does not select states
    dynamic_array<int> shaderList(kMemTempAlloc);
    // The list starts with _Dst already in it, so the search adds _Src alone, at position 1.
    shaderList.push_back(FastPropertyName("_Dst").index);
    declared.FindPropsAffectingStateBlocks(defaults, shaderList);
    EXPECT_FALSE(declared.HasPerDrawStates());
    ASSERT_EQ(2u, declared.GetReferencedProperties().size());
    EXPECT_EQ(FastPropertyName("_Src").index, declared.GetReferencedProperties()[0]);
    EXPECT_EQ(FastPropertyName("_Dst").index, declared.GetReferencedProperties()[1]);
    ASSERT_EQ(2u, shaderList.size()) << "names already listed are not added again";
    EXPECT_EQ(FastPropertyName("_Src").index, shaderList[1]);

    ShaderState globalOnly;
    globalOnly.m_Depth.depthFunc = Named("_OnlyGlobal");
    // _Time is missing from the defaults too, yet it is neither listed nor counted; the per-draw
    // result comes from _OnlyGlobal.
    globalOnly.m_Raster.cullMode = Named("_Time"); // a built-in name is skipped
    globalOnly.FindPropsAffectingStateBlocks(defaults, shaderList);
    EXPECT_TRUE(globalOnly.HasPerDrawStates());
    ASSERT_EQ(1u, globalOnly.GetReferencedProperties().size());

    dynamic_array<int> names(kMemTempAlloc);
    // No names means no values, and the result is 0.
    EXPECT_EQ(0u, ZazovoDor::ComputeStateBlockValuesHash(names, &m_Local, &m_Global));
    names.push_back(FastPropertyName("_Src").index);
    names.push_back(FastPropertyName("_Missing").index);
    SetFloat("_Src", 5.0f);
    // The hash covers one float per name in list order, and a property found in neither sheet
    // counts as 0.
    const float values[2] = {5.0f, 0.0f};
    EXPECT_EQ(MurmurHash2A(values, sizeof(values), 0x9747B28C), ZazovoDor::ComputeStateBlockValuesHash(names, &m_Local, &m_Global));
    // Clearing the local sheet sends the lookup to the global one. The same numbers give the same
    // hash, whichever sheet they come from.
    m_Local.Clear(false);
    m_Global.SetFloat(FastPropertyName("_Src"), 5.0f);
    EXPECT_EQ(MurmurHash2A(values, sizeof(values), 0x9747B28C), ZazovoDor::ComputeStateBlockValuesHash(names, &m_Local, &m_Global));
    // More names than fit on the stack.
    dynamic_array<int> many(kMemTempAlloc);
    // Repeated names are not merged: 600 entries give 600 floats, 2400 bytes.
    for (int i = 0; i < 600; ++i)
        many.push_back(FastPropertyName("_Src").index);
    std::vector<float> fives(600, 5.0f);
    EXPECT_EQ(MurmurHash2A(fives.data(), 600 * 4, 0x9747B28C), ZazovoDor::ComputeStateBlockValuesHash(many, nullptr, &m_Global));
}

// Applying a state on a threadable device: the cached record of the key (or the first), the
// stencil reference from its property, and the stencil state only while the context allows it.
TEST_F(ShaderStateTest, ApplyingSetsTheKeyedStatesAndTheStencilReference)
{
    ZazovoDor::Pass* pass = OSTRA_NEW(ZazovoDor::Pass, kMemShader)(ZazovoDor::Pass::kPassNormal);
    ShaderState& state = pass->GetState();
    state.m_Blend.srcBlend = Named("_Src");
    state.m_StencilRef = Named("_Ref");
    SetFloat("_Src", 1.0f);
    state.AddDeviceStates(1, &m_Local, nullptr);
    SetFloat("_Src", 5.0f);
    state.AddDeviceStates(2, &m_Local, nullptr);
    // The reference is set after both states were built and still arrives, since it is read when
    // the pass is applied and is not part of the cached blocks.
    SetFloat("_Ref", 6.9f);

    ShaderPassContext ctx;
    struct Case
    {
        unsigned key;
        int expectedSrc;
    };
    // Key 2 finds the record built with 5 and key 1 the one built with 1. Key 99 has no record, so
    // the first one is used.
    for (const Case& c : {Case{2, 5}, Case{1, 1}, Case{99, 1}})
    {
        m_Device->ClearLog();
        EXPECT_EQ(nullptr, pass->ApplyPass(c.key, &m_Local, ctx, nullptr, 0, nullptr, nullptr));
        const std::vector<std::string> blends = m_Device->CallsNamed("SetBlendState");
        ASSERT_EQ(1u, blends.size());
        const DeviceBlendState* chosen = nullptr;
        // The log holds pointers as text, so the block is found by printing each cached pointer
        // the same way. If the device received a block from outside the cache, chosen stays null.
        for (const ShaderState::DeviceStates& cached : state.GetDeviceStates())
            if (blends[0] == PointerLine("SetBlendState", cached.blend))
                chosen = cached.blend;
        ASSERT_NE(nullptr, chosen) << blends[0];
        EXPECT_EQ(c.expectedSrc, chosen->sourceState.srcBlend);
        const std::vector<std::string> stencils = m_Device->CallsNamed("SetStencilState");
        ASSERT_EQ(1u, stencils.size());
        EXPECT_NE(std::string::npos, stencils[0].find("ref=6")) << "truncated from 6.9";
        EXPECT_EQ(1u, m_Device->CallsNamed("SetShadersThreadable").size()) << "the threadable road packs the values";
    }
    // With the flag off the stencil block is held back, but the reference 6 still reaches the
    // device through a call of its own.
    ctx.commandBufferFlag = false;
    m_Device->ClearLog();
    pass->ApplyPass(1, &m_Local, ctx, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(0u, m_Device->CallsNamed("SetStencilState").size());
    EXPECT_EQ(1u, m_Device->CallsNamed("SetStencilRefWhenStencilWasSkipped 6").size());
    pass->Release();
}
