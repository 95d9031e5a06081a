#pragma once
// The renderer component that draws a polyline through its points as a flat ribbon facing the
// camera, its width and colour blended from the start to the end. Its geometry is built once per
// distinct camera state after culling, by jobs that write into the frame's dynamic buffer.
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Sprites/Lines/LineBuilder.h"
#include "Runtime/Sprites/Lines/LineGeometry.h"

class Camera;
struct LineRendererGeometryJob;

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, kClassID_LineRenderer, false, false)

public:
    typedef SharedLinePoints<Vector3f> LinePoints;

    LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source) override;

    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& position);
    void SetPositions(const Vector3f* positions, int count);
    void SetUseWorldSpace(bool use);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    int GetVertexCount() const { return (int)m_Points->points.size(); }
    const Vector3f* GetPositions() const { return m_Points->points.data(); }

    // Widths and colours, as the script rows set them.
    LineParameters& GetParameters() { return m_Parameters; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    const LineGeometryCache& GetGeometryCache() const { return m_Geometry; }

    static void RendererCullingOutputReady(BaseRenderer* const* renderers, int count, Camera* camera,
                                           const Matrix4x4f& viewMatrix);
    static void RenderGeometryJob(GeometryJobData* job);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void MakePointsWritable();

    bool m_UseWorldSpace;
    LineParameters m_Parameters;
    LinePoints* m_Points;
    LineGeometryCache m_Geometry;
};

void RegisterClass_LineRenderer();
