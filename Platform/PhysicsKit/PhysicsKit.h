#pragma once
// Our 3D physics kit: the rigid-body operations the engine's 3D physics calls, over Debian's Bullet.
// No engine code. A scene steps its actors once per simulate call; fetchResults hands the pairs that
// began, kept or stopped touching (compared from the collision manifolds before and after the step)
// to the scene's event callback. Every actor's pose is kept apart from its centre of mass: Bullet
// simulates the centre-of-mass frame and the shapes sit shifted inside it.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef uint16_t PxU16;
typedef uint8_t PxU8;
typedef float PxReal;

const PxU32 PX_PHYSICS_VERSION = 0x03030100;

struct PxVec3
{
    PxVec3() : x(0), y(0), z(0) {}
    PxVec3(float a, float b, float c) : x(a), y(b), z(c) {}
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }
    bool isFinite() const;
    float x, y, z;
};

struct PxQuat
{
    PxQuat() : x(0), y(0), z(0), w(1) {}
    PxQuat(float a, float b, float c, float d) : x(a), y(b), z(c), w(d) {}
    bool isFinite() const;
    // Finite and of unit length within 1e-2.
    bool isSane() const;
    PxVec3 rotate(const PxVec3& v) const;
    PxQuat operator*(const PxQuat& o) const;
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    float x, y, z, w;
};

struct PxTransform
{
    PxTransform() {}
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxTransform operator*(const PxTransform& o) const { return PxTransform(q.rotate(o.p) + p, q * o.q); }
    PxTransform getInverse() const;
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    bool isFinite() const { return p.isFinite() && q.isFinite(); }
    PxQuat q;
    PxVec3 p;
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxTolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// The four 32-bit words every shape carries for the filter shader and for queries.
struct PxFilterData
{
    PxFilterData() : word0(0), word1(0), word2(0), word3(0) {}
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    PxU32 word0, word1, word2, word3;
};

enum PxErrorCode
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode code, const char* message, const char* file, int line) = 0;
};

class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    // 16-byte aligned.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class PxFoundation
{
public:
    virtual ~PxFoundation() {}
    virtual void release() = 0;
    // Codes whose bit is clear are not reported.
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
};

// One foundation per process: Bullet's allocations go through its allocator until it is released.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);

enum PxCombineMode
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3
};

class PxMaterial
{
public:
    void release();
    void setDynamicFriction(float v) { m_DynamicFriction = v; }
    void setStaticFriction(float v) { m_StaticFriction = v; }
    void setRestitution(float v) { m_Restitution = v; }
    void setFrictionCombineMode(PxCombineMode m) { m_FrictionCombine = m; }
    void setRestitutionCombineMode(PxCombineMode m) { m_RestitutionCombine = m; }
    void setFlags(PxU32 flags) { m_Flags = flags; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getStaticFriction() const { return m_StaticFriction; }
    float getRestitution() const { return m_Restitution; }
    PxCombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    PxCombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    PxU32 getFlags() const { return m_Flags; }
    // The rule two touching materials follow: the higher of the two modes applies.
    static float combine(float a, PxCombineMode modeA, float b, PxCombineMode modeB);
    void* userData = nullptr;

private:
    friend class PxPhysics;
    PxMaterial() {}
    ~PxMaterial() {}
    class PxPhysics* m_Physics = nullptr;
    float m_DynamicFriction = 0.5f, m_StaticFriction = 0.5f, m_Restitution = 0;
    PxCombineMode m_FrictionCombine = eAVERAGE, m_RestitutionCombine = eAVERAGE;
    PxU32 m_Flags = 0;
};

enum PxGeometryType
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1
};

struct PxGeometry
{
    PxGeometryType getType() const { return type; }
    PxGeometryType type = eINVALID;

protected:
    explicit PxGeometry(PxGeometryType t) : type(t) {}
};

struct PxBoxGeometry : PxGeometry
{
    PxBoxGeometry() : PxGeometry(eBOX) {}
    explicit PxBoxGeometry(const PxVec3& half) : PxGeometry(eBOX), halfExtents(half) {}
    PxVec3 halfExtents;
};

