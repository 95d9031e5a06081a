#include "Runtime/ObjectModel/Messages/MessageHandler.h"

#include <stdio.h>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
void LogMessageError(const std::string& text)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeError);
}

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}
} // namespace

// MessageForwarder ---------------------------------------------------------------------------

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& message) const
{
    if (GetMessageCallback(message.messageID) != nullptr)
        return true;
    return m_GeneralMessage != nullptr && message.HasOption(MessageIdentifier::kSendToScripts);
}

bool MessageForwarder::WillHandleMessage(Object* receiver, int messageID) const
{
    if (GetMessageCallback(messageID) != nullptr)
        return true;
    if (m_CanHandleGeneralMessage == nullptr)
        return false;
    MessageData empty;
    return m_CanHandleGeneralMessage(receiver, messageID, empty);
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr callback, int parameterClassID)
{
    if (messageID < 0)
        return;
    if (m_SupportedMessages.size() <= (size_t)messageID)
    {
        m_SupportedMessages.resize((size_t)messageID + 1, nullptr);
        m_SupportedMessagesParameter.resize((size_t)messageID + 1, 0);
    }
    m_SupportedMessages[(size_t)messageID] = callback;
    m_SupportedMessagesParameter[(size_t)messageID] = parameterClassID;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr catchAll, CanHandleMessagePtr canHandle)
{
    m_GeneralMessage = catchAll;
    m_CanHandleGeneralMessage = canHandle;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (m_SupportedMessages.size() < base.m_SupportedMessages.size())
    {
        m_SupportedMessages.resize(base.m_SupportedMessages.size(), nullptr);
        m_SupportedMessagesParameter.resize(base.m_SupportedMessages.size(), 0);
    }
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        if (m_SupportedMessages[i] != nullptr)
            continue;
        m_SupportedMessages[i] = base.m_SupportedMessages[i];
        m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
    }
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

// MessageHandler -----------------------------------------------------------------------------

void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();

    // Name order decides the IDs; the first definition of a name is the one kept.
    std::map<std::string, MessageIdentifier> byName;
    for (size_t i = 0; i < registered.size(); ++i)
    {
        const MessageIdentifier& message = *registered[i];
        if (message.HasOption(MessageIdentifier::kUseNotificationManager))
            continue;
        std::map<std::string, MessageIdentifier>::iterator found = byName.find(message.messageName);
        if (found == byName.end())
        {
            byName.insert(std::make_pair(std::string(message.messageName), message));
            continue;
        }
        const MessageIdentifier& first = found->second;
        const std::string conflict = std::string("There are conflicting definitions of the message: ") +
                                     message.messageName +
                                     ". The parameter of one message has to be the same across all definitions of "
                                     "that message.";
        if (first.parameterClassId != message.parameterClassId)
            LogMessageError(conflict);
        if (!SameText(first.scriptParamName, message.scriptParamName))
            LogMessageError(conflict);
        if (first.options != message.options)
            LogMessageError(std::string("There are conflicting options of the message: ") + message.messageName);
    }

    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();
    int nextID = 0;
    for (std::map<std::string, MessageIdentifier>::iterator it = byName.begin(); it != byName.end(); ++it, ++nextID)
    {
        it->second.messageID = nextID;
        m_MessageIDToIdentifier.push_back(it->second);
        m_MessageNameToIndex[it->first] = nextID;
    }
    m_MessageCount = m_MessageIDToIdentifier.size();

    for (size_t i = 0; i < registered.size(); ++i)
    {
        MessageIdentifier& message = *registered[i];
        if (message.HasOption(MessageIdentifier::kUseNotificationManager))
            message.messageID = -1;
        else
            message.messageID = m_MessageNameToIndex[message.messageName];
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarders = forwarders;
    m_ClassCount = m_Forwarders.size();
    m_MessageCount = m_MessageIDToIdentifier.size();
    m_SupportedBits.assign((m_ClassCount * m_MessageCount + 31) / 32, 0u);
    for (size_t classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarders.GetForwarder(classID);
        for (size_t messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_MessageIDToIdentifier[messageID];
            if (!forwarder.HasMessageCallback(message))
                continue;
            int expected = forwarder.GetExpectedParameter((int)messageID);
            if (expected != 0 && expected != message.parameterClassId)
            {
                char text[512];
                snprintf(text, sizeof(text),
                         "The message: %s in the class with classID: %d uses a parameter type that is different from "
                         "the message's parameter type: %d != %d.",
                         message.messageName, (int)classID, expected, message.parameterClassId);
                LogMessageError(text);
                continue;
            }
            size_t bit = classID + messageID * m_ClassCount;
            m_SupportedBits[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

bool MessageHandler::WillHandleMessage(Object* receiver, int classID, int messageID) const
{
    if (!HasMessageCallback(classID, messageID))
        return false;
    return m_Forwarders.GetForwarder((size_t)classID).WillHandleMessage(receiver, messageID);
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator it = m_MessageNameToIndex.find(name);
    return it != m_MessageNameToIndex.end() ? it->second : -1;
}

const MessageIdentifier* MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (messageID < 0 || (size_t)messageID >= m_MessageIDToIdentifier.size())
        return nullptr;
    return &m_MessageIDToIdentifier[(size_t)messageID];
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message != nullptr ? message->messageName : "";
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message != nullptr ? message->parameterClassId : 0;
}

// Free functions -----------------------------------------------------------------------------

void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    if (handler == nullptr)
        return;
    int classID = target.GetClassID();
    if (handler->HasMessageCallback(classID, message.messageID))
        handler->HandleMessage(&target, classID, message.messageID, data);
}

bool CheckMessageDataType(int messageID, const MessageData& data)
{
    MessageHandler* handler = GameObject::GetMessageHandlerPtr();
    if (handler == nullptr)
        return false;
    return handler->MessageIDToParameter(messageID) == data.type;
}
