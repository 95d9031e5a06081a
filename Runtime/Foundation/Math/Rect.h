/*
 * Holds a rectangle as a corner and a size, with the far edges computed on demand, for float and
 * int coordinates. Both containment tests and IsEmpty follow the same half-open rule, so a
 * rectangle with a zero or negative size contains no point.
 */
#pragma once
// 2D rectangle by corner and size.

template<typename T>
class RectT
{
public:
    T x, y, width, height;

    RectT() : x(0), y(0), width(0), height(0) {}
    RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    T GetWidth() const { return width; }
    T GetHeight() const { return height; }
    void Set(T inX, T inY, T inWidth, T inHeight) { x = inX; y = inY; width = inWidth; height = inHeight; }

    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // Half-open: the right and top edges are outside.
    template<typename P>
    bool Contains(const P& p) const
    {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    // Intersects in place; an empty result keeps a zero size.
    void Clamp(const RectT& other)
    {
        // The far edges must be taken before x and y are overwritten. Clamping (0, 0, 10, 10) to
        // (8, 8, 5, 5) gives right = 10, x = 8 and width 2.
        T right = x + width < other.x + other.width ? x + width : other.x + other.width;
        T top = y + height < other.y + other.height ? y + height : other.y + other.height;
        x = x > other.x ? x : other.x;
        y = y > other.y ? y : other.y;
        T w = right - x;
        T h = top - y;
        // Without overlap the difference is negative and becomes zero, while x and y stay at the
        // larger corner.
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
    }

    bool operator==(const RectT& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectT& r) const { return x != r.x || y != r.y || width != r.width || height != r.height; }
};

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;
