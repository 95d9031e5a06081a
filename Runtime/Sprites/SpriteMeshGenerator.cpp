/*
 * Turns the alpha channel of a texture rectangle into outline paths and a triangle mesh. MakeShape
 * marks the corners of solid pixels in a bit mask, and contour takes one boundary at a time out of
 * a working copy, while the reference copy tells outer boundaries from holes. Each path is fitted
 * with straight edges, pushed off the solid and boxed, then simplified and rounded.
 * GenerateSpriteOutline drives this from a texture and moves the results around the pivot;
 * GenerateOutlineFromMeshData goes the other way, from a mesh to its boundary.
 */
#include "Runtime/Sprites/SpriteMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/Sprites/Tessellation/Tessellator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The eight neighbours in counter-clockwise order (y up), starting west.
const int kDirX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int DirectionCode(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kDirX[i] == dx && kDirY[i] == dy)
            return i;
    return -1;
}

// Equal when the two floats are at most maxUlps representable values apart; floats of opposite signs
// are equal only when both are zero.
bool CompareFloatRobust(float a, float b, int maxUlps)
{
    if (std::signbit(a) != std::signbit(b))
        return a == b;
    // Float bits are sign and magnitude. Mapping negative patterns to minus their magnitude makes
    // the integers order as the floats do, so their difference counts representable steps.
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = (int32_t)(0x80000000u - (uint32_t)ia);
    if (ib < 0)
        ib = (int32_t)(0x80000000u - (uint32_t)ib);
    const int64_t d = (int64_t)ia - (int64_t)ib;
    return (d < 0 ? -d : d) <= maxUlps;
}

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float det(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return (b.x - a.x) * (c.y - a.y) - (a.x - c.x) * (a.y - b.y);
}

float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& c)
{
    const Vector2f ac = c - a;
    const float len2 = Dot(ac, ac);
    if (len2 <= 0.0f)
        return Magnitude(p - a);
    const float t = Dot(p - a, ac) / len2;
    if (t <= 0.0f)
        return Magnitude(p - a);
    if (t >= 1.0f)
        return Magnitude(p - c);
    return Magnitude(p - (a + ac * t));
}

// Drops points lying on the segment between their neighbours.
void ReduceCollinear(std::vector<SpriteMeshGenerator::vertex>& v)
{
    const float kEpsilon = 1e-4f;
    size_t i = 1;
    // After an erase i stays, so the point that moved into its place is tested against the same
    // predecessor. The two ends, whose neighbours wrap around, are tested after the loop.
    while (v.size() >= 3 && i + 1 < v.size())
    {
        if (DistanceToSegment(v[i].pos, v[i - 1].pos, v[i + 1].pos) <= kEpsilon)
            v.erase(v.begin() + (ptrdiff_t)i);
        else
            ++i;
    }
    if (v.size() >= 3 && DistanceToSegment(v[0].pos, v.back().pos, v[1].pos) <= kEpsilon)
        v.erase(v.begin());
    if (v.size() >= 3 && DistanceToSegment(v.back().pos, v[v.size() - 2].pos, v[0].pos) <= kEpsilon)
        v.pop_back();
}
} // namespace

// ---- mask

SpriteMeshGenerator::mask::mask(const ColorRGBA32* pixels, int w, int h, unsigned char alphaTolerance, unsigned extrude)
    : width(0), height(0)
{
    if (w <= 0 || h <= 0 || pixels == nullptr)
        return;
    // The mask holds pixel corners, not pixels, hence one more per axis. On bad input both sizes
    // stay 0, which MakeShape takes as nothing to trace.
    width = w + 1;
    height = h + 1;
    bits.assign(((size_t)width * (size_t)height + 31) / 32, 0u);

    std::vector<uint8_t> solid((size_t)w * (size_t)h);
    for (size_t i = 0; i < solid.size(); ++i)
        solid[i] = pixels[i].a > alphaTolerance ? 1 : 0;

    if (extrude != 0)
    {
        // City-block distance to the nearest solid pixel, in a forward and a backward pass.
        std::vector<int> d((size_t)w * (size_t)h);
        const int far = w + h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = (size_t)x + (size_t)y * (size_t)w;
                int v = solid[i] ? 0 : far;
                if (x > 0)
                    v = std::min(v, d[i - 1] + 1);
                if (y > 0)
                    v = std::min(v, d[i - (size_t)w] + 1);
                d[i] = v;
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x)
            {
                const size_t i = (size_t)x + (size_t)y * (size_t)w;
                int v = d[i];
                if (y < h - 1)
                    v = std::min(v, d[i + (size_t)w] + 1);
                if (x < w - 1)
                    v = std::min(v, d[i + 1] + 1);
                d[i] = v;
            }
        // Extrude 1 turns a lone solid pixel into a plus of five: its side neighbours are at
        // distance 1, the diagonal ones at 2.
        for (size_t i = 0; i < solid.size(); ++i)
            if ((unsigned)d[i] <= extrude)
                solid[i] = 1;
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!solid[(size_t)x + (size_t)y * (size_t)w])
                continue;
            for (int c = 0; c < 4; ++c)
            {
                // The low bit of c steps in x and the high bit in y, so a pixel sets its four
                // corners. Adjacent pixels share corners, which joins them into one region.
                const size_t i = (size_t)(x + (c & 1)) + (size_t)(y + (c >> 1)) * (size_t)width;
                bits[i >> 5] |= 1u << (i & 31);
            }
        }
}