struct PxSphereGeometry : PxGeometry
{
    PxSphereGeometry() : PxGeometry(eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(eSPHERE), radius(r) {}
    float radius = 0;
};

// Lies along its local X axis.
struct PxCapsuleGeometry : PxGeometry
{
    PxCapsuleGeometry() : PxGeometry(eCAPSULE) {}
    PxCapsuleGeometry(float r, float h) : PxGeometry(eCAPSULE), radius(r), halfHeight(h) {}
    float radius = 0, halfHeight = 0;
};

class PxConvexMesh;
class PxTriangleMesh;

// A mesh's scale along the axes of the scale rotation.
struct PxMeshScale
{
    PxMeshScale() : scale(1, 1, 1) {}
    explicit PxMeshScale(const PxVec3& s) : scale(s) {}
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    bool isIdentity() const { return scale.x == 1 && scale.y == 1 && scale.z == 1; }
    PxVec3 scale;
    PxQuat rotation;
};

struct PxConvexMeshGeometry : PxGeometry
{
    PxConvexMeshGeometry() : PxGeometry(eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale()) : PxGeometry(eCONVEXMESH), scale(s), convexMesh(mesh) {}
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

struct PxTriangleMeshGeometry : PxGeometry
{
    PxTriangleMeshGeometry() : PxGeometry(eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(eTRIANGLEMESH), scale(s), triangleMesh(mesh)
    {
    }
    PxMeshScale scale;
    PxU32 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

class PxHeightField;

// A grid of heights: sample (row, column) lies at (row x rowScale, height x heightScale, column x
// columnScale) in the shape's frame.
struct PxHeightFieldGeometry : PxGeometry
{
    PxHeightFieldGeometry() : PxGeometry(eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* field, PxU32 flags, float height, float row, float column)
        : PxGeometry(eHEIGHTFIELD), heightField(field), heightScale(height), rowScale(row), columnScale(column), heightFieldFlags(flags)
    {
    }
    PxHeightField* heightField = nullptr;
    float heightScale = 1, rowScale = 1, columnScale = 1;
    PxU32 heightFieldFlags = 0;
};

// A geometry of any kind, by value.
struct PxGeometryHolder
{
    PxGeometryType getType() const { return type; }
    PxGeometryType type = eINVALID;
    PxBoxGeometry box;
    PxSphereGeometry sphere;
    PxCapsuleGeometry capsule;
    PxConvexMeshGeometry convexMesh;
    PxTriangleMeshGeometry triangleMesh;
    PxHeightFieldGeometry heightField;
};

enum PxShapeFlag
{
    eSIMULATION_SHAPE = 0x1,
    eSCENE_QUERY_SHAPE = 0x2,
    eTRIGGER_SHAPE = 0x4,
    eVISUALIZATION = 0x8
};

enum PxActorType
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
    eCLOTH = 3
};

enum PxActorTypeSelection
{
    eSELECT_RIGID_STATIC = 1,
    eSELECT_RIGID_DYNAMIC = 2,
    eSELECT_CLOTH = 0x20
};

enum PxRigidBodyFlag
{
    eKINEMATIC = 0x1,
    eENABLE_CCD = 0x4
};

enum PxActorFlag
{
    eDISABLE_GRAVITY = 0x2
};

enum PxForceMode
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3
};

class PxRigidActor;
class PxScene;
namespace kit
{
struct ActorImpl;
struct ShapeImpl;
struct SceneImpl;
} // namespace kit

class PxShape
{
public:
    PxRigidActor* getActor() const;
    PxGeometryType getGeometryType() const;
    PxGeometryHolder getGeometry() const;
    // Refused (code 4) when not finite or of the other kind.
    void setGeometry(const PxGeometry& geometry);
    PxTransform getLocalPose() const;
    void setLocalPose(const PxTransform& pose);
    PxFilterData getSimulationFilterData() const;
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const;
    void setQueryFilterData(const PxFilterData& data);
    PxU32 getFlags() const;
    void setFlags(PxU32 flags);
    void setFlag(PxShapeFlag flag, bool value);
    // A height field's cells name their material by index into this list; other shapes use the first.
    void setMaterials(PxMaterial* const* materials, PxU16 count);
    PxMaterial* getMaterial() const;
    PxU16 getNbMaterials() const;
    // The material of the face a hit or contact names (PxQueryHit::faceIndex, internalFaceIndex0/1):
    // on a height field the cell's, an index past the list giving the first; null for a hole.
    PxMaterial* getMaterialFromInternalFaceIndex(PxU32 faceIndex) const;
    float getContactOffset() const;
    void setContactOffset(float offset);
    float getRestOffset() const;
    void setRestOffset(float offset);
    // False (and the argument untouched) for shapes of another kind.
    bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const;
    void* userData = nullptr;

private:
    friend struct kit::ShapeImpl;
    friend struct kit::ActorImpl;
    PxShape() {}
    kit::ShapeImpl* impl() const;
};

class PxActor
{
public:
    virtual ~PxActor() {}
    virtual PxActorType getType() const = 0;
    PxScene* getScene() const;
    void release();
    void setActorFlag(PxActorFlag flag, bool value);
    PxU32 getActorFlags() const;
    void* userData = nullptr;

protected:
    friend struct kit::ActorImpl;
    friend class PxScene;
    friend class PxPhysics;
    kit::ActorImpl* m_Impl = nullptr;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const;
    // Refused (code 4) when not finite.
    void setGlobalPose(const PxTransform& pose, bool autowake = true);
    // Null and code 4 for a non-finite geometry or pose, or a missing material.
    PxShape* createShape(const PxGeometry& geometry, PxMaterial& material, PxU32 shapeFlags = 0xB);
    // Releases the shape; the pairs it took part in are reported lost (removed) after the next step.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const;
};

class PxRigidStatic : public PxRigidActor
{
public:
    PxActorType getType() const override { return eRIGID_STATIC; }
};

class PxRigidBody : public PxRigidActor
{
public:
    float getMass() const;
    void setMass(float mass);
    PxVec3 getMassSpaceInertiaTensor() const;
    void setMassSpaceInertiaTensor(const PxVec3& inertia);
    // The centre of mass and the inertia frame, in actor space.
    PxTransform getCMassLocalPose() const;
    void setCMassLocalPose(const PxTransform& pose);
    PxVec3 getLinearVelocity() const;
    void setLinearVelocity(const PxVec3& velocity, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void setAngularVelocity(const PxVec3& velocity, bool autowake = true);
    float getLinearDamping() const;
    void setLinearDamping(float damping);
    float getAngularDamping() const;
    void setAngularDamping(float damping);
    float getMaxAngularVelocity() const;
    void setMaxAngularVelocity(float velocity);
    float getMaxDepenetrationVelocity() const;
    void setMaxDepenetrationVelocity(float velocity);
    void addForce(const PxVec3& force, PxForceMode mode = eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode mode = eFORCE, bool autowake = true);
    void setRigidBodyFlag(PxRigidBodyFlag flag, bool value);
    PxU32 getRigidBodyFlags() const;
    // Mass from the simulation shapes; the centre of mass from their volumes unless given.
    void setMassAndUpdateInertia(float mass, const PxVec3* massLocalPose = nullptr);
    // The mass from a density of the shapes' volumes.
    void updateMassAndInertia(float density);
};

class PxRigidDynamic : public PxRigidBody
{
public:
    PxActorType getType() const override { return eRIGID_DYNAMIC; }
    void setKinematicTarget(const PxTransform& target);
    bool getKinematicTarget(PxTransform& target) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    // Mass-normalised kinetic energy under which the body starts counting down to sleep.
    void setSleepThreshold(float threshold);
    float getSleepThreshold() const;
    void setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations = 1);
    void getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const;
};

// Filter shader results and pair flags.
enum PxFilterFlag
{
    eFILTER_DEFAULT = 0,
    eKILL = 1,
    eSUPPRESS = 2
};

enum PxPairFlag
{
    eSOLVE_CONTACT = 0x1,
    eMODIFY_CONTACTS = 0x2,
    eNOTIFY_TOUCH_FOUND = 0x4,
    eNOTIFY_TOUCH_PERSISTS = 0x8,
    eNOTIFY_TOUCH_LOST = 0x10,
    eNOTIFY_CONTACT_POINTS = 0x200,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800
};

// Attribute bit of a trigger shape.
const PxU32 kFilterObjectTrigger = 0x20;

typedef PxU32 (*PxSimulationFilterShader)(PxU32 attributes0, PxFilterData filterData0, PxU32 attributes1, PxFilterData filterData1,
                                          PxU16& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

// The filter shader that keeps every pair and solves it.
PxU32 PxDefaultSimulationFilterShader(PxU32 attributes0, PxFilterData filterData0, PxU32 attributes1, PxFilterData filterData1,
                                      PxU16& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

struct PxContactPairPoint
{
    PxVec3 position;
    float separation;
    PxVec3 normal;
    PxU32 internalFaceIndex0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1;
};

enum PxContactPairFlag
{
    eREMOVED_SHAPE_0 = 0x1,
    eREMOVED_SHAPE_1 = 0x2,
    eINTERNAL_HAS_IMPULSES = 0x20
};

struct PxContactPair
{
    // Up to the buffer's size, in the kit's order; the normal points the way shape 0 moves out.
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const;
    PxShape* shapes[2];
    PxU32 contactCount;
    PxU16 flags;
    PxU16 events;
    const PxContactPairPoint* points;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2];
    PxU16 flags; // 0x1, 0x2: actor removed
};

struct PxTriggerPair
{
    PxShape* triggerShape;
    PxRigidActor* triggerActor;
    PxShape* otherShape;
    PxRigidActor* otherActor;
    PxU32 status; // touch found 0x4, touch lost 0x10
    PxU8 flags;   // 0x1, 0x2: trigger or other shape removed
};

struct PxConstraintInfo
{
    void* constraint;
    void* externalReference;
    PxU32 type;
};

class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() {}
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};

class PxTaskManager;

// A unit of kit work handed to the CPU dispatcher: the dispatcher calls run, then release.
class PxBaseTask
{
public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// Runs the kit's tasks; the scene's step and its completion go through it.
class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }

private:
    PxCpuDispatcher* m_Dispatcher;
};

// A task submitted once its references are all removed; when it is released, it removes one
// reference from its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    // Makes the continuation wait for this task too.
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() { ++mRefCount; }
    void removeReference();
    PxI32 getReference() const { return mRefCount; }
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};

enum PxSceneFlag
{
    eENABLE_CCD_SCENE = 0x4,
    eADAPTIVE_FORCE = 0x10
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& s) : scale(s) {}
    PxTolerancesScale scale;
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = nullptr;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    // Runs the scene's tasks; without one the kit runs them at once on the submitting thread.
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxU32 flags = 0;
    float bounceThresholdVelocity = 2.0f;
};

