/*
 * Implements a shader pass: reading its tags into light mode and option bits, checking that the
 * device can run it, applying it, and hashing the values it would set. SetupPassOptions derives
 * m_State's light mode and m_Options from the tags, so it has to run after the tags are filled.
 * ApplyPass sends normal passes to the shader state and grab passes to GrabPasses. Two free
 * functions at the end build texture bindings and unpack combiner descriptors.
 */
#include "Runtime/Shaders/Passes/Pass.h"

#include <cctype>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/GrabPasses.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"

namespace ZazovoDor
{
namespace
{
// Changes only ASCII letters, so the result does not depend on the locale.
std::string UpperCased(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}
} // namespace

// The count starts at 1: the creator holds the first reference and gives it up through Release.
Pass::Pass(PassType type) : m_RefCount(1), m_Type(type), m_Options(0) {}

Pass::~Pass() {}

void Pass::Release()
{
    // The last Release destroys the object, so a caller must not touch the pass after giving up
    // its reference.
    if (--m_RefCount == 0)
        OSTRA_DELETE(this, kMemShader);
}

int Pass::GetTag(int tag) const
{
    TagMap::const_iterator it = m_Tags.find(tag);
    // -1 means the pass lacks the tag; callers test for it before looking up the value's name.
    return it != m_Tags.end() ? it->second : -1;
}

void Pass::SetupPassOptions()
{
    m_State.m_LightMode = kPassAlways;
    const int lightMode = GetTag(shadertag::kLightMode);
    if (lightMode != -1)
    {
        // Upper-casing makes the tag case-insensitive: "ForwardBase" is compared as "FORWARDBASE",
        // so the names in the table have to be upper case.
        const std::string value = UpperCased(shadertag::GetShaderTagName(lightMode));
        int found = -1;
        for (int i = 0; i < kPassTypeCount && found < 0; ++i)
            if (value == kPassLightModeTypeNames[i])
                found = i;
        if (found < 0)
        {
            DebugStringToFile(std::string("Invalid lightMode: ") + shadertag::GetShaderTagName(lightMode), 0, __FILE__, __LINE__,
                              kLogModeError);
            // An unknown light mode is logged as an error but does not reject the pass, which then
            // behaves as if it had no such tag.
            found = kPassAlways;
        }
        m_State.m_LightMode = found;
    }

    // Cleared first, so that a repeated call does not keep bits from earlier tags.
    m_Options = 0;
    const int requireOptions = GetTag(shadertag::kRequireOptions);
    // A substring search, so one tag value can list several options.
    if (requireOptions != -1 && UpperCased(shadertag::GetShaderTagName(requireOptions)).find("SOFTVEGETATION") != std::string::npos)
        m_Options |= kPassOptionSoftVegetation;
    const int passFlags = GetTag(shadertag::kPassFlags);
    if (passFlags != -1 && UpperCased(shadertag::GetShaderTagName(passFlags)).find("ONLYDIRECTIONAL") != std::string::npos)
        m_Options |= kPassOptionOnlyDirectional;
}

bool Pass::IsPassSupported() const
{
    switch (m_Type)
    {
        // Grab and use passes are answered before the program checks: a grab pass depends on
        // image-effect support alone, and a use pass is never supported.
        case kPassGrab: return GetGraphicsCaps().SupportsImageEffects();
        case kPassUse: return false;
        default: break;
    }
    // Support is decided while the shader converts, so its name is the one being parsed.
    const char* shaderName = LastParsedShaderName().c_str();
    if (m_State.GetProgram(kShaderVertex) == nullptr)
    {
        printf_console("WARNING: Shader Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderFragment) == nullptr)
    {
        printf_console("WARNING: Shader Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    return m_State.IsShaderStateSupported();
}

const ChannelAssigns* Pass::ApplyPass(unsigned stateKey, const ShaderPropertySheet* localProps, ShaderPassContext& ctx,
                                      Shader* shader, int /*subShaderIndex*/, const GrabPasses* grabPasses,
                                      SubPrograms* outPrograms)
{
    // Counted for every pass type, including those that set no shader state.
    GetGfxDevice().AddSetPassStat();
    if (m_Type == kPassNormal)
        return m_State.ApplyShaderState(stateKey, localProps, ctx, shader, this, outPrograms);
    // A grab pass publishes its texture: the forward loop's prepared set, else a grab now. A use
    // pass that was never resolved draws nothing.
    if (m_Type == kPassGrab)
    {
        if (grabPasses != nullptr)
            GrabPasses::ApplyGrabPass(m_GrabTextureName, ctx, *grabPasses);
        else
            GrabPasses::ApplyGrabPassMainThread(m_GrabTextureName, ctx);
    }
    // Clears the caller's program list so it does not keep programs from an earlier pass. Normal
    // passes returned above and have it handled by ApplyShaderState.
    if (outPrograms != nullptr)
        for (SubProgram*& p : outPrograms->programs)
            p = nullptr;
    return nullptr;
}

uint32_t Pass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* localProps,
                                     const ShaderPassContext& ctx, Shader* shader)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The pass's identity at the pointer's full width: two passes never share the leading bytes.
    const Pass* self = this;
    const uint8_t* identity = reinterpret_cast<const uint8_t*>(&self);
    // The buffer collects the pass pointer's own bytes, then the keyword set, then the values of
    // each stage, and is hashed as a whole. The pointer makes the hash meaningful only within this
    // run of the process.
    buffer.insert(buffer.end(), identity, identity + sizeof(self));
    const uint8_t* keywordBytes = reinterpret_cast<const uint8_t*>(&keywords);
    buffer.insert(buffer.end(), keywordBytes, keywordBytes + sizeof(ShaderKeywordSet));
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Program* program = m_State.GetProgram((ShaderType)stage);
        if (program == nullptr)
            continue;
        ShaderSnippetResult result = kShaderSnippetSuccess;
        // The variant is chosen by the same keywords that were just hashed; a stage with no
        // program or no matching variant adds nothing to the buffer.
        const SubProgram* sub = program->GetMatchingSubProgram(shader, this, keywords, nullptr, result);
        if (sub == nullptr)
            continue;
        sub->GetParams().PrepareValues(localProps, &ctx.properties, buffer, 0, nullptr, nullptr);
    }
    return MurmurHash2A(buffer.data(), (int)buffer.size(), 0x9747B28C);
}

void PrepareTexEnvBinding(const TexEnv& env, int textureUnit, int samplerIndex, GfxTextureParam* out)
{
    // The draw path's own record, so that both bind the same default.
    *out = PrepareTexEnvData(env, textureUnit, samplerIndex);
}
} // namespace ZazovoDor

namespace combiner
{
// Bits 0-7 hold source 1 and its operand, bits 16-23 source 0 and its operand, and bits 24-31 the
// scale. Bits 8-15 hold either the operation or a third source. For 0x01060105: source 1 is 1 with
// operand 1, source 0 is 2 with operand 1, the scale is 1 and the operation 1.
void DecodeTextureCombinerDescriptor(unsigned descriptor, Operation& op, Source sources[3], Operand operands[3], int& scale)
{
    sources[1] = (Source)(descriptor & 0x3u);
    operands[1] = (Operand)((descriptor >> 2) & 0x3Fu);
    sources[0] = (Source)((descriptor >> 16) & 0x3u);
    operands[0] = (Operand)((descriptor >> 18) & 0x3Fu);
    scale = (int)((descriptor >> 24) & 0xFFu);
    // Bit 15 marks the three-source form, where the operation is not stored but picked by bits 13
    // and 14: 0xA400 has bit 13 set and gives 8, while 0x8400 has neither and gives 5.
    if (descriptor & 0x8000u)
    {
        sources[2] = (Source)((descriptor >> 8) & 0x3u);
        // The lowest bit is forced on, so the third operand is always odd: a stored 2 becomes 3.
        operands[2] = (Operand)(((descriptor >> 10) & 0x7u) | 1u);
        op = (descriptor & 0x6000u) != 0 ? 8 : 5;
    }
    else
    {
        // Bit 15 is clear in this branch, so the operation lies between 0 and 127.
        op = (Operation)((descriptor >> 8) & 0xFFu);
        // The unused third slot is zeroed so the caller's arrays are fully written in both forms.
        sources[2] = 0;
        operands[2] = 0;
    }
}
} // namespace combiner
