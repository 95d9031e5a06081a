/*
 * Puts script components through the streamed, byte-swapped, stored-tree, type-tree and remap
 * passes and checks the bytes, the printed tree and the script's state afterwards. Typically
 * AddScript makes a component, Call runs managed methods that fill, clear or describe it, a native
 * pass runs, and the text or bytes are compared with those taken before. Bytes and trees for a
 * read have to be taken while the script still holds the wanted values, because the stored-tree
 * reader finds its way through the bytes by that tree. A second fixture builds on the first and
 * starts its tests with a filled component that holds collections of script objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/SafeReadObject.h"

namespace
{
class ScriptFieldSerializationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    }

    // The name is used twice, for the new GameObject and for the class looked up in Game.Fields.
    // The fatal ASSERT macros need a void function, so a missing class is only reported here, and
    // a caller that has to stop must assert on the returned pointer.
    DavaVurudirov* AddScript(const char* name)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        std::string error;
        MonoClass* klass = MonoTest::GameClass("Game.Fields", name);
        EXPECT_NE(nullptr, klass);
        return static_cast<DavaVurudirov*>(
            AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    }
    // Invokes a managed method by name with at most one argument. A null result becomes an empty
    // string, and any other result is cast to a Mono string without a check, so methods called
    // this way must return a string or nothing.
    static std::string Call(DavaVurudirov& script, const char* method, MonoObject* argument = nullptr)
    {
        ScriptingInvocation invocation(script.GetInstance(), method);
        if (argument != nullptr)
            invocation.arguments.AddObject(argument);
        MonoObject* result = invocation.Invoke();
        return result != nullptr ? MonoStringToCpp((MonoString*)result) : std::string();
    }
    static void ReadSafely(DavaVurudirov& script, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
    {
        TestSupport::ReadObjectSafely(script, tree, bytes);
    }
    // kSwap selects the writer type and the matching instruction flag together. The transfer goes
    // through the whole object, engine fields included, so the result has the same layout and
    // length as that of WriteObjectToVector.
    template<bool kSwap>
    static dynamic_array<uint8_t> WriteStreamed(DavaVurudirov& script)
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<kSwap> write;
        write.Init(kSwap ? kSwapByteOrder : kNoTransferInstructionFlags).InitWrite(sink);
        script.VirtualRedirectTransfer(write);
        // The writer is completed while sink and bytes are both alive, before the vector is
        // returned.
        write.GetCachedWriter().CompleteWriting();
        return bytes;
    }
    // Runs the remap pass over the whole component. writeBack also changes what the script sees:
    // the tests below expect the after-callbacks, and empty collections in place of null ones,
    // only when it is true.
    static void Remap(DavaVurudirov& script, bool writeBack)
    {
        // Maps each ID to itself, so a change seen after the pass comes from storing references
        // again and not from new IDs.
        struct Same : GenerateIDFunctor
        {
            int GenerateInstanceID(int id, TransferMetaFlags) override { return id; }
        } functor;
        RemapPPtrTransfer remap(kNoTransferInstructionFlags, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        script.VirtualRedirectTransfer(remap);
    }
    // The bytes must come from WriteStreamed<true>, since this reader turns multi-byte values
    // round as it reads.
    static void ReadSwapped(DavaVurudirov& script, dynamic_array<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<true> read;
        read.Init(kSwapByteOrder).InitRead(source, 0, bytes.size());
        script.VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    // Clears the script, reads it back through the streamed, byte-swapped and stored-tree readers in
    // turn, and checks what it describes and that it writes the same bytes again.
    static void ExpectEveryReadRestores(DavaVurudirov& script, dynamic_array<uint8_t>& bytes,
                                        dynamic_array<uint8_t>& swapped, const TypeTree& tree,
                                        const std::string& expected)
    {
        struct Case
        {
            const char* kind;
            std::function<void()> read;
        };
        // The stored-tree reader takes the same native-order bytes as the streamed one; only the
        // swapped reader needs a stream of its own.
        const Case cases[] = {
            {"streamed", [&] { ReadObjectFromVector(script, bytes); }},
            {"swapped", [&] { ReadSwapped(script, swapped); }},
            {"stored tree", [&] { ReadSafely(script, tree, bytes); }},
        };
        for (const Case& c : cases)
        {
            // Without clearing, values left by the previous case would let a reader that restores
            // nothing pass.
            Call(script, "Clear");
            c.read();
            EXPECT_EQ(expected, Call(script, "Describe")) << c.kind;
            dynamic_array<uint8_t> again;
            // Writing again also catches differences in stored data that the Describe text might
            // not show.
            WriteObjectToVector(script, again);
            EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0)
                << c.kind;
        }
    }
};

TEST_F(ScriptFieldSerializationTest, EveryFieldKindRoundTripsThroughEveryBinaryTransfer)
{
    DavaVurudirov* script = AddScript("Carrier");
    ASSERT_NE(nullptr, script);
    GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    // The argument is the managed wrapper of a live Transform, which gives the reference fields a
    // target to restore.
    Call(*script, "Fill", Scripting::ScriptingWrapperFor(other.QueryComponentTransform()));
    const std::string filled = Call(*script, "Describe");
    Call(*script, "Clear");
    const std::string cleared = Call(*script, "Describe");
    ASSERT_NE(filled, cleared);
    // Filled again because the Clear above served only to show that the two texts differ; the
    // bytes below have to hold the filled values.
    Call(*script, "Fill", Scripting::ScriptingWrapperFor(other.QueryComponentTransform()));
    // What is not serialized keeps the cleared value after a read.
    std::string expected = filled;
    // The lengths are those of the searched texts, 10 and 9 characters. If Describe stops printing
    // one of them, find returns npos and replace throws std::out_of_range.
    expected.replace(expected.find("notSaved=5"), 10, "notSaved=0");
    expected.replace(expected.find("skipped=6"), 9, "skipped=0");

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*script);
    ASSERT_EQ(bytes.size(), swapped.size());
    // Equal sizes with different contents show that swapping took place without changing the
    // layout.
    EXPECT_NE(0, memcmp(bytes.data(), swapped.data(), bytes.size()));

    ExpectEveryReadRestores(*script, bytes, swapped, tree, expected);
}

TEST_F(ScriptFieldSerializationTest, TheTypeTreeDescribesTheSelectedFields)
{
    DavaVurudirov* script = AddScript("Carrier");
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    // Base classes first, then the class's own fields in declaration order.
    const char* const ordered[] = {"m_Script", "m_Name", "baseValue", "flag", "letter", "label", "stats", "hp",
                                   "title", "marks", "point", "numbers", "names", "raw", "target", "targets", "parts", "small",
                                   "mode", "hidden"};
    // The search position only moves forward, so a name found out of order counts as missing.
    size_t at = 0;
    for (const char* name : ordered)
    {
        // The tab before and " Type:" after make this a match on the whole node name, so that
        // "name" is not found inside "names".
        const size_t found = text.find(std::string("\t") + name + " Type:", at);
        EXPECT_NE(std::string::npos, found) << name << "\n" << text;
        // After a miss the position stays, so the remaining names are still checked from the last
        // good place.
        if (found != std::string::npos)
            at = found;
    }
    for (const char* absent : {"notSaved", "shared", "fixedValue", "skipped", "callback", "inner"})
        EXPECT_EQ(std::string::npos, text.find(std::string("\t") + absent + " Type:")) << absent;
    EXPECT_NE(std::string::npos, text.find("PPtr<$Transform>")) << text;
    // A byte array aligns inside its "vector" node and after it.
    auto metaFlagsAt = [&](const char* node, size_t from) -> uint32_t {
        // Takes the first "MetaFlag:" after the node text and parses the decimal number behind
        // those 9 characters. A node that is not found gives 0, which fails the mask checks
        // instead of reading from a bad offset.
        const size_t at = text.find(node, from);
        const size_t flags = at == std::string::npos ? at : text.find("MetaFlag:", at);
        return flags == std::string::npos ? 0u : (uint32_t)strtoul(text.c_str() + flags + 9, nullptr, 10);
    };
    const size_t rawAt = text.find("\traw Type:vector");
    ASSERT_NE(std::string::npos, rawAt) << text;
    // Both bits of the mask have to be set, so the masked value is compared with the mask itself:
    // flags holding only 0x4000 would give 0x4000 and fail.
    EXPECT_EQ(0xC000u, metaFlagsAt("\traw Type:vector", 0) & 0xC000u) << text;
    // Searching from rawAt skips the Array nodes of earlier fields and reaches the one below
    // "raw".
    EXPECT_EQ(0x4000u, metaFlagsAt("\t\tArray Type:Array", rawAt) & 0x4000u) << text;
    EXPECT_EQ(0x800u, metaFlagsAt("\t\tArray Type:Array", rawAt) & 0x800u) << text;
    EXPECT_NE(std::string::npos, text.find("position Type:Vector3f")) << text;
    // A list of script objects: typed by the element class, its element a "Generic Mono".
    EXPECT_NE(std::string::npos, text.find("squad Type:Stats")) << text;
    EXPECT_NE(std::string::npos, text.find("tint Type:ColorRGBA")) << text;
    // A list's element node names the element class.
    EXPECT_NE(std::string::npos, text.find("data Type:PPtr<$Component>")) << text;
    EXPECT_NE(std::string::npos, text.find("Stats")) << text;
}

TEST_F(ScriptFieldSerializationTest, ADeepChainLogsTheDepthLimitOnceAndKeepsValuesAtTheLimit)
{
    // The capture has to exist before the component is created, or a message logged during
    // creation would be missed.
    LogCapture log;
    DavaVurudirov* script = AddScript("DeepHolder");
    ASSERT_NE(nullptr, script);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    ReadObjectFromVector(*script, bytes);
    // One message is expected for the creation, the write, the tree and the read together. The
    // text is matched whole, with the two deepest levels listed from the inside out.
    EXPECT_EQ(1u, log.Count("Serialization depth limit 7 exceeded at 'Game.Fields::Level8.next'. There may be an "
                            "object composition cycle in one or more of your serialized classes.\n\nSerialization "
                            "hierarchy:\n8: Game.Fields::Level8.next\n7: Game.Fields::Level7.next\n"));
    core::string printed;
    tree.Root().DebugPrint(printed);
    // The tree ends where the message says: Level8's own v8 is described, and nothing of the
    // object below it.
    EXPECT_NE(std::string::npos, std::string(printed.c_str()).find("\tv8 Type:int"));
    EXPECT_EQ(std::string::npos, std::string(printed.c_str()).find("\tv9 Type:"));
}

TEST_F(ScriptFieldSerializationTest, AnEnumOverShortIsRefusedWithItsText)
{
    LogCapture log;
    DavaVurudirov* script = AddScript("NarrowHolder");
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    const char* const text = "Unsupported enum type 'Game.Fields.Narrow' used for field 'narrow' in class 'NarrowHolder'";
    // Once for each queue of the class's record, when the record is built: never again afterwards.
    const size_t logged = log.Count(text);
    // The exact number depends on how many queues the record has, which registered builders can
    // change, so only a lower bound is fixed here. The comparison below then uses the number seen.
    EXPECT_GE(logged, 1u);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    ReadObjectFromVector(*script, bytes);
    GenerateTypeTree(*script, tree);
    EXPECT_EQ(logged, log.Count(text));
    core::string printed;
    tree.Root().DebugPrint(printed);
    EXPECT_EQ(std::string::npos, std::string(printed.c_str()).find("\tnarrow Type:"));
    // A collection of such an enum is left out with the same error, naming the collection field.
    EXPECT_NE(0u, log.Count("' used for field 'narrows' in class 'NarrowHolder'"));
    EXPECT_EQ(std::string::npos, std::string(printed.c_str()).find("\tnarrows Type:"));
    // The field declared after the two refused ones is still described, so a refusal drops one
    // field and not the rest of the class.
    EXPECT_NE(std::string::npos, std::string(printed.c_str()).find("\tafter Type:int"));
}

TEST_F(ScriptFieldSerializationTest, AStoredFieldOfAnotherTypeIsSkippedAndTheRestIsRead)
{
    DavaVurudirov* script = AddScript("Carrier");
    GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    Call(*script, "Fill", Scripting::ScriptingWrapperFor(other.QueryComponentTransform()));
    const std::string filled = Call(*script, "Describe");
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    // A stored field now says it is of a type nothing converts from: the field keeps what the
    // script holds (the cleared value), everything else is read.
    const struct
    {
        const char* field;
        const char* storedType;
        const char* filledText;
        const char* keptText;
    } cases[] = {
        {"count", "float", " -123456 ", " 77 "},
        {"label", "Label", " h\xc3\xa9llo ", " null "},
    };
    for (const auto& c : cases)
    {
        // A new tree for each case keeps the type changed in the previous case from carrying over.
        TypeTree tree;
        GenerateTypeTree(*script, tree);
        bool renamed = false;
        // Only the direct children of the root are compared, so a nested field of the same name is
        // not touched.
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
            if (std::string(child.Name().c_str()) == c.field)
            {
                // Only the tree is changed; the bytes stay as written. The reader therefore has to
                // step over the stored value correctly for the fields after it to come out right.
                tree.AssignTypeString(child, c.storedType);
                renamed = true;
            }
        // Without this check a field missing from the tree would leave it unchanged, and the case
        // would test an ordinary read.
        ASSERT_TRUE(renamed) << c.field;
        // Clearing gives the skipped field a recognisable value: "count" then shows 77 where the
        // filled script shows -123456, and "label" shows null.
        Call(*script, "Clear");
        ReadSafely(*script, tree, bytes);
        std::string expected = filled;
        // The spaces in the searched text keep it from matching part of a longer value, and the
        // assertion keeps the replace below from being given npos.
        ASSERT_NE(std::string::npos, expected.find(c.filledText)) << c.field;
        expected.replace(expected.find(c.filledText), strlen(c.filledText), c.keptText);
        expected.replace(expected.find("notSaved=5"), 10, "notSaved=0");
        expected.replace(expected.find("skipped=6"), 9, "skipped=0");
        EXPECT_EQ(expected, Call(*script, "Describe")) << c.field;
    }
}

TEST_F(ScriptFieldSerializationTest, ARemapRewritesReferencesSoThoseToDestroyedObjectsBecomeNull)
{
    DavaVurudirov* script = AddScript("Carrier");
    GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    Call(*script, "Fill", Scripting::ScriptingWrapperFor(other.QueryComponentTransform()));
    // Destroyed after Fill, so the script still holds managed wrappers whose engine object is
    // gone. The "w" letters below stand for those and the "n" for an element that was null from
    // the start.
    DestroyObjectHighLevel(&other, true);
    ASSERT_EQ("target=wrapper targets=wnw parts=w", Call(*script, "RawReferences"));
    // No ID is written back, yet every reference field and element is stored again.
    Remap(*script, false);
    EXPECT_EQ("target=null targets=nnn parts=n", Call(*script, "RawReferences"));
}

TEST_F(ScriptFieldSerializationTest, TruncatedAndCorruptBytesFailCleanly)
{
    DavaVurudirov* script = AddScript("Carrier");
    GameObject& other = CreateGameObject("Other", "Transform", nullptr);
    Call(*script, "Fill", Scripting::ScriptingWrapperFor(other.QueryComponentTransform()));
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    // Used below without changing the unsaved fields: the script is never cleared in this test and
    // reads do not touch those fields, so "notSaved=5" stays.
    const std::string filled = Call(*script, "Describe");
    // Truncations inside the script's own fields (the end of the data) read without a crash; a good
    // read afterwards restores everything.
    for (size_t cut = 1; cut <= 64 && cut < bytes.size(); ++cut)
    {
        // The cut is made on a copy, so the whole bytes remain for the good read that ends each
        // round.
        dynamic_array<uint8_t> shorter;
        shorter.assign(bytes.begin(), bytes.end() - cut);
        ReadObjectFromVector(*script, shorter);
        ReadSafely(*script, tree, shorter);
        // The damaged reads may leave any mixture of values, so what counts is that a good read
        // brings back the full state.
        ReadObjectFromVector(*script, bytes);
        ASSERT_EQ(filled, Call(*script, "Describe")) << cut;
    }
    // The stored count of "numbers" (4, then 10, 20, 30, 40): negative or beyond the bytes left is refused.
    const int32_t pattern[] = {4, 10, 20, 30, 40};
    // Zero doubles as "not found". The engine's own fields come first in the stream, so the
    // pattern cannot be expected at offset 0.
    size_t countAt = 0;
    for (size_t at = 0; at + sizeof(pattern) <= bytes.size(); ++at)
        if (memcmp(bytes.data() + at, pattern, sizeof(pattern)) == 0)
            countAt = at;
    // If the pattern is missing, the loop below would overwrite the start of the stream instead of
    // the count.
    ASSERT_NE(0u, countAt);
    for (int32_t count : {-1, 0x7fffffff, 1000})
    {
        // Each count goes into a new copy. -1 is negative, 0x7fffffff is the largest value the
        // type holds, and 1000 looks reasonable but would need 4000 bytes of elements.
        dynamic_array<uint8_t> corrupt = bytes;
        memcpy(corrupt.data() + countAt, &count, 4);
        ReadObjectFromVector(*script, corrupt);
        ReadSafely(*script, tree, corrupt);
        ReadObjectFromVector(*script, bytes);
        EXPECT_EQ(filled, Call(*script, "Describe")) << count;
    }
}
TEST_F(ScriptFieldSerializationTest, MatrixBoundsByteColourLayerMaskAndStructArraysRoundTrip)
{
    DavaVurudirov* script = AddScript("Shapes");
    ASSERT_NE(nullptr, script);
    Call(*script, "Fill");
    const std::string filled = Call(*script, "Describe");
    Call(*script, "Clear");
    ASSERT_NE(filled, Call(*script, "Describe"));
    Call(*script, "Fill");

    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    // Written from the filled script, like bytes, so the two streams differ in byte order alone.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*script);
    ASSERT_EQ(bytes.size(), swapped.size());

    // Looks for the pattern at every byte offset. The loop condition keeps the comparison inside
    // the data and gives false when the pattern is longer than the data.
    auto find = [](const dynamic_array<uint8_t>& data, const void* pattern, size_t size) {
        for (size_t at = 0; at + size <= data.size(); ++at)
            if (memcmp(data.data() + at, pattern, size) == 0)
                return true;
        return false;
    };
    // The matrix is stored row by row: its elements were filled so that this order counts up.
    float rows[16];
    // Gives 100 to 115. A matrix stored column by column would hold the same sixteen values in
    // another order and not be found.
    for (int i = 0; i < 16; ++i)
        rows[i] = 100.0f + (float)i;
    EXPECT_TRUE(find(bytes, rows, sizeof(rows)));
    // Bytes of the colour keep their order in the swapped stream; the layer mask's word is swapped.
    const uint8_t colour[] = {1, 2, 3, 4, 0x44, 0x33, 0x22, 0x11};
    // The mask word follows the four colour bytes directly. 0x11223344 is 44 33 22 11 in the
    // native stream and 11 22 33 44 in the swapped one, while 1, 2, 3, 4 stay as they are because
    // they are single bytes.
    const uint8_t colourSwapped[] = {1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44};
    EXPECT_TRUE(find(bytes, colour, sizeof(colour)));
    EXPECT_TRUE(find(swapped, colourSwapped, sizeof(colourSwapped)));

    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    for (const char* node : {"matrix Type:Matrix4x4f", "e01 Type:float", "bounds Type:AABB", "m_Center Type:Vector3f",
                             "m_Extent Type:Vector3f", "tint32 Type:ColorRGBA", "rgba Type:unsigned int",
                             "mask Type:BitField", "m_Bits Type:unsigned int", "tags Type:Tagged",
                             "data Type:Generic Mono", "tag Type:string", "points Type:Point"})
        EXPECT_NE(std::string::npos, text.find(std::string("\t") + node)) << node << "\n" << text;

    // A null string inside a struct element is stored empty.
    std::string expected = filled;
    // "2/null/0" is 8 characters. The read creates an empty string where the filled script had
    // null, so the expected text loses the word.
    expected.replace(expected.find("2/null/0"), 8, "2//0");
    ExpectEveryReadRestores(*script, bytes, swapped, tree, expected);
}


TEST_F(ScriptFieldSerializationTest, StoredBytesOfSmallValuesStringsArraysAndValueStructs)
{
    DavaVurudirov* script = AddScript("Layout");
    ASSERT_NE(nullptr, script);
    Call(*script, "Fill");
    const std::string filled = Call(*script, "Describe");
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*script);
    // The script's fields close both streams: rect, quaternion, vector4 (floats 1 to 12), then
    // bool, byte array, string, int array and short, each aligned to 4 bytes.
    const uint8_t tail[] = {1, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0,
                            2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0, 0};
    // Only multi-byte values turn round: the count 3 becomes 0, 0, 0, 3 and the short -2 goes from
    // FE FF to FF FE. Single bytes, characters and padding keep their places.
    const uint8_t swappedTail[] = {1, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0,
                                   0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFE, 0, 0};
    float floats[12];
    for (int i = 0; i < 12; ++i)
        floats[i] = (float)(i + 1);
    // The tail is 4 + 8 + 8 + 12 + 4 = 36 bytes and the floats are 48, so more than 84 bytes are
    // needed for the offsets below not to wrap.
    ASSERT_GT(bytes.size(), sizeof(tail) + sizeof(floats));
    ASSERT_EQ(bytes.size(), swapped.size());
    // Counted from the end, so the engine fields in front can be of whatever length.
    const size_t tailAt = bytes.size() - sizeof(tail);
    EXPECT_EQ(0, memcmp(bytes.data() + tailAt, tail, sizeof(tail)));
    EXPECT_EQ(0, memcmp(bytes.data() + tailAt - sizeof(floats), floats, sizeof(floats)));
    EXPECT_EQ(0, memcmp(swapped.data() + tailAt, swappedTail, sizeof(swappedTail)));

    TypeTree tree;
    GenerateTypeTree(*script, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    // The number of tabs is the depth in the tree: "height" sits one level below "area", and the
    // "data" of an array two levels below its field.
    for (const char* node : {"\tarea Type:Rectf", "\t\theight Type:float", "\tspin Type:Quaternionf",
                             "\tcorner Type:Vector4f", "\tflag Type:UInt8", "\tbytes Type:vector",
                             "\t\t\tdata Type:UInt8", "\ttext Type:string", "\tints Type:vector",
                             "\tsmall Type:SInt16"})
        EXPECT_NE(std::string::npos, text.find(node)) << node << "\n" << text;
    const size_t flagAt = text.find("\tflag Type:UInt8");
    ASSERT_NE(std::string::npos, flagAt);
    // The 9 skips the text "MetaFlag:". Both bits of 0x900 have to be set for the check to pass.
    const uint32_t flagMeta = (uint32_t)strtoul(text.c_str() + text.find("MetaFlag:", flagAt) + 9, nullptr, 10);
    EXPECT_EQ(0x900u, flagMeta & 0x900u) << text;

    // The reads take their target as a parameter because each case gets a component of its own.
    struct Case
    {
        const char* kind;
        std::function<void(DavaVurudirov&)> read;
    };
    const Case cases[] = {
        {"streamed", [&](DavaVurudirov& target) { ReadObjectFromVector(target, bytes); }},
        {"swapped", [&](DavaVurudirov& target) { ReadSwapped(target, swapped); }},
        {"stored tree", [&](DavaVurudirov& target) { ReadSafely(target, tree, bytes); }},
    };
    for (const Case& c : cases)
    {
        // A component that was never filled, so each value has to come from the stream. The bytes
        // and the tree still come from the first component, which shows that they do not depend on
        // the object that made them.
        DavaVurudirov* fresh = AddScript("Layout");
        ASSERT_NE(filled, Call(*fresh, "Describe"));
        c.read(*fresh);
        EXPECT_EQ(filled, Call(*fresh, "Describe")) << c.kind;
    }
}

TEST_F(ScriptFieldSerializationTest, EachPassMakesItsOwnSerializationCallbacks)
{
    DavaVurudirov* script = AddScript("Hooked");
    ASSERT_NE(nullptr, script);
    // The streams and the tree are made before the loop, so their callbacks fall outside the
    // counted runs.
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*script);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    struct Case
    {
        const char* pass;
        std::function<void()> run;
        const char* counts; // before/after
    };
    // Writing makes only the call before, reading only the call after, and describing makes
    // neither. A remap behaves like a write unless it writes back; then both calls are made, as
    // the 1/1 pairs show.
    const Case cases[] = {
        {"write", [&] { WriteStreamed<false>(*script); }, "1/0 point 1/0 points 1/0 1/0"},
        {"streamed read", [&] { ReadObjectFromVector(*script, bytes); }, "0/1 point 0/1 points 0/1 0/1"},
        {"swapped read", [&] { ReadSwapped(*script, swapped); }, "0/1 point 0/1 points 0/1 0/1"},
        {"stored tree", [&] { ReadSafely(*script, tree, bytes); }, "0/1 point 0/1 points 0/1 0/1"},
        {"type tree", [&] { GenerateTypeTree(*script, tree); }, "0/0 point 0/0 points 0/0 0/0"},
        // The structs hold no references, but their callbacks keep them in the remap queue.
        {"remap", [&] { Remap(*script, false); }, "1/0 point 1/0 points 1/0 1/0"},
        {"remap writing back", [&] { Remap(*script, true); }, "1/1 point 1/1 points 1/1 1/1"},
    };
    for (const Case& c : cases)
    {
        // Sets the counters back so that a case sees the calls of its own pass and none from the
        // cases before it.
        Call(*script, "ResetCounts");
        c.run();
        EXPECT_EQ(c.counts, Call(*script, "Counts")) << c.pass;
    }
}

// Arrays and lists of script objects, through a component holding both.
class ScriptObjectCollectionTest : public ScriptFieldSerializationTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so the script world has to be started from here,
        // and before AddScript looks up a class in it.
        ScriptFieldSerializationTest::SetUp();
        m_Crowd = AddScript("Crowd");
        ASSERT_NE(nullptr, m_Crowd);
        Call(*m_Crowd, "Fill");
    }
    std::string Describe() { return Call(*m_Crowd, "Describe"); }
    // This name hides the two-argument Remap of the base class, so the call has to be qualified.
    void Remap(bool writeBack) { ScriptFieldSerializationTest::Remap(*m_Crowd, writeBack); }
    DavaVurudirov* m_Crowd = nullptr;
};

TEST_F(ScriptObjectCollectionTest, TheTypeTreeNamesTheElementClassAndAGenericElement)
{
    TypeTree tree;
    GenerateTypeTree(*m_Crowd, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    // Field node, its "Array" with "size", one "data" element holding the element class's fields.
    const char* const ordered[] = {"\tmembers Type:Member", "\t\tArray Type:Array", "\t\t\tsize Type:int",
                                   "\t\t\tdata Type:Generic Mono", "\t\t\t\tid Type:int",
                                   "\t\t\t\twhere Type:PPtr<$Transform>", "\tspares Type:Member",
                                   "\t\tArray Type:Array", "\t\t\tdata Type:Generic Mono", "\tafter Type:int"};
    size_t at = 0;
    for (const char* node : ordered)
    {
        const size_t found = text.find(node, at);
        ASSERT_NE(std::string::npos, found) << node << "\n" << text;
        // Moves past the match, because "Array" and "data" are listed twice, once for "members"
        // and once for "spares". Without the + 1, the second search could stop at the same node
        // again.
        at = found + 1;
    }
    // Neither collection may appear as a plain vector, and the elements' "mark" must not be
    // described. A later test relies on "mark" not being stored to recognise kept objects.
    EXPECT_EQ(std::string::npos, text.find("Type:vector")) << text;
    EXPECT_EQ(std::string::npos, text.find("mark Type:")) << text;
}

TEST_F(ScriptObjectCollectionTest, NullElementsAreReplacedByNewObjectsExceptWhenDescribing)
{
    // The tree and the bytes are taken before MakeHoles runs, so they hold the ids 21, 22 and 31
    // for the reads.
    TypeTree tree;
    GenerateTypeTree(*m_Crowd, tree);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*m_Crowd, bytes);
    struct Case
    {
        const char* pass;
        std::function<void()> run;
        const char* expected;
    };
    // MakeHoles leaves "[null,22/0]" and "[null]". A write or a remap puts a new object in each
    // hole, which shows as 1/0, and a read then gives that object the stored id, so 1/0 becomes
    // 21/0. The type tree pass leaves the holes alone.
    const Case cases[] = {
        {"write", [&] { WriteStreamed<false>(*m_Crowd); }, "members=[1/0,22/0] capacity=8 spares=[1/0]"},
        {"swapped write", [&] { WriteStreamed<true>(*m_Crowd); }, "members=[1/0,22/0] capacity=8 spares=[1/0]"},
        {"remap", [&] { Remap(false); }, "members=[1/0,22/0] capacity=8 spares=[1/0]"},
        {"type tree", [&] { GenerateTypeTree(*m_Crowd, tree); }, "members=[null,22/0] capacity=8 spares=[null]"},
        // Same counts as stored: the arrays are kept and their holes filled before they are read.
        {"streamed read", [&] { ReadObjectFromVector(*m_Crowd, bytes); }, "members=[21/0,22/0] capacity=8 spares=[31/0]"},
        {"stored tree", [&] { ReadSafely(*m_Crowd, tree, bytes); }, "members=[21/0,22/0] capacity=8 spares=[31/0]"},
    };
    for (const Case& c : cases)
    {
        Call(*m_Crowd, "MakeHoles");
        c.run();
        // Finding the text at position 0 makes this a prefix check, so what Describe prints after
        // the collections does not matter here.
        EXPECT_EQ(0u, Describe().find(c.expected)) << c.pass << ": " << Describe();
    }
}

TEST_F(ScriptObjectCollectionTest, ReadingKeepsElementsOfTheSameCountAndReplacesOthers)
{
    TypeTree tree;
    GenerateTypeTree(*m_Crowd, tree);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*m_Crowd, bytes);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*m_Crowd);
    struct Case
    {
        const char* kind;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"streamed", [&] { ReadObjectFromVector(*m_Crowd, bytes); }},
        {"swapped", [&] { ReadSwapped(*m_Crowd, swapped); }},
        {"stored tree", [&] { ReadSafely(*m_Crowd, tree, bytes); }},
    };
    for (const Case& c : cases)
    {
        // The same count: the element objects (and the list's spare capacity) stay.
        Call(*m_Crowd, "Fill");
        // Sets the number after the slash to 9. It is not part of the stream, so it survives only
        // if the read keeps the element objects; new ones show 0.
        Call(*m_Crowd, "MarkElements");
        c.read();
        EXPECT_EQ("members=[21/9,22/9] capacity=8 spares=[31/9] after=6", Describe()) << c.kind;
        // Another count, or none: new objects in an array of exactly the stored count.
        for (const char* reset : {"MakeThree", "SetNull"})
        {
            // MakeThree leaves a count other than the stored 2, and SetNull leaves no collection.
            // In both cases the list comes back with capacity 2 instead of 8 and the marks are
            // gone.
            Call(*m_Crowd, reset);
            c.read();
            EXPECT_EQ("members=[21/0,22/0] capacity=2 spares=[31/0] after=6", Describe()) << c.kind << " " << reset;
        }
    }
}

TEST_F(ScriptObjectCollectionTest, ADamagedCountLeavesTheCollectionAsItWas)
{
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*m_Crowd, bytes);
    TypeTree tree;
    GenerateTypeTree(*m_Crowd, tree);
    // The stored "members": count 2, then the first element's id 21.
    const int32_t pattern[] = {2, 21};
    // Zero means "not found" here, and the assertion below keeps the loop from overwriting the
    // start of the stream.
    size_t countAt = 0;
    for (size_t at = 0; at + sizeof(pattern) <= bytes.size(); ++at)
        if (memcmp(bytes.data() + at, pattern, sizeof(pattern)) == 0)
            countAt = at;
    ASSERT_NE(0u, countAt);
    for (int32_t count : {-1, -100000, 0x7fffffff, 1000})
    {
        dynamic_array<uint8_t> corrupt = bytes;
        memcpy(corrupt.data() + countAt, &count, 4);
        // The hole makes a partly done read visible: a read with a valid count would fill the null
        // element with a new object, so it has to stay null when the count is refused.
        Call(*m_Crowd, "MakeHoles");
        const std::string before = Describe();
        ReadObjectFromVector(*m_Crowd, corrupt);
        EXPECT_EQ(0u, Describe().find("members=[null,22/0] capacity=8")) << count << ": " << Describe();
        // Runs on the state the streamed read left, which has just been checked to be unchanged,
        // so no new reset is needed.
        ReadSafely(*m_Crowd, tree, corrupt);
        EXPECT_EQ(0u, Describe().find("members=[null,22/0] capacity=8")) << count << ": " << Describe();
        // A good read afterwards fills the hole and restores the ids, so a refused read leaves the
        // script in a usable state.
        ReadObjectFromVector(*m_Crowd, bytes);
        EXPECT_EQ(0u, Describe().find("members=[21/0,22/0]")) << count;
        (void)before;
    }
}

// A nested object differs from a collection element here: the type tree pass leaves null elements
// null but does create a missing nested object.
TEST_F(ScriptObjectCollectionTest, ANullNestedObjectIsFilledByEveryPass)
{
    struct Case
    {
        const char* pass;
        std::function<void()> run;
    };
    TypeTree tree;
    // The remap passes visit the nested object because its class holds a reference.
    const Case cases[] = {
        {"write", [&] { WriteStreamed<false>(*m_Crowd); }},
        {"type tree", [&] { GenerateTypeTree(*m_Crowd, tree); }},
        {"remap", [&] { Remap(false); }},
        {"remap writing back", [&] { Remap(true); }},
    };
    for (const Case& c : cases)
    {
        Call(*m_Crowd, "SetNull");
        // Makes sure each case starts from null, so an object created by the previous pass cannot
        // make this one succeed.
        ASSERT_EQ("null", Call(*m_Crowd, "Leader")) << c.pass;
        c.run();
        // The "1" is what a newly created object shows, just as filled holes show 1/0 in the
        // collections.
        EXPECT_EQ("1", Call(*m_Crowd, "Leader")) << c.pass;
    }
}

TEST_F(ScriptObjectCollectionTest, AWriteBackRemapLeavesEmptyCollectionsWhereThereWereNone)
{
    // Done once, because the passes run from the mildest to the one that changes the script: a
    // remap without write-back and a write both leave null in place, so the last remap still
    // starts from null. A null list is described with capacity -1 and an empty one with 0.
    Call(*m_Crowd, "SetNull");
    Remap(false);
    EXPECT_EQ("members=null capacity=-1 spares=null after=6", Describe());
    WriteStreamed<false>(*m_Crowd);
    EXPECT_EQ("members=null capacity=-1 spares=null after=6", Describe());
    Remap(true);
    EXPECT_EQ("members=[] capacity=0 spares=[] after=6", Describe());
}

} // namespace

namespace
{
// Arrays of one- and two-byte elements pad to four bytes after an odd count, in the stream and in
// the generated tree, so that every later field is read from its own place.
TEST_F(ScriptFieldSerializationTest, SmallElementArraysAlignAfterAnOddCount)
{
    DavaVurudirov* script = AddScript("SmallElementArrays");
    ASSERT_NE(nullptr, script);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    // Held as a string for its find. Built from a range, it keeps its full length although the
    // data contains zero bytes.
    const std::string written(bytes.begin(), bytes.end());
    struct Case
    {
        const char* field;
        std::vector<uint8_t> stored;
    };
    // Each entry is the count, the elements, the padding and then the four bytes of the marker
    // field that follows. For "shorts", the count 3 is followed by 6 bytes of elements and 2 of
    // padding, so the marker 0x0A0B0C0D starts at offset 12. For "bytes", 1 byte of element takes
    // 3 of padding.
    const Case cases[] = {
        {"shorts", {3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"ushorts", {1, 0, 0, 0, 4, 0, 0, 0, 0x1D, 0x1C, 0x1B, 0x1A}},
        {"letters", {3, 0, 0, 0, 'A', 0, 'B', 0, 'C', 0, 0, 0, 0x2D, 0x2C, 0x2B, 0x2A}},
        {"shortList", {3, 0, 0, 0, 5, 0, 6, 0, 7, 0, 0, 0, 0x3D, 0x3C, 0x3B, 0x3A}},
        {"sbytes", {3, 0, 0, 0, 0xFF, 2, 3, 0, 0x4D, 0x4C, 0x4B, 0x4A}},
        {"bytes", {1, 0, 0, 0, 8, 0, 0, 0, 0x5D, 0x5C, 0x5B, 0x5A}},
    };
    for (const Case& c : cases)
        EXPECT_NE(std::string::npos, written.find(std::string(c.stored.begin(), c.stored.end()))) << c.field;

    // Written and read again with other values in between: every marker comes back.
    Call(*script, "ToString");
    ReadObjectFromVector(*script, bytes);
    dynamic_array<uint8_t> again;
    WriteObjectToVector(*script, again);
    // A reader that skipped the padding wrongly would shift the later fields, and the second write
    // would differ from the first.
    EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0);

    TypeTree tree;
    GenerateTypeTree(*script, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    // The bit a field's node must carry to tell a reader working from the tree that padding
    // follows. Without it, such a reader would take the marker from the padding bytes.
    const uint32_t kAlignBytes = 0x4000;
    for (const Case& c : cases)
    {
        const size_t at = text.find(std::string("\t") + c.field + " Type:");
        ASSERT_NE(std::string::npos, at) << c.field << "\n" << text;
        // The first "MetaFlag:" after the field's name is the one of its own node, ahead of those
        // of its children.
        const size_t flags = text.find("MetaFlag:", at);
        ASSERT_NE(std::string::npos, flags);
        EXPECT_EQ(kAlignBytes, (uint32_t)strtoul(text.c_str() + flags + 9, nullptr, 10) & kAlignBytes)
            << c.field << "\n" << text;
    }
}
} // namespace
