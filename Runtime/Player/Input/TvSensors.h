#pragma once
// The air mouse's motion sensors: accelerometer and gyroscope events of the host service become
// gravity, user acceleration, rotation rate and attitude for scripts.
#include "Runtime/Foundation/Math/Vector3.h"

struct TvQuaternion
{
    float x, y, z, w;
};

class HTVSensors
{
public:
    enum { kSensorAccelerometer = 2, kSensorGyroscope = 3 };
    static void Init();
    static void Reset();
    static void Disable();
    // One sensor event: its kind and the two payloads the service owns; both are released.
    static void ProcessSensors(int kind, void* payload1, void* payload2);
    // Back to rest when the gyroscope has been quiet for more than 0.1 s.
    static void Update();
};

bool IsGyroAvailable();
bool IsGyroEnabled(int index);
void SetGyroEnabled(int index, bool enable);
Vector3f GetGyroRotationRate(int index);
Vector3f GetGyroRotationRateUnbiased(int index);
Vector3f GetGravity(int index);
Vector3f GetUserAcceleration(int index);
Vector3f GetAcceleration();
TvQuaternion GetAttitude(int index);
inline float GetGyroUpdateInterval(int) { return 0; }
inline void SetGyroUpdateInterval(int, float) {}
