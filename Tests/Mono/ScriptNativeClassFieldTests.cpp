// Script fields holding engine classes by value (curves, gradients, rectangle offsets): each is
// stored as the engine stores its own member of that class, in every transfer kind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Mono/BindingTestSupport.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeConverters.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/SafeReadObject.h"

namespace
{
// Gives each test a NativeHolder script on its own game object. The tests steer the script by
// method name: Fill, Scramble and Clear change its fields, Describe turns them into text, Remember
// and Identity tell whether the objects behind them are still the same ones. Expected states are
// therefore strings, and a field compares equal only if the script side reads it as such. The
// write and read helpers work on m_Script, not on scripts a test adds itself.
class ScriptNativeClassFieldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_Class and
        // m_Script without checking them again.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        GameObject& gameObject = CreateGameObject("Holder", "Transform", nullptr);
        std::string error;
        m_Class = MonoTest::GameClass("Game.Fields", "NativeHolder");
        ASSERT_NE(nullptr, m_Class);
        m_Script = static_cast<DavaVurudirov*>(
            AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(m_Class), &error));
        ASSERT_NE(nullptr, m_Script);
    }

    std::string Call(const char* method, MonoObject* argument = nullptr) { return CallOn(*m_Script, method, argument); }
    // Runs a method by name on the given script and returns its text. A null result becomes an
    // empty string, so a method that returns nothing, such as Fill, goes through the same helper.
    static std::string CallOn(DavaVurudirov& script, const char* method, MonoObject* argument = nullptr)
    {
        ScriptingInvocation invocation(script.GetInstance(), method);
        // A null argument adds nothing to the call: the method is invoked without parameters, so
        // null itself cannot be handed to a script method this way.
        if (argument != nullptr)
            invocation.arguments.AddObject(argument);
        MonoObject* result = invocation.Invoke();
        // The result is cast without a look at its class, so methods called here must return a
        // string or nothing.
        return result != nullptr ? MonoStringToCpp((MonoString*)result) : std::string();
    }
    // A script on its own game object whose arrays hold native elements of every kind.
    DavaVurudirov* AddArrayHolder()
    {
        GameObject& gameObject = CreateGameObject("Arrays", "Transform", nullptr);
        std::string error;
        // The result can be null. A caller has to assert it before use, as this helper returns a
        // value and cannot hold a fatal assertion of its own.
        return static_cast<DavaVurudirov*>(
            AddComponent(gameObject, kClassID_DavaVurudirov,
                         reinterpret_cast<ScriptingClass*>(MonoTest::GameClass("Game.Fields", "ArrayHolder")), &error));
    }
    std::string Static(const char* method)
    {
        MonoObject* result = Scripting::CallStaticMonoMethod(m_Class, method);
        return result != nullptr ? MonoStringToCpp((MonoString*)result) : std::string();
    }
    // Reads a field as one reference, so the name must belong to a field of a class type; a field
    // holding a struct would write past the single pointer.
    MonoObject* Field(const char* name)
    {
        MonoObject* value = nullptr;
        mono_field_get_value(m_Script->GetInstance(), mono_class_get_field_from_name(m_Class, name), &value);
        return value;
    }
    // What a read gives for the filled script: null objects come back as new default objects.
    std::string ExpectedAfterRead(std::string filled)
    {
        // The text of a new curve comes from the script itself, so the expectation follows the
        // managed side's own default and its number format.
        const std::string defaultCurve = Static("DefaultCurve");
        // The 7 is the length of "; null;" and the 10 below that of "unset=null". Only the first
        // match of each is replaced, and both must be present: replace throws when find gives
        // npos. A description holding "a; null; b" becomes "a; (default curve); b".
        filled.replace(filled.find("; null;"), 7, "; " + defaultCurve + ";");
        filled.replace(filled.find("unset=null"), 10, "unset=" + defaultCurve);
        return filled;
    }

    dynamic_array<uint8_t> Write()
    {
        dynamic_array<uint8_t> bytes;
        WriteObjectToVector(*m_Script, bytes);
        return bytes;
    }
    dynamic_array<uint8_t> WriteSwapped()
    {
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<true> write;
        // The swap takes two parts: the transfer type built with true, and the kSwapByteOrder flag
        // given to Init. ReadSwapped uses the same pair.
        write.Init(kSwapByteOrder).InitWrite(sink);
        m_Script->VirtualRedirectTransfer(write);
        // The data goes through a cached writer, so it has to be completed before bytes is handed
        // back; otherwise the end of the data could still sit in the cache.
        write.GetCachedWriter().CompleteWriting();
        return bytes;
    }
    void ReadSwapped(dynamic_array<uint8_t>& bytes)
    {
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<true> read;
        read.Init(kSwapByteOrder).InitRead(source, 0, bytes.size());
        m_Script->VirtualRedirectTransfer(read);
        read.GetCachedReader().End();
    }
    // The tree says how the bytes are laid out. A test that edits names or types in the tree but
    // keeps the bytes thus gets data as another version of the class would have stored it.
    void ReadSafely(const TypeTree& tree, dynamic_array<uint8_t>& bytes)
    {
        TestSupport::ReadObjectSafely(*m_Script, tree, bytes);
    }
    // JSON goes through the script's own FromJson method, so unlike the other reads this one
    // starts in managed code.
    void ReadJson(const std::string& text) { Call("FromJson", (MonoObject*)MonoStringNew(text.c_str())); }

    // Every way the script's stored forms read back into it, by name.
    struct ReadKind
    {
        const char* kind;
        std::function<void()> read;
    };
    // The returned functions hold references to the four arguments, not copies. The caller must
    // keep bytes, swapped, tree and json in named variables for as long as it runs them; a
    // temporary json string would bind here and be gone before the first read.
    std::vector<ReadKind> EveryRead(dynamic_array<uint8_t>& bytes, dynamic_array<uint8_t>& swapped,
                                    const TypeTree& tree, const std::string& json)
    {
        return {
            {"streamed", [this, &bytes] { ReadObjectFromVector(*m_Script, bytes); }},
            {"swapped", [this, &swapped] { ReadSwapped(swapped); }},
            {"stored tree", [this, &tree, &bytes] { ReadSafely(tree, bytes); }},
            {"json", [this, &json] { ReadJson(json); }},
        };
    }

    static bool Contains(const dynamic_array<uint8_t>& data, const void* pattern, size_t size)
    {
        // The test adds on the left instead of subtracting on the right because sizes are
        // unsigned: with 10 bytes of data and a 16-byte pattern, 10 - 16 would wrap to a huge
        // number, while 0 + 16 <= 10 just ends the loop. Every byte offset is tried, aligned or
        // not.
        for (size_t at = 0; at + size <= data.size(); ++at)
            if (memcmp(data.data() + at, pattern, size) == 0)
                return true;
        return false;
    }
    static size_t Occurrences(const dynamic_array<uint8_t>& data, const void* pattern, size_t size)
    {
        size_t count = 0;
        // Steps by one byte even after a match, so overlapping matches count separately.
        for (size_t at = 0; at + size <= data.size(); ++at)
            count += memcmp(data.data() + at, pattern, size) == 0 ? 1 : 0;
        return count;
    }

    MonoClass* m_Class = nullptr;
    DavaVurudirov* m_Script = nullptr;
};

