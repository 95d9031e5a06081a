#include "Platform/Umbra/UmbraKit.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Umbra
{
namespace
{
const uint8_t kMagic[4] = {'O', 'T', 'O', 'M'};

enum HeaderOffset
{
    kOffsetMagic = 0,
    kOffsetVersion = 4,
    kOffsetSize = 8,
    kOffsetStatus = 12,
    kOffsetObjectCount = 16,
    kOffsetClusterCount = 20,
    kOffsetGateCount = 24
};

// Stored fields are little-endian; read them byte by byte so that neither alignment nor the host's
// order matters.
uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void ReadBox(const uint8_t* p, float* minimum, float* maximum)
{
    for (int i = 0; i < 3; ++i)
    {
        minimum[i] = ReadF32(p + 4 * i);
        maximum[i] = ReadF32(p + 12 + 4 * i);
    }
}

// Finite and not inverted (NaN fails the comparison).
bool BoxIsValid(const uint8_t* p)
{
    float minimum[3], maximum[3];
    ReadBox(p, minimum, maximum);
    for (int i = 0; i < 3; ++i)
        if (!(minimum[i] <= maximum[i]) || !std::isfinite(minimum[i]) || !std::isfinite(maximum[i]))
            return false;
    return true;
}

bool ClusterIndexIsValid(int32_t cluster, uint32_t clusterCount, bool allowNone)
{
    if (cluster == -1)
        return allowNone;
    return cluster >= 0 && (uint32_t)cluster < clusterCount;
}

const uint8_t* Bytes(const Tome* tome)
{
    return reinterpret_cast<const uint8_t*>(tome);
}

TomeStatus Validate(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kTomeHeaderSize || std::memcmp(data, kMagic, 4) != 0)
        return kTomeNotATome;
    if (ReadU32(data + kOffsetVersion) != kTomeVersion)
        return kTomeWrongVersion;
    if (ReadU32(data + kOffsetSize) != size || ReadU32(data + kOffsetStatus) != 0)
        return kTomeDamaged;
    const uint64_t objects = ReadU32(data + kOffsetObjectCount);
    const uint64_t clusters = ReadU32(data + kOffsetClusterCount);
    const uint64_t gates = ReadU32(data + kOffsetGateCount);
    const uint64_t expected = kTomeHeaderSize + objects * kTomeObjectRecordSize + clusters * kTomeClusterRecordSize +
                              gates * kTomeGateRecordSize;
    if (expected != size || objects > 0x7FFFFFFFu || clusters > 0x7FFFFFFFu || gates > 0x7FFFFFFFu)
        return kTomeDamaged;
    const uint8_t* p = data + kTomeHeaderSize;
    for (uint64_t i = 0; i < objects; ++i, p += kTomeObjectRecordSize)
        if (!ClusterIndexIsValid((int32_t)ReadU32(p + 4), (uint32_t)clusters, true) || !BoxIsValid(p + 8))
            return kTomeDamaged;
    for (uint64_t i = 0; i < clusters; ++i, p += kTomeClusterRecordSize)
        if (!BoxIsValid(p))
            return kTomeDamaged;
    for (uint64_t i = 0; i < gates; ++i, p += kTomeGateRecordSize)
        if (!ClusterIndexIsValid((int32_t)ReadU32(p + 4), (uint32_t)clusters, false) ||
            !ClusterIndexIsValid((int32_t)ReadU32(p + 8), (uint32_t)clusters, false) || !BoxIsValid(p + 12))
            return kTomeDamaged;
    return kTomeOK;
}

bool BoxesOverlap(const float* aMin, const float* aMax, const float* bMin, const float* bMax)
{
    for (int i = 0; i < 3; ++i)
        if (aMax[i] < bMin[i] || bMax[i] < aMin[i])
            return false;
    return true;
}

// Squared distance from a point to the nearest point of a box.
float DistanceSquaredToBox(const float* point, const float* minimum, const float* maximum)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = 0.0f;
        if (point[i] < minimum[i])
            d = minimum[i] - point[i];
        else if (point[i] > maximum[i])
            d = point[i] - maximum[i];
        sum += d * d;
    }
    return sum;
}
} // namespace

// ---- tome ----------------------------------------------------------------------------------------

