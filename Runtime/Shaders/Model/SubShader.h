#pragma once
// One alternative of a shader: an ordered list of passes (shared, reference-counted), its tags and
// level of detail, and what is derived from them at load time (the rendering paths its passes serve,
// its queue, its shadow-caster pass).
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Shader;
class ShaderErrors;

namespace ZazovoDor
{
class Pass;
class IntShader;
struct ParserSubShader;

typedef std::map<int, int> ShaderTagMap; // tag id -> tag-value id

// Rendering-path kinds that passes serve, by light mode; kPathNone for the rest.
enum RenderPathKind
{
    kPathNone = -1,
    kPathVertexLit = 0,
    kPathVertexLightmapped = 1,
    kPathForward = 2,
    kPathLightPrepass = 3,
    kPathDeferred = 4,
    kPathMotionVectors = 5,
    kPathKindCount = 6
};
// The path kind of a light mode (a ShaderPassType), kPathNone when it serves no path.
int GetPathKindOfLightMode(int lightMode);

// How the conversion finds another shader by name (use passes, fallbacks, dependencies). found
// tells whether a shader of that name exists; the result is its run-time shader, null when it has
// none. The conversion's default (a null lookup) is the player's: the dependencies or the loaded
// shaders by name.
typedef IntShader* (*ShaderLookupFunction)(const std::string& name, std::vector<PPtr<Shader> >& dependencies,
                                           bool useDependencyList, bool& found);

class SubShader
{
public:
    SubShader();
    // Shares the passes (one new reference each), takes the tags, LOD, casts-shadows flag and
    // shadow-caster index; everything derived starts cleared until the next PostLoad.
    SubShader(const SubShader& other);
    ~SubShader(); // releases every pass
    static SubShader* CreateFromSubShader(const SubShader& other);

    // Builds the run-time sub-shader from its parsed form; null when a use pass contributes nothing.
    static SubShader* CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                                bool useDependencyList, ShaderErrors& errors, Shader* shader,
                                                ShaderLookupFunction lookup);

    void PostLoad();
    // Drops the passes that cannot run (and those of the same light mode or path); false when the
    // sub-shader as a whole cannot run.
    bool IsSubShaderSupported();
    // Appends every pass named exactly name, in order, with one reference each for the caller.
    void FindNamedPasses(const OstraStr& name, dynamic_array<Pass*>& out) const;

    // Takes over one reference on the pass.
    void AddPass(Pass* pass);
    int GetValidPassCount() const { return m_PassCount; }
    Pass* GetPass(int index) const { return m_Passes[index]; }

    const ShaderTagMap& GetTags() const { return m_Tags; }
    ShaderTagMap& GetTags() { return m_Tags; }
    // The value id of the tag, -1 when the sub-shader does not have it.
    int GetTag(int tag) const;
    void SetTag(int tag, int value) { m_Tags[tag] = value; }

    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    uint32_t GetPathMask() const { return m_PathMask; }
    bool HasForwardAddPass() const { return m_HasForwardAddPass; }
    bool IsForwardBaseOnlyDirectional() const { return m_ForwardBaseOnlyDirectional; }
    bool HasFullForwardShadows() const { return m_FullForwardShadows; }
    bool HasLitPasses() const { return m_HasLitPasses; }
    bool GetCastsShadows() const { return m_CastsShadows; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int GetRenderQueue() const { return m_RenderQueue; } // -1: the shader's

private:
    SubShader& operator=(const SubShader&);
    void ComputeShadowCasterPassIndex();
    void ErasePass(int index);

    dynamic_array<Pass*> m_Passes;
    int m_PassCount;
    ShaderTagMap m_Tags;
    int m_LOD;
    uint32_t m_PathMask;
    bool m_HasForwardAddPass;
    bool m_ForwardBaseOnlyDirectional;
    bool m_FullForwardShadows;
    bool m_HasLitPasses;
    bool m_CastsShadows;
    int m_ShadowCasterPass;
    int m_RenderQueue;
};

// Reads a queue text: a queue name ("Background", "Geometry", "AlphaTest", "Transparent",
// "Overlay", any case) alone or followed by a signed offset. False, queue untouched, when it is none.
bool ParseQueueAndOffset(const std::string& text, int& queue);
} // namespace ZazovoDor
