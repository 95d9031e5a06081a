/*
 * Pins down what procedural materials, output textures and package archives look like as stored
 * bytes, and what becomes of their shared records when they are awoken, cloned, copied or
 * destroyed. The byte tests write an object, run the bytes through a streamed or tolerant reader
 * in either byte order, and compare the fields that come back. For a layout the engine does not
 * write, a hand-made record supplies both the bytes and the type tree. The other tests work in
 * memory and follow flags, names and reference counts, so the order of their calls matters.
 */
#include <cstring>

#include "ProceduralTestSupport.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Serialize/SafeBinaryReadTestSupport.h"

using namespace proceduraltest;

namespace
{
// A stored procedural material of any version with every field as given, for old and damaged
// forms the engine never writes (version 2's single size, a file without the loading behaviour).
struct StoredProceduralMaterial
{
    // Picks the size layout in Transfer: 2 or lower stores one size, anything higher stores width
    // and height.
    int version = 6;
    bool withLoadingBehavior = true;
    core::string name = "Stored";
    PPtr<Shader> shader;
    core::string keywords;
    uint32_t lightmapFlags = 4;
    int32_t customRenderQueue = -1;
    std::map<core::string, core::string> tags;
    OstraPropertySheet saved;
    // Not all three reach the bytes: maximumSize is stored up to version 2, width and height from
    // version 3 on. The values differ so that a test can tell which one was read.
    int32_t width = 64, height = 32, maximumSize = 10;
    bool generateMipmaps = false;
    std::vector<PPtr<ProceduralTexture> > textures;
    uint32_t flags = 0;
    int32_t loadingBehavior = 2;
    PPtr<SubstanceArchive> package;
    std::vector<SubstanceInput> inputs;
    OstraStr prototypeName;
    int32_t rate = 42;
    Hash128 hash;

    // Gives the engine class's name, not this struct's, because the bytes stand for a
    // ProceduralMaterial.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    // The order of the calls is the stored layout. Both the bytes and the type tree come from this
    // function, so version and withLoadingBehavior must not change between generating the one and
    // writing the other.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        transfer.Transfer(lightmapFlags, "m_LightmapFlags");
        transfer.Transfer(customRenderQueue, "m_CustomRenderQueue");
        transfer.Transfer(tags, "stringTagMap");
        transfer.Transfer(saved, "m_SavedProperties");
        if (version <= 2)
            transfer.Transfer(maximumSize, "m_MaximumSize");
        else
        {
            transfer.Transfer(width, "m_Width");
            transfer.Transfer(height, "m_Height");
        }
        transfer.Transfer(generateMipmaps, "m_GenerateMipmaps");
        // The bool before this takes a single byte; the padding brings the texture list back to a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(textures, "m_Textures");
        transfer.Transfer(flags, "m_Flags");
        // Skipping the call leaves the field out of the tree as well as the bytes, so a tolerant
        // reader finds no such name rather than a zero.
        if (withLoadingBehavior)
            transfer.Transfer(loadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(package, "m_SubstancePackage");
        transfer.Transfer(inputs, "m_Inputs");
        transfer.Transfer(prototypeName, "m_PrototypeName");
        transfer.Transfer(rate, "m_AnimationUpdateRate");
        transfer.Transfer(hash, "m_Hash");
    }
};

// Fills just what the tests compare: the label is derived from the name ("x" gives "x label") and
// the value goes into the first scalar alone.
SubstanceInput MakeInput(const char* name, int internalType, float value, uint32_t uid)
{
    SubstanceInput input;
    input.name = name;
    input.label = std::string(name) + " label";
    input.internalType = internalType;
    input.value.scalar[0] = value;
    input.internalIdentifier = uid;
    return input;
}
} // namespace

class ProceduralStoredFormTest : public ProceduralFixture
{
};