const Tome* loadTomeFromBuffer(const uint8_t* data, size_t size, Allocator& allocator)
{
    const TomeStatus status = Validate(data, size);
    // A refused tome still needs its header to answer its status.
    const size_t blockSize = status == kTomeOK ? size : (size_t)kTomeHeaderSize;
    uint8_t* block = static_cast<uint8_t*>(allocator.allocate(blockSize, "Umbra tome"));
    if (block == nullptr)
        return nullptr;
    if (status == kTomeOK)
        std::memcpy(block, data, size);
    else
    {
        std::memset(block, 0, kTomeHeaderSize);
        std::memcpy(block, kMagic, 4);
        WriteU32(block + kOffsetVersion, kTomeVersion);
        WriteU32(block + kOffsetSize, kTomeHeaderSize);
        WriteU32(block + kOffsetStatus, (uint32_t)status);
    }
    return reinterpret_cast<const Tome*>(block);
}

void freeTome(const Tome* tome, Allocator& allocator)
{
    if (tome != nullptr)
        allocator.deallocate(const_cast<uint8_t*>(Bytes(tome)));
}

int Tome::getStatus() const
{
    return (int)ReadU32(Bytes(this) + kOffsetStatus);
}

uint32_t Tome::getSize() const
{
    return ReadU32(Bytes(this) + kOffsetSize);
}

int Tome::getObjectCount() const
{
    return getStatus() == kTomeOK ? (int)ReadU32(Bytes(this) + kOffsetObjectCount) : 0;
}

int Tome::getClusterCount() const
{
    return getStatus() == kTomeOK ? (int)ReadU32(Bytes(this) + kOffsetClusterCount) : 0;
}

int Tome::getGateCount() const
{
    return getStatus() == kTomeOK ? (int)ReadU32(Bytes(this) + kOffsetGateCount) : 0;
}

uint32_t Tome::getGateStateSize() const
{
    const uint32_t bytes = ((uint32_t)getGateCount() + 7u) / 8u;
    return (bytes + 15u) & ~15u;
}

static const uint8_t* ObjectRecord(const Tome* tome, int object)
{
    return Bytes(tome) + kTomeHeaderSize + (size_t)object * kTomeObjectRecordSize;
}

static const uint8_t* ClusterRecord(const Tome* tome, int cluster)
{
    return Bytes(tome) + kTomeHeaderSize + (size_t)tome->getObjectCount() * kTomeObjectRecordSize +
           (size_t)cluster * kTomeClusterRecordSize;
}

static const uint8_t* GateRecord(const Tome* tome, int gate)
{
    return Bytes(tome) + kTomeHeaderSize + (size_t)tome->getObjectCount() * kTomeObjectRecordSize +
           (size_t)tome->getClusterCount() * kTomeClusterRecordSize + (size_t)gate * kTomeGateRecordSize;
}

int Tome::getObjectUserID(int object) const
{
    return (int32_t)ReadU32(ObjectRecord(this, object));
}

int Tome::getObjectCluster(int object) const
{
    return (int32_t)ReadU32(ObjectRecord(this, object) + 4);
}

void Tome::getObjectBounds(int object, float* minimum, float* maximum) const
{
    ReadBox(ObjectRecord(this, object) + 8, minimum, maximum);
}

void Tome::getClusterBounds(int cluster, float* minimum, float* maximum) const
{
    ReadBox(ClusterRecord(this, cluster), minimum, maximum);
}

int Tome::getGateUserID(int gate) const
{
    return (int32_t)ReadU32(GateRecord(this, gate));
}

int Tome::getGateClusterA(int gate) const
{
    return (int32_t)ReadU32(GateRecord(this, gate) + 4);
}

int Tome::getGateClusterB(int gate) const
{
    return (int32_t)ReadU32(GateRecord(this, gate) + 8);
}

void Tome::getGateBounds(int gate, float* minimum, float* maximum) const
{
    ReadBox(GateRecord(this, gate) + 12, minimum, maximum);
}

// ---- lists, buffers, gate states -------------------------------------------------------------------

bool IndexList::pushBack(int value)
{
    if (m_Size >= m_Capacity)
        return false;
    m_Storage[m_Size++] = value;
    return true;
}

BoxVisibility OcclusionBuffer::isAABBVisible(const float* minimum, const float* maximum) const
{
    // No depth is kept: only the frustum hides a box.
    return !m_Written || m_Camera.isBoxInside(minimum, maximum) ? kBoxVisible : kBoxOccluded;
}

void OcclusionBuffer::combine(const OcclusionBuffer& other)
{
    if (!m_Written && other.m_Written)
        write(other.m_Camera);
}

