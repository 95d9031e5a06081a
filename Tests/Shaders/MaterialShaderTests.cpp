// Materials on parsed shaders: properties built from the shader's defaults and the saved values,
// a change of shader, the hashes that key prepared render states, and pass set-up against a
// render node's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "MaterialTestSupport.h"
#include "Runtime/Shaders/Model/IntShader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture2D.h"
#include "ShaderTestSupport.h"

namespace material_shader_test
{
using material_test::N;

// Blending follows "_SrcBlend"; "_Glossiness" and "_Color" feed nothing a state reads.
const char* const kLitShader =
    "Shader \"Test/MatLit\" {\n"
    "Properties {\n"
    "  _Color (\"Color\", Color) = (1, 0.5, 0.25, 1)\n"
    "  _Glossiness (\"Gloss\", Float) = 0.5\n"
    "  _SrcBlend (\"Src\", Float) = 1\n"
    "  _MainTex (\"Tex\", 2D) = \"white\" {}\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"RenderType\"=\"Opaque\" \"Queue\"=\"Geometry+1\" }\n"
    "  Pass {\n"
    "    Blend [_SrcBlend] Zero\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

// Shares "_Color" with the lit shader and adds "_Cutoff".
const char* const kOtherShader =
    "Shader \"Test/MatOther\" {\n"
    "Properties {\n"
    "  _Color (\"Color\", Color) = (0, 0, 1, 1)\n"
    "  _Cutoff (\"Cut\", Float) = 0.25\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\"=\"Transparent\" }\n"
    "  Pass {\n"
    "    Program \"vp\" { SubProgram { \"v\" } }\n"
    "    Program \"fp\" { SubProgram { \"f\" } }\n"
    "  }\n"
    "}\n"
    "}\n";

// The base fixture destroys the objects that NewShader and MaterialOn hand out, so tests need not
// delete them. A record reference that a test acquires is its own to release.
class MaterialShaderTest : public material_test::MaterialFixture
{
protected:
    void SetUp() override
    {
        // The texture classes register before the base SetUp because that call goes on to
        // initialize the registered classes; registered later, they would miss that step.
        RegisterClass_Texture();
        RegisterClass_Texture2D();
        MaterialFixture::SetUp();
        gfxtest::EnsurePropertyNames();
        // TearDown leaves the shared pass context in place, so the null check lets later tests of
        // the same process reuse it.
        if (g_SharedPassContext == nullptr)
            ShaderPassContextInitialize();
        m_Device = new conversiontest::CompilingDevice();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The base TearDown destroys the live objects while the device is still set, so whatever
        // they release through it still finds it. Unsetting or deleting the device first would
        // leave them without one.
        MaterialFixture::TearDown();
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    // A shader that turns out unsupported is reported with its source text, but the test goes on
    // and the shader is still returned.
    Shader* NewShader(const char* text)
    {
        Shader* shader = New<Shader>();
        shader->SetScript(core::string(text));
        EXPECT_TRUE(shader->IsSupported()) << text;
        return shader;
    }
    // NewMaterial has already reset and awoken the material, so SetShader acts here on a live
    // material, not as part of a load.
    Material* MaterialOn(Shader* shader)
    {
        Material* m = NewMaterial();
        m->SetShader(shader);
        return m;
    }
    // Reads the record it is given, not the material's current one, so a test can look into a
    // record it holds. A name missing from the sheet gives -1, which no caller here expects.
    static float RuntimeFloat(const SharedMaterialData& data, const char* name)
    {
        const int offset = data.properties.FindPropertyOffset(N(name), ShaderPropertySheet::kShaderPropFloat);
        return offset < 0 ? -1.0f : data.properties.GetFloat(offset);
    }

    // Owned by the fixture: created in SetUp, deleted in TearDown after the global device has been
    // unset.
    conversiontest::CompilingDevice* m_Device = nullptr;
};

TEST_F(MaterialShaderTest, PropertiesStartFromTheShaderAndSavedValuesWin)
{
    Shader* shader = NewShader(kLitShader);
    Material* m = New<Material>();
    m->SetShader(shader);
    // Before awakening, as a loaded material: a saved value for a declared name and one for a
    // name the shader does not declare.
    m->GetSavedProperties().m_Floats[N("_Glossiness")] = 0.9f;
    m->GetSavedProperties().m_Floats[N("_MatNotDeclared")] = 4.0f;
    // The two floats went straight into the saved sheet, past the setters, so 0.9 has to reach the
    // getters below through a build from that sheet.
    m->AwakeFromLoad(0);

    // The saved 0.9 beats the shader's default of 0.5. "_SrcBlend" and "_Color" were given no
    // value here, so they come out at their defaults.
    EXPECT_FLOAT_EQ(0.9f, m->GetFloat(N("_Glossiness")));
    EXPECT_FLOAT_EQ(1.0f, m->GetFloat(N("_SrcBlend")));
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), m->GetColor(N("_Color")));
    // A saved value does not make a property: the name has 4 in the saved sheet, yet the material
    // reports that it lacks it.
    EXPECT_FALSE(m->HasProperty(N("_MatNotDeclared")));
    // The saved sheet lists every property of its shader and keeps the undeclared value.
    const OstraPropertySheet& saved = m->GetSavedProperties();
    EXPECT_EQ(1u, saved.m_Colors.count(N("_Color")));
    EXPECT_EQ(1u, saved.m_Floats.count(N("_SrcBlend")));
    EXPECT_EQ(1u, saved.m_TexEnvs.count(N("_MainTex")));
    EXPECT_EQ(4.0f, saved.m_Floats.at(N("_MatNotDeclared")));
    EXPECT_EQ(m->GetInstanceID(), m->GetSharedMaterialData()->materialInstanceID);
    EXPECT_EQ(shader, m->GetSharedMaterialData()->shader);
}

