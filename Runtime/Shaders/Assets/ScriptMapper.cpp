/*
 * Turns shader names into live shaders, falling back to a table of renamed shaders when the name
 * as given finds nothing. The same pairs sit in two maps: the one keyed by shader is transferred
 * and the one keyed by name answers lookups, so a change to one must reach the other.
 * FindZazovoDorShader builds on this for the parser: it searches either a fixed dependency list or
 * the mapper, and parses what it finds. It also puts the global last parsed name back, because
 * Shader::Parse reads that name after a conversion that may have parsed other shaders.
 */
#include "Runtime/Shaders/Assets/ScriptMapper.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/ObjectModel/Managers/GameManagerTransfer.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"

IMPLEMENT_MANAGER_SERIALIZE(ScriptMapper)

namespace
{
// Hide flags that keep a namesake from replacing the first live match.
const int kHiddenNamesakeFlags = 61;
// Instruction bit that, with preloading off, leaves the map out of the transfer.
const int kSkipShaderMapFlag = 1 << 25;

// Both members point at string literals, so the new name RenameShader hands out stays valid for
// the whole run and is not the caller's to free.
struct ShaderRename
{
    const char* oldName;
    const char* newName;
};

// Old shader names and the names those shaders have now; byte-wise, case-sensitive.
const ShaderRename kShaderRenames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// Parses a shader reached while still unparsed, without disturbing the caller's last parsed name.
void EnsureParsed(Shader& shader)
{
    if (!shader.NeedsParsing())
        return;
    // This has to be a copy, because the parse below overwrites the one global string. Without the
    // restore, a shader whose conversion led here would pick up this shader's name in
    // Shader::Parse.
    const core::string saved = ZazovoDor::LastParsedShaderName();
    shader.ParseAndPostLoad();
    ZazovoDor::LastParsedShaderName() = saved;
}

bool SameName(const core::string& a, const char* b)
{
    // b must not be null. Lengths are compared first so that memcmp cannot run past the shorter
    // string: "Diffuse" (7) against "Diffuse Fast" (12) stops there.
    const size_t length = strlen(b);
    return a.size() == length && memcmp(a.data(), b, length) == 0;
}

bool SameName(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

const char* RenameShader(const core::string& name)
{
    // The new name is not looked up again, so a call makes one step. Leading spaces count:
    // "Diffuse" and " Diffuse" are separate entries that both give "Legacy Shaders/Diffuse", while
    // "diffuse" gives null.
    for (const ShaderRename& rename : kShaderRenames)
        if (SameName(name, rename.oldName))
            return rename.newName;
    return nullptr;
}

// Until the next Rebuild, namesakes stand in the order they were added. Find prefers a later one,
// so that order decides which shader a shared name gives.
void NameToObjectMap::Add(const core::string& name, PPtr<Shader> ref)
{
    // Removing first keeps a shader to one name at a time. The name passed in must not be the
    // string already stored for this reference, which is freed here before it could be copied.
    Remove(ref);
    m_ObjectToName[ref] = name;
    // A multimap inserts after the entries of an equal key.
    m_NameToObject.insert(NameToObject::value_type(name, ref));
}

bool NameToObjectMap::Remove(PPtr<Shader> ref)
{
    bool removed = false;
    // The name half cannot be searched by shader, so the whole of it is walked; this finds the
    // entry whatever name it was filed under.
    for (NameToObject::iterator i = m_NameToObject.begin(); i != m_NameToObject.end();)
    {
        if (i->second == ref)
        {
            // erase returns the following entry, which is why the loop steps forward only in the
            // other branch.
            i = m_NameToObject.erase(i);
            removed = true;
        }
        else
            ++i;
    }
    m_ObjectToName.erase(ref);
    return removed;
}

void NameToObjectMap::Rebuild()
{
    // Without the clear, pairs already present would be entered twice. The walk follows
    // ShaderRefLess, so namesakes with instance IDs 40 and 12 come out as 12, then 40, whichever
    // was added first.
    m_NameToObject.clear();
    for (ObjectToName::const_iterator i = m_ObjectToName.begin(); i != m_ObjectToName.end(); ++i)
        m_NameToObject.insert(NameToObject::value_type(i->second, i->first));
}

Shader* NameToObjectMap::Find(const core::string& name) const
{
    // The first live namesake is taken even when hidden, so a name with only hidden shaders still
    // resolves. A later one replaces it unless it has all the bits of 61: flags 0, 61, 0 give the
    // third shader, 61, 61 the first, and 61, 60 the second, since 60 lacks the lowest bit.
    Shader* candidate = nullptr;
    std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator i = range.first; i != range.second; ++i)
    {
        Shader* shader = i->second;
        // An entry whose shader cannot be reached is passed over but stays in the map.
        if (shader == nullptr)
            continue;
        if (candidate == nullptr || (shader->GetHideFlags() & kHiddenNamesakeFlags) != kHiddenNamesakeFlags)
            candidate = shader;
    }
    return candidate;
}

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    // A remap can change the references in the object half without being a read, so it is
    // recognised by its type. Without a rebuild the name half would go on holding the old
    // references.
    if (transfer.IsReading() || std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        Rebuild();
}

// Preloading starts off, so until the field is read or set, a transfer with kSkipShaderMapFlag
// leaves the map out.
ScriptMapper::ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PreloadShaders(false)
{
}

ScriptMapper::~ScriptMapper()
{
    ThreadedCleanup();
}

Shader* ScriptMapper::FindShader(const core::string& name) const
{
    // The name as given goes first: a live shader really called "Diffuse" wins over "Legacy
    // Shaders/Diffuse".
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    if (const char* newName = RenameShader(name))
        return m_Shaders.Find(core::string(newName));
    return nullptr;
}

void ScriptMapper::AddShader(Shader& shader)
{
    // The name is read once, at this moment. Parsing is what sets it, so a shader that is parsed
    // again under another name has to be added again.
    m_Shaders.Add(shader.GetShaderName(), PPtr<Shader>(&shader));
}

void ScriptMapper::AddBuiltinShader(const core::string& name, PPtr<Shader> ref)
{
    // The reference is stored without being resolved, so the shader need not be loaded yet; that
    // is why the name comes from the caller.
    m_Shaders.Add(name, ref);
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The map is skipped only when the flag is set and preloading is off. The test uses the value
    // m_PreloadShaders had before this call, because that field is transferred last; moving it
    // would also change the field order of the data.
    const bool skipMap = ((int)transfer.GetFlags() & kSkipShaderMapFlag) != 0 && !m_PreloadShaders;
    if (!skipMap)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

Shader* FindZazovoDorShader(const core::string& name, Shader::Dependencies& dependencies, bool useDependenciesOnly)
{
    const core::string savedName = ZazovoDor::LastParsedShaderName();
    Shader* result = nullptr;
    if (useDependenciesOnly)
    {
        const char* newName = RenameShader(name);
        // The first match in list order wins. Old and new name count alike here, unlike in
        // FindShader, which tries the new name only after the given one has failed.
        for (size_t i = 0; i < dependencies.size() && result == nullptr; ++i)
        {
            Shader* shader = dependencies[i];
            if (shader == nullptr)
                continue;
            // A shader gets its name by being parsed, so this must come before the comparison.
            EnsureParsed(*shader);
            if (SameName(shader->GetShaderName(), name) ||
                (newName != nullptr && SameName(shader->GetShaderName(), newName)))
                result = shader;
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
    {
        result = mapper->FindShader(name);
    }
    // EnsureParsed restores the name by itself; this also covers anything the lookup through the
    // mapper did to it.
    ZazovoDor::LastParsedShaderName() = savedName;

    if (result != nullptr)
    {
        // This matters for a shader from the mapper, which FindShader returns as it stands; the
        // dependency loop has already parsed its match.
        EnsureParsed(*result);
        if (!useDependenciesOnly)
        {
            // Recording the shader lets a later search limited to the list find it. The test keeps
            // a shader that is asked for twice from being listed twice.
            const PPtr<Shader> ref(result);
            if (std::find(dependencies.begin(), dependencies.end(), ref) == dependencies.end())
                dependencies.push_back(ref);
        }
    }
    return result;
}

void RegisterClass_ScriptMapper()
{
    RegisterInitializeClassCallback(ScriptMapper::GetClassIDStatic(), &ScriptMapper::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

ScriptMapper* GetScriptMapperPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    // The class test has to precede the static_cast, which checks nothing itself. An empty slot
    // and an object of another class both give null.
    return manager != nullptr && manager->IsDerivedFrom(ScriptMapper::GetClassIDStatic())
               ? static_cast<ScriptMapper*>(manager)
               : nullptr;
}

ScriptMapper& GetScriptMapper()
{
    // The manager must exist when this is called. Code that may run without it asks
    // GetScriptMapperPtr and tests the result, as FindZazovoDorShader does.
    return *GetScriptMapperPtr();
}