struct PxSimulationStatistics
{
    PxU32 nbDynamicBodies = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbStaticBodies = 0;
};

// What every query hit names: the shape, its actor and, on a triangle mesh, the face hit.
struct PxQueryHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};

// A hit at a place: which of the fields are set (PxHitFlag), where, the surface normal, how far.
struct PxLocationHit : PxQueryHit
{
    PxU16 flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = 0;
};

// Of a ray: the barycentric coordinates inside the hit triangle too.
struct PxRaycastHit : PxLocationHit
{
    float u = 0, v = 0;
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

// The kinds of hit a filter answers: none drops the shape, a touch is listed, a block ends the cast there.
struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

struct PxQueryFlag
{
    enum Enum
    {
        eSTATIC = 0x1,
        eDYNAMIC = 0x2,
        ePREFILTER = 0x4,
        ePOSTFILTER = 0x8,
        eANY_HIT = 0x10,
        eNO_BLOCK = 0x20
    };
};

struct PxHitFlag
{
    enum Enum
    {
        ePOSITION = 0x1,
        eNORMAL = 0x2,
        eDISTANCE = 0x4,
        eUV = 0x8,
        eINITIAL_OVERLAP = 0x10,
        eMESH_MULTIPLE = 0x20,
        eMESH_ANY = 0x40,
        eMESH_BOTH_SIDES = 0x80,
        eMTD = 0x200
    };
};

struct PxQueryFilterData
{
    PxQueryFilterData() : flags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC) {}
    PxQueryFilterData(const PxFilterData& d, PxU32 f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxU32 f) : flags(f) {}
    PxFilterData data;
    PxU32 flags;
};

// Asked per candidate shape (with ePREFILTER) and per hit found (with ePOSTFILTER); hitFlags may be
// narrowed by the prefilter.
class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxU32& hitFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

// Receives a query's hits: the nearest blocking one in block, touches in batches through the touch
// buffer. processTouches answering false ends the query.
template<class HitType>
struct PxHitCallback
{
    PxHitCallback(HitType* touchBuffer, PxU32 touchCount) : touches(touchBuffer), maxNbTouches(touchCount) {}
    virtual ~PxHitCallback() {}
    virtual bool processTouches(const HitType* buffer, PxU32 count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// Keeps what fits: the block hit and up to the buffer's touches.
template<class HitType>
struct PxHitBuffer : PxHitCallback<HitType>
{
    PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchCount = 0) : PxHitCallback<HitType>(touchBuffer, touchCount) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

class PxScene
{
public:
    void release();
    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    // Submits one step by dt to the dispatcher; the completion task (given a reference for the
    // step) is released when the step has run. fetchResults then reports the pairs to the event
    // callback: without blocking it answers false while the step has not run.
    void simulate(float dt, PxBaseTask* completionTask = nullptr);
    bool checkResults(bool block = false);
    bool fetchResults(bool block = true);
    PxTaskManager* getTaskManager() const;
    PxCpuDispatcher* getCpuDispatcher() const;
    void setGravity(const PxVec3& gravity);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(float velocity);
    float getBounceThresholdVelocity() const;
    PxU32 getNbActors(PxU32 selection) const;
    PxU32 getActors(PxU32 selection, PxActor** buffer, PxU32 size, PxU32 start = 0) const;
    // The actor's pairs are filtered afresh in the next step.
    void resetFiltering(PxActor& actor);
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    void getSimulationStatistics(PxSimulationStatistics& statistics) const;
    PxU32 getFlags() const;

    // Scene queries over the query shapes. Touches beyond the nearest block are dropped; a sweep
    // that starts in a shape hits it at distance 0 (with eMTD: minus the depth at the deepest point,
    // the normal the way out). Non-finite arguments, negative distances and
    // zero-length directions are refused (code 4) and find nothing. The cache argument is unused.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxHitCallback<PxRaycastHit>& hitCall,
                 PxU32 hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr) const;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxHitCallback<PxSweepHit>& hitCall,
               PxU32 hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, const PxQueryFilterData& filterData = PxQueryFilterData(),
               PxQueryFilterCallback* filterCall = nullptr, const void* cache = nullptr, float inflation = 0) const;
    // The nearest blocking hit only.
    bool sweepSingle(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxU32 hitFlags, PxSweepHit& hit,
                     const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                     const void* cache = nullptr, float inflation = 0) const;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxHitCallback<PxOverlapHit>& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr) const;
    // Any shape the filter does not drop.
    bool overlapAny(const PxGeometry& geometry, const PxTransform& pose, PxOverlapHit& hit, const PxQueryFilterData& filterData = PxQueryFilterData(),
                    PxQueryFilterCallback* filterCall = nullptr) const;

private:
    friend class PxPhysics;
    PxScene() {}
    ~PxScene() {}
    kit::SceneImpl* m_Impl = nullptr;
};

class PxPhysics
{
public:
    void release();
    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    PxU32 getNbMaterials() const;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const;
    const PxTolerancesScale& getTolerancesScale() const { return m_Scale; }
    // The kit has no visual debugger: nothing is ever streamed to a listener.
    void* getPvdConnectionManager() const { return nullptr; }
    // Meshes from cooked bytes; null (and code 4) for damaged or foreign streams.
    PxConvexMesh* createConvexMesh(class PxInputStream& stream);
    PxTriangleMesh* createTriangleMesh(class PxInputStream& stream);
    // Null (and code 4) for a description of too few or too many samples.
    PxHeightField* createHeightField(const struct PxHeightFieldDesc& desc);
    // A cloth of the fabric's particles at the pose (particles in its frame); null and code 4 for
    // non-finite particles or pose, negative weights or a missing fabric.
    class PxCloth* createCloth(const PxTransform& globalPose, class PxClothFabric& fabric, const struct PxClothParticle* particles, PxU32 flags);

private:
    friend PxPhysics* PxCreatePhysics(PxU32, PxFoundation&, const PxTolerancesScale&);
    friend class PxMaterial;
    PxPhysics() {}
    ~PxPhysics() {}
    PxTolerancesScale m_Scale;
    PxMaterial** m_Materials = nullptr;
    PxU32 m_MaterialCount = 0, m_MaterialCapacity = 0;
};

// The SDK object on a foundation; null without one.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale);

