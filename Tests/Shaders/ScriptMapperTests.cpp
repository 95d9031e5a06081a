// The shader name map: lookups with renamed and hidden namesakes, its stored form, and the lookup
// the parser uses for fallbacks and dependencies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Base/LastParsedShaderName.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/LiveObjects.h"
#include "Support/ShaderAssetWriter.h"

namespace
{
// The stored mapper as a file holds it, pairs as given (repeats included).
struct StoredScriptMapper
{
    // A vector of pairs rather than a map, so that one shader or one name can occur several times.
    // The streamed reader goes by position, so the order and types of the fields in Transfer must
    // follow those of the real mapper.
    std::vector<std::pair<TestSupport::StoredShaderRef, core::string> > pairs;
    bool preload = false;
    static const char* GetTypeString() { return "ScriptMapper"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pairs, "m_Shaders");
        transfer.Transfer(preload, "m_PreloadShaders");
    }
};

// Lookups may parse shaders, which needs a device: the recording one, on which every program runs.
class ScriptMapperTest : public conversiontest::ConversionTest
{
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        m_Device->SetRenderer(kGfxRendererNull);
        Object::StaticInitialize();
        // The classes have to be registered before InitializeAllClasses, and only after that can
        // the mapper object be produced.
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_ScriptMapper();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Mapper = New<ScriptMapper>();
        // FindZazovoDorShader takes no mapper argument; it reaches this one through the manager
        // context.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // The context entry is cleared first, so that it does not outlive the mapper deleted on
        // the next line. Objects go before their classes are cleaned up, and the base fixture,
        // which was set up first, is taken down last.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ConversionTest::TearDown();
    }

    // The instance ID is what a PPtr refers to, so it is assigned before the object is handed out.
    // Callers do not delete the object; TearDown deletes those still alive.
    template<class T>
    static T* New()
    {
        T* object = (T*)ProduceObjectOfType<T>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // The name goes only into the mapper's entry. The shader itself is not told of it, which
    // matters to lookups that go by the shader's own name.
    Shader* AddShader(const char* name, int hideFlags = 0)
    {
        Shader* shader = New<Shader>();
        shader->SetHideFlags(hideFlags);
        m_Mapper->AddBuiltinShader(name, PPtr<Shader>(shader));
        return shader;
    }

    ScriptMapper* m_Mapper = nullptr;
};

