/*
 * Takes a shader from its loaded text to a parsed form, and to a shared default form when that
 * fails. Transfer reads the program blob and the dependencies, AwakeFromLoadThreaded marks the
 * shader unparsed, and AwakeFromLoad runs Parse and PostLoad. m_Shader is null, the shader's own
 * form or the shared one, and comparing it with s_DefaultZazovoDorShader tells whether it may be
 * deleted. The shadow-caster pass points into the parsed form, so the two must change together.
 * Shaders reported as bad are queued, and HandleShadersWithErrors moves them to the default form.
 */
#include "Runtime/Shaders/Assets/Shader.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/Compression/Compression.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Conversion/ShaderConversion.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

IMPLEMENT_OBJECT_SERIALIZE(Shader)

namespace
{
const char* const kErrorShaderName = "Internal-ErrorShader.shader";
const char* const kClearShaderName = "Internal-Clear.shader";

// This and s_ScreenClearShader are plain pointers filled on first use. ThreadedCleanup resets them
// when their shader goes, so the next request fetches it anew.
Shader* s_DefaultShader = nullptr;
// The default shader's parsed form, lent to shaders that have no usable one of their own. It can
// outlive that shader, is null until GetDefault has found it, and is freed in
// DeleteDefaultZazovoDorShader.
ZazovoDor::IntShader* s_DefaultZazovoDorShader = nullptr;
Shader* s_ScreenClearShader = nullptr;
// Filled while rendering, drained once a frame; the module's clean-up gives their storage back.
dynamic_array<PPtr<Shader> > s_ShadersWithErrors(kMemShader);
dynamic_array<PPtr<Shader> > s_ShadersWithUnsupportedState(kMemShader);

dynamic_array<PPtr<Shader> >& ShadersWithErrors()
{
    return s_ShadersWithErrors;
}

dynamic_array<PPtr<Shader> >& ShadersWithUnsupportedState()
{
    return s_ShadersWithUnsupportedState;
}

// Fills the blob from its stored LZ4 block. Anything but exactly `decompressedSize` bytes leaves it
// empty: the parser must never read a partly filled or uninitialised blob.
void DecompressBlob(const dynamic_array<uint8_t>& compressed, uint32_t decompressedSize, dynamic_array<uint8_t>& blob)
{
    // Shaders written by Transfer carry no programs, so their zero size and empty array end here.
    if (compressed.empty() || decompressedSize == 0)
        return;
    // One LZ4 block never expands more than 255 to 1: a larger claim is damage, not a reason to
    // reserve gigabytes.
    if ((uint64_t)decompressedSize > (uint64_t)compressed.size() * 255u + 16u)
    {
        // For 100 compressed bytes the limit is 100 * 255 + 16 = 25516, so a claim of 25517 is
        // dropped before anything is allocated.
        blob.clear();
        return;
    }
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemShader);
    bool complete = false;
    if (decompressor != nullptr)
    {
        blob.resize_uninitialized(decompressedSize);
        uint32_t sourceSize = (uint32_t)compressed.size();
        // Goes in as the room available and is compared afterwards, so a block that decodes
        // without error but comes out short still counts as a failure.
        uint32_t produced = decompressedSize;
        complete = decompressor->DecompressMemory(compressed.data(), sourceSize, blob.data(), produced) &&
                   produced == decompressedSize;
        delete decompressor;
    }
    if (!complete)
        blob.clear();
}
void InitializeShaderModule(void*)
{
    // Asset bundles check the shaders they store against this layout version.
    SetAssetBundleCompatibility(kClassID_Shader, 1, 1);
}

void CleanupShaderModule(void*)
{
    s_ShadersWithErrors.clear();
    s_ShadersWithUnsupportedState.clear();
}

RegisterRuntimeInitializeAndCleanup gShaderModuleRegistration(&InitializeShaderModule, &CleanupShaderModule);