namespace PxGeometryQuery
{
// The box, sphere or capsule geom0 at pose0 swept along the direction against geom1 (the same
// kinds) at pose1. Starting inside, the hit is at distance 0 (with eMTD: minus the depth, the
// normal the way out).
bool sweep(const PxVec3& unitDir, float maxDist, const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1, const PxTransform& pose1,
           PxSweepHit& sweepHit, PxU32 hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
PxBounds3 getWorldBounds(const PxGeometryHolder& geometry, const PxTransform& pose, float inflation = 1.01f);
// At most one hit, the nearest within maxDistance.
bool raycast(const PxVec3& origin, const PxVec3& unitDirection, const PxGeometryHolder& geometry, const PxTransform& pose,
             float maxDistance, PxRaycastHit& hit);
} // namespace PxGeometryQuery

// The world pose of a shape.
PxTransform PxShapeGlobalPose(const PxShape& shape);

// Sweeps of a whole body: each of its query shapes cast along the direction, the body's own
// shapes never hit. The index arguments name the swept shape among the body's shapes.
namespace PxRigidBodyExt
{
bool linearSweepSingle(PxRigidBody& body, const PxScene& scene, const PxVec3& unitDir, float distance, PxU32 outputFlags, PxSweepHit& closestHit,
                       PxU32& shapeIndex, const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                       const void* cache = nullptr, float inflation = 0);
// The touches (up to the buffer's size, overflow set when more were found) and the nearest block;
// the number of touches written.
PxI32 linearSweepMultiple(PxRigidBody& body, const PxScene& scene, const PxVec3& unitDir, float distance, PxU32 outputFlags, PxSweepHit* touchHitBuffer,
                          PxU32* touchHitShapeIndices, PxU32 touchHitBufferSize, PxSweepHit& block, PxI32& blockingShapeIndex, bool& overflow,
                          const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                          const void* cache = nullptr, float inflation = 0);
} // namespace PxRigidBodyExt

// ---- meshes and cooking ----------------------------------------------------------------------

class PxInputStream
{
public:
    // The bytes copied (fewer at the end).
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

struct PxConvexFlag
{
    enum Enum
    {
        e16_BIT_INDICES = 0x1,
        eCOMPUTE_CONVEX = 0x4
    };
};

struct PxMeshFlag
{
    enum Enum
    {
        eFLIPNORMALS = 0x1,
        e16_BIT_INDICES = 0x2
    };
};

// Points from which the hull is computed, at most vertexLimit of them kept.
struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxU32 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    const void* materialIndices = nullptr;
    float convexEdgeThreshold = 0.001f;
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& s = PxTolerancesScale()) : scale(s) {}
    PxTolerancesScale scale;
    // 0: this machine's byte order; 1: the other one.
    PxU32 targetPlatform = 0;
};

// A convex hull of at most 256 points, shared by the shapes made of it: released when the user
// and every shape let go.
class PxConvexMesh
{
public:
    void release();
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

// Triangles (32-bit indices) with the remap from each cooked triangle to the source's.
class PxTriangleMesh
{
public:
    void release();
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getNbTriangles() const;
    const PxU32* getTriangles() const;
    const PxU32* getTrianglesRemap() const;
    PxU32 getReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

// One height sample: the height and two material bytes, both read for the cell whose first corner
// (row, column) the sample is. The first's top bit (the tessellation bit) sets the cell's diagonal:
// from (row, column) to (row + 1, column + 1) when set, from (row + 1, column) to (row, column + 1)
// when clear. The low seven bits of each byte are the material of one of the cell's two triangles:
// byte 0 that of triangle 0, the one holding corner (row + 1, column) with the diagonal set and
// corner (row, column) without; byte 1 that of the other. Material eHOLE leaves its triangle out.
struct PxHeightFieldSample
{
    int16_t height = 0;
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};

struct PxHeightFieldMaterial
{
    enum Enum
    {
        eHOLE = 127
    };
};

struct PxHeightFieldFormat
{
    // Signed 16-bit heights with the tessellation bit and two material bytes.
    enum Enum
    {
        eS16_TM = 1
    };
};

// Rows by columns of samples (at least 2 by 2), row after row.
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;
    PxU32 nbColumns = 0;
    PxU32 format = PxHeightFieldFormat::eS16_TM;
    PxBoundedData samples;
    float thickness = -1;
    float convexEdgeThreshold = 0;
    PxU32 flags = 0;
};

class PxHeightField
{
public:
    void release();
    PxU32 getNbRows() const;
    PxU32 getNbColumns() const;
    // The stored height of a sample (not scaled).
    float getHeight(PxU32 row, PxU32 column) const;
    // A zeroed sample outside the field.
    PxHeightFieldSample getSample(PxU32 row, PxU32 column) const;
    // Triangle k (0 or 1) of cell (row, column) is face 2 * (row * columns + column) + k, the index
    // hits and contacts report. Its material (eHOLE for a hole; eHOLE past the field).
    PxU16 getTriangleMaterialIndex(PxU32 faceIndex) const;
    // Writes the sub-field's rows by columns of samples at (startRow, startColumn) in place; the part
    // outside the field is left out. The height range only grows unless shrinkBounds. Shapes made
    // before see the new samples. False (nothing written) for a description that is not valid.
    bool modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& subfield, bool shrinkBounds = false);
    PxU32 getReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

// The cooked container: magic, version, byte order, kind, counts, then the points, the triangles
// and their remap. Cooking takes its parameters per call, so threads may cook at once.
class PxCooking
{
public:
    void release();
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const { return cookConvexMesh(m_Params, desc, stream); }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const { return cookTriangleMesh(m_Params, desc, stream); }
    static bool cookConvexMesh(const PxCookingParams& params, const PxConvexMeshDesc& desc, PxOutputStream& stream);
    static bool cookTriangleMesh(const PxCookingParams& params, const PxTriangleMeshDesc& desc, PxOutputStream& stream);
    const PxCookingParams& getParams() const { return m_Params; }
    void setParams(const PxCookingParams& params) { m_Params = params; }

private:
    friend PxCooking* PxCreateCooking(PxU32, PxFoundation&, const PxCookingParams&);
    PxCookingParams m_Params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// ---- character controllers -----------------------------------------------------------------

struct PxExtendedVec3
{
    PxExtendedVec3() : x(0), y(0), z(0) {}
    PxExtendedVec3(double a, double b, double c) : x(a), y(b), z(c) {}
    double x, y, z;
};

struct PxControllerCollisionFlag
{
    enum Enum
    {
        eCOLLISION_SIDES = 0x1,
        eCOLLISION_UP = 0x2,
        eCOLLISION_DOWN = 0x4
    };
};

class PxController;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    float length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFFu;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// Shapes of no actor that only controllers meet: boxes and capsules (along their local x, as the
// kit's capsules are), each with the user's data its hits report.
struct PxObstacle
{
    PxGeometryType getType() const { return mType; }
    void* mUserData = nullptr;
    PxExtendedVec3 mPos;
    PxQuat mRot;

protected:
    explicit PxObstacle(PxGeometryType type) : mType(type) {}
    PxGeometryType mType;
};

struct PxBoxObstacle : PxObstacle
{
    PxBoxObstacle() : PxObstacle(eBOX) {}
    PxVec3 mHalfExtents;
};

struct PxCapsuleObstacle : PxObstacle
{
    PxCapsuleObstacle() : PxObstacle(eCAPSULE) {}
    float mHalfHeight = 0, mRadius = 0;
};

typedef PxU32 ObstacleHandle;
const ObstacleHandle INVALID_OBSTACLE_HANDLE = 0xFFFFFFFFu;

class PxControllerManager;

// A set of obstacles a move is given. Handles stay valid until their obstacle is removed; indices
// are dense and change when one is.
class PxObstacleContext
{
public:
    virtual void release() = 0;
    virtual PxControllerManager& getControllerManager() const = 0;
    // INVALID_OBSTACLE_HANDLE for a non-finite pose, a rotation that is not a unit, or a size that
    // is not positive (code 4).
    virtual ObstacleHandle addObstacle(const PxObstacle& obstacle) = 0;
    virtual bool removeObstacle(ObstacleHandle handle) = 0;
    // Replaces the obstacle, which must be of the same kind.
    virtual bool updateObstacle(ObstacleHandle handle, const PxObstacle& obstacle) = 0;
    virtual PxU32 getNbObstacles() const = 0;
    virtual const PxObstacle* getObstacle(PxU32 index) const = 0;
    virtual const PxObstacle* getObstacleByHandle(ObstacleHandle handle) const = 0;

protected:
    virtual ~PxObstacleContext() {}
};

struct PxControllerBehaviorFlag
{
    enum Enum
    {
        // Standing on it, the controller is carried along by its motion.
        eCCT_CAN_RIDE_ON_OBJECT = 1 << 0,
        // Never ground: the controller slides off it.
        eCCT_SLIDE = 1 << 1,
        // The user carries the controller: no riding by the kit.
        eCCT_USER_DEFINED_RIDE = 1 << 2
    };
};

// Asked, at each move, how the controller behaves on what it last stood on.
class PxControllerBehaviorCallback
{
public:
    virtual PxU32 getBehaviorFlags(const PxShape& shape, const PxActor& actor) = 0;
    virtual PxU32 getBehaviorFlags(const class PxController& controller) = 0;
    virtual PxU32 getBehaviorFlags(const PxObstacle& obstacle) = 0;

protected:
    virtual ~PxControllerBehaviorCallback() {}
};

// Told of what a move touches, during the move.
class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() {}
};

// Whether two controllers collide.
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerFilters
{
    explicit PxControllerFilters(const PxFilterData* data = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* controllers = nullptr)
        : mFilterData(data), mFilterCallback(callback), mFilterFlags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
          mCCTFilterCallback(controllers)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxU32 mFilterFlags;
    PxControllerFilterCallback* mCCTFilterCallback;
};

struct PxCapsuleClimbingMode
{
    enum Enum
    {
        eEASY = 0,
        eCONSTRAINED = 1
    };
};

// An upright capsule: radius and cylinder height, its centre at position.
struct PxCapsuleControllerDesc
{
    PxCapsuleControllerDesc() { setToDefault(); }
    void setToDefault();
    // Finite, positive sizes, a slope cosine in 0..1, step offset and contact offset not negative,
    // a material.
    bool isValid() const;
    PxExtendedVec3 position;
    PxVec3 upDirection;
    float slopeLimit, invisibleWallHeight, maxJumpHeight, contactOffset, stepOffset, density, scaleCoeff, volumeGrowth;
    PxUserControllerHitReport* reportCallback;
    PxControllerBehaviorCallback* behaviorCallback;
    PxU32 nonWalkableMode;
    PxMaterial* material;
    bool registerDeletionListener;
    void* userData;
    float radius, height;
    PxU32 climbingMode;
};

// Moved by displacements: each move sweeps the capsule (up by the step offset, along the ground,
// then down), sliding along what it meets and keeping the contact offset from it.
class PxController
{
public:
    virtual ~PxController() {}
    virtual void release() = 0;
    // The collision flags of the move; displacements shorter than minDist do not move. The
    // obstacles are met as shapes are (they pass no filter); one the controller starts inside is
    // passed through.
    virtual PxU32 move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters,
                       const PxObstacleContext* obstacles = nullptr) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    // A teleport: no sweep.
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float getStepOffset() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual void setSlopeLimit(float slopeLimit) = 0;
    virtual float getSlopeLimit() const = 0;
    virtual void invalidateCache() = 0;
    virtual void* getUserData() const = 0;
};

