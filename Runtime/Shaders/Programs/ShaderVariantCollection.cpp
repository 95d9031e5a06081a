/*
 * Keeps, for each shader, a list of pass type and keyword set pairs, and prepares shader variants
 * ahead of use by applying their passes and drawing a triangle of no area. AddVariant inserts at
 * the sorted place, which the binary searches of the other methods rely on; a change to the list
 * clears m_WarmedUp so that the next warm-up runs again. WarmupShaders walks the listed variants,
 * while WarmupAllShaders walks the loaded shaders themselves. Both work inside a WarmupFrame,
 * share one vertex chunk across their draws and choose variants by setting the keywords of a
 * private pass context.
 */
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/OstraStr.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Serialize/ObjectTransfers.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Base/ShaderPropertySheet.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Passes/Pass.h"
#include "Runtime/Shaders/Programs/Program.h"

IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

namespace
{
bool IsListablePassType(int passType)
{
    return passType >= 0 && passType < ZazovoDor::kPassTypeCount;
}

// The engine's default mesh layout: position, normal, colour, two texture coordinates, tangent.
MeshVertexFormat& DefaultMeshVertexFormat()
{
    // Built once, on the first call. The second number is the byte offset, and the attributes are
    // packed without gaps: the tangent starts at 44 and takes 4 floats, so a vertex ends at 60,
    // the stride used for the warm-up chunk.
    static MeshVertexFormat s_Format = [] {
        VertexChannelsInfo info;
        info.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat32, 3};
        info.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat32, 3};
        info.channels[kShaderChannelColor] = {0, 24, kVertexFormatUNorm8, 4};
        info.channels[kShaderChannelTexCoord0] = {0, 28, kVertexFormatFloat32, 2};
        info.channels[kShaderChannelTexCoord1] = {0, 36, kVertexFormatFloat32, 2};
        info.channels[kShaderChannelTangent] = {0, 44, kVertexFormatFloat32, 4};
        return MeshVertexFormat(0, info, false);
    }();
    return s_Format;
}
const uint32_t kWarmupVertexStride = 60;

// A device frame for the warm-up, unless one is already open; `began` is false when the device
// cannot draw.
class WarmupFrame
{
public:
    // m_Opened is computed from m_Device, so m_Device must stay declared before it. A device must
    // exist; both users test IsGfxDevice first.
    WarmupFrame() : m_Device(GetGfxDevice()), m_Opened(!m_Device.IsInsideFrame())
    {
        if (m_Opened)
            m_Device.BeginFrame();
        began = m_Device.IsValidState();
        if (began)
        {
            m_World = m_Device.GetWorldMatrix();
            m_View = m_Device.GetViewMatrix();
            m_Projection = m_Device.GetProjectionMatrix();
            // Full-screen orthographic projection, near -1, far 100.
            Matrix4x4f identity, ortho;
            identity.SetIdentity();
            ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
            m_Device.SetWorldMatrix(identity);
            m_Device.SetViewMatrix(identity);
            m_Device.SetProjectionMatrix(ortho);
        }
    }
    // The matrices are put back only if they were saved, but a frame opened here is closed even
    // when `began` is false.
    ~WarmupFrame()
    {
        if (began)
        {
            m_Device.SetWorldMatrix(m_World);
            m_Device.SetViewMatrix(m_View);
            m_Device.SetProjectionMatrix(m_Projection);
        }
        if (m_Opened)
            m_Device.EndFrame();
    }
    bool began;

private:
    GfxDevice& m_Device;
    const bool m_Opened;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Three zeroed vertices: the draw covers no pixel. False on the null renderer or without a chunk.
bool PrepareWarmupTriangle(DynamicVBOChunkHandle& chunk)
{
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return false;
    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!vbo.GetChunk(kWarmupVertexStride, 3, 0, kPrimitiveTriangles, &chunk))
        return false;
    if (chunk.vbPtr != nullptr)
        memset(chunk.vbPtr, 0, 3 * kWarmupVertexStride);
    vbo.ReleaseChunk(chunk, 3, 0);
    return true;
}

