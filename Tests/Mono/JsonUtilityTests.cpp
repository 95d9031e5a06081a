// JsonUtility as scripts call it: the script cases of Game.Json.JsonCases run inside the runtime
// through the registered internal calls, and their answers are checked here.
#include <gtest/gtest.h>

#include <string>

#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Support/LogCapture.h"

namespace JsonUtilityTestsSupport
{
class JsonUtilityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        m_Cases = MonoTest::GameClass("Game.Json", "JsonCases");
        ASSERT_NE(nullptr, m_Cases);
        m_Other = &CreateGameObject("Other", "Transform", nullptr);
    }

    DavaVurudirov* AddScript(const char* nameSpace, const char* name)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        std::string error;
        MonoClass* klass = MonoTest::GameClass(nameSpace, name);
        EXPECT_NE(nullptr, klass);
        return static_cast<DavaVurudirov*>(
            AddComponent(gameObject, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
    }
    MonoObject* Transform() { return Scripting::ScriptingWrapperFor(m_Other->QueryComponentTransform()); }

    std::string Run(const char* name)
    {
        if (m_Probe == nullptr)
            m_Probe = AddScript("Game.Json", "JsonProbe");
        void* arguments[] = {MonoStringNew(name), Transform(), m_Probe->GetInstance()};
        MonoException* exception = nullptr;
        MonoObject* result = Scripting::CallStaticMonoMethod(m_Cases, "Run", arguments, &exception);
        EXPECT_EQ(nullptr, exception) << name;
        return result != nullptr ? MonoStringToCpp((MonoString*)result) : std::string("(null)");
    }

    MonoClass* m_Cases = nullptr;
    GameObject* m_Other = nullptr;
    DavaVurudirov* m_Probe = nullptr;
};
} // namespace
using namespace JsonUtilityTestsSupport;

TEST_F(JsonUtilityTest, ToJsonPrintsTheSerializedFieldsCompactAndPretty)
{
    EXPECT_EQ("{\"a\":1,\"b\":0.5}", Run("compact"));
    EXPECT_EQ("{\n    \"a\": 1,\n    \"b\": 0.5\n}", Run("pretty"));
    EXPECT_EQ("{\"f\":0.10000000149011612,\"d\":3.0,\"nan\":NaN}", Run("floats"));
    EXPECT_EQ("[]TrueTrue", Run("null"));
    // A script behaviour is written and overwritten like any script object.
    EXPECT_EQ("{\"score\":3} {\"score\":11}", Run("behaviour"));
}

