#pragma once
// What the 3D handlers share: the engine object behind a script object (the empty
// NullReferenceException for a null or destroyed one) and the one-byte script bool.
#include <cstdint>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/ScriptingServices.h"

namespace DynamicsBindings
{
template<class T>
T& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}

// Any non-zero byte is true.
typedef uint8_t ScriptBool;
inline bool ToBool(ScriptBool value)
{
    return value != 0;
}

template<class T>
MonoObject* WrapperOf(T* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

// The table pair of one script class.
#define DYNAMICS_SEGMENT(names, functions)                                                                                \
    static_assert(sizeof(names) / sizeof(names[0]) == sizeof(functions) / sizeof(functions[0]), "one handler per name"); \
    return DynamicsBindingSegment{names, functions}
} // namespace DynamicsBindings