// Finds the first set bit at or after from, in row order starting at y = 0, a word at a time.
// found is written only on success.
bool SpriteMeshGenerator::mask::first(size_t from, size_t& found) const
{
    const size_t total = (size_t)width * (size_t)height;
    for (size_t word = from >> 5; word < bits.size(); ++word)
    {
        uint32_t w = bits[word];
        if (word == (from >> 5))
            w &= ~0u << (from & 31);
        if (w == 0)
            continue;
        const size_t i = word * 32 + (size_t)__builtin_ctz(w);
        if (i >= total)
            return false;
        found = i;
        return true;
    }
    return false;
}

// ---- contours

bool SpriteMeshGenerator::contour(std::vector<vertex>& out, char& sign, float& area)
{
    // Traces the boundary that starts at the first bit still set and then takes it out of the
    // working mask, so repeated calls hand out one contour each. sign is '-' when the start was
    // not solid in the reference mask: only the inversion of an enclosing contour set it, so it
    // belongs to a hole.
    out.clear();
    size_t start;
    if (!workingMask.first(searchFrom, start))
        return false;
    // Nothing before the start is ever set again: every toggle of a contour lies at or after its start.
    searchFrom = start;
    const int sx = (int)(start % (size_t)workingMask.width);
    const int sy = (int)(start / (size_t)workingMask.width);
    sign = referenceMask.tst(sx, sy) ? '+' : '-';
    area = 0.0f;

    int px = sx - 1, py = sy;
    int cx = sx, cy = sy;
    // A closed trace visits each corner a bounded number of times; the cap only guards the loop.
    const size_t cap = (size_t)workingMask.width * (size_t)workingMask.height * 8 + 16;
    for (size_t step = 0; step < cap; ++step)
    {
        out.push_back(vertex(Vector2f((float)cx, (float)cy)));
        if (px == cx && py == cy)
            break;
        const int back = DirectionCode(px - cx, py - cy);
        if (back < 0)
            break;
        int nx = 0, ny = 0;
        bool found = false;
        // Looks around the corner counter-clockwise, beginning just after the one it came from. k
        // = 8 is that corner itself, so a one-wide spur is walked back along. The tested
        // coordinates can lie one step outside the mask, so tst must accept them.
        for (int k = 1; k <= 8 && !found; ++k)
        {
            const int d = (back + k) & 7;
            if (workingMask.tst(cx + kDirX[d], cy + kDirY[d]))
            {
                nx = cx + kDirX[d];
                ny = cy + kDirY[d];
                found = true;
            }
        }
        if (!found)
            break;
        // Shoelace sum, positive for a counter-clockwise trace. The four corners of one pixel give
        // 1, so areas are in pixels.
        area += ((float)cx * (float)ny - (float)cy * (float)nx) * 0.5f;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
        if (nx == sx && ny == sy)
            break;
    }
    invmask(out);
    return true;
}

// Inverts the working mask inside the contour and clears the contour itself. Solid corners become
// 0 and those within holes become 1, so later searches find the holes as boundaries of their own.
// Each run of points on one row toggles the bits between column x0 and the run; what lies outside
// is toggled an even number of times.
void SpriteMeshGenerator::invmask(const std::vector<vertex>& v)
{
    if (v.empty())
        return;
    const int x0 = (int)v[0].pos.x;
    int prevY = (int)v.back().pos.y;
    const size_t n = v.size();
    size_t i = 0;
    while (i < n)
    {
        const int y = (int)v[i].pos.y;
        size_t j = i + 1;
        while (j < n && (int)v[j].pos.y == y)
            ++j;
        int rx = (int)v[i].pos.x;
        for (size_t k = i + 1; k < j; ++k)
        {
            const int x = (int)v[k].pos.x;
            if ((x > rx && prevY < y) || (x < rx && prevY > y))
                rx = x;
        }
        const int lo = std::min(rx, x0), hi = std::max(rx, x0);
        for (int x = lo; x < hi; ++x)
            workingMask.inv(x, y);
        // The trace enters and leaves this row on the same side, at a peak or a dip, so the second
        // toggle undoes the first. For a block of 2 x 2 pixels, with 3 x 3 corners, only row 1
        // stays toggled, which clears the middle corner; the loop at the end clears the eight
        // around it.
        if (j < n && prevY != y && (int)v[j].pos.y == prevY)
            for (int x = lo; x < hi; ++x)
                workingMask.inv(x, y);
        prevY = y;
        i = j;
    }
    for (size_t k = 0; k < n; ++k)
        workingMask.clr((int)v[k].pos.x, (int)v[k].pos.y);
}

// ---- fitting

