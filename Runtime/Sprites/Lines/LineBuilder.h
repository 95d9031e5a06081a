#pragma once
// The camera-facing strip shared by the line and trail renderers: every point of a polyline becomes
// two vertices offset sideways in the camera's x-y plane by half the interpolated width, ready to be
// drawn as a triangle strip.
#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The vertex the strip is written as: position, colour, first texture coordinate (24 bytes).
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineVertex) == 24, "a line vertex is 24 bytes");

// What Build3DLine reads: where to write, the box to grow, the colours and widths, and the camera.
struct LineParameters
{
    LineVertex* destination;
    MinMaxAABB* bounds;
    ColorRGBA32 colorTable[5]; // at t = 0, 0.25, 0.5, 0.75, 1 (trails)
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    Matrix4x4f viewMatrix;
    Matrix4x4f inverseViewMatrix;
    float startWidth;
    float endWidth;
    bool useColorTable;

    LineParameters();

    static const char* GetTypeString() { return "LineParameters"; }
    // Stored: the widths, then the start and end colours.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
    }
};

// Writes 2 * count vertices to parameters->destination and grows *parameters->bounds by the points;
// fewer than 2 points write nothing.
void Build3DLine(LineParameters* parameters, const Vector3f* points, int count);

// The colour table's blend at t in [0, 1], in 8-bit steps between its five entries.
ColorRGBA32 LineColorTableAt(const ColorRGBA32 (&table)[5], float t);