// Use passes and fallbacks of a shader being converted find their shaders through the mapper (or the
// baked dependency list).
ZazovoDor::IntShader* LookUpShaderForConversion(const std::string& name, std::vector<PPtr<Shader> >& dependencies,
                                                bool useDependencyList, bool& found)
{
    Shader* shader = FindZazovoDorShader(core::string(name.c_str()), dependencies, useDependencyList);
    // Kept apart from the result because a shader can exist without a parsed form, for instance
    // while its own conversion is still running. The caller then gets found as true with a null
    // pointer.
    found = shader != nullptr;
    return shader != nullptr ? shader->GetShader() : nullptr;
}
} // namespace

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_Shader(s_DefaultZazovoDorShader), m_ShadowCasterPass(nullptr), m_ShadowCasterPassIndex(0),
      m_DecompressedBlob(kMemShader), m_ShaderIsBaked(false), m_NeedsParsing(false)
{
    // Shaders created before the default form exists each come through here, so InitZazovoDor has
    // to bear repeated calls.
    if (s_DefaultZazovoDorShader == nullptr)
        ZazovoDor::InitZazovoDor();
    // A shader created on another thread skips this step and is finished by AwakeFromLoad.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    ThreadedCleanup();
}

void Shader::ThreadedCleanup()
{
    if (s_DefaultShader == this)
        s_DefaultShader = nullptr;
    if (s_ScreenClearShader == this)
        s_ScreenClearShader = nullptr;
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // The constructor's placeholder marks a shader that has not been parsed. The test also holds
    // before the default form exists, since both sides are null then. The shared form is only let
    // go, not deleted.
    if (m_Shader == s_DefaultZazovoDorShader)
    {
        m_Shader = nullptr;
        ClearShadowCasterPass();
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ParseAndPostLoad();
}

void Shader::ParseAndPostLoad()
{
    // Repeated calls cost nothing once a form is in place. A null form is parsed even without the
    // flag, which brings back shaders that DeleteDefaultZazovoDorShader has detached.
    if (!m_NeedsParsing && m_Shader != nullptr)
        return;
    Parse();
    PostLoad();
}

// Leaves m_Shader null in every case, so a caller that wants the default form assigns it
// afterwards. The shadow-caster pass is not touched and must be cleared by the caller, as it may
// point into the freed form.
void Shader::DeleteOwnParsedForm()
{
    if (m_Shader != nullptr && m_Shader != s_DefaultZazovoDorShader)
        OSTRA_DELETE(m_Shader, kMemShader);
    m_Shader = nullptr;
}

void Shader::Parse()
{
    // Cleared before the conversion, which may come back to this shader through a fallback or used
    // pass and must not find it still waiting to be parsed.
    m_NeedsParsing = false;
    if (m_Shader != s_DefaultZazovoDorShader)
        DeleteOwnParsedForm();

    ShaderErrors errors;
    const GfxDeviceRenderer renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    const core::string& source = GetScript();
    // During the conversion a lookup that leads back here gets no parsed form, not the shared one.
    m_Shader = nullptr;
    // Passes build their device states while they convert: without a device nothing can run.
    if (IsGfxDevice())
        m_Shader = ZazovoDor::ParseAndConvertShader(source.c_str(), source.size(), renderer, m_Dependencies, m_ShaderIsBaked,
                                                    errors, this, false, &LookUpShaderForConversion);
    // The programs now live in the parsed form; the blob is never read again.
    m_DecompressedBlob.clear();
    ClearShadowCasterPass();
    // Read straight after the conversion. Shaders parsed on the way have put the name back through
    // EnsureParsed, so it is this shader's own.
    m_ShaderName = ZazovoDor::LastParsedShaderName();

    if (m_Shader == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        // The shared form may itself be null when the default shader is not loaded yet; PostLoad
        // copes with that.
        m_Shader = s_DefaultZazovoDorShader;
    }
    else if (m_Shader->GetSubShaderCount() == 0)
    {
        printf_console("ERROR: Shader ");
        printf_console("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        // snprintf cuts the text to fit and ends it with a null. The fixed part takes 32
        // characters, so names up to 222 bytes appear whole.
        char message[255];
        snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        DeleteOwnParsedForm();
        m_Shader = s_DefaultZazovoDorShader;
    }
}

void Shader::PostLoad()
{
    if (m_Shader == nullptr)
    {
        ClearShadowCasterPass();
        return;
    }
    m_Shader->PostLoad();
    FindShadowCasterPass();
}

// Keeps the first matching pass over the sub-shaders in order. If sub-shader 0 has none and pass 2
// of sub-shader 1 matches, the stored index is 2; which sub-shader it came from is not recorded.
void Shader::FindShadowCasterPass()
{
    ClearShadowCasterPass();
    if (m_Shader == nullptr)
        return;
    for (int s = 0; s < m_Shader->GetSubShaderCount(); ++s)
    {
        const ZazovoDor::SubShader& subShader = m_Shader->GetSubShader(s);
        for (int p = 0; p < subShader.GetValidPassCount(); ++p)
        {
            ZazovoDor::Pass* pass = subShader.GetPass(p);
            const int value = pass->GetTag(shadertag::kLightMode);
            // A negative value means there is no tag value to look up. Case is ignored, so
            // "ShadowCaster" matches too.
            if (value >= 0 && StrICmp(shadertag::GetShaderTagName(value), "SHADOWCASTER") == 0)
            {
                m_ShadowCasterPass = pass;
                m_ShadowCasterPassIndex = p;
                return;
            }
        }
    }
}

bool Shader::SetScript(const core::string& source, bool)
{
    // Comes before the parse, which frees the form that cached material records were made from.
    ResetMaterialsCachedData(nullptr);
    SetScriptDontDirty(source);
    m_NeedsParsing = true;
    ClearShadowCasterPass();
    ParseAndPostLoad();
    // False means that the new source ended on the shared default form.
    return m_Shader != s_DefaultZazovoDorShader;
}

void Shader::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    // When the default shader itself is destroyed, its form stays alive for the shaders that
    // borrow it.
    if (m_Shader != s_DefaultZazovoDorShader)
        DeleteOwnParsedForm();
    ClearShadowCasterPass();
    ResetMaterialsCachedData(this);
}

void Shader::ResetMaterialsCachedData(Shader* shader)
{
    // Records made from the old parsed form are rebuilt from private copies.
    Material::ResetAllCachedMaterialData(shader);
}

void Shader::ClearShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

bool Shader::IsSupported() const
{
    // Tells only whether the shader runs on the shared form: one that is still unparsed, with a
    // null form, counts as supported once the default form exists.
    return m_Shader != s_DefaultZazovoDorShader;
}

// The blob starts with a 32-bit count, followed by one pair per entry: offset from the start of
// the blob, then size. With a count of 2 the table ends at byte 20 and entry 1 is read at byte 12.
// The pointer returned leads into the blob, so it is good only until Parse clears that. On failure
// it is null and the size is 0.
bool Shader::GetBlobData(unsigned index, const uint8_t*& data, unsigned& size) const
{
    data = nullptr;
    size = 0;
    const size_t blobSize = m_DecompressedBlob.size();
    if (blobSize < sizeof(uint32_t))
        return false;
    uint32_t count;
    // memcpy is used because the bytes need not be aligned for a 32-bit read.
    memcpy(&count, m_DecompressedBlob.data(), sizeof(count));
    if (index >= count)
        return false;
    // The table itself must fit before any entry is trusted (64-bit arithmetic: no wrap-around).
    if (4ull + 8ull * count > blobSize)
        return false;
    uint32_t entry[2];
    memcpy(entry, m_DecompressedBlob.data() + 4 + 8ull * index, sizeof(entry));
    // Added in 64 bits: offset 4294967295 with size 2 would wrap to 1 in 32 bits and pass. An
    // entry may end exactly at the end of the blob.
    if ((uint64_t)entry[0] + entry[1] > blobSize)
        return false;
    data = m_DecompressedBlob.data() + entry[0];
    size = entry[1];
    return true;
}

// Returns null until the builtin resources are ready, and tries again on the next call. Finding
// the shader also sets the shared form that failed shaders fall back to.
Shader* Shader::GetDefault()
{
    if (s_DefaultShader == nullptr && BuiltinResourceManager::AreResourcesInitialized())
    {
        s_DefaultShader = GetBuiltinResourceManager().GetResource<Shader>(kErrorShaderName);
        if (s_DefaultShader != nullptr)
            s_DefaultZazovoDorShader = s_DefaultShader->m_Shader;
    }
    return s_DefaultShader;
}

Shader* Shader::GetDefaultOrNull()
{
    // Never starts a load, unlike GetDefault.
    return s_DefaultShader;
}

Shader* Shader::GetScreenClearShader()
{
    if (s_ScreenClearShader == nullptr && BuiltinResourceManager::AreResourcesInitialized())
        s_ScreenClearShader = GetBuiltinResourceManager().GetResource<Shader>(kClearShaderName);
    return s_ScreenClearShader;
}

ZazovoDor::IntShader* Shader::GetDefaultZazovoDorShader()
{
    return s_DefaultZazovoDorShader;
}

void Shader::LoadDefaultShaders()
{
    GetDefault();
}

void Shader::MarkShaderHasErrors(Shader* shader)
{
    // Held as a reference, so a shader destroyed before the queue is drained is skipped there.
    // Marking one twice does no harm: the second entry finds it already on the default form.
    ShadersWithErrors().push_back(PPtr<Shader>(shader));
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    ShadersWithUnsupportedState().push_back(PPtr<Shader>(shader));
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Shader != nullptr ? m_Shader->GetActiveSubShaderIndex() : 0;
}

ShaderPropertySheet* Shader::CreatePropertySheet(MemLabelIdentifier label) const
{
    return m_Shader != nullptr ? m_Shader->CreatePropertySheet(label) : nullptr;
}

int Shader::GetMaximumShaderLOD() const
{
    return m_Shader != nullptr ? m_Shader->GetMaximumShaderLOD() : -1;
}

void Shader::SetMaximumShaderLOD(int lod)
{
    // An unchanged limit is not passed on.
    if (m_Shader != nullptr && lod != m_Shader->GetMaximumShaderLOD())
        m_Shader->SetMaximumShaderLOD(lod);
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return ZazovoDor::g_GlobalMaximumShaderLOD;
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (lod == ZazovoDor::g_GlobalMaximumShaderLOD)
        return;
    // Set before the loop, so that the sub-shaders chosen there follow the new limit.
    ZazovoDor::g_GlobalMaximumShaderLOD = lod;
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Shader, shaders);
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        // Only the sub-shader choice changes; the shadow-caster pass is not searched again.
        ZazovoDor::IntShader* parsed = static_cast<Shader*>(shaders[i])->m_Shader;
        if (parsed != nullptr)
            parsed->PostLoad();
    }
}

