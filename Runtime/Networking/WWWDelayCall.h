#pragma once
// The record behind WWW::CallWhenDone: a repeating delayed call that polls the request each frame
// and runs the caller's callback once the request is done.
#include "Runtime/Networking/WWW.h"

class Object;

struct WWWDelayCall
{
    WWW* request; // one reference, dropped by Cleanup
    WWW::RequestFinishedCallback callback;
    Object* object;
    void* userData;
    WWW::RequestFinishedCleanup cleanup;

    // The delayed-call manager's entry points.
    static int Callback(Object* object, void* record);
    static void Cleanup(void* record);
    static bool MatchForCancel(void* callUserData, void* cancelUserData);
};
