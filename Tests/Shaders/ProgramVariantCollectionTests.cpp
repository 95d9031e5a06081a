// Shader variant collections: the sorted variant lists, the stored form in every reader, and the
// reference remapping of the map's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConversionTestSupport.h"
#include "GfxDevice/GfxDeviceTestSupport.h"
#include "GfxDevice/Support/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Model/SubShader.h"
#include "Runtime/Shaders/Programs/Program.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LiveObjects.h"
#include "Support/ObjectBytes.h"

typedef ShaderVariantCollection::VariantInfo VariantInfo;

namespace ProgramVariantCollectionTestsSupport
{
// Starts the object system anew for each test and gives it short ways to make shaders and
// collections, to write and read them as bytes, and to list what a collection holds.
class VariantCollectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_ShaderVariantCollection();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        // keywords::Create turns a name into its index, which is what Set() takes.
        m_Fog = keywords::Create("FOG_EXP");
        m_Red = keywords::Create("RED");
    }
    void TearDown() override
    {
        // Objects go before their classes, so the shaders and collections the tests make need no
        // clean-up of their own.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
    }
    static Shader* NewShader()
    {
        Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        // Collections refer to shaders by instance ID, so a shader needs one before it is added.
        Object::AllocateAndAssignInstanceID(shader);
        return shader;
    }
    static ShaderVariantCollection* NewCollection()
    {
        ShaderVariantCollection* c =
            (ShaderVariantCollection*)ProduceObjectOfType<ShaderVariantCollection>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(c);
        return c;
    }
    // Takes keyword indices, not names. An index is a bit position across 32-bit words: 255 is the
    // top bit of word 7, and 0 and 1 together make word 0 equal to 3.
    ShaderKeywordSet Set(std::initializer_list<int> indices)
    {
        ShaderKeywordSet s;
        for (int i : indices)
            s.Enable(i);
        return s;
    }
    template<bool kSwap>
    static dynamic_array<uint8_t> WriteObject(Object& object)
    {
        return TestSupport::WriteObjectBytes(object, kSwap);
    }
    template<bool kSwap>
    static void ReadObject(Object& object, dynamic_array<uint8_t>& bytes)
    {
        // kSwap has to match the one the bytes were written with. The reader works straight on
        // `bytes`, which must stay alive until End().
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<kSwap> read;
        read.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
        object.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    // Every (shader, pass type, keywords) in stored order.
    static std::vector<std::string> Listing(const ShaderVariantCollection& c)
    {
        // Each line reads like "12/4/RED". Comparing two listings therefore checks the order as
        // well as the contents, and shader IDs agree after a round trip because the same live
        // shaders are referred to.
        std::vector<std::string> out;
        for (const auto& entry : c.GetShaders())
            for (const VariantInfo& v : entry.second.variants)
            {
                OstraStr names;
                keywords::KeywordSetToString(v.keywords, names);
                out.push_back(std::to_string(entry.first.GetInstanceID()) + "/" + std::to_string(v.passType) + "/" +
                              std::string(names.data(), names.size()));
            }
        return out;
    }

    int m_Fog = -1, m_Red = -1;
};
} // namespace ProgramVariantCollectionTestsSupport
using namespace ProgramVariantCollectionTestsSupport;

