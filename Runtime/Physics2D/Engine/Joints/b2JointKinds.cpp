/*
 * Maps a joint type to what is needed to build such a joint: a construct function, the object's
 * size in bytes and an optional check of the definition. KindOf fills a table entry from a joint
 * class and its def class, and b2GetJointKind hands out pointers into that constant table. Nothing
 * here allocates or owns memory.
 */
#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

#include "Runtime/Physics2D/Engine/Joints/b2DistanceJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2FrictionJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2GearJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MotorJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2MouseJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2PulleyJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RopeJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WeldJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"

#include <new>

namespace
{
template<class Joint, class Def>
b2Joint* ConstructJoint(const b2JointDef* def, void* memory)
{
    // Placement new: the caller supplies storage of at least sizeof(Joint) bytes, suitably
    // aligned. The cast is unchecked, so def must really be a Def.
    return new (memory) Joint(static_cast<const Def*>(def));
}

template<class Joint, class Def>
constexpr b2JointKind KindOf(bool (*accepts)(const b2JointDef*) = nullptr)
{
    return b2JointKind{&ConstructJoint<Joint, Def>, sizeof(Joint), accepts};
}

// Indexed by joint type; type 0 makes nothing.
const b2JointKind kJointKinds[] = {
    b2JointKind{nullptr, 0, nullptr},
    KindOf<b2RevoluteJoint, b2RevoluteJointDef>(),
    KindOf<b2PrismaticJoint, b2PrismaticJointDef>(),
    KindOf<b2DistanceJoint, b2DistanceJointDef>(),
    KindOf<b2PulleyJoint, b2PulleyJointDef>(),
    KindOf<b2MouseJoint, b2MouseJointDef>(),
    KindOf<b2GearJoint, b2GearJointDef>(&b2GearJoint::Accepts),
    KindOf<b2WheelJoint, b2WheelJointDef>(),
    KindOf<b2WeldJoint, b2WeldJointDef>(),
    KindOf<b2FrictionJoint, b2FrictionJointDef>(),
    KindOf<b2RopeJoint, b2RopeJointDef>(),
    KindOf<b2MotorJoint, b2MotorJointDef>(),
};
} // namespace

const b2JointKind* b2GetJointKind(b2JointType type)
{
    // The type is used directly as the table index, so a new type needs an entry at its own number
    // and a raised upper bound here.
    if (type <= e_unknownJoint || type > e_motorJoint)
        return nullptr;
    return &kJointKinds[type];
}
