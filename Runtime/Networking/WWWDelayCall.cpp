#include "Runtime/Networking/WWWDelayCall.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"

int WWWDelayCall::Callback(Object* object, void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    if (!record->request->IsDone())
        return kAsyncCallStateContinue;
    // Taken first: the callback may destroy the object.
    PPtr<Object> target(object);
    record->callback(object, record->userData);
    // The call repeats until cancelled; the cancellation runs Cleanup, which frees the record.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(target, &WWWDelayCall::Callback, &WWWDelayCall::MatchForCancel, record);
    return kAsyncCallStateDone;
}

void WWWDelayCall::Cleanup(void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    OSTRA_DELETE(record, kMemNetwork);
}

bool WWWDelayCall::MatchForCancel(void* callUserData, void* cancelUserData)
{
    return callUserData == cancelUserData;
}

void WWW::CallWhenDone(RequestFinishedCallback callback, Object* object, void* userData,
                       RequestFinishedCleanup cleanup)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        DebugStringToFile("A download cannot report its completion: the DelayedCallManager is not loaded.", 0, "",
                          __LINE__, kLogModeError);
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    WWWDelayCall* record = OSTRA_NEW(WWWDelayCall, kMemNetwork);
    Retain();
    record->request = this;
    record->callback = callback;
    record->object = object;
    record->userData = userData;
    record->cleanup = cleanup;
    // Mode: every frame (dynamic rate), never twice in one frame; rate -1 keeps it repeating.
    manager->CallDelayed(&WWWDelayCall::Callback, PPtr<Object>(object), 0.0f, record, -1.0f,
                                        &WWWDelayCall::Cleanup,
                                        DelayedCallManager::kRunDynamicFrameRate |
                                            DelayedCallManager::kWaitForNextFrame);
}
