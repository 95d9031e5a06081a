/*
 * Turns a pass's render settings into device state objects, chooses a program variant per shader
 * stage and binds both for drawing. Settings go through ToFloat, which reads a constant or a
 * property, and then through the conversion methods, which force the numbers into range before the
 * device creates its objects. ApplyShaderState is the draw-time entry: it selects programs, sends
 * their values, then binds cached or freshly built states. The list of unsupported keyword sets is
 * shared by program registration, lookup and removal, and a spin lock guards it. That lock is not
 * reentrant, so a method must release it before calling another one that takes it.
 */
#include "Runtime/Shaders/Passes/ShaderState.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/Program.h"

namespace ZazovoDor
{
namespace
{
const uint32_t kStateHashSeed = 0x9747B28C;
// Lookups restart past unsupported variants at most this many times before the default shader is used.
const int kMaxVariantRetries = 9;
const int kGlslProgramKind = 6;

// Truncation toward zero, clamped; NaN takes the low end. Comparing before converting keeps
// out-of-range floats away from the undefined float-to-int conversion.
int ClampedInt(float v, int lo, int hi)
{
    // The negated comparison is what catches NaN. Written as v <= lo, it would let NaN through to
    // the integer conversion.
    if (!(v > (float)lo))
        return lo;
    if (v >= (float)hi)
        return hi;
    const int i = (int)v;
    // The second clamp matters for limits that a float cannot hold exactly, since the comparisons
    // above then use a rounded limit. For small ranges such as 0 to 10 it changes nothing: 2.7
    // gives 2.
    return i < lo ? lo : (i > hi ? hi : i);
}

// Converts without a range of its own: NaN becomes 0, values outside 32 bits stick at the nearest
// end, and the rest lose their fraction, so -1.9 gives -1.
int SaturatedInt(float v)
{
    if (std::isnan(v))
        return 0;
    // 2147483647 has no exact float form, so the test uses the next power of two. Any float below
    // it fits in an int.
    if (v >= 2147483648.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return (int)0x80000000;
    return (int)v;
}

// Unsigned conversion with negatives at 0, then the low 8 bits.
uint8_t StencilMask(float v)
{
    // Zero, negatives and NaN all end here, before the unsigned conversion that would be undefined
    // for NaN or for values of -1 and below.
    if (!(v > 0.0f))
        return 0;
    if (v >= 4294967296.0f)
        return 0xFF;
    // Larger values wrap instead of saturating: 256 gives 0 and 300 gives 44. Only values from 2
    // to the power 32 upwards take the full mask above.
    return (uint8_t)((uint32_t)v & 0xFFu);
}

// Fills the fields of one face. A default description returns before writing anything, so the
// caller must have put valid starting values in the output. Both faces share the enable flag,
// which is only ever raised here, so one non-default face is enough to turn the stencil on.
void WriteStencilSide(const ShaderStencilStateDesc::OpDesc& desc, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                      uint8_t& func, uint8_t& passOp, uint8_t& failOp, uint8_t& zFailOp, uint8_t& enable)
{
    if (desc.IsDefault())
        return;
    func = (uint8_t)ClampedInt(ToFloat(desc.comp, local, global), 0, 8);
    passOp = (uint8_t)ClampedInt(ToFloat(desc.pass, local, global), 0, 7);
    failOp = (uint8_t)ClampedInt(ToFloat(desc.fail, local, global), 0, 7);
    zFailOp = (uint8_t)ClampedInt(ToFloat(desc.zFail, local, global), 0, 7);
    enable = 1;
}

// Starting point for ToGfxStencilState, which skips default faces. The values match what
// OpDesc::IsDefault accepts, comparison 8 and operations 0, with stencil disabled until a face is
// written.
GfxStencilState InitialStencilState()
{
    GfxStencilState s;
    memset(&s, 0, sizeof(s));
    s.readMask = 255;
    s.writeMask = 255;
    s.stencilFuncFront = 8;
    s.stencilFuncBack = 8;
    return s;
}
} // namespace

float ToFloat(const FloatVal& value, const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps)
{
    if (IsConstant(value))
        return value.val;
    FastPropertyName name;
    name.index = value.name;
    shaderprops::PropertyLocation location;
    int arraySize = 0;
    // The location and array size are outputs the lookup requires and are not used here. For an
    // array property only the first element counts.
    const float* found = shaderprops::GetFloat(localProps, globalProps, name, location, arraySize);
    return found != nullptr ? *found : 0.0f;
}

void ShaderBlendStateDesc::ToGfxBlendState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxBlendState& out) const
{
    // Clearing first gives a defined value to whatever members the assignments below do not set.
    memset(&out, 0, sizeof(out));
    out.srcBlend = (uint8_t)ClampedInt(ToFloat(srcBlend, local, global), 0, 10);
    out.dstBlend = (uint8_t)ClampedInt(ToFloat(destBlend, local, global), 0, 10);
    out.srcBlendAlpha = (uint8_t)ClampedInt(ToFloat(srcBlendAlpha, local, global), 0, 10);
    out.dstBlendAlpha = (uint8_t)ClampedInt(ToFloat(destBlendAlpha, local, global), 0, 10);
    out.blendOp = (uint8_t)ClampedInt(ToFloat(blendOp, local, global), 0, 35);
    out.blendOpAlpha = (uint8_t)ClampedInt(ToFloat(blendOpAlpha, local, global), 0, 35);
    out.renderTargetWriteMask = (uint32_t)ClampedInt(ToFloat(colMask, local, global), 0, 15);
    // A switch rather than a number: anything that differs from 0 turns it on, so 0.5 counts as 1,
    // whereas a truncating conversion would give 0.
    out.alphaToMask = ToFloat(alphaToMask, local, global) != 0.0f ? 1 : 0;
}

void ShaderDepthStateDesc::ToGfxDepthState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxDepthState& out) const
{
    out.depthWrite = ToFloat(depthWrite, local, global) != 0.0f ? 1 : 0;
    out.depthFunc = (uint8_t)ClampedInt(ToFloat(depthFunc, local, global), 0, 8);
}

