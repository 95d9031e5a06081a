/*
 * Picks which of a shader's sub-shaders is used and caches what follows from that choice.
 * ResolveFallback appends copies from another shader, LinkShader drops unsupported sub-shaders and
 * collects the properties that affect device states, and PostLoad derives the active index, the
 * path indices, the queue and the flags. Those indices are positions in m_SubShaders, so PostLoad
 * has to run after a change to that list or to the LOD limit. The list of names under conversion
 * keeps fallback and dependency lookups from converting a shader inside its own conversion.
 */
#include "Runtime/Shaders/Model/IntShader.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace ZazovoDor
{
namespace
{
struct BatchingTagIDs
{
    int disableBatching, valueTrue, lodFading;
};

// Looked up at each use: the tag table can be rebuilt (engine restart), which renumbers texts
// registered after the fixed ones.
BatchingTagIDs GetBatchingTagIDs()
{
    const BatchingTagIDs ids = {shadertag::GetShaderTagID("DisableBatching"), shadertag::GetShaderTagID("true"),
                                shadertag::GetShaderTagID("LodFading")};
    return ids;
}

// Clearing the list after the deletes leaves no dangling pointers, so the same list can be filled
// or passed here again.
void DeleteSubShaders(IntShader::SubShaders& list)
{
    for (SubShader* subShader : list)
        OSTRA_DELETE(subShader, kMemShader);
    list.clear();
}
} // namespace

std::vector<std::string>& ShadersBeingConverted()
{
    static std::vector<std::string> names;
    return names;
}

namespace
{
// Loading threads parse shaders too. 0 is never handed out.
std::atomic<uint32_t> s_NextSerial(1);
} // namespace

// Relaxed order is enough for the serial: fetch_add alone gives each object a distinct value, and
// no other data is published through the counter.
IntShader::IntShader()
    : m_ActiveSubShader(0), m_RenderQueue(2000), m_MaximumShaderLOD(-1), m_IgnoreProjector(false),
      m_DisableBatching(kDisableBatchingNever), m_HasLitPasses(false), m_PropsAffectingStateBlocks(kMemShader),
      m_DefaultProperties(nullptr), m_Serial(s_NextSerial.fetch_add(1, std::memory_order_relaxed))
{
    // -1 means that no sub-shader serves the path, which holds until PostLoad has run.
    for (int& index : m_PathSubShaders)
        index = -1;
}

IntShader::~IntShader()
{
    SetDefaultProperties(nullptr);
    DeleteSubShaders(m_RemovedSubShaders);
    DeleteSubShaders(m_SubShaders);
}

void IntShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    // The old reference is dropped before the new pointer is stored. Passing the current sheet
    // again therefore needs an extra reference held for it.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release(kMemShader);
    m_DefaultProperties = sheet;
}

