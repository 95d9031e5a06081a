/*
 * Keeps a polyline's points and turns them into a strip for each camera that sees them. The
 * setters, Reset and loading change a counted point array, unsharing it first because geometry
 * jobs may still hold it. After culling, RendererCullingOutputReady gives each visible line
 * without geometry for this camera a job with a snapshot of its settings and a reference to its
 * points. RenderGeometryJob then writes the vertices and drops that reference, and AddAsRenderNode
 * queues the range recorded in m_Geometry.
 */
#include "Runtime/Sprites/Lines/LineRenderer.h"

#include <new>

#include "Runtime/Foundation/Utilities/Log.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

// One renderer's job: its points, its matrix and its widths and colours, with room for the points
// carried into world space.
struct LineRendererGeometryJob
{
    // Must stay the first member: RenderGeometryJob gets a pointer to it and casts that back to
    // the whole job.
    GeometryJobData output;
    Matrix4x4f localToWorld;
    LineParameters parameters;
    bool useWorldSpace;
    // A counted reference, taken when the job is made and released at the end of
    // RenderGeometryJob.
    LineRenderer::LinePoints* points;
    // Must stay the last member, because NewLineJob allocates the further entries directly behind
    // the struct.
    Vector3f worldPoints[1]; // as many as the points
};

LineRenderer::LineRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeLine, label, mode), m_UseWorldSpace(false), m_Points(LinePoints::Create(label))
{
    SetVisible(false);
    SetLightProbeUsage(kLightProbeUsageOff);
    SetReflectionProbeUsage(0);
}

LineRenderer::~LineRenderer()
{
    m_Points->Release();
}

// Call before every change to the points. While a job holds the array this swaps m_Points for a
// copy, so pointers and references taken from it earlier must not be used afterwards.
void LineRenderer::MakePointsWritable()
{
    m_Points = LinePoints::Unshare(m_Points);
}

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    // Reading overwrites the array in place, so it needs a private one; writing only looks at it
    // and can leave it shared.
    if (transfer.IsReading())
        MakePointsWritable();
    transfer.Transfer(m_Points->points, "m_Positions");
    transfer.Transfer(m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

// Leaves a line of two points, one unit long on the z axis, which is the shortest that can be
// drawn; hence it can be made visible at once.
void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    MakePointsWritable();
    m_Points->points.clear();
    m_Points->points.push_back(Vector3f(0, 0, 0));
    m_Points->points.push_back(Vector3f(0, 0, 1));
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The number of points is known only after loading, and a strip needs at least two of them.
    SetVisible(m_Points->points.size() > 1);
    if ((mode & 1) == 0)
        BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        DebugStringToFile("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", 0, __FILE__, __LINE__,
                          kLogModeError, GetInstanceID());
        count = 0;
    }
    UpdateManagerState(true);
    // A job may still read the points: resize a private copy, and give the added points a value.
    MakePointsWritable();
    m_Points->points.resize_initialized((size_t)count, Vector3f(0, 0, 0));
    SetVisible(count > 1);
    BoundsChanged();
}

// An index out of range is logged and changes no point; the line never grows here, so
// SetVertexCount has to make the room first.
void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    MakePointsWritable();
    UpdateManagerState(true);
    if (index >= 0 && (size_t)index < m_Points->points.size())
        m_Points->points[(size_t)index] = position;
    else
        DebugStringToFile("LineRenderer.SetPosition index out of bounds!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
    BoundsChanged();
}

void LineRenderer::SetPositions(const Vector3f* positions, int count)
{
    MakePointsWritable();
    UpdateManagerState(true);
    // A negative count is taken as 0, and then positions is not read at all.
    size_t n = count > 0 ? (size_t)count : 0;
    // Points beyond the current size are dropped after one error: five positions for a line of
    // three set the first three.
    if (n > m_Points->points.size())
    {
        DebugStringToFile("LineRenderer.SetPosition index out of bounds!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        n = m_Points->points.size();
    }
    for (size_t i = 0; i < n; ++i)
        m_Points->points[i] = positions[i];
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool use)
{
    m_UseWorldSpace = use;
    UpdateManagerState(true);
    BoundsChanged();
}

// The matrix is refreshed first because the boxes below are derived from it. Each half has its own
// dirty flag, so a call may do either, both or none.
void LineRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
    if (m_TransformDirty)
    {
        Transform* transform = GetTransformPtr();
        if (transform != nullptr)
        {
            info.transformType = transform->GetTransformType();
            info.worldMatrix = transform->GetLocalToWorldMatrix();
        }
        else
        {
            info.transformType = kNoScaleTransform;
            info.worldMatrix.SetIdentity();
        }
    }
    if (!m_BoundsDirty)
        return;
    MinMaxAABB box;
    for (const Vector3f& p : m_Points->points)
        box.Encapsulate(p);
    // Without points the box was never grown and is not valid, so a zero box at the origin takes
    // its place.
    const AABB pointsBox = box.IsValid() ? AABB(box) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The points are already world positions, so the world box is taken as it is and the local one
    // is found through the inverse matrix. If the matrix has no inverse, as with a scale of 0, the
    // identity makes both boxes equal.
    if (m_UseWorldSpace)
    {
        info.worldAABB = pointsBox;
        Matrix4x4f worldToLocal;
        if (!InvertMatrix4x4_Full(info.worldMatrix.GetPtr(), worldToLocal.GetPtr()))
            worldToLocal.SetIdentity();
        TransformAABBSlow(pointsBox, worldToLocal, info.localAABB);
    }
    else
    {
        info.localAABB = pointsBox;
        TransformAABBSlow(pointsBox, info.worldMatrix, info.worldAABB);
    }
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
        BoundsChanged();
}

int LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_Points->points.size() < 2)
        return -1;
    return AddLineRenderNode(m_Geometry, queue, source);
}

// Runs once per camera and gathers all its lines in one batch, which is scheduled after the loop.
// A line skipped here keeps the cache it had.
void LineRenderer::RendererCullingOutputReady(BaseRenderer* const* renderers, int count, Camera* camera,
                                              const Matrix4x4f& viewMatrix)
{
    LineJobBatch batch(camera, viewMatrix);
    for (int r = 0; r < count; ++r)
    {
        if (renderers[r] == nullptr || renderers[r]->GetRendererType() != kRendererTypeLine)
            continue;
        // The downcast is valid only because the renderer type was checked just above.
        LineRenderer& line = static_cast<LineRenderer&>(static_cast<Renderer&>(*renderers[r]));
        if (batch.IsBuilt(line.m_Geometry))
            continue;
        const size_t points = line.m_Points->points.size();
        if (points < 2)
            continue;
        LineRendererGeometryJob* job = NewLineJob<LineRendererGeometryJob>(points);
        if (job == nullptr)
            continue;
        job->useWorldSpace = line.m_UseWorldSpace;
        job->localToWorld = line.GetTransformInfo().worldMatrix;
        batch.CopyParameters(line.m_Parameters, false, job->parameters);
        // With this reference held, a later setter call works on a copy, so the job reads the
        // points as they are now.
        line.m_Points->AddRef();
        job->points = line.m_Points;
        // Two vertices per point: a line of 3 points asks for 6.
        batch.Add(&job->output, (uint32_t)(2 * points), line.m_Geometry);
    }
    batch.Schedule(&LineRenderer::RenderGeometryJob);
}

void LineRenderer::RenderGeometryJob(GeometryJobData* data)
{
    LineRendererGeometryJob* job = reinterpret_cast<LineRendererGeometryJob*>(data);
    const dynamic_array<Vector3f>& points = job->points->points;
    // Never more points than the range was made for, nor than the array holds.
    const size_t n = std::min<size_t>(data->vertexAmount / 2, points.size());
    if (data->vertexData != nullptr && n >= 2)
    {
        const Vector3f* source = points.data();
        if (!job->useWorldSpace)
        {
            // Points kept in local space are carried to world space here, in the job's own buffer,
            // since the shared array must not be written.
            for (size_t i = 0; i < n; ++i)
                job->worldPoints[i] = job->localToWorld.MultiplyPoint3(points[i]);
            source = job->worldPoints;
        }
        // Build3DLine grows a box in any case; the renderer's bounds come from
        // UpdateTransformInfo, so this one is thrown away.
        MinMaxAABB discarded;
        job->parameters.destination = static_cast<LineVertex*>(data->vertexData);
        job->parameters.bounds = &discarded;
        Build3DLine(&job->parameters, source, (int)n);
    }
    // Runs even when there was no vertex memory or too few points, as otherwise the reference and
    // the job would leak. The points go first because the pointer to them lies in the job.
    job->points->Release();
    DeleteLineJob(job);
}

// The type's callback is registered once for all lines; CleanupClass must pass the same function
// to take it out again.
void LineRenderer::InitializeClass()
{
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeLine].Register(&RendererCullingOutputReady);
}

void LineRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeLine].Unregister(&RendererCullingOutputReady);
}

void RegisterClass_LineRenderer()
{
    RegisterInitializeClassCallback(LineRenderer::GetClassIDStatic(), &LineRenderer::RegisterClass,
                                    &LineRenderer::InitializeClass, nullptr, &LineRenderer::CleanupClass);
}
