/*
 * Converts human descriptions between the native structures the avatar builder takes and the
 * records the script runtime lays out. The two description functions walk the skeleton and human
 * lists and hand each element to a bone converter, and the human-bone converter passes its limit
 * on to the limit converter. On the way out, names and lists become new managed strings and
 * arrays; on the way back, names are turned into UTF-8 and the lists are refilled from the arrays.
 * The functions keep no state of their own, and only the outgoing direction needs the script
 * classes.
 */
#include "Runtime/Animation/HumanDescription.h"

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& out)
{
    out.m_Min = limit.m_Min;
    out.m_Max = limit.m_Max;
    out.m_Center = limit.m_Value;
    out.m_AxisLength = limit.m_Length;
    out.m_UseDefaultValues = limit.m_Modified ? 0 : 1;
}

void HumanLimitFromMono(const MonoHumanLimit& in, SkeletonBoneLimit& limit)
{
    limit.m_Min = in.m_Min;
    limit.m_Max = in.m_Max;
    limit.m_Value = in.m_Center;
    limit.m_Length = in.m_AxisLength;
    // A round trip keeps the meaning: a modified limit goes out as 0 and comes back true, an
    // unmodified one goes out as 1 and comes back false. A stray 2 also reads as modified.
    limit.m_Modified = in.m_UseDefaultValues != 1;
}

void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& out)
{
    out.m_Name = scripting_string_new(bone.m_Name.c_str());
    out.m_Position = bone.m_Position;
    out.m_Rotation = bone.m_Rotation;
    out.m_Scale = bone.m_Scale;
    out.m_TransformModified = bone.m_TransformModified ? 1 : 0;
}

void SkeletonBoneFromMono(const MonoSkeletonBone& in, SkeletonBone& bone)
{
    // The UTF-8 temporary lives to the end of this statement, so its characters are still there
    // while the name is assigned.
    bone.m_Name = BindingsInternal::ToUTF8(in.m_Name).c_str();
    bone.m_Position = in.m_Position;
    bone.m_Rotation = in.m_Rotation;
    bone.m_Scale = in.m_Scale;
    // Here any nonzero value counts as true, unlike the limit's inverted flag, where only 1 has a
    // meaning of its own.
    bone.m_TransformModified = in.m_TransformModified != 0;
}

void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& out)
{
    out.m_BoneName = scripting_string_new(bone.m_BoneName.c_str());
    out.m_HumanName = scripting_string_new(bone.m_HumanName.c_str());
    HumanLimitToMono(bone.m_Limit, out.m_Limit);
}

void HumanBoneFromMono(const MonoHumanBone& in, HumanBone& bone)
{
    bone.m_BoneName = BindingsInternal::ToUTF8(in.m_BoneName).c_str();
    bone.m_HumanName = BindingsInternal::ToUTF8(in.m_HumanName).c_str();
    HumanLimitFromMono(in.m_Limit, bone.m_Limit);
}

namespace
{
// A managed array of the element class, each element converted in order and stored through the
// collector's barrier (the elements hold managed strings).
template<class Native, class Managed, class Convert>
MonoArray* StructArrayToMono(MonoClass* elementClass, const std::vector<Native>& items, Convert convert)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(elementClass, sizeof(Managed), items.size());
    // The null test sits in the loop condition, so an array that could not be made skips the loop
    // and is returned as null.
    for (size_t i = 0; array != nullptr && i < items.size(); ++i)
    {
        // The converter has to set every field, because the whole record is copied into the array
        // afterwards.
        Managed element;
        convert(items[i], element);
        // The barrier copies one value and tells the collector about the string references inside
        // it; a plain memcpy could leave a generational collector unaware of them. The element
        // class must describe the same layout as Managed, since the slot address is stepped by
        // sizeof(Managed).
        mono_gc_wbarrier_value_copy(scripting_array_element_ptr(array, i, sizeof(Managed)), &element, 1, elementClass);
    }
    return array;
}
} // namespace

void HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& out)
{
    // Without the classes both arrays come out null, but the plain values below are still written.
    const AnimationScriptingClasses* classes = GetAnimationScriptingClasses();
    out.m_Skeleton = StructArrayToMono<SkeletonBone, MonoSkeletonBone>(classes != nullptr ? classes->skeletonBone : nullptr,
                                                                       description.m_Skeleton, &SkeletonBoneToMono);
    out.m_Human = StructArrayToMono<HumanBone, MonoHumanBone>(classes != nullptr ? classes->humanBone : nullptr,
                                                              description.m_Human, &HumanBoneToMono);
    out.m_ArmTwist = description.m_ArmTwist;
    out.m_ForeArmTwist = description.m_ForeArmTwist;
    out.m_UpperLegTwist = description.m_UpperLegTwist;
    out.m_LegTwist = description.m_LegTwist;
    out.m_ArmStretch = description.m_ArmStretch;
    out.m_LegStretch = description.m_LegStretch;
    out.m_FeetSpacing = description.m_FeetSpacing;
    out.m_HasTranslationDoF = description.m_HasTranslationDoF;
}

void HumanDescriptionFromMono(const MonoHumanDescription& in, HumanDescription& description)
{
    // Assigning defaults first throws away any bones the description held and sizes the list to
    // the array, so the loop bound is also the array's length.
    description.m_Skeleton.assign(scripting_array_length_safe(in.m_Skeleton), SkeletonBone());
    // The elements are structs stored inline, not references, so each slot is read as a record in
    // place. With 48-byte records on 32-bit, element 2 starts 96 bytes after element 0.
    for (size_t i = 0; i < description.m_Skeleton.size(); ++i)
        SkeletonBoneFromMono(*(const MonoSkeletonBone*)scripting_array_element_ptr(in.m_Skeleton, i, sizeof(MonoSkeletonBone)),
                             description.m_Skeleton[i]);
    description.m_Human.assign(scripting_array_length_safe(in.m_Human), HumanBone());
    for (size_t i = 0; i < description.m_Human.size(); ++i)
        HumanBoneFromMono(*(const MonoHumanBone*)scripting_array_element_ptr(in.m_Human, i, sizeof(MonoHumanBone)), description.m_Human[i]);
    description.m_ArmTwist = in.m_ArmTwist;
    description.m_ForeArmTwist = in.m_ForeArmTwist;
    description.m_UpperLegTwist = in.m_UpperLegTwist;
    description.m_LegTwist = in.m_LegTwist;
    description.m_ArmStretch = in.m_ArmStretch;
    description.m_LegStretch = in.m_LegStretch;
    description.m_FeetSpacing = in.m_FeetSpacing;
    description.m_HasTranslationDoF = in.m_HasTranslationDoF;
}
