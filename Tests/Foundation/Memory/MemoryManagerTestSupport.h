#pragma once
// Helpers shared by the memory tests: a log capture and allocators with fixed behaviour.
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Utilities/Log.h"

// Collects every console line (with its log type) while alive, and keeps it off the console.
class MemoryLogCapture
{
public:
    struct Entry
    {
        LogType type;
        std::string text;
    };

    MemoryLogCapture()
    {
        Entries().clear();
        SetLogEntryHandler(&Handler);
    }
    ~MemoryLogCapture() { SetLogEntryHandler(nullptr); }

    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }

    int Count(LogType type, const std::string& part) const
    {
        int count = 0;
        for (const Entry& entry : Entries())
            if (entry.type == type && entry.text.find(part) != std::string::npos)
                ++count;
        return count;
    }

    int CountAny(const std::string& part) const
    {
        int count = 0;
        for (const Entry& entry : Entries())
            if (entry.text.find(part) != std::string::npos)
                ++count;
        return count;
    }

private:
    static bool Handler(LogType type, const char* format, va_list args)
    {
        char buffer[8192];
        vsnprintf(buffer, sizeof(buffer), format, args);
        Entries().push_back({type, buffer});
        return false;
    }
};

// An allocator that can serve nothing.
class RefusingAllocator : public BaseAllocator
{
public:
    RefusingAllocator() : BaseAllocator("REFUSING") {}
    void* Allocate(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};
