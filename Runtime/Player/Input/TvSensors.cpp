#include "Runtime/Player/Input/TvSensors.h"

#include <cmath>

#include "Platform/TvService/KavikService.h"
#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Player/Input/TvInput.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
enum { kServiceAccelerometerEvent = 8, kServiceGyroscopeEvent = 9 };

struct SensorState
{
    bool gyroEnabled = false;
    TvQuaternion attitude = {0, 0, 0, 1};
    Vector3f gravity = Vector3f(0, 0, 0);
    Vector3f userAcceleration = Vector3f(0, 0, 0);
    Vector3f rotationRate = Vector3f(0, 0, 0);
    float lastGyroTime = 0;
};

SensorState gSensors;

KavikEventManager::IKVEventManager* SensorEvents()
{
    return KavikEventManager::IKVEventManager::KV_GetInstance();
}

TvQuaternion MultiplyQuaternions(const TvQuaternion& a, const TvQuaternion& b)
{
    TvQuaternion q;
    q.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    q.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    q.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    q.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    return q;
}
} // namespace

void HTVSensors::Init()
{
    gSensors.gyroEnabled = false;
    Reset();
}

void HTVSensors::Reset()
{
    gSensors.attitude = {0, 0, 0, 1};
    gSensors.gravity = Vector3f(0, 0, 0);
    gSensors.userAcceleration = Vector3f(0, 0, 0);
    gSensors.rotationRate = Vector3f(0, 0, 0);
}

void HTVSensors::Disable()
{
    SetGyroEnabled(0, false);
}

void HTVSensors::ProcessSensors(int kind, void* payload1, void* payload2)
{
    const float* values = static_cast<const float*>(payload1);
    if (kind == kSensorAccelerometer)
    {
        if (values != nullptr)
        {
            const Vector3f a(-values[0] / 9.8f, values[2] / 9.8f, -values[1] / 9.8f);
            gSensors.userAcceleration = a;
            printf_console("KV_EVENT_SENSOR_ACCELEROMETER: %2.2f %2.2f %2.2f\n", a.x, a.y, a.z);
            const float kFilter = 0.19999999f;
            gSensors.gravity.x = a.x * kFilter + gSensors.gravity.x * 0.8f;
            gSensors.gravity.y = a.y * kFilter + gSensors.gravity.y * 0.8f;
            gSensors.gravity.z = a.z * kFilter + gSensors.gravity.z * 0.8f;
            gSensors.userAcceleration =
                Vector3f(a.x - gSensors.gravity.x, a.y - gSensors.gravity.y, a.z - gSensors.gravity.z);
        }
    }
    else if (kind == kSensorGyroscope)
    {
        if (values != nullptr)
        {
            const Vector3f r(-values[0], values[2], -values[1]);
            gSensors.rotationRate = r;
            printf_console("KV_EVENT_SENSOR_GYROSCOPE: %2.2f %2.2f %2.2f\n", r.x, r.y, r.z);
            const float now = (float)GetTimeSinceStartup();
            const float dt = now - gSensors.lastGyroTime;
            const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
            const Vector3f axis = length > 0.01f ? Vector3f(r.x / length, r.y / length, r.z / length) : r;
            const float s = std::sin(length * dt * 0.5f), c = std::cos(length * dt * 0.5f);
            const TvQuaternion step = {s * axis.x, s * axis.y, s * axis.z, c};
            gSensors.lastGyroTime = now;
            gSensors.attitude = MultiplyQuaternions(gSensors.attitude, step);
        }
    }
    else
        printf_console("HTVSensors: Unhandled Event %d\n", kind);
    KV_FreeUserEvent(payload1);
    KV_FreeUserEvent(payload2);
}

void HTVSensors::Update()
{
    if ((float)GetTimeSinceStartup() - gSensors.lastGyroTime > 0.1f)
        Reset();
}

bool IsGyroAvailable()
{
    return HTVInput::GetAirMouseConnected();
}

bool IsGyroEnabled(int)
{
    return gSensors.gyroEnabled;
}

void SetGyroEnabled(int, bool enable)
{
    if (enable == gSensors.gyroEnabled)
        return;
    KavikEventManager::IKVEventManager* events = SensorEvents();
    if (enable)
    {
        gSensors.gyroEnabled = false;
        HTVInput::SetTouchPadMode(HTVInput::kTouchPadOff);
        HTVInput::SetGestureMode(HTVInput::kGestureOff);
        printf_console("Checking Accel..\n");
        if (events != nullptr && events->IsEventSupported(kServiceAccelerometerEvent))
        {
            printf_console("Enabling Accel..\n");
            events->EnableEvent(kServiceAccelerometerEvent);
            gSensors.gyroEnabled = true;
        }
        printf_console("Checking Gyro..\n");
        if (events != nullptr && events->IsEventSupported(kServiceGyroscopeEvent))
        {
            printf_console("Enabling Gyro..\n");
            events->EnableEvent(kServiceGyroscopeEvent);
            gSensors.gyroEnabled = true;
        }
        return;
    }
    printf_console("Disabling Accel / Gyro..\n");
    gSensors.gyroEnabled = false;
    if (events != nullptr)
    {
        events->DisableEvent(kServiceAccelerometerEvent);
        events->DisableEvent(kServiceGyroscopeEvent);
    }
}

Vector3f GetGyroRotationRate(int)
{
    return gSensors.rotationRate;
}

Vector3f GetGyroRotationRateUnbiased(int)
{
    return gSensors.rotationRate;
}

Vector3f GetGravity(int)
{
    return gSensors.gravity;
}

Vector3f GetUserAcceleration(int)
{
    return gSensors.userAcceleration;
}

Vector3f GetAcceleration()
{
    return gSensors.userAcceleration;
}

TvQuaternion GetAttitude(int)
{
    return gSensors.attitude;
}