ZazovoDor::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_Shader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_Shader->GetSubShaderCount())
        return nullptr;
    const ZazovoDor::SubShader& subShader = m_Shader->GetSubShader(subShaderIndex);
    if (!subShader.GetCastsShadows())
        return nullptr;
    const int own = subShader.GetShadowCasterPassIndex();
    // The sub-shader's own caster is preferred when its index lies within the valid passes.
    if (own >= 0 && own < subShader.GetValidPassCount())
    {
        passIndex = own;
        return subShader.GetPass(own);
    }
    // Falls back to the first caster of the whole shader. Its index counts within the sub-shader
    // it was found in, which need not be subShaderIndex; without any caster this gives null and 0.
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_Shader == nullptr)
        return -1;
    for (int i = 0; i < m_Shader->GetSubShaderCount(); ++i)
    {
        const ZazovoDor::ShaderTagMap& tags = m_Shader->GetSubShader(i).GetTags();
        ZazovoDor::ShaderTagMap::const_iterator found = tags.find(tagID);
        if (found != tags.end() && found->second == valueID)
            return i;
    }
    return -1;
}

bool ShaderDisablesBatching(const Shader* shader, float lodFade)
{
    if (shader == nullptr || shader->GetShader() == nullptr)
        return false;
    switch (shader->GetShader()->GetDisableBatching())
    {
    case ZazovoDor::IntShader::kDisableBatchingAlways:
        return true;
    case ZazovoDor::IntShader::kDisableBatchingWhenLODFading:
        // In this mode a fade of 0.5 turns batching off and exactly 0 leaves it on.
        return lodFade != 0.0f;
    default:
        return false;
    }
}