void SpriteMeshGenerator::path::opt(float distance)
{
    // Replaces the stair-stepped trace by few straight edges, then moves the vertices along their
    // normals by distance. Breaks are set where the steps stop looking like one line, and each
    // piece between breaks is split further at its farthest point.
    const int n = (int)vertices.size();
    if (n < 3)
        return;

    std::vector<int> breaks;
    breaks.push_back(0);
    int base = -1;
    unsigned seen = 0;
    for (int i = 0; i < n; ++i)
    {
        const Vector2f& a = vertices[i].pos;
        const Vector2f& b = vertices[(i + 1) % n].pos;
        const int code = DirectionCode((int)(a.x - b.x), (int)(a.y - b.y));
        if (code < 0)
            continue;
        seen |= 1u << code;
        if (base < 0)
        {
            base = code;
            continue;
        }
        // A straight line on a grid uses at most two step directions, neighbours on the compass
        // such as east and north-east. A third direction or a wider turn ends the run.
        const bool near = code == base || code == ((base + 1) & 7) || code == ((base + 7) & 7);
        if (!near || __builtin_popcount(seen) > 2)
        {
            seen = 0;
            base = -1;
            if (i != breaks.back())
                breaks.push_back(i);
        }
    }

    std::vector<int> kept;
    std::vector<std::pair<int, int> > stack;
    for (size_t k = 0; k < breaks.size(); ++k)
    {
        stack.push_back(std::make_pair(breaks[k], breaks[(k + 1) % breaks.size()]));
        while (!stack.empty())
        {
            const int a = stack.back().first, b = stack.back().second;
            stack.pop_back();
            // A finished piece adds only its end, since its start is the end of the piece before.
            // Point 0 therefore comes last in kept.
            if (a == b || b == (a + 1) % n)
            {
                kept.push_back(b);
                continue;
            }
            const Vector2f& pa = vertices[a].pos;
            const Vector2f& pb = vertices[b].pos;
            // The line through both ends, not normalised. Dividing by the larger of |A| and |B|
            // would give the deviation along one axis, so the test below accepts up to half a
            // pixel. From (0, 0) to (4, 2) the point (1, 1) gives 2 against a limit of 2 and the
            // edge stays; (2, 2) gives 4 and splits it.
            const float A = pa.y - pb.y, B = pb.x - pa.x, C = -(pa.y * B) - pa.x * A;
            float best = -1.0f;
            int split = a;
            for (int i = a;; i = (i + 1) % n)
            {
                const Vector2f& p = vertices[i].pos;
                const float d = std::fabs(A * p.x + B * p.y + C);
                if (d > best)
                {
                    best = d;
                    split = i;
                }
                if (i == b)
                    break;
            }
            if (best <= std::max(std::fabs(A), std::fabs(B)) * 0.5f || split == a || split == b)
            {
                kept.push_back(b);
                continue;
            }
            // The first half is fitted first: pushed last.
            stack.push_back(std::make_pair(split, b));
            stack.push_back(std::make_pair(a, split));
        }
    }

    std::vector<vertex> out;
    out.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        out.push_back(vertices[kept[k]]);
    vertices.swap(out);

    // All normals come first, because dec reads neighbour positions that the next loop changes.
    for (int i = 0; i < (int)vertices.size(); ++i)
        dec(i);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].pos = vertices[i].pos + vertices[i].normal * distance;
}

// Bounds of the fitted path, cut to the pixel rectangle because the outward move can leave it.
// clip and FindBounds read them later, so a simplified outer path is held to the box of its fitted
// form.
void SpriteMeshGenerator::path::bbox()
{
    if (vertices.empty())
    {
        minX = minY = maxX = maxY = 0.0f;
        return;
    }
    float x0 = vertices[0].pos.x, x1 = x0, y0 = vertices[0].pos.y, y1 = y0;
    for (size_t i = 1; i < vertices.size(); ++i)
    {
        x0 = std::min(x0, vertices[i].pos.x);
        x1 = std::max(x1, vertices[i].pos.x);
        y0 = std::min(y0, vertices[i].pos.y);
        y1 = std::max(y1, vertices[i].pos.y);
    }
    const float w = (float)width, h = (float)height;
    minX = std::min(std::max(x0, 0.0f), w);
    maxX = std::min(std::max(x1, 0.0f), w);
    minY = std::min(std::max(y0, 0.0f), h);
    maxY = std::min(std::max(y1, 0.0f), h);
}

// Sets the normal to the normalised sum of the two edge normals. An edge (dx, dy) has the normal
// (dy, -dx), its right side, which faces away from the solid on counter-clockwise outer paths and
// clockwise holes alike. The edge (0, 0) to (4, 0) gives (0, -1).
void SpriteMeshGenerator::path::dec(int i)
{
    const Vector2f& prev = at(i - 1).pos;
    const Vector2f& cur = at(i).pos;
    const Vector2f& next = at(i + 1).pos;
    const Vector2f na = NormalizeSafe(Vector2f(cur.y - prev.y, prev.x - cur.x));
    const Vector2f nb = NormalizeSafe(Vector2f(next.y - cur.y, cur.x - next.x));
    at(i).normal = NormalizeSafe(na + nb);
}

// ---- simplification

void SpriteMeshGenerator::path::inf(int i)
{
    // Records on which side of its neighbours' chord the vertex lies: -1 where the solid juts out,
    // 1 where it has a notch. The corner (0, 0) between (0, 4) and (4, 0) gives -16, so -1.
    const Vector2f& p = at(i - 1).pos;
    const Vector2f& c = at(i).pos;
    const Vector2f& n = at(i + 1).pos;
    const float A = p.y - n.y, B = n.x - p.x, C = -(p.y * B) - p.x * A;
    const float value = A * c.x + B * c.y + C;
    bool positive = value > 0.0f;
    if (value == 0.0f)
        positive = A != 0.0f ? A < 0.0f : B < 0.0f;
    at(i).convexity = positive ? 1 : -1;
}

