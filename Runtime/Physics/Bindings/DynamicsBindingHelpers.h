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

// The handlers of plain properties, named as the tables name them; the script class's name is the
// engine class's (or a using-declaration of it).
// A property passed by value: the handler pair "Class_Get_Custom_PropName" / "..._Set_...".
#define DYNAMICS_VALUE_PROPERTY(Class, Type, Name, Getter, Setter)   \
    Type Class##_Get_Custom_Prop##Name(MonoObject* self)             \
    {                                                                \
        return Type(Self<Class>(self).Getter);                       \
    }                                                                \
    void Class##_Set_Custom_Prop##Name(MonoObject* self, Type value) \
    {                                                                \
        Self<Class>(self).Setter(value);                             \
    }
// A bool property: the value arrives as one byte.
#define DYNAMICS_BOOL_PROPERTY(Class, Name, Getter, Setter)                \
    bool Class##_Get_Custom_Prop##Name(MonoObject* self)                   \
    {                                                                      \
        return Self<Class>(self).Getter;                                   \
    }                                                                      \
    void Class##_Set_Custom_Prop##Name(MonoObject* self, ScriptBool value) \
    {                                                                      \
        Self<Class>(self).Setter(ToBool(value));                           \
    }
// A record or vector property: the getter fills the caller's record, the setter reads it.
#define DYNAMICS_RECORD_PROPERTY(Class, Type, Name, Getter, Setter)              \
    void Class##_CUSTOM_INTERNAL_get_##Name(MonoObject* self, Type* value)       \
    {                                                                            \
        *value = Self<Class>(self).Getter;                                       \
    }                                                                            \
    void Class##_CUSTOM_INTERNAL_set_##Name(MonoObject* self, const Type* value) \
    {                                                                            \
        Self<Class>(self).Setter(*value);                                        \
    }
#define DYNAMICS_VALUE_HANDLERS(Class, Name) (const void*)&Class##_Get_Custom_Prop##Name, (const void*)&Class##_Set_Custom_Prop##Name
#define DYNAMICS_RECORD_HANDLERS(Class, Name) (const void*)&Class##_CUSTOM_INTERNAL_get_##Name, (const void*)&Class##_CUSTOM_INTERNAL_set_##Name
#define DYNAMICS_VALUE_NAMES(Class, name) "OstraEngine." #Class "::get_" #name, "OstraEngine." #Class "::set_" #name
#define DYNAMICS_RECORD_NAMES(Class, name) "OstraEngine." #Class "::INTERNAL_get_" #name, "OstraEngine." #Class "::INTERNAL_set_" #name