// One filled state is stored in three forms (plain bytes, swapped bytes, JSON) and read back in
// four ways, the plain bytes twice: directly and guided by the type tree.
TEST_F(ScriptNativeClassFieldTest, CurvesGradientsAndOffsetsRoundTripThroughEveryKind)
{
    Call("Fill");
    const std::string filled = Call("Describe");
    Call("Clear");
    // Shows that Clear really changes the description. Without this, a read that did nothing could
    // pass the loop below.
    ASSERT_NE(filled, Call("Describe"));
    Call("Fill");
    const std::string expected = ExpectedAfterRead(filled);

    dynamic_array<uint8_t> bytes = Write();
    dynamic_array<uint8_t> swapped = WriteSwapped();
    // Swapping reorders the bytes inside each value and adds none, so the sizes agree while the
    // contents differ. Equal contents would mean that the swapped case repeats the plain one.
    ASSERT_EQ(bytes.size(), swapped.size());
    EXPECT_NE(0, memcmp(bytes.data(), swapped.data(), bytes.size()));
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    const std::string json = Call("ToJson");
    // Writing leaves null fields and null elements null.
    EXPECT_EQ(filled, Call("Describe"));

    const std::vector<ReadKind> cases = EveryRead(bytes, swapped, tree, json);
    for (const ReadKind& c : cases)
    {
        // Each read starts from the cleared script, so nothing left over from the previous kind
        // can make up for a field that this kind misses.
        Call("Clear");
        c.read();
        EXPECT_EQ(expected, Call("Describe")) << c.kind;
        // By now the null curves have become default objects, yet the bytes must match the first
        // write: a null curve is stored as a default one, so both states have the same stored
        // form.
        dynamic_array<uint8_t> again = Write();
        EXPECT_TRUE(again.size() == bytes.size() && memcmp(again.data(), bytes.data(), bytes.size()) == 0) << c.kind;
    }
}

