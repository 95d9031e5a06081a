/*
 * Fills the two strings of the legacy text asset from one argument, keeping the whole text and,
 * separately, its last path-name component, and registers the class without callbacks.
 */
#include "Runtime/Shaders/Materials/CGProgram.h"

#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(CGProgram)

void CGProgram::SetCGProgram(const std::string& text)
{
    m_CGProgram = OstraStr(text.c_str(), text.size());
    const std::string last = GetLastPathNameComponent(text);
    m_ScriptClassName = OstraStr(last.c_str(), last.size());
}

void RegisterClass_CGProgram()
{
    RegisterInitializeClassCallback(CGProgram::GetClassIDStatic(), &CGProgram::RegisterClass, nullptr, nullptr, nullptr);
}
