#include "Runtime/Animation/Core/ValueMoves.h"

#include <string.h>

namespace trelim
{
namespace animation
{
namespace valuemoves
{
Quaternionf EulerDegreesToQuaternion(float x, float y, float z, int16_t order)
{
    const float kRadians = 3.14159265358979323846f / 180.0f;
    const math::RotationOrder rotationOrder =
        order >= 0 && order < math::kRotationOrderCount ? (math::RotationOrder)order : math::kOrderZXY;
    return EulerToQuaternion(Vector3f(x * kRadians, y * kRadians, z * kRadians), rotationOrder);
}

int32_t IntegerFromTable(const uint8_t* table, uint32_t count, float curve, int stride)
{
    // Truncation as the curve holds the entry's number; what has no number reads entry 0.
    const uint32_t n = curve >= 1.0f ? (curve < 4294967296.0f ? (uint32_t)curve : 0xFFFFFFFFu) : 0u;
    // The curve's value is the clip's word, the table the clip's own list.
    if (table == nullptr || n >= count)
        return 0;
    int32_t value;
    memcpy(&value, table + (size_t)n * (size_t)stride, sizeof(value));
    return value;
}
} // namespace valuemoves
} // namespace animation
} // namespace trelim
