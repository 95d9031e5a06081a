// Tight sprite meshes traced from alpha: outlines, holes, simplification and triangles from small images
// made here, the rectangle checks and failures of the texture entry point, sprites built with traced
// meshes and the outlines of polygon meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Sprites/Polygon2D.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Sprites/Tessellation/Tessellator.h"
#include "SpriteTestSupport.h"
#include "Support/LogCapture.h"

namespace SpriteOutlineTests
{
using SpriteTestSupport::SpriteTest;

// A canvas of white, fully clear pixels in row-major order: pixel (x, y) is at x + y * width.
// Drawing changes alpha alone, so the colour channels stay at 255 and the shape lives in the
// alpha.
struct AlphaImage
{
    AlphaImage(int w, int h) : width(w), height(h), pixels((size_t)w * (size_t)h, ColorRGBA32(255, 255, 255, 0)) {}
    // Sets alpha on the half-open range x0 to x1 - 1 and y0 to y1 - 1, so Fill(5, 5, 7, 7) touches
    // four pixels. It overwrites, which lets a second call with alpha 0 cut a hole. The range
    // isn't clipped and has to lie inside the image.
    void Fill(int x0, int y0, int x1, int y1, uint8_t alpha)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pixels[(size_t)x + (size_t)y * (size_t)width].a = alpha;
    }
    // Makes a pixel solid when its centre is within r of (cx, cy). For Disc(32, 32, 28), pixel (4,
    // 32) has its centre at (4.5, 32.5), squared distance 756.5, under 784, and is solid; pixel
    // (3, 32) gives 812.5 and stays clear.
    void Disc(float cx, float cy, float r)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r)
                    pixels[(size_t)x + (size_t)y * (size_t)width].a = 255;
    }
    int width, height;
    std::vector<ColorRGBA32> pixels;
};

// Area covered by the triangles, each counted once whatever its winding; and the signed sum, whose sign
// tells the common winding.
float CoveredArea(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& idx, float* signedSum = nullptr)
{
    float area = 0, sum = 0;
    // The bound t + 2 leaves out one or two leftover indices at the end. Triangles that overlap
    // each add their full area, so an area check also notices doubled coverage.
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
    {
        const Vector2f& a = v[idx[t]];
        const Vector2f& b = v[idx[t + 1]];
        const Vector2f& c = v[idx[t + 2]];
        // Half the cross product of two edges, positive when a, b, c run counter-clockwise with y
        // up. For (0, 0), (64, 0), (64, 64) it is 0.5 * 64 * 64 = 2048.
        const float s = 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        area += std::fabs(s);
        sum += s;
    }
    if (signedSum != nullptr)
        *signedSum = sum;
    return area;
}

// Whether the point lies inside a triangle of the mesh (edges included).
bool Covers(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& idx, const Vector2f& p)
{
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
    {
        const Vector2f& a = v[idx[t]];
        const Vector2f& b = v[idx[t + 1]];
        const Vector2f& c = v[idx[t + 2]];
        // Each of the three values tells on which side of one edge the point lies; zero means on
        // the edge's line.
        const float d0 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const float d1 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
        const float d2 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
        // Both sign patterns are accepted, so the test works for clockwise and counter-clockwise
        // triangles alike.
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
            return true;
    }
    return false;
}

// Joins the sign of each path in path order, so one string checks the number of contours, their
// kind and their order: "+-" is an outer contour followed by a hole.
std::string Signs(const SpriteMeshGenerator& g)
{
    std::string s;
    for (const SpriteMeshGenerator::path& p : g.GetPaths())
        s += p.sign;
    return s;
}

TEST(SpriteMeshGenerator, AnOpaqueSquareGivesItsFourCornersTwoTrianglesAndItsBounds)
{
    AlphaImage image(64, 64);
    image.Fill(0, 0, 64, 64, 255);
    SpriteMeshGenerator g;
    // Extrusion is 1 although the square already fills the image; the corners expected below stay
    // at 0 and 64, so growth stops at the image's edge.
    g.MakeShape(image.pixels.data(), 64, 64, 0.0f, 0, true, 1, 1.0f);
    ASSERT_EQ("+", Signs(g));
    const SpriteMeshGenerator::path p = g.GetOptimizedPath(0);
    std::vector<std::pair<float, float> > corners;
    for (const SpriteMeshGenerator::vertex& v : p.vertices)
        corners.push_back(std::make_pair(v.pos.x, v.pos.y));
    // Sorted because the vertex at which the path starts is not part of what is checked.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ((std::vector<std::pair<float, float> >{{0, 0}, {0, 64}, {64, 0}, {64, 64}}), corners);

    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(g.Decompose(&vertices, &indices, true));
    EXPECT_EQ(4u, vertices.size());
    EXPECT_EQ(6u, indices.size());
    float signedSum = 0;
    EXPECT_FLOAT_EQ(64.0f * 64.0f, CoveredArea(vertices, indices, &signedSum));
    EXPECT_GT(signedSum, 0.0f) << "triangles come out counter-clockwise";

    Rectf bounds;
    ASSERT_TRUE(g.FindBounds(bounds));
    EXPECT_EQ(Rectf(0, 0, 64, 64), bounds);
}