GateStateVector::GateStateVector(void* storage, size_t bytes, bool clear)
    : m_Storage(static_cast<uint8_t*>(storage)), m_Bytes(storage != nullptr ? bytes : 0)
{
    if (clear && m_Storage != nullptr)
        std::memset(m_Storage, 0, m_Bytes);
}

// A set bit is a closed gate, so that zeroed storage opens every gate.
void GateStateVector::setState(int gate, bool open)
{
    if (gate < 0 || (size_t)gate >= getGateCapacity())
        return;
    const uint8_t bit = (uint8_t)(1u << (gate & 7));
    if (open)
        m_Storage[gate >> 3] &= (uint8_t)~bit;
    else
        m_Storage[gate >> 3] |= bit;
}

bool GateStateVector::isOpen(int gate) const
{
    if (gate < 0 || (size_t)gate >= getGateCapacity())
        return true;
    return (m_Storage[gate >> 3] & (1u << (gate & 7))) == 0;
}

// ---- camera ----------------------------------------------------------------------------------------

CameraTransform::CameraTransform() : m_PlaneCount(0), m_Position{0.0f, 0.0f, 0.0f}
{
    // Until set, the frustum planes let everything in.
    for (int p = 0; p < 6 + kMaxUserClipPlanes; ++p)
    {
        m_Planes[p][0] = m_Planes[p][1] = m_Planes[p][2] = 0.0f;
        m_Planes[p][3] = 1.0f;
    }
}

void CameraTransform::set(const float* m, const float* position, DepthRange depthRange, MatrixFormat format)
{
    // Row r of the matrix as (x, y, z, w).
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = format == kColumnMajor ? m[r + 4 * c] : m[4 * r + c];
    // Left, right, bottom, top, near, far of the clip volume.
    for (int c = 0; c < 4; ++c)
    {
        m_Planes[0][c] = rows[3][c] + rows[0][c];
        m_Planes[1][c] = rows[3][c] - rows[0][c];
        m_Planes[2][c] = rows[3][c] + rows[1][c];
        m_Planes[3][c] = rows[3][c] - rows[1][c];
        m_Planes[4][c] = depthRange == kDepthRangeZeroToOne ? rows[2][c] : rows[3][c] + rows[2][c];
        m_Planes[5][c] = rows[3][c] - rows[2][c];
    }
    m_PlaneCount = 6;
    for (int i = 0; i < 3; ++i)
        m_Position[i] = position[i];
}

void CameraTransform::setUserClipPlanes(const float* planes, int count)
{
    if (count > kMaxUserClipPlanes)
        count = kMaxUserClipPlanes;
    m_PlaneCount = 6;
    for (int i = 0; i < count; ++i, ++m_PlaneCount)
        for (int c = 0; c < 4; ++c)
            m_Planes[m_PlaneCount][c] = planes[4 * i + c];
}

bool CameraTransform::isBoxInside(const float* minimum, const float* maximum) const
{
    for (int p = 0; p < m_PlaneCount; ++p)
    {
        const float* plane = m_Planes[p];
        float distance = plane[3];
        for (int i = 0; i < 3; ++i)
        {
            const float center = (minimum[i] + maximum[i]) * 0.5f;
            const float extent = (maximum[i] - minimum[i]) * 0.5f;
            distance += plane[i] * center + std::fabs(plane[i]) * extent;
        }
        if (distance < 0.0f)
            return false;
    }
    return true;
}

// ---- shadow culler ---------------------------------------------------------------------------------

ShadowCuller::ShadowCuller()
{
    reset();
}

void ShadowCuller::reset()
{
    m_Built = false;
    m_Overflow = false;
    m_ReceiverCount = 0;
    m_Direction[0] = m_Direction[1] = 0.0f;
    m_Direction[2] = 1.0f;
}

void ShadowCuller::setLightDirection(const float* direction)
{
    for (int i = 0; i < 3; ++i)
        m_Direction[i] = direction[i];
    m_Built = true;
}

void ShadowCuller::addReceiver(const float* minimum, const float* maximum)
{
    if (m_ReceiverCount >= kMaxReceivers)
    {
        m_Overflow = true;
        return;
    }
    float* receiver = m_Receivers[m_ReceiverCount++];
    for (int i = 0; i < 3; ++i)
    {
        receiver[i] = minimum[i];
        receiver[3 + i] = maximum[i];
    }
}