TEST_F(JsonUtilityTest, BadTextsAndWrongTargetsRaiseTheirArgumentExceptions)
{
    const struct
    {
        const char* name;
        const char* raised;
    } cases[] = {
        {"array root", "ArgumentException: JSON must represent an object type."},
        {"open brace", "ArgumentException: JSON parse error: Missing a name for object member."},
        {"trailing", "ArgumentException: JSON parse error: The document root must not follow by other values."},
        {"spaces", "ArgumentException: JSON parse error: The document is empty."},
        {"overwrite bad", "ArgumentException: JSON parse error: Invalid value."},
        {"engine to", "ArgumentException: JsonUtility.ToJson does not support engine types."},
        {"engine overwrite", "ArgumentException: Engine types cannot be overwritten from JSON outside of the Editor."},
        {"behaviour type", "ArgumentException: Cannot deserialize JSON to new instances of type 'JsonProbe.'"},
        {"abstract type", "ArgumentException: Cannot deserialize JSON to new instances of type 'AbstractShape.'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.raised, Run(c.name)) << c.name;
    // Types no JSON object can stand for are refused before an instance is made; a value type
    // and a class of the core library are made and keep their defaults.
    EXPECT_EQ("ArgumentException: Cannot deserialize JSON to new instances of type 'List`1.'|"
              "ArgumentException: Cannot deserialize JSON to new instances of type 'Int32[].'|"
              "ArgumentException: Cannot deserialize JSON to new instances of type 'String.'|"
              "ArgumentException: Cannot deserialize JSON to new instances of type 'IDisposable.'|True|0",
              Run("odd types"));
    // The parameter name is part of the runtime's own message.
    EXPECT_EQ(0u, Run("null type").find("ArgumentNullException: "));
    EXPECT_NE(std::string::npos, Run("null type").find("type"));
    EXPECT_NE(std::string::npos, Run("null target").find("objectToOverwrite"));
}

TEST_F(JsonUtilityTest, ReadingFillsOnlyThePresentMembers)
{
    // {} changes nothing; an unknown member is ignored.
    EXPECT_EQ("2,4 2,-1.5", Run("overwrite"));
    // New instances of classes and structs; NaN and negative zero come back.
    EXPECT_EQ("-7,0.5 True,0 5,True {\"left\":5,\"right\":true}", Run("new"));
}

TEST_F(JsonUtilityTest, NestedObjectsReferencesAndArrays)
{
    const std::string id = std::to_string(m_Other->QueryComponentTransform()->GetInstanceID());
    // A null serializable field is written as defaults and holds a new instance afterwards; a
    // reference is its instance ID and comes back as the same wrapper; {} makes it null; an absent
    // member leaves it.
    EXPECT_EQ("{\"leaf\":{\"n\":4,\"s\":\"leaf\"},\"target\":{\"m_FileID\":" + id +
                  ",\"m_PathID\":0},\"flags\":[],\"numbers\":[],\"leaves\":[]} made same cleared kept 8leaf",
              Run("nested"));
    LogCapture log;
    EXPECT_EQ("True,False,True 4,5,6 2:1leaf,4 0 0 {\"leaf\":{\"n\":4,\"s\":\"leaf\"},\"target\":{\"m_FileID\":0,"
              "\"m_PathID\":0},\"flags\":[],\"numbers\":[],\"leaves\":[{\"n\":1,\"s\":\"leaf\"},{\"n\":4,\"s\":\"leaf\"}]}",
              Run("arrays"));
    EXPECT_EQ(1u, log.Count("Unexpected node type."));
}

TEST_F(JsonUtilityTest, CallbacksRunOncePerCallAroundTheFields)
{
    // OnBeforeSerialize before writing (once), OnAfterDeserialize after the fields are set.
    EXPECT_EQ("{\"value\":5,\"before\":1,\"after\":0,\"valueSeenAfter\":-1} 119 12", Run("callbacks"));
}

TEST_F(JsonUtilityTest, AFieldIsFoundUnderAFormerNameOfItsClass)
{
    RegisterAllowNameConversion("AB", "oldA", "a");
    EXPECT_EQ("9,4", Run("renamed"));
}

TEST_F(JsonUtilityTest, EveryFieldKindRoundTripsThroughJson)
{
    DavaVurudirov* carrier = AddScript("Game.Fields", "Carrier");
    ASSERT_NE(nullptr, carrier);
    void* arguments[] = {carrier->GetInstance(), Transform()};
    MonoException* exception = nullptr;
    MonoObject* result = Scripting::CallStaticMonoMethod(m_Cases, "RoundTrip", arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    const std::string text = MonoStringToCpp((MonoString*)result);
    const size_t first = text.find('\n');
    const size_t second = text.find('\n', first + 1);
    const size_t third = text.find('\n', second + 1);
    std::string expected = text.substr(0, first);
    // What is not serialized keeps the cleared value.
    expected.replace(expected.find("notSaved=5"), 10, "notSaved=0");
    expected.replace(expected.find("skipped=6"), 9, "skipped=0");
    EXPECT_EQ(expected, text.substr(first + 1, second - first - 1));
    // Written again after two reads (one of the compact, one of the pretty text), the same text.
    EXPECT_EQ("True", text.substr(second + 1, third - second - 1)) << text.substr(third + 1);
    const std::string json = text.substr(third + 1);
    EXPECT_NE(std::string::npos, json.find("\"flag\":true,\"letter\":90,")) << json;
    EXPECT_NE(std::string::npos, json.find("\"ubig\":18000000000000000000,")) << json;
    EXPECT_NE(std::string::npos, json.find("\"tint\":{\"r\":0.10000000149011612,")) << json;
}

namespace
{
std::string RunValueCase(const char* method)
{
    MonoClass* cases = MonoTest::GameClass("Game.Json", "JsonValueCases");
    EXPECT_NE(nullptr, cases);
    MonoException* exception = nullptr;
    MonoObject* result = cases != nullptr ? Scripting::CallStaticMonoMethod(cases, method, nullptr, &exception) : nullptr;
    EXPECT_EQ(nullptr, exception) << method;
    return result != nullptr ? MonoStringToCpp((MonoString*)result) : std::string("(null)");
}

TEST_F(JsonUtilityTest, PackedColoursLayerMasksAndStructCallbacksHaveTheirJsonForms)
{
    // A packed colour is four small integers, alone and in an array, both ways.
    EXPECT_EQ("{\"tint\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},\"swatches\":[{\"r\":5,\"g\":6,\"b\":7,\"a\":8}]} 9,8,7,6 1:3",
              RunValueCase("Color32Text"));
    // A layer mask carries its version; a version-1 mask (or one without a version) with bit 5 set
    // reads with the upper 16 bits set.
    EXPECT_EQ("{\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":37}} FFFF0021 FFFF0021 FFFF0021 3 21",
              RunValueCase("LayerMaskText"));
    // A struct's callbacks run on the struct itself: in its field both ways, and as the object written.
    EXPECT_EQ("{\"stamp\":{\"value\":105,\"seenAfterRead\":0}} 42 42 {\"value\":107,\"seenAfterRead\":0}",
              RunValueCase("StructCallbacks"));
}
} // namespace
