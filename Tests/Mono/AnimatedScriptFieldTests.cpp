// Animation curves on a script's fields: the binding cache's table of a script class, measured in
// the live script instance, and the values written through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Mono/ScriptWorld.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingServices.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"

namespace
{
using namespace OstraEngine::Animation;

// Binds fields of live script components to animation curves and compares what a curve reads and
// writes with the field as Mono itself reports it. A fixture test makes a holder with NewObject,
// puts a script on it with AddScript, then calls Bind to fill a BoundCurve that the curve getters
// and setters work through. Field goes round the binding and reads the managed instance directly,
// so a wrong offset can't hide itself. SetUp must have started the script world and the binding
// cache before any of this. The later tests carry an animation event and a human description into
// their script forms and back, the latter without the fixture.
class AnimatedScriptFieldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the cache is created, and googletest then skips
        // the test body.
        ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
        InitializeGenericAnimationBindingCache();
    }
    void TearDown() override
    {
        // The cache goes first, while the scripts its tables were built from still exist.
        CleanupGenericAnimationBindingCache();
        // Last made goes first, so a script asset goes before the game object made ahead of it.
        // The test comes before the decrement: three entries visit 2, 1, 0 and an empty list
        // visits nothing, with no unsigned wrap. An ID whose object is already gone gives null and
        // is skipped.
        for (size_t i = m_Objects.size(); i-- > 0;)
            if (Object* object = Object::IDToPointer(m_Objects[i]))
                DestroyObjectHighLevel(object, true); // a game object with its components
    }

    // A script component of the game class with its script asset, on `holder`.
    DavaVurudirov& AddScript(GameObject& holder, const char* className)
    {
        MonoClass* klass = MonoTest::GameClass("Game.Animated", className);
        // EXPECT rather than ASSERT, here and below: googletest's fatal macros return without a
        // value, which a function returning a reference can't do.
        EXPECT_NE(nullptr, klass) << className;
        MonoScript* script =
            static_cast<MonoScript*>(Object::Produce(kClassID_MonoScript, 0, kMemBaseObject, kCreateObjectDefault));
        script->InitializeAndRegisterScript(klass);
        // The asset is no part of the game object, so it is listed for TearDown by itself; the
        // component isn't listed, as it goes with its holder.
        m_Objects.push_back(script->GetInstanceID());
        std::string error;
        DavaVurudirov* component = static_cast<DavaVurudirov*>(
            AddComponent(holder, kClassID_DavaVurudirov, reinterpret_cast<ScriptingClass*>(klass), &error));
        EXPECT_NE(nullptr, component) << error;
        // The component was created from the class alone. Bind names the script by the asset's
        // instance ID, so the asset has to be attached here, with the managed instance the
        // component already has.
        component->SetScript(PPtr<MonoScript>(script), component->GetInstance());
        return *component;
    }

    GameObject& NewObject(const char* name)
    {
        // The Transform is needed later: Bind resolves against it and dereferences it without a
        // check.
        GameObject& go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }

    // Works in the two steps a clip would need: describe the field as a GenericBinding, then
    // resolve that against the object's Transform. The answer is a bound kind for a float curve, a
    // class ID for a reference curve, or kBindFailed for either.
    static int Bind(DavaVurudirov& script, const char* attribute, bool reference, BoundCurve& bound)
    {
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        GenericBinding binding;
        // Both test scripts share one native class ID, so the script asset's ID is what tells
        // "speed" of one class from "speed" of another.
        cache.CreateGenericBinding("", kClassID_DavaVurudirov, script.GetScript().GetInstanceID(), attribute, reference,
                                   binding);
        Transform& at = *script.GetGameObject()->QueryComponent<Transform>();
        return reference ? cache.BindPPtrGeneric(binding, at, bound) : cache.BindGeneric(binding, at, bound);
    }

    // Mono copies the raw field into `value`, so T must be as wide as the managed field: uint8_t
    // for a bool, MonoObject* for a reference. A vector field is read into a float[3] by the test
    // itself.
    template<class T>
    static T Field(DavaVurudirov& script, const char* name)
    {
        T value = T();
        mono_field_get_value(script.GetInstance(), mono_class_get_field_from_name(script.GetClass(), name), &value);
        return value;
    }

    // Instance IDs, in creation order, of the game objects and script assets that TearDown
    // destroys.
    std::vector<int> m_Objects;
};

