#pragma once
// Helpers shared by the thread tests.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Captures everything the logger prints to standard output while alive.
class ScopedConsoleCapture
{
public:
    ScopedConsoleCapture() { testing::internal::CaptureStdout(); }
    ~ScopedConsoleCapture()
    {
        if (!m_Taken)
            testing::internal::GetCapturedStdout();
    }
    std::string Take()
    {
        m_Taken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_Taken = false;
};

// Polls until the condition holds or the timeout passes; answers the last result.
inline bool WaitUntil(const std::function<bool()>& condition, double timeoutSeconds = 10.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