// Applies the pass with the current context keywords and draws the triangle; true when drawn.
bool ApplyAndDraw(Shader* shader, int subShaderIndex, ZazovoDor::Pass& pass, ShaderPassContext& ctx,
                  const DynamicVBOChunkHandle* chunk)
{
    const ShaderPropertySheet* defaults = shader->GetShader()->GetDefaultProperties();
    const ChannelAssigns* channels = pass.ApplyPass(0, defaults, ctx, shader, subShaderIndex, nullptr, nullptr);
    if (channels == nullptr || chunk == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    MeshVertexFormat& format = DefaultMeshVertexFormat();
    device.GetDynamicVBO().DrawChunk(*chunk, *channels, format.GetAvailableChannels(),
                                     format.GetVertexDeclaration(device, channels->GetSourceMap()));
    return true;
}

// Works on a copy so that changing the keywords during a warm-up does not touch the shared
// context. Without a shared context the copy stays as constructed.
ShaderPassContext& SharedContextCopy(ShaderPassContext& copy)
{
    if (g_SharedPassContext != nullptr)
        copy.CopyFrom(*g_SharedPassContext);
    return copy;
}
} // namespace

// Orders by pass type, then by the keyword words from the highest down, like one large number: a
// set with just bit 0 of word 1 sorts after any set that uses word 0 alone. The binary searches
// depend on this order.
bool ShaderVariantCollection::VariantInfo::operator<(const VariantInfo& o) const
{
    if (passType != o.passType)
        return passType < o.passType;
    for (int w = ShaderKeywordSet::kWords - 1; w >= 0; --w)
        if (keywords.GetWord(w) != o.keywords.GetWord(w))
            return keywords.GetWord(w) < o.keywords.GetWord(w);
    return false;
}

