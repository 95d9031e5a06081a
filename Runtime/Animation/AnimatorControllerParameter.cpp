/*
 * Guards the default values of one controller parameter by its type: reading or writing a default
 * of another kind logs an error and leaves the parameter as it was. A setter that really changes
 * something tells the linked controller, which then messages its users. The float, int and bool
 * defaults sit in separate fields, so they do not overwrite each other. Two free functions copy
 * the fields to and from the script-side struct, without type checks or messages.
 */
#include "Runtime/Animation/AnimatorControllerParameter.h"

#include <cstring>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Mono/ScriptingAPI.h"

namespace
{
void LogParameterError(const char* message)
{
    // The file and line logged are those of this helper for every caller, so the message text is
    // what tells the errors apart.
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1, 0);
}

bool IsBoolKind(AnimatorControllerParameterType type)
{
    // A trigger has no default field of its own and shares m_DefaultBool.
    return type == AnimatorControllerParameterTypeBool || type == AnimatorControllerParameterTypeTrigger;
}
} // namespace

float AnimatorControllerParameter::GetDefaultFloat() const
{
    if (m_Type == AnimatorControllerParameterTypeFloat)
        return m_DefaultFloat;
    // The zero returned below stands for the wrong type, not for the stored float, which may be
    // something else.
    LogParameterError("Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
    return 0.0f;
}

int AnimatorControllerParameter::GetDefaultInt() const
{
    if (m_Type == AnimatorControllerParameterTypeInt)
        return m_DefaultInt;
    LogParameterError("Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
    return 0;
}

bool AnimatorControllerParameter::GetDefaultBool() const
{
    if (IsBoolKind(m_Type))
        return m_DefaultBool;
    LogParameterError("Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
                      "AnimatorControllerParameterTypeTrigger");
    return false;
}

AnimatorController* AnimatorControllerParameter::GetController() const
{
    return m_Controller;
}

void AnimatorControllerParameter::SetController(AnimatorController* controller)
{
    m_Controller = controller;
}

void AnimatorControllerParameter::TellController() const
{
    // A parameter linked to no controller changes silently.
    if (AnimatorController* controller = m_Controller)
        controller->OnInvalidateAnimatorController();
}

void AnimatorControllerParameter::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    // The lengths are compared first, so memcmp stays within both texts: "Speed" and "Speed2"
    // already differ at 5 against 6. Setting an equal name sends no message, and null counts as an
    // empty name.
    if (m_Name.size() == std::strlen(text) && std::memcmp(m_Name.c_str(), text, m_Name.size()) == 0)
        return;
    m_Name = text;
    TellController();
}

void AnimatorControllerParameter::SetType(AnimatorControllerParameterType type)
{
    if (type == m_Type)
        return;
    // The defaults are neither converted nor cleared: a float default of 0.5 reads 0.5 again after
    // a switch to int and back.
    m_Type = type;
    TellController();
}

void AnimatorControllerParameter::SetDefaultFloat(float value)
{
    if (m_Type != AnimatorControllerParameterTypeFloat)
    {
        LogParameterError("Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
        return;
    }
    // Unequal, so a NaN always counts as a change.
    if (!(value == m_DefaultFloat))
    {
        // Since 0.0 and -0.0 compare equal, replacing one with the other does not get here.
        m_DefaultFloat = value;
        TellController();
    }
}

void AnimatorControllerParameter::SetDefaultInt(int value)
{
    if (m_Type != AnimatorControllerParameterTypeInt)
    {
        LogParameterError("Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
        return;
    }
    if (value != m_DefaultInt)
    {
        m_DefaultInt = value;
        TellController();
    }
}

void AnimatorControllerParameter::SetDefaultBool(bool value)
{
    if (!IsBoolKind(m_Type))
    {
        LogParameterError("Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
                          "AnimatorControllerParameterTypeTrigger");
        return;
    }
    if (value != m_DefaultBool)
    {
        m_DefaultBool = value;
        TellController();
    }
}

void AnimatorControllerParameterToMono(const AnimatorControllerParameter& parameter, MonoAnimatorControllerParameter& out)
{
    // All three defaults are copied whatever the type, so those of the other kinds survive a round
    // trip. The controller link is not carried over.
    out.name = scripting_string_new(parameter.m_Name.c_str());
    out.type = (int32_t)parameter.m_Type;
    out.defaultFloat = parameter.m_DefaultFloat;
    out.defaultInt = parameter.m_DefaultInt;
    out.defaultBool = parameter.m_DefaultBool ? 1 : 0;
}

void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& parameter, AnimatorControllerParameter& out)
{
    // The fields are assigned directly, not through the setters, so no controller is told and the
    // link already in the target stays.
    out.m_Name = scripting_cpp_string_for(parameter.name).c_str();
    out.m_Type = (AnimatorControllerParameterType)parameter.type;
    out.m_DefaultFloat = parameter.defaultFloat;
    out.m_DefaultInt = parameter.defaultInt;
    // Any nonzero value counts as true: a 2 is read as true and would be written back as 1.
    out.m_DefaultBool = parameter.defaultBool != 0;
}
