#pragma once
// The renderer component that leaves a ribbon behind its moving game object: each update it records
// the object's world position (when it moved far enough) with the time, drops points older than its
// lifetime, and draws the ribbon from the object through the points, newest to oldest, coloured from
// a five-colour gradient. With autodestruct the object goes once its trail has died out.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Sprites/Lines/LineBuilder.h"
#include "Runtime/Sprites/Lines/LineGeometry.h"

class Camera;

// The five colours of a trail, at t = 0, 0.25, 0.5, 0.75 and 1 along it.
struct TrailColors
{
    ColorRGBA32 colors[5];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, kClassID_TrailRenderer, false, false)

public:
    struct TrailPoint
    {
        Vector3f position;
        float time;
    };
    typedef SharedLinePoints<TrailPoint> TrailPoints;

    TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;
    void TransformChanged(int changeMask);

    void Clear();
    float GetHalfMaxLineWidth() const;

    // The fields the script rows read and write directly.
    float m_Time;
    float m_MinVertexDistance;
    bool m_Autodestruct;
    TrailColors m_Colors;
    LineParameters& GetParameters() { return m_Parameters; }

    // The live points, oldest first (for tests and tools).
    uint32_t GetPointCount() const { return m_Count; }
    uint32_t GetCapacity() const { return (uint32_t)m_Points->points.size(); }
    TrailPoint GetPointFromOldest(uint32_t i) const;
    const MinMaxAABB& GetBounds() const { return m_Bounds; }
    const LineGeometryCache& GetGeometryCache() const { return m_Geometry; }

    static void RendererCullingOutputReady(BaseRenderer* const* renderers, int count, Camera* camera,
                                           const Matrix4x4f& viewMatrix);
    static void RenderGeometryJob(GeometryJobData* job);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void AddPoint(const Vector3f& position, float now);

    bool m_Moved;
    bool m_HadSegment;
    TrailPoints* m_Points;
    uint32_t m_Head;
    uint32_t m_Tail;
    uint32_t m_Count;
    MinMaxAABB m_Bounds;
    LineParameters m_Parameters;
    LineGeometryCache m_Geometry;
};

// The game time trails age their points by (the player installs its time manager's current time);
// without one the time is 0.
void SetTrailRendererTimeSource(double (*source)());
double (*GetTrailRendererTimeSource())();

void RegisterClass_TrailRenderer();
