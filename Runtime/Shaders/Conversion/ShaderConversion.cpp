/*
 * Parses shader text and converts the result into the runtime tree of IntShader, SubShader and
 * Pass. ParseAndConvertShader drives the parser and then IntShader::CreateFromParsedShader, which
 * sets default properties, converts each sub-shader with its passes, and finally resolves the
 * fallback and links. Other shaders are reached through a lookup function, and the list from
 * ShadersBeingConverted keeps use passes from leading back into a shader that is still being
 * built. Problems are collected in the ShaderErrors argument, while a null result tells the caller
 * that a part cannot be used.
 */
#include "Runtime/Shaders/Conversion/ShaderConversion.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Shaders/Base/GraphicsCaps.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Parser/ParserShader.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace ZazovoDor
{
namespace
{
// Use-pass shader names are kept below this length.
const size_t kMaxUsePassShaderNameLength = 256;
// Flag bit that makes a float, range or vector default count as a gamma value; colours count as
// gamma without it.
const uint32_t kPropertyFlagGamma = 32;

void ConvertValue(const FloatVal& parsed, FloatVal& out)
{
    // A property-bound setting reads its value from the material at draw time.
    out.name = parsed.name;
    // A name of -1 marks a literal: val 2 with name -1 stays 2, while the same val with any other
    // name becomes 0.
    out.val = parsed.name == -1 ? parsed.val : 0.0f;
}

void ConvertStencilFace(const ParserStencilFace& parsed, ShaderStencilStateDesc::OpDesc& out)
{
    ConvertValue(parsed.comp, out.comp);
    ConvertValue(parsed.pass, out.pass);
    ConvertValue(parsed.fail, out.fail);
    ConvertValue(parsed.zFail, out.zFail);
}

// A property-bound value does not match, whatever its val holds, because its final value is not
// known yet.
bool IsLiteral(const FloatVal& value, float literal) { return value.name == -1 && value.val == literal; }

// ShadersBeingConverted works as a stack, with the innermost conversion at the end; the whole
// stack is searched, so indirect cycles are found too.
bool IsBeingConverted(const std::string& name)
{
    const std::vector<std::string>& names = ShadersBeingConverted();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Keeps a shader's name on the stack for the lifetime of the scope, on every way out of the
// conversion. Scopes must end in reverse order of creation, since the destructor removes the last
// name without comparing it.
struct ConversionScope
{
    explicit ConversionScope(const std::string& name) { ShadersBeingConverted().push_back(name); }
    ~ConversionScope()
    {
        std::vector<std::string>& names = ShadersBeingConverted();
        names.pop_back();
        // Nothing outlives the last conversion: the engine's leak report runs before static clean-up.
        if (names.empty())
            std::vector<std::string>().swap(names);
    }
};

// The player's lookup: the shader of that name among the dependencies or the loaded shaders.
IntShader* LookUpLoadedShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool useDependencyList,
                              bool& found)
{
    // The two results differ: a Shader may be found while its IntShader is null, so callers have
    // to check both.
    Shader* shader = FindZazovoDorShader(core::string(name.c_str()), dependencies, useDependencyList);
    found = shader != nullptr;
    return found ? shader->GetShader() : nullptr;
}

// Appends the passes that a use pass names; false when it names none.
bool ResolveUsePass(const ParserUsePass& usePass, SubShader& target, std::vector<PPtr<Shader> >& dependencies,
                    bool useDependencyList, ShaderErrors& errors, ShaderLookupFunction lookup)
{
    // The last slash divides the reference, as shader names may hold slashes themselves:
    // "A/B/CASTER" gives slash 3, shader "A/B" and pass "CASTER".
    const std::string& reference = usePass.useName;
    const size_t slash = reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        // Only a reference without a usable slash is reported here; the other failures below
        // return false without a message.
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false,
                              false);
        return false;
    }
    // The slash position equals the length of the shader name, so 255 characters is the longest
    // accepted.
    if (slash >= kMaxUsePassShaderNameLength)
        return false; // names this long are not supported: nothing is found
    const std::string shaderName = reference.substr(0, slash);
    const OstraStr passName(reference.c_str() + slash + 1, reference.size() - slash - 1);
    // A shader still under conversion has no finished passes to offer. This also covers a shader
    // that names one of its own passes.
    if (lookup == nullptr || IsBeingConverted(shaderName))
        return false;
    bool found = false;
    IntShader* source = lookup(shaderName, dependencies, useDependencyList, found);
    if (!found || source == nullptr || source->GetSubShaderCount() == 0)
        return false;
    dynamic_array<Pass*> passes(kMemTempAlloc);
    // Only the first sub-shader of the source is searched, even if a later one has a pass of that
    // name.
    source->GetSubShader(0).FindNamedPasses(passName, passes);
    // The target receives the very Pass objects of the source shader, not copies, so a change to
    // one shows in both shaders.
    for (Pass* pass : passes)
        target.AddPass(pass);
    return !passes.empty();
}
} // namespace