TEST_F(VariantCollectionTest, VariantsAreListedOnceInSortedOrderAndRefusedOutsideTheLightModes)
{
    ShaderVariantCollection* c = NewCollection();
    Shader* shader = NewShader();
    // `what` labels a failure and `added` is the answer AddVariant should give. The rows are added
    // out of order on purpose, with one repeat and three that must be refused: two pass types out
    // of range and a null shader.
    const struct
    {
        const char* what;
        Shader* shader;
        int passType;
        ShaderKeywordSet keywords;
        bool added;
    } adds[] = {
        {"new", shader, 5, Set({}), true},
        {"word 7 before word 0", shader, 4, Set({255}), true},
        {"new", shader, 4, Set({0, 1}), true},
        {"new", shader, 4, Set({}), true},
        {"again", shader, 4, Set({0, 1}), false},
        {"pass type 13", shader, 13, Set({}), false},
        {"negative pass type", shader, -1, Set({}), false},
        {"no shader", nullptr, 4, Set({}), false},
    };
    for (const auto& a : adds)
        EXPECT_EQ(a.added, c->AddVariant(a.shader, a.passType, a.keywords)) << a.what;
    // Eight calls, of which four were accepted.
    EXPECT_EQ(4, c->GetVariantCount());
    // A reference into the collection and not a copy, so the removals below show through it. It
    // must not be used after ClearVariants, which drops the entry it belongs to.
    const std::vector<VariantInfo>& variants = c->GetShaders().begin()->second.variants;
    ASSERT_EQ(4u, variants.size());
    // The pass type sorts first, which puts 5 last. Within pass type 4 the high keyword words
    // decide before the low ones: {0, 1} has 0 in word 7 and 3 in word 0, so it comes before
    // {255}, whose word 7 is 0x80000000.
    EXPECT_TRUE(variants[0] == VariantInfo(4, Set({})));
    EXPECT_TRUE(variants[1] == VariantInfo(4, Set({0, 1})));
    EXPECT_TRUE(variants[2] == VariantInfo(4, Set({255})));
    EXPECT_TRUE(variants[3] == VariantInfo(5, Set({})));

    EXPECT_TRUE(c->ContainsVariant(shader, 4, Set({0, 1})));
    // Keywords have to match exactly; a part of a listed set, such as {0} of {0, 1}, does not
    // count.
    EXPECT_FALSE(c->ContainsVariant(shader, 4, Set({0})));
    EXPECT_FALSE(c->ContainsVariant(shader, 13, Set({})));
    EXPECT_FALSE(c->ContainsVariant(NewShader(), 4, Set({})));
    EXPECT_FALSE(c->ContainsVariant(nullptr, 4, Set({})));

    EXPECT_TRUE(c->RemoveVariant(shader, 4, Set({0, 1})));
    EXPECT_FALSE(c->RemoveVariant(shader, 4, Set({0, 1})));
    EXPECT_FALSE(c->RemoveVariant(shader, 13, Set({})));
    EXPECT_FALSE(c->RemoveVariant(NewShader(), 4, Set({})));
    EXPECT_TRUE(variants[1] == VariantInfo(4, Set({255}))) << "later variants move up";
    // Loops over a copy, because each removal changes the vector that `variants` refers to and
    // would upset an iteration over it.
    for (const VariantInfo& v : std::vector<VariantInfo>(variants))
        EXPECT_TRUE(c->RemoveVariant(shader, v.passType, v.keywords));
    EXPECT_EQ(0, c->GetVariantCount());
    EXPECT_EQ(1u, c->GetShaders().size()) << "an emptied shader keeps its entry";
    c->ClearVariants();
    EXPECT_TRUE(c->GetShaders().empty());
}

TEST_F(VariantCollectionTest, ScriptKeywordsAreTrimmedAndEmptyOnesSkipped)
{
    // Three strings give one keyword: spaces and tabs around a name are cut off, and a string with
    // nothing left adds nothing.
    EXPECT_EQ(Set({m_Fog}), ScriptKeywordsToKeywordSet({"  FOG_EXP\t", "", " \t "}));
    // The result is a set of bits, so the order of the names makes no difference.
    EXPECT_EQ(Set({m_Fog, m_Red}), ScriptKeywordsToKeywordSet({"RED", "FOG_EXP"}));
    EXPECT_EQ(Set({}), ScriptKeywordsToKeywordSet({}));
}

TEST_F(VariantCollectionTest, ACollectionMadeFromCodeIsHiddenAndOfItsClass)
{
    ShaderVariantCollection* c = CreateShaderVariantCollection();
    ASSERT_NE(nullptr, c);
    // The class ID 200 is also what the name is looked up by in the last check.
    EXPECT_EQ(200, c->GetClassID());
    EXPECT_EQ(61, (int)c->GetHideFlags());
    EXPECT_EQ(0, c->GetVariantCount());
    EXPECT_STREQ("ShaderVariantCollection", Object::ClassIDToString(200));
}

