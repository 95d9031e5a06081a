#pragma once
// Captures the messages logged to the console during a test.
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Log.h"

struct LogCapture
{
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static void Receive(const std::string& text, int, const char*, int, int, int, int, LogEntryCallback)
    {
        Messages().push_back(text);
    }
    LogCapture()
    {
        Messages().clear();
        RegisterLogToConsole(&Receive);
    }
    ~LogCapture() { UnregisterLogToConsole(&Receive); }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            if (m.find(part) != std::string::npos)
                ++n;
        return n;
    }
    size_t Size() const { return Messages().size(); }
};