core::string GetShaderNameForMessages(const Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    return ShaderNamedObjectName(*shader);
}

// Prefers the name stored in the NamedObject base and turns to the shader's own GetName when that
// is null or empty. A null there becomes an empty string.
core::string ShaderNamedObjectName(const Shader& shader)
{
    const char* stored = shader.NamedObject::GetName();
    if (stored != nullptr && stored[0] != 0)
        return stored;
    const char* name = shader.GetName();
    return name != nullptr ? name : "";
}

// Copies all render state of a pass, keeping property-bound settings as names. The names argument
// may be null; of the settings here, only the stencil reference adds its name to it.
void FillShaderStateFromParsed(ShaderState& state, const ParserShaderState& parsed, PropertyNamesSet* names)
{
    ConvertValue(parsed.cull, state.m_Raster.cullMode);
    ConvertValue(parsed.offsetUnits, state.m_Raster.depthBias);
    ConvertValue(parsed.offsetFactor, state.m_Raster.slopeScaledDepthBias);
    // The shadow caster's customary "Offset 1, 1" is applied by the shadow pass itself.
    if (IsLiteral(parsed.offsetUnits, 1.0f) && IsLiteral(parsed.offsetFactor, 1.0f) && !parsed.tags.empty())
    {
        ParserTagMap::const_iterator it = parsed.tags.find(shadertag::kLightMode);
        if (it != parsed.tags.end() && it->second == shadertag::kShadowCaster)
        {
            // Clearing val is enough, as IsLiteral has shown both names to be -1. An offset of 1,
            // 1 in a shadow caster thus becomes 0, 0, while 2, 2 or a pass with another light mode
            // keeps its numbers.
            state.m_Raster.depthBias.val = 0.0f;
            state.m_Raster.slopeScaledDepthBias.val = 0.0f;
        }
    }

    ConvertValue(parsed.srcBlend, state.m_Blend.srcBlend);
    ConvertValue(parsed.destBlend, state.m_Blend.destBlend);
    ConvertValue(parsed.srcBlendAlpha, state.m_Blend.srcBlendAlpha);
    ConvertValue(parsed.destBlendAlpha, state.m_Blend.destBlendAlpha);
    ConvertValue(parsed.colorMask, state.m_Blend.colMask);
    ConvertValue(parsed.alphaToMask, state.m_Blend.alphaToMask);
    ConvertValue(parsed.blendOp, state.m_Blend.blendOp);
    ConvertValue(parsed.blendOpAlpha, state.m_Blend.blendOpAlpha);
    ConvertValue(parsed.zTest, state.m_Depth.depthFunc);
    ConvertValue(parsed.zWrite, state.m_Depth.depthWrite);

    ConvertValue(parsed.stencilRef, state.m_StencilRef);
    const int refName = parsed.stencilRef.name;
    // Names from kFastPropertyBuiltinVector upward are not recorded. The unsigned comparison turns
    // a negative index into a very large one.
    if (names != nullptr && refName != -1 && (uint32_t)refName < (uint32_t)kFastPropertyBuiltinVector)
        names->insert(refName);

    ConvertValue(parsed.stencilReadMask, state.m_Stencil.readMask);
    ConvertValue(parsed.stencilWriteMask, state.m_Stencil.writeMask);
    ConvertStencilFace(parsed.stencil, state.m_Stencil.general);
    ConvertStencilFace(parsed.stencilFront, state.m_Stencil.front);
    ConvertStencilFace(parsed.stencilBack, state.m_Stencil.back);

    state.m_GpuProgramID = parsed.gpuProgramID;

    const ShaderPropertySheet* shared = g_SharedPassContext != nullptr ? &g_SharedPassContext->properties : nullptr;
    // Must stay last, after all state fields have their values. The shared sheet is null as long
    // as no shared pass context exists.
    state.AddDeviceStates(0, shared, shared);
}