// The name is looked up as given, and failing that under its new name from the rename table.
// "Diffuse" and " Diffuse" both lead to "Legacy Shaders/Diffuse", whereas a lower-case "diffuse"
// or a trailing space matches nothing.
TEST_F(ScriptMapperTest, FindShaderTakesOldNamesThroughTheRenameTableCaseSensitively)
{
    Shader* diffuse = AddShader("Legacy Shaders/Diffuse");
    Shader* skybox = AddShader("Skybox/6 Sided");
    Shader* fast = AddShader("Legacy Shaders/Diffuse Fast");
    const struct
    {
        const char* name;
        Shader* expected;
    } cases[] = {
        {"Legacy Shaders/Diffuse", diffuse},
        {"Diffuse", diffuse},
        {" Diffuse", diffuse},
        {"diffuse", nullptr},
        {"Diffuse ", nullptr},
        {"RenderFX/Skybox", skybox},
        {" Diffuse (fast)", fast},
        {"Diffuse Fast", fast},
        {"Skybox/Cubemap", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, m_Mapper->FindShader(c.name)) << "'" << c.name << "'";
    // RenameShader returns the new name for an old one and null when the table has no entry, as
    // for this name, which is itself already a new one.
    EXPECT_STREQ("Nature/Terrain/Diffuse", RenameShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"));
    EXPECT_EQ(nullptr, RenameShader("Legacy Shaders/Diffuse"));
}

TEST_F(ScriptMapperTest, AmongNamesakesTheLastLiveOneWinsUnlessItIsHidden)
{
    // The results fit a rule that a shader is hidden only when all bits of 61 (binary 111101) are
    // set. 61 and 63 (111111) contain them all, 60 (111100) lacks the lowest bit, and 1 has
    // nothing but the lowest.
    const struct
    {
        int laterHideFlags;
        bool laterWins;
    } cases[] = {{0, true}, {61, false}, {63, false}, {60, true}, {1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.laterHideFlags);
        // "Later" in the map's order: the larger instance ID.
        Shader* first = New<Shader>();
        Shader* second = New<Shader>();
        // Which of the two got the smaller ID is compared rather than inferred from the order of
        // creation.
        Shader* earlier = first->GetInstanceID() < second->GetInstanceID() ? first : second;
        Shader* later = earlier == first ? second : first;
        later->SetHideFlags(c.laterHideFlags);
        // Added in the order a read rebuilds them.
        m_Mapper->AddBuiltinShader("Twin", PPtr<Shader>(earlier));
        m_Mapper->AddBuiltinShader("Twin", PPtr<Shader>(later));
        EXPECT_EQ(c.laterWins ? later : earlier, m_Mapper->FindShader("Twin"));
        // With the earlier one gone, the later one is the only live match, hidden or not.
        DestroySingleObject(earlier);
        EXPECT_EQ(later, m_Mapper->FindShader("Twin"));
        // Both are gone at the end of a turn, so the next case starts without a live "Twin" from
        // this one.
        DestroySingleObject(later);
        EXPECT_EQ(nullptr, m_Mapper->FindShader("Twin"));
    }

    // A destroyed shader under the old name falls through to the new name.
    Shader* stale = AddShader("Diffuse");
    Shader* legacy = AddShader("Legacy Shaders/Diffuse");
    // While its shader lives, the exact name takes precedence over the renamed one.
    EXPECT_EQ(stale, m_Mapper->FindShader("Diffuse"));
    DestroySingleObject(stale);
    EXPECT_EQ(legacy, m_Mapper->FindShader("Diffuse"));
}

TEST_F(ScriptMapperTest, AddingAShaderAgainMovesItToItsNewName)
{
    Shader* shader = AddShader("First");
    // The mapper keeps one name per shader, so the second call has to drop the old entry from both
    // directions of the map. That is why both sizes below are still 1.
    m_Mapper->AddBuiltinShader("Second", PPtr<Shader>(shader));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("First"));
    EXPECT_EQ(shader, m_Mapper->FindShader("Second"));
    EXPECT_EQ(1u, m_Mapper->GetShaders().GetObjectToName().size());
    EXPECT_EQ(1u, m_Mapper->GetShaders().GetNameToObject().size());
}

TEST_F(ScriptMapperTest, ReadingKeepsTheFirstNameOfARepeatedShaderAndRebuildsTheNameHalf)
{
    // a has the smaller instance ID.
    Shader* first = New<Shader>();
    Shader* second = New<Shader>();
    Shader* a = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    Shader* b = a == first ? second : first;
    StoredScriptMapper stored;
    stored.preload = true;
    auto pair = [](Shader* shader, const char* name) {
        TestSupport::StoredShaderRef ref;
        ref.fileID = shader->GetInstanceID(); // in-memory transfers store instance IDs
        return std::make_pair(ref, core::string(name));
    };
    // Each shader occurs twice under different names, and "Shared" is used by both. Keeping the
    // first name of each shader turns the four pairs into two entries, both named "Shared";
    // "Renamed" and "Other" are dropped.
    stored.pairs = {pair(b, "Shared"), pair(a, "Shared"), pair(a, "Renamed"), pair(b, "Other")};

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "byte-swapped" : "native");
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, swapped);
        ScriptMapper* read = New<ScriptMapper>();
        // An entry from before the read, and for a shader that is also in the stream. The read
        // must replace the map and not merge into it, or "Leftover" could still be found.
        read->AddBuiltinShader("Leftover", PPtr<Shader>(a));
        MemoryCacheReader source(bytes);
        if (swapped)
        {
            StreamedBinaryRead<true> reader;
            reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read->VirtualRedirectTransfer(reader);
            // End returns the position reached. Equality with the size shows that the read
            // consumed the whole stream, including the preload flag behind the pairs.
            EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
        }
        else
        {
            StreamedBinaryRead<false> reader;
            reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
            read->VirtualRedirectTransfer(reader);
            EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
        }
        EXPECT_TRUE(read->GetPreloadShaders());
        const NameToObjectMap& map = read->GetShaders();
        ASSERT_EQ(2u, map.GetObjectToName().size());
        EXPECT_STREQ("Shared", map.GetObjectToName().at(PPtr<Shader>(a)).c_str());
        EXPECT_STREQ("Shared", map.GetObjectToName().at(PPtr<Shader>(b)).c_str());
        ASSERT_EQ(2u, map.GetNameToObject().size());
        // Namesakes in ascending instance-ID order, whatever the stored order.
        auto range = map.GetNameToObject().equal_range("Shared");
        // The name half allows equal keys, so namesakes are taken as a range; its order decides
        // which of them a lookup prefers.
        ASSERT_EQ(2, std::distance(range.first, range.second));
        EXPECT_EQ(a->GetInstanceID(), range.first->second.GetInstanceID());
        EXPECT_EQ(b->GetInstanceID(), std::next(range.first)->second.GetInstanceID());
        // b has the larger instance ID and is the last of the range, so it wins although it came
        // first in the stream.
        EXPECT_EQ(b, read->FindShader("Shared"));
        EXPECT_EQ(nullptr, read->FindShader("Leftover"));
        EXPECT_EQ(nullptr, read->FindShader("Other"));
    }
}

