// Materials without a parsed shader: the stored form, copy on write of the shared data, keywords,
// tag overrides, instances and the legacy program asset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MaterialTestSupport.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "ShaderTestSupport.h"
#include "Support/LogCapture.h"

namespace material_test
{
// Builds materials through the fixture's helpers, changes them by their own calls, and checks the
// outcome through getters, through the shared data record, or through the bytes they serialize to.
// FillInOrder supplies the populated material for the order, round trip and truncation tests,
// while StoredMaterial with WriteStored produces the same byte form without a Material, to compare
// against or to read from. A material read from bytes needs AwakeFromLoad before its keyword set
// can be asked. Tag, keyword and property names are interned to IDs that outlive one material, so
// tests that depend on ID order use names of their own.
class MaterialTest : public MaterialFixture
{
};

// Two materials with the same state whose maps and tag list were filled in opposite orders.
void FillInOrder(Material& m, bool reversed)
{
    // Names interned against their text order, so that the maps' ID order differs from it too.
    static const ZazovoDor::FastPropertyName interned[] = {N("_MatOrdZ"), N("_MatOrdA"), N("_MatOrdTexZ"), N("_MatOrdTexA")};
    // Static, so the interning happens once, on the first call and before the maps below use these
    // names. The reversed fill then finds the IDs already fixed and cannot alter their order.
    static const int internedTags[] = {shadertag::GetShaderTagID("MatOrdTagZ"), shadertag::GetShaderTagID("MatOrdTagA")};
    (void)interned;
    (void)internedTags;
    OstraPropertySheet& saved = m.GetSavedProperties();
    const char* floats[] = {"_MatOrdZ", "_MatOrdA"};
    const char* colors[] = {"_MatOrdColZ", "_MatOrdColA"};
    const char* textures[] = {"_MatOrdTexZ", "_MatOrdTexA"};
    const char* tags[][2] = {{"RenderType", "Opaque"}, {"MatOrdTagZ", "Z"}, {"IgnoreProjector", "True"},
                             {"MatOrdTagA", "A"}, {"Queue", "Geometry"}};
    for (int k = 0; k < 2; ++k)
    {
        // Values depend on i, not on k, so only the insertion order differs between the two fills:
        // _MatOrdZ gets 1.0 and _MatOrdA gets 2.0 whether i runs 0, 1 or 1, 0.
        const int i = reversed ? 1 - k : k;
        saved.m_Floats[N(floats[i])] = 1.0f + i;
        saved.m_Colors[N(colors[i])] = ColorRGBAf(0.25f * i, 0.5f, 1.0f, 1.0f);
        OstraPropertySheet::OstraTexEnv env;
        env.m_Scale = Vector2f(2.0f + i, 1.0f);
        saved.m_TexEnvs[N(textures[i])] = env;
    }
    for (int k = 0; k < 5; ++k)
    {
        // Reversed, i runs 4 down to 0, so Queue is set first and RenderType last, with each tag
        // keeping its own value.
        const int i = reversed ? 4 - k : k;
        m.SetOverrideTag(tags[i][0], tags[i][1]);
    }
    m.SetCustomRenderQueue(3000);
    m.SetGlobalIlluminationFlags(2);
    // The names are handed over in opposite orders too, so equal bytes also require the keyword
    // string not to depend on the order given.
    m.SetShaderKeywordNames(reversed ? std::vector<std::string>{"MAT_KW_B", "MAT_KW_A"}
                                     : std::vector<std::string>{"MAT_KW_A", "MAT_KW_B"});
}

TEST_F(MaterialTest, MapsFilledInOtherOrdersWriteIdenticalBytes)
{
    Material* a = NewMaterial("Ordered");
    // Both carry the same name because the name is part of the bytes being compared.
    Material* b = NewMaterial("Ordered");
    FillInOrder(*a, false);
    FillInOrder(*b, true);
    EXPECT_EQ(Bytes(*a), Bytes(*b));
    // The second argument asks for the byte-swapped form, which must be just as independent of the
    // fill order.
    EXPECT_EQ(Bytes(*a, true), Bytes(*b, true));

    // Field by field: tags ascending by name text, keywords sorted and space-separated.
    StoredMaterial expected;
    expected.name = "Ordered";
    expected.keywords = "MAT_KW_A MAT_KW_B";
    expected.lightmapFlags = 2;
    expected.customRenderQueue = 3000;
    // Written as the tag table names them.
    for (const char* tag : {"IgnoreProjector", "MatOrdTagA", "MatOrdTagZ", "Queue", "RenderType"})
    {
        // An override's value is itself an ID in the tag table, so GetShaderTagName turns both the
        // tag and its value back into text for the stored form.
        const int value = a->GetOverrideTag(shadertag::GetShaderTagID(tag));
        expected.tags.push_back(std::make_pair(core::string(shadertag::GetShaderTagName(shadertag::GetShaderTagID(tag))),
                                               core::string(shadertag::GetShaderTagName(value))));
    }
    // The property maps are taken from the material itself, so this comparison pins the fields
    // around them. That the maps do not depend on the fill order rests on comparing a with b
    // above.
    expected.saved = a->GetSavedProperties();
    dynamic_array<uint8_t> expectedBytes = WriteStored(expected, false);
    EXPECT_EQ(std::vector<uint8_t>(expectedBytes.begin(), expectedBytes.end()), Bytes(*a));
}

TEST_F(MaterialTest, RoundTripsThroughEveryReader)
{
    const Reader readers[] = {kStreamed, kStreamedSwapped, kTolerant, kTolerantSwapped};
    for (Reader reader : readers)
    {
        SCOPED_TRACE(reader);
        Material* source = NewMaterial("Trip");
        FillInOrder(*source, false);
        OstraPropertySheet::OstraTexEnv& env = source->GetSavedProperties().m_TexEnvs[N("_MatOrdTexA")];
        // env refers into the source's map, so the ID is part of what gets written below. Only the
        // number is compared afterwards; the texture is not fetched.
        env.m_Texture.SetInstanceID(4321);
        // The bytes must be written in the byte order the reader expects, so the swapped readers
        // get swapped input.
        dynamic_array<uint8_t> bytes = WriteObject(*source, IsSwapped(reader));

        Material* back = New<Material>();
        ReadObject(reader, bytes, *back);
        EXPECT_STREQ("Trip", back->GetName());
        EXPECT_EQ("MAT_KW_A MAT_KW_B", std::string(back->GetShaderKeywordsString().c_str()));
        EXPECT_EQ(3000, back->GetCustomRenderQueue());
        EXPECT_EQ(2u, back->GetGlobalIlluminationFlags());
        EXPECT_EQ(shadertag::GetShaderTagID("Opaque"), back->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
        EXPECT_EQ(shadertag::GetShaderTagID("True"), back->GetOverrideTag(shadertag::GetShaderTagID("IgnoreProjector")));
        EXPECT_EQ(source->GetSavedProperties().m_Floats, back->GetSavedProperties().m_Floats);
        EXPECT_EQ(4321, back->GetSavedProperties().m_TexEnvs[N("_MatOrdTexA")].m_Texture.GetInstanceID());
        // Awoken, the keyword string becomes the set.
        back->AwakeFromLoad(0);
        EXPECT_TRUE(back->IsKeywordEnabled("MAT_KW_A"));
        EXPECT_TRUE(back->IsKeywordEnabled("MAT_KW_B"));
        // Writing the awoken copy again must reproduce the source's bytes, which also covers
        // fields not compared one by one above, such as the colours.
        EXPECT_EQ(Bytes(*source, IsSwapped(reader)), Bytes(*back, IsSwapped(reader)));
    }
}

TEST_F(MaterialTest, StoredTagsInAnyOrderReadSortedByTagID)
{
    StoredMaterial stored;
    stored.name = "Tags";
    // Registered here in this order, so the IDs run c < a < b against the text.
    const int c = shadertag::GetShaderTagID("MatTagC");
    // The expected order holds only if none of the three names was interned earlier in the
    // process, so they should stay unique to this test.
    const int a = shadertag::GetShaderTagID("MatTagA");
    const int b = shadertag::GetShaderTagID("MatTagB");
    // The stored order B, A, C matches neither the ID order C, A, B nor the text order A, B, C, so
    // keeping the order of the bytes or sorting by text would both fail.
    stored.tags = {{"MatTagB", "VB"}, {"MatTagA", "VA"}, {"MatTagC", "VC"}};
    dynamic_array<uint8_t> bytes = WriteStored(stored, false);
    Material* m = New<Material>();
    ReadObject(kStreamed, bytes, *m);
    const SharedMaterialData::TagMap& tags = m->GetSharedMaterialData()->overrideTags;
    // Asserted rather than expected, because the lines below index three entries.
    ASSERT_EQ(3u, tags.size());
    // Each entry pairs the tag's ID with its value's ID, and the list ascends by the first.
    EXPECT_EQ(std::make_pair(c, shadertag::GetShaderTagID("VC")), tags[0]);
    EXPECT_EQ(std::make_pair(a, shadertag::GetShaderTagID("VA")), tags[1]);
    EXPECT_EQ(std::make_pair(b, shadertag::GetShaderTagID("VB")), tags[2]);
}

TEST_F(MaterialTest, TruncatedStoredFormsReadWithoutFault)
{
    Material* source = NewMaterial("Cut");
    FillInOrder(*source, false);
    const std::vector<uint8_t> full = Bytes(*source);
    for (Reader reader : {kStreamed, kTolerant})
        for (size_t cut = 0; cut < full.size(); cut += 5)
        {
            dynamic_array<uint8_t> bytes;
            // The first round has cut = 0 and reads an empty buffer; later ones end five bytes
            // further each time, in the middle of fields as well as between them.
            bytes.assign(full.data(), full.data() + cut);
            Material* m = New<Material>();
            ReadObject(reader, bytes, *m);
            // Waking is part of the check, since it works on whatever the cut-off read left
            // behind.
            m->AwakeFromLoad(0);
            // The source has two saved floats, so a cut form may yield none, one or both, but a
            // larger count would mean entries that were never written.
            EXPECT_LE(m->GetSavedProperties().m_Floats.size(), 2u);
            // Destroyed in each round so that the materials do not pile up over the many cuts.
            DestroySingleObject(m);
        }
}

TEST_F(MaterialTest, ChangesLeaveARecordSomeoneHoldsUnchanged)
{
    // Each change makes the material's shared data private before writing, also when it ends up
    // changing nothing; the holder keeps the values it took.
    struct Change
    {
        // Serves as the trace label and also selects the extra keyword check further down, so
        // renaming an entry there means changing both places.
        const char* what;
        void (*apply)(Material&);
    };
    const Change changes[] = {
        {"SetFloat", [](Material& m) { m.SetFloat(N("_MatHeld"), 5.0f); }},
        {"SetColor", [](Material& m) { m.SetColor(N("_MatHeldColor"), ColorRGBAf(1, 0, 0, 1)); }},
        {"SetMatrix", [](Material& m) { m.SetMatrix(N("_MatHeldMatrix"), Matrix4x4f::identity); }},
        {"EnableKeyword", [](Material& m) { m.EnableKeyword("MAT_HELD_KW"); }},
        {"EnableKeyword already on", [](Material& m) { m.EnableKeyword("MAT_HELD_ON"); }},
        {"SetOverrideTag", [](Material& m) { m.SetOverrideTag("RenderType", "Transparent"); }},
        {"ClearProperties", [](Material& m) { m.ClearProperties(); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.what);
        Material* m = NewMaterial();
        m->EnableKeyword("MAT_HELD_ON");
        m->SetFloat(N("_MatHeld"), 1.0f);
        // Acquiring adds a reference beside the material's own, so the record now has two holders
        // and the next change has to split it.
        SharedMaterialData* held = m->AcquireSharedMaterialData();
        const std::string keywordsBefore = m->GetShaderKeywordsString().c_str();
        // A copy, not a reference, as it must keep the old tags even if the record were written
        // to.
        const SharedMaterialData::TagMap tagsBefore = held->overrideTags;

        change.apply(*m);
        EXPECT_NE(held, m->GetSharedMaterialData());
        // The material has let go of the old record when it took a private one, leaving only the
        // reference taken by this test.
        EXPECT_EQ(1, held->GetRefCount());
        // Read from the held record's sheet directly, because asking the material would answer
        // from its new record.
        EXPECT_EQ(1.0f, held->properties.GetFloat(held->properties.FindPropertyOffset(N("_MatHeld"), ShaderPropertySheet::kShaderPropFloat)));
        EXPECT_TRUE(held->shaderKeywordSet.IsEnabled(keywords::Create("MAT_HELD_ON")));
        EXPECT_FALSE(held->shaderKeywordSet.IsEnabled(keywords::Create("MAT_HELD_KW")));
        EXPECT_EQ(tagsBefore, held->overrideTags);
        if (std::string(change.what) == "EnableKeyword already on")
        {
            // The split happens although the keyword was already on, yet the keyword string stays
            // the same.
            EXPECT_EQ(keywordsBefore, m->GetShaderKeywordsString().c_str());
        }
        // Gives back the last reference, so held must not be used after this.
        held->Release(kMemMaterial);
    }
}

TEST_F(MaterialTest, SoleHolderIsChangedInPlace)
{
    Material* m = NewMaterial();
    // Unlike AcquireSharedMaterialData this takes no reference, so the material stays the only
    // holder and may write in place.
    const SharedMaterialData* before = m->GetSharedMaterialData();
    m->SetFloat(N("_MatOwn"), 2.0f);
    m->EnableKeyword("MAT_OWN_KW");
    EXPECT_EQ(before, m->GetSharedMaterialData());
}

TEST_F(MaterialTest, KeywordsAreStoredSortedAndChangesMarkTheHashes)
{
    Material* m = NewMaterial();
    // Clears the dirty flag first, so that finding it set below is owed to EnableKeyword alone.
    m->UpdateHashes();
    m->EnableKeyword("MAT_SORT_Z");
    EXPECT_TRUE(m->GetSharedMaterialData()->hashesDirty);
    m->EnableKeyword("MAT_SORT_B");
    // Z was enabled before B, so the string shows sorting by name and not the order of enabling.
    EXPECT_EQ("MAT_SORT_B MAT_SORT_Z", std::string(m->GetShaderKeywordsString().c_str()));
    std::vector<std::string> names;
    m->GetShaderKeywordNames(names);
    EXPECT_EQ((std::vector<std::string>{"MAT_SORT_B", "MAT_SORT_Z"}), names);

    m->DisableKeyword("MAT_SORT_Z");
    EXPECT_EQ("MAT_SORT_B", std::string(m->GetShaderKeywordsString().c_str()));
    EXPECT_FALSE(m->IsKeywordEnabled("MAT_SORT_Z"));

    m->UpdateHashes();
    m->SetShaderKeywords(OstraStr("MAT_SORT_B")); // the same set: nothing to do
    EXPECT_FALSE(m->GetSharedMaterialData()->hashesDirty);
}

TEST_F(MaterialTest, TagOverridesAndTheirRemoval)
{
    Material* m = NewMaterial();
    m->SetOverrideTag("RenderType", "Opaque");
    m->SetOverrideTag("MatTagOther", "Kept");
    EXPECT_EQ("Opaque", m->GetTag("RenderType", false, "none"));
    // An empty value removes the override instead of storing an empty one; the lookup by ID then
    // answers -1.
    m->SetOverrideTag("RenderType", "");
    EXPECT_EQ(-1, m->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
    // No shader to ask: the default.
    EXPECT_EQ("none", m->GetTag("RenderType", false, "none"));
    // The neighbouring override survives the removal, so the default passed here is not used.
    EXPECT_EQ("Kept", m->GetTag("MatTagOther", true, "none"));
}

TEST_F(MaterialTest, SetShaderResetsTheQueueAndDropsOnlyTheRenderTypeOverride)
{
    Material* m = NewMaterial();
    m->SetCustomRenderQueue(3000);
    m->SetOverrideTag("RenderType", "Opaque");
    m->SetOverrideTag("MatTagKeep", "Yes");
    // The material had no shader before either, so the reset does not depend on the shader
    // actually changing.
    m->SetShader(nullptr);
    EXPECT_EQ(-1, m->GetCustomRenderQueue());
    EXPECT_EQ(-1, m->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
    EXPECT_EQ(shadertag::GetShaderTagID("Yes"), m->GetOverrideTag(shadertag::GetShaderTagID("MatTagKeep")));
}

TEST_F(MaterialTest, InstantiatedTwiceGivesOneInstance)
{
    Material* source = NewMaterial("Brick");
    source->SetFloat(N("_MatInst"), 3.0f);
    source->EnableKeyword("MAT_INST_KW");
    source->SetCustomRenderQueue(2500);
    // Set only in the saved properties, not in the run-time sheet, so the copy has to carry over
    // both stores.
    source->GetSavedProperties().m_Floats[N("_MatInstSaved")] = 7.0f;
    // Any object can be the owner here, as only its instance ID is compared; a CGProgram is simply
    // at hand.
    CGProgram* owner = New<CGProgram>();
    const size_t before = TestSupport::LiveInstanceIDs(kClassID_Material).size();

    LogCapture log;
    Material* first = Material::GetInstantiatedMaterial(source, *owner, true);
    // Asking again with the instance and the same owner must hand back that instance, not a copy
    // of the copy; the live count below confirms just one new material.
    Material* second = Material::GetInstantiatedMaterial(first, *owner, true);
    EXPECT_EQ(first, second);
    EXPECT_NE(source, first);
    EXPECT_EQ(before + 1, TestSupport::LiveInstanceIDs(kClassID_Material).size());
    EXPECT_STREQ("Brick (Instance)", first->GetName());
    EXPECT_EQ(owner->GetInstanceID(), first->GetOwnerInstanceID());
    // The ID kept in the shared data must name the copy, not the source it was copied from.
    EXPECT_EQ(first->GetInstanceID(), first->GetSharedMaterialData()->materialInstanceID);
    EXPECT_NE(source->GetSharedMaterialData(), first->GetSharedMaterialData());
    EXPECT_EQ(3.0f, first->GetFloat(N("_MatInst")));
    EXPECT_TRUE(first->IsKeywordEnabled("MAT_INST_KW"));
    EXPECT_EQ(2500, first->GetCustomRenderQueue());
    EXPECT_EQ(7.0f, first->GetSavedProperties().m_Floats[N("_MatInstSaved")]);
    EXPECT_EQ(0u, log.Count("Instantiating material"));

    // The source is unchanged, and a change of the copy stays in the copy.
    first->SetFloat(N("_MatInst"), 9.0f);
    EXPECT_EQ(3.0f, source->GetFloat(N("_MatInst")));
    EXPECT_STREQ("Brick", source->GetName());
    EXPECT_EQ(0, source->GetOwnerInstanceID());

    // Outside play mode without permission the error is logged and a copy still made.
    CGProgram* other = New<CGProgram>();
    // A second owner is needed so that a copy is really asked for. The log has counted no such
    // message so far, so the single one found below comes from this call.
    SetIsWorldPlaying(false);
    EXPECT_NE(nullptr, Material::GetInstantiatedMaterial(source, *other, false));
    EXPECT_EQ(1u, log.Count("Instantiating material due to calling renderer.material during edit mode."));
}

TEST_F(MaterialTest, MissingPropertiesAnswerTheirDefaults)
{
    Material* m = NewMaterial();
    EXPECT_EQ(0.0f, m->GetFloat(N("_MatNone")));
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), m->GetColor(N("_MatNone")));
    // Compares the whole matrix bit for bit with the identity.
    EXPECT_EQ(0, memcmp(&Matrix4x4f::identity, &m->GetMatrix(N("_MatNone")), sizeof(Matrix4x4f)));
    // Scale comes in x and y and offset in z and w, so a missing texture answers scale 1, 1 and
    // offset 0, 0.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), m->GetTextureScaleAndOffset(N("_MatNone")));
    EXPECT_EQ(nullptr, m->GetTexture(N("_MatNone")));
    // Without the texture in the run-time sheet the saved placement answers.
    OstraPropertySheet::OstraTexEnv env;
    env.m_Scale = Vector2f(2, 3);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    m->GetSavedProperties().m_TexEnvs[N("_MatSavedTex")] = env;
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), m->GetTextureScaleAndOffset(N("_MatSavedTex")));
}

TEST_F(MaterialTest, CopyingSettingsAndTheStateChecksum)
{
    Material* a = NewMaterial();
    a->EnableKeyword("MAT_COPY_KW");
    a->SetOverrideTag("RenderType", "Opaque");
    a->SetCustomRenderQueue(2450);
    a->GetSavedProperties().m_Floats[N("_MatCrc")] = 1.0f;
    Material* b = NewMaterial();
    b->CopySettingsFromOther(*a);
    EXPECT_TRUE(b->IsKeywordEnabled("MAT_COPY_KW"));
    EXPECT_EQ(2450, b->GetCustomRenderQueue());
    EXPECT_EQ("Opaque", b->GetTag("RenderType", false, ""));
    // The saved properties are made equal by hand so that the checksums are compared over the same
    // state; the single float changed afterwards must then tell them apart.
    b->GetSavedProperties() = a->GetSavedProperties();
    EXPECT_EQ(a->ComputeCRC(), b->ComputeCRC());
    b->GetSavedProperties().m_Floats[N("_MatCrc")] = 2.0f;
    EXPECT_NE(a->ComputeCRC(), b->ComputeCRC());
}

TEST_F(MaterialTest, JobsTakeOnlyBuiltRecordsWithCleanHashes)
{
    Material* m = NewMaterial();
    // No shader to build from: nothing for a job.
    EXPECT_EQ(nullptr, m->AcquireSharedMaterialDataFromJob());
    SharedMaterialData* main = m->AcquireSharedMaterialData();
    ASSERT_NE(nullptr, main);
    // One reference is the material's own and one is from the call above; the release below brings
    // the count back to one.
    EXPECT_EQ(2, main->GetRefCount());
    main->Release(kMemMaterial);
}

TEST_F(MaterialTest, GraphicsStartUpMakesTheDefaultMaterialOnce)
{
    // The test needs a start without a default material, otherwise the first Invoke would not show
    // that it makes one.
    EXPECT_EQ(nullptr, Material::GetDefault());
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    Material* first = Material::GetDefault();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(61, first->GetHideFlags());
    // A second start-up must keep the existing material, so the pointer stays the same.
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    EXPECT_EQ(first, Material::GetDefault());
    // Destroyed by the clean-up of all objects: never answered afterwards.
    DestroySingleObject(first);
    EXPECT_EQ(nullptr, Material::GetDefault());
}

TEST_F(MaterialTest, LegacyProgramKeepsItsTextAndClassName)
{
    CGProgram* p = New<CGProgram>();
    p->SetCGProgram("Programs/Lighting/Rim.cg");
    // The class name is what follows the last slash, so Programs/Lighting/Rim.cg gives Rim.cg,
    // while the full text stays available below.
    EXPECT_EQ("Rim.cg", std::string(p->GetScriptClassName().c_str()));
    EXPECT_EQ("Programs/Lighting/Rim.cg", std::string(p->GetCGProgram().c_str()));
    p->SetScript(core::string("text"));
    p->SetName("P");
    CGProgram* back = New<CGProgram>();
    // Written unswapped to suit kStreamed; the script text is the part checked after the read.
    dynamic_array<uint8_t> bytes = WriteObject(*p, false);
    ReadObject(kStreamed, bytes, *back);
    EXPECT_EQ("text", std::string(back->GetScript().c_str()));
}
} // namespace material_test
