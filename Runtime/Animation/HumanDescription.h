#pragma once
// What the avatar builder is given: which transform plays which human bone (with optional limits),
// the reference pose of named skeleton bones, seven tuning values and an optional root-motion
// bone; and the managed records scripts hand over, with their conversions.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/OstraStr.h"

typedef struct _MonoString MonoString; // the runtime's own spelling
typedef struct _MonoArray MonoArray;

struct SkeletonBoneLimit
{
    Vector3f m_Min{0.0f, 0.0f, 0.0f}; // degrees per x, y, z
    Vector3f m_Max{0.0f, 0.0f, 0.0f};
    Vector3f m_Value{0.0f, 0.0f, 0.0f}; // carried, the builder does not use it
    float m_Length = 0.0f;              // carried, the builder does not use it
    bool m_Modified = false;            // the limit replaces the defaults
};

struct HumanBone
{
    OstraStr m_BoneName;  // the transform's name
    OstraStr m_HumanName; // the human-trait bone name
    SkeletonBoneLimit m_Limit;

    HumanBone() {}
    explicit HumanBone(const OstraStr& humanName) : m_HumanName(humanName) {}
};

struct SkeletonBone
{
    OstraStr m_Name;
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    Quaternionf m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    bool m_TransformModified = false; // carried, the builder does not use it
};

struct HumanDescription
{
    std::vector<HumanBone> m_Human;       // in any order
    std::vector<SkeletonBone> m_Skeleton; // the first entry is the avatar root's pose
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    OstraStr m_RootMotionBoneName; // generic avatars only; empty for none
    bool m_HasTranslationDoF = false;
};

// The managed limit as the script runtime lays it out: 44 bytes, the flag saying "use the default
// values" (the negation of m_Modified).
struct MonoHumanLimit
{
    Vector3f m_Min;
    Vector3f m_Max;
    Vector3f m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};
static_assert(sizeof(MonoHumanLimit) == 44, "the managed limit is 44 bytes");

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& out);
// Any flag but 1 makes the limit replace the defaults.
void HumanLimitFromMono(const MonoHumanLimit& in, SkeletonBoneLimit& limit);

// The managed bone records and description as the script runtime lays them out (sizes for 32-bit
// references; on 64-bit the references take 8 bytes and the rest follows).
struct MonoSkeletonBone
{
    MonoString* m_Name;
    Vector3f m_Position;
    Quaternionf m_Rotation;
    Vector3f m_Scale;
    int32_t m_TransformModified;
};
struct MonoHumanBone
{
    MonoString* m_BoneName;
    MonoString* m_HumanName;
    MonoHumanLimit m_Limit;
};
struct MonoHumanDescription
{
    MonoArray* m_Human;    // of MonoHumanBone
    MonoArray* m_Skeleton; // of MonoSkeletonBone
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasTranslationDoF;
};
static_assert(sizeof(void*) != 4 || (sizeof(MonoSkeletonBone) == 48 && sizeof(MonoHumanBone) == 52 && sizeof(MonoHumanDescription) >= 40),
              "the managed records' 32-bit sizes");

void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& out);
void SkeletonBoneFromMono(const MonoSkeletonBone& in, SkeletonBone& bone);
void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& out);
void HumanBoneFromMono(const MonoHumanBone& in, HumanBone& bone);
// Managed arrays of the skeleton and human bones, one element each in order (both null while no
// script runtime runs), and the seven values and the flag. The root-motion name has no managed field.
void HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& out);
// Null arrays give empty lists; the root-motion name is left as it was (scripts have none).
void HumanDescriptionFromMono(const MonoHumanDescription& in, HumanDescription& description);
