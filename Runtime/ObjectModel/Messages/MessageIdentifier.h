#pragma once
// Engine messages: one static identifier per message, numbered at start-up from the sorted names
// so that dispatch can index tables by message ID.
#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

struct MonoObject;

// Parameter class IDs that are not engine classes.
enum MessageParameterType
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterScriptObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterVelocityChange = 100005,
    kMessageParameterAnimatorMoveBuiltin = 100006,
    kMessageParameterCollision2D = 100007,
    kMessageParameterAudioMixerFloat = 100008,
    kMessageParameterAudioMixerSwitch = 100009,
    kMessageParameterPolygon2D = 100010
};

struct MessageIdentifier
{
    enum Options
    {
        kNoOptions = 0,
        kSendToScripts = 1,
        // Delivered by other means than the message handler: never gets a message ID.
        kUseNotificationManager = 2,
        kDontSendToDisabled = 4,
        kSendToScriptsDontSendToDisabled = kSendToScripts | kDontSendToDisabled
    };

    const char* messageName;
    const char* scriptParamName;
    int32_t messageID;
    int32_t parameterClassId;
    int32_t options;

    MessageIdentifier(const char* name, int options, int parameterClassId = 0, const char* scriptParamName = nullptr)
        : messageName(name), scriptParamName(scriptParamName), messageID(-1), parameterClassId(parameterClassId),
          options(options)
    {
    }

    bool HasOption(int option) const { return (options & option) != 0; }

    typedef std::vector<MessageIdentifier*> RegisteredMessages;
    typedef std::map<std::string, MessageIdentifier> SortedMessages;

    // The messages known to the handler, in registration order.
    static RegisteredMessages& GetRegisteredMessages();
    // Registered messages keyed by name whose notification option equals the argument (the first
    // definition of a name wins).
    static SortedMessages GetSortedMessages(bool onlyNotificationMessages);

    // Fill and free the registered list; run from the runtime initialisation table.
    static void StaticInitialize(void* = nullptr);
    static void StaticDestroy(void* = nullptr);
};

// The argument of every send: the parameter's class ID (0 for nothing), one machine word for an
// int, bool, float or pointer, and a script-side object.
struct MessageData
{
    int32_t type;
    intptr_t data;
    MonoObject* scriptParameter;

    MessageData() : type(0), data(0), scriptParameter(nullptr) {}

    void SetInt(int value, int classID = kMessageParameterInt)
    {
        type = classID;
        data = (intptr_t)value;
    }
    void SetBool(bool value)
    {
        type = kMessageParameterBool;
        data = value ? 1 : 0;
    }
    void SetFloat(float value)
    {
        type = kMessageParameterFloat;
        data = 0;
        memcpy(&data, &value, sizeof(value));
    }
    void SetPointer(void* pointer, int classID)
    {
        type = classID;
        data = (intptr_t)pointer;
    }
    int GetInt() const { return (int)data; }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        float value;
        memcpy(&value, &data, sizeof(value));
        return value;
    }
    void* GetPointer() const { return (void*)data; }
};

#define OSTRA_MESSAGE(global, name, options, parameter, scriptType) extern MessageIdentifier global;
#include "Runtime/ObjectModel/Messages/MessageIdentifierList.h"
#undef OSTRA_MESSAGE