// Shapes traced without extrusion: which contours survive, and the area their triangles cover.
TEST(SpriteMeshGenerator, ContoursOfSmallShapes)
{
    struct Case
    {
        const char* name;
        std::function<void(AlphaImage&)> draw;
        unsigned char alphaTolerance;
        bool holes;
        float tolerance;
        const char* signs;
    };
    // The ring rows differ in one input at a time. With a tolerance of 0 the 16x16 hole shows up
    // only when hole detection is on. With -1, the automatic detail, a 24x24 hole is kept and an
    // 8x8 one is dropped. The alpha rows fix the comparison as strictly greater: 128 against 128
    // is clear, 129 is solid.
    const Case cases[] = {
        {"one pixel encloses too little", [](AlphaImage& i) { i.Fill(5, 5, 6, 6, 255); }, 0, true, 0.0f, ""},
        {"a 2x2 block is kept", [](AlphaImage& i) { i.Fill(5, 5, 7, 7, 255); }, 0, true, 0.0f, "+"},
        {"alpha at the tolerance is clear", [](AlphaImage& i) { i.Fill(4, 4, 12, 12, 128); }, 128, true, 0.0f, ""},
        {"alpha above the tolerance is solid", [](AlphaImage& i) { i.Fill(4, 4, 12, 12, 129); }, 128, true, 0.0f, "+"},
        {"a ring with its hole", [](AlphaImage& i) { i.Fill(0, 0, 32, 32, 255); i.Fill(8, 8, 24, 24, 0); }, 0, true, 0.0f, "+-"},
        {"a ring without hole detection", [](AlphaImage& i) { i.Fill(0, 0, 32, 32, 255); i.Fill(8, 8, 24, 24, 0); }, 0, false, 0.0f, "+"},
        {"a large hole survives the automatic detail",
         [](AlphaImage& i) { i.Fill(0, 0, 32, 32, 255); i.Fill(4, 4, 28, 28, 0); }, 0, true, -1.0f, "+-"},
        {"a small hole is dropped by the automatic detail",
         [](AlphaImage& i) { i.Fill(0, 0, 32, 32, 255); i.Fill(12, 12, 20, 20, 0); }, 0, true, -1.0f, "+"},
        {"two blocks give two contours", [](AlphaImage& i) { i.Fill(1, 1, 9, 9, 255); i.Fill(20, 20, 30, 30, 255); }, 0, true, 0.0f, "++"},
    };
    for (const Case& c : cases)
    {
        AlphaImage image(32, 32);
        c.draw(image);
        SpriteMeshGenerator g;
        // Extrusion is 0 here, so the contours come from the drawn pixels alone and a hole isn't
        // narrowed by growth before it is judged.
        g.MakeShape(image.pixels.data(), 32, 32, c.tolerance, c.alphaTolerance, c.holes, 0, 1.0f);
        EXPECT_EQ(std::string(c.signs), Signs(g)) << c.name;
    }
}

