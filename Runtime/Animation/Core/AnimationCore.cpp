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
    if (s_Initialized)
        return;
    trelim::statemachine::StateConstant::InitializeClass();
    trelim::crc32_table_t::init_table();
    trelim::animation::InitializeMuscleClipTables();
    trelim::animation::AvatarConstant::InitializeClass();
    trelim::animation::ControllerConstant::InitializeClass();
    s_Initialized = true;
}

bool IsAnimationCoreInitialized() { return s_Initialized; }
