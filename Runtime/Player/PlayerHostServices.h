#pragma once
// What the host reaches besides Game_Main: the queue of messages for scripts (OstraSendMessage),
// screenshots requested from a host thread, and the splash screen's timing.
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Player/WebMessage.h"

// The queue of host messages, delivered once per frame on the main thread. Created at start-up so
// that host threads never race to create it.
class WebScripting
{
public:
    static WebScripting& Get();
    static void Create();
    static void Destroy();
    // Whether the queue exists (between the run's start and its end); never creates it.
    static bool Exists();

    // Appends copies of the messages in order.
    void AddSendMessages(int count, const WebMessage* messages);
    // The host's form: the text as a string value (its int and float parts -1).
    void AddSendMessage(const char* objectName, const char* methodName, const char* text);
    // A host thread's message: queued while the game runs (the queue exists), dropped otherwise,
    // and never racing the queue's destruction at shut-down.
    static void PostHostMessage(const char* objectName, const char* methodName, const char* text);
    void ProcessSendMessages();
    size_t GetQueuedCount();

    void ExternalCall(const std::string& call);
    int ExternalCallsLength();
    void FetchExternalCalls(int size, char* buffer);
    void ClearExternalCalls();

private:
    std::recursive_mutex m_Mutex;
    std::string m_ExternalCalls;
    std::vector<WebMessage> m_SendMessages;
};

// Screenshots: a host thread or a script queues one (the path made absolute, the super-size factor
// clamped to 0..16, below 2 meaning the screen's own size); the main thread's next rendered frame
// captures it and hands it to the PNG writer thread. FinishAllCaptureScreenshot waits for the
// writer and drops a request nobody will serve.
void QueueScreenshot(const std::string& path, int superSize);
// Host requests are served from the run's start to its end; turning them off drops a pending one,
// so that no host thread waits for a frame that will not come.
void SetScreenshotRequestsAccepted(bool accepted);
bool IsScreenshotQueued();
int GetQueuedScreenshotSuperSize();
void UpdateCaptureScreenshot();
void FinishAllCaptureScreenshot();
// Blocks until the screenshot of the storage folder's "screenshot.png" was taken; copies the path
// into the buffer, always NUL-terminated (cut to length - 1 bytes when it is too short). Outside
// a run it returns at once with the empty string.
void PlayerGetScreenshotFilePath(char* buffer, int length);

// Splash timing, in seconds of the player's clock.
float GetSplashScreenDuration();
double GetSplashscreenLifetime();
double GetSplashscreenFadeStartTime();
void BeginSplashScreenFade();
bool IsSplashScreenFadeComplete();
bool GetShouldShowSplashScreen();
int GetSplashScreenStyle();
void DrawSplashScreen(bool draw);
void DrawSplashAndWatermarks();
// The application's own image ("app_splash.png" bytes), fitted to the screen over three frames.
void ShowSplashImage(const unsigned char* bytes, unsigned size);