TEST(SpriteMeshGenerator, ARingsTrianglesCoverTheRingAndNotTheHole)
{
    AlphaImage image(32, 32);
    image.Fill(0, 0, 32, 32, 255);
    image.Fill(8, 8, 24, 24, 0);
    // The same image is traced twice. With holes the expected area is 1024 - 144 = 880, without
    // them the full 1024.
    for (bool holes : {true, false})
    {
        SpriteMeshGenerator g;
        g.MakeShape(image.pixels.data(), 32, 32, 0.0f, 0, holes, 0, 1.0f);
        dynamic_array<Vector2f> vertices;
        dynamic_array<uint16_t> indices;
        ASSERT_TRUE(g.Decompose(&vertices, &indices, true));
        // The hole's outline runs through the pixel corners inside it (a 14-pixel square) and is pushed
        // one pixel further in, its corners diagonally: 12 x 12 of the hole stays open.
        EXPECT_FLOAT_EQ(holes ? 32.0f * 32.0f - 12.0f * 12.0f : 32.0f * 32.0f, CoveredArea(vertices, indices)) << holes;
        // (16, 16) is the middle of the hole and is covered only when holes are ignored; (4, 16)
        // is in the solid band on the left and is covered in both rounds.
        EXPECT_EQ(!holes, Covers(vertices, indices, Vector2f(16, 16))) << holes;
        EXPECT_TRUE(Covers(vertices, indices, Vector2f(4, 16))) << holes;
    }
}

// The simplified hull of a disc holds every solid pixel; less detail gives fewer vertices.
TEST(SpriteMeshGenerator, ADiscsSimplifiedHullKeepsItsPixels)
{
    AlphaImage image(64, 64);
    image.Disc(32, 32, 28);
    size_t previous = 0;
    // The values must stay in ascending order, as each round's vertex count is compared with the
    // one before it.
    for (float tolerance : {0.0f, 0.5f, 0.9f})
    {
        SpriteMeshGenerator g;
        g.MakeShape(image.pixels.data(), 64, 64, tolerance, 0, true, 1, 1.0f);
        ASSERT_EQ("+", Signs(g)) << tolerance;
        dynamic_array<Vector2f> vertices;
        dynamic_array<uint16_t> indices;
        ASSERT_TRUE(g.Decompose(&vertices, &indices, true));
        // Tests the centre of each solid pixel, so simplification may push the hull outwards but
        // may not cut into the disc.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (image.pixels[(size_t)x + (size_t)y * 64].a != 0)
                {
                    ASSERT_TRUE(Covers(vertices, indices, Vector2f(x + 0.5f, y + 0.5f))) << tolerance << " " << x << "," << y;
                }
        EXPECT_GT(vertices.size(), 4u) << tolerance;
        EXPECT_LE(CoveredArea(vertices, indices), 64.0f * 64.0f) << tolerance;
        // Zero marks the first round, which has nothing to compare with.
        if (previous != 0)
        {
            EXPECT_LT(vertices.size(), previous) << tolerance;
        }
        previous = vertices.size();
    }
}

TEST(SpriteMeshGenerator, ExtrusionGrowsTheShapeByTheCityBlockDistance)
{
    // A pixel at the centre, extruded by 3: a diamond over pixels 7 to 13, its outline pushed out by less
    // than a pixel at the tips.
    AlphaImage image(21, 21);
    image.Fill(10, 10, 11, 11, 255);
    SpriteMeshGenerator g;
    g.MakeShape(image.pixels.data(), 21, 21, 0.0f, 0, true, 3, 1.0f);
    ASSERT_EQ("+", Signs(g));
    Rectf bounds;
    ASSERT_TRUE(g.FindBounds(bounds));
    // Pixel 10 grown by 3 reaches from pixel 7 to pixel 13, whose outer edges are x = 7 and x =
    // 14. The limits allow the outline to pass each edge by more than nothing and less than one
    // pixel.
    EXPECT_GT(bounds.x, 6.0f);
    EXPECT_LT(bounds.x, 7.0f);
    EXPECT_GT(bounds.x + bounds.width, 14.0f);
    EXPECT_LT(bounds.x + bounds.width, 15.0f);
    // Everything clear and within reach of the extrusion: the whole rectangle becomes solid.
    AlphaImage clear(4, 4);
    // No pixel is solid to begin with, yet one contour is expected, so the image's border counts
    // as a source for the extrusion.
    SpriteMeshGenerator all;
    all.MakeShape(clear.pixels.data(), 4, 4, 0.0f, 0, true, 8, 1.0f);
    EXPECT_EQ("+", Signs(all));
}