TEST_F(ScriptNativeClassFieldTest, ANullArrayIsStoredEmptyAndReadsBackAsAnEmptyArray)
{
    Call("Clear");
    dynamic_array<uint8_t> bytes = Write();
    dynamic_array<uint8_t> swapped = WriteSwapped();
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    const std::string json = Call("ToJson");
    // The array must show up as empty brackets; a missing member or a JSON null would fail here.
    EXPECT_NE(std::string::npos, json.find("\"curves\":[]")) << json;
    const std::vector<ReadKind> cases = EveryRead(bytes, swapped, tree, json);
    for (const ReadKind& c : cases)
    {
        // Clearing again before each kind matters because the previous read has already put empty
        // arrays into the fields.
        Call("Clear");
        c.read();
        const std::string described = Call("Describe");
        for (const char* empty : {"curves={}", "offsets={}", "gradients={}"})
            EXPECT_NE(std::string::npos, described.find(empty)) << c.kind << " " << empty << "\n" << described;
    }
}

TEST_F(ScriptNativeClassFieldTest, TheStoredLayoutIsTheEngineClassesOwn)
{
    Call("Fill");
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    core::string printed;
    tree.Root().DebugPrint(printed);
    const std::string text = printed.c_str();
    // Each entry is looked for with a tab in front, so it matches from the start of a node's name
    // and not from the middle of a longer one. A match says that such a node exists; neither its
    // parent nor the order of the nodes is compared.
    for (const char* node :
         {"curve Type:AnimationCurve", "m_Curve Type:vector", "data Type:Keyframe", "inSlope Type:float",
          "m_PreInfinity Type:int", "m_RotationOrder Type:int", "gradient Type:GradientNEW", "key7 Type:ColorRGBA",
          "ctime0 Type:UInt16", "m_NumAlphaKeys Type:UInt8", "offset Type:RectOffset", "m_Left Type:int",
          "m_Bottom Type:int", "curves Type:vector", "data Type:AnimationCurve", "offsets Type:vector",
          "data Type:RectOffset", "gradients Type:vector", "data Type:GradientNEW", "pad Type:RectOffset",
          "unset Type:AnimationCurve"})
        EXPECT_NE(std::string::npos, text.find(std::string("\t") + node)) << node << "\n" << text;

    const dynamic_array<uint8_t> bytes = Write();
    // An offset is its four ints; a curve with two keys is its count, 2 x 16 bytes of keys, then the
    // wrap modes and the rotation order (4 for a new curve).
    const int32_t offset[] = {1, -2, 3, 40000};
    // 40000 does not fit a signed 16-bit value and -2 needs its sign, so this pattern is found
    // only if the sides are stored as full signed ints with nothing between them.
    EXPECT_TRUE(Contains(bytes, offset, sizeof(offset)));
    // Mirrors the stored bytes of a curve with exactly two keys. All members are 4 bytes wide, so
    // the compiler adds no padding and the struct can be laid over the data.
    struct StoredCurve
    {
        int32_t count;
        float keys[8];
        int32_t pre, post, rotationOrder;
    };
    // 4 bytes of count, 8 x 4 of keys and 3 x 4 of modes and order: 4 + 32 + 12 = 48.
    static_assert(sizeof(StoredCurve) == 48, "a two-key curve takes 48 bytes");
    // Four floats for each key, beginning with time and value: the first key is at time 0 with
    // value 1, the second at time 2 with value 3. All eight are exact in binary, so they can be
    // compared byte by byte.
    const float keys[8] = {0, 1, 0.5f, -0.5f, 2, 3, 1.25f, 2.5f};
    bool found = false;
    for (size_t at = 0; at + sizeof(StoredCurve) <= bytes.size(); ++at)
    {
        StoredCurve stored;
        // Copied out instead of read through a cast pointer, since at takes every byte offset and
        // most of them are not aligned for an int.
        memcpy(&stored, bytes.data() + at, sizeof(stored));
        if (stored.count == 2 && memcmp(stored.keys, keys, sizeof(keys)) == 0)
        {
            found = true;
            EXPECT_EQ(4, stored.rotationOrder);
            // The filled curve has two different wrap modes, so a store that wrote one of them
            // twice shows up.
            EXPECT_NE(stored.pre, stored.post);
        }
    }
    EXPECT_TRUE(found);
    // The null curve field is stored as a new curve (no keys, clamped both ways), right before "after".
    const int32_t unsetThenAfter[] = {0, 2, 2, 4, 77};
    // In order: key count 0, wrap modes 2 and 2, rotation order 4, then 77 from "after". They
    // touch, so no null marker or padding is stored between the curve and the next field.
    EXPECT_TRUE(Contains(bytes, unsetThenAfter, sizeof(unsetThenAfter)));

    const std::string json = Call("ToJson");
    // Each fragment fixes the member names together with their order. The curve's one also shows
    // the version written ahead of its keys, the offset's one covers the whole object.
    for (const char* member : {"\"curve\":{\"serializedVersion\":\"2\",\"m_Curve\":[{\"time\":0.0,\"value\":1.0,",
                               "\"offset\":{\"m_Left\":1,\"m_Right\":-2,\"m_Top\":3,\"m_Bottom\":40000}",
                               "\"gradient\":{\"key0\":{", "\"ctime0\":", "\"m_NumColorKeys\":3,",
                               "\"offsets\":[{\"m_Left\":7,"})
        EXPECT_NE(std::string::npos, json.find(member)) << member << "\n" << json;
}