TEST_F(VariantCollectionTest, TheStoredFormListsShadersThenVariantsWithKeywordNamesAndReadsBackInEveryReader)
{
    ShaderVariantCollection* c = NewCollection();
    c->SetName("C");
    Shader* a = NewShader();
    Shader* b = NewShader();
    // Shader b gets pass type 4 before 0, so the stored form has to show the sorted order and not
    // the order of the calls.
    c->AddVariant(b, 4, Set({m_Red, m_Fog}));
    c->AddVariant(a, 1, Set({}));
    c->AddVariant(b, 0, Set({m_Red}));

    dynamic_array<uint8_t> bytes = WriteObject<false>(*c);
    // m_Name "C", then the map.
    std::vector<uint32_t> expected = {1, 'C', 2};
    // The map is stored in the order of its keys, and which shader has the lower instance ID is
    // not fixed, so it is asked here.
    const bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    auto shaderEntry = [&](Shader* s) {
        expected.push_back((uint32_t)s->GetInstanceID()); // outside a file: the instance ID
        expected.push_back(0);                              // the 64-bit path ID
        expected.push_back(0);
    };
    // A string is stored as its length and then its characters in whole words filled up with
    // zeros: "RED" is 3 followed by one word, and "" is the length 0 alone. The pass type comes
    // after it.
    auto variant = [&](const std::string& names, uint32_t passType) {
        expected.push_back((uint32_t)names.size());
        for (size_t i = 0; i < names.size(); i += 4)
        {
            uint32_t word = 0;
            // The last word may have fewer than four characters left. Copying only those keeps the
            // read inside the string, and the zero in `word` supplies the padding.
            memcpy(&word, names.data() + i, std::min<size_t>(4, names.size() - i));
            expected.push_back(word);
        }
        expected.push_back(passType);
    };
    // The order of the two names is taken from KeywordSetToString instead of being assumed. The
    // check after it makes sure that a single space separates them.
    OstraStr both;
    keywords::KeywordSetToString(Set({m_Red, m_Fog}), both);
    const std::string bothNames(both.data(), both.size());
    ASSERT_EQ(std::string::npos, bothNames.find("  "));
    // Shader a has one variant and b has two, so the count in front of each list differs.
    for (Shader* s : aFirst ? std::vector<Shader*>{a, b} : std::vector<Shader*>{b, a})
    {
        shaderEntry(s);
        if (s == a)
        {
            expected.push_back(1);
            variant("", 1);
        }
        else
        {
            expected.push_back(2);
            variant("RED", 0);
            variant(bothNames, 4);
        }
    }
    // Rounded up so that the copy fits even if the byte count were not a multiple of four; the
    // size check below then reports that case.
    std::vector<uint32_t> written((bytes.size() + 3) / 4);
    memcpy(written.data(), bytes.data(), bytes.size());
    EXPECT_EQ(expected.size() * 4, bytes.size());
    EXPECT_EQ(expected, written);

    // The streamed readers in both byte orders and the tolerant reader give the same lists.
    const std::vector<std::string> listing = Listing(*c);
    ShaderVariantCollection* plain = NewCollection();
    ReadObject<false>(*plain, bytes);
    EXPECT_EQ(listing, Listing(*plain));
    // Written in the other byte order and read back with the matching reader, so the values have
    // to come out the same although the bytes differ.
    dynamic_array<uint8_t> swappedBytes = WriteObject<true>(*c);
    ShaderVariantCollection* swapped = NewCollection();
    ReadObject<true>(*swapped, swappedBytes);
    EXPECT_EQ(listing, Listing(*swapped));
    // SafeBinaryRead needs a description of the stored layout, which is generated from the
    // collection itself. Init gives it the tree and the range before InitRead attaches the bytes.
    TypeTree tree;
    GenerateTypeTree(*c, tree);
    ShaderVariantCollection* tolerant = NewCollection();
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead read;
        read.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags);
        read.InitRead(source);
        tolerant->VirtualRedirectTransfer(read);
    }
    EXPECT_EQ(listing, Listing(*tolerant));
    EXPECT_STREQ("C", tolerant->GetName());
}