// Returns null for a pass whose LightMode is Deferred when the device lacks hasRenderPath3; the
// sub-shader then simply goes without that pass.
Pass* CreatePassFromParsedPass(const ParserPass& parsed, ShaderErrors&, const Shader* shader)
{
    if (!GetGraphicsCaps().hasRenderPath3)
    {
        const int deferredValue = shadertag::GetShaderTagID("Deferred");
        ParserTagMap::const_iterator it = parsed.state.tags.find(shadertag::GetShaderTagID("LightMode"));
        if (it != parsed.state.tags.end() && it->second == deferredValue)
            return nullptr;
    }
    Pass* pass = OSTRA_NEW(Pass, kMemShader)(Pass::kPassNormal);
    // State and programs write to the same set of used property names, the one owned by the pass.
    FillShaderStateFromParsed(pass->GetState(), parsed.state, &pass->GetUsedPropertyNames());
    for (const std::pair<const int, int>& tag : parsed.state.tags)
        pass->GetTags()[tag.first] = tag.second;
    // Has to follow the copying of tags, because the lighting flag replaces any LightMode written
    // in the shader.
    if (parsed.state.lighting)
        pass->GetTags()[shadertag::kLightMode] = shadertag::kVertex;
    pass->SetName(parsed.state.name.c_str());

    // The slot number is cast straight to ShaderType, so parser slots and shader types must keep
    // the same order. The double bound protects both arrays if their counts differ.
    for (int slot = 0; slot < kParserProgramSlotCount && slot < kShaderTypeCount; ++slot)
    {
        if (parsed.programs[slot] == nullptr)
            continue;
        Program* program = Program::CreateFromParsedProgram(*parsed.programs[slot], (ShaderType)slot,
                                                            parsed.state.gpuProgramID, &pass->GetUsedPropertyNames(),
                                                            shader);
        pass->GetState().SetProgram((ShaderType)slot, program, shader);
        // Gives up the reference from creation; from here on the pass state keeps the program
        // alive.
        program->Release();
    }
    // Runs once all stages are set, so that it sees the complete pass.
    pass->GetState().RemoveUnsupportedPrograms(shader);
    return pass;
}

Pass* CreatePassFromParsedGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = OSTRA_NEW(Pass, kMemShader)(Pass::kPassGrab);
    pass->SetName(parsed.name.c_str());
    for (const std::pair<const int, int>& tag : parsed.tags)
        pass->GetTags()[tag.first] = tag.second;
    // Without a texture name the pass keeps the default from its constructor.
    if (!parsed.textureName.empty())
        pass->SetGrabTextureName(FastPropertyName(parsed.textureName.c_str()));
    return pass;
}

// One use pass that cannot be resolved makes the whole sub-shader null, even if earlier passes
// were converted. A normal pass that comes back null is merely left out.
SubShader* SubShader::CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                                bool useDependencyList, ShaderErrors& errors, Shader* shader,
                                                ShaderLookupFunction lookup)
{
    SubShader* subShader = OSTRA_NEW(SubShader, kMemShader)();
    // Only a starting size: a use pass may add several passes and a dropped pass adds none.
    subShader->m_Passes.reserve(parsed.passes.size());
    for (const ParserBasePass* basePass : parsed.passes)
    {
        switch (basePass->kind)
        {
        case ParserBasePass::kNormalPass:
            if (Pass* pass = CreatePassFromParsedPass(*static_cast<const ParserPass*>(basePass), errors, shader))
                subShader->AddPass(pass);
            break;
        case ParserBasePass::kGrabPass:
            subShader->AddPass(CreatePassFromParsedGrabPass(*static_cast<const ParserGrabPass*>(basePass)));
            break;
        case ParserBasePass::kUsePass:
            if (!ResolveUsePass(*static_cast<const ParserUsePass*>(basePass), *subShader, dependencies,
                                useDependencyList, errors, lookup))
            {
                OSTRA_DELETE(subShader, kMemShader);
                return nullptr;
            }
            break;
        default: break;
        }
    }
    for (const std::pair<const int, int>& tag : parsed.tags)
        subShader->m_Tags.insert(tag);
    subShader->m_LOD = parsed.lod;
    return subShader;
}