class PxCapsuleController : public PxController
{
public:
    virtual float getRadius() const = 0;
    virtual bool setRadius(float radius) = 0;
    virtual float getHeight() const = 0;
    virtual bool setHeight(float height) = 0;
};

// The controllers of one scene. Released controllers leave it; releasing the manager leaves its
// controllers to their owners.
class PxControllerManager
{
public:
    virtual ~PxControllerManager() {}
    virtual void release() = 0;
    // Null for a descriptor that is not valid.
    virtual PxController* createController(const PxCapsuleControllerDesc& desc) = 0;
    virtual PxU32 getNbControllers() const = 0;
    // Moves push controllers out of what they start inside.
    virtual void setOverlapRecoveryModule(bool enabled) = 0;
    virtual PxScene& getScene() const = 0;
    // An empty obstacle context of this manager, the caller's to release (before the manager).
    virtual PxObstacleContext* createObstacleContext() = 0;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// Queries of one shape, without the scene's broad phase.
namespace PxShapeExt
{
PxTransform getGlobalPose(const PxShape& shape, const PxRigidActor& actor);
// The shape's world bounds, from the shape as built (no geometry is made again).
PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation = 1.01f);
// The geometry at the pose swept along the direction against the shape alone. Starting inside, the
// hit is at distance 0 (with eMTD: minus the depth, along the way out, at the deepest point of the shape).
bool sweep(const PxShape& shape, const PxRigidActor& actor, const PxVec3& unitDir, float distance, const PxGeometry& otherGeom,
           const PxTransform& otherPose, PxSweepHit& sweepHit, PxU32 hitFlags);
} // namespace PxShapeExt
} // namespace physx

// Joints: each is a set of constraint rows of our own between two actors (either may be null or
// static, which stands for the world), built afresh from the actors' poses in every step.
namespace physx
{
namespace kit
{
struct JointImpl;
}

struct PxConstraintFlag
{
    enum Enum
    {
        eBROKEN = 0x1,
        ePROJECT_TO_ACTOR0 = 0x2,
        ePROJECT_TO_ACTOR1 = 0x4,
        ePROJECTION = 0x6,
        eCOLLISION_ENABLED = 0x8,
        eVISUALIZATION = 0x20,
        eDISABLE_PREPROCESSING = 0x200
    };
};

struct PxJointActorIndex
{
    enum Enum
    {
        eACTOR0 = 0,
        eACTOR1 = 1
    };
};

struct PxJointConcreteType
{
    enum Enum
    {
        eSPHERICAL = 256,
        eREVOLUTE = 257,
        ePRISMATIC = 258,
        eFIXED = 259,
        eDISTANCE = 260,
        eD6 = 261
    };
};

struct PxJointLimitParameters
{
    float restitution = 0, bounceThreshold = 0, stiffness = 0, damping = 0, contactDistance = 0;
    // Finite, none negative.
    bool isValid() const;
};

struct PxJointAngularLimitPair : PxJointLimitParameters
{
    PxJointAngularLimitPair(float lowerLimit, float upperLimit, float contactDist = -1.0f);
    bool isValid() const;
    float upper, lower;
};

// A limit on the distance along the limited linear axes.
struct PxJointLinearLimit : PxJointLimitParameters
{
    explicit PxJointLinearLimit(float extent, float contactDist = -1.0f);
    bool isValid() const;
    float value;
};

// An elliptical swing cone: the largest turns about the joint's y and z axes.
struct PxJointLimitCone : PxJointLimitParameters
{
    PxJointLimitCone(float yLimitAngle, float zLimitAngle, float contactDist = -1.0f);
    bool isValid() const;
    float yAngle, zAngle;
};

// The force of a joint's rows in the last step: the linear force and the torque about the anchor.
class PxConstraint
{
public:
    void getForce(PxVec3& linear, PxVec3& angular) const;
    void setMinResponseThreshold(float threshold);
    float getMinResponseThreshold() const;

private:
    friend struct kit::JointImpl;
    kit::JointImpl* m_Joint = nullptr;
};

class PxJoint
{
public:
    virtual ~PxJoint() {}
    virtual PxU32 getConcreteType() const = 0;
    // Refused (code 4) when both are null or both name the same actor.
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1);
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const;
    // The joint's frame in each actor's space (in the world for a null actor).
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose);
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const;
    // A step whose force or torque goes beyond these breaks the joint: it stops acting and is
    // reported through onConstraintBreak with the next results.
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    void setConstraintFlags(PxU32 flags);
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value);
    PxU32 getConstraintFlags() const;
    PxConstraint* getConstraint() const;
    void setProjectionLinearTolerance(float tolerance);
    float getProjectionLinearTolerance() const;
    void setProjectionAngularTolerance(float tolerance);
    float getProjectionAngularTolerance() const;
    void release();
    void* userData = nullptr;