// Cost of removing a notch vertex: twice the area of the triangle the new edge fills in. A cost of
// -1 marks a vertex that select must pass over.
void SpriteMeshGenerator::path::cve_cost(int i)
{
    vertex& v = at(i);
    v.offset = 0.0f;
    if (vertices.size() < 3)
    {
        v.cost = -1.0f;
        return;
    }
    const Vector2f& p = at(i - 1).pos;
    const Vector2f& n = at(i + 1).pos;
    const float x = Cross(n - p, v.pos - p);
    v.cost = (x > 0.0f || CompareFloatRobust(x, 0.0f, 10)) ? x : -1.0f;
}

// Cost of removing a corner that juts out. Its neighbours slide along their normals by the same
// length t until the edge between them passes through C, so the corner stays covered; the cost is
// twice the area this adds. Early returns leave -1, not removable.
void SpriteMeshGenerator::path::cvx_cost(int i)
{
    vertex& cv = at(i);
    cv.cost = -1.0f;
    cv.offset = 0.0f;
    if (vertices.size() < 5)
        return;
    const vertex& pv = at(i - 1);
    const vertex& nv = at(i + 1);
    const Vector2f P = pv.pos, N = nv.pos, C = cv.pos, nP = pv.normal, nN = nv.normal;
    const float g = Dot(nP, nN);
    if (g < 0.0f || CompareFloatRobust(g, 0.0f, 10) || CompareFloatRobust(g, 1.0f, 10))
        return;
    // The moved neighbours and C lie on one line when v * t * t - w * t + u = 0. With v near 0
    // that is linear and t = u / w; otherwise the smaller positive root is taken, which moves the
    // neighbours least.
    const float u = (C.y - P.y) * (P.x - N.x) + (P.x - C.x) * (P.y - N.y);
    const float v = nN.x * nP.y - nN.y * nP.x;
    const float w = (nN.x - nP.x) * (C.y - P.y) + (nN.y - nP.y) * (P.x - C.x) + (P.x - N.x) * nP.y - (P.y - N.y) * nP.x;
    float r0, r1;
    if (std::fabs(v) < 1e-5f)
    {
        if (!(std::fabs(w) > 1e-5f))
            return;
        r0 = u / w;
        r1 = -1.0f;
    }
    else
    {
        const float d = w * w - 4.0f * v * u;
        if (!(d >= 0.0f))
            return;
        const float s = std::sqrt(d);
        r0 = (w + s) * (0.5f / v);
        r1 = (w - s) * (0.5f / v);
    }
    const float t = (r0 > 0.0f && r1 > 0.0f) ? std::min(r0, r1) : std::max(r0, r1);
    if (!(t > 0.0f || CompareFloatRobust(t, 0.0f, 10)))
        return;
    const Vector2f P2 = at(i - 2).pos, N2 = at(i + 2).pos;
    const Vector2f Pm = P + nP * t, Nm = N + nN * t;
    const float cost = det(P2, Pm, P) + det(Pm, C, P) + det(C, Nm, N) + det(Nm, N2, N);
    if (!std::isfinite(cost))
        return;
    cv.cost = cost;
    cv.offset = t;
}

// Tells whether segment a-b meets an edge of the path, end points counted. Edges sharing an end
// point with it touch it by construction and are passed over, as are edges nearly parallel to it.
bool SpriteMeshGenerator::path::self_intersect(const Vector2f& a, const Vector2f& b) const
{
    const size_t n = vertices.size();
    for (size_t k = 0; k < n; ++k)
    {
        const Vector2f& q0 = vertices[k].pos;
        const Vector2f& q1 = vertices[(k + 1) % n].pos;
        if ((q0.x == a.x && q0.y == a.y) || (q1.x == b.x && q1.y == b.y) || (b.x == q0.x && b.y == q0.y) ||
            (a.x == q1.x && a.y == q1.y))
            continue;
        const float l = (q1.x - q0.x) * (a.y - q0.y) - (q1.y - q0.y) * (a.x - q0.x);
        const float m = (q1.y - q0.y) * (b.x - a.x) - (q1.x - q0.x) * (b.y - a.y);
        const float o = (b.x - a.x) * (a.y - q0.y) - (b.y - a.y) * (a.x - q0.x);
        if (std::fabs((double)m) < 1e-5)
            continue;
        const double ua = (double)l / (double)m, ub = (double)o / (double)m;
        if (ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0)
            return true;
    }
    return false;
}

