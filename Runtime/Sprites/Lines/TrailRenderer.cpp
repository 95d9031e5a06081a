/*
 * Records where an object has been and draws a strip from its current position back through those
 * points. A transform message sets m_Moved; UpdateRenderer then drops points that are too old and
 * may add a new one to the ring. The ring is a counted array whose live part is given by m_Head,
 * m_Tail and m_Count. After culling, RendererCullingOutputReady copies the tail and count into a
 * job and shares the array with it, and RenderGeometryJob unrolls the ring into the strip.
 */
#include "Runtime/Sprites/Lines/TrailRenderer.h"

#include <algorithm>
#include <new>

#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/ObjectTransfers.h"

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
double (*gTrailTimeSource)() = nullptr;

// The message's int is the change mask, which is why InitializeClass registers the handler with an
// int parameter.
void TrailTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<TrailRenderer*>(receiver)->TransformChanged(data.GetInt());
}
} // namespace

// One renderer's job: the colours and widths, the ring's tail, and the point buffer whose entry 0 is
// the object's current position, followed by the live points newest first.
struct TrailRendererGeometryJob
{
    // Must stay the first member, as RenderGeometryJob casts its address back to the job.
    GeometryJobData output;
    LineParameters parameters;
    uint32_t tail;
    uint32_t count;
    TrailRenderer::TrailPoints* points;
    // Must stay the last member: the entry declared here takes the object's position, and
    // NewLineJob adds room behind it for the live points.
    Vector3f buffer[1]; // count + 1 entries
};

void SetTrailRendererTimeSource(double (*source)())
{
    gTrailTimeSource = source;
}

double (*GetTrailRendererTimeSource())()
{
    return gTrailTimeSource;
}

// The ring starts with no slots at all; the first AddPoint finds count and capacity both 0 and
// makes it one slot long.
TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTypeTrail, label, mode), m_Time(0.0f), m_MinVertexDistance(0.0f), m_Autodestruct(false),
      m_Moved(false), m_HadSegment(false), m_Points(TrailPoints::Create(label)), m_Head(0), m_Tail(0), m_Count(0),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    for (ColorRGBA32& c : m_Colors.colors)
        c = ColorRGBA32(0, 0, 0, 0);
    SetLightProbeUsage(kLightProbeUsageOff);
    SetReflectionProbeUsage(0);
}

TrailRenderer::~TrailRenderer()
{
    m_Points->Release();
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth");
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth");
    transfer.Transfer(m_Colors, "m_Colors");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    // Forgets an earlier segment when the data read has m_Autodestruct off, so if it is switched
    // on later, a new segment must come and go before the object is destroyed.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadSegment = false;
}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next UpdateRenderer record a point even if the object has not moved since.
    m_Moved = true;
    m_Points = TrailPoints::Unshare(m_Points);
    m_Points->points.clear();
    m_Head = m_Tail = m_Count = 0;
}

// The indices and the array must be emptied together, as the indices mean nothing without the
// slots they name.
void TrailRenderer::Clear()
{
    m_Points = TrailPoints::Unshare(m_Points);
    m_Points->points.clear();
    m_Head = m_Tail = m_Count = 0;
}

float TrailRenderer::GetHalfMaxLineWidth() const
{
    return std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
}

// Needs i below m_Count, which also ensures that the capacity is not 0. With 4 slots and the tail
// at 3, points 0, 1 and 2 lie in slots 3, 0 and 1.
TrailRenderer::TrailPoint TrailRenderer::GetPointFromOldest(uint32_t i) const
{
    const uint32_t capacity = (uint32_t)m_Points->points.size();
    return m_Points->points[(m_Tail + i) % capacity];
}

void TrailRenderer::TransformChanged(int changeMask)
{
    Renderer::TransformChanged(changeMask);
    m_Moved = true;
}