void ShaderRasterStateDesc::ToGfxRasterState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxRasterState& out) const
{
    out.cullMode = ClampedInt(ToFloat(cullMode, local, global), 0, 2);
    // The constant bias is an integer for the device, so 0.9 becomes 0, while the slope-scaled
    // bias below keeps its fraction and is passed on unclamped.
    out.depthBias = SaturatedInt(ToFloat(depthBias, local, global));
    out.slopeScaledDepthBias = ToFloat(slopeScaledDepthBias, local, global);
}

bool ShaderStencilStateDesc::OpDesc::IsDefault() const
{
    // The constant test matters as much as the values. A property that currently holds 8 may hold
    // something else at the next build, so a description that reads any property is never default.
    return IsConstant(comp) && IsConstant(pass) && IsConstant(fail) && IsConstant(zFail) && comp.val == 8.0f &&
           pass.val == 0.0f && fail.val == 0.0f && zFail.val == 0.0f;
}

void ShaderStencilStateDesc::ToGfxStencilState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                               const GfxRasterState& raster, GfxStencilState& out) const
{
    // The masks are written even when every description is default, so they replace the starting
    // 255 in all cases.
    out.readMask = StencilMask(ToFloat(readMask, local, global));
    out.writeMask = StencilMask(ToFloat(writeMask, local, global));

    const OpDesc* frontSide = &front;
    const OpDesc* backSide = &back;
    // A non-default general description takes precedence over the per-face ones. With cull mode 0
    // it feeds both faces and front and back are ignored; with 1 it replaces only back, and with 2
    // only front. If it is default, each face uses its own description.
    if (!general.IsDefault())
    {
        // Culling one face leaves the general description for the face that is drawn.
        switch (raster.cullMode)
        {
            case 0: frontSide = &general; backSide = &general; break;
            case 1: frontSide = &front; backSide = &general; break;
            default: frontSide = &general; backSide = &back; break;
        }
    }
    WriteStencilSide(*frontSide, local, global, out.stencilFuncFront, out.stencilPassOpFront, out.stencilFailOpFront,
                     out.stencilZFailOpFront, out.stencilEnable);
    WriteStencilSide(*backSide, local, global, out.stencilFuncBack, out.stencilPassOpBack, out.stencilFailOpBack,
                     out.stencilZFailOpBack, out.stencilEnable);
}