TEST_F(ProceduralStoredFormTest, AnArchiveKeepsItsPackageAlignedAndItsDataOutlivesIt)
{
    SubstanceArchive* empty = New<SubstanceArchive>("e");
    // The name "e" (count, one byte, padding), then the package count 0 and nothing more.
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 0, 0, 'e', 0, 0, 0, 0, 0, 0, 0}), AsVector(TestSupport::WriteObjectBytes(*empty)));

    SubstanceArchive* archive = New<SubstanceArchive>("pack");
    const uint8_t package[5] = {9, 8, 7, 6, 5};
    archive->GetPackageData().assign(package, package + 5);
    const std::vector<uint8_t> stored = AsVector(TestSupport::WriteObjectBytes(*archive));
    // Twenty bytes: "pack" takes a count and four letters (8), then come the package count (4),
    // five bytes and three of padding. This must hold before the next line skips the first 8.
    ASSERT_EQ(8u + 4u + 5u + 3u, stored.size());
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0}), std::vector<uint8_t>(stored.begin() + 8, stored.end()));

    for (Reader reader : {kStreamed, kStreamedSwapped, kTolerant, kTolerantSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        // The bytes are written in the order the reader expects, so a swapped reader gets swapped
        // counts.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObjectBytes(*archive, IsSwapped(reader));
        SubstanceArchive* read = New<SubstanceArchive>();
        ReadObject(reader, bytes, *read);
        read->AwakeFromLoad(0);
        EXPECT_STREQ("pack", read->GetName());
        EXPECT_EQ(std::vector<uint8_t>(package, package + 5),
                  std::vector<uint8_t>(read->GetPackageData().begin(), read->GetPackageData().end()));
        // The data record names its archive by instance ID, not by pointer, which is what lets the
        // record outlive the archive further down.
        EXPECT_EQ(read->GetInstanceID(), read->GetData()->archive);
    }

    // A material that took the data keeps it after the archive is gone.
    archive->AwakeFromLoad(0);
    ProceduralMaterial* material = NewMaterial("m", {});
    material->GetData().SetArchiveData(archive->GetData());
    material->GetData().SetArchiveData(archive->GetData()); // the same record again is safe
    EXPECT_EQ(archive, material->GetData().GetSubstancePackage());
    SubstanceArchiveData* data = archive->GetData();
    // One reference is the archive's and one the material's; setting the same record twice did not
    // add a third.
    EXPECT_EQ(2, data->GetRefCount());
    // From here on the raw data pointer is valid just because the material still holds its
    // reference.
    DestroySingleObject(archive);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(5u, data->packageData.size());
    EXPECT_EQ(nullptr, material->GetData().GetSubstancePackage()) << "the archive it names is gone";
    // Gives up the last reference, so data must not be used after this.
    material->GetData().Clean();
    EXPECT_EQ(nullptr, material->GetData().GetArchiveData());
}