TEST(SpriteMeshGenerator, RectanglePixelBounds)
{
    struct Case
    {
        Rectf rect;
        bool invalid;
        int x0, y0, x1, y1;
    };
    // Accepted rectangles are widened to whole pixels: for (0.5, 1.25, 10, 10) the lower edges
    // round down to 0 and 1, and the upper edges 10.5 and 11.25 round up to 11 and 12. The bounds
    // in the refused rows are not compared.
    const Case cases[] = {
        {Rectf(0, 0, 64, 64), false, 0, 0, 64, 64},
        {Rectf(0.5f, 1.25f, 10, 10), false, 0, 1, 11, 12},
        {Rectf(0, 0, 65, 64), false, 0, 0, 64, 64},   // one pixel of overhang, clamped
        {Rectf(0, 0, 66, 64), true, 0, 0, 64, 64},    // two are refused
        {Rectf(-1, 0, 10, 10), true, 0, 0, 64, 64},   // before the first column
        {Rectf(0, -0.5f, 10, 10), true, 0, 0, 64, 64},
        {Rectf(0, 0, std::nanf(""), 10), true, 0, 0, 64, 64},
        {Rectf(3e9f, 0, 10, 10), true, 0, 0, 64, 64},
    };
    for (const Case& c : cases)
    {
        // -7 is no valid bound here, so an output that was left unwritten fails the comparison.
        int x0 = -7, y0 = -7, x1 = -7, y1 = -7;
        // The function returns true for a refused rectangle, not for success.
        EXPECT_EQ(c.invalid, GetSpriteMeshRectPixelBounds(64, 64, c.rect, x0, y0, x1, y1)) << c.rect.x << "," << c.rect.width;
        if (!c.invalid)
        {
            EXPECT_EQ((std::vector<int>{c.x0, c.y0, c.x1, c.y1}), (std::vector<int>{x0, y0, x1, y1})) << c.rect.x;
        }
    }
}

TEST(Tessellator, OverlappingContoursAreMergedUnderTheNonZeroRule)
{
    Tessellator tess;
    // Two 10x10 squares, both counter-clockwise, share a 5x5 corner. Merged they cover 100 + 100 -
    // 25 = 175; triangles made for each square separately would add up to 200.
    const Vector2f a[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Vector2f b[4] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    tess.AddContour(a, 4);
    tess.AddContour(b, 4);
    ASSERT_TRUE(tess.Tessellate());
    dynamic_array<Vector2f> v;
    for (const Vector2f& p : tess.GetVertices())
        v.push_back(p);
    dynamic_array<uint16_t> idx;
    for (int i : tess.GetTriangles())
        idx.push_back((uint16_t)i);
    EXPECT_FLOAT_EQ(175.0f, CoveredArea(v, idx));
    // Nothing was added: nothing comes out.
    ASSERT_TRUE(tess.Tessellate());
    // The first call used up both contours, so a second one without new contours succeeds with an
    // empty result.
    EXPECT_TRUE(tess.GetTriangles().empty());
}

// Copies the image's bytes as they are, without converting or checking sizes. The texture has to
// have the image's dimensions and the same four-byte pixel layout, or the copy would misplace rows
// or run past its memory.
void Write(Texture2D& texture, const AlphaImage& image)
{
    std::memcpy(texture.GetWritableImageData(0), image.pixels.data(), image.pixels.size() * sizeof(ColorRGBA32));
}

TEST_F(SpriteTest, TracingATextureGivesOutlinesAroundThePivotAndAMeshInUnits)
{
    Texture2D& texture = NewTexture(128, 64);
    AlphaImage image(128, 64);
    image.Fill(64, 0, 128, 64, 255); // the right half is opaque
    Write(texture, image);
    // The rectangle of the right half, its pivot at the lower-left corner.
    const Rectf rect(64, 0, 64, 64);
    // The outline is measured from the pivot. With the pivot at the rectangle's lower-left corner
    // its x runs from 0 to 64, although the rectangle starts at x = 64 in the texture.
    const Vector2f offset = Sprite::PivotToOffset(rect, Vector2f(0, 0));
    SpriteOutlineList outline;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    Rectf bounds;
    Vector4f uv;
    GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, rect, offset, 1.0f, 0, true, 0, &outline, &vertices, &indices, &bounds, &uv);
    ASSERT_EQ(1u, outline.size());
    ASSERT_EQ(4u, outline[0].size());
    // Start values far outside the texture, so the first point replaces both.
    float minX = 1e9f, maxX = -1e9f;
    for (const Vector2f& p : outline[0])
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_EQ(0.0f, minX);
    EXPECT_EQ(64.0f, maxX);
    // Bounds are relative to the rectangle, not to the texture, hence x = 0 and not 64.
    EXPECT_EQ(Rectf(0, 0, 64, 64), bounds);
    // The values pair a scale with an offset for x and then y: a vertex at 0.64 units lands on
    // 0.64 * 100 + 64 = 128, the right edge of the texture in pixels.
    EXPECT_EQ(Vector4f(100, 64, 100, 0), uv);
    ASSERT_EQ(6u, indices.size());
    ASSERT_EQ(4u, vertices.size());
    dynamic_array<Vector2f> flat;
    for (const SpriteVertex& v : vertices)
        flat.push_back(Vector2f(v.position[0], v.position[1]));
    float signedSum = 0;
    EXPECT_NEAR(0.64f * 0.64f, CoveredArea(flat, indices, &signedSum), 1e-5f);
    // The winding is the reverse of what Decompose gives in the opaque square test above, so the
    // triangles are turned on the way to the sprite mesh.
    EXPECT_LT(signedSum, 0.0f) << "clockwise, as the quad mesh";
}

