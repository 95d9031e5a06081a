/*
 * Normalises by dividing by the largest component first, so the squares cannot overflow;
 * components within 1e-5 of zero are dropped, and if none remain the result is (0, 1, 0) with
 * invLength 0.
 */
#include "Runtime/Foundation/Math/Vector3.h"

Vector3f NormalizeRobust(const Vector3f& v, float& invLength)
{
    float a[3];
    for (int i = 0; i < 3; ++i)
        a[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];

    int largest = 0;
    if (std::fabs(a[1]) > std::fabs(a[0]))
        largest = 1;
    if (std::fabs(a[2]) > std::fabs(a[largest]))
        largest = 2;

    float maxAbs = std::fabs(a[largest]);
    if (maxAbs == 0.0f)
    {
        invLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    int i1 = (largest + 1) % 3;
    int i2 = (largest + 2) % 3;
    // For (0, 3, 4) the ratios are 0 and 0.75, k is 0.8, and the result is (0, 0.6, 0.8) with
    // invLength 0.2.
    float q1 = a[i1] / maxAbs;
    float q2 = a[i2] / maxAbs;
    float k = InvSqrt(q1 * q1 + q2 * q2 + 1.0f);

    Vector3f result;
    result[i1] = q1 * k;
    result[i2] = q2 * k;
    result[largest] = a[largest] < 0.0f ? -k : k;
    invLength = k / maxAbs;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v)
{
    float invLength;
    return NormalizeRobust(v, invLength);
}