protected:
    friend struct kit::JointImpl;
    kit::JointImpl* m_Impl = nullptr;
};

struct PxRevoluteJointFlag
{
    enum Enum
    {
        eLIMIT_ENABLED = 1,
        eDRIVE_ENABLED = 2,
        eDRIVE_FREESPIN = 4
    };
};

// Actor 1 turns about the joint's x axis; the angle is that of actor 1's frame relative to actor 0's.
class PxRevoluteJoint : public PxJoint
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eREVOLUTE; }
    float getAngle() const;
    float getVelocity() const;
    void setLimit(const PxJointAngularLimitPair& limit);
    PxJointAngularLimitPair getLimit() const;
    // Actor 1's angular speed about the axis relative to actor 0's.
    void setDriveVelocity(float velocity);
    float getDriveVelocity() const;
    void setDriveForceLimit(float limit);
    float getDriveForceLimit() const;
    void setRevoluteJointFlags(PxU32 flags);
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value);
    PxU32 getRevoluteJointFlags() const;
};

class PxFixedJoint : public PxJoint
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eFIXED; }
};

struct PxDistanceJointFlag
{
    enum Enum
    {
        eMAX_DISTANCE_ENABLED = 2,
        eMIN_DISTANCE_ENABLED = 4,
        eSPRING_ENABLED = 8
    };
};

// Keeps the anchors' distance within [min - tolerance, max + tolerance]; with the spring the
// limits pull back with its stiffness and damping instead of holding.
class PxDistanceJoint : public PxJoint
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eDISTANCE; }
    float getDistance() const;
    void setMinDistance(float distance);
    float getMinDistance() const;
    void setMaxDistance(float distance);
    float getMaxDistance() const;
    void setTolerance(float tolerance);
    float getTolerance() const;
    void setStiffness(float stiffness);
    float getStiffness() const;
    void setDamping(float damping);
    float getDamping() const;
    void setDistanceJointFlags(PxU32 flags);
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value);
    PxU32 getDistanceJointFlags() const;
};

struct PxD6Axis
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eTWIST = 3,
        eSWING1 = 4,
        eSWING2 = 5
    };
};

struct PxD6Motion
{
    enum Enum
    {
        eLOCKED = 0,
        eLIMITED = 1,
        eFREE = 2
    };
};

struct PxD6Drive
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eSWING = 3,
        eTWIST = 4,
        eSLERP = 5
    };
};

struct PxD6JointDriveFlag
{
    enum Enum
    {
        eACCELERATION = 1
    };
};

struct PxD6JointDrive
{
    PxD6JointDrive() {}
    PxD6JointDrive(float driveStiffness, float driveDamping, float driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit), flags(isAcceleration ? 1u : 0u)
    {
    }
    bool isValid() const;
    float stiffness = 0, damping = 0, forceLimit = 3.4028235e38f;
    PxU32 flags = 0;
};

// Six motions in the joint's frame: x, y, z of actor 1's anchor relative to actor 0's frame, the
// twist about x and the two swings about y and z; drives pull towards the drive pose and velocity.
class PxD6Joint : public PxJoint
{
public:
    PxU32 getConcreteType() const override { return PxJointConcreteType::eD6; }
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion);
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const;
    float getTwist() const;
    void setLinearLimit(const PxJointLinearLimit& limit);
    PxJointLinearLimit getLinearLimit() const;
    void setTwistLimit(const PxJointAngularLimitPair& limit);
    PxJointAngularLimitPair getTwistLimit() const;
    void setSwingLimit(const PxJointLimitCone& limit);
    PxJointLimitCone getSwingLimit() const;
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive);
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const;
    void setDrivePosition(const PxTransform& pose);
    PxTransform getDrivePosition() const;
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular);
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const;
};

// Null and code 4 when both actors are null, the same, or a frame is not finite.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1);
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                 const PxTransform& frame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                           const PxTransform& frame1);
} // namespace physx

// Vehicles without a drive train: wheels on one rigid dynamic actor, each a suspension ray along its
// travel direction, a sprung spring and damper, a spinning wheel and a tire whose forces come from
// a function the user gives.
namespace physx
{
struct PxVehicleSuspensionData
{
    float mSpringStrength = 35000, mSpringDamperRate = 4500, mMaxCompression = 0.3f, mMaxDroop = 0.1f, mSprungMass = 0;
    float mCamberAtRest = 0, mCamberAtMaxCompression = 0, mCamberAtMaxDroop = 0;
};

struct PxVehicleWheelData
{
    float mRadius = 0, mWidth = 0, mMass = 20, mMOI = 0, mDampingRate = 0.25f, mMaxBrakeTorque = 1500, mMaxHandBrakeTorque = 0,
          mMaxSteer = 0, mToeAngle = 0;
};

struct PxVehicleTireData
{
    float mLatStiffX = 2, mLatStiffY = 0.3125f, mLongitudinalStiffnessPerUnitGravity = 1000, mCamberStiffnessPerUnitGravity = 100;
    PxU32 mType = 0;
};

// Longitudinal and lateral slip, radius and load in; the tire's forces along its two directions and
// the torque on the wheel out.
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, float friction, float longSlip, float latSlip, float camber,
                                          float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                                          float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                                          float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);

class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return m_Count; }
    void setSuspensionData(PxU32 wheel, const PxVehicleSuspensionData& data);
    const PxVehicleSuspensionData& getSuspensionData(PxU32 wheel) const;
    void setWheelData(PxU32 wheel, const PxVehicleWheelData& data);
    const PxVehicleWheelData& getWheelData(PxU32 wheel) const;
    void setTireData(PxU32 wheel, const PxVehicleTireData& data);
    // In the actor's centre-of-mass frame.
    void setSuspTravelDirection(PxU32 wheel, const PxVec3& direction);
    PxVec3 getSuspTravelDirection(PxU32 wheel) const;
    void setWheelCentreOffset(PxU32 wheel, const PxVec3& offset);
    PxVec3 getWheelCentreOffset(PxU32 wheel) const;
    void setSuspForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    void setTireForceAppPointOffset(PxU32 wheel, const PxVec3& offset);
    PxVec3 getTireForceAppPointOffset(PxU32 wheel) const;
    void setSceneQueryFilterData(PxU32 wheel, const PxFilterData& data);
    PxFilterData getSceneQueryFilterData(PxU32 wheel) const;
    void setWheelShapeMapping(PxU32 wheel, PxI32 shape);
    void enableWheel(PxU32 wheel);
    void disableWheel(PxU32 wheel);
    bool getIsWheelDisabled(PxU32 wheel) const;
    // Below the speed the step is cut into stepsBelow substeps, above it into stepsAbove.
    void setSubStepCount(float thresholdLongitudinalSpeed, PxU32 stepsBelow, PxU32 stepsAbove);
    void getSubStepCount(float& threshold, PxU32& below, PxU32& above) const;
    void setMinLongSlipDenominator(float denominator);
    float getMinLongSlipDenominator() const { return m_MinLongSlipDenominator; }
    void setTireLoadFilterData(float minNormalisedLoad, float maxNormalisedLoad);
    void copy(const PxVehicleWheelsSimData& source, PxU32 sourceWheel, PxU32 targetWheel);

    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travel = PxVec3(0, -1, 0), centre, suspForcePoint, tireForcePoint;
        PxFilterData query;
        PxI32 shape = -1;
        bool disabled = false;
    };
    Wheel* m_Wheels = nullptr;
    PxU32 m_Count = 0;
    float m_SubStepThreshold = 5, m_MinLongSlipDenominator = 4, m_MinLoad = 0, m_MaxLoad = 3;
    PxU32 m_StepsBelow = 3, m_StepsAbove = 1;
};

