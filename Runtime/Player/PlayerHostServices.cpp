#include "Runtime/Player/PlayerHostServices.h"

#include <atomic>
#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Splash/SplashScreen.h"
#include "Runtime/Foundation/Math/ColorSpaceConversion.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Persistence/FileSystem/FileUtility.h"
#include "Runtime/Player/Graphics/ScreenshotWriter.h"
#include "Runtime/Player/PlayerSubsystemHooks.h"

// ---------------------------------------------------------------------------------------------
// Host messages.

SimpleString::SimpleString(const char* text, int32_t length) : m_HasBuffer(text != nullptr)
{
    if (text == nullptr)
        return;
    if (length < 0)
        m_Chars.assign(text);
    else
        m_Chars.assign(text, (size_t)length);
}

VariantValue VariantValue::Int(int32_t value)
{
    VariantValue result;
    result.type = kInt;
    result.intValue = value;
    return result;
}

VariantValue VariantValue::Float(float value)
{
    VariantValue result;
    result.type = kFloat;
    result.floatValue = value;
    return result;
}

VariantValue VariantValue::String(const char* text, int32_t length)
{
    VariantValue result;
    result.type = kString;
    result.stringValue = SimpleString(text, length);
    return result;
}

VariantValue VariantValue::Array(const VariantValue* values, int32_t count)
{
    VariantValue result;
    result.type = kArray;
    if (values != nullptr && count > 0)
        result.array.assign(values, values + count);
    return result;
}

namespace
{
std::atomic<WebScripting*> gWebScripting(nullptr);
std::mutex gWebScriptingCreateLock;
}

WebScripting& WebScripting::Get()
{
    WebScripting* instance = gWebScripting.load();
    if (instance == nullptr)
    {
        Create();
        instance = gWebScripting.load();
    }
    return *instance;
}

void WebScripting::Create()
{
    std::lock_guard<std::mutex> guard(gWebScriptingCreateLock);
    if (gWebScripting.load() == nullptr)
        gWebScripting.store(new WebScripting());
}

bool WebScripting::Exists()
{
    return gWebScripting.load() != nullptr;
}

void WebScripting::Destroy()
{
    std::lock_guard<std::mutex> guard(gWebScriptingCreateLock);
    delete gWebScripting.exchange(nullptr);
}

void WebScripting::PostHostMessage(const char* objectName, const char* methodName, const char* text)
{
    // Under the lifetime lock: the queue (and the engine memory the message takes) cannot go
    // while a host thread adds to it; without a queue the game is not running.
    std::lock_guard<std::mutex> guard(gWebScriptingCreateLock);
    if (WebScripting* instance = gWebScripting.load())
        instance->AddSendMessage(objectName, methodName, text);
}

void WebScripting::AddSendMessages(int count, const WebMessage* messages)
{
    if (messages == nullptr || count <= 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    m_SendMessages.insert(m_SendMessages.end(), messages, messages + count);
}

void WebScripting::AddSendMessage(const char* objectName, const char* methodName, const char* text)
{
    WebMessage message;
    message.objectName = SimpleString(objectName);
    message.methodName = SimpleString(methodName);
    message.value = VariantValue::String(text != nullptr ? text : "");
    message.value.intValue = -1;
    message.value.floatValue = -1.0f;
    AddSendMessages(1, &message);
}

void WebScripting::ProcessSendMessages()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    const PlayerScriptingHooks* scripting = GetPlayerScriptingHooks();
    // The length is read again before every message: a delivery may queue more on this thread.
    for (size_t i = 0; i < m_SendMessages.size(); ++i)
    {
        const WebMessage message = m_SendMessages[i];
        const char* objectName = message.objectName.GetChars() != nullptr ? message.objectName.GetChars() : "";
        const char* methodName = message.methodName.GetChars() != nullptr ? message.methodName.GetChars() : "";
        Transform* target = objectName[0] == '\0' ? nullptr : FindActiveTransformWithPath(objectName);
        if (target == nullptr || target->GetGameObject() == nullptr)
        {
            printf_console("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        bool received = false;
        if (scripting != nullptr && scripting->sendScriptingMessage != nullptr)
            received = scripting->sendScriptingMessage(*target->GetGameObject(), methodName, message.value);
        if (!received)
            printf_console("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    m_SendMessages.clear();
}

size_t WebScripting::GetQueuedCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return m_SendMessages.size();
}

void WebScripting::ExternalCall(const std::string& call)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    m_ExternalCalls += call;
}

int WebScripting::ExternalCallsLength()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return (int)m_ExternalCalls.size();
}

void WebScripting::FetchExternalCalls(int size, char* buffer)
{
    if (buffer == nullptr || size < 1)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    const size_t count = std::min((size_t)(size - 1), m_ExternalCalls.size());
    std::memcpy(buffer, m_ExternalCalls.data(), count);
    buffer[count] = '\0';
    m_ExternalCalls.clear();
}

void WebScripting::ClearExternalCalls()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    m_ExternalCalls.clear();
}

