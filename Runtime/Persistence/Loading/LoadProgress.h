#pragma once
// The progress counter of a threaded load: each item begun moves the output towards `weight`,
// and each object read is reported to the registered callbacks (on the loading thread).
#include <atomic>

#include "Runtime/Foundation/Memory/dynamic_array.h"

class Object;

struct LoadProgress
{
    typedef void (*Callback)(Object& object, void* userData);
    struct CallbackData
    {
        Callback function;
        void* userData;
    };

    LoadProgress() : progressOutput(nullptr), weight(0.0f), totalItems(0.0f), processedItems(0.0f) {}
    LoadProgress(std::atomic<float>* output, float weight_, float total)
        : progressOutput(output), weight(weight_), totalItems(total), processedItems(0.0f)
    {
    }

    void AddCallback(Callback function, void* userData);
    void BeginProcessItem(int count = 1);
    void DidReadObject(Object& object);

    // Read by the main thread while the loading thread writes it.
    std::atomic<float>* progressOutput;
    float weight;
    float totalItems;
    float processedItems;
    dynamic_array<CallbackData> callbacks;
};