// Recomputes every derived value from scratch, so it can be repeated whenever its inputs change.
// The sub-shaders go first because the path masks and lit flags read here are set by their own
// PostLoad.
void IntShader::PostLoad()
{
    m_HasLitPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->PostLoad();
        m_HasLitPasses |= subShader->HasLitPasses();
    }

    // A limit of -1 on this shader defers to the global one; any other value replaces it, even if
    // it is higher.
    const int lodLimit = m_MaximumShaderLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumShaderLOD;
    const int count = (int)m_SubShaders.size();
    int active = -1;
    for (int kind = 0; kind < kPathKindCount; ++kind)
    {
        m_PathSubShaders[kind] = -1;
        for (int i = 0; i < count; ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetValidPassCount() == 0 || subShader.GetLOD() > lodLimit)
                continue;
            // The first path's scan reaches the first usable sub-shader before it can break, so
            // this becomes the first one in list order with a pass and an LOD within the limit,
            // whatever paths it serves.
            if (active == -1)
                active = i;
            if (subShader.GetPathMask() & (1u << kind))
            {
                m_PathSubShaders[kind] = i;
                break;
            }
        }
    }
    // A path that only a later sub-shader serves is not offered while an earlier sub-shader serves
    // a lower path; the lightmapped path stands on its own.
    for (int kind = 0; kind < kPathKindCount; ++kind)
    {
        // A path held by sub-shader 2 is withdrawn when a lower path is held by sub-shader 0, and
        // kept when the lower one is held by 2 or 3. Lower paths withdrawn earlier in this loop no
        // longer count. The lightmapped path is not withdrawn, yet it can still withdraw a higher
        // one.
        if (kind == kPathVertexLightmapped || m_PathSubShaders[kind] == -1)
            continue;
        for (int lower = 0; lower < kind; ++lower)
        {
            if (m_PathSubShaders[lower] != -1 && m_PathSubShaders[lower] < m_PathSubShaders[kind])
            {
                m_PathSubShaders[kind] = -1;
                break;
            }
        }
    }
    // With no usable sub-shader the index falls back to 0, which is a valid position as long as
    // the list is not empty.
    m_ActiveSubShader = active == -1 ? 0 : active;

    // Defaults are restored before the empty check, so a shader without sub-shaders does not keep
    // values from an earlier run.
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_DisableBatching = kDisableBatchingNever;
    if (m_SubShaders.empty())
        return;
    const SubShader& subShader = *m_SubShaders[m_ActiveSubShader];
    const int queueValue = subShader.GetTag(shadertag::kQueue);
    if (queueValue != -1)
    {
        // The tag's value is itself the id of a text. "Geometry+1" gives 2001, while a text that
        // does not parse is logged and leaves the queue at 2000.
        const std::string text = shadertag::GetShaderTagName(queueValue);
        int queue = 2000;
        if (ParseQueueAndOffset(text, queue))
            m_RenderQueue = queue;
        else
            DebugStringToFile("Undefined Queue: '" + text + "'", 0, __FILE__, __LINE__, kLogModeError);
    }
    m_IgnoreProjector = subShader.GetTag(shadertag::kIgnoreProjector) == shadertag::kTrue;
    const BatchingTagIDs ids = GetBatchingTagIDs();
    const int batching = subShader.GetTag(ids.disableBatching);
    if (batching != -1 && batching == ids.valueTrue)
        m_DisableBatching = kDisableBatchingAlways;
    else if (batching != -1 && batching == ids.lodFading)
        m_DisableBatching = kDisableBatchingWhenLODFading;
}

void IntShader::SetMaximumShaderLOD(int lod)
{
    if (lod == m_MaximumShaderLOD)
        return;
    // A sub-shader above the limit cannot be chosen, so a new limit can change the active
    // sub-shader and everything read from its tags.
    m_MaximumShaderLOD = lod;
    PostLoad();
}

int IntShader::GetTag(int tag, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return m_SubShaders[m_ActiveSubShader]->GetTag(tag);
    for (const SubShader* subShader : m_SubShaders)
    {
        const int value = subShader->GetTag(tag);
        if (value != -1)
            return value;
    }
    return -1;
}

int IntShader::GetRenderQueue(int subShaderIndex) const
{
    // An index that names no sub-shader, such as the -1 of an unserved path, gets the queue of the
    // active sub-shader. So does a sub-shader without a valid queue of its own.
    if (subShaderIndex < 0 || subShaderIndex >= (int)m_SubShaders.size())
        return m_RenderQueue;
    const int queue = m_SubShaders[subShaderIndex]->GetRenderQueue();
    return queue == -1 ? m_RenderQueue : queue;
}

const OstraStr* IntShader::GetDependency(const OstraStr& name) const
{
    // The sizes are compared first, so a stored name that merely begins with the wanted one does
    // not match. Case matters.
    for (const std::pair<OstraStr, OstraStr>& dependency : m_Dependencies)
        if (dependency.first.size() == name.size() &&
            dependency.first.compare(0, name.size(), name.data(), name.size()) == 0)
            return &dependency.second;
    return nullptr;
}

ShaderPropertySheet* IntShader::CreatePropertySheet(MemLabelIdentifier label) const
{
    if (m_DefaultProperties == nullptr)
        return OSTRA_NEW(ShaderPropertySheet, label)(label);
    return OSTRA_NEW(ShaderPropertySheet, label)(label, *m_DefaultProperties);
}

void IntShader::CreateStateBlocksForKey(unsigned key, const ShaderPropertySheet* localProps,
                                        const ShaderPropertySheet* globalProps) const
{
    for (const SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetValidPassCount(); ++i)
            subShader->GetPass(i)->GetState().AddDeviceStates(key, localProps, globalProps);
}