// ---------------------------------------------------------------------------------------------
// Screenshots. The queued flag is polled by a host thread while the main thread serves it.

namespace
{
std::mutex gScreenshotLock;
std::string gQueuedScreenshotPath;
int gQueuedScreenshotSuperSize = 0;
std::atomic<bool> gScreenshotQueued(false);
// Whether a frame will still serve a request: from the run's start to its end.
bool gScreenshotRequestsAccepted = false;
} // namespace

void SetScreenshotRequestsAccepted(bool accepted)
{
    std::lock_guard<std::mutex> guard(gScreenshotLock);
    gScreenshotRequestsAccepted = accepted;
    if (!accepted)
    {
        std::string().swap(gQueuedScreenshotPath);
        gScreenshotQueued.store(false);
    }
}

namespace
{
// The host's own path is absolute already; only a relative one asks the file system.
std::string AbsoluteScreenshotPath(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : PathToAbsolutePath(path);
}

// One request at a time: a second one before the frame replaces the first.
void QueueScreenshotLocked(const std::string& absolute, int superSize)
{
    gQueuedScreenshotPath = absolute;
    gQueuedScreenshotSuperSize = superSize < 0 ? 0 : (superSize > 16 ? 16 : superSize);
    gScreenshotQueued.store(true);
}
} // namespace

void QueueScreenshot(const std::string& path, int superSize)
{
    const std::string absolute = AbsoluteScreenshotPath(path);
    std::lock_guard<std::mutex> guard(gScreenshotLock);
    QueueScreenshotLocked(absolute, superSize);
}

bool IsScreenshotQueued()
{
    return gScreenshotQueued.load();
}

int GetQueuedScreenshotSuperSize()
{
    std::lock_guard<std::mutex> guard(gScreenshotLock);
    return gQueuedScreenshotSuperSize;
}

void UpdateCaptureScreenshot()
{
    if (!gScreenshotQueued.load())
        return;
    std::string path;
    int superSize;
    {
        std::lock_guard<std::mutex> guard(gScreenshotLock);
        path = gQueuedScreenshotPath;
        superSize = gQueuedScreenshotSuperSize;
    }
    // The device hands the pixels to the writer thread before it returns; a failed request is
    // not retried.
    PlayerGfxDevice* device = GetPlayerGfxDevicePtr();
    if (device == nullptr || !device->CaptureScreenshotToFile(path, superSize))
        DebugStringToFile("Failed to capture screen shot", 0, __FILE__, 550, kLogModeError);
    {
        std::lock_guard<std::mutex> guard(gScreenshotLock);
        // A request that came in while this one was served waits for the next frame.
        if (gQueuedScreenshotPath == path)
        {
            std::string().swap(gQueuedScreenshotPath);
            gScreenshotQueued.store(false);
        }
    }
}

void FinishAllCaptureScreenshot()
{
    WaitForScreenshotWrites();
    // A request nobody will serve any more must not keep its host thread waiting.
    {
        std::lock_guard<std::mutex> guard(gScreenshotLock);
        std::string().swap(gQueuedScreenshotPath);
    }
    gScreenshotQueued.store(false);
}

