/*
 * Gives a debug renderer its callbacks for polygons, circles, segments and transforms, plus a bit
 * mask saying which categories are wanted. The mask is only stored here; no method of this class
 * tests it before drawing.
 */
#pragma once
// The debug-draw interface a world accepts (b2World::SetDebugDraw). Nothing in the player installs one.
#include "Runtime/Physics2D/Engine/Common/b2Math.h"

struct b2Color
{
    float r, g, b, a;
    b2Color() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    b2Color(float rIn, float gIn, float bIn, float aIn = 1.0f) : r(rIn), g(gIn), b(bIn), a(aIn) {}
};

class b2Draw
{
public:
    enum
    {
        // Each category has its own bit, so they combine with |: shapes and joints give 0x0003,
        // and ClearFlags(e_jointBit) then leaves 0x0001.
        e_shapeBit = 0x0001,
        e_jointBit = 0x0002,
        e_aabbBit = 0x0004,
        e_pairBit = 0x0008,
        e_centerOfMassBit = 0x0010
    };

    // Starts with no category selected, so flags must be set before a caller that honours them
    // draws.
    b2Draw() : m_drawFlags(0) {}
    virtual ~b2Draw() {}

    void SetFlags(uint32_t flags) { m_drawFlags = flags; }
    uint32_t GetFlags() const { return m_drawFlags; }
    void AppendFlags(uint32_t flags) { m_drawFlags |= flags; }
    void ClearFlags(uint32_t flags) { m_drawFlags &= ~flags; }

    virtual void DrawPolygon(const b2Vec2* vertices, int32_t vertexCount, const b2Color& color) = 0;
    virtual void DrawSolidPolygon(const b2Vec2* vertices, int32_t vertexCount, const b2Color& color) = 0;
    virtual void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) = 0;
    virtual void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) = 0;
    virtual void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) = 0;
    virtual void DrawTransform(const b2Transform& xf) = 0;

protected:
    uint32_t m_drawFlags;
};
