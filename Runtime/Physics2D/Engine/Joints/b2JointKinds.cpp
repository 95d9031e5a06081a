#include "Runtime/Physics2D/Engine/Joints/b2Joint.h"

#include "Runtime/Physics2D/Engine/Joints/b2PrismaticJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2RevoluteJoint.h"
#include "Runtime/Physics2D/Engine/Joints/b2WheelJoint.h"

#include <new>

namespace
{
template<class Joint, class Def>
b2Joint* ConstructJoint(const b2JointDef* def, void* memory)
{
    return new (memory) Joint(static_cast<const Def*>(def));
}

const b2JointKind kRevoluteKind = {&ConstructJoint<b2RevoluteJoint, b2RevoluteJointDef>, sizeof(b2RevoluteJoint)};
const b2JointKind kPrismaticKind = {&ConstructJoint<b2PrismaticJoint, b2PrismaticJointDef>, sizeof(b2PrismaticJoint)};
const b2JointKind kWheelKind = {&ConstructJoint<b2WheelJoint, b2WheelJointDef>, sizeof(b2WheelJoint)};
} // namespace

// The joint types built so far; a type missing here makes no joint.
const b2JointKind* b2GetJointKind(b2JointType type)
{
    switch (type)
    {
    case e_revoluteJoint:
        return &kRevoluteKind;
    case e_prismaticJoint:
        return &kPrismaticKind;
    case e_wheelJoint:
        return &kWheelKind;
    default:
        return nullptr;
    }
}
