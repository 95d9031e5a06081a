/*
 * Measures points against rectangles and moves points and rectangles onto whole pixels of a screen
 * canvas. Hit tests project the rectangle's corners to world space, then either cast a camera ray
 * at two triangles or compare in the plane. Snapping goes from element space to canvas space,
 * rounds there at the root canvas's scale and comes back, after adding the rounding shifts of the
 * parents in between. When no snap space can be built, the input is returned unrounded.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Intersection.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
// Just under a half, so exact halves round down: at scale 1 a position of 2.5 gives floor(2.9999)
// = 2, where Snap with its 0.5 would give 3.
const float kInheritedRoundingBias = 0.4999f;

Vector3f Apply(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    // When the perspective divide can't be done, the plain affine product is used, so there is
    // always a point to go on with.
    if (!m.PerspectiveMultiplyPoint3(p, out))
        return m.MultiplyPoint3(p);
    return out;
}

// What snapping needs: the canvas rect transform C, the scale and the element-to-canvas matrices.
struct SnapSpace
{
    float scale;
    Vector2f origin;
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    RectTransform* canvasRect;
};

// Fills the space only on true; after false its fields may be partly set and must not be read. A
// zero or non-finite scale is refused because Snap divides by it, and a matrix without an inverse
// because the rounded point couldn't be brought back.
bool MakeSnapSpace(Transform* element, Canvas* canvas, SnapSpace& space)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorldSpace)
        return false;
    const float scale = canvas->GetRootCanvas()->GetScaleFactor();
    if (scale == 0.0f || !std::isfinite(scale))
        return false;
    GameObject* gameObject = canvas->GetGameObjectPtr();
    Transform* canvasTransform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransformPtr()) : nullptr;
    if (canvasTransform == nullptr || canvasTransform->GetClassID() != RectTransform::GetClassIDStatic())
        return false;
    RectTransform* rect = static_cast<RectTransform*>(canvasTransform);
    space.scale = scale;
    const Rectf& r = rect->GetRect();
    space.origin = Vector2f(r.x, r.y);
    space.toCanvas = rect->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
    if (!InvertMatrix4x4_Full(space.toCanvas.GetPtr(), space.fromCanvas.GetPtr()))
        return false;
    space.canvasRect = rect;
    return true;
}

Vector3f Snap(const SnapSpace& space, const Vector3f& point)
{
    Vector3f v = Apply(space.toCanvas, point);
    const float s = space.scale;
    // Rounds the scaled coordinate to a whole number of steps from the canvas rectangle's origin.
    // With scale 2, origin -50 and x 10.3: 20.6 + 50 + 0.5 = 71.1, floor 71, minus 50 is 21, and
    // halved 10.5.
    v.x = (std::floor(s * v.x - space.origin.x + 0.5f) + space.origin.x) / s;
    v.y = (std::floor(s * v.y - space.origin.y + 0.5f) + space.origin.y) / s;
    return Apply(space.fromCanvas, v);
}
} // namespace

float DistancePointToLineSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float lengthSquared = d.x * d.x + d.y * d.y;
    if (lengthSquared == 0.0f)
        return Magnitude(p - a);
    const Vector2f pa = p - a;
    // t is the place of the foot of the perpendicular, 0 at a and 1 at b. From (0,0) to (10,0),
    // the point (3,4) has t = 0.3 and distance 4; (13,4) has t = 1.3, so the distance is to b, 5.
    const float t = (pa.x * d.x + pa.y * d.y) / lengthSquared;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}

float DistanceToRectangle(const Vector3f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int k = 0, j = 3; k < 4; j = k++)
    {
        const Vector3f& a = corners[k];
        const Vector3f& b = corners[j];
        // Counts the edges crossed to the right of the point; an odd number means inside. The
        // strict test on both ends counts a shared corner once and skips horizontal edges, so the
        // division below never has a zero divisor.
        if ((a.y > point.y) != (b.y > point.y))
        {
            const float x = (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x;
            if (point.x < x)
                inside = !inside;
        }
    }
    if (inside)
        return 0.0f;
    float best = std::numeric_limits<float>::infinity();
    for (int k = 0, j = 3; k < 4; j = k++)
        best = std::min(best, DistancePointToLineSegment(point, Vector2f(corners[k].x, corners[k].y),
                                                         Vector2f(corners[j].x, corners[j].y)));
    return best;
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    const Rectf r = rectTransform->GetRect();
    const Matrix4x4f toWorld = rectTransform->GetLocalToWorldMatrix();
    // The corners run around the outline in order, which DistanceToRectangle relies on when it
    // joins neighbours, and which lets the two triangles below share the diagonal from corner 0 to
    // corner 2.
    const Vector3f corners[4] = {toWorld.MultiplyPoint3(Vector3f(r.x, r.y, 0)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0)),
                                 toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0))};
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    // Without a camera the corners' world x and y are compared directly with the screen point. A
    // point exactly on the border has distance zero and counts as inside.
    return DistanceToRectangle(corners, screenPoint) == 0.0f;
}

Vector3f GetInheritedPixelAdjustment(Transform* transform, Transform* stopAt, float scale)
{
    float x = 0.0f, y = 0.0f;
    // Sums the shift that rounding would give each ancestor strictly between the element and
    // stopAt. At scale 1, parents at 2.7 and 5.2 add 0.3 and -0.2, so 0.1. The scale must not be
    // zero; MakeSnapSpace has seen to that for both callers.
    for (Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr && t != stopAt;
         t = t->GetParent())
    {
        const Vector3f local = t->GetLocalPosition();
        x += std::floor(local.x * scale + kInheritedRoundingBias) - local.x * scale;
        y += std::floor(local.y * scale + kInheritedRoundingBias) - local.y * scale;
    }
    return Vector3f(x / scale, y / scale, 0.0f);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas)
{
    SnapSpace space;
    if (!MakeSnapSpace(transform, canvas, space))
        return point;
    const Vector3f a = GetInheritedPixelAdjustment(transform, space.canvasRect, space.scale);
    const Vector3f v = Snap(space, Vector3f(point.x + a.x, point.y + a.y, a.z));
    return Vector2f(v.x, v.y);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = rectTransform->GetRect();
    SnapSpace space;
    if (!MakeSnapSpace(rectTransform, canvas, space))
        return r;
    const Vector3f a = GetInheritedPixelAdjustment(rectTransform, space.canvasRect, space.scale);
    // Snaps the midpoints of the left, bottom, right and top edges, and takes one coordinate from
    // each. The size follows from the snapped edges: with scale 1, origin 0 and no other offsets,
    // x 0.3 and width 10.4 give edges 0 and 11, so width 11.
    const Vector3f p0 = Snap(space, Vector3f(r.x + a.x, r.y + r.height / 2 + a.y, a.z));
    const Vector3f p1 = Snap(space, Vector3f(r.x + r.width / 2 + a.x, r.y + a.y, a.z));
    const Vector3f p2 = Snap(space, Vector3f(r.x + r.width + a.x, r.y + r.height / 2 + a.y, a.z));
    const Vector3f p3 = Snap(space, Vector3f(r.x + r.width / 2 + a.x, r.y + r.height + a.y, a.z));
    return Rectf(p0.x, p1.y, p2.x - p0.x, p3.y - p1.y);
}
} // namespace UI
