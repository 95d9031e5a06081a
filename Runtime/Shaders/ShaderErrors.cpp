/*
 * Gathers shader messages in an ordered set and turns them into log text. The comparison between
 * entries settles both what counts as a duplicate and the order in which LogErrors reports.
 * Logging leaves the entries in place, so a second call reports them again.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Foundation/Utilities/Log.h"

namespace
{
const int kShaderErrorLogMode = 0x40044;
const int kShaderWarningLogMode = 0x40084;
} // namespace

std::string FormatString(const char* format, ...)
{
    // vsnprintf keeps the closing null inside the buffer, so at most 10239 characters come back.
    char buffer[10240];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Neither details nor programError is compared: an entry that differs only in those counts as
// already present, and the set keeps the first one.
bool ShaderErrors::ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (file != other.file)
        return file < other.file;
    if (line != other.line)
        return line < other.line;
    if (platform != other.platform)
        return platform < other.platform;
    return message < other.message;
}

void ShaderErrors::AddShaderError(const std::string& message, int line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message;
    // File and details stay empty here, so the log can name only the line.
    error.platform = -1;
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    m_Errors.insert(error);
}

bool ShaderErrors::HasErrors() const
{
    for (ErrorSet::const_iterator it = m_Errors.begin(); it != m_Errors.end(); ++it)
        if (!it->warning)
            return true;
    return false;
}

void ShaderErrors::ClearNonProgramErrors()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase hands back the following entry, because the erased iterator can no longer be
        // advanced.
        if (!it->programError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

void ShaderErrors::LogErrors(const char* shaderName, const char* file, Object*, int instanceID) const
{
    for (ErrorSet::const_iterator it = m_Errors.begin(); it != m_Errors.end(); ++it)
    {
        std::string text = FormatString("Shader %s in '%s': %s", it->warning ? "warning" : "error", shaderName,
                                        it->message.c_str());
        const char* reportedFile = file;
        if (it->line > 0)
        {
            if (!it->file.empty())
            {
                text += FormatString(" at %s(%i)", it->file.c_str(), it->line);
                reportedFile = it->file.c_str();
            }
            else
                text += FormatString(" at line %i", it->line);
        }
        if (!it->details.empty())
            text += FormatString("\n\n%s", it->details.c_str());
        DebugStringToFile(text, 0, reportedFile ? reportedFile : "", it->line,
                          it->warning ? kShaderWarningLogMode : kShaderErrorLogMode, instanceID, instanceID);
    }
}
