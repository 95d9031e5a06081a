/*
 * Holds the passes of one sub-shader as counted references and derives from their light modes
 * which rendering paths it can serve. AddPass takes over a reference, a copy retains the same
 * passes, and erasing or destroying releases them. PostLoad reads the passes and tags, so it has
 * to run once they are in place and fills the values that IntShader chooses by.
 * IsSubShaderSupported can erase passes and tells the owner whether the sub-shader can stay.
 */
#include "Runtime/Shaders/Model/SubShader.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace ZazovoDor
{
// Several light modes can share one path, such as the forward base and forward add passes. Modes
// that belong to no path, such as kPassAlways, give kPathNone, which must not be used as a shift
// count.
int GetPathKindOfLightMode(int lightMode)
{
    switch (lightMode)
    {
    case kPassVertex: return kPathVertexLit;
    case kPassVertexLM:
    case kPassVertexLMRGBM: return kPathVertexLightmapped;
    case kPassForwardBase:
    case kPassForwardAdd: return kPathForward;
    case kPassPrepassBase:
    case kPassPrepassFinal: return kPathLightPrepass;
    case kPassDeferred: return kPathDeferred;
    case kPassMotionVectors: return kPathMotionVectors;
    default: return kPathNone;
    }
}

SubShader::SubShader()
    : m_Passes(kMemShader), m_PassCount(0), m_LOD(0), m_PathMask(0), m_HasForwardAddPass(false),
      m_ForwardBaseOnlyDirectional(false), m_FullForwardShadows(false), m_HasLitPasses(false), m_CastsShadows(true),
      m_ShadowCasterPass(-1), m_RenderQueue(-1)
{
}

// Passes are shared, not cloned. The path mask, lighting flags and queue start at their defaults,
// so the copy serves no path until its own PostLoad has run.
SubShader::SubShader(const SubShader& other)
    : m_Passes(kMemShader), m_PassCount(0), m_Tags(other.m_Tags), m_LOD(other.m_LOD), m_PathMask(0),
      m_HasForwardAddPass(false), m_ForwardBaseOnlyDirectional(false), m_FullForwardShadows(false),
      m_HasLitPasses(false), m_CastsShadows(other.m_CastsShadows), m_ShadowCasterPass(other.m_ShadowCasterPass),
      m_RenderQueue(-1)
{
    m_Passes.reserve(other.m_PassCount);
    for (int i = 0; i < other.m_PassCount; ++i)
    {
        // AddPass does not retain, so the copy takes its own reference here to match the Release
        // in its destructor.
        other.m_Passes[i]->Retain();
        AddPass(other.m_Passes[i]);
    }
}

SubShader::~SubShader()
{
    for (int i = 0; i < m_PassCount; ++i)
        m_Passes[i]->Release();
}

SubShader* SubShader::CreateFromSubShader(const SubShader& other)
{
    return OSTRA_NEW(SubShader, kMemShader)(other);
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = (int)m_Passes.size();
}

// Later passes move down by one, so a loop that erases must not advance, and a stored pass index
// can become stale.
void SubShader::ErasePass(int index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    m_PassCount = (int)m_Passes.size();
}

int SubShader::GetTag(int tag) const
{
    ShaderTagMap::const_iterator it = m_Tags.find(tag);
    return it == m_Tags.end() ? -1 : it->second;
}

void SubShader::FindNamedPasses(const OstraStr& name, dynamic_array<Pass*>& out) const
{
    for (int i = 0; i < m_PassCount; ++i)
    {
        Pass* pass = m_Passes[i];
        const core::string& passName = pass->GetName();
        if (passName.size() == name.size() && memcmp(passName.c_str(), name.data(), name.size()) == 0)
        {
            // Each pass handed out carries an extra reference, which the receiver has to release
            // or pass on. One name can match several passes.
            pass->Retain();
            out.push_back(pass);
        }
    }
}

void SubShader::ComputeShadowCasterPassIndex()
{
    m_ShadowCasterPass = -1;
    for (int i = 0; i < m_PassCount; ++i)
    {
        // Tag values are interned case-insensitively, so the id comparison ignores case.
        if (m_Passes[i]->GetTag(shadertag::kLightMode) == shadertag::kShadowCaster)
        {
            m_ShadowCasterPass = i;
            return;
        }
    }
}

void SubShader::PostLoad()
{
    m_PathMask = 0;
    m_HasForwardAddPass = false;
    m_ForwardBaseOnlyDirectional = false;
    m_FullForwardShadows = false;
    m_HasLitPasses = false;
    bool hasAlwaysPass = false;
    for (int i = 0; i < m_PassCount; ++i)
    {
        const Pass& pass = *m_Passes[i];
        const int lightMode = pass.GetLightMode();
        const int pathKind = GetPathKindOfLightMode(lightMode);
        // Each path has one bit, so a forward base and a forward add pass set the same bit once.
        if (pathKind != kPathNone)
            m_PathMask |= 1u << pathKind;
        if (m_PathMask & ((1u << kPathVertexLit) | (1u << kPathForward) | (1u << kPathLightPrepass)))
            m_HasLitPasses = true;
        if (lightMode == kPassForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Full forward shadows need a forward add pass that either supports them in its state
            // or carries the shadow support tag with whatever value.
            if (pass.GetState().GetSupportsFullForwardShadows() || pass.GetTag(shadertag::kShadowSupport) != -1)
                m_FullForwardShadows = true;
        }
        else if (lightMode == kPassForwardBase && (pass.GetOptions() & kPassOptionOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = true;
        else if (lightMode == kPassAlways)
            hasAlwaysPass = true;
    }
    // Passes that are drawn always count for a path only when no pass names one: the sub-shader is
    // then offered for vertex lit and forward. The lit flag was settled in the loop and stays
    // false.
    if (m_PathMask == 0 && hasAlwaysPass)
        m_PathMask = (1u << kPathVertexLit) | (1u << kPathForward);

    ComputeShadowCasterPassIndex();
    if (GetTag(shadertag::kForceNoShadowCasting) == shadertag::kTrue)
        m_CastsShadows = false;

    m_RenderQueue = -1;
    const int queueValue = GetTag(shadertag::kQueue);
    if (queueValue != -1)
    {
        const std::string text = shadertag::GetShaderTagName(queueValue);
        int queue = -1;
        // A text that does not parse leaves -1, and IntShader::GetRenderQueue then uses the
        // shader's own queue.
        if (ParseQueueAndOffset(text, queue))
            m_RenderQueue = queue;
        else
            DebugStringToFile("Undefined Queue: '" + text + "'", 0, __FILE__, __LINE__, kLogModeError);
    }
}

// Despite the question in its name this changes the sub-shader: unsupported passes are erased,
// even when the result is true.
bool SubShader::IsSubShaderSupported()
{
    uint32_t droppedLightModes = 0;
    uint32_t droppedPaths = 0;
    bool dropped = false;
    for (int i = 0; i < m_PassCount;)
    {
        Pass* pass = m_Passes[i];
        pass->SetupPassOptions();
        if (pass->IsPassSupported())
        {
            ++i;
            continue;
        }
        // An unsupported pass with no light mode or a vertex one rules out the whole sub-shader.
        // Passes erased before this return stay erased, and RemoveUnsupportedSubShaders takes the
        // sub-shader out of use.
        const int lightModeTag = pass->GetTag(shadertag::kLightMode);
        if (lightModeTag == -1 || lightModeTag == shadertag::kVertex || lightModeTag == shadertag::kVertexLM ||
            lightModeTag == shadertag::kVertexLMRGBM)
            return false;
        const int lightMode = pass->GetLightMode();
        const int pathKind = GetPathKindOfLightMode(lightMode);
        // The range check keeps the shift within the 32 bits of the mask; shifting by a negative
        // or larger count is undefined.
        if (lightMode >= 0 && lightMode < 32)
            droppedLightModes |= 1u << lightMode;
        if (pathKind != kPathNone)
            droppedPaths |= 1u << pathKind;
        dropped = true;
        // The next pass moves into position i, so the index stays where it is.
        ErasePass(i);
    }

    if (dropped)
    {
        // A path must not be left with only part of its passes. If a forward add pass was erased
        // above, a supported forward base pass goes too, since both belong to the forward path. A
        // pass without a path goes only if its own light mode was dropped.
        for (int i = 0; i < m_PassCount;)
        {
            const int lightMode = m_Passes[i]->GetLightMode();
            const int pathKind = GetPathKindOfLightMode(lightMode);
            const bool lightModeDropped = lightMode >= 0 && lightMode < 32 && (droppedLightModes & (1u << lightMode));
            const bool pathDropped = pathKind != kPathNone && (droppedPaths & (1u << pathKind));
            if (lightModeDropped || pathDropped)
                ErasePass(i);
            else
                ++i;
        }
        // Erasing shifts positions: a shadow caster at 3 sits at 2 once pass 0 is gone. An index
        // of -1 needs no update, because erasing adds no caster.
        if (m_ShadowCasterPass != -1)
            ComputeShadowCasterPassIndex();
    }

    if (m_PassCount == 0)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - All passes removed\n", LastParsedShaderName().c_str());
        return false;
    }
    return true;
}
} // namespace ZazovoDor