TEST_F(SpriteTest, TracingFailuresLeaveTheOutputsAlone)
{
    Texture2D& texture = NewTexture(64, 64);
    const Rectf rect(0, 0, 64, 64);
    SpriteOutlineList outline(3);
    dynamic_array<SpriteVertex> vertices;
    // Recognisable contents for the outputs: one vertex, three indices, three empty outlines and
    // odd bounds. The cases below share them, so each one starts from what the case before it
    // left.
    vertices.push_back(SpriteVertex{{1, 2, 3}, {0, 0}});
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 0, 0})
        indices.push_back(i);
    Rectf bounds(1, 2, 3, 4);
    {
        LogCapture log;
        GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, Rectf(-1, 0, 10, 10), Vector2f(0, 0), 1.0f, 0, true, 0, &outline,
                              &vertices, &indices, &bounds, nullptr);
        EXPECT_EQ(3u, outline.size());
        EXPECT_EQ(Rectf(1, 2, 3, 4), bounds);
        EXPECT_EQ(0u, log.Count("Sprite outline generation failed"));
    }
    // Fully transparent: no outline, the old mesh, bounds of the whole rectangle.
    std::memset(texture.GetWritableImageData(0), 0, texture.GetImageSize());
    GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, rect, Vector2f(0, 0), 1.0f, 0, true, 0, &outline, &vertices, &indices,
                          &bounds, nullptr);
    // Unlike the refused rectangle, this case does write: it empties the outline and sets the
    // bounds, and leaves just the mesh alone.
    EXPECT_TRUE(outline.empty());
    EXPECT_EQ(1u, vertices.size());
    EXPECT_EQ(3u, indices.size());
    EXPECT_EQ(Rectf(0, 0, 64, 64), bounds);

    // The second argument gives up the readable copy of the pixels, so this case has to come last
    // for the texture.
    texture.Apply(false, true);
    LogCapture log;
    // The transparent case changed the bounds and the outline; both get new marker values so that
    // the next call can be seen to leave them alone.
    bounds = Rectf(1, 2, 3, 4);
    outline.resize(2);
    GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, rect, Vector2f(0, 0), 1.0f, 0, true, 0, &outline, &vertices, &indices,
                          &bounds, nullptr);
    EXPECT_EQ(1u, log.Count("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                            "texture readable?"));
    EXPECT_EQ(2u, outline.size());
    EXPECT_EQ(Rectf(1, 2, 3, 4), bounds);
}

TEST_F(SpriteTest, AMeshOfMoreVerticesThanSixteenBitIndicesNameKeepsThePreviousOne)
{
    // 2x2 blocks on an 8-pixel grid stay 16384 separate shapes after the one-pixel extrusion: more
    // than 65535 vertices.
    Texture2D& texture = NewTexture(1024, 1024);
    // 1024 / 8 = 128 blocks a side gives 128 * 128 = 16384 shapes. Each block covers pixels 3 and
    // 4 of its cell, or 2 to 5 once extruded, which leaves four clear pixels before the next. With
    // at least four vertices each that makes 65536, one more than 65535.
    AlphaImage image(1024, 1024);
    for (int y = 0; y < 1024; y += 8)
        for (int x = 0; x < 1024; x += 8)
            image.Fill(x + 3, y + 3, x + 5, y + 5, 255);
    Write(texture, image);
    SpriteOutlineList outline;
    dynamic_array<SpriteVertex> vertices;
    vertices.push_back(SpriteVertex{{1, 2, 3}, {0, 0}});
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 0, 0})
        indices.push_back(i);
    GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, Rectf(0, 0, 1024, 1024), Vector2f(0, 0), 1.0f, 0, true, 0, &outline,
                          &vertices, &indices, nullptr, nullptr);
    // The outline is still delivered in full; only the mesh is held back, which the marker vertex
    // and the three old indices show.
    EXPECT_EQ(16384u, outline.size());
    ASSERT_EQ(1u, vertices.size());
    EXPECT_EQ(3.0f, vertices[0].position[2]);
    EXPECT_EQ(3u, indices.size());
}