TEST_F(VariantCollectionTest, StoredVariantsKeepTheirStoredOrderAndTruncatedFormsReadWithoutCrashing)
{
    ShaderVariantCollection* c = NewCollection();
    Shader* s = NewShader();
    c->AddVariant(s, 2, Set({m_Red}));
    c->AddVariant(s, 7, Set({}));
    dynamic_array<uint8_t> bytes = WriteObject<false>(*c);
    // Swap the two stored variants: the reader keeps what it finds.
    const size_t tail = bytes.size() - 2 * 4 - 4 - 4 - 4; // "RED" (len + 1 word) + pass, "" + pass
    // The two variants are the last 20 bytes. The first takes 12 (length 3, "RED" with padding,
    // pass type 2) and the second takes 8 (length 0, pass type 7). A change to either AddVariant
    // call above moves these offsets.
    std::vector<uint8_t> first(bytes.begin() + tail, bytes.begin() + tail + 12);
    std::vector<uint8_t> second(bytes.begin() + tail + 12, bytes.end());
    std::vector<uint8_t> reordered(bytes.begin(), bytes.begin() + tail);
    reordered.insert(reordered.end(), second.begin(), second.end());
    reordered.insert(reordered.end(), first.begin(), first.end());
    dynamic_array<uint8_t> reorderedBytes;
    reorderedBytes.assign(reordered.data(), reordered.data() + reordered.size());
    ShaderVariantCollection* read = NewCollection();
    ReadObject<false>(*read, reorderedBytes);
    const std::vector<VariantInfo>& variants = read->GetShaders().begin()->second.variants;
    ASSERT_EQ(2u, variants.size());
    // Pass type 7 now stands before 2: reading does not sort again.
    EXPECT_EQ(7, variants[0].passType);
    EXPECT_TRUE(variants[1] == VariantInfo(2, Set({m_Red})));

    // Each shorter length is tried. How many variants survive a cut is left open; the check is
    // that the reader returns and does not make up more than the two that were stored.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        dynamic_array<uint8_t> cut;
        cut.assign(bytes.data(), bytes.data() + length);
        ShaderVariantCollection* partial = NewCollection();
        ReadObject<false>(*partial, cut);
        EXPECT_LE(partial->GetVariantCount(), 2) << length;
    }
}

TEST_F(VariantCollectionTest, RemappingRewritesTheShaderKeys)
{
    ShaderVariantCollection* c = NewCollection();
    Shader* a = NewShader();
    Shader* b = NewShader();
    Shader* replacement = NewShader();
    c->AddVariant(a, 4, Set({m_Red}));
    c->AddVariant(b, 5, Set({}));
    // Swaps one ID for another and hands the rest back unchanged. `seen` keeps each ID the
    // transfer asks about, which shows how many references it visited.
    struct ReplaceOne : GenerateIDFunctor
    {
        int from, to;
        std::vector<int> seen;
        int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
        {
            seen.push_back(oldInstanceID);
            return oldInstanceID == from ? to : oldInstanceID;
        }
    } functor;
    // Set after construction because the IDs are those of live shaders. The transfer keeps a
    // pointer to the functor, so the functor has to outlive it.
    functor.from = a->GetInstanceID();
    functor.to = replacement->GetInstanceID();
    RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    c->VirtualRedirectTransfer(remap);
    // One question for each shader key; the variants hold no references of their own.
    EXPECT_EQ(2u, functor.seen.size());
    // Finding the variant under the new key shows that the whole entry moved with it, and the old
    // key must find nothing afterwards. Shader b's ID came back unchanged, so its entry stays as
    // it was.
    EXPECT_TRUE(c->ContainsVariant(replacement, 4, Set({m_Red})));
    EXPECT_FALSE(c->ContainsVariant(a, 4, Set({m_Red})));
    EXPECT_TRUE(c->ContainsVariant(b, 5, Set({})));
}

