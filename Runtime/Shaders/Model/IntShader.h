#pragma once
// The run-time shader a Shader asset owns: its sub-shaders (and those removed as unsupported), what
// is derived from their tags under the level-of-detail limit (active sub-shader, path sub-shaders,
// queue, flags), its default property values, fallback and dependencies.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Shaders/Model/SubShader.h"

class ShaderPropertySheet;

namespace ZazovoDor
{
struct ParserShader;

class IntShader
{
public:
    typedef std::vector<SubShader*> SubShaders;
    typedef std::vector<std::pair<OstraStr, OstraStr> > Dependencies; // (name, shader name)

    IntShader();
    ~IntShader();

    // Unique to this parsed form for the whole run: a form made later at the same address (a shader
    // unloaded and loaded again, or parsed anew) has another serial.
    uint32_t GetSerial() const { return m_Serial; }

    // Builds the run-time shader from a parsed one; the lookup finds other shaders by name.
    static IntShader* CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                             bool useDependencyList, ShaderErrors& errors, Shader* shader,
                                             ShaderLookupFunction lookup);

    void PostLoad();
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const { return m_MaximumShaderLOD; }

    // The value id of the tag, -1 when none: the active sub-shader's only, or the first that has it.
    int GetTag(int tag, bool activeOnly) const;
    int GetRenderQueue(int subShaderIndex) const;
    int GetRenderQueue() const { return m_RenderQueue; }
    // The shader name stored under exactly that dependency name, or null.
    const OstraStr* GetDependency(const OstraStr& name) const;

    // A new sheet with the default property values.
    ShaderPropertySheet* CreatePropertySheet(MemLabelIdentifier label) const;
    // Builds and caches the device states of every pass for this key.
    void CreateStateBlocksForKey(unsigned key, const ShaderPropertySheet* localProps,
                                 const ShaderPropertySheet* globalProps) const;

    // Appends copies of the fallback shader's sub-shaders (sharing their passes).
    void ResolveFallback(const ParserShader& parsed, Shader* shader, std::vector<PPtr<Shader> >& dependencies,
                         bool useDependencyList, ShaderErrors& errors, ShaderLookupFunction lookup);
    void LinkShader(std::vector<PPtr<Shader> >& dependencies, bool useDependencyList, ShaderErrors& errors,
                    ShaderLookupFunction lookup);
    void RemoveUnsupportedSubShaders();
    void DeleteUnsupportedSubShaders();

    // Takes ownership of the sub-shader.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    int GetSubShaderCount() const { return (int)m_SubShaders.size(); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[index]; }
    const SubShaders& GetRemovedSubShaders() const { return m_RemovedSubShaders; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }
    // The sub-shader serving the path kind, -1 when none.
    int GetPathSubShaderIndex(int pathKind) const { return m_PathSubShaders[pathKind]; }

    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    enum DisableBatching
    {
        kDisableBatchingNever = 0,
        kDisableBatchingAlways = 1,
        kDisableBatchingWhenLODFading = 2
    };
    int GetDisableBatching() const { return m_DisableBatching; }
    bool HasLitPasses() const { return m_HasLitPasses; }

    const dynamic_array<int>& GetPropsAffectingStateBlocks() const { return m_PropsAffectingStateBlocks; }
    dynamic_array<int>& GetPropsAffectingStateBlocks() { return m_PropsAffectingStateBlocks; }
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // Takes over one reference on the sheet; drops the one on the previous sheet.
    void SetDefaultProperties(ShaderPropertySheet* sheet);

    const OstraStr& GetFallbackName() const { return m_FallbackName; }
    void SetFallbackName(const OstraStr& name) { m_FallbackName = name; }
    const OstraStr& GetCustomEditorName() const { return m_CustomEditorName; }
    void SetCustomEditorName(const OstraStr& name) { m_CustomEditorName = name; }
    const Dependencies& GetDependencies() const { return m_Dependencies; }
    Dependencies& GetDependencies() { return m_Dependencies; }

private:
    IntShader(const IntShader&);
    IntShader& operator=(const IntShader&);

    SubShaders m_SubShaders;
    SubShaders m_RemovedSubShaders;
    int m_PathSubShaders[kPathKindCount];
    int m_ActiveSubShader;
    int m_RenderQueue;
    int m_MaximumShaderLOD; // -1: the global maximum
    bool m_IgnoreProjector;
    int m_DisableBatching;
    bool m_HasLitPasses;
    dynamic_array<int> m_PropsAffectingStateBlocks;
    ShaderPropertySheet* m_DefaultProperties;
    const uint32_t m_Serial;
    OstraStr m_FallbackName;
    OstraStr m_CustomEditorName;
    Dependencies m_Dependencies;
};

// The global maximum shader LOD, 2147483647 from start-up on. Whoever changes it runs PostLoad on
// the loaded shaders.
extern int g_GlobalMaximumShaderLOD;

// The names of the shaders whose conversion is under way, innermost last. Lookups of another shader
// by name (fallbacks, use passes) do not follow a name in this list: it has no run-time shader yet.
std::vector<std::string>& ShadersBeingConverted();

// Start-up and clean-up of the shader system's global state; a second start-up does nothing.
void InitZazovoDor();
void CleanupZazovoDor();
bool IsZazovoDorInitialized();
} // namespace ZazovoDor
