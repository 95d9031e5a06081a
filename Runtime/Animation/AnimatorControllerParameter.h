/*
 * Carries a controller parameter between three forms: a serialized record, this class and a
 * script-side struct. Transfer moves the fields through any transfer class in a fixed order, and
 * the two conversion functions at the end copy the name, type and defaults to and from
 * MonoAnimatorControllerParameter.
 */
#pragma once
// One parameter of a controller as scripts see it: name, type and default. An edit of a parameter
// that belongs to a live controller tells that controller it changed.
#include <stdint.h>

#include "Runtime/Foundation/Memory/core_string.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class AnimatorController;

// The numbers are explicit because Transfer stores them as they are; renumbering an entry would
// change the meaning of data already written.
enum AnimatorControllerParameterType
{
    AnimatorControllerParameterTypeFloat = 1,
    AnimatorControllerParameterTypeInt = 3,
    AnimatorControllerParameterTypeBool = 4,
    AnimatorControllerParameterTypeTrigger = 9
};

class AnimatorControllerParameter
{
public:
    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        // The enum passes through an int32_t local in both directions. Writing sends its number,
        // reading fills the local and the cast stores it back without checking for unknown values.
        int32_t type = (int32_t)m_Type;
        transfer.Transfer(type, "m_Type");
        m_Type = (AnimatorControllerParameterType)type;
        transfer.Transfer(m_DefaultFloat, "m_DefaultFloat");
        transfer.Transfer(m_DefaultInt, "m_DefaultInt");
        transfer.Transfer(m_DefaultBool, "m_DefaultBool");
        // The bool before this takes a single byte, so the stream is realigned before the
        // controller reference follows.
        transfer.Align();
        transfer.Transfer(m_Controller, "m_Controller");
    }

    const char* GetName() const { return m_Name.c_str(); }
    AnimatorControllerParameterType GetType() const { return m_Type; }
    float GetDefaultFloat() const;
    int GetDefaultInt() const;
    bool GetDefaultBool() const;
    AnimatorController* GetController() const;

    void SetController(AnimatorController* controller);
    void SetName(const char* name);
    void SetType(AnimatorControllerParameterType type);
    void SetDefaultFloat(float value);
    void SetDefaultInt(int value);
    void SetDefaultBool(bool value);

    core::string m_Name;
    AnimatorControllerParameterType m_Type = AnimatorControllerParameterTypeFloat;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    PPtr<AnimatorController> m_Controller;

private:
    void TellController() const;
};

// The script-side structure: name, type, the three defaults (no controller).
struct MonoAnimatorControllerParameter
{
    MonoString* name;
    int32_t type;
    float defaultFloat;
    int32_t defaultInt;
    MonoBoolean defaultBool;
};

void AnimatorControllerParameterToMono(const AnimatorControllerParameter& parameter, MonoAnimatorControllerParameter& out);
void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& parameter, AnimatorControllerParameter& out);
