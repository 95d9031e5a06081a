#pragma once
// The shader asset: its source text (the text asset's script), the decompressed block of compiled
// sub-programs that the source refers to by index, and the shaders it depends on. Loading parses the
// source into the run-time form (ZazovoDor::IntShader); a shader that cannot run on this device points
// at the shared parsed form of the built-in error shader instead ("defaulted", IsSupported false).
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"
#include "Runtime/ObjectModel/Objects/ObjectDefines.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

namespace ZazovoDor
{
class IntShader;
class Pass;
}
class ShaderPropertySheet;

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, kClassID_Shader, false, false)

public:
    typedef std::vector<PPtr<Shader> > Dependencies;

    Shader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Shader() override;

    // Lifetime and loading.
    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void ThreadedCleanup();
    // Parses again when the source changed or the shader was loaded and not yet parsed.
    void ParseAndPostLoad();
    void Parse();
    void PostLoad();
    // Replaces the source and parses it; true when the shader now has its own parsed form.
    bool SetScript(const core::string& source, bool asGiven) override;
    using TextAsset::SetScript;

    // Built-in shaders (from the built-in resources file).
    static Shader* GetDefault();
    static Shader* GetDefaultOrNull();
    static Shader* GetScreenClearShader();
    static ZazovoDor::IntShader* GetDefaultZazovoDorShader();
    static void LoadDefaultShaders();
    static void DeleteDefaultZazovoDorShader();
    static void CleanupShaders();

    // Queries on the parsed form.
    ZazovoDor::IntShader* GetShader() const { return m_Shader; }
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    ShaderPropertySheet* CreatePropertySheet(MemLabelIdentifier label) const;
    int GetMaximumShaderLOD() const;
    void SetMaximumShaderLOD(int lod);
    static int GetGlobalMaximumShaderLOD();
    static void SetGlobalMaximumShaderLOD(int lod);
    ZazovoDor::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    ZazovoDor::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    Shader* GetDependency(const core::string& name);

    // Sub-program `index` of the decompressed blob; false (data null, size 0) when the blob is empty,
    // the index is out of range or the entry does not lie inside the blob.
    bool GetBlobData(unsigned index, const uint8_t*& data, unsigned& size) const;
    const dynamic_array<uint8_t>& GetDecompressedBlob() const { return m_DecompressedBlob; }

    // The parsed name; the base's m_Name is not consulted.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    const core::string& GetShaderName() const { return m_ShaderName; }
    core::string GetScriptClassName() const override { return m_ShaderName; }

    const Dependencies& GetDependencies() const { return m_Dependencies; }
    Dependencies& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool NeedsParsing() const { return m_NeedsParsing; }

    // Error bookkeeping: the sub-program selection queues shaders, the player loop repairs them.
    static void MarkShaderHasErrors(Shader* shader);
    static void MarkShaderStateNotSupported(Shader* shader);
    static void HandleShadersWithErrors();
    static void InvalidateStateHashesOnMaterialsWithShader(Shader* shader);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ClearShadowCasterPass();
    void FindShadowCasterPass();
    void DeleteOwnParsedForm();
    static void ResetMaterialsCachedData(Shader* shader);

    ZazovoDor::IntShader* m_Shader;
    ZazovoDor::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
    core::string m_ShaderName;
    dynamic_array<uint8_t> m_DecompressedBlob;
    Dependencies m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
};

// True when the active sub-shader's "DisableBatching" tag is "true", or "LodFading" with a fade.
bool ShaderDisablesBatching(const Shader* shader, float lodFade);

void RegisterClass_Shader();
