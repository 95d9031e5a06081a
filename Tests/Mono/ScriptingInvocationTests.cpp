/*
 * Calls C# methods of the game assembly from native code and checks what goes in, what comes back
 * and what is logged. The usual path is to build an invocation from a class or target and a
 * method, append its arguments in order, then invoke it and read a typed result or a boxed object.
 * Later cases go through the static-call, engine-object and object-creation helpers instead.
 * Failures are observed through a null or neutral result, an exception slot and a log capture that
 * must exist before the call. The last case takes up the thread slots, because a call needs an
 * attached thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Mono/MonoTestRuntime.h"
#include "Mono/ScriptWorld.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Support/LogCapture.h"

namespace
{
class ScriptingInvocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the bodies can use the runtime
        // and the class without checking them again.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartWithGameAssemblyQuietly());
        calculator = MonoTest::GameClass("Game.Calls", "Calculator");
        ASSERT_NE(nullptr, calculator);
    }
    // Each use yields a fresh invocation with no arguments. Arguments accumulate on an invocation,
    // so the cases take a new one for each call rather than refill an old one.
    ScriptingInvocation Call(const char* name) { return ScriptingInvocation(calculator, name); }
    MonoClass* calculator = nullptr;
};

TEST_F(ScriptingInvocationTest, TypedArgumentsReachTheMethodAndItsValueComesBack)
{
    ScriptingInvocation add = Call("Add");
    add.arguments.AddInt(40);
    add.arguments.AddInt(2);
    EXPECT_EQ(42, add.Invoke<int>());

    ScriptingInvocation scale = Call("Scale");
    scale.arguments.AddFloat(1.5f);
    scale.arguments.AddFloat(-4.0f);
    // The untyped Invoke hands back a boxed value, and unboxing gives a pointer to the number
    // inside it: 1.5 * -4 = -6.
    EXPECT_FLOAT_EQ(-6.0f, *(float*)mono_object_unbox(scale.Invoke()));

    for (bool value : {true, false})
    {
        ScriptingInvocation negate = Call("Not");
        negate.arguments.AddBoolean(value);
        EXPECT_EQ(!value, negate.Invoke<bool>());
    }

    ScriptingInvocation wide = Call("Wide");
    // The value has a bit above the low 32. Cut to 32 bits it would be 1 and come back as 2, not
    // as 0x200000002.
    wide.arguments.AddInt64(0x100000001LL);
    EXPECT_EQ(0x200000002LL, *(int64_t*)mono_object_unbox(wide.Invoke()));

    ScriptingInvocation greet = Call("Greet");
    greet.arguments.AddString("\xc3\xa9t\xc3\xa9"); // UTF-8 survives both ways
    greet.arguments.AddInt(2);
    EXPECT_EQ("hi \xc3\xa9t\xc3\xa9;hi \xc3\xa9t\xc3\xa9;", MonoStringToCpp((MonoString*)greet.Invoke()));

    MonoArray* values = scripting_array_new(mono_get_int32_class(), sizeof(int32_t), 5);
    ScriptingInvocation length = Call("ArrayLength");
    length.arguments.AddArray(values);
    EXPECT_EQ(5, length.Invoke<int>());

    // An instance method on its target.
    MonoObject* instance = scripting_object_new(calculator);
    // Mono allocates an object without running its constructor; this call runs the parameterless
    // one, and has to come before the instance method is used.
    mono_runtime_object_init(instance);
    ScriptingInvocation times(instance, "Times");
    times.arguments.AddInt(5);
    EXPECT_EQ(15, times.Invoke<int>());
}

TEST_F(ScriptingInvocationTest, EachArgumentKeepsItsKindAndValueInTheRuntimeFormat)
{
    // Filled without an invocation, so that the storage and the pointers handed to the runtime can
    // be looked at directly. One argument of each kind is added, and the index of an argument is
    // then also its expected kind number.
    ScriptingArguments arguments;
    int32_t structValue = 99;
    MonoString* text = MonoStringNew("text");
    MonoObject* object = scripting_object_new(calculator);
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int32_t), 2);
    arguments.AddBoolean(true);
    arguments.AddInt(-5);
    arguments.AddFloat(2.5f);
    arguments.AddString(text);
    arguments.AddObject(object);
    arguments.AddStruct(&structValue);
    arguments.AddArray(array);
    arguments.AddEnum(3);
    arguments.AddInt64(-0x123456789LL);
    arguments.AddIntPtr(&structValue);
    ASSERT_EQ(10, arguments.GetCount());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i, arguments.GetTypeAt(i)) << "the kinds are numbered in this order";
    // One pointer per argument. For a number the pointer leads to the stored value, while for a
    // string, object or array it is the reference itself, which is why some checks below
    // dereference the entry and others compare it.
    void** runtime = arguments.InMonoFormat();
    EXPECT_TRUE(arguments.GetBooleanAt(0));
    // Read as a single byte, the size of a boolean in the runtime's format.
    EXPECT_EQ(1, *(uint8_t*)runtime[0]);
    EXPECT_EQ(-5, arguments.GetIntAt(1));
    EXPECT_EQ(-5, *(int32_t*)runtime[1]);
    EXPECT_EQ(2.5f, arguments.GetFloatAt(2));
    EXPECT_EQ(2.5f, *(float*)runtime[2]);
    EXPECT_EQ(text, arguments.GetStringAt(3));
    EXPECT_EQ((void*)text, runtime[3]) << "references go as they are";
    EXPECT_EQ(object, arguments.GetObjectAt(4));
    EXPECT_EQ((void*)object, runtime[4]);
    EXPECT_EQ((void*)&structValue, runtime[5]) << "a struct goes as the caller's pointer";
    EXPECT_EQ((void*)array, runtime[6]);
    EXPECT_EQ(3, arguments.GetIntAt(7));
    EXPECT_EQ(3, *(int32_t*)runtime[7]);
    EXPECT_EQ(-0x123456789LL, arguments.GetInt64At(8));
    EXPECT_EQ(-0x123456789LL, *(int64_t*)runtime[8]);
    EXPECT_EQ((void*)&structValue, arguments.GetIntPtrAt(9));
    // A pointer argument is a value too, so there is one more level: the entry leads to the place
    // where the pointer is stored.
    EXPECT_EQ((void*)&structValue, *(void**)runtime[9]);

    // A pointer, an enum and a struct reach a script method.
    ScriptingInvocation mixed(MonoTest::GameClass("Game.Calls", "MixedArguments"), "Mixed");
    struct Pair
    {
        int32_t a, b;
    } pair = {4, 2};
    // Only a number in the shape of a pointer; it is never dereferenced here.
    mixed.arguments.AddIntPtr((void*)(intptr_t)100000);
    mixed.arguments.AddEnum(5);
    mixed.arguments.AddStruct(&pair);
    EXPECT_TRUE(mixed.Check());
    MonoObject* result = mixed.Invoke();
    ASSERT_NE(nullptr, result);
    // 100000 + 5000 + 42: the pointer, the enum 5 and the pair 4, 2 show in separate digits, so a
    // lost or swapped argument changes the total visibly.
    EXPECT_EQ(105042, *(int64_t*)mono_object_unbox(result));
}

TEST_F(ScriptingInvocationTest, TenArgumentsPassAndTheEleventhIsRefused)
{
    LogCapture log;
    ScriptingInvocation ten = Call("Ten");
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(ten.arguments.AddInt(i));
    // Three kinds are tried because each has its own Add method. A refused one returns false, logs
    // once and leaves the count at 10.
    EXPECT_FALSE(ten.arguments.AddInt(11));
    EXPECT_FALSE(ten.arguments.AddString("eleven"));
    EXPECT_FALSE(ten.arguments.AddFloat(1.0f));
    EXPECT_EQ(10, ten.arguments.GetCount());
    EXPECT_EQ(3u, log.Count("Too many arguments"));
    EXPECT_TRUE(ten.Check());
    // 1 + 2 + ... + 10 = 55. Had the refused 11 overwritten the last argument, the sum would be
    // 56.
    EXPECT_EQ(55, ten.Invoke<int>());
}

TEST_F(ScriptingInvocationTest, AThrownExceptionIsLoggedWithItsManagedStackAndTheEngineGoesOn)
{
    LogCapture log;
    ScriptingInvocation fail = Call("Fail");
    fail.objectInstanceIDContextForException = 1234;
    fail.arguments.AddString("boom");
    MonoException* exception = nullptr;
    EXPECT_EQ(nullptr, fail.Invoke(&exception));
    ASSERT_NE(nullptr, exception);
    ASSERT_EQ(1u, log.Size());
    // A copy, since the captured messages are cleared further down.
    const std::string printed = log.Messages()[0];
    // Position 0 means the entry begins with the exception's type and message, with nothing in
    // front.
    EXPECT_EQ(0u, printed.find("InvalidOperationException: boom\n")) << printed;
    // The managed stack, innermost frame first, goes with the entry.
    const size_t thrower = printed.find("Game.Calls.Helper:Throw (System.String why)");
    const size_t caller = printed.find("Game.Calls.Calculator:Fail (System.String why)");
    EXPECT_NE(std::string::npos, thrower) << printed;
    EXPECT_LT(thrower, caller) << printed;

    // Typed results of a throwing call are neutral, and later calls still work.
    ScriptingInvocation failBool = Call("Fail");
    failBool.arguments.AddString("again");
    EXPECT_FALSE(failBool.Invoke<bool>());
    ScriptingInvocation failInt = Call("Fail");
    failInt.arguments.AddString("again");
    EXPECT_EQ(0, failInt.Invoke<int>());
    // Empty returns 7 rather than 0, so a real result can't be mistaken for the neutral value of a
    // failed call.
    EXPECT_EQ(7, Call("Empty").Invoke<int>());

    // With logging off the caller gets the exception and nothing is logged.
    log.Messages().clear();
    ScriptingInvocation quiet = Call("Fail");
    quiet.logException = false;
    quiet.arguments.AddString("quiet");
    // Cleared first, so that a non-null value afterwards can only come from this call.
    exception = nullptr;
    quiet.Invoke(&exception);
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(0u, log.Size());

    // A prefix stands in front of the message.
    Scripting::LogException(exception, 0, "While testing: ");
    EXPECT_EQ(1u, log.Count("While testing: InvalidOperationException: quiet"));
}

TEST_F(ScriptingInvocationTest, ChecksRefuseCallsThatCannotWork)
{
    struct Case
    {
        ScriptingInvocation invocation;
        const char* error;
    };
    MonoObject* instance = scripting_object_new(calculator);
    // Made from the method alone, so an instance method is left without a target. The next one is
    // the reverse, a static method given a target.
    ScriptingInvocation noTarget(Scripting::GetMethod(calculator, "Times"));
    ScriptingInvocation staticWithTarget(instance, Scripting::GetMethod(calculator, "Add"));
    ScriptingInvocation null;
    ScriptingInvocation wrongCount = Call("Add");
    wrongCount.arguments.AddInt(1);
    ScriptingInvocation wrongObject = Call("ArrayLength");
    // The count is right here and only the type is wrong: the cast hides from the compiler that a
    // string goes where an array is expected.
    wrongObject.arguments.AddObject((MonoObject*)MonoStringNew("not an array"));
    const Case cases[] = {
        {noTarget, "because the no object was provided"},
        {staticWithTarget, "because an object was provided"},
        {null, "Failed to call function because it was null"},
        {wrongCount, "arguments do not match"},
        {wrongObject, "arguments do not match"},
    };
    // Taken by value because the array is const, and the call is made on the copy.
    for (Case c : cases)
    {
        // A new capture for each case: the last two expect the same text, and a shared log would
        // count it twice.
        LogCapture log;
        EXPECT_EQ(nullptr, c.invocation.InvokeChecked()) << c.error;
        EXPECT_EQ(1u, log.Count(c.error)) << c.error;
    }
    // A null object argument passes the check.
    ScriptingInvocation nullArray = Call("ArrayLength");
    nullArray.arguments.AddObject(nullptr);
    EXPECT_TRUE(nullArray.Check());
    // The script did run with the null array: -1 is its own answer, whereas a refused call would
    // have returned a null object.
    EXPECT_EQ(-1, *(int*)mono_object_unbox(nullArray.InvokeChecked()));

    ScriptingInvocation trailing = Call("Noop");
    trailing.arguments.AddInt(9);
    trailing.arguments.AddInt(10);
    // Surplus arguments are dropped from the end: of 9 and 10 only the 9 is left, and it comes
    // back as the result.
    trailing.AdjustArgumentsToMatchMethod();
    EXPECT_EQ(1, trailing.arguments.GetCount());
    EXPECT_EQ(9, trailing.Invoke<int>());
}

TEST_F(ScriptingInvocationTest, StaticCallsByClassNameReportWhatIsMissing)
{
    LogCapture log;
    EXPECT_EQ(nullptr, Scripting::CallStaticMonoMethod(calculator, "NoSuchMethod"));
    EXPECT_EQ(1u, log.Count("Couldn't call method NoSuchMethod in class Calculator because it wasn't found."));
    // With an exception slot a missing class is named as such; without one the text names both.
    MonoException* exception = nullptr;
    EXPECT_EQ(nullptr, Scripting::CallStaticMonoMethod("NoSuchClass", "Game.Calls", "Add", nullptr, &exception));
    EXPECT_EQ(1u, log.Count("Couldn't call method Add because the class NoSuchClass couldn't be found."));
    struct Case
    {
        MonoObject* result;
        const char* error;
    };
    // The calls run while this array is being built, so all their log entries exist before the
    // loop starts.
    const Case cases[] = {
        {Scripting::CallStaticMonoMethod("NoSuchClass", "Game.Calls", "Add", nullptr),
         "Couldn't call method Add because the class NoSuchClass or method couldn't be found."},
        {Scripting::CallStaticMonoMethod("Calculator", "Game.Calls", "NoSuchMethod", nullptr, &exception),
         "Couldn't call method NoSuchMethod because the class Calculator or method couldn't be found."},
        {Scripting::CallStaticMonoMethod("NoSuchClass", "Add", nullptr, &exception),
         "Couldn't call method Add because the class NoSuchClass or method couldn't be found."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(nullptr, c.result) << c.error;
        // At least one rather than exactly one, because the first and third entries produce the
        // same text and each finds two.
        EXPECT_GE(log.Count(c.error), 1u) << c.error;
    }
    // One entry from the call by class pointer, one from the call with a null exception slot
    // value, and three from the table.
    EXPECT_EQ(5u, log.Size());
    MonoObject* seven = Scripting::CallStaticMonoMethod("Calculator", "Game.Calls", "Empty", nullptr);
    ASSERT_NE(nullptr, seven);
    EXPECT_EQ(7, MonoObjectToInt(seven));
}

TEST_F(ScriptingInvocationTest, EngineObjectsReachScriptsAsWrappersAndConstructorsThatThrowAreLogged)
{
    MonoClass* receiver = MonoTest::GameClass("Game.Calls", "Receiver");
    MonoMethod* take = mono_class_get_method_from_name(receiver, "Take", 1);
    ASSERT_NE(nullptr, take);
    TextAsset* asset =
        static_cast<TextAsset*>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    LogCapture log;
    // The engine object itself is passed, not a wrapper; the script records the type name it sees
    // in a static field, which is read back below.
    Scripting::CallVoidInstanceMethod(take, asset);
    MonoClassField* lastType = mono_class_get_field_from_name(receiver, "lastType");
    MonoString* seen = nullptr;
    // Static fields belong to a class within a domain, so the read goes through the vtable for the
    // current domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), receiver), lastType, &seen);
    EXPECT_EQ("TextAsset", MonoStringToCpp(seen));
    EXPECT_EQ(0u, log.Size());
    // No object: the script throws, and the exception is logged instead of escaping.
    Scripting::CallVoidInstanceMethod(take, nullptr);
    EXPECT_EQ(1u, log.Count("ArgumentNullException"));
    DestroySingleObject(asset);

    // The object is made even when its constructor throws; the exception is logged once.
    MonoObject* made =
        Scripting::RuntimeCreateAndInitObjectLogException(MonoTest::GameClass("Game.Calls", "ThrowingConstructor"));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1u, log.Count("InvalidOperationException: refused in the constructor"));
    // The null argument's exception and the constructor's, with nothing logged in between.
    EXPECT_EQ(2u, log.Size());
}

TEST_F(ScriptingInvocationTest, AFifthAttachingThreadGetsZeroAndNothingAborts)
{
    std::vector<std::thread> holders;
    std::atomic<int> attached(0);
    std::atomic<bool> release(false);
    // These threads fill the whole table. Each attaches twice and gets the same id, which shows
    // that a nested attach takes no second slot but needs a detach of its own.
    for (int i = 0; i < kMaxAttachedScriptingThreads; ++i)
        holders.emplace_back([&] {
            const uintptr_t first = AttachScriptingThread(mono_get_root_domain());
            const uintptr_t second = AttachScriptingThread(mono_get_root_domain());
            EXPECT_NE(0u, first);
            EXPECT_EQ(first, second);
            // Counted only after both attaches, so that the main thread's wait ends when the slots
            // are really taken.
            ++attached;
            while (!release)
                std::this_thread::yield();
            EXPECT_TRUE(DetachScriptingThread(second));
            EXPECT_TRUE(IsCurrentThreadAttachedToScripting()) << "attached twice, detached once";
            EXPECT_TRUE(DetachScriptingThread(first));
            EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
            // The slot is already free, so one detach too many is answered with false.
            EXPECT_FALSE(DetachScriptingThread(first));
        });
    while (attached < kMaxAttachedScriptingThreads)
        std::this_thread::yield();

    // Made here: a class lookup on a thread the runtime does not know is the runtime's abort.
    ScriptingInvocation add = Call("Empty");
    std::thread fifth([&] {
        LogCapture log;
        EXPECT_EQ(0u, AttachScriptingThread(mono_get_root_domain()));
        EXPECT_FALSE(IsCurrentThreadAttachedToScripting());
        // A call from the unattached thread is refused, not made.
        EXPECT_EQ(nullptr, add.Invoke());
        EXPECT_EQ(1u, log.Count("Thread is not attached to scripting runtime"));
    });
    // Joined before the holders are released; otherwise a slot could come free early and the extra
    // thread would get it.
    fifth.join();
    release = true;
    for (std::thread& t : holders)
        t.join();

    // A slot freed by a detached thread serves the next one, which may call scripts.
    std::thread later([&] {
        ScopedThreadAttach attach(mono_get_root_domain());
        // In a thread's function a fatal assertion leaves only that function; the scoped attach
        // still detaches on the way out.
        ASSERT_TRUE(attach.IsAttached());
        EXPECT_EQ(7, Call("Empty").Invoke<int>());
    });
    later.join();
}
} // namespace