TEST_F(SpriteTest, ExtrudeIsTakenAsOneToThirtyTwo)
{
    Texture2D& texture = NewTexture(100, 100);
    AlphaImage image(100, 100);
    // Placed so that growth by 32 fits: pixels 50 and 51 become 18 to 83 in a texture 100 wide.
    // The edge of the texture therefore doesn't hide the limit being tested.
    image.Fill(50, 50, 52, 52, 255);
    Write(texture, image);
    // Passes null for each output but the bounds, which are enough to measure how far the shape
    // grew.
    auto boundsFor = [&](unsigned extrude) {
        Rectf bounds;
        GenerateSpriteOutline(PPtr<Texture2D>(&texture), 100.0f, Rectf(0, 0, 100, 100), Vector2f(0, 0), 1.0f, 0, true, extrude, nullptr,
                              nullptr, nullptr, &bounds, nullptr);
        return bounds;
    };
    EXPECT_EQ(boundsFor(1), boundsFor(0));
    EXPECT_EQ(boundsFor(32), boundsFor(40));
    // Shows that growth still continues up to 32, so the equal results for 32 and 40 come from the
    // limit on the value.
    EXPECT_LT(boundsFor(31).width, boundsFor(32).width);
}

TEST_F(SpriteTest, ATightSpriteIsDrawnWithItsTracedMesh)
{
    Texture2D& texture = NewTexture(64, 64);
    AlphaImage image(64, 64);
    image.Disc(32, 32, 16);
    Write(texture, image);
    // The disc spans pixels 16 to 48, or 0.16 units around the centre pivot at 100 pixels a unit.
    // The 0.2 used below leaves four pixels for extrusion and the outline.
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, kSpriteMeshTypeTight);
    const SpriteRenderData& rd = sprite.GetRenderDataForPlayMode();
    const SharedSpriteRenderData& mesh = *rd.GetSharedData();
    EXPECT_GT(mesh.vertices.size(), 4u);
    EXPECT_EQ(0u, mesh.indices.size() % 3);
    EXPECT_EQ(1u, rd.GetMeshType());
    // The texture rectangle is the traced bounds: the disc with its extrusion and outline pixel.
    EXPECT_GT(rd.textureRect.x, 10.0f);
    EXPECT_LT(rd.textureRect.width, 44.0f);
    // The two are equal because the sprite's rectangle starts at 0 in the texture.
    EXPECT_EQ(rd.textureRect.x, rd.textureRectOffset.x);
    // The UV formula turns units back into pixels and divides by the texture's width: 0.16 units
    // is 16 pixels, and 0.5 + 16 / 64 = 0.75.
    for (const SpriteVertex& v : mesh.vertices)
    {
        EXPECT_LE(std::fabs(v.position[0]), 0.2f);
        EXPECT_LE(std::fabs(v.position[1]), 0.2f);
        // UVs follow the vertices: the centre of the disc is the centre of the texture.
        EXPECT_NEAR(0.5f + v.position[0] * 100.0f / 64.0f, v.uv[0], 1e-5f);
    }
    std::vector<dynamic_array<Vector2f> > outline;
    sprite.GenerateOutline(1.0f, 0, true, outline, -1);
    ASSERT_EQ(1u, outline.size());
    for (const Vector2f& p : outline[0])
        EXPECT_LE(Magnitude(p), 0.2f);

    // A texture whose every pixel is clear yields no outline: the sprite is drawn as its quad.
    Texture2D& clear = NewTexture(64, 64);
    std::memset(clear.GetWritableImageData(0), 0, clear.GetImageSize());
    Sprite& whole = NewSprite(&clear, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, kSpriteMeshTypeTight);
    EXPECT_EQ(4u, whole.GetRenderDataForPlayMode().GetSharedData()->vertices.size());
    EXPECT_EQ(Rectf(0, 0, 64, 64), whole.GetRenderDataForPlayMode().textureRect);
}

