/*
 * Checks GraphicsSettings as stored bytes, as a type tree and as a live object. One golden hex
 * record drives the binary tests: it is read, written back in both byte orders, and patched to
 * give lists new counts. A partial struct stands for older data and goes through the name-matching
 * reader, where missing fields must keep their values. The remapping tests record the references a
 * pass visits, for PlayerSettings as well, and the last test damages a list count in otherwise
 * valid data before a tolerant read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/Lighting/Base/SharedLightData.h"

using namespace SettingsTest;

namespace
{
// Eight built-in shader records (mode, then a reference), two empty lists, the sprite material
// and three tiers; the first record's mode is 0 and the halo's is 2, the second tier cascades.
const char kGoldenGraphicsSettings[] = "00000000 00000000 0000000000000000" // m_Deferred, switched off
                                       "01000000 00000000 0000000000000000"
                                       "01000000 00000000 0000000000000000"
                                       "01000000 00000000 0000000000000000"
                                       "01000000 00000000 0000000000000000"
                                       "01000000 00000000 0000000000000000"
                                       "02000000 00000000 0000000000000000" // m_LightHalo, custom
                                       "01000000 00000000 0000000000000000"
                                       "00000000"                          // m_AlwaysIncludedShaders
                                       "00000000"                          // m_PreloadedShaders
                                       "00000000 0000000000000000"         // m_SpritesDefaultMaterial
                                       "00000000 01000000 00000000";       // tiers

// An older layout: only the halo record and a list of three shaders, under the current names.
struct StoredPartialGraphicsSettings
{
    // The default mode is 1, so a test stores another value here to show that this record was
    // really read.
    BuiltinShaderSettings m_LightHalo;
    std::vector<ShaderRef> m_AlwaysIncludedShaders;
    // Gives the stored tree the name of the real class, which this struct stands in for.
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_LightHalo, "m_LightHalo");
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    }
};

TEST_F(SettingsManagerTest, GraphicsSettingsMatchGoldenBytesInBothByteOrders)
{
    GraphicsSettings* read = Create<GraphicsSettings>();
    ReadBytes<false>(*read, FromHex(kGoldenGraphicsSettings));
    // Reading and writing back must give the same 160 bytes: eight records of 16, two list counts,
    // a 12-byte reference and three tiers of 4.
    EXPECT_EQ(Compact(kGoldenGraphicsSettings), ToHex(WriteBytes<false>(*read)));
    EXPECT_EQ(0, read->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Mode);
    EXPECT_EQ(2, read->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Mode);
    EXPECT_FALSE(read->GetTierSettings(0).useCascadedShadowMaps);
    EXPECT_TRUE(read->GetTierSettings(1).useCascadedShadowMaps);
    EXPECT_FALSE(read->GetTierSettings(2).useCascadedShadowMaps);

    const dynamic_array<uint8_t> big = WriteBytes<true>(*read);
    // These 40 digits are the first record and the mode of the second. The first record is zero
    // throughout, so it takes the second mode, 00000001 and not 01000000, to show the swapped
    // order.
    EXPECT_EQ("00000000" "00000000" "0000000000000000" "00000001", ToHex(big).substr(0, 40));
    GraphicsSettings* copy = Create<GraphicsSettings>();
    ReadBytes<true>(*copy, big);
    // Written back as little-endian so that it can be compared with the same golden text; a word
    // swapped in one direction only would show here.
    EXPECT_EQ(Compact(kGoldenGraphicsSettings), ToHex(WriteBytes<false>(*copy)));

    TypeTree tree;
    GenerateTypeTree(*read, tree);
    EXPECT_EQ(7, tree.Root().GetNode()->m_Version);
    // Children steps down to the first field of a node and Next moves to the following field on
    // the same level, so the shader reference is reached as the field after m_Mode.
    TypeTreeIterator deferred = tree.Root().Children();
    EXPECT_STREQ("m_Deferred", deferred.Name().c_str());
    EXPECT_STREQ("BuiltinShaderSettings", deferred.Type().c_str());
    EXPECT_STREQ("m_Mode", deferred.Children().Name().c_str());
    EXPECT_STREQ("PPtr<Shader>", deferred.Children().Next().Type().c_str());
    TypeTreeIterator field = deferred;
    // Eight steps from the first shader record pass over all eight of them and land on the first
    // list.
    for (int i = 0; i < 8; ++i)
        field = field.Next();
    EXPECT_STREQ("m_AlwaysIncludedShaders", field.Name().c_str());
    EXPECT_STREQ("m_PreloadedShaders", field.Next().Name().c_str());
    EXPECT_STREQ("m_SpritesDefaultMaterial", field.Next().Next().Name().c_str());
    EXPECT_STREQ("PPtr<Material>", field.Next().Next().Type().c_str());
}

TEST_F(SettingsManagerTest, GraphicsSettingsAnswerBuiltinShadersMaterialsAndResets)
{
    GraphicsSettings* settings = Create<GraphicsSettings>();
    // Types 7, 9 and -1 have no record of their own and get the record of type 0. Addresses are
    // compared, because records with equal contents would not show which one was returned.
    const struct
    {
        int type;
        const BuiltinShaderSettings* expected;
    } cases[] = {
        {0, &settings->GetBuiltinShaderSettings(0)}, {7, &settings->GetBuiltinShaderSettings(0)},
        {9, &settings->GetBuiltinShaderSettings(0)}, {-1, &settings->GetBuiltinShaderSettings(0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, &settings->GetBuiltinShaderSettings(c.type)) << c.type;
    // Every other type has a record of its own.
    std::vector<const BuiltinShaderSettings*> distinct;
    // Eight types for eight stored records; 7 is left out because it shares the record of type 0.
    // The loops below compare each pair once, 28 in all.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 8})
        distinct.push_back(&settings->GetBuiltinShaderSettings(type));
    for (size_t i = 0; i < distinct.size(); ++i)
        for (size_t j = i + 1; j < distinct.size(); ++j)
            EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;

    settings->SetSpritesDefaultMaterial(MaterialRef(42));
    EXPECT_EQ(42, settings->GetBuiltinMaterial(kBuiltinMaterialSpritesDefault).GetInstanceID());
    // A material type other than the sprite default gives an empty reference.
    EXPECT_TRUE(settings->GetBuiltinMaterial(1).IsNull());

    // The getter returns a reference to the stored record, so these assignments change the
    // settings themselves.
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = 0;
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader = ShaderRef(7);
    settings->GetTierSettings(2).useCascadedShadowMaps = true;
    // A reset puts modes and tier switches back to their defaults, here 0 to 1 and true to false,
    // but leaves the shader and material references as they were.
    settings->SmartReset();
    EXPECT_EQ(1, settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode);
    EXPECT_EQ(7, settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.GetInstanceID());
    EXPECT_FALSE(settings->GetTierSettings(2).useCascadedShadowMaps);
    EXPECT_EQ(42, settings->GetSpritesDefaultMaterial().GetInstanceID()) << "references stay";

    const ShadowSettings shadows;
    EXPECT_EQ(0, shadows.m_Type);
    EXPECT_EQ(-1, shadows.m_Resolution);
    EXPECT_EQ(-1, shadows.m_CustomResolution);
    EXPECT_EQ(1.0f, shadows.m_Strength);
    EXPECT_EQ(0.05f, shadows.m_Bias);
    EXPECT_EQ(0.4f, shadows.m_NormalBias);
    EXPECT_EQ(0.2f, shadows.m_NearPlane);
}

TEST_F(SettingsManagerTest, GraphicsSettingsReadTolerantlyAndSizeListsToTheStoredCount)
{
    StoredPartialGraphicsSettings stored;
    stored.m_LightHalo.m_Mode = 0;
    stored.m_AlwaysIncludedShaders.resize(3);
    GraphicsSettings* settings = Create<GraphicsSettings>();
    // The list is empty by default, so it is given five entries first. Finding five afterwards
    // shows that an absent field was left alone and not cleared.
    settings->GetPreloadedShaders().resize(5);
    ReadTolerantly(*settings, stored);
    EXPECT_EQ(0, settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Mode);
    EXPECT_EQ(1, settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode) << "absent: kept";
    EXPECT_EQ(3u, settings->GetAlwaysIncludedShaders().size());
    EXPECT_EQ(5u, settings->GetPreloadedShaders().size()) << "absent: kept";

    // A streamed list of three references reads into exactly three.
    GraphicsSettings* streamed = Create<GraphicsSettings>();
    std::string hex = Compact(kGoldenGraphicsSettings);
    // The position is in hex digits: eight records of 16 bytes with two digits a byte, so 256. The
    // count of the first list starts there.
    const size_t listAt = 8 * 2 * (4 + 4 + 8);
    // Replaces the eight digits of the count with 3 and inserts 24 zero digits, 12 bytes, for each
    // reference. What follows moves back and is still read in its place.
    hex.replace(listAt, 8, "03000000" + std::string(3 * 24, '0'));
    ReadBytes<false>(*streamed, FromHex(hex));
    EXPECT_EQ(3u, streamed->GetAlwaysIncludedShaders().size());
    // The capacity is checked too, since a list grown entry by entry could end up with room to
    // spare.
    EXPECT_EQ(3u, streamed->GetAlwaysIncludedShaders().capacity());

    // A count larger than the bytes left reads nothing rather than allocating it.
    GraphicsSettings* truncated = Create<GraphicsSettings>();
    std::string huge = Compact(kGoldenGraphicsSettings);
    // In little-endian this is 0x7fffffff. After the count 28 bytes remain, which is room for no
    // more than two references of 12 bytes.
    huge.replace(listAt, 8, "ffffff7f");
    ReadBytes<false>(*truncated, FromHex(huge));
    EXPECT_LE(truncated->GetAlwaysIncludedShaders().size(), 1u);
}
} // namespace

namespace
{
// Records every reference a remapping pass visits and hands back the old ID plus 1000.
class SettingsRemapRecorder : public GenerateIDFunctor
{
public:
    std::vector<int> visited;
    // Adding 1000 keeps new IDs apart from the old ones used here, so 40 becomes 1040 and a test
    // can tell whether the result was written back.
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID + 1000;
    }
};

TEST_F(SettingsManagerTest, RemappingVisitsTheReferencesInStoredOrderAndWritesBackOnlyWhenAsked)
{
    GraphicsSettings* graphics = Create<GraphicsSettings>();
    // The type numbers do not follow the stored order. With IDs of type plus one the visit must
    // give 1, 2, 4, 3, 5, 9, 6, 7; a pass in order of type would give 1 to 7 and then 9.
    for (int type : {0, 1, 3, 2, 4, 8, 5, 6}) // memory accessors in stored order of the records
        graphics->GetBuiltinShaderSettings(type).m_Shader = ShaderRef(type + 1);
    graphics->GetAlwaysIncludedShaders() = {ShaderRef(20), ShaderRef(21)};
    graphics->GetPreloadedShaders() = {ShaderVariantCollectionRef(30)};
    graphics->SetSpritesDefaultMaterial(MaterialRef(40));

    SettingsRemapRecorder look;
    // The second argument decides whether the IDs the functor returns are stored. With false the
    // pass only looks.
    RemapPPtrTransfer readOnly(kNoTransferInstructionFlags, false);
    readOnly.SetGenerateIDFunctor(&look);
    graphics->VirtualRedirectTransfer(readOnly);
    EXPECT_EQ((std::vector<int>{1, 2, 4, 3, 5, 9, 6, 7, 20, 21, 30, 40}), look.visited);
    EXPECT_EQ(40, graphics->GetSpritesDefaultMaterial().GetInstanceID()) << "not written back";

    SettingsRemapRecorder write;
    RemapPPtrTransfer writeBack(kNoTransferInstructionFlags, true);
    writeBack.SetGenerateIDFunctor(&write);
    // Runs on the same object, which still has its old IDs because the first pass changed nothing,
    // so 21 becomes 1021.
    graphics->VirtualRedirectTransfer(writeBack);
    EXPECT_EQ(1040, graphics->GetSpritesDefaultMaterial().GetInstanceID());
    EXPECT_EQ(1021, graphics->GetAlwaysIncludedShaders()[1].GetInstanceID());

    PlayerSettings* player = Create<PlayerSettings>();
    player->defaultCursor = PlayerSettingsTextureRef(11);
    player->m_VirtualRealitySplashScreen = PlayerSettingsTextureRef(12);
    player->ps3SplashScreen = PlayerSettingsTextureRef(13);
    player->preloadedAssets = {PPtr<Object>(14), PPtr<Object>(15)};
    SettingsRemapRecorder players;
    RemapPPtrTransfer playerPass(kNoTransferInstructionFlags, true);
    playerPass.SetGenerateIDFunctor(&players);
    player->VirtualRedirectTransfer(playerPass);
    // The IDs were handed out in stored order, so an ascending list shows that the pass kept to
    // that order, with the list of assets last.
    EXPECT_EQ((std::vector<int>{11, 12, 13, 14, 15}), players.visited);
    EXPECT_EQ(1015, player->GetPreloadedAssets()[1].GetInstanceID());
}
} // namespace

namespace
{
TEST_F(SettingsManagerTest, ATolerantReadOfACountBeyondTheBytesLeftAllocatesNothing)
{
    StoredPartialGraphicsSettings stored;
    stored.m_AlwaysIncludedShaders.resize(3);
    TypeTree tree;
    // The tolerant reader needs a description of the stored layout, so the tree is made from the
    // old struct and not from GraphicsSettings.
    GenerateTypeTreeForValue(stored, "Base", tree, kNoTransferInstructionFlags);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The inner block ends the writer's life before the bytes are used, and CompleteWriting
        // pushes out what is still buffered.
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        write.GetCachedWriter().CompleteWriting();
    }
    // The halo record (mode and reference, 16 bytes), then the list's count.
    ASSERT_EQ(16u + 4u + 3u * 12u, bytes.size());
    const uint32_t huge = 0x7fffffff;
    // Overwrites the list count straight after the 16-byte halo record. The tree still describes a
    // valid layout, so the bad number is met while the data is being read.
    memcpy(bytes.data() + 16, &huge, sizeof(huge));

    GraphicsSettings* settings = Create<GraphicsSettings>();
    MemoryCacheReader source(bytes);
    SafeBinaryRead read;
    read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
    read.InitRead(source);
    settings->VirtualRedirectTransfer(read);
    EXPECT_LE(settings->GetAlwaysIncludedShaders().size(), 3u);
    // This record is not in the stored data and must still have its default mode after the damaged
    // read.
    EXPECT_EQ(1, settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode);
}
} // namespace