Shader* Shader::GetDependency(const core::string& name)
{
    if (m_Shader == nullptr)
        return nullptr;
    // The parsed form turns the dependency's name into a shader name, which is then resolved as
    // during a parse. For a shader that is not baked this may add to m_Dependencies.
    const OstraStr* shaderName = m_Shader->GetDependency(OstraStr(name.c_str()));
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    return FindZazovoDorShader(core::string(shaderName->c_str()), m_Dependencies, m_ShaderIsBaked);
}

void Shader::DeleteDefaultZazovoDorShader()
{
    if (s_DefaultZazovoDorShader == nullptr)
        return;
    ZazovoDor::IntShader* parsed = s_DefaultZazovoDorShader;
    s_DefaultZazovoDorShader = nullptr;
    // Shaders still on the shared form would point at freed memory: they go unparsed instead.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID_Shader, shaders);
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        Shader* shader = static_cast<Shader*>(shaders[i]);
        if (shader->m_Shader == parsed)
        {
            shader->m_Shader = nullptr;
            shader->ClearShadowCasterPass();
        }
    }
    // Freed last, once no shader points at it, the default shader included.
    OSTRA_DELETE(parsed, kMemShader);
}

void Shader::CleanupShaders()
{
    // The shared form goes first, while the shader system it belongs to still stands.
    DeleteDefaultZazovoDorShader();
    ZazovoDor::CleanupZazovoDor();
    // The conversion's stack of shader names keeps its storage between parses; it goes with the
    // shader system, before the engine counts what is left.
    std::vector<std::string>().swap(ZazovoDor::ShadersBeingConverted());
}

