#pragma once
// Our own small occlusion kit, standing in for the platform's occlusion library that this machine
// lacks. It offers exactly what the engine's occlusion module calls: tomes loaded from bytes, index
// lists, occlusion buffers, visibility records, gate-state vectors, camera transforms, queries and
// shadow cullers.
//
// A tome describes the static scene as objects (a user ID, a box and the cluster holding it),
// clusters (boxes of space) and gates (doorways between two clusters, with a user ID and a box).
// The portal query finds the cluster holding the camera, spreads through every open gate that the
// frustum sees, and reports the objects of the reached clusters that the frustum sees. The
// occlusion buffer keeps no depth: nothing hides a box but the frustum of the query that wrote the
// buffer (an unwritten buffer sees every box).
//
// Stored form (little-endian, 4-byte fields), version 1:
//   header  "OTOM", uint32 version, uint32 total size, uint32 status (0 when stored),
//           uint32 object count, uint32 cluster count, uint32 gate count, uint32 reserved (0)
//   objects int32 user ID, int32 cluster (-1: in no cluster, always reached), float min[3], max[3]
//   clusters float min[3], max[3]
//   gates   int32 user ID, int32 cluster A, int32 cluster B, float min[3], max[3]
// A tome is its bytes: a loaded tome's memory begins with that header, so its first getSize()
// bytes are the stored form again.
#include <cstddef>
#include <cstdint>

namespace Umbra
{
enum
{
    kTomeVersion = 1,
    kTomeHeaderSize = 32,
    kTomeObjectRecordSize = 32,
    kTomeClusterRecordSize = 24,
    kTomeGateRecordSize = 36
};

// A tome's status after loading; anything but kTomeOK is not usable.
enum TomeStatus
{
    kTomeOK = 0,
    kTomeNotATome = 1,     // no header or a foreign magic
    kTomeWrongVersion = 2, // an older or newer stored form
    kTomeDamaged = 3,      // sizes or records do not add up
    kTomeOutOfMemory = 4
};

// What a query answers.
enum QueryStatus
{
    kQueryOK = 0,
    kQueryOutsideData = 5, // the camera is in no cluster: the data cannot say what it sees
    kQueryBadInput = 6     // no usable tome, or an output list is missing
};

// Portal query flags.
enum QueryFlags
{
    kQueryFlagIgnoreCameraPosition = 1, // every cluster counts as reached
    kQueryFlagFrustumCullObjects = 2    // report only the objects whose box the frustum sees
};

// The box test's answer.
enum BoxVisibility
{
    kBoxOccluded = 0,
    kBoxVisible = 1
};

// Memory for tomes; the kit allocates through it and nothing else.
class Allocator
{
public:
    virtual void* allocate(size_t size, const char* info) = 0;
    virtual void deallocate(void* pointer) = 0;

protected:
    ~Allocator() {}
};

class Tome
{
public:
    int getStatus() const;
    uint32_t getSize() const;
    int getObjectCount() const;
    int getObjectUserID(int object) const;
    int getClusterCount() const;
    int getGateCount() const;
    int getGateUserID(int gate) const;
    // Bytes of a gate-state vector for this tome (a multiple of 16).
    uint32_t getGateStateSize() const;

    // What the query reads; indices are checked by the caller.
    void getObjectBounds(int object, float* minimum, float* maximum) const;
    int getObjectCluster(int object) const;
    void getClusterBounds(int cluster, float* minimum, float* maximum) const;
    void getGateBounds(int gate, float* minimum, float* maximum) const;
    int getGateClusterA(int gate) const;
    int getGateClusterB(int gate) const;

private:
    Tome() = delete;
};

// Never null for an allocator that gives memory: bytes that are no tome give a tome whose status
// says why. Free it with freeTome either way.
const Tome* loadTomeFromBuffer(const uint8_t* data, size_t size, Allocator& allocator);
void freeTome(const Tome* tome, Allocator& allocator);

// A fixed-capacity list of indices over the caller's storage.
class IndexList
{
public:
    IndexList(int* storage, int capacity) : m_Storage(storage), m_Capacity(capacity < 0 ? 0 : capacity), m_Size(0) {}
    int* getPtr() const { return m_Storage; }
    int getSize() const { return m_Size; }
    int getCapacity() const { return m_Capacity; }
    void setSize(int size) { m_Size = size < 0 ? 0 : (size > m_Capacity ? m_Capacity : size); }
    // False when full.
    bool pushBack(int value);

private:
    int* m_Storage;
    int m_Capacity;
    int m_Size;
};

class OcclusionBuffer;

// Where a portal query writes: the reached clusters, the visible objects and the buffer.
class Visibility
{
public:
    Visibility(IndexList* objects, OcclusionBuffer* buffer, IndexList* clusters)
        : m_Objects(objects), m_Buffer(buffer), m_Clusters(clusters)
    {
    }
    IndexList* getOutputObjects() const { return m_Objects; }
    IndexList* getOutputClusters() const { return m_Clusters; }
    OcclusionBuffer* getOutputBuffer() const { return m_Buffer; }

private:
    IndexList* m_Objects;
    OcclusionBuffer* m_Buffer;
    IndexList* m_Clusters;
};

// One open/closed state per gate over the caller's storage (getGateStateSize bytes). A cleared
// vector has every gate open.
class GateStateVector
{
public:
    GateStateVector(void* storage, size_t bytes, bool clear);
    void setState(int gate, bool open);
    bool isOpen(int gate) const;
    size_t getGateCapacity() const { return m_Bytes * 8; }

private:
    uint8_t* m_Storage;
    size_t m_Bytes;
};

class CameraTransform
{
public:
    enum DepthRange
    {
        kDepthRangeMinusOneToOne = 0,
        kDepthRangeZeroToOne = 1
    };
    enum MatrixFormat
    {
        kColumnMajor = 0, // element (row r, column c) at r + 4c
        kRowMajor = 1
    };
    enum
    {
        kMaxUserClipPlanes = 8
    };