TEST_F(ScriptNativeClassFieldTest, AReadUpdatesTheObjectsInPlaceAndReplacesArraysOfAnotherLength)
{
    Call("Fill");
    const std::string expected = ExpectedAfterRead(Call("Describe"));
    dynamic_array<uint8_t> bytes = Write();
    dynamic_array<uint8_t> swapped = WriteSwapped();
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    const std::string json = Call("ToJson");
    const std::vector<ReadKind> cases = EveryRead(bytes, swapped, tree, json);
    for (const ReadKind& c : cases)
    {
        Call("Fill");
        Call("Scramble");
        // Identity compares with what Remember saw last, so this has to come after Fill, which may
        // make new objects, and before the read.
        Call("Remember");
        c.read();
        EXPECT_EQ(expected, Call("Describe")) << c.kind;
        // Objects and arrays of unchanged length are kept and overwritten.
        EXPECT_EQ("SSSSSSSS", Call("Identity")) << c.kind;

        // Curve array: 2 elements now, 3 stored; offset list: 3 now, 2 stored. The list object stays.
        Call("Resize");
        // Remembered again after Resize: the question is whether the read keeps the resized
        // arrays, not the ones from the first round.
        Call("Remember");
        c.read();
        EXPECT_EQ(expected, Call("Describe")) << c.kind;
        // One letter for each remembered reference, S for the same object and N for a new one.
        // With unchanged lengths all eight are S; after Resize the fourth, sixth and seventh are
        // new, while the last keeps its object.
        EXPECT_EQ("SSSNSNNS", Call("Identity")) << c.kind;
    }
}

