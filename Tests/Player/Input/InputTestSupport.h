#pragma once
// Shared by the input tests: the class table with the time and input managers in their slots.
#include "Player/Settings/SettingsTestSupport.h"
#include "Runtime/Player/Input/InputManager.h"

namespace InputTest
{
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::StaticInitialize();
        RegisterClass_GameManager();
        RegisterClass_GlobalGameManager();
        RegisterClass_LevelGameManager();
        RegisterClass_TimeManager();
        RegisterClass_InputManager();
        RegisterWholeClassTableForTests();
        ManagerContextInitializeClasses();
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject,
                                                           kCreateObjectDefault));
        m_Time->Reset();
        m_Time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        m_Input = static_cast<InputManager*>(Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject,
                                                             kCreateObjectDefault));
        m_Input->Reset();
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
    }
    void TearDown() override
    {
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        DestroySingleObject(m_Input);
        DestroySingleObject(m_Time);
        Object::CleanupAllClasses();
        Object::StaticDestroy();
        ManagerContextInitializeClasses();
    }

    // One frame of game time dt: the per-frame work of the player loop, up to the end of the
    // frame (the axes keep their values, the presses of the frame are gone).
    void Frame(float dt)
    {
        m_Time->SetDeltaTimeHack(dt);
        m_Input->ProcessInput();
        m_Input->InputEndFrame();
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};
} // namespace InputTest
