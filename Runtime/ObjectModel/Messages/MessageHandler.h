#pragma once
// Per-class message dispatch. Each class has a forwarder holding its callbacks by message ID;
// the handler keeps one bit per (class, message) pair so that a send costs one bit test per
// component.
#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

class MessageForwarder
{
public:
    MessageForwarder() : m_GeneralMessage(nullptr), m_CanHandleGeneralMessage(nullptr) {}

    // Calls the callback of the ID, or else the catch-all.
    void HandleMessage(Object* receiver, int messageID, MessageData& data) const
    {
        MessagePtr callback = GetMessageCallback(messageID);
        if (callback == nullptr)
            callback = m_GeneralMessage;
        if (callback != nullptr)
            callback(receiver, messageID, data);
    }
    // A callback for the ID, or a catch-all for a message scripts may receive.
    bool HasMessageCallback(const MessageIdentifier& message) const;
    bool WillHandleMessage(Object* receiver, int messageID) const;

    MessagePtr GetMessageCallback(int messageID) const
    {
        return messageID >= 0 && (size_t)messageID < m_SupportedMessages.size() ? m_SupportedMessages[(size_t)messageID]
                                                                               : nullptr;
    }
    int GetExpectedParameter(int messageID) const
    {
        return messageID >= 0 && (size_t)messageID < m_SupportedMessagesParameter.size()
                   ? m_SupportedMessagesParameter[(size_t)messageID]
                   : 0;
    }
    MessagePtr GetGeneralMessage() const { return m_GeneralMessage; }
    CanHandleMessagePtr GetCanHandleGeneralMessage() const { return m_CanHandleGeneralMessage; }

    void RegisterMessageCallback(int messageID, MessagePtr callback, int parameterClassID);
    void RegisterAllMessagesCallback(MessagePtr catchAll, CanHandleMessagePtr canHandle);
    // Takes the base's callbacks for the IDs this class has none for, and its catch-all when this
    // class has none.
    void AddBaseMessages(const MessageForwarder& base);

private:
    std::vector<MessagePtr> m_SupportedMessages;
    std::vector<int> m_SupportedMessagesParameter;
    MessagePtr m_GeneralMessage;
    CanHandleMessagePtr m_CanHandleGeneralMessage;
};

// Forwarders indexed by class ID.
class MessageForwarders
{
public:
    size_t size() const { return m_Forwarders.size(); }
    void resize(size_t count) { m_Forwarders.resize(count); }
    MessageForwarder& GetForwarder(size_t classID) { return m_Forwarders[classID]; }
    const MessageForwarder& GetForwarder(size_t classID) const { return m_Forwarders[classID]; }
    void clear() { m_Forwarders.clear(); }

private:
    std::vector<MessageForwarder> m_Forwarders;
};

class MessageHandler
{
public:
    MessageHandler() : m_ClassCount(0), m_MessageCount(0) {}

    // Numbers the registered messages by sorted name and writes each ID into its identifier.
    void InitializeMessageIdentifiers();
    // Takes a copy of the forwarders and builds the bit table.
    void Initialize(const MessageForwarders& forwarders);

    bool HasMessageCallback(int classID, int messageID) const
    {
        if (classID < 0 || messageID < 0 || (size_t)classID >= m_ClassCount || (size_t)messageID >= m_MessageCount)
            return false;
        size_t bit = (size_t)classID + (size_t)messageID * m_ClassCount;
        return (m_SupportedBits[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Only valid where HasMessageCallback said yes.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarders.GetForwarder((size_t)classID).HandleMessage(receiver, messageID, data);
    }
    bool WillHandleMessage(Object* receiver, int classID, int messageID) const;
    // Lets a module switch a class's handling of a message off (or back on) after initialisation,
    // e.g. collision messages while no scene uses them. Out-of-range pairs are ignored.
    void SetMessageEnabled(int classID, int messageID, bool enabled)
    {
        if (classID < 0 || messageID < 0 || (size_t)classID >= m_ClassCount || (size_t)messageID >= m_MessageCount)
            return;
        size_t bit = (size_t)classID + (size_t)messageID * m_ClassCount;
        if (enabled)
            m_SupportedBits[bit >> 5] |= 1u << (bit & 31);
        else
            m_SupportedBits[bit >> 5] &= ~(1u << (bit & 31));
    }

    int MessageNameToID(const std::string& name) const;
    const char* MessageIDToName(int messageID) const;
    int MessageIDToParameter(int messageID) const;
    // Null when the ID is out of range.
    const MessageIdentifier* MessageIDToMessageIdentifier(int messageID) const;
    size_t GetMessageCount() const { return m_MessageCount; }
    size_t GetClassCount() const { return m_ClassCount; }

private:
    std::vector<uint32_t> m_SupportedBits;
    MessageForwarders m_Forwarders;
    size_t m_ClassCount;
    size_t m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToIndex;
};

// Delivers to one object of any class, by its cached class ID.
void SendMessageDirect(Object& target, const MessageIdentifier& message, MessageData& data);
// Whether the data carries the parameter type of the message.
bool CheckMessageDataType(int messageID, const MessageData& data);