TEST_F(MaterialShaderTest, DeclaredFloatsReachBothSheetsUndeclaredOnesOnlyTheRuntimeOne)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    m->SetFloat(N("_Glossiness"), 0.75f);
    m->SetFloat(N("_MatRuntimeOnly"), 3.0f);
    // The shader declares "_Glossiness", so SetFloat also stored 0.75 for later builds; the
    // undeclared name got its 3 in the runtime sheet alone.
    EXPECT_EQ(0.75f, m->GetSavedProperties().m_Floats.at(N("_Glossiness")));
    EXPECT_EQ(0u, m->GetSavedProperties().m_Floats.count(N("_MatRuntimeOnly")));
    EXPECT_EQ(3.0f, m->GetFloat(N("_MatRuntimeOnly")));

    // The rebuild starts again from the shader and the saved sheet. 0.75 was saved and returns,
    // while the undeclared 3 is lost and its getter falls back to 0.
    m->BuildProperties();
    EXPECT_EQ(0.75f, m->GetFloat(N("_Glossiness")));
    EXPECT_EQ(0.0f, m->GetFloat(N("_MatRuntimeOnly")));
}

TEST_F(MaterialShaderTest, ChangingTheShaderKeepsSavedValuesResetsTheQueueAndDropsRenderType)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    // With no custom queue set, the shader's tag decides: "Geometry+1" is 2000 + 1.
    EXPECT_EQ(2001, m->GetActualRenderQueue());
    EXPECT_EQ("Opaque", m->GetTag("RenderType", false, ""));
    m->SetColor(N("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    m->SetCustomRenderQueue(3000);
    m->SetOverrideTag("RenderType", "Transparent");
    m->SetOverrideTag("MatKeptTag", "Kept");
    EXPECT_EQ(3000, m->GetActualRenderQueue());
    EXPECT_EQ("Transparent", m->GetTag("RenderType", false, ""));

    m->SetShader(NewShader(kOtherShader));
    // This check is needed beside the next one: the custom queue was 3000 and the new shader's own
    // queue is 3000 too, so the actual queue alone could not tell a reset from a kept override.
    EXPECT_EQ(-1, m->GetCustomRenderQueue());
    EXPECT_EQ(3000, m->GetActualRenderQueue()); // the new shader's "Transparent"
    EXPECT_EQ(-1, m->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
    EXPECT_EQ("Kept", m->GetTag("MatKeptTag", false, ""));
    // Both shaders declare "_Color", so the saved colour wins over the new default (0, 0, 1, 1).
    // "_Cutoff" had no saved value and starts at 0.25.
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), m->GetColor(N("_Color")));
    EXPECT_FLOAT_EQ(0.25f, m->GetFloat(N("_Cutoff")));
    // The old shader's values stay saved for a change back.
    EXPECT_EQ(1u, m->GetSavedProperties().m_Floats.count(N("_SrcBlend")));
    EXPECT_EQ(1u, m->GetSavedProperties().m_Floats.count(N("_Cutoff")));
}

