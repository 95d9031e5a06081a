#pragma once
// The script classes the 2D physics module makes objects of, looked up once and refilled and cleared
// with the scripting runtime's own class tables.
#include "Runtime/Mono/ScriptingAPI.h"

struct Physics2DScriptingClasses
{
    MonoClass* collision2D = nullptr;
    MonoClass* contactPoint2D = nullptr;
    MonoClass* raycastHit2D = nullptr;
};

// Null while the runtime is not running.
const Physics2DScriptingClasses* GetPhysics2DScriptingClasses();
