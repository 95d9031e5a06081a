/*
 * Runs static check methods of the game assembly, which call the engine's bindings and report what
 * they saw as one string, and compares that string with literals or with values computed natively.
 * The fixture starts the script world and sets up the services the checks rely on before each
 * test. Exceptions the checks catch appear inside the string, while engine messages are counted
 * through a log capture that must exist before the check runs. A change in the wording of an
 * exception or message, or in how a check formats its result, therefore fails these tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Foundation/Utilities/ApplicationInfoServices.h"
#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Mono/Bindings/CoreBindings.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Services/BatchDelete.h"
#include "Runtime/ObjectModel/Services/ObjectUtilityServices.h"
#include "Support/LogCapture.h"

// The core bindings seen from C#: the checks in Tests/Mono/Managed/BindingScripts.cs call them and
// report what they saw; these tests compare that with what the engine holds.
namespace
{

// Handed out by the time source below. Nothing here writes to it after its initialisation, so
// delayed calls see a clock that stands at zero.
DelayedCallTimes gBindingWorldTimes = {0.0, 0.0, 0.0, 0};
void BindingWorldTimes(DelayedCallTimes& times)
{
    times = gBindingWorldTimes;
}

// Each test gets a started script world, the object services, a new delayed call manager and a
// world marked as playing.
class CoreBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The script world comes first, and being an ASSERT in SetUp, a failed start keeps the
        // test body from running at all.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        SetUtilityObjectServices(&GetObjectModelUtilityObjectServices());
        // Made by hand, given an instance ID and only then placed in the manager context, so
        // engine code that asks the context for this manager finds a complete object.
        m_Delayed = OSTRA_NEW(DelayedCallManager, kMemManager)(kMemManager, kCreateObjectDefault);
        Object::AllocateAndAssignInstanceID(m_Delayed);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Delayed);
        SetDelayedCallTimeSource(&BindingWorldTimes);
        SetIsWorldPlaying(true);
    }

    // Runs a static check of the game assembly; its text, or the managed exception's.
    static std::string Check(const char* className, const char* method, std::vector<void*> args = {})
    {
        // The class is looked up at each call, so no class pointer is kept from one script world
        // to the next.
        MonoClass* klass = MonoTest::GameClass("Game.Bindings", className);
        // ASSERT macros work only in functions returning void, so the failure is recorded with
        // EXPECT and the method leaves by hand with an empty string.
        EXPECT_NE(nullptr, klass) << className;
        if (klass == nullptr)
            return std::string();
        // The number of arguments selects the method. Mono takes value types as pointers to the
        // value and objects as the object pointer itself, so a caller passes &seed for an int but
        // the wrapper directly.
        MonoMethod* m = mono_class_get_method_from_name(klass, method, (int)args.size());
        EXPECT_NE(nullptr, m) << method;
        if (m == nullptr)
            return std::string();
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(m, nullptr, args.empty() ? nullptr : args.data(), &exception);
        // The prefix makes an exception the check did not catch differ from the expected text, and
        // the failure output then shows its message.
        if (exception != nullptr)
            return "uncaught " + SimpleGetExceptionString((MonoException*)exception);
        return MonoStringToCpp((MonoString*)result);
    }
    // Unlike Check, this calls an instance method, on the managed object behind a script
    // component.
    static std::string CallProbe(DavaVurudirov& script, const char* method)
    {
        ScriptingInvocation invocation(script.GetInstance(), method);
        return MonoStringToCpp((MonoString*)invocation.Invoke());
    }

    DelayedCallManager* m_Delayed = nullptr;
};

// Splits at white space, so a vector printed as "x,y,z" without blanks stays one word.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST_F(CoreBindingTest, EveryExportRegistersItsWholeTable)
{
    struct Table
    {
        const char* name;
        BindingExportFunction exportFunction;
        size_t entries;
    };
    // The last column is the exact number of internal calls the export registers; adding or
    // removing a binding means changing its number here.
    const Table tables[] = {
        {"Object", &ExportOstraEngineObjectBindings, 19},
        {"Component", &ExportOstraEngineComponentBindings, 9},
        {"GameObject", &ExportOstraEngineGameObjectBindings, 32},
        {"Behaviour", &ExportOstraEngineBehaviourBindings, 3},
        {"DavaVurudirov", &ExportOstraEngineDavaVurudirovBindings, 15},
        {"ScriptableObject and Coroutine", &ExportScriptableObjectBindings, 5},
        {"Transform", &ExportOstraEngineTransformBindings, 44},
        {"RectTransform", &ExportRectTransformBindings, 16},
        {"Random", &ExportOstraEngineRandomBindings, 13},
        {"Math", &ExportMathBindings, 53},
        {"Gradient", &ExportGradientBindings, 8},
        {"LayerMask", &ExportLayerMaskBindings, 2},
        {"ColorUtility", &ExportColorUtilityBindings, 1},
    };
    for (const Table& table : tables)
    {
        // The difference between two readings counts this table's own registrations, whatever was
        // registered earlier.
        const int before = GetRegisteredInternalCallCount();
        table.exportFunction();
        EXPECT_EQ(table.entries, (size_t)(GetRegisteredInternalCallCount() - before)) << table.name;
    }
}

// Every internal call the engine assembly declares has its native function, so no script call
// fails inside the runtime for want of one.
TEST_F(CoreBindingTest, RandomFollowsTheSeedRuleAndMatchesTheNativeGenerator)
{
    // Each state word is the previous one times 1812433253 plus 1, modulo 2^32: seed 0 gives 0,
    // then 1, then 1812433254, then 1900727103. A draw moves the words down by one place, so
    // afterwards x holds the former second word, 1.
    Rand expected(0);
    expected.Get();
    EXPECT_EQ("(0, 1, 1812433254, 1900727103) seed 0 after one draw (1, 1812433254, 1900727103)",
              Check("Checks", "RandomSeedRule"));
    EXPECT_EQ(1u, expected.x);
    EXPECT_EQ("5 True 2 True True True", Check("Checks", "RandomEdges"));

    // Each derived draw takes its numbers in the fixed order, so script and engine agree exactly.
    for (int seed : {0, 42, -1, 123456789})
    {
        int32_t scriptSeed = seed;
        const std::vector<std::string> words = SplitWords(Check("Checks", "RandomSequence", {&scriptSeed}));
        ASSERT_EQ(6u, words.size()) << seed;
        // The script passes a signed seed and the native generator takes an unsigned one: -1
        // becomes 4294967295 and must lead to the same state.
        Rand r((uint32_t)seed);
        // Each call advances r, so the native draws must keep the order in which the script makes
        // its own. Swapping two of these lines would shift every later number. The comparisons are
        // exact, so the script has to print its floats with enough digits to read back unchanged.
        EXPECT_EQ(r.GetFloat(), strtof(words[0].c_str(), nullptr)) << seed;
        EXPECT_EQ(RangedRandom(r, -3.5f, 7.25f), strtof(words[1].c_str(), nullptr)) << seed;
        // The bounds are given in reverse, 10 before 0, and script and engine must agree on that
        // case too.
        EXPECT_EQ(RangedRandom(r, 10, 0), atoi(words[2].c_str())) << seed;
        EXPECT_EQ(RangedRandom(r, -5, 1000), atoi(words[3].c_str())) << seed;
        const Vector3f v = RandomUnitVector(r);
        EXPECT_EQ(v.x, strtof(words[4].c_str(), nullptr)) << seed;
        // The fifth word is the whole vector. strtof stops at a comma, so x is read from the
        // start, y after the first comma and z after the last.
        const size_t comma = words[4].find(',');
        EXPECT_EQ(v.y, strtof(words[4].c_str() + comma + 1, nullptr)) << seed;
        EXPECT_EQ(v.z, strtof(words[4].c_str() + words[4].rfind(',') + 1, nullptr)) << seed;
        // Comparing w alone is enough to show that the quaternion started from the same generator
        // state.
        EXPECT_EQ(RandomQuaternionUniformDistribution(r).w, strtof(words[5].c_str(), nullptr)) << seed;
    }
}

TEST_F(CoreBindingTest, MathCallsKeepTheirConstantsAndFallBacks)
{
    LogCapture log;
    // 3C00, 7BFF and C000 are the half-precision patterns of 1, 65504 (the largest finite half)
    // and -2.
    EXPECT_EQ("3C00 7BFF C000 Infinity 1 True", Check("Checks", "Halves"));
    EXPECT_EQ("8 4 True 64 True True", Check("Checks", "PowersAndGamma"));
    // Shifted and scaled native noise: 0 on the lattice gives 0.69 / 1.483, mirrored at the axes.
    EXPECT_EQ("0.4653 0.4653 0.2967 0.2967 0.3244 0.7337", Check("Checks", "Perlin"));
    EXPECT_EQ("True (0.0, 0.0, 0.0, 1.0) (0.0, 0.0, 0.0, 1.0) True", Check("Checks", "Rotations"));
    EXPECT_EQ(1u, log.Count("Look rotation viewing vector is zero"));
}

TEST_F(CoreBindingTest, HtmlColoursParseTheFourFormsAndTheNames)
{
    // A failed parse reports False together with opaque white. In the short form each hex digit is
    // doubled: 1, 2, 3 and 4 become 0x11, 0x22, 0x33 and 0x44, which are 17, 34, 51 and 68.
    EXPECT_EQ("True RGBA(255, 0, 0, 255)|False RGBA(255, 255, 255, 255)|True RGBA(255, 0, 0, 255)|"
              "True RGBA(255, 0, 0, 0)|True RGBA(17, 34, 51, 68)|False RGBA(255, 255, 255, 255)|"
              "False RGBA(255, 255, 255, 255)",
              Check("Checks", "HtmlColors"));
}

TEST_F(CoreBindingTest, CurvesSortAndStripTheirKeysAndGradientsRefuseTooManyKeys)
{
    LogCapture log;
    // A key index out of range raises an exception whose message is the name of the accessor.
    EXPECT_EQ("2:0,2 20 System.IndexOutOfRangeException: GetKey | System.IndexOutOfRangeException: RemoveKey",
              Check("Checks", "Curve"));
    EXPECT_EQ("2 1 1", Check("Checks", "Gradients"));
    // Too many gradient keys are reported through the log; the check still returns its normal
    // text.
    EXPECT_EQ(1u, log.Count("Max number of color keys is 8 (given 9)"));
}

TEST_F(CoreBindingTest, TransformsMoveFindAndRefuseChildrenOutOfBounds)
{
    EXPECT_EQ("OstraEngine.OstraException: 'Transform child out of bounds' | "
              "OstraEngine.OstraException: 'Transform child out of bounds' | (1.0, 3.0, 3.0) True True 0 "
              "(1.0, 3.0, 3.0) Child Root",
              Check("ObjectChecks", "Hierarchy"));
    // Looking at its own position leaves the rotation; straight up along the up vector still turns
    // the z axis onto the target.
    EXPECT_EQ("True (0.0, 1.0, 0.0)", Check("ObjectChecks", "LookAtOwnPosition"));
}

TEST_F(CoreBindingTest, AHierarchyCapacityBelowTheCountIsRaisedToTheCountWithAWarning)
{
    LogCapture log;
    EXPECT_EQ("5 5", Check("HierarchyChecks", "Capacity"));
    EXPECT_EQ(1u, log.Count("Changing desired transform hierarchy capacity (1) to the current transform count (5)"));
}

TEST_F(CoreBindingTest, RectSettersLeaveApproximatelyUnchangedValuesAlone)
{
    GameObject& panel = CreateGameObject("Panel", "RectTransform", nullptr);
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(panel.QueryComponentTransform());
    ASSERT_NE(nullptr, rect);
    // The check receives this wrapper as an object, while the offsets are passed by address.
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(rect);
    // Computes the rectangle and so clears its dirty state. Without this call the assertion below
    // would not start from a clean rectangle.
    rect->GetRect();
    ASSERT_FALSE(rect->IsRectDirtyInternal());
    // The tolerance lies between the two offsets used here: 1e-7 must be ignored and 1e-3 must be
    // stored.
    float tiny = 1e-7f;
    // Within the tolerance nothing is stored and the rectangle is not recomputed; a real change
    // recomputes it at once and moves the transform.
    EXPECT_EQ("0", Check("HierarchyChecks", "NudgeAnchoredPosition", {wrapper, &tiny}));
    EXPECT_EQ(0.0f, rect->GetLocalPosition().x);
    float small = 1e-3f;
    EXPECT_EQ("0.001", Check("HierarchyChecks", "NudgeAnchoredPosition", {wrapper, &small}));
    EXPECT_NEAR(0.001f, rect->GetLocalPosition().x, 1e-5f);
    EXPECT_EQ("100", Check("HierarchyChecks", "RectWidth", {wrapper}));
}

TEST_F(CoreBindingTest, ADestroyedObjectIsNullAndCallsIntoItRaiseTheEmptyNullReference)
{
    // The quotes show the message to be empty. Null routines, tested further down, raise the same
    // exception type with the text "(null)", so the two cases must stay distinct.
    EXPECT_EQ("True True | System.NullReferenceException: '' | System.NullReferenceException: '' | "
              "System.NullReferenceException: '' | System.NullReferenceException: '' | no exception | no exception | "
              "null",
              Check("ObjectChecks", "Destroyed"));
}

TEST_F(CoreBindingTest, GameObjectsFromScriptsHaveATransformActivityAndCheckedTags)
{
    // An undefined tag and a null tag name differ in exception type as well as in message.
    EXPECT_EQ("Renamed 1 Renamed True False True | OstraEngine.OstraException: 'Tag: NoSuchTag is not defined.' | "
              "System.NullReferenceException: 'Tag: tag name is null.' | Renamed (OstraEngine.GameObject) | True True",
              Check("ObjectChecks", "GameObjects"));
}

TEST_F(CoreBindingTest, FindObjectsOfTypeSkipsInactiveSceneObjectsUnlessAssetsAreAsked)
{
    LogCapture log;
    EXPECT_EQ("True False True True True True", Check("FindChecks", "ByType"));
    // A type outside the engine's object classes ends in one log entry, and the check still
    // reports its six values.
    EXPECT_EQ(1u, log.Count("FindAllObjectsOfType: The type has to be derived from OstraEngine.Object. Type is String."));
}

TEST_F(CoreBindingTest, ScriptableObjectsAreMadeByTypeAndNewWarnsButStillGetsItsEngineObject)
{
    LogCapture log;
    EXPECT_EQ("True 3 True True True Settings", Check("ScriptableChecks", "Create"));
    // Counting exactly one entry also catches a warning that is repeated for the same object.
    EXPECT_EQ(1u, log.Count("Game.Bindings.Settings must be instantiated using the ScriptableObject.CreateInstance "
                            "method instead of new Settings."));
    EXPECT_EQ(1u, log.Count("Instance of NoSuchScript couldn't be created because there is no script with that name."));
}

TEST_F(CoreBindingTest, CoroutineCallsReportANullRoutineAndBehavioursTheirState)
{
    GameObject& gameObject = CreateGameObject("Probe", "Transform", nullptr);
    std::string error;
    Ostra::Component* component = AddComponent(
        gameObject, kClassID_DavaVurudirov,
        reinterpret_cast<ScriptingClass*>(MonoTest::GameClass("Game.Bindings", "CoroutineProbe")), &error);
    // Has to precede the cast and the dereference below; the component was requested with the
    // class ID of DavaVurudirov, which is what makes the static_cast valid.
    ASSERT_NE(nullptr, component) << error;
    DavaVurudirov& probe = *static_cast<DavaVurudirov*>(component);
    EXPECT_EQ("System.NullReferenceException: '(null)' | System.NullReferenceException: '(null)' | "
              "System.NullReferenceException: '(null)' | System.NullReferenceException: '(null)'",
              CallProbe(probe, "NullRoutines"));
    EXPECT_EQ("True True | True False | False", CallProbe(probe, "EnabledState"));
}
} // namespace