TEST_F(MaterialShaderTest, OnlyPropertiesAStateReadsMarkTheHashes)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    m->UpdateHashesIfNeeded();
    ASSERT_FALSE(m->GetSharedMaterialData()->hashesDirty);
    // Taken while the hashes are clean and "_SrcBlend" is still 1, as the reference for both
    // comparisons after the loop.
    const uint32_t key = m->GetSharedMaterialData()->stateKeyHash;

    struct Case
    {
        const char* name;
        float value;
        bool marks;
    };
    // "_SrcBlend" comes last because it is the one that changes the key. "_Color" is a declared
    // colour written through the float setter, and that must not mark the hashes either.
    const Case cases[] = {{"_Glossiness", 0.25f, false}, {"_Color", 0.0f, false}, {"_MatUnknown", 1.0f, false},
                          {"_SrcBlend", 5.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m->SetFloat(N(c.name), c.value);
        EXPECT_EQ(c.marks, (bool)m->GetSharedMaterialData()->hashesDirty);
        // Cleans the flag, so a mark seen in the next round can come from that round's write
        // alone.
        m->UpdateHashesIfNeeded();
    }
    // The blend factor is part of the key.
    EXPECT_NE(key, m->GetSharedMaterialData()->stateKeyHash);
    // Back at 1 the first key returns, so the key follows the current values and not the number of
    // changes made.
    m->SetFloat(N("_SrcBlend"), 1.0f);
    m->UpdateHashesIfNeeded();
    EXPECT_EQ(key, m->GetSharedMaterialData()->stateKeyHash);
}

TEST_F(MaterialShaderTest, ARenderNodesRecordSurvivesChangesAndPassSetUpUsesTheFreshCopy)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    // Stands for a render node: it holds a reference to the record, which makes the record shared
    // until the Release at the end.
    SharedMaterialData* node = m->AcquireSharedMaterialDataFromJob();
    ASSERT_NE(nullptr, node);
    const uint32_t nodeKey = node->stateKeyHash;

    // The record is shared now, so the setters write to a private copy. The node goes on reading
    // 0.5 and 1 while the copy holds 0.125 and 5.
    m->SetFloat(N("_Glossiness"), 0.125f);
    m->SetFloat(N("_SrcBlend"), 5.0f);
    EXPECT_FLOAT_EQ(0.5f, RuntimeFloat(*node, "_Glossiness"));
    EXPECT_FLOAT_EQ(1.0f, RuntimeFloat(*node, "_SrcBlend"));
    EXPECT_TRUE(node->propertiesValid);
    EXPECT_FALSE(node->hashesDirty);
    // A job does not take the dirty private copy.
    EXPECT_EQ(nullptr, m->AcquireSharedMaterialDataFromJob());

    ShaderPassContext context;
    // Nothing has updated the hashes since the setters ran, so SetPass has to do it on the private
    // copy; the node's key stays as it was.
    m->SetPass(0, context);
    const SharedMaterialData* current = m->GetSharedMaterialData();
    EXPECT_NE(node, current);
    EXPECT_FALSE(current->hashesDirty);
    EXPECT_NE(nodeKey, current->stateKeyHash);
    EXPECT_EQ(nodeKey, node->stateKeyHash);
    EXPECT_FLOAT_EQ(0.125f, RuntimeFloat(*current, "_Glossiness"));
    node->Release(kMemMaterial);
}

// A shader whose parsed form is replaced, or whose state hashes go stale, reaches the materials
// that use it: their records are made private (a render node keeps its own) and re-hashed.
TEST_F(MaterialShaderTest, ANewShaderSourceAndStaleHashesReachItsMaterials)
{
    Shader* shader = NewShader(kLitShader);
    Material* m = MaterialOn(shader);
    // The hashes are brought up to date first because a job gets null from a record whose hashes
    // are dirty, as the test above shows.
    m->UpdateHashesIfNeeded();
    SharedMaterialData* node = m->AcquireSharedMaterialDataFromJob();
    ASSERT_NE(nullptr, node);
    shader->SetScript(core::string(kOtherShader));
    // The node's reference is still held here, so its address cannot have been reused and a
    // different pointer means a different record.
    EXPECT_NE(node, m->GetSharedMaterialData());
    node->Release(kMemMaterial);

    // The second half needs a clean flag to start from; otherwise the dirty flag below could be
    // left over from the change of source.
    m->UpdateHashesIfNeeded();
    ASSERT_FALSE(m->GetSharedMaterialData()->hashesDirty);
    Shader::InvalidateStateHashesOnMaterialsWithShader(shader);
    EXPECT_TRUE(m->GetSharedMaterialData()->hashesDirty);
}

