#pragma once
// Parameter types of the core bindings: they find the engine object or native structure behind a
// managed object. A managed engine object keeps its engine object's address in its first field
// (zero once the object is destroyed); these read it directly and never look the object up.
#include <string>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingServices.h"

template<class T>
class ReadOnlyScriptingObjectOfType
{
public:
    ReadOnlyScriptingObjectOfType(MonoObject* object) : m_Object(object) {}
    // Null for a null or destroyed wrapper; never raises.
    T* GetPtr() const { return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(m_Object)); }
    // Raises the empty NullReferenceException for a null or destroyed wrapper.
    T& GetReference() const
    {
        T* object = GetPtr();
        if (object == nullptr)
            Scripting::RaiseNullExceptionObject(m_Object);
        return *object;
    }
    MonoObject* GetScriptingObject() const { return m_Object; }

private:
    MonoObject* m_Object;
};

// The same; used where a handler connects a new engine object to the managed object under
// construction, and for a few optional arguments.
template<class T>
class ScriptingObjectOfType : public ReadOnlyScriptingObjectOfType<T>
{
public:
    ScriptingObjectOfType(MonoObject* object) : ReadOnlyScriptingObjectOfType<T>(object) {}
};

// A managed object that owns a plain native structure through an address-sized first field (found
// per class: see GetIntPtrFieldFromScriptingWrapper).
template<class T>
class ScriptingObjectWithIntPtrField
{
public:
    ScriptingObjectWithIntPtrField(MonoObject* object) : m_Object(object) {}
    T* GetPtr() const { return static_cast<T*>(Scripting::GetIntPtrFieldFromScriptingWrapper(m_Object)); }
    T& GetReference() const
    {
        T* structure = GetPtr();
        if (structure == nullptr)
            Scripting::RaiseNullException("GetRef");
        return *structure;
    }
    void SetPtr(T* structure) { Scripting::SetIntPtrFieldOnScriptingWrapper(m_Object, structure); }

private:
    MonoObject* m_Object;
};

namespace BindingsInternal
{
// A script string as UTF-8; empty for null.
inline std::string ToUTF8(MonoString* text)
{
    return text != nullptr ? MonoStringToCpp(text) : std::string();
}
// Raising never returns and skips destructors: handlers that may raise after converting a string
// copy the text into a fixed buffer first (longer texts are cut, which only affects messages).
struct MessageBuffer
{
    char text[512];
};
} // namespace BindingsInternal