TEST_F(VariantCollectionTest, WarmingUpIsFreeUntilTheCollectionChangesAndLeavesTheMatricesAsTheyWere)
{
    gfxtest::EnsurePropertyNames();
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    // Lopsided bounds give a matrix that differs from the identity and from any symmetric default,
    // so a warm-up that failed to put it back would show.
    Matrix4x4f projection;
    projection.SetOrtho(-2, 3, -4, 5, 0.5f, 9);
    device.SetProjectionMatrix(projection);
    device.ClearLog();

    ShaderVariantCollection* c = NewCollection();
    c->WarmupShaders();
    EXPECT_TRUE(c->IsWarmedUp());
    EXPECT_TRUE(device.GetLog().empty()) << "an empty collection opens no frame";

    // A listed shader without a run-time form is passed over inside one frame.
    Shader* shader = NewShader();
    // NewShader sets no script, so there is no run-time form to warm up.
    ASSERT_EQ(nullptr, shader->GetShader());
    ASSERT_TRUE(c->AddVariant(shader, 4, Set({m_Red})));
    // Adding a variant makes the collection cold again, and removing one does the same further
    // down.
    EXPECT_FALSE(c->IsWarmedUp());
    c->WarmupShaders();
    EXPECT_TRUE(c->IsWarmedUp());
    EXPECT_EQ(1u, device.CallsNamed("BeginFrame").size());
    EXPECT_EQ(1u, device.CallsNamed("EndFrame").size());
    EXPECT_TRUE(device.CallsNamed("DrawBuffers").empty());
    // Compared element by element and exactly, so the saved matrix has to be put back as it was,
    // not worked out again.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection.GetPtr()[i], device.GetProjectionMatrix().GetPtr()[i]) << i;

    device.ClearLog();
    c->WarmupShaders();
    EXPECT_TRUE(device.GetLog().empty()) << "warmed already";
    ASSERT_TRUE(c->RemoveVariant(shader, 4, Set({m_Red})));
    EXPECT_FALSE(c->IsWarmedUp());

    // Inside an open frame the warm-up neither begins nor ends one.
    c->AddVariant(shader, 4, Set({}));
    device.BeginFrame();
    // Cleared after BeginFrame so that the test's own call is not counted against the warm-up.
    device.ClearLog();
    c->WarmupShaders();
    EXPECT_TRUE(device.CallsNamed("BeginFrame").empty() && device.CallsNamed("EndFrame").empty());
    device.EndFrame();

    {
        gfxtest::ConsoleCapture console;
        WarmupAllShaders();
        EXPECT_TRUE(console.Contains("Shader warmup: 0 shaders 0 combinations ")) << "shaders without a run-time form count nothing";
    }
    // `device` is a local that ends with the test, before TearDown runs, so it must not stay the
    // current device.
    SetGfxDevice(nullptr);
}

TEST_F(VariantCollectionTest, TheStoredTreeNamesTheVariantListASetOfVariantInfo)
{
    ShaderVariantCollection* c = NewCollection();
    TypeTree tree;
    GenerateTypeTree(*c, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text(printed.c_str());
    // The space at the end of each text makes the type name match as a whole, so a longer name
    // that starts the same way is not accepted.
    for (const char* node : {"m_Shaders Type:map ", "first Type:PPtr<Shader> ", "second Type:ShaderInfo ",
                             "variants Type:set ", "data Type:VariantInfo ", "keywords Type:string ", "passType Type:int "})
        EXPECT_NE(std::string::npos, text.find(node)) << node << "\n" << text;
}

namespace ProgramVariantCollectionTestsSupport
{
// Shaders parsed from text into their run-time form on a device whose programs compile; the
// warm-up then runs on an OpenGL ES renderer, so that it draws.
class VariantWarmupTest : public conversiontest::ConversionTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because it supplies m_Device.
        ConversionTest::SetUp();
        m_Device->SetRenderer(kGfxRendererNull); // every program type converts
        Object::StaticInitialize();
        RegisterClass_TextAsset();
        RegisterClass_Shader();
        RegisterClass_ShaderVariantCollection();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Red = keywords::Create("RED");
    }
    void TearDown() override
    {
        // The reverse of SetUp: shaders and their compiled programs go while the base class still
        // has its device.
        TestSupport::DeleteAllLiveObjects();
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ConversionTest::TearDown();
    }
    // Pass 0 (ForwardBase): vertex variants {RED} "vred" and {} "vplain", one fragment program.
    // Pass 1 (ForwardAdd): one vertex and one fragment variant.
    Shader* NewWarmupShader()
    {
        // The order in the text gives the indices: "vred" is vertex variant 0 and "vplain" is
        // variant 1. Both warm-up tests count on vplain not being the first.
        const std::string text =
            "Shader \"W\" { SubShader {\n"
            "Pass { Tags { \"LightMode\"=\"ForwardBase\" }\n"
            "Program \"vp\" { SubProgram { Keywords { \"RED\" } \"vred\" } SubProgram { \"vplain\" } }\n"
            "Program \"fp\" { SubProgram { \"f\" } } }\n"
            "Pass { Tags { \"LightMode\"=\"ForwardAdd\" } " +
            conversiontest::Programs("v2", "f2") + " } } }\n";
        Shader* shader = (Shader*)ProduceObjectOfType<Shader>(kMemBaseObject, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(shader);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in
        // functions that return void.
        EXPECT_TRUE(shader->SetScript(core::string(text.c_str())));
        return shader;
    }
    static ZazovoDor::Program* VertexProgram(Shader* shader, int pass)
    {
        // Needs a shader that parsed, since GetShader() is null without a run-time form.
        return shader->GetShader()->GetSubShader(0).GetPass(pass)->GetState().GetProgram(kShaderVertex);
    }
    static ShaderVariantCollection* NewCollection()
    {
        return CreateShaderVariantCollection();
    }
    int m_Red = -1;
};
} // namespace ProgramVariantCollectionTestsSupport