// What each reader makes of the engine's own stored material, and of the old and damaged forms.
TEST_F(ProceduralStoredFormTest, MaterialsReadBackEveryFieldAndTheirOldForms)
{
    ProceduralTexture* output = NewOutput("out", 7);
    ProceduralMaterial* source = NewMaterial("Source", {output});
    // Three bits go in, and 0x20000 is the one that writing drops. Reading then adds 0x80000, so
    // the loaded material shows 0x1000, 0x40000 and 0x80000.
    source->GetData().flags = 0x1000 | 0x20000 | 0x40000;
    source->GetData().inputs.push_back(MakeInput("x", 0, 0.5f, 11));
    // The two bits take different paths: 0x100 survives the round trip, while 0x4 is dropped and
    // 0x8 appears in its place after reading.
    source->GetData().inputs.back().flags = 0x4 | 0x100;
    source->GetData().inputs.back().alteredTexturesUID = {3, 1, 2};
    source->GetData().hash.hashData.bytes[5] = 0xAB;
    source->GetData().loadingBehavior = 2;
    source->SetSize(128, 64);
    for (Reader reader : {kStreamed, kStreamedSwapped, kTolerant, kTolerantSwapped})
    {
        SCOPED_TRACE(ReaderName(reader));
        dynamic_array<uint8_t> bytes = TestSupport::WriteObjectBytes(*source, IsSwapped(reader));
        // Writing changes the source object itself, not just the bytes; the first pass clears the
        // bit and later passes find it already clear.
        EXPECT_EQ(0x1000u | 0x40000u, source->GetFlags()) << "writing clears the transient bit";
        ProceduralMaterial* read = New<ProceduralMaterial>();
        ReadObject(reader, bytes, *read);
        EXPECT_STREQ("Source", read->GetName());
        EXPECT_EQ(128, read->GetWidth());
        EXPECT_EQ(64, read->GetHeight());
        // Stops the test here if the list is empty, since the next line indexes it.
        ASSERT_EQ(1u, read->GetTextures().size());
        EXPECT_EQ(output->GetInstanceID(), read->GetTextures()[0].GetInstanceID());
        EXPECT_EQ(0x1000u | 0x40000u | 0x80000u, read->GetFlags());
        EXPECT_EQ(2, read->GetData().loadingBehavior);
        ASSERT_EQ(1u, read->GetData().inputs.size());
        EXPECT_EQ(0x8u | 0x100u, read->GetData().inputs[0].flags) << "cached bit dropped, dirty bit set";
        EXPECT_EQ((std::set<uint32_t>{1, 2, 3}), read->GetData().inputs[0].alteredTexturesUID);
        EXPECT_EQ("x label", std::string(read->GetData().inputs[0].label.c_str()));
        EXPECT_EQ(0xAB, read->GetData().hash.hashData.bytes[5]);
        EXPECT_EQ("Source", std::string(read->GetData().prototypeName.c_str())) << "an empty name takes the material's";
    }

    // Just the tolerant readers run here: they match fields by the stored tree, while a streamed
    // reader takes the bytes in the current layout and could not notice the missing fields.
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        // Version 2 keeps one size for both sides; flags 0x20001 and no loading behaviour field.
        StoredProceduralMaterial old;
        old.version = 2;
        old.withLoadingBehavior = false;
        old.flags = 0x20001;
        old.prototypeName = "Proto";
        TypeTree tree;
        // The tree describes this old record, with its single size and no loading behaviour, and
        // has to be made after those settings are in place.
        GenerateTypeTreeForValue(old, "Base", tree, kNoTransferInstructionFlags);
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(old, swapped);
        ProceduralMaterial* read = New<ProceduralMaterial>();
        // Without the explicit tree, ReadObject would generate one from the current class, which
        // does not describe these bytes.
        ReadObject(swapped ? kTolerantSwapped : kTolerant, bytes, *read, &tree);
        // Both sides come from maximumSize, which is 10; the record's width 64 and height 32 were
        // never written.
        EXPECT_EQ(10, read->GetWidth());
        EXPECT_EQ(10, read->GetHeight());
        // Neither bit of the stored 0x20001 remains, and 0x80000 is set as for the other loaded
        // materials.
        EXPECT_EQ(0x80000u, read->GetFlags());
        // The record's own value of 2 was left out of the bytes, so this 1 is what a material gets
        // without the field.
        EXPECT_EQ(1, read->GetData().loadingBehavior);
        EXPECT_FALSE(read->GetGenerateMipmaps()) << "a stored false stays";
        EXPECT_EQ("Proto", std::string(read->GetData().prototypeName.c_str()));
    }
}

