/*
 * Reads pending GL errors one at a time, turns each code into text and writes it to the engine log
 * with the caller's file and line.
 */
#include "Runtime/GfxDevice/opengles/ErrorGLES.h"

#include <string>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

void LogGLES(const char* prefix, const char* message, const char* file, long line)
{
    // The prefix may be null and is then left out with its colon; the message must not be null,
    // since a std::string is built from it.
    std::string text = prefix ? std::string(prefix) + ": " + message : std::string(message);
    DebugStringToFile(text.c_str(), 0, file, (int)line, 2);
}

const char* GetGLErrorString(unsigned int error)
{
    switch (error)
    {
    case 0x0500: return "GL_INVALID_ENUM: enum argument out of range";
    case 0x0501: return "GL_INVALID_VALUE: Numeric argument out of range";
    case 0x0502: return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 0x0503: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 0x0504: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 0x0505: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default: return "Unknown error";
    }
}

void CheckErrorGLES(const ApiGLES* api, const char* prefix, const char* file, long line)
{
    if (!api || !api->glGetError)
        return;
    enum { kMaxReported = 10 };
    // Each glGetError call returns one error and clears it, hence the loop. Counting from 0 to 10
    // logs up to eleven errors, and the bound ends the loop even if GL keeps reporting, as it may
    // without a working context.
    for (int i = 0; i <= kMaxReported; ++i)
    {
        const GLenum error = api->glGetError();
        if (error == GL_NO_ERROR)
            return;
        LogGLES(prefix, GetGLErrorString(error), file, line);
    }
    printf_console("GLES: error count exceeds %i, stop reporting errors\n", (int)kMaxReported);
}
