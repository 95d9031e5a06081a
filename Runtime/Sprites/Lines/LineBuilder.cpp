#include "Runtime/Sprites/Lines/LineBuilder.h"

#include <cmath>

LineParameters::LineParameters()
    : destination(nullptr), bounds(nullptr), startColor(0, 0, 0, 0), endColor(0, 0, 0, 0), startWidth(1.0f), endWidth(1.0f),
      useColorTable(false)
{
    for (ColorRGBA32& c : colorTable)
        c = ColorRGBA32(0, 0, 0, 0);
    viewMatrix.SetIdentity();
    inverseViewMatrix.SetIdentity();
}

ColorRGBA32 LineColorTableAt(const ColorRGBA32 (&table)[5], float t)
{
    // Outside [0, 1] (or NaN) the ends hold: the table has no entry past them.
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const uint32_t fixed = (uint32_t)(clamped * 262143.0f);
    const uint32_t k = fixed >> 16;
    const uint32_t f = (fixed >> 8) & 255u;
    const uint32_t a = table[k].GetPacked();
    const uint32_t b = table[k < 4 ? k + 1 : 4].GetPacked();
    const uint32_t kRB = 0x00FF00FFu, kGA = 0xFF00FF00u;
    const uint32_t low = ((a & kRB) + ((((b & kRB) - (a & kRB)) * f) >> 8)) & kRB;
    const uint32_t high = ((a & kGA) + (((b >> 8) & kRB) - ((a & kGA) >> 8)) * f) & kGA;
    return ColorRGBA32::FromPacked(low | high);
}

void Build3DLine(LineParameters* parameters, const Vector3f* points, int count)
{
    if (count < 2)
        return;
    const Matrix4x4f& view = parameters->viewMatrix;
    const Matrix4x4f& inverse = parameters->inverseViewMatrix;
    LineVertex* out = parameters->destination;
    MinMaxAABB& bounds = *parameters->bounds;
    // The offset lies in the camera's x-y plane: B(P -+ o) is the point itself -+ (o.x B's first
    // column + o.y its second), so a point costs one camera-space transform, not three.
    const Vector3f right = inverse.MultiplyVector3(Vector3f(1, 0, 0));
    const Vector3f up = inverse.MultiplyVector3(Vector3f(0, 1, 0));
    const bool table = parameters->useColorTable;
    float start[4], delta[4];
    for (int c = 0; c < 4; ++c)
    {
        start[c] = parameters->startColor[c] / 255.0f;
        delta[c] = parameters->endColor[c] / 255.0f - start[c];
    }
    const float startWidth = parameters->startWidth, widthDelta = parameters->endWidth - parameters->startWidth;
    Vector3f next = view.MultiplyPoint3(points[0]);
    Vector3f direction = next - view.MultiplyPoint3(points[1]);
    const float step = 1.0f / (float)(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        if (i + 1 < count)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        // The last point is exactly 1, whatever the step's rounding.
        const float t = i + 1 < count ? (float)i * step : 1.0f;
        const float halfWidth = (startWidth + t * widthDelta) * 0.5f;
        const float sx = p.y * direction.z - p.z * direction.y;
        const float sy = p.z * direction.x - p.x * direction.z;
        const float length2 = sx * sx + sy * sy;
        Vector3f offset(0, 0, 0);
        if (length2 != 0.0f)
        {
            const float scale = halfWidth / std::sqrt(length2);
            offset = right * (sx * scale) + up * (sy * scale);
        }
        ColorRGBA32 color;
        if (table)
            color = LineColorTableAt(parameters->colorTable, t);
        else
            for (int c = 0; c < 4; ++c)
                color[c] = NormalizedToByte(start[c] + t * delta[c]);
        const Vector3f& world = points[i];
        out[0].position = world - offset;
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = world + offset;
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        bounds.Encapsulate(points[i]);
    }
    bounds.Encapsulate(points[count - 1]);
}