bool ShadowCuller::isActiveAABB(const float* minimum, const float* maximum) const
{
    if (!m_Built || m_Overflow)
        return true;
    // The caster's shadow is its box swept along the light's line, both ways (a caster on either
    // side may matter to the engine's sign of the direction): it counts when that sweep meets a
    // receiver. Sweep the caster's centre against each receiver grown by the caster's half size.
    float center[3], extent[3];
    for (int i = 0; i < 3; ++i)
    {
        center[i] = (minimum[i] + maximum[i]) * 0.5f;
        extent[i] = (maximum[i] - minimum[i]) * 0.5f;
    }
    for (int r = 0; r < m_ReceiverCount; ++r)
    {
        const float* receiver = m_Receivers[r];
        float tMin = -INFINITY, tMax = INFINITY;
        bool hit = true;
        for (int i = 0; i < 3 && hit; ++i)
        {
            const float lo = receiver[i] - extent[i];
            const float hi = receiver[3 + i] + extent[i];
            if (m_Direction[i] == 0.0f)
            {
                hit = center[i] >= lo && center[i] <= hi;
                continue;
            }
            float t0 = (lo - center[i]) / m_Direction[i];
            float t1 = (hi - center[i]) / m_Direction[i];
            if (t0 > t1)
            {
                const float t = t0;
                t0 = t1;
                t1 = t;
            }
            tMin = t0 > tMin ? t0 : tMin;
            tMax = t1 < tMax ? t1 : tMax;
            hit = tMin <= tMax;
        }
        if (hit)
            return true;
    }
    return false;
}

// ---- queries ---------------------------------------------------------------------------------------

Query::Query(const Tome* tome) : m_Tome(tome), m_GateStates(nullptr), m_DebugRenderer(nullptr)
{
}

bool Query::isOpen(int gate) const
{
    return m_GateStates == nullptr || m_GateStates->isOpen(gate);
}

void Query::jobRange(int jobIndex, int jobCount, int& begin, int& end) const
{
    const int64_t count = m_Tome->getObjectCount();
    if (jobCount < 1 || jobIndex < 0 || jobIndex >= jobCount)
    {
        begin = end = 0;
        return;
    }
    begin = (int)(count * jobIndex / jobCount);
    end = (int)(count * (jobIndex + 1) / jobCount);
}

QueryStatus Query::queryPortalVisibility(uint32_t flags, Visibility& output, const CameraTransform& camera, float distance,
                                         float, const void*, int jobIndex, int jobCount)
{
    IndexList* objects = output.getOutputObjects();
    IndexList* clusters = output.getOutputClusters();
    if (objects != nullptr)
        objects->setSize(0);
    if (clusters != nullptr)
        clusters->setSize(0);
    if (m_Tome == nullptr || m_Tome->getStatus() != kTomeOK || objects == nullptr)
        return kQueryBadInput;

    const int clusterCount = m_Tome->getClusterCount();
    const bool trackAll = (flags & kQueryFlagIgnoreCameraPosition) != 0 || clusterCount > kMaxTrackedClusters;
    std::memset(m_Reached, trackAll ? 0xFF : 0, sizeof(m_Reached));
    if (!trackAll && clusterCount > 0)
    {
        int start = -1;
        float minimum[3], maximum[3];
        for (int c = 0; c < clusterCount && start < 0; ++c)
        {
            m_Tome->getClusterBounds(c, minimum, maximum);
            if (DistanceSquaredToBox(camera.getPosition(), minimum, maximum) == 0.0f)
                start = c;
        }
        if (start < 0)
            return kQueryOutsideData;
        m_Reached[start >> 3] |= (uint8_t)(1u << (start & 7));
        // Spread through open gates the frustum sees until nothing new is reached.
        const int gateCount = m_Tome->getGateCount();
        for (bool grew = true; grew;)
        {
            grew = false;
            for (int g = 0; g < gateCount; ++g)
            {
                const int a = m_Tome->getGateClusterA(g);
                const int b = m_Tome->getGateClusterB(g);
                const bool reachedA = (m_Reached[a >> 3] & (1u << (a & 7))) != 0;
                const bool reachedB = (m_Reached[b >> 3] & (1u << (b & 7))) != 0;
                if (reachedA == reachedB || !isOpen(g))
                    continue;
                m_Tome->getGateBounds(g, minimum, maximum);
                if (!camera.isBoxInside(minimum, maximum))
                    continue;
                const int next = reachedA ? b : a;
                m_Reached[next >> 3] |= (uint8_t)(1u << (next & 7));
                grew = true;
            }
        }
    }
    auto reached = [&](int cluster) {
        return cluster < 0 || trackAll || (m_Reached[cluster >> 3] & (1u << (cluster & 7))) != 0;
    };

    if (clusters != nullptr)
        for (int c = 0; c < clusterCount; ++c)
            if (reached(c))
                clusters->pushBack(c);

    int begin, end;
    jobRange(jobIndex, jobCount, begin, end);
    const float distanceSquared = distance * distance;
    for (int o = begin; o < end; ++o)
    {
        if (!reached(m_Tome->getObjectCluster(o)))
            continue;
        float minimum[3], maximum[3];
        m_Tome->getObjectBounds(o, minimum, maximum);
        if ((flags & kQueryFlagFrustumCullObjects) != 0 && !camera.isBoxInside(minimum, maximum))
            continue;
        if (distance > 0.0f && DistanceSquaredToBox(camera.getPosition(), minimum, maximum) > distanceSquared)
            continue;
        if (!objects->pushBack(o))
            break;
    }
    if (output.getOutputBuffer() != nullptr)
        output.getOutputBuffer()->write(camera);
    return kQueryOK;
}

