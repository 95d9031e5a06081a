#include "Runtime/Physics2D/Engine/Dynamics/Joints/b2Joint.h"

// The joint types built so far; a type missing here makes no joint.
const b2JointKind* b2GetJointKind(b2JointType type)
{
    switch (type)
    {
    default:
        return nullptr;
    }
}