TEST_F(ScriptNativeClassFieldTest, TolerantReadingMatchesByMembersAndLeavesMissingFieldsAlone)
{
    Call("Fill");
    const std::string expected = ExpectedAfterRead(Call("Describe"));
    dynamic_array<uint8_t> bytes = Write();
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    // "curve" now says it is of another type name: it is still read member by member. "offset" and
    // "unset" were stored under other names: those fields keep what they hold.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        // Only the tree is edited and the bytes stay as written. The reader must therefore still
        // step over the data of a renamed field to find the fields after it. The name is copied
        // first because the edits below change it.
        const std::string name = child.Name().c_str();
        if (name == "curve")
            tree.AssignTypeString(child, "OldCurve");
        else if (name == "offset")
            tree.AssignNameString(child, "oldOffset");
        else if (name == "unset")
            tree.AssignNameString(child, "oldUnset");
    }
    Call("Fill");
    Call("Scramble");
    Call("Remember");
    // This is the expectation for fields the tree no longer names: a read must leave them with
    // their scrambled values, not reset them.
    const std::string scrambled = Call("Describe");
    ReadSafely(tree, bytes);
    const std::string described = Call("Describe");
    // Returns "key=..." up to the end of its line, or an empty string when the key is not there.
    // In "curve=x\noffset=y" the key "offset" is found at the line break, index 7, and the text
    // from index 8 on is returned; with no further line break the count is huge and substr stops
    // at the end.
    auto line = [](const std::string& text, const char* key) {
        const size_t at = text.find(std::string("\n") + key + "=");
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // The first line has no line break before it, so the lambda cannot find it; the curve is
    // compared by cutting both texts at their first break.
    EXPECT_EQ(expected.substr(0, expected.find('\n')), described.substr(0, described.find('\n')));
    EXPECT_EQ(line(scrambled, "offset"), line(described, "offset"));
    // The other tests turn a null curve into a default object because the data holds one. Here
    // nothing is found under this name, so no object is made.
    EXPECT_EQ("unset=null", line(described, "unset"));
    // These come out right only if the reader skipped the renamed fields by their stored size.
    for (const char* key : {"gradient", "curves", "offsets", "gradients", "inner", "after"})
        EXPECT_EQ(line(expected, key), line(described, key)) << key;
    EXPECT_EQ("SSSSSSSS", Call("Identity"));
}

TEST_F(ScriptNativeClassFieldTest, AWrapperWithoutItsNativeRecordIsNeitherReadNorWritten)
{
    Call("Fill");
    MonoObject* curve = Field("curve");
    ASSERT_NE(nullptr, curve);
    // Kept so that the record can be put back at the end of the test; after the wrapper's pointer
    // is cleared nothing else here leads to it.
    void* record = Scripting::GetCachedPtrFromScriptingWrapper(curve);
    ASSERT_NE(nullptr, record);
    const int32_t newCurve[] = {0, 2, 2, 4};
    // The pattern already occurs for the null curves, so the check needs the number from before
    // the wrapper is emptied, not just a match.
    const size_t newCurves = Occurrences(Write(), newCurve, sizeof(newCurve));
    Scripting::SetCachedPtrOnScriptingWrapper(curve, nullptr);

    // Written as a new curve would be, like the null "unset" field.
    dynamic_array<uint8_t> bytes = Write();
    // Exactly one more: the emptied wrapper adds a default curve, and none of the other curves
    // changes its stored form.
    EXPECT_EQ(newCurves + 1, Occurrences(bytes, newCurve, sizeof(newCurve)));
    TypeTree tree;
    GenerateTypeTree(*m_Script, tree);
    ReadObjectFromVector(*m_Script, bytes);
    ReadSafely(tree, bytes);
    ReadJson(Call("ToJson"));
    // The reads neither replace the wrapper nor give it a new record, though null fields do get
    // new objects. The field still holds the same object, and that object still has no engine
    // pointer.
    EXPECT_EQ(curve, Field("curve"));
    EXPECT_EQ(nullptr, Scripting::GetCachedPtrFromScriptingWrapper(curve));
    // Managed code that uses the empty wrapper gets an exception it can catch instead of reaching
    // native code with a null record.
    EXPECT_EQ("NullReferenceException GetRef", Call("UseCurve"));
    // The record itself was never touched by the reads.
    Scripting::SetCachedPtrOnScriptingWrapper(curve, record);
    EXPECT_EQ("2", Call("UseCurve"));
}