// Removes the cheapest removable vertex and lists in dirty the indices simplify is to work out
// again. A candidate whose new edges would cross the path is marked -1 and the next cheapest is
// tried; false means that none was left or that the path has fewer than five vertices.
bool SpriteMeshGenerator::path::select()
{
    const int n = (int)vertices.size();
    if (n < 5)
        return false;
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        int best = -1;
        float bestValue = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const vertex& v = vertices[i];
            if (!(v.cost >= 0.0f))
                continue;
            // Cost handed over by removals next to this vertex counts too, so a spot that has
            // already lost vertices becomes dearer.
            const float value = v.cost + v.accumulatedCost;
            if (best < 0 || value < bestValue)
            {
                best = i;
                bestValue = value;
            }
        }
        if (best < 0)
            return false;
        vertex& c = vertices[best];
        vertex& p = at(best - 1);
        vertex& nx = at(best + 1);
        if (c.convexity < 1)
        {
            const Vector2f pm = p.pos + p.normal * c.offset;
            const Vector2f nm = nx.pos + nx.normal * c.offset;
            if (self_intersect(at(best - 2).pos, pm) || self_intersect(pm, nm) || self_intersect(nm, at(best + 2).pos))
            {
                c.cost = -1.0f;
                continue;
            }
            p.pos = pm;
            nx.pos = nm;
            p.accumulatedCost += c.cost;
            nx.accumulatedCost += c.cost;
            dirty.push_back(wrap(best - 2));
            dirty.push_back(wrap(best - 1));
            dirty.push_back(wrap(best + 1));
            dirty.push_back(wrap(best + 2));
        }
        else
        {
            if (self_intersect(p.pos, nx.pos))
            {
                c.cost = -1.0f;
                continue;
            }
            p.accumulatedCost += c.cost;
            nx.accumulatedCost += c.cost;
            dirty.push_back(best);
            dirty.push_back(wrap(best + 1));
        }
        vertices.erase(vertices.begin() + best);
        // The erase moved later vertices down by one, so their listed indices follow: with best =
        // 3, index 5 becomes 4.
        for (size_t k = 0; k < dirty.size(); ++k)
            if (dirty[k] > best)
                --dirty[k];
        return true;
    }
    return false;
}

// Starts from the fitted copy each time, so the result does not depend on the tolerance of an
// earlier call. Paths of four vertices or fewer are not reduced.
void SpriteMeshGenerator::path::simplify(float tolerance)
{
    vertices = optimized;
    const size_t n = vertices.size();
    if (n > 4)
    {
        const float t = std::min(std::max(tolerance, 0.0f), 1.0f);
        const size_t target = std::max((size_t)5, (size_t)((float)n * (1.0f - t)));
        dirty.clear();
        for (size_t i = 0; i < n; ++i)
            dirty.push_back((int)i);
        for (;;)
        {
            const size_t before = vertices.size();
            for (size_t k = 0; k < dirty.size(); ++k)
            {
                // When the last vertex was the one removed, a listed index can equal the new size.
                // It names no vertex and is skipped.
                const int i = dirty[k];
                if (i < 0 || i >= (int)vertices.size())
                    continue;
                dec(i);
                inf(i);
                if (vertices[i].convexity < 1)
                    cvx_cost(i);
                else
                    cve_cost(i);
            }
            dirty.clear();
            // select runs before the count is compared, so the round that starts at the target
            // removes a vertex as well: 40 vertices at tolerance 0.25 have the target 30 and end
            // at 29, if enough of them are removable.
            const bool removed = select();
            if (!(before > target && removed))
                break;
        }
        dirty.clear();
    }
    if (sign == '+')
        clip();
}

// Cuts the polygon against the four sides of its box in turn, each pass working on the output of
// the one before. An edge from s to e emits its crossing point, if there is one, and then e if
// that is inside, which keeps the vertex order.
void SpriteMeshGenerator::path::clip()
{
    if (vertices.empty())
        return;
    // Keeps the side of x (axis 0) or y (axis 1) at or past the bound; `above` picks the side.
    for (int pass = 0; pass < 4; ++pass)
    {
        const int axis = pass / 2;
        const bool above = (pass & 1) == 0;
        const float bound = axis == 0 ? (above ? minX : maxX) : (above ? minY : maxY);
        std::vector<vertex> out;
        const size_t n = vertices.size();
        if (n == 0)
            break;
        out.reserve(n + 4);
        for (size_t k = 0; k < n; ++k)
        {
            const vertex& s = vertices[(k + n - 1) % n];
            const vertex& e = vertices[k];
            const float sv = axis == 0 ? s.pos.x : s.pos.y;
            const float ev = axis == 0 ? e.pos.x : e.pos.y;
            const bool sIn = above ? sv >= bound : sv <= bound;
            const bool eIn = above ? ev >= bound : ev <= bound;
            if (sIn != eIn)
            {
                const double sx = s.pos.x, sy = s.pos.y, ex = e.pos.x, ey = e.pos.y;
                Vector2f q;
                if (axis == 0)
                {
                    // No division by zero: one end is inside the x bound and the other is not, so
                    // ex and sx differ. In the y passes sy and ey differ likewise, and only the
                    // vertical edge needs its own branch.
                    const double slope = (ey - sy) / (ex - sx);
                    q = Vector2f(bound, (float)(sy + (bound - sx) * slope));
                }
                else if (ex == sx)
                    q = Vector2f(s.pos.x, bound);
                else
                {
                    const double slope = (ey - sy) / (ex - sx);
                    q = Vector2f((float)(sx + (bound - sy) / slope), bound);
                }
                out.push_back(vertex(q));
            }
            if (eIn)
                out.push_back(e);
        }
        vertices.swap(out);
    }
}

// ---- the shape

float SpriteMeshGenerator::evaluateLOD(float k, float total) const
{
    // Derives a tolerance from the size of the shape. count estimates the triangles of the present
    // paths, a flat 2 for each hole, and total * k is the number wanted: 100 present and 30 wanted
    // give 0.7. A count of 0 or less gives 0.
    float count = 0.0f;
    for (size_t i = 0; i < paths.size(); ++i)
        count += paths[i].sign == '+' ? (float)paths[i].vertices.size() - 2.0f : 2.0f;
    if (!(count > 0.0f))
        return 0.0f;
    const float t = 1.0f - total * k / count;
    return std::min(std::max(t, 0.0f), 1.0f);
}

