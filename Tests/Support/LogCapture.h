#pragma once
// Captures the messages logged to the console during a test.
#include <cstdarg>
#include <cstdio>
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
    static size_t Count(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& m : Messages())
            if (m.find(part) != std::string::npos)
                ++n;
        return n;
    }
    static size_t Size() { return Messages().size(); }
};

// The lines printed to the console (printf_console goes around the log callbacks): a test clears
// Lines() and installs Record with SetLogEntryHandler.
struct ConsoleLineRecorder
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Record(LogType, const char* format, va_list args)
    {
        char text[1024];
        vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return false;
    }
    static size_t Count(const std::string& part)
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};