// Unshares first, since a job may be reading the ring. A full ring of 3 slots with its tail at 2
// holds its points in the order 2, 0, 1; they move to slots 0, 1, 2, the tail becomes 0 and the
// new point goes into the added slot 3. With a slot to spare, the head just steps on, wrapping at
// the end.
void TrailRenderer::AddPoint(const Vector3f& position, float now)
{
    m_Points = TrailPoints::Unshare(m_Points);
    dynamic_array<TrailPoint>& ring = m_Points->points;
    const uint32_t capacity = (uint32_t)ring.size();
    if (m_Count == capacity)
    {
        // Full: the live points move to the start, oldest first, and the ring gains a slot.
        dynamic_array<TrailPoint> straight(kMemTempAlloc);
        straight.reserve(m_Count);
        for (uint32_t i = 0; i < m_Count; ++i)
            straight.push_back(ring[(m_Tail + i) % capacity]);
        TrailPoint zero = {Vector3f(0, 0, 0), 0.0f};
        ring.push_back(zero);
        std::copy(straight.begin(), straight.end(), ring.begin());
        m_Tail = 0;
        m_Head = m_Count;
    }
    else
        m_Head = (m_Head + 1) % capacity;
    ++m_Count;
    ring[m_Head].position = position;
    ring[m_Head].time = now;
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const float now = gTrailTimeSource != nullptr ? (float)gTrailTimeSource() : 0.0f;
    const dynamic_array<TrailPoint>& ring = m_Points->points;
    // Points are added in time order, so the loop can stop at the first one still alive. With
    // m_Time 5, a point recorded at 2 stays up to and including 7. Only the indices change, not
    // the slots, so a job sharing the ring is not disturbed and no copy is needed.
    while (m_Count > 0 && now > ring[m_Tail].time + m_Time)
    {
        --m_Count;
        m_Tail = (m_Tail + 1) % (uint32_t)ring.size();
    }
    if (m_Moved)
    {
        Transform* transform = GetTransformPtr();
        const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        // The count is tested first because with no live points m_Head names a dead slot or none.
        // Squared lengths avoid a root: a minimum distance of 0.1 is compared as 0.01, and a point
        // exactly that far away is not added.
        if (m_Count == 0 || SqrMagnitude(m_Points->points[m_Head].position - p) > m_MinVertexDistance * m_MinVertexDistance)
            AddPoint(p, now);
        const float half = GetHalfMaxLineWidth();
        // Read through m_Points again, not through ring, as AddPoint may have replaced the array.
        // The head is live here: if the trail was empty, a point has just been added.
        const Vector3f& newest = m_Points->points[m_Head].position;
        m_Bounds.Encapsulate(newest - Vector3f(half, half, half));
        m_Bounds.Encapsulate(newest + Vector3f(half, half, half));
        BoundsChanged();
    }
    // Two live points make a segment. Only a trail that had one can destroy its object, so a fresh
    // object that has not moved yet is left alone.
    if (m_Count > 1)
        m_HadSegment = true;
    else if (m_Autodestruct && m_HadSegment && IsWorldPlaying())
    {
        // Once: the updates before the delayed call runs would queue the same destruction again.
        m_HadSegment = false;
        if (GameObject* gameObject = GetGameObjectPtr())
            DestroyObjectDelayed(gameObject, -100.0f);
    }
    UpdateManagerState(true);
    // Cleared last, so the next update samples the position only after another transform change or
    // a Reset.
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_RendererData.transformInfo;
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
    // The recorded points are world positions, so the world box comes straight from m_Bounds
    // whatever the object's matrix is, and only the local box needs the inverse.
    info.worldAABB = AABB(m_Bounds);
    Matrix4x4f worldToLocal;
    if (!InvertMatrix4x4_Full(info.worldMatrix.GetPtr(), worldToLocal.GetPtr()))
        worldToLocal.SetIdentity();
    TransformAABBSlow(info.worldAABB, worldToLocal, info.localAABB);
}

int TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    // One live point is enough, because the object's current position supplies the other end of
    // the strip.
    if (m_Count < 1)
        return -1;
    return AddLineRenderNode(m_Geometry, queue, source);
}

void TrailRenderer::RendererCullingOutputReady(BaseRenderer* const* renderers, int count, Camera* camera,
                                               const Matrix4x4f& viewMatrix)
{
    LineJobBatch batch(camera, viewMatrix);
    for (int r = 0; r < count; ++r)
    {
        if (renderers[r] == nullptr || renderers[r]->GetRendererType() != kRendererTypeTrail)
            continue;
        TrailRenderer& trail = static_cast<TrailRenderer&>(static_cast<Renderer&>(*renderers[r]));
        if (batch.IsBuilt(trail.m_Geometry))
            continue;
        const uint32_t points = trail.m_Count;
        if (points == 0)
            continue;
        TrailRendererGeometryJob* job = NewLineJob<TrailRendererGeometryJob>(points);
        if (job == nullptr)
            continue;
        // Works on a copy, so filling in the colour table leaves the component's own parameters
        // unchanged.
        LineParameters colors = trail.m_Parameters;
        for (int c = 0; c < 5; ++c)
            colors.colorTable[c] = trail.m_Colors.colors[c];
        batch.CopyParameters(colors, true, job->parameters);
        // Tail and count are copied since later updates move them without unsharing the ring; the
        // slots themselves are kept by the reference taken below.
        job->tail = trail.m_Tail;
        job->count = points;
        trail.m_Points->AddRef();
        job->points = trail.m_Points;
        // Read here, not in the job, which holds no pointer to the renderer.
        job->buffer[0] = trail.GetTransformInfo().worldMatrix.GetPosition();
        // The extra point is the current position: 3 live points give 4 strip points and 8
        // vertices.
        batch.Add(&job->output, 2 * (points + 1), trail.m_Geometry);
    }
    batch.Schedule(&TrailRenderer::RenderGeometryJob);
}

void TrailRenderer::RenderGeometryJob(GeometryJobData* data)
{
    TrailRendererGeometryJob* job = reinterpret_cast<TrailRendererGeometryJob*>(data);
    const dynamic_array<TrailPoint>& ring = job->points->points;
    const uint32_t capacity = (uint32_t)ring.size();
    // Exactly the live points, from the tail round the ring: the slots past them hold dead points.
    const uint32_t live = std::min(std::min(job->count, capacity), data->vertexAmount / 2 > 0 ? data->vertexAmount / 2 - 1 : 0u);
    if (data->vertexData != nullptr && live > 0)
    {
        const uint32_t m = live + 1;
        // Walks from oldest to newest but fills from the back: with 3 live points the oldest goes
        // to entry 3 and the newest to entry 1, next to the position already in entry 0.
        for (uint32_t i = 0; i < live; ++i)
            job->buffer[m - 1 - i] = ring[(job->tail + i) % capacity].position;
        MinMaxAABB discarded;
        job->parameters.destination = static_cast<LineVertex*>(data->vertexData);
        job->parameters.bounds = &discarded;
        Build3DLine(&job->parameters, job->buffer, (int)m);
    }
    // Reached on every path, drawn or not, since the job owns one reference to the points as well
    // as its own memory.
    job->points->Release();
    DeleteLineJob(job);
}

void TrailRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID_TrailRenderer, kTransformChanged, &TrailTransformChangedHandler,
                                       kMessageParameterInt);
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeTrail].Register(&RendererCullingOutputReady);
}

void TrailRenderer::CleanupClass()
{
    GlobalCallbacks::Get().rendererCullingOutput[kRendererTypeTrail].Unregister(&RendererCullingOutputReady);
}

void RegisterClass_TrailRenderer()
{
    RegisterInitializeClassCallback(TrailRenderer::GetClassIDStatic(), &TrailRenderer::RegisterClass,
                                    &TrailRenderer::InitializeClass, nullptr, &TrailRenderer::CleanupClass);
}