// Rebuilds paths from the pixels. tolerance runs from 0, the least reduction, to 1, the strongest;
// a negative one is derived from the summed area, which is known only after all contours are
// traced. Hence simplification has a loop of its own.
void SpriteMeshGenerator::MakeShape(const ColorRGBA32* pixels, int width, int height, float tolerance, unsigned char alphaTolerance,
                                    bool holeDetection, unsigned extrude, float outlineOffset)
{
    paths.clear();
    referenceMask = mask(pixels, width, height, alphaTolerance, extrude);
    workingMask = referenceMask;
    searchFrom = 0;
    if (referenceMask.width == 0)
        return;

    float total = 0.0f;
    std::vector<vertex> traced;
    char sign = '+';
    float area = 0.0f;
    while (contour(traced, sign, area))
    {
        // Contours under 4 pixels of area are dropped, while a 2 x 2 block, at exactly 4, stays.
        // contour has already taken them out of the working mask, so the loop still advances.
        if (std::fabs(area) < 4.0f)
            continue;
        // Outer paths must run counter-clockwise and holes clockwise, since the normals in dec and
        // the sides in inf depend on it.
        if ((sign == '+' && area < 0.0f) || (sign == '-' && area > 0.0f))
            std::reverse(traced.begin(), traced.end());
        area = std::fabs(area);
        if (sign == '-' && !holeDetection)
            continue;
        // With automatic tolerance a hole counts only from a quarter of the rectangle's area, 1024
        // pixels in a 64 x 64 one.
        if (sign == '-' && area < (float)width * (float)height * 0.25f && tolerance < 0.0f)
            continue;
        paths.push_back(path(traced, width, height, sign, area));
        path& p = paths.back();
        p.opt(outlineOffset);
        p.bbox();
        p.optimized = p.vertices;
        total += sign == '+' ? area : -area;
    }

    if (tolerance < 0.0f)
    {
        uint32_t bits = 0x39D55555u;
        float k;
        std::memcpy(&k, &bits, 4);
        tolerance = evaluateLOD(k, total);
    }
    for (size_t i = 0; i < paths.size(); ++i)
    {
        paths[i].simplify(tolerance);
        for (size_t v = 0; v < paths[i].vertices.size(); ++v)
        {
            Vector2f& pos = paths[i].vertices[v].pos;
            pos = Vector2f(std::floor(pos.x + 0.5f), std::floor(pos.y + 0.5f));
        }
    }
}

SpriteMeshGenerator::path SpriteMeshGenerator::GetOptimizedPath(int index) const
{
    path copy = paths[(size_t)index];
    ReduceCollinear(copy.vertices);
    return copy;
}

// Joins the boxes that bbox stored before the simplification, so vertices moved or removed since
// do not change the result. Without paths rect is left as it was.
bool SpriteMeshGenerator::FindBounds(Rectf& rect) const
{
    if (paths.empty())
        return false;
    float x0 = paths[0].minX, y0 = paths[0].minY, x1 = paths[0].maxX, y1 = paths[0].maxY;
    for (size_t i = 1; i < paths.size(); ++i)
    {
        x0 = std::min(x0, paths[i].minX);
        y0 = std::min(y0, paths[i].minY);
        x1 = std::max(x1, paths[i].maxX);
        y1 = std::max(y1, paths[i].maxY);
    }
    rect = Rectf(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// Triangulates all paths together into an indexed mesh. When it fails, both arrays are empty,
// except when there are no paths or an array is null: then nothing is touched.
bool SpriteMeshGenerator::Decompose(dynamic_array<Vector2f>* vertices, dynamic_array<uint16_t>* indices, bool rounding)
{
    if (paths.empty() || vertices == nullptr || indices == nullptr)
        return false;
    vertices->clear();
    indices->clear();

    Tessellator tess;
    std::vector<vertex> reduced;
    std::vector<Vector2f> points;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        reduced = paths[i].vertices;
        ReduceCollinear(reduced);
        points.resize(reduced.size());
        for (size_t v = 0; v < points.size(); ++v)
            points[v] = reduced[v].pos;
        tess.AddContour(points.data(), points.size());
    }
    if (!tess.Tessellate())
        return false;

    // A corner reuses the earliest output vertex within 1e-5 of it in x and y. The candidates are
    // found in the tessellator's vertices sorted by x; output[s] is the output index of source vertex
    // s when s itself was appended, remap[s] what its corners use.
    const float kEpsilon = 1e-5f;
    const std::vector<Vector2f>& tv = tess.GetVertices();
    const std::vector<int>& tris = tess.GetTriangles();
    std::vector<int> byX(tv.size());
    for (size_t i = 0; i < byX.size(); ++i)
        byX[i] = (int)i;
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return tv[(size_t)a].x < tv[(size_t)b].x; });
    std::vector<int> output(tv.size(), -1), remap(tv.size(), -1);
    vertices->reserve(tv.size());
    indices->reserve(tris.size());
    for (size_t k = 0; k < tris.size(); ++k)
    {
        const int source = tris[k];
        if (source < 0 || (size_t)source >= tv.size())
        {
            vertices->clear();
            indices->clear();
            return false;
        }
        if (remap[(size_t)source] < 0)
        {
            // The search starts at the first vertex within the x tolerance and stops past its far
            // side, so only a narrow strip is compared. Taking the smallest output index makes the
            // result independent of how the sort ordered equal x values.
            const Vector2f p = tv[(size_t)source];
            int found = -1;
            auto it = std::lower_bound(byX.begin(), byX.end(), p.x - kEpsilon,
                                       [&](int a, float x) { return tv[(size_t)a].x < x; });
            for (; it != byX.end() && tv[(size_t)*it].x <= p.x + kEpsilon; ++it)
            {
                const int o = output[(size_t)*it];
                if (o >= 0 && (found < 0 || o < found) && std::fabs(tv[(size_t)*it].y - p.y) <= kEpsilon &&
                    std::fabs(tv[(size_t)*it].x - p.x) <= kEpsilon)
                    found = o;
            }
            if (found < 0)
            {
                if (vertices->size() >= 65535)
                {
                    // A sprite mesh holds at most 65535 vertices: 16-bit indices name no more.
                    vertices->clear();
                    indices->clear();
                    return false;
                }
                found = (int)vertices->size();
                vertices->push_back(p);
                output[(size_t)source] = found;
            }
            remap[(size_t)source] = found;
        }
        indices->push_back((uint16_t)remap[(size_t)source]);
    }
    if (rounding)
        for (size_t i = 0; i < vertices->size(); ++i)
        {
            Vector2f& v = (*vertices)[i];
            v = Vector2f(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f));
        }
    return true;
}

