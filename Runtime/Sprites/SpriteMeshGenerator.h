#pragma once
// Tight sprite meshes traced from a texture's alpha: a bit mask of the solid pixels' corners, contour
// tracing on it, straight-run fitting, simplification that keeps the hull outside the solid pixels,
// clipping to the rectangle, and triangulation. Coordinates are pixels of the cropped rectangle, (0, 0)
// at the corner of its first pixel, y growing with the row; outer contours run counter-clockwise.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Meshes/VertexKernels/VertexTransform.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class Texture2D;

class SpriteMeshGenerator
{
public:
    struct mask
    {
        mask() : width(0), height(0) {}
        // A grid of (width + 1) x (height + 1) pixel corners, set around every solid pixel.
        mask(const ColorRGBA32* pixels, int width, int height, unsigned char alphaTolerance, unsigned extrude);

        bool tst(int x, int y) const
        {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return false;
            const size_t i = (size_t)x + (size_t)y * (size_t)width;
            return (bits[i >> 5] >> (i & 31)) & 1u;
        }
        void inv(int x, int y)
        {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            const size_t i = (size_t)x + (size_t)y * (size_t)width;
            bits[i >> 5] ^= 1u << (i & 31);
        }
        void clr(int x, int y)
        {
            if (tst(x, y))
                inv(x, y);
        }
        // The first set bit at or after `from` in bit order; false when there is none.
        bool first(size_t from, size_t& found) const;

        int width, height;
        std::vector<uint32_t> bits;
    };

    struct vertex
    {
        vertex() : pos(0, 0), normal(0, 0), convexity(0), accumulatedCost(0), cost(0), offset(0) {}
        explicit vertex(const Vector2f& p) : pos(p), normal(0, 0), convexity(0), accumulatedCost(0), cost(0), offset(0) {}
        Vector2f pos;
        Vector2f normal;
        int convexity;
        float accumulatedCost;
        float cost;
        float offset;
    };

    struct path
    {
        path() : width(0), height(0), sign('+'), area(0), minX(0), minY(0), maxX(0), maxY(0) {}
        path(const std::vector<vertex>& v, int w, int h, char s, float a)
            : vertices(v), width(w), height(h), sign(s), area(a), minX(0), minY(0), maxX(0), maxY(0)
        {
        }

        void SetSizeUnOptimized(int w, int h)
        {
            width = w;
            height = h;
            bbox();
        }

        void opt(float distance);
        void bbox();
        void simplify(float tolerance);
        void clip();

        int wrap(int i) const
        {
            const int n = (int)vertices.size();
            const int r = i % n;
            return r < 0 ? r + n : r;
        }
        vertex& at(int i) { return vertices[wrap(i)]; }

        void dec(int i);
        void inf(int i);
        void cve_cost(int i);
        void cvx_cost(int i);
        bool select();
        bool self_intersect(const Vector2f& a, const Vector2f& b) const;

        std::vector<vertex> vertices;
        int width, height;
        char sign;
        float area;
        float minX, minY, maxX, maxY;
        std::vector<vertex> optimized;
        std::vector<int> dirty;
    };

    void MakeShape(const ColorRGBA32* pixels, int width, int height, float hullTolerance, unsigned char alphaTolerance,
                   bool holeDetection, unsigned extrude, float outlineOffset);
    path GetOptimizedPath(int index) const;
    // False, with both outputs empty, when the contours could not be triangulated or need more
    // vertices than 16-bit indices can name.
    bool Decompose(dynamic_array<Vector2f>* vertices, dynamic_array<uint16_t>* indices, bool rounding);
    bool FindBounds(Rectf& rect) const;

    const std::vector<path>& GetPaths() const { return paths; }

private:
    bool contour(std::vector<vertex>& out, char& sign, float& area);
    void invmask(const std::vector<vertex>& contour);
    float evaluateLOD(float k, float total) const;

    std::vector<path> paths;
    mask referenceMask;
    mask workingMask;
    size_t searchFrom = 0;
};

typedef std::vector<dynamic_array<Vector2f> > SpriteOutlineList;

// True when the rectangle does not fit the texture (one pixel of overhang past the far edges is
// tolerated); x1 and y1 are clamped to the texture in every case.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1, int& y1);

// Traces the alpha of the texture's rectangle. Outlines are in pixels around the pivot (offset from the
// rectangle's centre); the mesh in units. Any output may be null; outputs are left alone on failure.
void GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset, float detail,
                           unsigned char alphaTolerance, bool holeDetection, unsigned extrude, SpriteOutlineList* outline,
                           dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* bounds,
                           Vector4f* uvTransform);

// The boundary loops of a triangle mesh: edges used by one triangle only, chained end to start.
// Triangles naming missing vertices, and a partial last one, are skipped.
void GenerateOutlineFromMeshData(const dynamic_array<uint16_t>& indices, const dynamic_array<SpriteVertex>& vertices,
                                 dynamic_array<Vector2f>& outline);