QueryStatus Query::queryMaskShadowCuller(ShadowCuller& culler, const Visibility& camera, const float* lightDirection,
                                         const float* boxCorners, int boxCount)
{
    culler.reset();
    if (m_Tome == nullptr || m_Tome->getStatus() != kTomeOK || lightDirection == nullptr)
        return kQueryBadInput;
    culler.setLightDirection(lightDirection);
    if (const IndexList* objects = camera.getOutputObjects())
    {
        const int objectCount = m_Tome->getObjectCount();
        for (int i = 0; i < objects->getSize(); ++i)
        {
            const int object = objects->getPtr()[i];
            if (object < 0 || object >= objectCount)
                continue;
            float minimum[3], maximum[3];
            m_Tome->getObjectBounds(object, minimum, maximum);
            culler.addReceiver(minimum, maximum);
        }
    }
    for (int i = 0; boxCorners != nullptr && i < boxCount; ++i)
        culler.addReceiver(boxCorners + 6 * i, boxCorners + 6 * i + 3);
    return kQueryOK;
}

QueryStatus Query::queryStaticShadowCasters(const ShadowCuller& culler, IndexList& output, int jobIndex, int jobCount)
{
    if (m_Tome == nullptr || m_Tome->getStatus() != kTomeOK)
        return kQueryBadInput;
    int begin, end;
    jobRange(jobIndex, jobCount, begin, end);
    for (int o = begin; o < end; ++o)
    {
        float minimum[3], maximum[3];
        m_Tome->getObjectBounds(o, minimum, maximum);
        if (culler.isActiveAABB(minimum, maximum) && !output.pushBack(o))
            break;
    }
    return kQueryOK;
}

QueryStatus Query::queryLocalLights(IndexList& lights, const float* spheres, const IndexList& clusters)
{
    if (m_Tome == nullptr || m_Tome->getStatus() != kTomeOK || spheres == nullptr)
        return kQueryBadInput;
    if (clusters.getSize() == 0)
        return kQueryOK;
    const int clusterCount = m_Tome->getClusterCount();
    int kept = 0;
    for (int i = 0; i < lights.getSize(); ++i)
    {
        const int light = lights.getPtr()[i];
        const float* sphere = spheres + 4 * (size_t)light;
        const float lightMin[3] = {sphere[0] - sphere[3], sphere[1] - sphere[3], sphere[2] - sphere[3]};
        const float lightMax[3] = {sphere[0] + sphere[3], sphere[1] + sphere[3], sphere[2] + sphere[3]};
        bool seen = false;
        for (int c = 0; c < clusters.getSize() && !seen; ++c)
        {
            const int cluster = clusters.getPtr()[c];
            if (cluster < 0 || cluster >= clusterCount)
                continue;
            float minimum[3], maximum[3];
            m_Tome->getClusterBounds(cluster, minimum, maximum);
            seen = BoxesOverlap(lightMin, lightMax, minimum, maximum);
        }
        if (seen)
            lights.getPtr()[kept++] = light;
    }
    lights.setSize(kept);
    return kQueryOK;
}
} // namespace Umbra