// Every kind of field a script declares, bound as a float and as an object reference: what binds
// answers its kind (or the class the reference accepts), and the handle points into the instance.
TEST_F(AnimatedScriptFieldTest, AScriptsFieldsBindByKindAndWritesReachTheInstance)
{
    GameObject& go = NewObject("Scripted");
    DavaVurudirov& fields = AddScript(go, "AnimatedFields");
    struct Case
    {
        const char* attribute;
        bool reference;
        int result;
    };
    // The same name may bind one way and not the other: "speed" is a float but no reference,
    // "target" a reference but no float. A vector binds through one component, so "offset.y"
    // succeeds where "offset" fails.
    const Case cases[] = {
        {"speed", false, kBoundFloat},
        {"armed", false, kBoundBool},
        {"offset.y", false, kBoundFloat},
        {"offset", false, kBindFailed},
        {"hidden", false, kBindFailed},     // not serialized
        {"m_Enabled", false, kBindFailed},  // the component's own, not the script's
        {"speed", true, kBindFailed},
        {"target", false, kBindFailed},
        {"target", true, kClassID_GameObject},
        {"anchor", true, kClassID_Transform},
        {"buddy", true, kBindFailed},       // a script component
        {"missing", false, kBindFailed},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so a failed bind can't show the target of the case before it.
        BoundCurve bound;
        EXPECT_EQ(c.result, Bind(fields, c.attribute, c.reference, bound)) << c.attribute << " " << c.reference;
        EXPECT_EQ(c.result == kBindFailed ? nullptr : static_cast<Object*>(&fields), bound.targetObject) << c.attribute;
    }

    BoundCurve speed, armed, offsetY;
    ASSERT_EQ(kBoundFloat, Bind(fields, "speed", false, speed));
    ASSERT_EQ(kBoundBool, Bind(fields, "armed", false, armed));
    ASSERT_EQ(kBoundFloat, Bind(fields, "offset.y", false, offsetY));
    // Both start values come from the script: speed is 2, and offset is (1, 2, 3), whose y is also
    // 2.
    EXPECT_EQ(2.0f, GetBoundCurveFloatValue(speed));
    EXPECT_EQ(2.0f, GetBoundCurveFloatValue(offsetY));
    // The setter answers whether the field changed: 2 to 3.5 is true, and writing 3.5 again is
    // false.
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 3.5f));
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 3.5f));
    EXPECT_EQ(3.5f, Field<float>(fields, "speed"));
    // A non-zero value means true even when negative and smaller than one; a cast to int would
    // have made -0.5 zero. It reads back as 1, not as the number written.
    EXPECT_TRUE(SetBoundCurveFloatValue(armed, -0.5f));
    EXPECT_EQ(1.0f, GetBoundCurveFloatValue(armed));
    EXPECT_NE(0, Field<uint8_t>(fields, "armed"));
    EXPECT_TRUE(SetBoundCurveFloatValue(offsetY, -4.0f));
    // The whole vector is read to show that the write touched y alone: (1, 2, 3) becomes (1, -4,
    // 3).
    float offset[3] = {};
    mono_field_get_value(fields.GetInstance(), mono_class_get_field_from_name(fields.GetClass(), "offset"), offset);
    EXPECT_EQ(1.0f, offset[0]);
    EXPECT_EQ(-4.0f, offset[1]);
    EXPECT_EQ(3.0f, offset[2]);
}

// Object-reference keys store the keyed object's wrapper; one the field's type cannot hold is
// refused and the field keeps what it had.
TEST_F(AnimatedScriptFieldTest, ReferenceKeysStoreTheObjectAndRefuseOnesOfAnotherClass)
{
    GameObject& go = NewObject("Scripted");
    GameObject& other = NewObject("Other");
    DavaVurudirov& fields = AddScript(go, "AnimatedFields");
    BoundCurve anchor, target;
    ASSERT_EQ(kClassID_Transform, Bind(fields, "anchor", true, anchor));
    ASSERT_EQ(kClassID_GameObject, Bind(fields, "target", true, target));
    // A reference key carries the instance ID of the keyed object, as an int.
    const int transformID = other.QueryComponent<Transform>()->GetInstanceID();

    // An unset reference reads as 0.
    EXPECT_EQ(0, GetBoundCurveIntValue(anchor));
    EXPECT_TRUE(SetBoundCurveIntValue(anchor, transformID));
    EXPECT_FALSE(SetBoundCurveIntValue(anchor, transformID));
    EXPECT_EQ(transformID, GetBoundCurveIntValue(anchor));
    // Compares identity: the field must hold the same wrapper that scripting hands out for this
    // Transform, not another one for the same object.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(other.QueryComponent<Transform>()), Field<MonoObject*>(fields, "anchor"));
    // A game object into a transform field.
    EXPECT_FALSE(SetBoundCurveIntValue(anchor, other.GetInstanceID()));
    // The setter gives false both for a refused object and for an unchanged one, so the value is
    // read back to show that the Transform stayed.
    EXPECT_EQ(transformID, GetBoundCurveIntValue(anchor));
    // The ID just refused is accepted here, so it is the field's type that decides.
    EXPECT_TRUE(SetBoundCurveIntValue(target, other.GetInstanceID()));
    EXPECT_EQ(other.GetInstanceID(), GetBoundCurveIntValue(target));
    // No object: the field is emptied.
    EXPECT_TRUE(SetBoundCurveIntValue(anchor, 0));
    EXPECT_EQ(nullptr, Field<MonoObject*>(fields, "anchor"));
    // An ID that finds no object empties the field like 0 does. It is not refused: target held
    // `other`, so the write counts as a change.
    EXPECT_TRUE(SetBoundCurveIntValue(target, 0x7FFFFFF0));
    EXPECT_EQ(0, GetBoundCurveIntValue(target));
}