TEST_F(SpriteTest, APolygonTakesTheSpritesOutlineInUnitsMovedByTheOffset)
{
    // A 64x64 rectangle with a 32x32 hole: the square at +-0.32 around the centre pivot and the hole.
    Texture2D& texture = NewTexture(64, 64);
    AlphaImage image(64, 64);
    image.Fill(0, 0, 64, 64, 255);
    image.Fill(16, 16, 48, 48, 0);
    Write(texture, image);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    // A new polygon is used in each round, so paths from the round with holes can't be counted in
    // the one without.
    for (bool holes : {true, false})
    {
        Polygon2D polygon;
        polygon.GenerateFrom(&sprite, Vector2f(1, 2), 1.0f, 0, holes);
        ASSERT_EQ(holes ? 2 : 1, polygon.GetPathCount()) << holes;
        // Path 0 is the outer square and path 1 the hole. Half of 64 pixels at 100 a unit is 0.32,
        // measured from the offset (1, 2).
        const Polygon2D::Path& outer = polygon.GetPath(0);
        ASSERT_EQ(4u, outer.size());
        for (const Vector2f& p : outer)
        {
            EXPECT_FLOAT_EQ(0.32f, std::fabs(p.x - 1.0f)) << holes;
            EXPECT_FLOAT_EQ(0.32f, std::fabs(p.y - 2.0f)) << holes;
        }
        if (holes)
        {
            for (const Vector2f& p : polygon.GetPath(1))
            {
                // Half the hole is 16 pixels, or 0.16 units. The comparison is strict because a
                // hole's outline runs inside the clear area, not along its edge.
                EXPECT_LT(std::fabs(p.x - 1.0f), 0.16f);
                EXPECT_LT(std::fabs(p.y - 2.0f), 0.16f);
            }
        }
    }
    // Unreadable pixels: the message, and no paths at all (not the default square).
    texture.Apply(false, true);
    LogCapture log;
    Polygon2D polygon;
    // The sprite was built while the texture was readable, yet this fails: the polygon is traced
    // from the pixels at the time of the call.
    polygon.GenerateFrom(&sprite, Vector2f(0, 0), 1.0f, 0, true);
    EXPECT_EQ(0, polygon.GetPathCount());
    EXPECT_EQ(1u, log.Count("Sprite outline generation failed - could not read texture pixel data."));
}

TEST(SpriteMeshOutline, BoundaryLoopsOfMeshes)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        size_t points;
    };
    // Triangles 0, 1, 2 and 2, 1, 3 share the edge from 1 to 2, which belongs to two triangles and
    // so isn't part of the boundary. In the next two rows the extra indices, one of them 9 with
    // only four vertices present, must add nothing to the four points.
    const Case cases[] = {
        {"a quad", {0, 1, 2, 2, 1, 3}, 4},
        {"a quad and a triangle naming a missing vertex", {0, 1, 2, 2, 1, 3, 0, 1, 9}, 4},
        {"a quad and a partial triangle", {0, 1, 2, 2, 1, 3, 0, 1}, 4},
        {"one triangle", {0, 1, 2}, 3},
        {"nothing", {}, 0},
    };
    dynamic_array<SpriteVertex> vertices;
    // The new elements hold no defined values until the loop below has filled all four.
    vertices.resize_uninitialized(4);
    const float corners[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
        vertices[i] = SpriteVertex{{corners[i][0], corners[i][1], 0}, {0, 0}};
    for (const Case& c : cases)
    {
        dynamic_array<uint16_t> indices;
        for (uint16_t i : c.indices)
            indices.push_back(i);
        dynamic_array<Vector2f> outline;
        GenerateOutlineFromMeshData(indices, vertices, outline);
        ASSERT_EQ(c.points, outline.size()) << c.name;
        // One loop: consecutive points are joined by edges of the mesh's boundary, never by its diagonal.
        for (size_t i = 0; i < outline.size(); ++i)
        {
            // The modulo joins the last point to the first, so the closing edge is checked too.
            const Vector2f d = outline[(i + 1) % outline.size()] - outline[i];
            // The sides of the unit square have length 1 and its diagonal about 1.41, so a length
            // of 1 rules the diagonal out. The single triangle is exempt because there the
            // diagonal is a true boundary edge.
            if (c.points == 4)
            {
                EXPECT_FLOAT_EQ(1.0f, Magnitude(d)) << c.name << " " << i;
            }
        }
    }
}

} // namespace SpriteOutlineTests