TEST_F(VariantWarmupTest, ListedVariantsCompileAndDrawTheInvisibleTriangleOnce)
{
    Shader* shader = NewWarmupShader();
    ASSERT_NE(nullptr, shader->GetShader());
    ZazovoDor::Program* vertex = VertexProgram(shader, 0);
    ASSERT_NE(nullptr, vertex);
    ASSERT_EQ(2, vertex->GetSubProgramCount());
    ASSERT_EQ(nullptr, vertex->GetSubProgram(1)->GetGpuProgram()) << "only the first variant compiles at load";
    // Switched only after the shader was converted: the null renderer accepts each program type,
    // but the warm-up draws nothing on it.
    m_Device->SetRenderer(kGfxRendererOpenGLES20);

    ShaderVariantCollection* c = NewCollection();
    ShaderKeywordSet none;
    ASSERT_TRUE(c->AddVariant(shader, ZazovoDor::kPassForwardBase, none));
    ASSERT_TRUE(c->AddVariant(shader, ZazovoDor::kPassPrepassBase, none)); // no pass has it
    const int compilesBefore = m_Device->compiles;
    m_Device->ClearLog();
    c->WarmupShaders();
    EXPECT_NE(nullptr, vertex->GetSubProgram(1)->GetGpuProgram()) << "the listed variant compiled";
    // Only vplain is new. The fragment stage has a single variant, which compiled at load, and the
    // prepass entry finds no pass to compile for.
    EXPECT_EQ(compilesBefore + 1, m_Device->compiles);
    ASSERT_EQ(1u, m_Device->GetDraws().size()) << m_Device->GetLogText();
    const RecordingGfxDevice::Draw& draw = m_Device->GetDraws()[0];
    EXPECT_EQ(60u, draw.stride);
    // Three vertices of 60 bytes make 180. They are all zero, so the corners coincide and the
    // triangle covers no pixel.
    EXPECT_EQ(std::vector<uint8_t>(180, 0), std::vector<uint8_t>(draw.vertexBytes.begin(), draw.vertexBytes.begin() + 180));

    m_Device->ClearLog();
    c->WarmupShaders();
    EXPECT_TRUE(m_Device->GetDraws().empty()) << "warmed already";

    // On the null renderer nothing is drawn, but the variants still compile.
    m_Device->SetRenderer(kGfxRendererNull);
    // The lambda is called on the spot to build a set with RED. A new variant also makes the
    // collection cold again, so the next warm-up really runs.
    c->AddVariant(shader, ZazovoDor::kPassForwardBase, [&] {
        ShaderKeywordSet red;
        red.Enable(m_Red);
        return red;
    }());
    m_Device->ClearLog();
    c->WarmupShaders();
    EXPECT_TRUE(m_Device->GetDraws().empty());
}

TEST_F(VariantWarmupTest, WarmingAllShadersTakesTheStageWithMoreVariantsOfEachPass)
{
    Shader* shader = NewWarmupShader();
    // As in the test before, the shader is converted on the null renderer and the device switched
    // afterwards so that the warm-up draws.
    m_Device->SetRenderer(kGfxRendererOpenGLES20);
    m_Device->ClearLog();
    conversiontest::ConsoleText console;
    WarmupAllShaders();
    // Pass 0: the vertex stage's two variants; pass 1: a tie, so the fragment stage's one.
    EXPECT_TRUE(console.Has("Shader warmup: 1 shaders 3 combinations ")) << console.Text();
    // One draw for each combination: two from pass 0 and one from pass 1. All of them share a
    // single frame, which the last two checks confirm.
    EXPECT_EQ(3u, m_Device->GetDraws().size());
    // No collection lists vplain here, so it was compiled by walking through the pass's own
    // variants.
    EXPECT_NE(nullptr, VertexProgram(shader, 0)->GetSubProgram(1)->GetGpuProgram());
    EXPECT_EQ(1u, m_Device->CallsNamed("BeginFrame").size());
    EXPECT_EQ(1u, m_Device->CallsNamed("EndFrame").size());
}