// Each script class has a table of its own, built from its first instance, and the tables go when
// the scripts' world does: binding again builds them anew.
TEST_F(AnimatedScriptFieldTest, EachScriptClassHasItsOwnTableUntilTheWorldGoes)
{
    GameObject& go = NewObject("Scripted");
    DavaVurudirov& fields = AddScript(go, "AnimatedFields");
    // Both scripts sit on one game object, so the binding has to pick the right component by its
    // script.
    DavaVurudirov& other = AddScript(go, "OtherAnimatedFields");
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    BoundCurve a, b;
    ASSERT_EQ(kBoundFloat, Bind(fields, "speed", false, a));
    ASSERT_EQ(kBoundFloat, Bind(other, "speed", false, b));
    EXPECT_EQ(2u, cache.GetScriptCacheCount());
    EXPECT_EQ(2.0f, GetBoundCurveFloatValue(a));
    // 7 is the start value of the second class, against 2 in the first: each curve reads its own
    // component.
    EXPECT_EQ(7.0f, GetBoundCurveFloatValue(b));
    // "armed" belongs to the first class; finding it here would mean the tables were mixed. `b` is
    // bound again before its next use.
    EXPECT_EQ(kBindFailed, Bind(other, "armed", false, b));

    // Fires the callback without ending the world, so the scripts live on while the tables are
    // dropped.
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    EXPECT_EQ(0u, cache.GetScriptCacheCount());
    GameObject& second = NewObject("Second");
    DavaVurudirov& again = AddScript(second, "OtherAnimatedFields");
    ASSERT_EQ(kBoundFloat, Bind(again, "speed", false, b));
    // One class has been bound since, hence one table.
    EXPECT_EQ(1u, cache.GetScriptCacheCount());
    EXPECT_TRUE(SetBoundCurveFloatValue(b, 9.0f));
    EXPECT_EQ(9.0f, Field<float>(again, "speed"));
    // `other` has the same class as `again` but keeps its 7: the table is shared by class, while a
    // write goes to the bound instance.
    EXPECT_EQ(7.0f, Field<float>(other, "speed"));
}