void PlayerGetScreenshotFilePath(char* buffer, int length)
{
    {
        // The path is made and queued under the lock the run's end takes, so that its engine
        // memory cannot outlive the run; outside a run no frame would ever take the shot.
        std::lock_guard<std::mutex> guard(gScreenshotLock);
        if (!gScreenshotRequestsAccepted)
        {
            if (buffer != nullptr && length > 0)
                buffer[0] = '\0';
            return;
        }
        const std::string path = AppendPathName(GetApplicationStoragePath(), "screenshot.png");
        if (buffer != nullptr && length > 0)
        {
            std::strncpy(buffer, path.c_str(), (size_t)length);
            buffer[length - 1] = '\0';
        }
        QueueScreenshotLocked(AbsoluteScreenshotPath(path), 0);
    }
    while (IsScreenshotQueued())
        Thread::Sleep(0.016666667);
}

// ---------------------------------------------------------------------------------------------
// Splash timing.

namespace
{
SplashTiming gSplashTiming;

Texture2D* GetSplashLogo()
{
    // Looked up on every draw: each run loads the built-in resources afresh, and an object kept
    // from an earlier run would be gone or another object by now.
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    // A built-in file without the logo is no error: the splash then only keeps its time.
    const int instanceID = GetBuiltinResourceManager().GetResourceInstanceID(kClassID_Texture2D, kSplashLogoTextureName);
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(kClassID_Texture2D))
        return nullptr;
    return static_cast<Texture2D*>(object);
}
} // namespace

float GetSplashScreenDuration()
{
    return SplashTiming::GetDuration();
}

double GetSplashscreenLifetime()
{
    return gSplashTiming.GetLifetime(GetTimeSinceStartup());
}

double GetSplashscreenFadeStartTime()
{
    return SplashTiming::GetFadeStartTime();
}

void BeginSplashScreenFade()
{
    gSplashTiming.Begin(GetTimeSinceStartup());
}

bool IsSplashScreenFadeComplete()
{
    return gSplashTiming.IsFadeComplete(GetTimeSinceStartup());
}

bool GetShouldShowSplashScreen()
{
    const PlayerManagerHooks& managers = GetPlayerManagerHooks();
    return managers.showSplashScreen != nullptr && managers.showSplashScreen();
}

int GetSplashScreenStyle()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->m_SplashScreenStyle : 0;
}

void DrawSplashScreen(bool draw)
{
    if (!draw)
        return;
    const double now = GetTimeSinceStartup();
    // The fade is timed before anything is drawn, so that the sequence completes (and the first
    // scene loads) even when the logo cannot be drawn.
    const float alpha = gSplashTiming.UpdateLogoAlpha(now);
    Texture2D* logo = GetSplashLogo();
    PlayerGfxDevice* device = GetPlayerGfxDevicePtr();
    if (logo == nullptr || device == nullptr || !IsGfxDevice())
        return;
    if (!device->IsValidState())
    {
        device->HandleInvalidState();
        return;
    }
    const bool insideFrame = device->IsInsideFrame();
    if (!insideFrame)
        device->BeginFrame();
    const ScreenManager* screen = GetScreenManagerPtr();
    const int width = screen != nullptr ? screen->GetWidth() : 0;
    const int height = screen != nullptr ? screen->GetHeight() : 0;
    DrawSplashLogo(GetGfxDevice(), logo, GetSplashScreenStyle(), alpha, width, height);
    if (!insideFrame)
        device->EndFrame();
    const bool sRGB = device->GetSRGBWrite();
    device->SetSRGBWrite(GetActiveColorSpace() == 1);
    device->SetInvertProjectionMatrix(false);
    device->PresentFrame();
    device->SetSRGBWrite(sRGB);
}

void ShowSplashImage(const unsigned char* bytes, unsigned size)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !IsGfxDevice())
        return;
    // Three frames, so that every buffer of the swap chain holds the image.
    SplashScreen::Render(bytes, size, SplashScreen::kScaleFit, 3, screen->GetWidth(), screen->GetHeight());
}

void DrawSplashAndWatermarks()
{
    if (GetShouldShowSplashScreen() && GetSplashscreenLifetime() <= (double)GetSplashScreenDuration() - 0.5)
        DrawSplashScreen(true);
}