// The template body is visible only here, so the instantiations that serialization needs must be
// made in this source.
template<class TransferFunction>
void ShaderVariantCollection::VariantInfo::Transfer(TransferFunction& transfer)
{
    // Stored as the keyword names joined by spaces; indices are never stored.
    core::string text;
    if (transfer.IsWriting())
    {
        OstraStr names;
        keywords::KeywordSetToString(keywords, names);
        text.assign(names.data(), names.size());
    }
    transfer.Transfer(text, "keywords");
    if (transfer.IsReading())
    {
        // Cleared first, so that keywords held before the read do not mix with the stored ones.
        keywords.Reset();
        keywords::StringToKeywordSet(OstraStr(text.c_str(), text.size()), keywords);
    }
    transfer.Transfer(passType, "passType");
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_WarmedUp(false)
{
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// Refuses null shaders, pass types out of range and duplicates. lower_bound gives the first
// element not less than the new one, which is both the only place a duplicate could be and the
// place to insert. Only a real insertion clears m_WarmedUp.
bool ShaderVariantCollection::AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (!IsListablePassType(passType) || shader == nullptr)
        return false;
    std::vector<VariantInfo>& variants = m_Shaders[PPtr<Shader>(shader)].variants;
    const VariantInfo variant(passType, keywords);
    std::vector<VariantInfo>::iterator at = std::lower_bound(variants.begin(), variants.end(), variant);
    if (at != variants.end() && *at == variant)
        return false;
    variants.insert(at, variant);
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (!IsListablePassType(passType) || shader == nullptr)
        return false;
    // Uses find, not operator[], so that removing from an unlisted shader does not create an entry
    // for it.
    Shaders::iterator entry = m_Shaders.find(PPtr<Shader>(shader));
    if (entry == m_Shaders.end())
        return false;
    std::vector<VariantInfo>& variants = entry->second.variants;
    const VariantInfo variant(passType, keywords);
    std::vector<VariantInfo>::iterator at = std::lower_bound(variants.begin(), variants.end(), variant);
    if (at == variants.end() || !(*at == variant))
        return false;
    variants.erase(at); // the shader's entry stays, even when empty
    m_WarmedUp = false;
    return true;
}

bool ShaderVariantCollection::ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const
{
    if (!IsListablePassType(passType) || shader == nullptr)
        return false;
    Shaders::const_iterator entry = m_Shaders.find(PPtr<Shader>(shader));
    if (entry == m_Shaders.end())
        return false;
    const std::vector<VariantInfo>& variants = entry->second.variants;
    // Valid only while the list is in operator< order.
    return std::binary_search(variants.begin(), variants.end(), VariantInfo(passType, keywords));
}

void ShaderVariantCollection::ClearVariants()
{
    m_Shaders.clear();
    m_WarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (Shaders::const_iterator i = m_Shaders.begin(); i != m_Shaders.end(); ++i)
        count += i->second.variants.size();
    return (int)count;
}

void ShaderVariantCollection::WarmupShaders()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty() || !IsGfxDevice())
        return;
    // Lives until the function returns, so the draws stay inside the frame, and an early return
    // still restores the matrices.
    WarmupFrame frame;
    if (!frame.began)
        return;
    DynamicVBOChunkHandle chunk;
    const bool haveTriangle = PrepareWarmupTriangle(chunk);
    ShaderPassContext ctx;
    SharedContextCopy(ctx);
    const int maximumLOD = ZazovoDor::g_GlobalMaximumShaderLOD;
    for (Shaders::const_iterator entry = m_Shaders.begin(); entry != m_Shaders.end(); ++entry)
    {
        Shader* shader = entry->first;
        if (shader == nullptr || shader->GetShader() == nullptr)
            continue;
        ZazovoDor::IntShader& intShader = *shader->GetShader();
        for (const VariantInfo& variant : entry->second.variants)
        {
            // Variants read by Transfer have not passed AddVariant's range check, so it is
            // repeated here.
            if (!IsListablePassType(variant.passType))
                continue;
            bool found = false;
            for (int s = 0; s < intShader.GetSubShaderCount() && !found; ++s)
            {
                ZazovoDor::SubShader& subShader = intShader.GetSubShader(s);
                if (subShader.GetLOD() > maximumLOD)
                    continue;
                for (int p = 0; p < subShader.GetValidPassCount() && !found; ++p)
                {
                    ZazovoDor::Pass* pass = subShader.GetPass(p);
                    // The listed pass type is compared with the pass's light mode; GetPassType
                    // below is a different property.
                    if (pass == nullptr || pass->GetLightMode() != variant.passType)
                        continue;
                    // Set before the kind of pass is tested, so the first match ends both loops
                    // even if it is not a normal pass and draws nothing. At most one pass is
                    // applied per variant.
                    found = true;
                    if (pass->GetPassType() != ZazovoDor::Pass::kPassNormal)
                        continue;
                    ctx.keywordSet = variant.keywords;
                    ApplyAndDraw(shader, s, *pass, ctx, haveTriangle ? &chunk : nullptr);
                }
            }
        }
    }
}

