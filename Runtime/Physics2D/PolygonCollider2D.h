#pragma once
// A collider of closed paths, possibly concave, with holes or overlaps (the odd winding rule decides
// what is inside): each build transforms the paths into the body's frame, triangulates them and
// merges the triangles into convex pieces of at most 8 vertices, one fixture a piece.
#include <vector>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Sprites/Polygon2D.h"

struct b2Vec2;

class PolygonCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D, 60, false, true)

public:
    PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;
    void Reset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignored) override;
    // Path 0 becomes the source's first path; the other paths stay.
    void SetPolygon2D(const Polygon2D* polygon) override;

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Polygon2D& GetPoly() { return m_Poly; }
    // After the paths were edited: non-finite points become (0, 0), then the fixtures are rebuilt.
    void RefreshPoly();
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset, bool refresh);

private:
    Polygon2D m_Poly;
};

namespace Physics2DDecomposition
{
// Convex pieces of at most 8 vertices covering the contours by the odd winding rule, each counter-
// clockwise; false when the contours could not be triangulated.
bool ConvexPieces(const std::vector<std::vector<Vector2f>>& contours, std::vector<std::vector<Vector2f>>& pieces);
} // namespace Physics2DDecomposition

void RegisterClass_PolygonCollider2D();
