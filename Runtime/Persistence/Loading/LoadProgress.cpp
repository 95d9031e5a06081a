/*
 * Counts begun items into a shared progress value and hands read objects to callbacks in the order
 * they were added.
 */
#include "Runtime/Persistence/Loading/LoadProgress.h"

void LoadProgress::AddCallback(Callback function, void* userData)
{
    CallbackData data = {function, userData};
    callbacks.push_back(data);
}

void LoadProgress::BeginProcessItem(int count)
{
    processedItems += (float)count;
    if (processedItems > totalItems)
        processedItems = totalItems;
    if (progressOutput == nullptr)
        return;
    // With weight 0.9, 3 of 4 items give 0.675; a total of zero gives 1 and avoids the division.
    float value = totalItems == 0.0f ? 1.0f : processedItems * weight / totalItems;
    progressOutput->store(value, std::memory_order_relaxed);
}

void LoadProgress::DidReadObject(Object& object)
{
    for (size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i].function(object, callbacks[i].userData);
}