// Goes through the passes of the loaded shaders with no LOD limit, unlike WarmupShaders. Two lists
// of plain pointers prevent repeated work: passes already visited, and programs whose variants
// were already applied. They serve only for comparison and own nothing.
void WarmupAllShaders()
{
    if (!IsGfxDevice())
        return;
    WarmupFrame frame;
    if (!frame.began)
        return;
    const double start = GetUtilityPlayerServices().GetTimeSinceStartup();
    DynamicVBOChunkHandle chunk;
    const bool haveTriangle = PrepareWarmupTriangle(chunk);
    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(Shader::GetClassIDStatic(), objects);
    int shaders = 0, combinations = 0;
    std::vector<const ZazovoDor::Pass*> visitedPasses;
    std::vector<const ZazovoDor::Program*> warmedPrograms;
    for (Object* object : objects)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->GetShader() == nullptr)
            continue;
        ++shaders;
        ShaderPassContext ctx;
        SharedContextCopy(ctx);
        ZazovoDor::IntShader& intShader = *shader->GetShader();
        for (int s = 0; s < intShader.GetSubShaderCount(); ++s)
        {
            ZazovoDor::SubShader& subShader = intShader.GetSubShader(s);
            for (int p = 0; p < subShader.GetValidPassCount(); ++p)
            {
                ZazovoDor::Pass* pass = subShader.GetPass(p);
                // A pass shared by several sub-shaders is visited once.
                if (pass == nullptr || std::find(visitedPasses.begin(), visitedPasses.end(), pass) != visitedPasses.end())
                    continue;
                visitedPasses.push_back(pass);
                if (pass->GetPassType() != ZazovoDor::Pass::kPassNormal)
                    continue;
                const ZazovoDor::Program* vertex = pass->GetState().GetProgram(kShaderVertex);
                const ZazovoDor::Program* fragment = pass->GetState().GetProgram(kShaderFragment);
                if (vertex == nullptr && fragment == nullptr)
                {
                    // A pass with neither program has no variants to choose from; it counts as one
                    // combination without being applied.
                    ++combinations;
                    continue;
                }
                const ZazovoDor::Program* program = fragment;
                // The stage with more variants supplies the keyword sets, and a tie goes to the
                // fragment stage: 6 vertex and 4 fragment variants use the vertex list, 4 and 4
                // the fragment list.
                if (vertex != nullptr && (fragment == nullptr || vertex->GetSubProgramCount() > fragment->GetSubProgramCount()))
                    program = vertex;
                if (std::find(warmedPrograms.begin(), warmedPrograms.end(), program) != warmedPrograms.end())
                    continue;
                warmedPrograms.push_back(program);
                const dynamic_array<ShaderKeywordSet>& variants = program->GetVariantKeywords();
                // Applying may remove variants of the program: walk a copy.
                const std::vector<ShaderKeywordSet> sets(variants.begin(), variants.end());
                for (const ShaderKeywordSet& keywords : sets)
                {
                    ctx.keywordSet = keywords;
                    if (ApplyAndDraw(shader, s, *pass, ctx, haveTriangle ? &chunk : nullptr))
                        ++combinations;
                }
            }
        }
    }
    printf_console("Shader warmup: %i shaders %i combinations %.3fs\n", shaders, combinations,
                   GetUtilityPlayerServices().GetTimeSinceStartup() - start);
}

// Trims spaces and tabs around each name and skips blank ones: for "  FOO\t", first is 2 and last
// is 4, so 3 characters are kept. An index outside the keyword range is left out without an error.
ShaderKeywordSet ScriptKeywordsToKeywordSet(const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
    {
        const size_t first = name.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const size_t last = name.find_last_not_of(" \t");
        const int index = keywords::Create(name.substr(first, last - first + 1).c_str());
        if (index >= 0 && index < kMaxShaderKeywords)
            set.Enable(index);
    }
    return set;
}

// Readies the object in a fixed order: produce, Reset, hide flags, then AwakeFromLoad. Returns
// null if no object could be produced.
ShaderVariantCollection* CreateShaderVariantCollection()
{
    Object* object = Object::Produce(ShaderVariantCollection::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(object);
    if (collection == nullptr)
        return nullptr;
    collection->Reset();
    collection->SetHideFlags(61);
    const AwakeFromLoadMode kAwakeFromCode = 4;
    collection->AwakeFromLoad(kAwakeFromCode);
    return collection;
}

// Ties RegisterClass to the class ID and leaves the other three callbacks empty.
void RegisterClass_ShaderVariantCollection()
{
    RegisterInitializeClassCallback(ShaderVariantCollection::GetClassIDStatic(), &ShaderVariantCollection::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
