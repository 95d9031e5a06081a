#pragma once
// Geometric services for UI scripts: whether a screen point lies inside a rect transform, and the
// snapping of a point or a rectangle to whole screen pixels under a canvas.
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// Without a camera, world x and y are taken as screen pixels (an overlay canvas); a point on an
// edge is inside.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* transform, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);

// The sub-pixel part of the ancestors' positions from the transform's parent up to (not
// including) stopAt, in canvas units; each position is rounded with a bias of 0.4999.
Vector3f GetInheritedPixelAdjustment(Transform* transform, Transform* stopAt, float scale);
// 0 inside the quadrilateral (x and y only), else the distance to its nearest edge.
float DistanceToRectangle(const Vector3f corners[4], const Vector2f& point);
float DistancePointToLineSegment(const Vector2f& point, const Vector2f& a, const Vector2f& b);
} // namespace UI