void IntShader::ResolveFallback(const ParserShader&, Shader*, std::vector<PPtr<Shader> >& dependencies,
                                bool useDependencyList, ShaderErrors&, ShaderLookupFunction lookup)
{
    if (m_FallbackName.empty())
        return;
    const char* shaderName = LastParsedShaderName().c_str();
    const std::string fallbackName(m_FallbackName.c_str(), m_FallbackName.size());
    bool found = false;
    IntShader* fallback = nullptr;
    // A fallback chain that leads back to a shader being converted ends there.
    const std::vector<std::string>& converting = ShadersBeingConverted();
    // A name under conversion counts as found but leaves the fallback null, so the code below
    // reports that it could not be set, not that it is missing, and appends nothing.
    if (std::find(converting.begin(), converting.end(), fallbackName) != converting.end())
        found = true;
    else if (lookup != nullptr)
        fallback = lookup(fallbackName, dependencies, useDependencyList, found);
    if (!found)
    {
        printf_console("Shader '%s': fallback shader '%s' not found\n", shaderName, m_FallbackName.c_str());
        return;
    }
    if (fallback == nullptr)
    {
        printf_console("Shader '%s': failed to set fallback shader '%s'\n", shaderName, m_FallbackName.c_str());
        return;
    }
    // Copy first: the fallback can be this very shader (fallback chains that loop back).
    const size_t count = fallback->m_SubShaders.size();
    // The count is fixed beforehand: if the fallback is this shader with 2 sub-shaders, the list
    // ends at 4 instead of growing without end. Indexing also survives the reallocation that
    // push_back can cause.
    for (size_t i = 0; i < count; ++i)
        m_SubShaders.push_back(SubShader::CreateFromSubShader(*fallback->m_SubShaders[i]));
}

void IntShader::LinkShader(std::vector<PPtr<Shader> >& dependencies, bool useDependencyList, ShaderErrors&,
                           ShaderLookupFunction lookup)
{
    for (const std::pair<OstraStr, OstraStr>& dependency : m_Dependencies)
    {
        const std::string shaderName(dependency.second.c_str(), dependency.second.size());
        const std::vector<std::string>& converting = ShadersBeingConverted();
        // A shader being converted exists; looking it up again would convert it again.
        bool found = std::find(converting.begin(), converting.end(), shaderName) != converting.end();
        // The returned shader is not used. The call matters for its found result and for the
        // dependency list passed to it; a missing dependency is only logged.
        if (!found && lookup != nullptr)
            lookup(shaderName, dependencies, useDependencyList, found);
        if (!found)
            printf_console("Shader '%s': dependency '%s' shader '%s' not found\n", LastParsedShaderName().c_str(),
                           dependency.first.c_str(), dependency.second.c_str());
    }
    // Dropping comes before the collection below, so that passes of unsupported sub-shaders add no
    // properties to the list.
    DeleteUnsupportedSubShaders();
    if (m_DefaultProperties == nullptr)
        return;
    for (SubShader* subShader : m_SubShaders)
        for (int i = 0; i < subShader->GetValidPassCount(); ++i)
            subShader->GetPass(i)->GetState().FindPropsAffectingStateBlocks(*m_DefaultProperties,
                                                                            m_PropsAffectingStateBlocks);
}

void IntShader::RemoveUnsupportedSubShaders()
{
    bool removed = false;
    // Going backwards keeps the positions still to be visited unchanged by an erase. If 1 and 3
    // are unsupported, they enter the removed list as 3, 1.
    for (int i = (int)m_SubShaders.size() - 1; i >= 0; --i)
    {
        if (m_SubShaders[i]->IsSubShaderSupported())
            continue;
        // Ownership moves with the pointer: the removed list keeps the sub-shader alive until it
        // is deleted there or in the destructor.
        m_RemovedSubShaders.push_back(m_SubShaders[i]);
        m_SubShaders.erase(m_SubShaders.begin() + i);
        removed = true;
    }
    // The active and per-path indices named positions in the old list.
    if (removed)
        PostLoad();
}

void IntShader::DeleteUnsupportedSubShaders()
{
    RemoveUnsupportedSubShaders();
    // This also frees sub-shaders set aside by earlier calls of RemoveUnsupportedSubShaders.
    DeleteSubShaders(m_RemovedSubShaders);
}
} // namespace ZazovoDor
