/*
 * Feeds collected contours to the GLU tessellator and gathers its output through static callbacks
 * that receive the Tessellator as their user pointer. AddContour flattens points into doubles;
 * Tessellate takes those arrays over, makes each point an output vertex, and the callbacks append
 * triangle indices and extra vertices. Add all contours first, then tessellate, then read the
 * results, which stay until the next Tessellate.
 */
#include "Runtime/Sprites/Tessellation/Tessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdint>

// GLU hands back the data pointer of each vertex; a vertex's pointer is its index plus one, since a
// null pointer would mean "no data" to its intersection handling.
struct Tessellator::Callbacks
{
    // Index 0 travels as pointer value 1 and FromData turns it back into 0. As these are indices
    // and not addresses, they stay valid when m_Vertices reallocates.
    static void* ToData(size_t index) { return reinterpret_cast<void*>((uintptr_t)index + 1); }
    static int FromData(void* data) { return (int)((uintptr_t)data - 1); }

    static void GLAPIENTRY Begin(GLenum type, void* self)
    {
        // The edge-flag callback makes the tessellator emit separate triangles only.
        if (type != GL_TRIANGLES)
            static_cast<Tessellator*>(self)->m_Failed = true;
    }
    static void GLAPIENTRY EdgeFlag(GLboolean, void*) {}
    static void GLAPIENTRY Vertex(void* data, void* self)
    {
        static_cast<Tessellator*>(self)->m_Triangles.push_back(FromData(data));
    }
    static void GLAPIENTRY End(void*) {}
    // GLU calls this where it needs a vertex the input lacks. The new one goes after the existing
    // vertices, and its handle comes back through out for later Vertex calls.
    static void GLAPIENTRY Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
    {
        Tessellator& t = *static_cast<Tessellator*>(self);
        t.m_Vertices.push_back(Vector2f((float)coords[0], (float)coords[1]));
        *out = ToData(t.m_Vertices.size() - 1);
    }
    static void GLAPIENTRY Error(GLenum, void* self) { static_cast<Tessellator*>(self)->m_Failed = true; }
};

Tessellator::Tessellator() : m_Failed(false)
{
}

Tessellator::~Tessellator()
{
}

void Tessellator::AddContour(const Vector2f* points, size_t count)
{
    const size_t begin = m_Points.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!IsFinite(points[i]))
            continue;
        m_Points.push_back(points[i].x);
        m_Points.push_back(points[i].y);
        m_Points.push_back(0.0);
    }
    // Nine doubles are three points. With 12 doubles stored before and only two finite points
    // added, the size is 18, the difference 6, and the array is cut back to 12.
    if (m_Points.size() - begin >= 9)
        m_ContourEnds.push_back(m_Points.size());
    else
        m_Points.resize(begin);
}

bool Tessellator::Tessellate()
{
    m_Vertices.clear();
    m_Triangles.clear();
    m_Failed = false;
    // GLU keeps pointers to the points until the polygon ends: they stay in these arrays meanwhile.
    std::vector<double> points;
    std::vector<size_t> ends;
    // The swap also empties the members, so the contours are forgotten on failure as well.
    points.swap(m_Points);
    ends.swap(m_ContourEnds);
    // No usable contour counts as success with empty output.
    if (ends.empty())
        return true;
    m_Vertices.reserve(points.size() / 3 + 16);
    m_Triangles.reserve(points.size());

    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    typedef void(GLAPIENTRY * Callback)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Callbacks::Begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&Callbacks::EdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Callbacks::Vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&Callbacks::End));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Callbacks::Combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Callbacks::Error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, m_OddWinding ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    // A fixed normal keeps the output orientation independent of the contours' overall winding.
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(tess, this);
    size_t begin = 0;
    for (size_t c = 0; c < ends.size(); ++c)
    {
        gluTessBeginContour(tess);
        // The ends are offsets in doubles: a triangle and then a quad give 9 and 21, so the second
        // contour reads four points starting at 9.
        for (size_t i = begin; i + 2 < ends[c]; i += 3)
        {
            // Pushed before the GLU call, so that size() - 1 is this point's own index.
            m_Vertices.push_back(Vector2f((float)points[i], (float)points[i + 1]));
            gluTessVertex(tess, &points[i], Callbacks::ToData(m_Vertices.size() - 1));
        }
        gluTessEndContour(tess);
        begin = ends[c];
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // GLU reports errors only through the callback, so the flag is read once the polygon has
    // ended, and partial output is dropped.
    if (m_Failed || m_Triangles.size() % 3 != 0)
    {
        m_Vertices.clear();
        m_Triangles.clear();
        return false;
    }
    return true;
}