// ---- entry points

bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& x0, int& y0, int& x1, int& y1)
{
    // In double precision, so that coordinates beyond the int range (or NaN) are refused before any
    // conversion.
    const double fx0 = std::floor((double)rect.x), fy0 = std::floor((double)rect.y);
    const double fx1 = std::ceil((double)rect.x + (double)rect.width), fy1 = std::ceil((double)rect.y + (double)rect.height);
    // Up to one pixel beyond the far edges is accepted and cut off below: in a texture 64 wide, x
    // 40 with width 24.5 ends at 65 and is taken as 64. Comparisons with NaN are false, so NaN is
    // refused here too.
    const bool inside = fx0 >= 0.0 && fy0 >= 0.0 && fx1 <= (double)textureWidth + 1.0 && fy1 <= (double)textureHeight + 1.0 &&
                        fx1 >= fx0 && fy1 >= fy0;
    if (!inside)
    {
        // True reports a refused rectangle, with the whole texture returned in its place.
        // GenerateSpriteOutline gives up in that case.
        x0 = y0 = 0;
        x1 = textureWidth;
        y1 = textureHeight;
        return true;
    }
    x0 = (int)fx0;
    y0 = (int)fy0;
    x1 = std::min((int)fx1, textureWidth);
    y1 = std::min((int)fy1, textureHeight);
    // A rectangle starting at the far edge holds no pixels after the clamp.
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    return false;
}

