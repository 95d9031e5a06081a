/*
 * Defines the global message identifiers and keeps a list of pointers to them, from which copies
 * are drawn, filtered and sorted by name. The definitions and the list both come from one shared
 * header, expanded under two different OSTRA_MESSAGE macros, so a message added there is defined
 * and registered together. StaticInitialize has to run before GetSortedMessages, which otherwise
 * finds an empty list.
 */
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"

#include "Runtime/Foundation/Startup/RegisterRuntimeInitializeAndCleanup.h"

#define OSTRA_MESSAGE(global, name, options, parameter, scriptType) \
    MessageIdentifier global(name, options, parameter, scriptType);
#include "Runtime/ObjectModel/Messages/MessageIdentifierList.h"
#undef OSTRA_MESSAGE

namespace
{
MessageIdentifier::RegisteredMessages* gRegisteredMessages = nullptr;

RegisterRuntimeInitializeAndCleanup gMessageIdentifierRegistration(&MessageIdentifier::StaticInitialize,
                                                                   &MessageIdentifier::StaticDestroy);
} // namespace

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    if (gRegisteredMessages == nullptr)
        gRegisteredMessages = new RegisteredMessages();
    return *gRegisteredMessages;
}

void MessageIdentifier::StaticInitialize(void*)
{
    RegisteredMessages& messages = GetRegisteredMessages();
    // Running start-up twice must not list a message twice.
    messages.clear();
#define OSTRA_MESSAGE(global, name, options, parameter, scriptType) messages.push_back(&global);
#include "Runtime/ObjectModel/Messages/MessageIdentifierList.h"
#undef OSTRA_MESSAGE
}

void MessageIdentifier::StaticDestroy(void*)
{
    delete gRegisteredMessages;
    // Reset so that the next GetRegisteredMessages call makes a new list instead of returning the
    // freed one.
    gRegisteredMessages = nullptr;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool onlyNotificationMessages)
{
    SortedMessages sorted;
    RegisteredMessages& messages = GetRegisteredMessages();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const MessageIdentifier& message = *messages[i];
        if (message.HasOption(kUseNotificationManager) != onlyNotificationMessages)
            continue;
        // The map holds copies, so an ID written into a result does not reach the global
        // identifier.
        sorted.insert(std::make_pair(std::string(message.messageName), message));
    }
    return sorted;
}
