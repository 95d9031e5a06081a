#include "Runtime/Animation/Core/AnimationCore.h"

#include "Runtime/Animation/Core/Avatar.h"
#include "Runtime/Animation/Core/Controller.h"
#include "Runtime/Animation/Core/Crc32.h"
#include "Runtime/Animation/Core/MuscleTable.h"
#include "Runtime/Animation/Core/StateMachine.h"

namespace
{
bool s_Initialized = false;
} // namespace

void InitializeAnimationCore()
{
    // The old field names go into the serializer's table on every start: the table is emptied when
    // the runtime shuts down, and a process may start the player again.
    trelim::statemachine::StateConstant::InitializeClass();
    trelim::animation::AvatarConstant::InitializeClass();
    trelim::animation::ControllerConstant::InitializeClass();
    if (s_Initialized)
        return;
    trelim::crc32_table_t::init_table();
    trelim::animation::InitializeMuscleClipTables();
    s_Initialized = true;
}

bool IsAnimationCoreInitialized() { return s_Initialized; }