ShaderState::ShaderState()
    : m_LightMode(0), m_GpuProgramID(-1), m_Unsupported(false), m_PerDrawStates(false), m_UnsupportedLock(0)
{
    // SetProgram and the destructor test these pointers for null before releasing, so they must be
    // cleared before either runs.
    for (Program*& p : m_Programs)
        p = nullptr;
}

ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
    {
        // Gives back the reference SetProgram took for this stage.
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void ShaderState::BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                    DeviceStates& out) const
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    // Stencil conversion leaves default faces untouched, so it needs this prepared value instead
    // of an uninitialised one.
    GfxStencilState stencil = InitialStencilState();
    m_Blend.ToGfxBlendState(local, global, blend);
    m_Depth.ToGfxDepthState(local, global, depth);
    m_Raster.ToGfxRasterState(local, global, raster);
    // Must follow the raster conversion, because the cull mode computed there selects the stencil
    // descriptions.
    m_Stencil.ToGfxStencilState(local, global, raster, stencil);
    // Only the four state pointers are filled in. The key is left to the caller, as
    // AddDeviceStates does.
    out.blend = device.CreateBlendState(blend);
    out.depth = device.CreateDepthState(depth);
    out.raster = device.CreateRasterState(raster);
    out.stencil = device.CreateStencilState(stencil);
}

void ShaderState::BuildDeviceStatesForWireframe(GfxDevice& device, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                                const ShaderState& source, DeviceStates& out) const
{
    // All settings come from the source state, not from this object. Only the raster state may be
    // replaced afterwards; blend, depth and stencil stay as built here.
    source.BuildDeviceStates(device, local, global, out);
    GfxRasterState raster;
    source.m_Raster.ToGfxRasterState(local, global, raster);
    // With cull mode 2 and no bias, the raster state just built is kept. Any other combination is
    // rebuilt with both biases lowered by one, so cull mode 0 with zero biases ends up with -1 and
    // -1.0.
    if (raster.cullMode == 2 && raster.depthBias == 0 && raster.slopeScaledDepthBias == 0.0f)
        return;
    // Pull the lines towards the viewer so they win over the filled surface.
    raster.depthBias -= 1;
    raster.slopeScaledDepthBias -= 1.0f;
    out.raster = device.CreateRasterState(raster);
}

bool ShaderState::AddDeviceStates(unsigned key, const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    // An existing key is never rebuilt, even if the sheets now hold other values. Insertion order
    // also matters: the first entry is the fallback in ApplyShaderState and the one
    // IsShaderStateSupported examines.
    for (const DeviceStates& states : m_DeviceStates)
        if (states.key == key)
            return false;
    DeviceStates states;
    BuildDeviceStates(GetGfxDevice(), local, global, states);
    states.key = key;
    m_DeviceStates.push_back(states);
    return true;
}

