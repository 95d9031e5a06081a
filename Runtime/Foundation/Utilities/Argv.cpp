/*
 * Keeps the caller's argument array and answers each lookup by scanning it from the start.
 * SetupArgv must run first: until then the count is 0 and lookups find nothing. It also takes the
 * batch mode, automation and native test flags once, so later queries of these read a stored value
 * instead of the table.
 */
#include "Runtime/Foundation/Utilities/Argv.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/StringUtilities.h"

#include <cstdlib>

namespace
{
int s_Argc = 0;
const char** s_Argv = nullptr;
bool s_IsBatchmode = false;
bool s_IsAutomated = false;
bool s_RunNativeTests = false;

std::vector<std::string>& RelaunchArguments()
{
    // Constructed on first use, so globals in other source files can reach it during their own
    // construction.
    static std::vector<std::string> arguments;
    return arguments;
}
// Built at load time like the other engine globals; the accessor still serves earlier users.
std::vector<std::string>& s_RelaunchArgumentsAtLoad = RelaunchArguments();

bool IsOption(const char* argument)
{
    // A lone "-" counts as a value, whereas a negative number such as "-5" counts as an option and
    // ends a value list.
    return argument[0] == '-' && argument[1] != 0;
}
} // namespace

void SetupArgv(int argc, const char** argv)
{
    // A null array or negative count becomes 0, which keeps the loops below from touching the
    // array. Both fields must be set before the HasARGV calls, which read them.
    s_Argc = (argv && argc > 0) ? argc : 0;
    s_Argv = argv;
    s_IsBatchmode = HasARGV("batchmode");
    s_IsAutomated = HasARGV("automated");
    s_RunNativeTests = HasARGV("runNativeTests");

    if (HasARGV("stackTraceLogType"))
    {
        // Unlike option names, these values are case-sensitive; any other text leaves the log type
        // as it was.
        const std::string value = GetFirstValueForARGV("stackTraceLogType");
        if (value == "None")
            SetStackTraceLogType(kStackTraceLogNone);
        if (value == "ScriptOnly")
            SetStackTraceLogType(kStackTraceLogScriptOnly);
        if (value == "Full")
            SetStackTraceLogType(kStackTraceLogFull);
    }
}

int GetArgc()
{
    return s_Argc;
}

const char** GetArgv()
{
    return s_Argv;
}

bool HasARGV(const std::string& name)
{
    const std::string option = "-" + name;
    for (int i = 0; i < s_Argc; ++i)
        if (s_Argv[i] && StrICmp(s_Argv[i], option.c_str()) == 0)
            return true;
    return false;
}

std::vector<std::string> GetValuesForARGV(const std::string& name)
{
    std::vector<std::string> values;
    values.reserve(s_Argc);
    const std::string option = "-" + name;
    bool found = false;
    for (int i = 0; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        if (!argument)
            continue;
        if (!found)
        {
            // Only the first occurrence counts: for "-scene a b -log c -scene d", asking for
            // "scene" gives a and b, then stops at "-log".
            found = StrICmp(argument, option.c_str()) == 0;
            continue;
        }
        if (IsOption(argument))
            break;
        values.push_back(argument);
    }
    return values;
}

std::string GetFirstValueForARGV(const std::string& name)
{
    const std::vector<std::string> values = GetValuesForARGV(name);
    // An absent option and one without values both give an empty string; HasARGV tells them apart.
    return values.empty() ? std::string() : values[0];
}

std::vector<std::string> GetAllArguments()
{
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < s_Argc; ++i)
        if (s_Argv[i])
            arguments.push_back(s_Argv[i]);
    return arguments;
}

bool IsBatchmode()
{
    return s_IsBatchmode;
}

void SetIsBatchmode(bool value)
{
    s_IsBatchmode = value;
}

bool IsHumanControllingUs()
{
    return !s_IsBatchmode && !s_IsAutomated;
}

bool IsRunningUnitTests()
{
    return s_RunNativeTests;
}

void PrintARGV()
{
    for (int i = 0; i < s_Argc; ++i)
        if (s_Argv[i])
            printf_console("%s\n", s_Argv[i]);
}

bool CheckBatchModeErrorString(const std::string& error)
{
    if (error.empty())
        return true;
    // Logged before the batch mode test, because exit does not return; false therefore reaches the
    // caller only outside batch mode.
    DebugStringToFile(error, 0, "", 0, kLogModeError);
    if (s_IsBatchmode)
    {
        printf_console("\nAborting batchmode due to failure:\n%s\n\n", error.c_str());
        std::exit(1);
    }
    return false;
}

std::vector<std::string> GetRelaunchApplicationArguments()
{
    return RelaunchArguments();
}

void SetRelaunchApplicationArguments(const std::vector<std::string>& arguments)
{
    RelaunchArguments() = arguments;
}