    CameraTransform();
    void set(const float* worldToClip, const float* position, DepthRange depthRange = kDepthRangeMinusOneToOne,
             MatrixFormat format = kColumnMajor);
    // Planes as (nx, ny, nz, d), inside where n.p + d >= 0; more than 8 keep the first 8.
    void setUserClipPlanes(const float* planes, int count);

    const float* getPosition() const { return m_Position; }
    // The box is not outside any frustum or user plane.
    bool isBoxInside(const float* minimum, const float* maximum) const;

private:
    float m_Planes[6 + kMaxUserClipPlanes][4];
    int m_PlaneCount;
    float m_Position[3];
};

class OcclusionBuffer
{
public:
    OcclusionBuffer() : m_Written(false) {}
    BoxVisibility isAABBVisible(const float* minimum, const float* maximum) const;
    // An unwritten buffer takes the other's frustum; a written one keeps its own (the query jobs of
    // one camera share it).
    void combine(const OcclusionBuffer& other);
    bool isWritten() const { return m_Written; }
    void write(const CameraTransform& camera)
    {
        m_Camera = camera;
        m_Written = true;
    }

private:
    CameraTransform m_Camera;
    bool m_Written;
};

// Shadow casting for one directional light: the receivers the camera sees, and whether a caster box
// can throw a shadow on any of them.
class ShadowCuller
{
public:
    enum
    {
        kMaxReceivers = 2048
    };
    ShadowCuller();
    // An unbuilt culler, or one with more receivers than it holds, lets every box through.
    bool isActiveAABB(const float* minimum, const float* maximum) const;

private:
    friend class Query;
    void reset();
    void setLightDirection(const float* direction);
    void addReceiver(const float* minimum, const float* maximum);

    bool m_Built;
    bool m_Overflow;
    int m_ReceiverCount;
    float m_Direction[3];
    float m_Receivers[kMaxReceivers][6];
};

class Query
{
public:
    // Clusters the reach step can track; a tome with more reaches all of them.
    enum
    {
        kMaxTrackedClusters = 65536
    };
    explicit Query(const Tome* tome);

    void setGateStates(const GateStateVector* states) { m_GateStates = states; }
    void setDebugRenderer(void* renderer) { m_DebugRenderer = renderer; }

    // Job jobIndex of jobCount reports the objects of its share of the tome; every job reports all
    // reached clusters. A positive distance drops objects farther than it from the camera.
    QueryStatus queryPortalVisibility(uint32_t flags, Visibility& output, const CameraTransform& camera, float distance,
                                      float lodDistance, const void* objectDistances, int jobIndex, int jobCount);
    // Receivers: the objects the camera's visibility reports and the given boxes (pairs of min and
    // max corners, six floats each).
    QueryStatus queryMaskShadowCuller(ShadowCuller& culler, const Visibility& camera, const float* lightDirection,
                                      const float* boxCorners, int boxCount);
    // Appends the objects of job jobIndex's share whose box the culler lets through.
    QueryStatus queryStaticShadowCasters(const ShadowCuller& culler, IndexList& output, int jobIndex, int jobCount);
    // Keeps, in order, the lights (indices into spheres: x, y, z, radius) whose sphere's box meets a
    // reached cluster; an empty cluster list keeps every light.
    QueryStatus queryLocalLights(IndexList& lights, const float* spheres, const IndexList& clusters);

private:
    bool isOpen(int gate) const;
    void jobRange(int jobIndex, int jobCount, int& begin, int& end) const;

    const Tome* m_Tome;
    const GateStateVector* m_GateStates;
    void* m_DebugRenderer;
    uint8_t m_Reached[kMaxTrackedClusters / 8];
};
} // namespace Umbra