// Tree edits of stored array fields, each read into a script whose arrays hold other values.
TEST_F(ScriptNativeClassFieldTest, TolerantArrayReadsStartFromNoElementsAndTakeAnyStoredNodeAsArray)
{
    DavaVurudirov* script = AddArrayHolder();
    ASSERT_NE(nullptr, script);
    // Shadows the fixture's habit of calling m_Script: this test works on the added array script
    // throughout.
    auto call = [&](const char* method) { return CallOn(*script, method); };
    // The player's persistent manager registers the standard converters; this world has none.
    InitializeStdConverters();
    call("Fill");
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    // An array field has an array node below it, and that node has the element node "data" among
    // its children, hence the two loops. With "data" renamed the reader still finds the array and
    // its count, but no element.
    auto renameElements = [](TypeTree& tree, TypeTreeIterator field) {
        for (TypeTreeIterator array = field.Children(); !array.IsNull(); array = array.Next())
            for (TypeTreeIterator child = array.Children(); !child.IsNull(); child = child.Next())
                if (std::string(child.Name().c_str()) == "data")
                    tree.AssignNameString(child, "gone");
    };
    struct Case
    {
        const char* what;
        // Called for each field under the root, with the name that field had before the edit.
        std::function<void(TypeTree&, TypeTreeIterator, const std::string&)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"elements that cannot be found are default values",
         [&](TypeTree& tree, TypeTreeIterator field, const std::string& name) {
             // "single" is a plain value without elements. For the others the stored count still
             // holds: three numbers come out as 0,0,0 and two words as two empty strings, which
             // Describe joins to a lone comma.
             if (name != "single")
                 renameElements(tree, field);
         },
         "single=5 numbers=0,0,0 points=(0,0,0)(0,0,0) words=, pads=offset(0,0,0,0) ratios=0,0"},
        {"a single value stored under an array field's name reads as an empty array",
         [](TypeTree& tree, TypeTreeIterator field, const std::string& name) {
             // The real array moves out of the way first, so that only the single int answers to
             // "numbers". The field "single" is then not found and keeps its 5, which Scramble
             // does not change.
             if (name == "numbers")
                 tree.AssignNameString(field, "oldNumbers");
             else if (name == "single")
                 tree.AssignNameString(field, "numbers");
         },
         "single=5 numbers= points=(1,2,3)(4,5,6) words=a,b pads=offset(1,2,3,4) ratios=0.5,1.5"},
        {"an array stored under another type name is still read",
         [](TypeTree& tree, TypeTreeIterator field, const std::string& name) {
             // The member names decide the match, so a changed type name on the field costs
             // nothing.
             if (name != "single")
                 tree.AssignTypeString(field, "OldArray");
         },
         "single=5 numbers=1,2,3 points=(1,2,3)(4,5,6) words=a,b pads=offset(1,2,3,4) ratios=0.5,1.5"},
        {"an int array stored under a float array field's name is converted element by element",
         [](TypeTree& tree, TypeTreeIterator field, const std::string& name) {
             // The stored ints 1, 2, 3 arrive in the float field as 1,2,3. The field "numbers"
             // finds nothing under its name and keeps the scrambled 7,8,9.
             if (name == "ratios")
                 tree.AssignNameString(field, "oldRatios");
             else if (name == "numbers")
                 tree.AssignNameString(field, "ratios");
         },
         "single=5 numbers=7,8,9 points=(1,2,3)(4,5,6) words=a,b pads=offset(1,2,3,4) ratios=1,2,3"},
    };
    for (const Case& c : cases)
    {
        // A new tree for each case, since the edits are made in place and would pile up. The bytes
        // are shared, as no case changes them.
        TypeTree tree;
        GenerateTypeTree(*script, tree);
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            c.edit(tree, field, std::string(field.Name().c_str()));
        call("Fill");
        call("Scramble");
        TestSupport::ReadObjectSafely(*script, tree, bytes);
        EXPECT_EQ(c.expected, call("Describe")) << c.what;
    }
}

