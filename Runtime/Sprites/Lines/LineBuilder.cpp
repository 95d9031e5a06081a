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
    const ColorRGBA32 start = parameters->startColor, end = parameters->endColor;
    Vector3f next = view.MultiplyPoint3(points[0]);
    Vector3f direction = next - view.MultiplyPoint3(points[1]);
    const float last = (float)(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        if (i + 1 < count)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        const float t = (float)i / last;
        const float halfWidth = ((1.0f - t) * parameters->startWidth + t * parameters->endWidth) * 0.5f;
        const float sx = p.y * direction.z - p.z * direction.y;
        const float sy = p.z * direction.x - p.x * direction.z;
        const float length2 = sx * sx + sy * sy;
        float ox = 0.0f, oy = 0.0f;
        if (length2 != 0.0f)
        {
            const float scale = halfWidth / std::sqrt(length2);
            ox = sx * scale;
            oy = sy * scale;
        }
        ColorRGBA32 color;
        if (parameters->useColorTable)
            color = LineColorTableAt(parameters->colorTable, t);
        else
            for (int c = 0; c < 4; ++c)
                color[c] = NormalizedToByte((1.0f - t) * (start[c] / 255.0f) + t * (end[c] / 255.0f));
        out[0].position = inverse.MultiplyPoint3(Vector3f(p.x - ox, p.y - oy, p.z));
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = inverse.MultiplyPoint3(Vector3f(p.x + ox, p.y + oy, p.z));
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        bounds.Encapsulate(points[i]);
    }
    bounds.Encapsulate(points[count - 1]);
}