// An event's script record takes every stored field and gives them back; it names no sender when no
// state fires it. Its fields lie in the order the engine's record declares them, 80 bytes of them
// on a 32-bit runtime.
TEST_F(AnimatedScriptFieldTest, AnEventsScriptRecordCarriesEveryFieldThereAndBack)
{
    MonoClass* klass = GetAnimationEventScriptClass();
    ASSERT_NE(nullptr, klass);
    GameObject& go = NewObject("Referenced");
    AnimationEvent event;
    event.time = 0.75f;
    event.functionName = "Step";
    event.data = "left foot";
    event.objectReferenceParameter = PPtr<Object>(go.GetInstanceID());
    event.floatParameter = 2.5f;
    event.intParameter = -3;
    event.messageOptions = 1;
    MonoObject* record = scripting_object_new(klass);
    ASSERT_NE(nullptr, record);
    AnimationEventToMono(event, record);
    // Starts at -1 so that the 0 must have come from the record.
    int32_t source = -1;
    mono_field_get_value(record, mono_class_get_field_from_name(klass, "m_Source"), &source);
    EXPECT_EQ(0, source);

    AnimationEvent back;
    AnimationEventFromMono(record, back);
    EXPECT_EQ(event.time, back.time);
    EXPECT_EQ(std::string("Step"), back.functionName.c_str());
    EXPECT_EQ(std::string("left foot"), back.data.c_str());
    EXPECT_EQ(go.GetInstanceID(), back.objectReferenceParameter.GetInstanceID());
    EXPECT_EQ(2.5f, back.floatParameter);
    EXPECT_EQ(-3, back.intParameter);
    EXPECT_EQ(1, back.messageOptions);

    const char* const order[] = {"m_Time",        "m_FunctionName", "m_StringParameter", "m_ObjectReferenceParameter",
                                 "m_FloatParameter", "m_IntParameter", "m_MessageOptions", "m_Source",
                                 "m_StateSender",  "m_AnimatorStateInfo", "m_AnimatorClipInfo"};
    // Below any offset, so the first field passes; after that each must lie strictly beyond the
    // one before.
    int last = -1;
    for (const char* name : order)
    {
        MonoClassField* field = mono_class_get_field_from_name(klass, name);
        ASSERT_NE(nullptr, field) << name;
        EXPECT_GT(int(mono_field_get_offset(field)), last) << name;
        last = int(mono_field_get_offset(field));
    }
    // References widen with the pointer, so the byte count holds for 32-bit alone.
    if (sizeof(void*) == 4)
    {
        // Mono's instance size includes the object header of two pointers, 8 bytes here: 88 - 8 =
        // 80.
        EXPECT_EQ(80, mono_class_instance_size(klass) - 2 * int(sizeof(void*)));
    }
}
} // namespace