TEST_F(ScriptMapperTest, InstructionBit25LeavesTheMapOutWhilePreloadingIsOff)
{
    Shader* shader = AddShader("Kept");
    for (bool preload : {false, true})
    {
        SCOPED_TRACE(preload ? "preloading" : "not preloading");
        m_Mapper->SetPreloadShaders(preload);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        // The same instruction bit is set on both turns, so the difference in size comes from the
        // preload setting alone: 4 + 12 + 8 + 1 = 25 bytes with it on, 1 byte with it off.
        write.Init((TransferInstructionFlags)(1 << 25)).InitWrite(sink);
        m_Mapper->VirtualRedirectTransfer(write);
        // The writer is cached, so the size of bytes is final only after this call.
        write.GetCachedWriter().CompleteWriting();
        // The map: a count, one reference (4 + 8 bytes) and "Kept" (4 + 4); then the flag byte.
        EXPECT_EQ(preload ? 4u + 12u + 8u + 1u : 1u, bytes.size());
    }
    (void)shader;
}

TEST_F(ScriptMapperTest, FindZazovoDorShaderLooksInTheDependenciesOfABakedShaderOnly)
{
    // Not added to the mapper, so finding it shows that the dependency list was searched.
    Shader* legacy = New<Shader>();
    Shader* mapped = AddShader("Mapped");
    // Loaded and not yet parsed: reaching it parses it, which gives it its name.
    legacy->SetScriptDontDirty(core::string("Shader \"Legacy Shaders/Diffuse\" { SubShader { Pass { } } }"));
    legacy->AwakeFromLoadThreaded();
    ASSERT_TRUE(legacy->NeedsParsing());
    // This name is shared global state. The lookup may parse a shader on the way, and must leave
    // the caller's name in place afterwards.
    ZazovoDor::LastParsedShaderName() = "Caller";

    Shader::Dependencies dependencies;
    dependencies.push_back(PPtr<Shader>(mapped));
    dependencies.push_back(PPtr<Shader>(legacy));
    // With true only the given dependencies are searched. "Diffuse" is renamed to "Legacy
    // Shaders/Diffuse", which legacy answers to once the search has parsed it.
    EXPECT_EQ(legacy, FindZazovoDorShader("Diffuse", dependencies, true));
    EXPECT_FALSE(legacy->NeedsParsing());
    EXPECT_EQ(legacy, FindZazovoDorShader("Legacy Shaders/Diffuse", dependencies, true));
    EXPECT_EQ(nullptr, FindZazovoDorShader("Mapped", dependencies, true)) << "not by the mapper's name";
    EXPECT_EQ(2u, dependencies.size());
    EXPECT_STREQ("Caller", ZazovoDor::LastParsedShaderName().c_str());

    Shader::Dependencies recorded;
    // With false the mapper is searched, and a shader found there is added to the list unless
    // already in it. A miss, as with "Missing" below, leaves the list alone.
    EXPECT_EQ(mapped, FindZazovoDorShader("Mapped", recorded, false));
    EXPECT_EQ(mapped, FindZazovoDorShader("Mapped", recorded, false));
    ASSERT_EQ(1u, recorded.size()) << "recorded once";
    EXPECT_EQ(mapped->GetInstanceID(), recorded[0].GetInstanceID());
    EXPECT_EQ(nullptr, FindZazovoDorShader("Missing", recorded, false));
    EXPECT_EQ(1u, recorded.size());
    EXPECT_STREQ("Caller", ZazovoDor::LastParsedShaderName().c_str());
}
} // namespace
