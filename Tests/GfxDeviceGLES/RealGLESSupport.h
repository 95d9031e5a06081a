#pragma once
// Real Mesa for the tests that draw: an Xvfb server the test starts itself, and a child process
// for what EGL decides once per process (its default platform).
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace realgles
{
// Starts an Xvfb on a free display number and points DISPLAY at it; stops it and restores
// DISPLAY when destroyed.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();
    bool IsRunning() const { return m_Pid > 0; }
    const std::string& Display() const { return m_Display; }

private:
    int m_Pid = -1;
    std::string m_Display;
    std::string m_SavedDisplay;
    bool m_HadDisplay = false;
};

// Runs function in a fresh start of this test executable with the given environment changes (value
// null: unset), and returns its result with the console lines it printed; a child that does not end
// gives result -1.
struct ChildResult
{
    int result = -1;
    std::vector<std::string> lines;
};
ChildResult RunInChild(const std::vector<std::pair<const char*, const char*>>& environment, int (*function)());

// The level the pixel tests run their devices at unless a case needs its own: ES 2.0, or ES 3.0
// when OSTRA_GLES_TEST_LEVEL is "es3" (CI runs the pixel tests at both).
GfxDeviceLevelGL PixelTestLevel();

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& text);
int CountLinesContaining(const std::vector<std::string>& lines, const std::string& text);
}