IntShader* IntShader::CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                             bool useDependencyList, ShaderErrors& errors, Shader* shader,
                                             ShaderLookupFunction lookup)
{
    // With a dependency list in use, the entries are input for the lookup and must be kept;
    // otherwise the list starts out empty.
    if (!useDependencyList)
        dependencies.clear();
    if (lookup == nullptr)
        lookup = &LookUpLoadedShader;
    // Lives until the function returns, so the name is also on the stack during fallback resolving
    // and linking.
    ConversionScope scope(parsed.name);
    IntShader* result = OSTRA_NEW(IntShader, kMemShader)();

    // A shader naming itself as fallback gets a message and no fallback name, which keeps the
    // fallback from pointing back to itself.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.AddShaderError(FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true,
                              false);
    else
        result->m_FallbackName = parsed.fallback.c_str();
    result->m_CustomEditorName = parsed.customEditor.c_str();
    for (const std::pair<std::string, std::string>& dependency : parsed.dependencies)
        result->m_Dependencies.push_back(std::make_pair(OstraStr(dependency.first), OstraStr(dependency.second)));

    ShaderPropertySheet* defaults = OSTRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const ParserProperty& property : parsed.properties)
    {
        const FastPropertyName name(property.name.c_str());
        // The flags reach only float and vector defaults; the texture case does not use them.
        const bool gamma = property.type == ParserProperty::kColor || (property.flags & kPropertyFlagGamma) != 0;
        const ShaderPropertySheet::SetFlags flags =
            gamma ? ShaderPropertySheet::kSetFlagGammaValue : ShaderPropertySheet::kSetFlagNone;
        const float* v = property.defaultValue;
        switch (property.type)
        {
        // Ranges store just their default in v[0], like plain floats.
        case ParserProperty::kFloat:
        case ParserProperty::kRange: defaults->SetFloat(name, v[0], flags); break;
        case ParserProperty::kColor:
        case ParserProperty::kVector: defaults->SetVector(name, Vector4f(v[0], v[1], v[2], v[3]), flags); break;
        case ParserProperty::kTexture:
        {
            const std::string& defaultName = property.textureDefault.defaultName;
            // An index of -1 means that no default texture is named.
            const int defaultIndex = defaultName.empty() ? -1 : FastPropertyName(defaultName.c_str()).index;
            defaults->AddTextureFromInfo(name, property.textureDefault.dimension, defaultIndex);
            break;
        }
        default: break;
        }
    }
    result->SetDefaultProperties(defaults);

    // Sub-shaders that come back null are dropped, so positions in the result may differ from the
    // parsed ones: if the first of three fails, the second becomes index 0.
    for (const ParserSubShader* parsedSubShader : parsed.subShaders)
        if (SubShader* subShader = SubShader::CreateFromParsedSubShader(*parsedSubShader, dependencies,
                                                                        useDependencyList, errors, shader, lookup))
            result->m_SubShaders.push_back(subShader);

    // The fallback comes after the shader's own sub-shaders are in place, and linking after both.
    result->ResolveFallback(parsed, shader, dependencies, useDependencyList, errors, lookup);
    result->LinkShader(dependencies, useDependencyList, errors, lookup);
    return result;
}

// Returns a new IntShader with at least one sub-shader, or null after a failed parse or when
// nothing is left to run. The caller owns the result.
IntShader* ParseAndConvertShader(const char* text, size_t length, GfxDeviceRenderer renderer,
                                 std::vector<PPtr<Shader> >& dependencies, bool useDependencyList, ShaderErrors& errors,
                                 Shader* shader, bool createdAtRunTime, ShaderLookupFunction lookup)
{
    ParserShader* parsed = nullptr;
    if (!ParseShader(text, length, parsed, errors, renderer))
    {
        // The parser may have left a record behind despite failing; deleting a null pointer does
        // nothing.
        delete parsed;
        return nullptr;
    }
    IntShader* result =
        IntShader::CreateFromParsedShader(*parsed, dependencies, useDependencyList, errors, shader, lookup);
    // Read before the record is deleted, because the choice of message below still needs it.
    const bool fallbackOff = parsed->fallbackOff;
    delete parsed;
    if (result == nullptr || result->GetSubShaderCount() > 0)
        return result;
    // Nothing can run: null either way. A shader that turned fallbacks off asked for no warning; its
    // owner still reports the default shader it falls back to.
    if (!fallbackOff)
    {
        // A shader made at run time (not loaded from the data files) gets the hint about its origin.
        if (shader != nullptr && !shader->IsPersistent())
            createdAtRunTime = true;
        errors.AddShaderError(createdAtRunTime ? "Shader is not supported. Are you creating a fixed function shader "
                                                 "using Material(string) constructor?"
                                               : "Shader is not supported on this GPU (none of subshaders/fallbacks are "
                                                 "suitable)",
                              -1, true, false);
    }
    // An IntShader without sub-shaders is freed here, so callers need to test only for null.
    OSTRA_DELETE(result, kMemShader);
    return nullptr;
}
} // namespace ZazovoDor