void Shader::HandleShadersWithErrors()
{
    // On a frame with nothing queued this also spares the materials the reset at the end.
    if (ShadersWithErrors().empty() && ShadersWithUnsupportedState().empty())
        return;
    dynamic_array<PPtr<Shader> >& unsupported = ShadersWithUnsupportedState();
    for (size_t i = 0; i < unsupported.size(); ++i)
    {
        Shader* shader = unsupported[i];
        if (shader == nullptr || shader->m_Shader == s_DefaultZazovoDorShader || shader->m_Shader == nullptr)
            continue;
        shader->m_Shader->RemoveUnsupportedSubShaders();
        // The pass found earlier may have belonged to a sub-shader that was just removed.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        // Queued before the second loop starts, so a shader left with no sub-shaders gets the
        // default form in this same call.
        if (shader->m_Shader->GetSubShaderCount() == 0)
            ShadersWithErrors().push_back(unsupported[i]);
    }
    unsupported.clear();

    dynamic_array<PPtr<Shader> >& errors = ShadersWithErrors();
    for (size_t i = 0; i < errors.size(); ++i)
    {
        Shader* shader = errors[i];
        if (shader == nullptr || shader->m_Shader == s_DefaultZazovoDorShader)
            continue;
        // A null form is accepted here; such a shader simply gets the default one.
        shader->DeleteOwnParsedForm();
        shader->m_Shader = s_DefaultZazovoDorShader;
        shader->ClearShadowCasterPass();
    }
    errors.clear();
    // Done once for the whole batch, after the forms have been replaced.
    ResetMaterialsCachedData(nullptr);
}

void Shader::InvalidateStateHashesOnMaterialsWithShader(Shader* shader)
{
    Material::InvalidateHashesOfMaterialsWithShader(shader);
}

// Both branches transfer the same fields in the same order, so a change to one must be made in the
// other. Dependencies go through in both directions.
template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsReading())
    {
        uint32_t decompressedSize = 0;
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(compressed, "m_SubProgramBlob");
        transfer.Align();
        DecompressBlob(compressed, decompressedSize, m_DecompressedBlob);
    }
    else
    {
        // The compiled programs are never written back: a written shader is a baked one without them.
        uint32_t decompressedSize = 0;
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(compressed, "m_SubProgramBlob");
        transfer.Align();
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if (transfer.IsReading())
    {
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    }
    else
    {
        // A local is used so that writing does not change this shader's own flag. Once read back
        // as baked, the shader resolves names only among its stored dependencies.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
    }
    transfer.Align();
}

void RegisterClass_Shader()
{
    RegisterInitializeClassCallback(Shader::GetClassIDStatic(), &Shader::RegisterClass, nullptr, nullptr, nullptr);
}