class PxVehicleWheelsDynData
{
public:
    void setWheelRotationSpeed(PxU32 wheel, float speed);
    float getWheelRotationSpeed(PxU32 wheel) const;
    void setWheelRotationAngle(PxU32 wheel, float angle);
    float getWheelRotationAngle(PxU32 wheel) const;
    void setUserData(PxU32 wheel, void* data);
    void* getUserData(PxU32 wheel) const;
    void setTireForceShaderData(PxU32 wheel, const void* data);
    const void* getTireForceShaderData(PxU32 wheel) const;
    void setTireForceShaderFunction(PxVehicleComputeTireForce function) { m_Function = function; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return m_Function; }

    struct Wheel
    {
        float speed = 0, angle = 0, jounce = 0, drive = 0, brake = 0, steer = 0;
        void* user = nullptr;
        const void* shader = nullptr;
        bool hadJounce = false;
    };
    Wheel* m_Wheels = nullptr;
    PxU32 m_Count = 0;
    PxVehicleComputeTireForce m_Function = nullptr;
};

struct PxRaycastQueryResult;

class PxVehicleWheels
{
public:
    PxU32 getNbWheels() const { return mWheelsSimData.m_Count; }
    PxRigidDynamic* getRigidDynamicActor() const { return m_Actor; }
    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    // The wheels' ray results of the last PxVehicleSuspensionRaycasts, in wheel order (null before).
    PxRaycastQueryResult* mRays = nullptr;

protected:
    PxRigidDynamic* m_Actor = nullptr;
};

class PxVehicleNoDrive : public PxVehicleWheels
{
public:
    // Null for no wheels or more than 20.
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    void free();
    // Copies the simulation data (of this vehicle's wheel count) and ties the vehicle to the actor.
    void setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& simData);
    void setToRestState();
    void setDriveTorque(PxU32 wheel, float torque);
    float getDriveTorque(PxU32 wheel) const;
    void setBrakeTorque(PxU32 wheel, float torque);
    float getBrakeTorque(PxU32 wheel) const;
    void setSteerAngle(PxU32 wheel, float radians);
    float getSteerAngle(PxU32 wheel) const;
};

struct PxWheelQueryResult
{
    PxVec3 suspLineStart, suspLineDir;
    float suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFFu;
    PxVec3 tireContactPoint, tireContactNormal;
    float tireFriction = 0, suspJounce = 0, suspSpringForce = 0;
    PxVec3 tireLongitudinalDir, tireLateralDir;
    float longitudinalSlip = 0, lateralSlip = 0, steerAngle = 0;
    PxTransform localPose;
};

struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults;
    PxU32 nbWheelQueryResults;
};

// Decides whether a suspension ray (its filter data first) meets a shape: 0 no hit, 2 a blocking hit.
typedef PxU32 (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData, const void* constantBlock,
                                              PxU32 constantBlockSize, PxU32& hitFlags);

struct PxRaycastQueryResult
{
    PxU32 nbTouches = 0;
    bool hasBlock = false;
    PxRaycastHit block;
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
};

struct PxBatchQueryDesc
{
    PxU32 maxRaycasts = 0;
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
};

// Ray casts against a scene's shapes (simulation and query shapes, not triggers unless the filter
// lets them through), nearest blocking hit each.
class PxBatchQuery
{
public:
    void release();
    // The ray's result goes to the next result record; false when the buffer is full.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData);
    // The same into a record of the caller's.
    void raycastInto(PxRaycastQueryResult& result, const PxVec3& origin, const PxVec3& unitDir, float distance,
                     const PxFilterData& filterData) const;
    void execute();
    void clear() { m_Next = 0; }

private:
    friend PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);
    PxScene* m_Scene = nullptr;
    PxBatchQueryDesc m_Desc;
    PxU32 m_Next = 0;
};

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

struct PxVehicleDrivableSurfaceType
{
    PxU32 mType = 0;
};

// The friction of each surface type (from the ground shape's material) with each tire type. A fresh
// table, as one set up, is one tire type by one surface type of friction 1; a material the table
// does not list is surface type 0, and a pair past the table reads friction 1.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    // Null for no tire types or no surface types, or more than 2^20 pairs.
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes);
    void release();
    // One material (null allowed) and its surface type per surface; every pair's friction is 1 again.
    // Counts past the allocation or types past the surface count are refused (code 4).
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** drivableSurfaceMaterials,
               const PxVehicleDrivableSurfaceType* drivableSurfaceTypes);
    // Refused (code 4) past the table or for a negative or non-finite friction.
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, float value);
    float getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;
    PxU32 getNbTireTypes() const { return m_TireTypes; }
    PxU32 getNbSurfaceTypes() const { return m_SurfaceTypes; }
    PxU32 getSurfaceType(const PxMaterial* material) const;

    PxVehicleDrivableSurfaceToTireFrictionPairs() = default;
    PxVehicleDrivableSurfaceToTireFrictionPairs(const PxVehicleDrivableSurfaceToTireFrictionPairs&) = delete;
    PxVehicleDrivableSurfaceToTireFrictionPairs& operator=(const PxVehicleDrivableSurfaceToTireFrictionPairs&) = delete;
    ~PxVehicleDrivableSurfaceToTireFrictionPairs();

private:
    float* friction() { return m_Friction != nullptr ? m_Friction : &m_OneFriction; }
    const float* friction() const { return m_Friction != nullptr ? m_Friction : &m_OneFriction; }

    PxU32 m_MaxTireTypes = 1, m_MaxSurfaceTypes = 1, m_TireTypes = 1, m_SurfaceTypes = 1, m_Listed = 0;
    // An allocated table's storage; a table of one pair keeps it in place and allocates nothing.
    float* m_Friction = nullptr; // by surface type, then tire type
    const PxMaterial** m_Materials = nullptr;
    PxU32* m_Types = nullptr;
    float m_OneFriction = 1.0f;
    const PxMaterial* m_OneMaterial = nullptr;
    PxU32 m_OneType = 0;
};

// Each enabled wheel's ray, from the wheel at full compression down its travel to full droop plus
// its radius. The results go to the query's buffer in vehicle and wheel order.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles, PxU32 nbSceneQueryResults,
                                 PxRaycastQueryResult* sceneQueryResults);
// Suspension, wheel spin, slips, the tire function and the forces on each vehicle's actor, for dt in
// the vehicle's substeps; the query results are filled per wheel.
void PxVehicleUpdates(float dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* queryResults);
// Masses on wheels at the given offsets (centre-of-mass frame) that balance the body about its
// centre of mass, the gravity axis (0 x, 1 y, 2 z) left out: the least-squares split.
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass, float totalMass,
                                  PxU32 gravityDirection, float* sprungMasses);