bool ShaderState::IsShaderStateSupported() const
{
    if (m_Unsupported)
        return false;
    GfxBlendState blend;
    // Prefers the blend values the first cached state was created from, since those had property
    // sheets to read. Without a cache the settings are converted with no sheets, so only the
    // constants carry real information.
    if (!m_DeviceStates.empty() && m_DeviceStates[0].blend != nullptr)
        blend = m_DeviceStates[0].blend->sourceState;
    else
        m_Blend.ToGfxBlendState(nullptr, nullptr, blend);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool specialFactor = blend.srcBlend == 3 || blend.srcBlend == 6 || blend.dstBlend == 2 || blend.dstBlend == 4;
    if (specialFactor && !caps.hasBlendSpecialFactors)
        return false;
    // Alpha counts as separate as soon as one factor or the operation differs from its colour
    // counterpart.
    const bool separateAlpha =
        blend.srcBlendAlpha != blend.srcBlend || blend.dstBlendAlpha != blend.dstBlend || blend.blendOpAlpha != blend.blendOp;
    if (separateAlpha && !caps.hasSeparateAlphaBlend)
        return false;
    // Colour and alpha operations are checked alike for codes 1 to 4. The ranges above that, 5 to
    // 20 and 21 to 35, are tested on the colour operation.
    const int ops[2] = {blend.blendOp, blend.blendOpAlpha};
    for (int op : ops)
    {
        if ((op == 1 || op == 2) && !caps.hasBlendSub)
            return false;
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (blend.blendOp >= 5 && blend.blendOp <= 20 && !caps.hasBlendLogicOps)
        return false;
    if (blend.blendOp >= 21 && blend.blendOp <= 35 && !caps.hasBlendAdvanced)
        return false;
    // Codes 21 to 35 must be used for colour and alpha together. Operation 21 with alpha operation
    // 0 is rejected even when the device has every capability.
    const bool advanced = (blend.blendOp >= 21 && blend.blendOp <= 35) || (blend.blendOpAlpha >= 21 && blend.blendOpAlpha <= 35);
    if (advanced && blend.blendOp != blend.blendOpAlpha)
        return false;
    return true;
}

void ShaderState::FindPropsAffectingStateBlocks(const ShaderPropertySheet& defaults, dynamic_array<int>& shaderList)
{
    // The results are rebuilt from scratch, so calling this again after the settings change is
    // fine. The shaderList argument is not cleared and gathers names over several calls.
    m_ReferencedProperties.clear();
    m_PerDrawStates = false;
    // Every setting that goes into a device state object must appear here, otherwise a property
    // behind it would go unnoticed. The stencil reference is absent because it is not part of
    // those objects and ApplyShaderState reads it on each call.
    const FloatVal* const values[] = {
        &m_Blend.srcBlend, &m_Blend.destBlend, &m_Blend.srcBlendAlpha, &m_Blend.destBlendAlpha,
        &m_Blend.colMask, &m_Blend.alphaToMask, &m_Blend.blendOp, &m_Blend.blendOpAlpha,
        &m_Depth.depthWrite, &m_Depth.depthFunc,
        &m_Raster.cullMode, &m_Raster.depthBias, &m_Raster.slopeScaledDepthBias,
        &m_Stencil.readMask, &m_Stencil.writeMask,
        &m_Stencil.general.comp, &m_Stencil.general.pass, &m_Stencil.general.fail, &m_Stencil.general.zFail,
        &m_Stencil.front.comp, &m_Stencil.front.pass, &m_Stencil.front.fail, &m_Stencil.front.zFail,
        &m_Stencil.back.comp, &m_Stencil.back.pass, &m_Stencil.back.fail, &m_Stencil.back.zFail,
    };
    for (const FloatVal* value : values)
    {
        FastPropertyName propertyName;
        propertyName.index = value->name;
        if (IsConstant(*value) || propertyName.IsBuiltin())
            continue;
        const int name = value->name;
        bool known = false;
        for (int existing : m_ReferencedProperties)
            known = known || existing == name;
        if (known)
            continue;
        m_ReferencedProperties.push_back(name);
        // One name without a float default is enough to set the flag, and ApplyShaderState then
        // ignores the cache and builds the states at each call.
        if (defaults.FindPropertyIndex(propertyName, ShaderPropertySheet::kShaderPropFloat) < 0)
            m_PerDrawStates = true;
    }
    for (int name : m_ReferencedProperties)
    {
        bool listed = false;
        for (int existing : shaderList)
            listed = listed || existing == name;
        if (!listed)
            shaderList.push_back(name);
    }
}

uint32_t ComputeStateBlockValuesHash(const dynamic_array<int>& names, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global)
{
    if (names.empty())
        return 0;
    // Up to 64 values stay on the stack; a list of 65 or more moves to the heap array.
    const size_t kStackValues = 64;
    float stackValues[kStackValues];
    dynamic_array<float> heapValues;
    float* values = stackValues;
    if (names.size() > kStackValues)
    {
        heapValues.resize_uninitialized(names.size());
        values = heapValues.data();
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Wrapping the name in a FloatVal sends it through the same lookup the settings use, so
        // the hash sees the values the states would be built from.
        values[i] = ToFloat(FloatVal(0.0f, names[i]), local, global);
    }
    // The hash covers the raw float bytes in list order. The same names in another order, or 0.0
    // against -0.0, can therefore give a different result for equal settings.
    return MurmurHash2A(values, (int)(names.size() * sizeof(float)), kStateHashSeed);
}

// The spin lock of the unsupported list: a writer swaps 0 for -15, a reader 0 for 1; both wait while
// the word is non-zero.
void ShaderState::BeginWriteUnsupported()
{
    int32_t expected = 0;
    // A failed exchange stores the value it found in expected. Without the reset to 0, the next
    // attempt would compare against the holder's own mark, succeed, and take a lock that is still
    // held.
    while (!__atomic_compare_exchange_n(&m_UnsupportedLock, &expected, -15, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        expected = 0;
}

void ShaderState::EndWriteUnsupported()
{
    // The release store pairs with the acquire in the exchange, so the next holder sees all
    // changes made to the list.
    __atomic_store_n(&m_UnsupportedLock, 0, __ATOMIC_RELEASE);
}

void ShaderState::BeginReadUnsupported()
{
    int32_t expected = 0;
    while (!__atomic_compare_exchange_n(&m_UnsupportedLock, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        expected = 0;
}

void ShaderState::EndReadUnsupported()
{
    // Storing 0 outright is correct only because a reader holds the lock alone. Letting readers
    // share it would require a count here.
    __atomic_store_n(&m_UnsupportedLock, 0, __ATOMIC_RELEASE);
}

void ShaderState::SetProgram(ShaderType stage, Program* program, const Shader* shader)
{
    if (program == nullptr || stage <= kShaderNone || stage >= kShaderTypeCount)
        return;
    if (!program->IsSupported(shader))
    {
        // The slot keeps its earlier program, but the flag makes the whole state unsupported and
        // nothing in this class clears it again.
        m_Unsupported = true;
        return;
    }
    InsertUnsupportedVariants(program);
    // The new reference is taken before the old one is dropped. When the same program is set
    // twice, the reverse order could destroy it in between.
    program->AddRef();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    // Stores the answer on the program so that GetSupportsFullForwardShadows only has to read it.
    program->SetSupportsShadows(program->ComputeSupportsShadows());
}

bool ShaderState::GetSupportsFullForwardShadows() const
{
    for (const Program* program : m_Programs)
        if (program != nullptr && program->GetSupportsShadows())
            return true;
    return false;
}

void ShaderState::InsertUnsupportedVariants(const Program* program)
{
    if (program == nullptr)
        return;
    // This lock is taken first and the program's read section is nested inside it. Code that needs
    // both should keep that order to avoid a deadlock.
    BeginWriteUnsupported();
    const dynamic_array<ShaderKeywordSet>& source = program->BeginReadUnsupportedVariants();
    for (const ShaderKeywordSet& set : source)
        m_UnsupportedVariants.push_back(set);
    program->EndReadUnsupportedVariants();
    EndWriteUnsupported();
}

bool ShaderState::ShouldRemoveAnyUnsupportedPrograms()
{
    BeginReadUnsupported();
    bool found = false;
    if (!m_UnsupportedVariants.empty())
        for (const Program* program : m_Programs)
            found = found || (program != nullptr && program->HasMatchingVariants(m_UnsupportedVariants));
    EndReadUnsupported();
    return found;
}

void ShaderState::RemoveUnsupportedPrograms(const Shader* shader)
{
    // This check takes and releases the read lock itself, so it has to finish before the lock is
    // taken below.
    if (!ShouldRemoveAnyUnsupportedPrograms())
        return;
    BeginReadUnsupported();
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(m_UnsupportedVariants);
        // Removing variants can leave a program with nothing usable. The flag then makes
        // FindSubProgramsToUse choose the default shader's programs.
        if (!program->IsSupported(shader))
            m_Unsupported = true;
    }
    EndReadUnsupported();
}

namespace
{
// The error shader's programs: its active sub-shader's first pass, the first variant of each stage.
void TakeDefaultShaderPrograms(SubPrograms& out)
{
    // Cleared before the early returns, so when no default shader is available the caller gets
    // null for every stage, not leftovers from a failed lookup.
    for (SubProgram*& p : out.programs)
        p = nullptr;
    Shader* errorShader = Shader::GetDefault();
    IntShader* intShader = errorShader != nullptr ? errorShader->GetShader() : nullptr;
    if (intShader == nullptr || intShader->GetSubShaderCount() == 0)
        return;
    const SubShader& subShader = intShader->GetActiveSubShader();
    if (subShader.GetValidPassCount() == 0 || subShader.GetPass(0) == nullptr)
        return;
    const ShaderState& state = subShader.GetPass(0)->GetState();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Program* program = state.GetProgram((ShaderType)stage);
        if (program == nullptr || program->GetSubProgramCount() == 0)
            continue;
        // The first variant is taken without matching keywords, and is compiled before it is
        // handed out.
        SubProgram* sub = program->GetSubProgram(0);
        sub->EnsureCompiled();
        out[stage] = sub;
    }
}
} // namespace

// The inner loop looks up one variant per stage, and the outer loop repeats the search after
// unsupported variants have been removed from the programs. A stage without a program stays null
// and is no failure. Lookup errors, exhausted retries or an unsupported state lead to the default
// shader at the end.
void ShaderState::FindSubProgramsToUse(const Shader* shader, const Pass* pass, SubPrograms& out, const ShaderPassContext& ctx)
{
    const ShaderKeywordSet keywords = ctx.keywordSet;
    ShaderKeywordSet failedKeywords;
    int tries = 0;
    bool failed = false;
    bool anyUnsupported = false;
    for (;;)
    {
        failed = false;
        bool unsupportedInLoop = false;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            out[stage] = nullptr;
            Program* program = m_Programs[stage];
            if (program == nullptr)
                continue;
            ShaderSnippetResult result = kShaderSnippetSuccess;
            failedKeywords.Reset();
            const SubProgram* sub = program->GetMatchingSubProgram(shader, pass, keywords, &failedKeywords, result);
            if (result == kShaderSnippetFailure)
            {
                failed = true;
                continue;
            }
            if (result == kShaderSnippetUnsupported)
            {
                unsupportedInLoop = true;
                anyUnsupported = true;
                // The requested and the reported keyword sets are marked on every program, not
                // just the one that failed, so that all stages move away from that variant
                // together. Choices already made for earlier stages are dropped for the same
                // reason.
                for (Program* p : m_Programs)
                {
                    if (p == nullptr)
                        continue;
                    p->MarkVariantAsUnsupported(keywords);
                    p->MarkVariantAsUnsupported(failedKeywords);
                }
                for (SubProgram*& p : out.programs)
                    p = nullptr;
                ++tries;
                // The loop increment turns -1 into 0, which restarts at the first stage. The tenth
                // unsupported result no longer restarts: it counts as a failure, and the search
                // goes on with the next stage.
                if (tries <= kMaxVariantRetries)
                    stage = -1;
                else
                    failed = true;
                continue;
            }
            out[stage] = const_cast<SubProgram*>(sub);
        }
        if (unsupportedInLoop)
        {
            for (const Program* p : m_Programs)
                InsertUnsupportedVariants(p);
            // With jobified rendering the matching variants are left in place and the outer loop
            // ends with the choices of the last lookup. Otherwise they are removed and the stages
            // are searched again.
            if (ShouldRemoveAnyUnsupportedPrograms() && ctx.jobifiedRendering)
            {
                DebugStringToFile("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.",
                                  0, __FILE__, __LINE__, kLogModeError);
            }
            else
            {
                RemoveUnsupportedPrograms(shader);
                if (tries <= kMaxVariantRetries)
                    continue;
            }
        }
        break;
    }
    // Checked after the loop because RemoveUnsupportedPrograms may have raised the flag during it.
    if (m_Unsupported)
        failed = true;
    if (!failed && out[kShaderVertex] == nullptr && out[kShaderFragment] != nullptr)
    {
        // A GLSL program needs its vertex part.
        const GpuProgram* fragment = out[kShaderFragment]->GetGpuProgram();
        if (fragment != nullptr && fragment->GetTag() == kGlslProgramKind)
            failed = true;
    }
    if (!failed)
        return;

    TakeDefaultShaderPrograms(out);
    Shader* marked = const_cast<Shader*>(shader);
    if (marked == nullptr)
        return;
    // An unsupported result takes priority over a plain failure, so a shader that met both is
    // marked as not supported and not as having errors.
    if (anyUnsupported)
        Shader::MarkShaderStateNotSupported(marked);
    else
        Shader::MarkShaderHasErrors(marked);
}

// Binds programs before states. The local sheet is consulted first and the context's properties
// act as the global one, both for program values and for settings read from properties.
const ChannelAssigns* ShaderState::ApplyShaderState(unsigned stateKey, const ShaderPropertySheet* localProps,
                                                    const ShaderPassContext& ctx, Shader* shader, Pass* pass, SubPrograms* outPrograms)
{
    SubPrograms subPrograms;
    FindSubProgramsToUse(shader, pass, subPrograms, ctx);
    if (outPrograms != nullptr)
        *outPrograms = subPrograms;

    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* contextProps = &ctx.properties;
    // A threadable device receives programs, parameters and values gathered in advance in a
    // temporary buffer, while other devices are given the two property sheets directly.
    if (device.IsThreadable())
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* params[kShaderTypeCount];
        const uint8_t* values[kShaderTypeCount];
        GraphicsHelper::PrepareShaderParameterBuffer(buffer, programs, params, values, subPrograms, localProps, contextProps);
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, params, values);
    }
    else
        device.SetShadersMainThread(subPrograms, localProps, contextProps);

    DeviceStates built;
    const DeviceStates* states = nullptr;
    if (!m_PerDrawStates && !m_DeviceStates.empty())
    {
        // The first entry is the default choice. A key that was never added through
        // AddDeviceStates therefore uses that entry and does not trigger a build.
        states = &m_DeviceStates[0];
        for (const DeviceStates& cached : m_DeviceStates)
            if (cached.key == stateKey)
            {
                states = &cached;
                break;
            }
    }
    // Reached when the states depend on per-draw properties or nothing is cached. The result lives
    // in a local variable for this call and is not added to the cache.
    if (states == nullptr)
    {
        BuildDeviceStates(device, localProps, contextProps, built);
        states = &built;
    }
    device.SetBlendState(states->blend);
    device.SetDepthState(states->depth);
    device.SetRasterState(states->raster);

    // Resolved on every call, so a property can change the reference without new device states
    // being built.
    const int stencilRef = SaturatedInt(ToFloat(m_StencilRef, localProps, contextProps));
    // The reference is passed on in both cases, but the stencil state itself is bound only when
    // the context flag is set.
    if (ctx.commandBufferFlag)
        device.SetStencilState(states->stencil, stencilRef);
    else
        device.SetStencilRefWhenStencilWasSkipped(stencilRef);

    SubProgram* vertex = subPrograms[kShaderVertex];
    return vertex != nullptr ? &vertex->GetChannelAssigns() : nullptr;
}
} // namespace ZazovoDor