namespace
{
// A description handed to scripts: one managed element per skeleton and human bone in order, the
// limit's flag negated, and back through the script form every field as it was (the root-motion
// name, which the script form lacks, is left to the receiving description).
TEST(HumanDescriptionScriptForm, ADescriptionGoesToScriptArraysAndComesBackWhole)
{
    ASSERT_EQ(MonoManager::kReloadOK, MonoTest::StartScriptWorld());
    HumanDescription d;
    for (const char* name : {"Root", "Hips", "Spine"})
    {
        SkeletonBone bone;
        bone.m_Name = name;
        // The size is read before the push, so x is the bone's index: 0, 1, 2. Bones that changed
        // places would show.
        bone.m_Position = Vector3f(float(d.m_Skeleton.size()), 2.0f, 3.0f);
        bone.m_Rotation = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
        bone.m_Scale = Vector3f(1.0f, 2.0f, 1.0f);
        // True for Hips alone, so a flag that is lost or set everywhere is noticed.
        bone.m_TransformModified = d.m_Skeleton.size() == 1;
        d.m_Skeleton.push_back(bone);
    }
    for (int i = 0; i < 2; ++i)
    {
        HumanBone bone(i == 0 ? "Hips" : "Spine");
        bone.m_BoneName = i == 0 ? "Hips" : "Spine";
        // Min x is -10 for the first bone and -20 for the second, and the second alone is marked
        // modified.
        bone.m_Limit.m_Min = Vector3f(-10.0f * float(i + 1), -5.0f, -1.0f);
        bone.m_Limit.m_Max = Vector3f(10.0f, 5.0f, 1.0f);
        bone.m_Limit.m_Value = Vector3f(1.0f, 0.5f, 0.25f);
        bone.m_Limit.m_Length = 0.3f;
        bone.m_Limit.m_Modified = i == 1;
        d.m_Human.push_back(bone);
    }
    // Seven different values, so two fields swapped in either direction would not compare equal.
    d.m_ArmTwist = 0.1f;
    d.m_ForeArmTwist = 0.2f;
    d.m_UpperLegTwist = 0.3f;
    d.m_LegTwist = 0.4f;
    d.m_ArmStretch = 0.5f;
    d.m_LegStretch = 0.6f;
    d.m_FeetSpacing = 0.7f;
    d.m_HasTranslationDoF = true;
    d.m_RootMotionBoneName = "Hips";

    MonoHumanDescription managed;
    HumanDescriptionToMono(d, managed);
    ASSERT_EQ(3u, scripting_array_length_safe(managed.m_Skeleton));
    ASSERT_EQ(2u, scripting_array_length_safe(managed.m_Human));
    // The elements are structs stored inline, so the native struct's size is the step between
    // them. Index 2 is Spine, with x = 2.
    const MonoSkeletonBone& spine =
        *static_cast<const MonoSkeletonBone*>(scripting_array_element_ptr(managed.m_Skeleton, 2, sizeof(MonoSkeletonBone)));
    EXPECT_EQ(std::string("Spine"), BindingsInternal::ToUTF8(spine.m_Name));
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 3.0f), spine.m_Position);
    // The script flag says "use defaults", the inverse of m_Modified: unmodified Hips gives 1,
    // modified Spine gives 0.
    const struct
    {
        int index;
        const char* name;
        int32_t useDefaults;
    } humans[] = {{0, "Hips", 1}, {1, "Spine", 0}};
    for (const auto& h : humans)
    {
        const MonoHumanBone& bone =
            *static_cast<const MonoHumanBone*>(scripting_array_element_ptr(managed.m_Human, h.index, sizeof(MonoHumanBone)));
        EXPECT_EQ(std::string(h.name), BindingsInternal::ToUTF8(bone.m_HumanName)) << h.index;
        EXPECT_EQ(std::string(h.name), BindingsInternal::ToUTF8(bone.m_BoneName)) << h.index;
        EXPECT_EQ(h.useDefaults, bone.m_Limit.m_UseDefaultValues) << h.index;
    }
    EXPECT_EQ(0.7f, managed.m_FeetSpacing);
    EXPECT_TRUE(managed.m_HasTranslationDoF);

    // The strings stay reachable through the arrays alone.
    mono_gc_collect(mono_gc_max_generation());
    HumanDescription back;
    // Differs from the "Hips" in `d`, so finding "Pelvis" afterwards shows that the conversion
    // left the name alone.
    back.m_RootMotionBoneName = "Pelvis";
    HumanDescriptionFromMono(managed, back);
    // Fatal, because the loop below indexes both lists by the size of the first.
    ASSERT_EQ(d.m_Skeleton.size(), back.m_Skeleton.size());
    for (size_t i = 0; i < d.m_Skeleton.size(); ++i)
    {
        EXPECT_EQ(d.m_Skeleton[i].m_Name, back.m_Skeleton[i].m_Name) << i;
        EXPECT_EQ(d.m_Skeleton[i].m_Position, back.m_Skeleton[i].m_Position) << i;
        EXPECT_EQ(d.m_Skeleton[i].m_Rotation, back.m_Skeleton[i].m_Rotation) << i;
        EXPECT_EQ(d.m_Skeleton[i].m_Scale, back.m_Skeleton[i].m_Scale) << i;
        EXPECT_EQ(d.m_Skeleton[i].m_TransformModified, back.m_Skeleton[i].m_TransformModified) << i;
    }
    ASSERT_EQ(d.m_Human.size(), back.m_Human.size());
    for (size_t i = 0; i < d.m_Human.size(); ++i)
    {
        EXPECT_EQ(d.m_Human[i].m_BoneName, back.m_Human[i].m_BoneName) << i;
        EXPECT_EQ(d.m_Human[i].m_HumanName, back.m_Human[i].m_HumanName) << i;
        EXPECT_EQ(d.m_Human[i].m_Limit.m_Min, back.m_Human[i].m_Limit.m_Min) << i;
        EXPECT_EQ(d.m_Human[i].m_Limit.m_Max, back.m_Human[i].m_Limit.m_Max) << i;
        EXPECT_EQ(d.m_Human[i].m_Limit.m_Value, back.m_Human[i].m_Limit.m_Value) << i;
        EXPECT_EQ(d.m_Human[i].m_Limit.m_Length, back.m_Human[i].m_Limit.m_Length) << i;
        EXPECT_EQ(d.m_Human[i].m_Limit.m_Modified, back.m_Human[i].m_Limit.m_Modified) << i;
    }
    const float values[][2] = {{d.m_ArmTwist, back.m_ArmTwist},           {d.m_ForeArmTwist, back.m_ForeArmTwist},
                               {d.m_UpperLegTwist, back.m_UpperLegTwist}, {d.m_LegTwist, back.m_LegTwist},
                               {d.m_ArmStretch, back.m_ArmStretch},       {d.m_LegStretch, back.m_LegStretch},
                               {d.m_FeetSpacing, back.m_FeetSpacing}};
    // Exact comparison is right here: the floats are copied, not computed.
    for (const auto& v : values)
        EXPECT_EQ(v[0], v[1]);
    EXPECT_TRUE(back.m_HasTranslationDoF);
    EXPECT_EQ(OstraStr("Pelvis"), back.m_RootMotionBoneName);

    // An empty description gives empty arrays, not null ones.
    MonoHumanDescription empty;
    HumanDescriptionToMono(HumanDescription(), empty);
    ASSERT_NE(nullptr, empty.m_Skeleton);
    EXPECT_EQ(0u, scripting_array_length_safe(empty.m_Skeleton));
    EXPECT_EQ(0u, scripting_array_length_safe(empty.m_Human));
}
} // namespace