// ---- cloth (PhysicsKitCloth.cpp) --------------------------------------------------------------

struct PxClothParticle
{
    PxClothParticle() : invWeight(0) {}
    PxClothParticle(const PxVec3& p, float w) : pos(p), invWeight(w) {}
    PxVec3 pos;
    float invWeight; // 0 fixes the particle
};

// A sphere a particle may not leave (radius 0 or less: held at the centre).
struct PxClothParticleMotionConstraint
{
    PxClothParticleMotionConstraint() : radius(0) {}
    PxClothParticleMotionConstraint(const PxVec3& p, float r) : pos(p), radius(r) {}
    PxVec3 pos;
    float radius;
};

// A sphere a particle may not enter.
struct PxClothParticleSeparationConstraint
{
    PxClothParticleSeparationConstraint() : radius(0) {}
    PxClothParticleSeparationConstraint(const PxVec3& p, float r) : pos(p), radius(r) {}
    PxVec3 pos;
    float radius;
};

struct PxClothCollisionSphere
{
    PxClothCollisionSphere() : radius(0) {}
    PxClothCollisionSphere(const PxVec3& p, float r) : pos(p), radius(r) {}
    PxVec3 pos;
    float radius;
};

struct PxClothMeshDesc
{
    PxBoundedData points;    // PxVec3 or PxClothParticle records (the position first)
    PxBoundedData invMasses; // floats; empty gives every particle weight 1
    PxBoundedData triangles; // three indices each
    PxBoundedData quads;     // four indices each
    PxU16 flags = 0;         // PxMeshFlag::e16_BIT_INDICES
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eSHEARING = 4,
        eCOUNT = 5
    };
};

// A phase's links pull towards their rest length with the stiffness; between the compression and
// the stretch limit (times the rest length) only with the stiffness times the multiplier, and past
// the limits back to them. Refused (code 4): limits outside 0..1 and 1.., multipliers outside 0..1.
struct PxClothStretchConfig
{
    float stiffness = 1;
    float stiffnessMultiplier = 1;
    float compressionLimit = 1;
    float stretchLimit = 1;
};

struct PxClothTetherConfig
{
    PxClothTetherConfig(float s = 1, float limit = 1) : stiffness(s), stretchLimit(limit) {}
    float stiffness;
    float stretchLimit;
};

struct PxClothFlag
{
    enum Enum
    {
        eGPU = 0x1,
        eSWEPT_CONTACT = 0x2, // colliders also stop particles that pass through them within a substep
        eSCENE_COLLISION = 0x4
    };
};

struct PxDataAccessFlag
{
    enum Enum
    {
        eREADABLE = 0x1,
        eWRITABLE = 0x2
    };
};

// The links of a cloth mesh sorted into phases (vertical and horizontal by the gravity direction, the
// bending links across each pair of triangles), and one tether per particle to its nearest fixed
// particle, by the straight or the geodesic (along the links) distance.
class PxClothFabric
{
public:
    void release();
    PxU32 getNbParticles() const;
    PxU32 getNbPhases() const;
    PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const;
    // Particle pairs of a phase (two indices each) and their rest lengths; the number of pairs.
    PxU32 getNbLinks(PxU32 phase) const;
    PxU32 getLinks(PxU32 phase, PxU32* indices, float* restLengths, PxU32 size) const;
    // Per particle: its anchor (itself when it has none) and the tether's length.
    PxU32 getNbTethers() const;
    PxU32 getTethers(PxU32* anchors, float* lengths, PxU32 size) const;
    struct Impl;
    Impl* impl() const { return m_Impl; }

private:
    friend PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc&, const PxVec3&, bool);
    PxClothFabric() {}
    ~PxClothFabric() {}
    Impl* m_Impl = nullptr;
};

// Null and code 4 for a description of no particles, indices past them or non-finite points.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool useGeodesicTether = true);

struct PxClothParticleData
{
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual ~PxClothParticleData() {}
    virtual void unlock() = 0;
};

// A cloth: its particles, in the frame of its global pose, stepped by the scene at the solver
// frequency (Bullet's soft-body links for the phases, then tethers, motion and separation
// constraints and the collision spheres and capsules). Setters refuse non-finite values (code 4).
class PxCloth : public PxActor
{
public:
    PxActorType getType() const override { return eCLOTH; }
    PxClothFabric* getFabric() const;
    PxU32 getNbParticles() const;
    // The particles to read (and write, until unlock); null while another lock is held.
    PxClothParticleData* lockParticleData(PxU32 flags = PxDataAccessFlag::eREADABLE);
    // Current and previous positions, one solver substep apart (previous null: the current, so no
    // velocity).
    void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles);
    PxTransform getGlobalPose() const;
    // Moves the frame at once: the particles go along, with no inertia from the jump.
    void setGlobalPose(const PxTransform& pose);
    // Moves the frame over the next step; the particles feel the motion by the inertia scale.
    void setTargetPose(const PxTransform& pose);
    void clearInterpolation();
    // Null removes them.
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    bool getMotionConstraints(PxClothParticleMotionConstraint* constraintsBuffer) const;
    PxU32 getNbMotionConstraints() const;
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints);
    bool getSeparationConstraints(PxClothParticleSeparationConstraint* constraintsBuffer) const;
    PxU32 getNbSeparationConstraints() const;
    // At most 32 spheres; capsules join two of them (their radii tapering between).
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count);
    PxU32 getNbCollisionSpheres() const;
    void getCollisionSpheres(PxClothCollisionSphere* spheres) const;
    void addCollisionCapsule(PxU32 first, PxU32 second);
    PxU32 getNbCollisionCapsules() const;
    // Points on triangles (three particle indices and a weight-table index each) that collide too.
    void setVirtualParticles(PxU32 numParticles, const PxU32* triangleVertexAndWeightIndices, PxU32 numWeights, const PxVec3* triangleVertexWeightTable);
    PxU32 getNbVirtualParticles() const;
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config);
    PxClothTetherConfig getTetherConfig() const;
    // Velocity lost per 1/60 s on each axis, 0..1.
    void setDampingCoefficient(const PxVec3& damping);
    PxVec3 getDampingCoefficient() const;
    void setInertiaScale(float scale);
    float getInertiaScale() const;
    void setFrictionCoefficient(float friction);
    float getFrictionCoefficient() const;
    // A particle a collider pushes by d in a substep of h weighs 1 + scale * d / h times as much in the
    // next link solve, so the links pull it back into the collider less.
    void setCollisionMassScale(float scale);
    float getCollisionMassScale() const;
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxU32 getClothFlags() const;
    void setSolverFrequency(float frequency);
    float getSolverFrequency() const;
    void setSleepLinearVelocity(float threshold);
    float getSleepLinearVelocity() const;
    // Added to gravity, in the cloth's frame.
    void setExternalAcceleration(const PxVec3& acceleration);
    PxVec3 getExternalAcceleration() const;
    bool isSleeping() const;
    void putToSleep();
    void wakeUp();
    // The particles' world bounds, the extents scaled by the inflation.
    PxBounds3 getWorldBounds(float inflation = 1.01f) const;
    struct Impl;

private:
    friend class PxPhysics;
    friend class PxActor;
    PxCloth() {}
    ~PxCloth() override {}
    Impl* m_Cloth = nullptr;
};
} // namespace physx