TEST_F(ScriptNativeClassFieldTest, AnArrayCountTheDataCannotHoldLeavesTheArrayAsItWas)
{
    DavaVurudirov* script = AddArrayHolder();
    ASSERT_NE(nullptr, script);
    auto call = [&](const char* method) { return CallOn(*script, method); };
    call("Fill");
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*script, bytes);
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    // Gives the offset of the last match, or 0 for none. Offset 0 can serve as "not found" because
    // another field is stored before these arrays; the assertions below rely on that.
    auto countAt = [&](const int32_t* pattern, size_t size) {
        size_t at = 0;
        for (size_t i = 0; i + size <= bytes.size(); ++i)
            if (memcmp(bytes.data() + i, pattern, size) == 0)
                at = i;
        return at;
    };
    // "numbers" (3, then 1, 2, 3) and "pads" (1, then one offset 1, 2, 3, 4, the last field).
    const int32_t numbers[] = {3, 1, 2, 3};
    const int32_t pads[] = {1, 1, 2, 3, 4};
    const size_t counts[] = {countAt(numbers, sizeof(numbers)), countAt(pads, sizeof(pads))};
    ASSERT_NE(0u, counts[0]);
    ASSERT_NE(0u, counts[1]);
    struct Reader
    {
        const char* kind;
        std::function<void(dynamic_array<uint8_t>&)> read;
    };
    const Reader readers[] = {
        {"streamed", [&](dynamic_array<uint8_t>& data) { ReadObjectFromVector(*script, data); }},
        {"stored tree",
         [&](dynamic_array<uint8_t>& data) { TestSupport::ReadObjectSafely(*script, tree, data); }},
    };
    // Fields before the bad count are read; from it on, the arrays keep what they hold.
    const std::string readUpToPads =
        "single=5 numbers=1,2,3 points=(1,2,3)(4,5,6) words=a,b pads=offset(9,9,9,9) ratios=9";
    for (const Reader& reader : readers)
        for (size_t countOffset : counts)
            for (int32_t count : {-1, 0x7fffffff, 1000})
            {
                // Each round damages its own copy, so exactly one count is wrong at a time.
                dynamic_array<uint8_t> corrupt = bytes;
                // Both patterns begin with the count, so the offset of the pattern is the offset
                // to overwrite. The three values cover a negative count, one whose byte size
                // overflows 32 bits, and one that looks plausible but would need 4000 bytes for
                // ints alone.
                memcpy(corrupt.data() + countOffset, &count, 4);
                call("Fill");
                call("Scramble");
                const std::string scrambled = call("Describe");
                LogCapture log;
                reader.read(corrupt);
                // Once for each read: the reader stops at the first bad count and does not report
                // the fields behind it as well.
                EXPECT_EQ(1u, log.Count("is corrupted!")) << reader.kind << " " << count;
                // With the count of "numbers" broken the script looks just as scrambled; "single"
                // was read before it but is 5 either way.
                EXPECT_EQ(countOffset == counts[0] ? scrambled : readUpToPads, call("Describe"))
                    << reader.kind << " " << count;
            }
}

TEST_F(ScriptNativeClassFieldTest, RectOffsetScriptClassWorksOnItsNativeRecord)
{
    const std::vector<std::string> names = BindingTest::NamesRegisteredBy(&ExportRectOffsetBindings);
    EXPECT_EQ(14u, names.size());
    // A registered name without a matching managed declaration would never be called, so each name
    // is checked against the script side.
    for (const std::string& name : names)
        EXPECT_TRUE(BindingTest::IsDeclaredInternalCall(name)) << name;
    MonoClass* cases = MonoTest::GameClass("Game.Fields", "RectOffsetCases");
    ASSERT_NE(nullptr, cases);
    MonoObject* result = Scripting::CallStaticMonoMethod(cases, "Run");
    ASSERT_NE(nullptr, result);
    // The sides are left, right, top, bottom: for 1,2,3,4 the horizontal sum is 1 + 2 = 3 and the
    // vertical one 3 + 4 = 7. The add and remove results fit a rectangle 10, 20, 30, 40: adding
    // gives 10 - 1, 20 - 3, 30 + 3, 40 + 7, removing gives 10 + 1, 20 + 3, 30 - 3, 40 - 7.
    EXPECT_EQ("offset(0,0,0,0) | offset(1,2,3,4) h3 v7 | add 9 17 33 47 | remove 11 23 27 33 | offset(-1,-2,-3,-4)",
              MonoStringToCpp((MonoString*)result));
}
} // namespace