TEST_F(MaterialShaderTest, PassSetUpPutsTheContextsKeywordsBack)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    // The material and the context enable different keywords, so the comparisons would catch a
    // material keyword left behind as well as a context keyword lost.
    m->EnableKeyword("MAT_PASS_KW");
    ShaderPassContext context;
    context.keywordSet.Enable(keywords::Create("MAT_CONTEXT_KW"));
    const ShaderKeywordSet before = context.keywordSet;

    m->SetPass(0, context);
    EXPECT_EQ(before, context.keywordSet);
    // The lit shader has one pass, so index 5 gives null; this early way out must leave the
    // keyword set as it was too.
    EXPECT_EQ(nullptr, m->SetPassSlow(5, context, 0)); // no such pass
    EXPECT_EQ(before, context.keywordSet);

    // The shared-data forms: keywords merged for the call only, the programs written back.
    SharedMaterialData* data = m->AcquireSharedMaterialData();
    Shader* shader = m->GetShader();
    ZazovoDor::Pass* pass = shader->GetShader()->GetSubShader(0).GetPass(0);
    SubPrograms programs;
    // The array's own address is a marker that no subprogram can have, so the inequality below
    // shows slot 0 was written, even if null was put there.
    programs[0] = reinterpret_cast<ZazovoDor::SubProgram*>(&programs); // overwritten by the call
    ApplyMaterialPassAndKeywordsWithCache(*data, context, shader, pass, 0, false, nullptr, &programs);
    EXPECT_EQ(before, context.keywordSet);
    EXPECT_NE(reinterpret_cast<ZazovoDor::SubProgram*>(&programs), programs[0]);
    data->Release(kMemMaterial);
}

TEST_F(MaterialShaderTest, InstancesCopyTheBuiltPropertiesAndTheSharedCacheKey)
{
    Shader* shader = NewShader(kLitShader);
    Material* source = MaterialOn(shader);
    source->SetFloat(N("_SrcBlend"), 5.0f);
    // Updated before the copy is made, so the source has a current key to compare with the one in
    // the instance.
    source->UpdateHashesIfNeeded();
    Material* owner = NewMaterial("Owner");
    Material* copy = Material::GetInstantiatedMaterial(source, *owner, true);
    EXPECT_EQ(shader, copy->GetShader());
    // The shader's default is 1, so reading 5 shows that the instance took its value from the
    // source material and not from the shader.
    EXPECT_EQ(5.0f, copy->GetFloat(N("_SrcBlend")));
    EXPECT_EQ(source->GetSharedMaterialData()->stateKeyHash, copy->GetSharedMaterialData()->stateKeyHash);
    EXPECT_EQ(source->GetPassCount(), copy->GetPassCount());
}
TEST_F(MaterialShaderTest, TextureSlotsBindTheTextureAndFollowTheSavedReference)
{
    Material* m = MaterialOn(NewShader(kLitShader));
    Texture2D* texture = New<Texture2D>();
    // Width and height differ so that swapped components would show in the texel size.
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatRGBA32Bit, Texture2D::kNoneInitFlags));
    const TextureID id = texture->GetTextureID();
    // Zero is what the slot reads when no texture is bound, so a zero ID here would make the later
    // checks meaningless.
    ASSERT_NE(0u, id.m_ID);
    // Fetches the sheet and the offset anew on each call, since a setter or a rebuild may have
    // replaced either. The lambda below does the same.
    auto bound = [&]() {
        const ShaderPropertySheet& props = m->GetProperties();
        return props.GetTexture(props.FindTextureOffset(N("_MainTex"))).texEnv.m_TextureID.m_ID;
    };
    auto vector = [&](const char* name) {
        const ShaderPropertySheet& props = m->GetProperties();
        return props.GetVector(props.FindPropertyOffset(N(name), ShaderPropertySheet::kShaderPropVector));
    };

    m->SetTexture(N("_MainTex"), texture);
    m->SetTextureScaleAndOffset(N("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(texture, m->GetTexture(N("_MainTex")));
    EXPECT_EQ(id.m_ID, bound());
    // The texel size is (1/width, 1/height, width, height): 1/8 = 0.125 and 1/4 = 0.25 for the 8
    // by 4 texture.
    EXPECT_EQ(Vector4f(0.125f, 0.25f, 8, 4), vector("_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), m->GetTextureScaleAndOffset(N("_MainTex")));

    // A rebuild binds the saved reference and placement again.
    m->BuildProperties();
    EXPECT_EQ(id.m_ID, bound());
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), vector("_MainTex_ST"));

    // A reference whose texture is gone binds none.
    DestroySingleObject(texture);
    // The saved sheet was not touched when the texture was destroyed, so the rebuild meets a
    // reference that no longer resolves and binds ID 0.
    m->BuildProperties();
    EXPECT_EQ(0u, bound());
    EXPECT_EQ(nullptr, m->GetTexture(N("_MainTex")));
}
} // namespace material_shader_test