// Builds the shape of the pixels under rect and fills the outputs that are not null. A missing
// texture or refused rectangle leaves them all untouched; uvTransform is written before the pixels
// are read, so it is set even when the read fails.
void GenerateSpriteOutline(PPtr<Texture2D> texturePtr, float pixelsToUnits, const Rectf& rect, const Vector2f& offset, float detail,
                           unsigned char alphaTolerance, bool holeDetection, unsigned extrude, SpriteOutlineList* outline,
                           dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* bounds,
                           Vector4f* uvTransform)
{
    Texture2D* texture = texturePtr;
    if (texture == nullptr)
        return;
    const int tw = texture->GetDataWidth(), th = texture->GetDataHeight();
    int x0, y0, x1, y1;
    if (GetSpriteMeshRectPixelBounds(tw, th, rect, x0, y0, x1, y1))
        return;
    const int pw = x1 - x0, ph = y1 - y0;
    // The pivot in pixels of the cropped block. A 64-wide rectangle at a whole pixel with offset 0
    // gives 32, so a mesh point at 48 lands at (48 - 32) / 100 = 0.16 units with 100 pixels per
    // unit.
    const Vector2f c(pw * 0.5f + offset.x - (rect.x - (float)x0), ph * 0.5f + offset.y - (rect.y - (float)y0));
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsToUnits, c.x + rect.x, pixelsToUnits, c.y + rect.y);

    const int64_t count = (int64_t)tw * (int64_t)th;
    dynamic_array<ColorRGBA32> all(kMemTempAlloc);
    bool read = count > 0 && count <= (int64_t)INT32_MAX;
    if (read)
    {
        all.resize_uninitialized((size_t)count);
        read = texture->GetPixels32(0, all.data(), (int)count);
    }
    if (!read)
    {
        DebugStringToFile("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                          "texture readable?",
                          0, __FILE__, __LINE__, kLogModeError, texture->GetInstanceID());
        return;
    }
    dynamic_array<ColorRGBA32> cropped(kMemTempAlloc);
    cropped.resize_uninitialized((size_t)pw * (size_t)ph);
    // Rows are copied one by one, because a texture row is tw pixels long and a cropped one pw.
    // With pw 0 there is no element whose address could be taken.
    for (int y = 0; y < ph && pw > 0; ++y)
        std::memcpy(&cropped[(size_t)y * (size_t)pw], &all[(size_t)(y0 + y) * (size_t)tw + (size_t)x0], (size_t)pw * sizeof(ColorRGBA32));

    // A negative detail asks for the automatic tolerance; NaN is taken as the finest detail.
    float tolerance = 0.0f;
    if (detail >= 0.0f)
        tolerance = 1.0f - std::min(detail, 1.0f);
    else if (detail < 0.0f)
        tolerance = detail;
    // Extrude 0 still grows the solid area by one pixel, and values above 32 count as 32.
    const unsigned e = extrude == 0 ? 1u : std::min(extrude, 32u);
    SpriteMeshGenerator generator;
    generator.MakeShape(cropped.data(), pw, ph, tolerance, alphaTolerance, holeDetection, e, 1.0f);

    if (outline != nullptr)
    {
        // The outline stays in pixels around the pivot; only the mesh positions below are divided
        // by pixelsToUnits.
        const size_t n = generator.GetPaths().size();
        outline->resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            const SpriteMeshGenerator::path p = generator.GetOptimizedPath((int)i);
            dynamic_array<Vector2f>& out = (*outline)[i];
            out.resize_uninitialized(p.vertices.size());
            for (size_t v = 0; v < p.vertices.size(); ++v)
                out[v] = p.vertices[v].pos - c;
        }
    }

    if (vertices != nullptr && indices != nullptr)
    {
        dynamic_array<Vector2f> v2(kMemTempAlloc);
        dynamic_array<uint16_t> i2(kMemTempAlloc);
        if (generator.Decompose(&v2, &i2, true) && !i2.empty())
        {
            indices->resize_uninitialized(i2.size());
            // Reading the list backwards reverses the winding of each triangle: {0, 1, 2, 2, 1, 3}
            // becomes {3, 1, 2, 2, 1, 0}.
            for (size_t i = 0; i < i2.size(); ++i)
                (*indices)[i] = i2[i2.size() - 1 - i];
            vertices->resize_uninitialized(v2.size());
            for (size_t i = 0; i < v2.size(); ++i)
            {
                SpriteVertex& sv = (*vertices)[i];
                sv.position[0] = (v2[i].x - c.x) / pixelsToUnits;
                sv.position[1] = (v2[i].y - c.y) / pixelsToUnits;
                sv.position[2] = 0.0f;
                sv.uv[0] = sv.uv[1] = 0.0f;
            }
        }
    }

    // Without paths the bounds are the whole cropped block, in pixels from (x0, y0) like the path
    // boxes.
    if (bounds != nullptr && !generator.FindBounds(*bounds))
        *bounds = Rectf(0, 0, (float)pw, (float)ph);
}

namespace
{
// An undirected edge: (3, 7) equals (7, 3), so triangles sharing an edge meet in one entry. The
// stored order stays that of the first triangle, which the chaining below relies on.
struct EdgeKey
{
    uint16_t a, b;
    bool operator==(const EdgeKey& o) const { return (a == o.a && b == o.b) || (a == o.b && b == o.a); }
};
// Equal keys must hash alike, so the smaller index goes into the high half whatever the direction.
struct EdgeKeyHash
{
    size_t operator()(const EdgeKey& e) const
    {
        const uint32_t lo = std::min(e.a, e.b), hi = std::max(e.a, e.b);
        return (size_t)((lo << 16) | hi);
    }
};
} // namespace

// Finds the edges used by a single triangle and chains them into the outline. Triangles {0, 1, 2}
// and {0, 2, 3} share edge 0-2, which leaves 0-1, 1-2, 2-3, 3-0 and the points 0 to 3. The
// triangles must agree in winding, because the chain matches an edge only by its first index.
void GenerateOutlineFromMeshData(const dynamic_array<uint16_t>& indices, const dynamic_array<SpriteVertex>& vertices,
                                 dynamic_array<Vector2f>& outline)
{
    outline.clear();
    // Edge -> (first direction, use count), with the first-seen order kept for a deterministic walk.
    std::unordered_map<EdgeKey, size_t, EdgeKeyHash> slot;
    std::vector<std::pair<EdgeKey, int> > edges;
    const size_t vc = vertices.size();
    for (size_t t = 0; t + 3 <= indices.size(); t += 3)
    {
        const uint16_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (tri[0] >= vc || tri[1] >= vc || tri[2] >= vc)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const EdgeKey e = {tri[k], tri[(k + 1) % 3]};
            auto it = slot.find(e);
            if (it == slot.end())
            {
                slot.emplace(e, edges.size());
                edges.push_back(std::make_pair(e, 1));
            }
            else
                ++edges[it->second].second;
        }
    }
    std::vector<EdgeKey> boundary;
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].second == 1)
            boundary.push_back(edges[i].first);
    for (size_t i = 1; i < boundary.size(); ++i)
    {
        // Looks for the edge that starts where the previous one ended. If there is none, as when a
        // loop has closed, the edge at i stays and the walk goes on from it, so separate loops
        // follow one another in the same list.
        const uint16_t end = boundary[i - 1].b;
        for (size_t j = i; j < boundary.size(); ++j)
            if (boundary[j].a == end)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
    }
    outline.resize_uninitialized(boundary.size());
    for (size_t i = 0; i < boundary.size(); ++i)
    {
        const SpriteVertex& v = vertices[boundary[i].a];
        outline[i] = Vector2f(v.position[0], v.position[1]);
    }
}