// Cut anywhere, every reader stops with the stored form's error and leaves an object that still
// awakes and is destroyed cleanly; nothing reads past the bytes.
TEST_F(ProceduralStoredFormTest, TruncatedRecordsOfEachClassFailCleanly)
{
    ProceduralTexture* output = NewOutput("o", 3, 4, 4, 3);
    ProceduralMaterial* material = NewMaterial("M", {output});
    material->GetData().inputs.push_back(MakeInput("x", 3, 1.0f, 2));
    // An enum entry and a component label make the stored input hold nested lists, so some cuts
    // fall inside those too.
    material->GetData().inputs.back().enumValues.push_back(SubstanceEnumItem{1, OstraStr("one")});
    material->GetData().inputs.back().componentLabels.push_back(OstraStr("R"));
    SubstanceArchive* archive = New<SubstanceArchive>("A");
    archive->GetPackageData().resize_initialized(9);
    for (Object* object : std::vector<Object*>{output, material, archive})
    {
        SCOPED_TRACE(object->GetClassID());
        const dynamic_array<uint8_t> whole = TestSupport::WriteObjectBytes(*object);
        // The archive's 9 package bytes are padded to 12: the tolerant reader needs none of the padding
        // after the last field, the streamed one reads it.
        const size_t lastFieldEnd = whole.size() - (object == archive ? 3 : 0);
        // Steps of 3 do not line up with four-byte fields, so cuts land inside counts and values
        // as well as between them. The whole record is never tried, as cut stays below its size.
        for (size_t cut = 0; cut < whole.size(); cut += 3)
            for (Reader reader : {kStreamed, kTolerant})
            {
                SCOPED_TRACE(testing::Message() << ReaderName(reader) << ", cut at " << cut << " of " << whole.size());
                // Holds exactly the bytes before the cut, so the reader is told the shortened
                // length and not that of the whole record.
                dynamic_array<uint8_t> bytes;
                bytes.assign(whole.begin(), whole.begin() + (long)cut);
                LogCapture log;
                // Objects are made by class ID because one loop serves three classes. Reset gives
                // fields that the cut-off read never reaches a defined value.
                Object* read = Object::Produce(object->GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
                read->Reset();
                ReadObject(reader, bytes, *read);
                // True for one case: archive "A" takes 8 + 4 + 9 + 3 = 24 bytes, its last field
                // ends at 21, and the cut at 21 lets the tolerant reader finish. For the other two
                // classes lastFieldEnd is the full size, which no cut reaches.
                const bool complete = reader == kTolerant && cut >= lastFieldEnd;
                // Exactly one message is expected: a failed read reports once, not again for each
                // field after it.
                EXPECT_EQ(complete ? 0u : 1u, log.Count("[Position out of bounds!]"));
                // Awaking and destroying belong to the check, since a half-filled object must
                // survive both.
                read->AwakeFromLoad(0);
                DestroySingleObject(read);
            }
    }
}

TEST_F(ProceduralStoredFormTest, AwakingBindsTheOutputsUntilOneIsMissing)
{
    ProceduralMaterial* none = NewMaterial("none", {});
    // A material without outputs has nothing to bind and ends up flagged as broken.
    none->AwakeFromLoad(0);
    EXPECT_EQ((uint32_t)kProceduralFlagBroken, none->GetFlags() & kProceduralFlagBroken);

    ProceduralTexture* first = NewOutput("first", 1);
    ProceduralTexture* third = NewOutput("third", 3);
    first->GetProceduralData().format = 1;
    first->AwakeFromLoad(0);
    // The null entry keeps a slot in the middle of the list, which the next line turns into a
    // reference whose object does not exist.
    ProceduralMaterial* material = NewMaterial("m", {first, nullptr, third});
    material->GetTextures()[1] = PPtr<ProceduralTexture>(987654); // dangling
    material->AwakeFromLoad(0);
    const ProceduralMaterialData& data = material->GetData();
    // The list has an entry for each output although binding stops early; the entries not reached
    // keep texture 0.
    ASSERT_EQ(3u, data.textureData.size());
    EXPECT_EQ(first->GetInstanceID(), data.textureData[0].texture);
    EXPECT_EQ(1, data.textureData[0].format);
    EXPECT_EQ(0, data.textureData[1].texture);
    // Awaking also clears the dangling reference in the material's own list.
    EXPECT_TRUE(material->GetTextures()[1].IsNull());
    EXPECT_EQ(0, data.textureData[2].texture) << "binding stops at the missing one";
    EXPECT_EQ(material, first->GetOwner());
    // NewMaterial had already pointed this texture at the material, yet it has no owner: that link
    // is made by binding, which never got this far.
    EXPECT_EQ(nullptr, third->GetOwner());
    EXPECT_NE(0u, material->GetFlags() & kProceduralFlagBroken);
    EXPECT_EQ(material->GetInstanceID(), data.owner);
}

TEST_F(ProceduralStoredFormTest, ClonesShareTheOutputsAndRenameThemEachTime)
{
    ProceduralTexture* a = NewOutput("A", 1);
    ProceduralTexture* b = NewOutput("B", 2);
    a->AwakeFromLoad(0);
    b->AwakeFromLoad(0);
    ProceduralMaterial* source = NewMaterial("Src", {a, b});
    SubstanceArchive* archive = New<SubstanceArchive>("pack");
    source->SetSubstancePackage(archive);
    // Of these, 0x1000 carries over to the clone and 0x20 does not; the clone gains 0x80 and 0x8.
    source->GetData().flags = 0x20 | 0x1000;
    source->GetData().inputs.push_back(MakeInput("x", 0, 0.25f, 5));
    source->GetData().loadingBehavior = 2;
    source->SetSize(16, 8);
    source->AwakeFromLoad(0);

    // Cloning makes a new material but no new textures, so the rename shows on the source's own
    // outputs.
    ProceduralMaterial* clone = source->Clone();
    EXPECT_STREQ("A (Clone)", a->GetName());
    EXPECT_STREQ("B (Clone)", b->GetName());
    EXPECT_EQ(0x1000u | 0x80u | 0x8u, clone->GetFlags());
    EXPECT_EQ(source->GetTextures(), clone->GetTextures());
    ASSERT_EQ(2u, clone->GetData().textureData.size());
    EXPECT_EQ(b->GetInstanceID(), clone->GetData().textureData[1].texture);
    // The clone shares the archive's data record instead of copying the package.
    EXPECT_EQ(archive->GetData(), clone->GetData().GetArchiveData());
    EXPECT_EQ(2, clone->GetData().loadingBehavior);
    EXPECT_EQ(16, clone->GetWidth());
    EXPECT_EQ(0.25f, clone->GetSubstanceFloat("x"));
    clone->RebuildClone();
    EXPECT_EQ(0u, clone->GetFlags() & kProceduralFlagClone);
    // The returned clone is left to TearDown; what counts here is that the shared outputs get a
    // second suffix.
    source->Clone();
    EXPECT_STREQ("A (Clone) (Clone)", a->GetName());

    // A frozen material's clone binds nothing.
    source->GetData().flags |= kProceduralFlagFrozen;
    ProceduralMaterial* frozen = source->Clone();
    EXPECT_TRUE(frozen->GetData().textureData.empty());

    // Material instantiation goes through the clone, then copies the material fields.
    source->GetData().flags &= ~(uint32_t)kProceduralFlagFrozen;
    ProceduralTexture* owner = New<ProceduralTexture>("owner");
    Material* instance = Material::GetInstantiatedMaterial(source, *owner, true);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(185, instance->GetClassID());
    EXPECT_STREQ("Src (Instance)", instance->GetName());
    // Asking again with the instance and the same owner returns it as it is, with no further
    // clone.
    EXPECT_EQ(instance, Material::GetInstantiatedMaterial(instance, *owner, true));
    // Four suffixes for four clones: two plain ones, the frozen one, which renames although it
    // binds nothing, and the one made by the instantiation.
    EXPECT_STREQ("A (Clone) (Clone) (Clone) (Clone)", a->GetName());
}

TEST_F(ProceduralStoredFormTest, DataCopiesKeepInputValuesByPositionAndShareHolders)
{
    ProceduralTexture* a = NewOutput("A", 0x11);
    ProceduralMaterial* target = NewMaterial("T", {a});
    target->GetData().inputs = {MakeInput("p", 0, 1.0f, 1), MakeInput("q", 0, 2.0f, 2)};
    ProceduralMaterialData source;
    // One input more than the target has. The first two keep the target's values 1 and 2 under the
    // new names and types; the third has no counterpart and brings its own 9.
    source.inputs = {MakeInput("r", 1, 7.0f, 3), MakeInput("s", 1, 8.0f, 4), MakeInput("t", 1, 9.0f, 5)};
    source.flags = 0x40000;
    ProceduralTextureData entry;
    // The instance ID ties the entry to the texture; type is then copied into it, but uploadState
    // is not.
    entry.texture = a->GetInstanceID();
    entry.type = 4;
    entry.uploadState = 3;
    source.textureData.push_back(entry);
    SubstanceRawTextureShared* holder = OSTRA_NEW(SubstanceRawTextureShared, kMemSubstance)();
    // The holder goes from one reference to two here and back to one with the Release below;
    // SetData makes it two again, one for each record.
    source.SetTextureRawData(9, holder);
    holder->Release(); // the record holds the only reference now
    target->SetData(source);
    const ProceduralMaterialData& data = target->GetData();
    ASSERT_EQ(3u, data.inputs.size());
    EXPECT_EQ("r", std::string(data.inputs[0].name.c_str()));
    EXPECT_EQ(1.0f, data.inputs[0].value.scalar[0]);
    EXPECT_EQ(2.0f, data.inputs[1].value.scalar[0]);
    EXPECT_EQ(9.0f, data.inputs[2].value.scalar[0]);
    EXPECT_EQ(1, data.inputs[0].internalType);
    EXPECT_EQ(0x40000u, data.flags);
    EXPECT_EQ(4, a->GetProceduralData().type) << "synced into the texture";
    EXPECT_EQ(0, a->GetProceduralData().uploadState) << "the texture keeps its own upload state";
    EXPECT_EQ(holder, data.GetTextureRawData(9));
    EXPECT_EQ(2, holder->GetRefCount());
    EXPECT_TRUE(target->GetData().RemoveTextureRawData(9));
    // A second removal finds nothing and releases nothing, so the source record's reference is
    // left intact.
    EXPECT_FALSE(target->GetData().RemoveTextureRawData(9));
    EXPECT_EQ(1, holder->GetRefCount());
}

TEST_F(ProceduralStoredFormTest, AlphaSourcesBudgetsAndTheGraphDataRecord)
{
    ProceduralMaterial* material = NewMaterial("m", {});
    ProceduralTextureData diffuse, normal, unmatched;
    // An alpha source is looked up by type: normal asks for 1 and finds diffuse, so it takes
    // diffuse's upper half 0xA and keeps its own lower half 0x77. No entry has type 9, so
    // unmatched keeps its 0x5.
    diffuse.type = 1;
    diffuse.substanceTextureUID = 0x0000000A00000001ull;
    normal.type = 2;
    normal.alphaSource = 1;
    normal.alphaSourceUID = 0x0000000000000077ull;
    unmatched.alphaSource = 9;
    unmatched.alphaSourceUID = 0x5;
    material->GetData().textureData = {diffuse, normal, unmatched};
    material->FixAlphaSourcesUIDs();
    EXPECT_EQ(0x0000000A00000077ull, material->GetData().textureData[1].alphaSourceUID);
    EXPECT_EQ(0x5ull, material->GetData().textureData[2].alphaSourceUID);

    ProceduralTexture* t = NewOutput("t", 0);
    // Just the upper 32 bits are replaced: 5 becomes 7 while the lower 9 stays.
    t->GetProceduralData().alphaSourceUID = (5ull << 32) | 9;
    t->SetAlphaSource(2, 7, true, false);
    EXPECT_EQ((7ull << 32) | 9, t->GetProceduralData().alphaSourceUID);
    EXPECT_EQ(2, t->GetProceduralData().alphaSource);

    // Budget and level do not move together: size 3 has budget 0 but the same level as 2, and -1
    // is treated like 4.
    const struct { int size; size_t budget; int level; } kBudgets[] = {
        {0, 134217728u, 1}, {1, 268435456u, 2}, {2, 536870912u, 3}, {3, 0, 3}, {4, 1, 0}, {-1, 1, 0}};
    SubstanceData* data = SubstanceData::Create();
    EXPECT_EQ(4, data->cacheSize);
    for (const auto& row : kBudgets)
    {
        EXPECT_EQ(row.budget, GetProceduralMemoryBudget(row.size)) << row.size;
        data->SetProceduralMemoryBudget(row.size);
        EXPECT_EQ(row.level, data->budgetLevel) << row.size;
    }
    const uint8_t graph[3] = {1, 2, 3};
    std::vector<ProceduralMaterialData*> materials{&material->GetData()};
    // SetGenerationData takes over a reference instead of adding one, so it gets this one. The
    // Release below then gives back the one from Create, and Clean drops the material's.
    data->AddRef();
    ASSERT_TRUE(AddSubstanceGraphData(data, graph, 3, materials));
    EXPECT_EQ(0, memcmp(graph, data->linkedData, 3));
    // The linked data has to start on a 32-byte boundary, which the three-byte source array does
    // not promise.
    EXPECT_EQ(0u, (uintptr_t)data->linkedData % 32);
    material->GetData().SetGenerationData(data); // takes the extra reference
    data->OnMaterialBeginLoading();
    EXPECT_TRUE(data->AreMaterialsLoading());
    data->OnMaterialFinishedLoading();
    EXPECT_FALSE(data->AreMaterialsLoading());
    data->Release();
    material->GetData().Clean();
    // The list still points into the material, which Clean emptied but did not destroy.
    SetMaterialsBroken(materials);
    EXPECT_NE(0u, material->GetFlags() & kProceduralFlagBroken);
}
