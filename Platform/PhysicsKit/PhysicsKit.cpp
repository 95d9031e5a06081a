/*
 * Puts a PhysX-style API (foundation, SDK object, materials, shapes, actors, scenes, queries) on
 * top of Bullet. PxCreateFoundation has to come first, since it installs the allocator and error
 * callback the rest relies on, and PxCreatePhysics checks for it. Each actor is one Bullet object
 * whose simulation shapes sit in a compound, while triggers and query-only shapes get objects of
 * their own; rebuildCompound redoes this split on changes. A step runs as a task: simulate submits
 * it, SceneImpl::step moves the world, and fetchResults turns Bullet's contacts into callbacks by
 * comparing them with the pairs that touched before. The file's statics hold the one foundation,
 * the one SDK object and the list of live scenes.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace physx
{
namespace
{
// These two point at the caller's objects, which are not copied, so both must outlive the
// foundation. PxCreateFoundation sets them and Foundation::release clears them.
PxAllocatorCallback* s_Allocator = nullptr;
PxErrorCallback* s_Errors = nullptr;
PxU32 s_ErrorLevel = 0xFFFFFFFFu;

// Passes a message on when a callback is installed and the code shares a bit with the error mask.
// Before the foundation exists, and after its release, s_Errors is null and reports vanish
// silently. The mask starts with all 32 bits set, so nothing is filtered until setErrorLevel
// narrows it.
void Report(PxErrorCode code, const char* message)
{
    if (s_Errors != nullptr && (s_ErrorLevel & static_cast<PxU32>(code)) != 0)
        s_Errors->reportError(code, message, __FILE__, __LINE__);
}

void* BulletAlloc(size_t size, int alignment)
{
    // Every request of Bullet is 16-byte aligned at most, which the allocator guarantees.
    if (alignment > 16)
        return nullptr;
    // A request for zero bytes becomes one byte, so the user's allocator does not see a size of
    // zero.
    return s_Allocator->allocate(size != 0 ? size : 1, "Bullet", __FILE__, __LINE__);
}

void BulletFree(void* pointer)
{
    if (pointer != nullptr)
        s_Allocator->deallocate(pointer);
}

bool Finite(float v)
{
    return std::isfinite(v);
}

btVector3 ToBt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
PxVec3 ToPx(const btVector3& v)
{
    return PxVec3(v.x(), v.y(), v.z());
}
// Both quaternion types take x, y, z, w with the scalar part last, so the components pass over in
// the same order here and in ToPx.
btTransform ToBt(const PxTransform& t)
{
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), ToBt(t.p));
}
PxTransform ToPx(const btTransform& t)
{
    btQuaternion q = t.getRotation();
    return PxTransform(ToPx(t.getOrigin()), PxQuat(q.x(), q.y(), q.z(), q.w()));
}

// Has no state of its own: the error mask lives in s_ErrorLevel, where Report can read it without
// a foundation object.
class Foundation : public PxFoundation
{
public:
    void release() override;
    void setErrorLevel(PxU32 mask) override { s_ErrorLevel = mask; }
    PxU32 getErrorLevel() const override { return s_ErrorLevel; }
};
Foundation* s_Foundation = nullptr;
PxPhysics* s_Physics = nullptr;

void Foundation::release()
{
    // Puts Bullet's default allocation functions back. Whatever Bullet allocated through
    // BulletAlloc must be freed before this point, because later frees go to the default function,
    // which did not hand out those blocks.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    s_Allocator = nullptr;
    s_Errors = nullptr;
    s_ErrorLevel = 0xFFFFFFFFu;
    s_Foundation = nullptr;
    delete this;
}

// Sizes past this would overflow the volumes and the broad phase's bounds.
const float kMaxExtent = 1e18f;

// Gatekeeper for shape creation and geometry changes. Sizes must be finite, above zero and below
// kMaxExtent; the finite test comes first so that NaN and infinity are refused. Mesh types are
// judged by kit::ValidMeshGeometry.
bool ValidGeometry(const PxGeometry& g)
{
    switch (g.getType())
    {
    case eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        return h.isFinite() && h.x > 0 && h.y > 0 && h.z > 0 && h.x < kMaxExtent && h.y < kMaxExtent && h.z < kMaxExtent;
    }
    case eSPHERE:
    {
        float r = static_cast<const PxSphereGeometry&>(g).radius;
        return Finite(r) && r > 0 && r < kMaxExtent;
    }
    case eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(g);
        // A half height of zero is allowed and gives a capsule that is just a sphere, whereas a
        // radius of zero is refused.
        return Finite(c.radius) && Finite(c.halfHeight) && c.radius > 0 && c.halfHeight >= 0 && c.radius < kMaxExtent && c.halfHeight < kMaxExtent;
    }
    default:
        return kit::ValidMeshGeometry(g);
    }
}

// Copies a geometry of any supported type into a holder by its type tag, so the caller's object
// need not live on. The casts trust getType to match the real class. For a type outside the chain,
// only the tag is filled in.
PxGeometryHolder Hold(const PxGeometry& g)
{
    PxGeometryHolder h;
    h.type = g.getType();
    if (h.type == eBOX)
        h.box = static_cast<const PxBoxGeometry&>(g);
    else if (h.type == eSPHERE)
        h.sphere = static_cast<const PxSphereGeometry&>(g);
    else if (h.type == eCAPSULE)
        h.capsule = static_cast<const PxCapsuleGeometry&>(g);
    else if (h.type == eCONVEXMESH)
        h.convexMesh = static_cast<const PxConvexMeshGeometry&>(g);
    else if (h.type == eTRIANGLEMESH)
        h.triangleMesh = static_cast<const PxTriangleMeshGeometry&>(g);
    else if (h.type == eHEIGHTFIELD)
        h.heightField = static_cast<const PxHeightFieldGeometry&>(g);
    return h;
}

// Builds a new Bullet shape for a geometry, and the caller owns it. The sizes are not checked
// here, so they must have passed ValidGeometry where that matters.
btCollisionShape* MakeBtShape(const PxGeometryHolder& g)
{
    switch (g.type)
    {
    case eBOX:
    {
        btBoxShape* box = new btBoxShape(ToBt(g.box.halfExtents));
        // The margin lies inside the box; thin boxes keep theirs below half their thickness.
        float smallest = std::min(g.box.halfExtents.x, std::min(g.box.halfExtents.y, g.box.halfExtents.z));
        // Half extents of (1, 1, 1) give min(0.04, 0.5) = 0.04. A plate with a smallest half
        // extent of 0.02 gives min(0.04, 0.01) = 0.01. The change happens at a half extent of
        // 0.08.
        box->setMargin(std::min(0.04f, smallest * 0.5f));
        return box;
    }
    case eSPHERE:
        return new btSphereShape(g.sphere.radius);
    case eCAPSULE:
        // Bullet's capsule takes the distance between the two cap centres, not the total length,
        // hence twice the half height and no radius added. The X variant lays the capsule along
        // its local x axis.
        return new btCapsuleShapeX(g.capsule.radius, 2.0f * g.capsule.halfHeight);
    default:
        return kit::MakeMeshShape(g);
    }
}

// Volume in cubed length units, used to share out mass between shapes. 4.18879 is 4/3 of pi. A
// capsule is a cylinder plus one whole sphere for its two caps: radius 1 and half height 1 give
// 6.283 + 4.189, about 10.47.
float Volume(const PxGeometryHolder& g)
{
    switch (g.type)
    {
    case eBOX:
        return 8.0f * g.box.halfExtents.x * g.box.halfExtents.y * g.box.halfExtents.z;
    case eSPHERE:
        return 4.18879f * g.sphere.radius * g.sphere.radius * g.sphere.radius;
    case eCAPSULE:
    {
        float r = g.capsule.radius;
        return 3.14159265f * r * r * 2.0f * g.capsule.halfHeight + 4.18879f * r * r * r;
    }
    default:
        return kit::MeshVolume(g);
    }
}

PxQuat QuatFromBt(const btQuaternion& q)
{
    return PxQuat(q.x(), q.y(), q.z(), q.w());
}
} // namespace

// ---- math ----------------------------------------------------------------------------------

bool PxVec3::isFinite() const
{
    return Finite(x) && Finite(y) && Finite(z);
}

bool PxQuat::isFinite() const
{
    return Finite(x) && Finite(y) && Finite(z) && Finite(w);
}

bool PxQuat::isSane() const
{
    // Accepts a length within 0.01 of 1, so rounding drift passes: 1.005 is sane and 1.02 is not.
    // The finite test runs first.
    return isFinite() && std::fabs(std::sqrt(x * x + y * y + z * z + w * w) - 1.0f) < 1e-2f;
}

PxVec3 PxQuat::rotate(const PxVec3& v) const
{
    btVector3 r = quatRotate(btQuaternion(x, y, z, w), ToBt(v));
    return ToPx(r);
}

PxQuat PxQuat::operator*(const PxQuat& o) const
{
    return QuatFromBt(btQuaternion(x, y, z, w) * btQuaternion(o.x, o.y, o.z, o.w));
}

PxTransform PxTransform::getInverse() const
{
    // The conjugate equals the inverse just for unit quaternions, so the rotation is expected to
    // be normalised. Undoing p then q means rotating -p by the conjugate: with no rotation and p =
    // (1, 0, 0) the result holds (-1, 0, 0).
    PxQuat c = q.getConjugate();
    return PxTransform(c.rotate(p * -1.0f), c);
}

// ---- foundation and SDK --------------------------------------------------------------------

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    // Failures here go straight to the callback passed in rather than through Report: s_Errors is
    // either null or belongs to the foundation that already exists.
    if (s_Foundation != nullptr)
    {
        errors.reportError(eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.", __FILE__,
                           __LINE__);
        return nullptr;
    }
    if (version != PX_PHYSICS_VERSION)
    {
        errors.reportError(eINVALID_PARAMETER, "Wrong version: the kit's version does not match", __FILE__, __LINE__);
        return nullptr;
    }
    s_Allocator = &allocator;
    s_Errors = &errors;
    // Comes after s_Allocator is set, because BulletAlloc uses that pointer without a check from
    // its first call on.
    btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
    s_Foundation = new Foundation();
    return s_Foundation;
}

namespace kit
{
struct SceneImpl;
struct ActorImpl;

// The joints' side of a step (PhysicsKitJoints.cpp).
void JointsBeforeStep(PxScene* scene, float dt);
void JointsAfterStep(PxScene* scene, float dt);
void JointsReport(PxScene* scene, PxSimulationEventCallback* callback);
// Called with released true from PxActor::release and with false from PxScene::removeActor.
// Releasing an actor that is in a scene therefore calls it twice, first with true and then with
// false.
void JointsActorLeaving(PxActor* actor, bool released);
// The cloths' side of a scene (PhysicsKitCloth.cpp): cloth actors have no ActorImpl.
void ClothsStep(PxScene* scene, float dt);
void ClothAddToScene(PxScene* scene, PxActor& cloth);
void ClothRemoveFromScene(PxScene* scene, PxActor& cloth);
PxU32 ClothCount(const PxScene* scene);
PxU32 ClothList(const PxScene* scene, PxActor** buffer, PxU32 size, PxU32 start);
void ClothsSceneReleased(PxScene* scene);
PxScene* ClothScene(const PxActor& cloth);
void ClothRelease(PxActor& cloth);
void ClothSetActorFlag(PxActor& cloth, PxActorFlag flag, bool value);
PxU32 ClothActorFlags(const PxActor& cloth);

// Which actor and which shape a Bullet object stands for: a body's compound (shape null, the child
// index names the shape) or one shape of its own (triggers and query-only shapes).
struct ObjectRef
{
    // Bullet objects carry the address of one of these as their user pointer. They live inside
    // ActorImpl (ref) and ShapeImpl (ownRef), so the address stays fixed for as long as the actor
    // or shape exists.
    ActorImpl* actor = nullptr;
    ShapeImpl* shape = nullptr;
};

// The real object behind a PxShape made by createShape; impl() casts down to it. It owns bt and
// own, and borrows its actor and materials.
struct ShapeImpl : PxShape
{
    ActorImpl* actor = nullptr;
    PxGeometryHolder geometry;
    PxTransform local;
    PxFilterData simulation, query;
    PxU32 flags = 0;
    PxMaterial* material = nullptr;
    // The whole list setMaterials gave (material is its first); empty for one material.
    std::vector<PxMaterial*> materials;
    float contactOffset = 0.02f, restOffset = 0;
    // Referenced by the compound or by own, so it may be deleted only after rebuildCompound has
    // let go of it, as setGeometry and detachShape do.
    btCollisionShape* bt = nullptr;
    // A trigger or query-only shape: an object of its own that never responds.
    btCollisionObject* own = nullptr;
    ObjectRef ownRef;
    // Identity used in pair keys instead of the address. A new shape that lands at a freed shape's
    // address still gets a new number, so it does not inherit old filter decisions.
    unsigned serial = 0;

    // The trigger bit wins over the simulation bit. A shape for which both this and trigger() are
    // false is a query-only shape.
    bool simulates() const { return (flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) == 0; }
    bool trigger() const { return (flags & eTRIGGER_SHAPE) != 0; }
    bool heightField() const { return geometry.type == eHEIGHTFIELD && geometry.heightField.heightField != nullptr; }
    // The face a Bullet triangle index names on this shape: only height fields report theirs.
    PxU32 faceOf(int triangleIndex) const { return heightField() && triangleIndex >= 0 ? PxU32(triangleIndex) : 0xFFFFFFFFu; }
    // Finds the material for one face. Shapes other than height fields, and calls without a face,
    // get the shape's first material. On a height field, the triangle's index picks from the list:
    // with 3 materials, index 1 gives the second and index 5 falls back to the first. A hole gives
    // null, so callers have to handle null.
    PxMaterial* materialOfFace(PxU32 face) const
    {
        if (!heightField() || face == 0xFFFFFFFFu)
            return material;
        const PxU16 index = geometry.heightField.heightField->getTriangleMaterialIndex(face);
        if (index == PxHeightFieldMaterial::eHOLE)
            return nullptr;
        return index < materials.size() ? materials[index] : material;
    }
};

// State of a rigid actor, static or dynamic. It owns compound and object, which PxActor::release
// deletes. The Bullet object sits at the centre of mass frame, not at the actor's origin, so poses
// go through globalPose and setPose, which convert between the two.
struct ActorImpl
{
    PxRigidActor* owner = nullptr;
    bool dynamic = false;
    SceneImpl* scene = nullptr;
    PxTransform pose;
    std::vector<ShapeImpl*> shapes;
    // The compound's children in order.
    std::vector<ShapeImpl*> children;
    btCompoundShape* compound = nullptr;
    btCollisionObject* object = nullptr; // a btRigidBody when dynamic
    ObjectRef ref;
    PxU32 actorFlags = 0;
    // Dynamic state.
    float mass = 1;
    PxVec3 inertia = PxVec3(1, 1, 1);
    // Centre of mass frame within the actor. For a dynamic actor the Bullet transform equals actor
    // pose * cmass, and the compound's children are stored relative to this frame. Changing it
    // therefore calls for rebuildCompound.
    PxTransform cmass;
    float linearDamping = 0, angularDamping = 0.05f, maxAngular = 7.0f, maxDepenetration = 1e32f;
    PxU32 bodyFlags = 0;
    bool hasTarget = false;
    PxTransform target;
    // The counter is the time, in the unit of dt, that a slow body still has before it sleeps.
    // Waking and fast motion set it back to 0.4.
    float sleepThreshold = 5e-5f, wakeCounter = 0.4f;
    PxU32 positionIterations = 4, velocityIterations = 1;

    // Valid for dynamic actors alone: a static actor's object is a plain btCollisionObject, and
    // the cast does not check.
    btRigidBody* body() const { return static_cast<btRigidBody*>(object); }
    static ActorImpl* Of(const PxActor& a) { return a.m_Impl; }
    bool kinematic() const { return dynamic && (bodyFlags & eKINEMATIC) != 0; }
    // Bodies that move under the solver; statics and kinematics never pair with each other.
    bool moving() const { return dynamic && !kinematic(); }

    PxTransform globalPose() const
    {
        if (!dynamic)
            return pose;
        // Reads the live Bullet transform, since the solver moves it; the pose field is used for
        // statics only. With the centre of mass at (0, 1, 0) and the Bullet body at (0, 1, 0), the
        // inverse takes the offset off and the actor is at the origin.
        return ToPx(object->getWorldTransform()) * cmass.getInverse();
    }
    // Moves the actor at once, in or out of a scene, without waking it. The Bullet transform, its
    // interpolated copy, the broad-phase box and the actor's separate trigger and query objects
    // are all brought to the same place.
    void setPose(const PxTransform& p)
    {
        pose = p;
        object->setWorldTransform(ToBt(dynamic ? p * cmass : p));
        if (dynamic)
            body()->setInterpolationWorldTransform(object->getWorldTransform());
        refreshBounds(object);
        syncOwnObjects();
    }
    // Carries the separate trigger and query objects along with the actor, as Bullet does not know
    // that they belong together. setPose calls it, and so does step for bodies that have moved.
    void syncOwnObjects()
    {
        // Most actors hold only compound shapes: their pose is not worked out for nothing.
        auto first = std::find_if(shapes.begin(), shapes.end(), [](const ShapeImpl* s) { return s->own != nullptr; });
        if (first == shapes.end())
            return;
        PxTransform g = globalPose();
        for (auto it = first; it != shapes.end(); ++it)
            if ((*it)->own != nullptr)
            {
                (*it)->own->setWorldTransform(ToBt(g * (*it)->local));
                refreshBounds((*it)->own);
            }
    }
    // Pushes the stored mass and inertia into Bullet. A kinematic body gets zero mass there, which
    // makes it immovable for the solver, but mass and inertia keep their values here and return
    // when the kinematic flag is cleared.
    void applyMass()
    {
        if (!dynamic)
            return;
        if (kinematic())
        {
            body()->setMassProps(0, btVector3(0, 0, 0));
            body()->setCollisionFlags((body()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT));
        }
        else
        {
            body()->setCollisionFlags(body()->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body()->setMassProps(mass, ToBt(inertia));
        }
        body()->updateInertiaTensor();
    }
    // Queries between steps see the object at its new place.
    void refreshBounds(btCollisionObject* o);
    void rebuildCompound();
    void addToWorld();
    void removeFromWorld();
    // Wakes the body and gives it a full 0.4 before it may sleep again. It does nothing for
    // statics.
    void wake()
    {
        if (dynamic)
        {
            object->forceActivationState(ACTIVE_TAG);
            wakeCounter = 0.4f;
        }
    }
};

PxShape* AsShape(ShapeImpl* s)
{
    return s;
}

// Orders pairs by a, then b, so that it can serve as a std::map key. Build it through KeyOf, which
// puts the smaller serial first.
struct PairKey
{
    unsigned a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// Makes the key independent of argument order: shapes with serials 7 and 3 give {3, 7} either way
// round. Bullet may hand over the same pair in either order.
PairKey KeyOf(const ShapeImpl* x, const ShapeImpl* y)
{
    return x->serial < y->serial ? PairKey{x->serial, y->serial} : PairKey{y->serial, x->serial};
}

// The filter shader's answer for one pair of shapes, kept from the moment the broad phase first
// pairs them. Refused pairs are stored as well, and report checks the answer again for each
// contact.
struct PairDecision
{
    PxU32 filter = eFILTER_DEFAULT;
    PxU16 flags = 0;
};

// One touching pair as of the last report. The order of shape0 and shape1 is the order of its
// first contact, and the points follow that order. A pair marked asleep was carried over without
// new contacts.
struct Touch
{
    ShapeImpl* shape0 = nullptr;
    ShapeImpl* shape1 = nullptr;
    std::vector<PxContactPairPoint> points;
    bool asleep = false;
};

// A lost pair noted when its shape was taken out, for delivery in the next report. detachShape may
// have deleted the shape by then; report hands the pointers on without reading through them, and
// flags says which side was removed.
struct RemovedReport
{
    bool trigger = false;
    PxShape* shape0;
    PxShape* shape1;
    PxRigidActor* actor0;
    PxRigidActor* actor1;
    PxU16 flags;
    PxU16 pairFlags;
};

struct SceneImpl;

// Bullet asks this when two boxes start to overlap, not in every step. A change of filter data
// thus leaves existing pairs as they are until resetFiltering or a rebuild makes them new again.
class PairFilter : public btOverlapFilterCallback
{
public:
    explicit PairFilter(SceneImpl* scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

private:
    SceneImpl* m_Scene;
};

// Used by scenes created without a dispatcher.
class InlineDispatcher : public PxCpuDispatcher
{
public:
    // Runs the task on the calling thread, so simulate returns with the step already done. The
    // release afterwards is what lets the continuation go on.
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

InlineDispatcher s_InlineDispatcher;

// One step of the world, run by the scene's dispatcher.
class StepTask : public PxLightCpuTask
{
public:
    explicit StepTask(SceneImpl* scene) : m_Scene(scene) {}
    void run() override;
    const char* getName() const override { return "Simulation Step"; }
    // Readies the same task object for another step. The count starts at one, held by simulate,
    // whose removeReference then submits it. A completion task gets a reference through
    // setContinuation, so it cannot start before this step is released.
    void prepare(PxTaskManager& tm, float dt, PxBaseTask* continuation)
    {
        mTm = &tm;
        mCont = nullptr;
        mRefCount = 1;
        m_Dt = dt;
        if (continuation != nullptr)
            setContinuation(continuation);
    }

private:
    SceneImpl* m_Scene;
    float m_Dt = 0;
};

// Everything behind a PxScene: the Bullet world, its actors and the pair bookkeeping. Filter
// answers go into decisions, the pairs in contact at the last report into touching, and pairs
// broken by removal into removed.
struct SceneImpl
{
    PxScene* owner = nullptr;
    PxTaskManager taskManager{&s_InlineDispatcher};
    StepTask stepTask{this};
    // Submitted and not yet run.
    std::atomic<bool> stepRunning{false};
    // Members are built in the order they are declared and destroyed in reverse. The world keeps
    // pointers to the four objects before it, so it has to stay after them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter{this};
    PxSimulationFilterShader shader = nullptr;
    PxSimulationEventCallback* callback = nullptr;
    PxVec3 gravity;
    float bounceThreshold = 2.0f;
    PxU32 flags = 0;
    std::vector<ActorImpl*> actors;
    std::map<PairKey, PairDecision> decisions;
    std::map<PairKey, Touch> touching;
    std::vector<RemovedReport> removed;
    float pendingDt = 0;
    // Set at the end of a step and cleared by report, so a second fetchResults without a new step
    // does not repeat the touch events.
    bool stepped = false;

    // Decides a new broad-phase pair by asking the filter shader for every pair of their shapes.
    bool decide(const ObjectRef& r0, const ObjectRef& r1)
    {
        // Pairs without an actor, pairs within one actor and pairs in which neither side moves
        // under the solver are refused before the shader is asked. A kinematic trigger against a
        // static shape is thus no pair either.
        if (r0.actor == nullptr || r1.actor == nullptr || r0.actor == r1.actor)
            return false;
        if (!r0.actor->moving() && !r1.actor->moving())
            return false;
        const std::vector<ShapeImpl*>& list0 = r0.shape != nullptr ? single(r0.shape) : r0.actor->children;
        bool keep = false;
        for (ShapeImpl* s0 : list0)
        {
            // When both sides are single shapes, both lists are the same m_Single vector. That
            // works because s0 was copied out before this call overwrites the element, and the
            // size stays at one, so the outer loop still ends after one round.
            const std::vector<ShapeImpl*>& list1 = r1.shape != nullptr ? single(r1.shape) : r1.actor->children;
            // decideShapes stands on the left of the "or" so that it runs for every pair, even
            // once keep is true. Turned round, later pairs would get no stored decision and report
            // would drop their contacts.
            for (ShapeImpl* s1 : list1)
                keep = decideShapes(s0, s1) || keep;
        }
        return keep;
    }
    // Wraps one shape as a list so that decide can treat both kinds of object alike. The vector is
    // shared, and the next call overwrites it.
    const std::vector<ShapeImpl*>& single(ShapeImpl* s)
    {
        m_Single.resize(1);
        m_Single[0] = s;
        return m_Single;
    }
    bool decideShapes(ShapeImpl* s0, ShapeImpl* s1)
    {
        // Query-only shapes take part in no pair.
        if (!s0->simulates() && !s0->trigger())
            return false;
        if (!s1->simulates() && !s1->trigger())
            return false;
        PairDecision d;
        PxSimulationFilterShader f = shader != nullptr ? shader : &PxDefaultSimulationFilterShader;
        PxU32 a0 = s0->trigger() ? kFilterObjectTrigger : 0;
        PxU32 a1 = s1->trigger() ? kFilterObjectTrigger : 0;
        // The shader writes d.flags through the reference and returns the filter bits. Both are
        // stored before the verdict, so refused pairs are on record too.
        d.filter = f(a0, s0->simulation, a1, s1->simulation, d.flags, nullptr, 0);
        decisions[KeyOf(s0, s1)] = d;
        return (d.filter & (eKILL | eSUPPRESS)) == 0;
    }
    // The pointer leads into the map and stays good until that entry is erased, which
    // forgetShapeDecisions does.
    const PairDecision* decisionOf(const ShapeImpl* s0, const ShapeImpl* s1) const
    {
        auto it = decisions.find(KeyOf(s0, s1));
        return it != decisions.end() ? &it->second : nullptr;
    }

    // Maps a Bullet object and a child index to a shape. Objects with a shape of their own ignore
    // the index. An actor with a single child accepts an index outside the range as well, because
    // that child may collide without the compound: -1 from a box or triangle 37 of a height field
    // both mean it. With more children, a bad index gives null.
    ShapeImpl* shapeOf(const btCollisionObject* object, int index) const
    {
        const ObjectRef* ref = static_cast<const ObjectRef*>(object->getUserPointer());
        if (ref == nullptr || ref->actor == nullptr)
            return nullptr;
        if (ref->shape != nullptr)
            return ref->shape;
        const std::vector<ShapeImpl*>& c = ref->actor->children;
        if (index < 0 || static_cast<size_t>(index) >= c.size())
            return c.size() == 1 ? c[0] : nullptr;
        return c[static_cast<size_t>(index)];
    }

    // The pairs of the shape leave the scene: reported lost with the removal flag in the next results.
    void forgetShape(ShapeImpl* s)
    {
        for (auto it = touching.begin(); it != touching.end();)
        {
            Touch& t = it->second;
            if (t.shape0 == s || t.shape1 == s)
            {
                // The decision has to be read here, as forgetShapeDecisions at the end erases it.
                // Without a decision the report carries no flags, and a solid pair then goes
                // unannounced.
                const PairDecision* d = decisionOf(t.shape0, t.shape1);
                RemovedReport r;
                r.trigger = t.shape0->trigger() || t.shape1->trigger();
                r.shape0 = t.shape0;
                r.shape1 = t.shape1;
                r.actor0 = t.shape0->actor->owner;
                r.actor1 = t.shape1->actor->owner;
                r.flags = static_cast<PxU16>((t.shape0 == s ? 0x1 : 0) | (t.shape1 == s ? 0x2 : 0));
                r.pairFlags = d != nullptr ? d->flags : 0;
                // Puts the trigger first, the order in which report fills a trigger pair. The
                // removal bits change places with the shapes: 1 (first shape removed) becomes 2, 2
                // becomes 1, and 3 stays 3.
                if (r.trigger && !t.shape0->trigger())
                {
                    std::swap(r.shape0, r.shape1);
                    std::swap(r.actor0, r.actor1);
                    r.flags = static_cast<PxU16>(((r.flags & 1) << 1) | ((r.flags & 2) >> 1));
                }
                removed.push_back(r);
                it = touching.erase(it);
            }
            else
                ++it;
        }
        forgetShapeDecisions(s);
    }

    void forgetShapeDecisions(ShapeImpl* s);
    void step(float dt);
    void report();

private:
    std::vector<ShapeImpl*> m_Single;
};

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const ObjectRef* r0 = static_cast<const ObjectRef*>(o0->getUserPointer());
    const ObjectRef* r1 = static_cast<const ObjectRef*>(o1->getUserPointer());
    // Objects without an ObjectRef are not the kit's and pair with nothing.
    if (r0 == nullptr || r1 == nullptr)
        return false;
    return m_Scene->decide(*r0, *r1);
}

unsigned s_NextSerial = 1;

void ActorImpl::refreshBounds(btCollisionObject* o)
{
    // An object has a broad-phase handle only while it is in a world. Outside one there is no box
    // to refresh, and adding it later works out a new one.
    if (scene != nullptr && o->getBroadphaseHandle() != nullptr)
        scene->world.updateSingleAabb(o);
}

void ActorImpl::addToWorld()
{
    if (scene == nullptr)
        return;
    btDiscreteDynamicsWorld& w = scene->world;
    if (dynamic)
    {
        // Adding a body can hand it the world's gravity, so the zero for actors without gravity
        // has to come after this call.
        w.addRigidBody(body());
        if ((actorFlags & eDISABLE_GRAVITY) != 0)
            body()->setGravity(btVector3(0, 0, 0));
    }
    else
        w.addCollisionObject(object);
    for (ShapeImpl* s : shapes)
        if (s->own != nullptr)
            w.addCollisionObject(s->own);
}

void ActorImpl::removeFromWorld()
{
    if (scene == nullptr)
        return;
    // The separate objects go out as well. The world keeps plain pointers, so nothing may be
    // deleted while it is still registered.
    btDiscreteDynamicsWorld& w = scene->world;
    for (ShapeImpl* s : shapes)
        if (s->own != nullptr)
            w.removeCollisionObject(s->own);
    if (dynamic)
        w.removeRigidBody(body());
    else
        w.removeCollisionObject(object);
}

// Rebuilds the actor's collision objects from its list of shapes, after a shape, its kind, its
// place or the centre of mass has changed. The actor leaves the world, simulation shapes go into
// the compound, the others get new objects, and it goes back in at the same pose. children ends up
// in the compound's order, which shapeOf depends on.
void ActorImpl::rebuildCompound()
{
    PxTransform pose0 = globalPose();
    // Must come before the loop below, which deletes the separate objects the world still points
    // to.
    removeFromWorld();
    while (compound->getNumChildShapes() > 0)
        compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    children.clear();
    // Children are placed relative to the centre of mass frame. With the centre of mass at (0, 1,
    // 0), a shape at (0, 1, 0) in the actor becomes a child at the origin.
    PxTransform inverseMass = dynamic ? cmass.getInverse() : PxTransform();
    for (ShapeImpl* s : shapes)
    {
        if (s->own != nullptr)
        {
            delete s->own;
            s->own = nullptr;
        }
        if (s->simulates())
        {
            compound->addChildShape(ToBt(inverseMass * s->local), s->bt);
            children.push_back(s);
        }
        else
        {
            s->own = new btCollisionObject();
            s->own->setCollisionShape(s->bt);
            s->ownRef.actor = this;
            s->ownRef.shape = s;
            s->own->setUserPointer(&s->ownRef);
            // No response means the object reports overlaps and pushes nothing; the actor's real
            // collisions come from the compound.
            int f = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
            if (dynamic)
            {
                // Such an object of a dynamic actor is moved by hand, hence kinematic, and kept
                // from falling asleep so that its overlaps go on being found.
                s->own->setCollisionFlags(f | btCollisionObject::CF_KINEMATIC_OBJECT);
                s->own->forceActivationState(DISABLE_DEACTIVATION);
            }
            else
                s->own->setCollisionFlags(f | btCollisionObject::CF_STATIC_OBJECT);
        }
    }
    compound->recalculateLocalAabb();
    // A lone shape at the frame's origin collides as itself: Bullet's pairs of plain shapes are
    // cheaper than a compound's, and the reports find the shape as the only child either way.
    btCollisionShape* own = compound;
    if (children.size() == 1)
    {
        // A quaternion whose x, y and z are all zero is no rotation, whatever the sign of w. The
        // test is exact: the smallest offset keeps the compound in use.
        const PxTransform t = (dynamic ? cmass.getInverse() : PxTransform()) * children[0]->local;
        if (t.p.isZero() && t.q.x == 0 && t.q.y == 0 && t.q.z == 0)
            own = children[0]->bt;
    }
    object->setCollisionShape(own);
    if (scene != nullptr)
    {
        // The broad phase will present these pairs as new, and the shader decides them afresh. The
        // touching list is left alone, so a pair still in contact after the next step is reported
        // as persisting and not as found again.
        for (ShapeImpl* s : shapes)
            scene->forgetShapeDecisions(s);
    }
    // Placed before addToWorld, so the broad phase takes its first boxes, those of the new trigger
    // and query objects included, from the right place.
    setPose(pose0);
    addToWorld();
}
} // namespace kit

using kit::ActorImpl;
using kit::SceneImpl;
using kit::ShapeImpl;

// One SDK object at a time, and only with the current foundation. Refusals are reported and return
// null.
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale)
{
    if (version != PX_PHYSICS_VERSION || &foundation != s_Foundation || s_Physics != nullptr)
    {
        Report(eINVALID_OPERATION, "The SDK object cannot be created");
        return nullptr;
    }
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(scale.length > 0) || !(scale.mass > 0) || !(scale.speed > 0))
    {
        Report(eINVALID_PARAMETER, "The tolerance scale must be positive");
        return nullptr;
    }
    s_Physics = new PxPhysics();
    s_Physics->m_Scale = scale;
    // The SDK's first material is the default every shape without its own uses.
    s_Physics->createMaterial(0.5f, 0.5f, 0.0f);
    return s_Physics;
}

void PxPhysics::release()
{
    // Each release shortens the list by one, which is what ends this loop. Going from the back
    // means no entries need to move up.
    while (m_MaterialCount > 0)
        m_Materials[m_MaterialCount - 1]->release();
    delete[] m_Materials;
    kit::ReleaseQueryScratch();
    s_Physics = nullptr;
    delete this;
}

// Adds a material to the SDK's list, which owns it until PxMaterial::release. Values must be
// finite, but no range is enforced.
PxMaterial* PxPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!Finite(staticFriction) || !Finite(dynamicFriction) || !Finite(restitution))
    {
        Report(eINVALID_PARAMETER, "createMaterial: the values must be finite");
        return nullptr;
    }
    // The list stops at 65535 materials; a further request returns null without a report.
    if (m_MaterialCount == 0xFFFF)
        return nullptr;
    // Grows by doubling from 8: 8, 16, 32 and so on. The materials themselves stay where they are,
    // so pointers given out remain good.
    if (m_MaterialCount == m_MaterialCapacity)
    {
        PxU32 capacity = m_MaterialCapacity == 0 ? 8 : m_MaterialCapacity * 2;
        PxMaterial** grown = new PxMaterial*[capacity];
        std::copy(m_Materials, m_Materials + m_MaterialCount, grown);
        delete[] m_Materials;
        m_Materials = grown;
        m_MaterialCapacity = capacity;
    }
    PxMaterial* m = new PxMaterial();
    m->m_Physics = this;
    m->m_StaticFriction = staticFriction;
    m->m_DynamicFriction = dynamicFriction;
    m->m_Restitution = restitution;
    m_Materials[m_MaterialCount++] = m;
    return m;
}

PxU32 PxPhysics::getNbMaterials() const
{
    return m_MaterialCount;
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    // Copies up to size entries from position start on. A start beyond the end gives 0 and leaves
    // the buffer alone.
    PxU32 n = 0;
    for (PxU32 i = start; i < m_MaterialCount && n < size; ++i)
        buffer[n++] = m_Materials[i];
    return n;
}

namespace
{
// All live scenes. PxMaterial::release walks it to mend shapes and SceneRaycast uses it to find a
// scene; createScene and PxScene::release keep it up to date.
std::vector<SceneImpl*>& Scenes()
{
    static std::vector<SceneImpl*> scenes;
    return scenes;
}
} // namespace

void PxMaterial::release()
{
    PxPhysics* p = m_Physics;
    PxU32 i = 0;
    while (i < p->m_MaterialCount && p->m_Materials[i] != this)
        ++i;
    if (i < p->m_MaterialCount)
    {
        // Closes the gap and keeps the order, so the first entry goes on being the fallback. If
        // the first one is released, the next takes over that role.
        std::copy(p->m_Materials + i + 1, p->m_Materials + p->m_MaterialCount, p->m_Materials + i);
        --p->m_MaterialCount;
    }
    // Shapes that used it fall back to the default material (or to none when it is the last).
    PxMaterial* fallback = p->m_MaterialCount > 0 ? p->m_Materials[0] : nullptr;
    for (SceneImpl* s : Scenes())
        for (ActorImpl* a : s->actors)
            for (ShapeImpl* shape : a->shapes)
            {
                if (shape->material == this)
                    shape->material = fallback;
                // Replaced in place rather than removed, since a height field's cells refer to
                // materials by position in this list.
                std::replace(shape->materials.begin(), shape->materials.end(), this, fallback);
            }
    delete this;
}

float PxMaterial::combine(float a, PxCombineMode modeA, float b, PxCombineMode modeB)
{
    // When the two materials differ, the mode with the higher enum value decides, so the result
    // does not depend on their order. For 0.5 and 0.2, averaging gives 0.35, multiplying 0.1, the
    // minimum 0.2 and the maximum 0.5.
    switch (std::max(modeA, modeB))
    {
    case eMIN:
        return std::min(a, b);
    case eMULTIPLY:
        return a * b;
    case eMAX:
        return std::max(a, b);
    default:
        return 0.5f * (a + b);
    }
}

PxU32 PxDefaultSimulationFilterShader(PxU32 attributes0, PxFilterData, PxU32 attributes1, PxFilterData, PxU16& pairFlags, const void*, PxU32)
{
    // A pair with a trigger on either side asks for found and lost events and no solving. Other
    // pairs are solved and ask for no events, so report passes them over. The filter data is
    // ignored.
    if (((attributes0 | attributes1) & kFilterObjectTrigger) != 0)
        pairFlags = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST;
    else
        pairFlags = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT;
    return eFILTER_DEFAULT;
}

// ---- shapes --------------------------------------------------------------------------------

kit::ShapeImpl* PxShape::impl() const
{
    // Shapes come from createShape, which makes a ShapeImpl each time, so the downcast holds. The
    // const is dropped so that getters and setters can share this accessor.
    return static_cast<ShapeImpl*>(const_cast<PxShape*>(this));
}

PxRigidActor* PxShape::getActor() const
{
    return impl()->actor->owner;
}

PxGeometryType PxShape::getGeometryType() const
{
    return impl()->geometry.type;
}

PxGeometryHolder PxShape::getGeometry() const
{
    return impl()->geometry;
}

// Changes the size but not the kind: a geometry of another type is refused, as is an invalid one,
// and the shape is left as it was. Mass and inertia are not worked out again.
void PxShape::setGeometry(const PxGeometry& geometry)
{
    ShapeImpl* s = impl();
    if (geometry.getType() != s->geometry.type || !ValidGeometry(geometry))
    {
        Report(eINVALID_PARAMETER, "PxShape::setGeometry: the geometry is not valid");
        return;
    }
    s->geometry = Hold(geometry);
    // The old Bullet shape is kept until rebuildCompound has switched to the new one. The compound
    // or the shape's own object still points to it up to then.
    btCollisionShape* old = s->bt;
    s->bt = MakeBtShape(s->geometry);
    s->actor->rebuildCompound();
    delete old;
}

PxTransform PxShape::getLocalPose() const
{
    return impl()->local;
}

void PxShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isFinite() || !pose.q.isSane())
    {
        Report(eINVALID_PARAMETER, "PxShape::setLocalPose: the pose is not valid");
        return;
    }
    ShapeImpl* s = impl();
    s->local = pose;
    // A separate trigger or query object can simply be moved. A simulation shape's place is part
    // of the compound, so the compound has to be rebuilt.
    ActorImpl* a = s->actor;
    if (s->own != nullptr)
        s->own->setWorldTransform(ToBt(a->globalPose() * pose));
    else
        a->rebuildCompound();
}

PxFilterData PxShape::getSimulationFilterData() const
{
    return impl()->simulation;
}

void PxShape::setSimulationFilterData(const PxFilterData& data)
{
    // Takes effect for pairs decided from now on. Pairs that already overlap keep their decision
    // until PxScene::resetFiltering or a rebuild of the actor.
    impl()->simulation = data;
}

PxFilterData PxShape::getQueryFilterData() const
{
    return impl()->query;
}

void PxShape::setQueryFilterData(const PxFilterData& data)
{
    impl()->query = data;
}

PxU32 PxShape::getFlags() const
{
    return impl()->flags;
}

void PxShape::setFlags(PxU32 flags)
{
    ShapeImpl* s = impl();
    if ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) != 0)
    {
        Report(eINVALID_PARAMETER, "PxShape::setFlags: a shape cannot be a simulation shape and a trigger");
        return;
    }
    // Compares the kind before and after, and must do so before the new flags are stored. Just a
    // change between simulation, trigger and query-only moves the shape between the compound and
    // an object of its own; other bits need no rebuild.
    bool changed = s->simulates() != ((flags & eSIMULATION_SHAPE) != 0 && (flags & eTRIGGER_SHAPE) == 0) ||
                   s->trigger() != ((flags & eTRIGGER_SHAPE) != 0);
    s->flags = flags;
    if (changed)
    {
        if (s->actor->scene != nullptr)
            s->actor->scene->forgetShape(s);
        s->actor->rebuildCompound();
    }
}

void PxShape::setFlag(PxShapeFlag flag, bool value)
{
    PxU32 f = impl()->flags;
    f = value ? (f | flag) : (f & ~static_cast<PxU32>(flag));
    // Turning one of the two kinds on turns the other off, as a single flag change would be refused.
    if (value && flag == eTRIGGER_SHAPE)
        f &= ~static_cast<PxU32>(eSIMULATION_SHAPE);
    if (value && flag == eSIMULATION_SHAPE)
        f &= ~static_cast<PxU32>(eTRIGGER_SHAPE);
    setFlags(f);
}

void PxShape::setMaterials(PxMaterial* const* materials, PxU16 count)
{
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
    {
        Report(eINVALID_PARAMETER, "PxShape::setMaterials: a material is needed");
        return;
    }
    // The whole list is checked before anything is stored, so a null in the middle leaves the
    // shape's materials as they were.
    for (PxU16 i = 0; i < count; ++i)
        if (materials[i] == nullptr)
        {
            Report(eINVALID_PARAMETER, "PxShape::setMaterials: a material is null");
            return;
        }
    impl()->material = materials[0];
    // A list of one is stored empty, with the material in its own field. getNbMaterials then
    // answers 1, and materialOfFace falls back to that field for any index.
    impl()->materials.assign(materials, materials + count);
    if (count == 1)
        impl()->materials.clear();
}

PxMaterial* PxShape::getMaterial() const
{
    return impl()->material;
}

PxU16 PxShape::getNbMaterials() const
{
    return impl()->materials.empty() ? PxU16(1) : PxU16(impl()->materials.size());
}

PxMaterial* PxShape::getMaterialFromInternalFaceIndex(PxU32 faceIndex) const
{
    return impl()->materialOfFace(faceIndex);
}

float PxShape::getContactOffset() const
{
    return impl()->contactOffset;
}

void PxShape::setContactOffset(float offset)
{
    if (!Finite(offset) || offset < 0)
    {
        Report(eINVALID_PARAMETER, "PxShape::setContactOffset: the offset must be finite and not negative");
        return;
    }
    impl()->contactOffset = offset;
}

float PxShape::getRestOffset() const
{
    return impl()->restOffset;
}

void PxShape::setRestOffset(float offset)
{
    if (Finite(offset))
        impl()->restOffset = offset;
}

PxTransform PxShapeGlobalPose(const PxShape& shape)
{
    ShapeImpl* s = static_cast<ShapeImpl*>(const_cast<PxShape*>(&shape));
    return s->actor->globalPose() * s->local;
}

// ---- actors --------------------------------------------------------------------------------

PxScene* PxActor::getScene() const
{
    // A cloth has no ActorImpl, so this check has to come before m_Impl is used. The same holds
    // for the other PxActor methods and for adding to and removing from a scene.
    if (getType() == eCLOTH)
        return kit::ClothScene(*this);
    return m_Impl->scene != nullptr ? m_Impl->scene->owner : nullptr;
}

void PxActor::setActorFlag(PxActorFlag flag, bool value)
{
    if (getType() == eCLOTH)
    {
        kit::ClothSetActorFlag(*this, flag, value);
        return;
    }
    ActorImpl* a = m_Impl;
    a->actorFlags = value ? (a->actorFlags | flag) : (a->actorFlags & ~static_cast<PxU32>(flag));
    if (flag == eDISABLE_GRAVITY && a->dynamic)
    {
        btRigidBody* b = a->body();
        // Bullet's own flag keeps the world from giving its gravity back later, and the zero takes
        // effect at once. Turned on again outside a scene, gravity stays zero until addActor sets
        // the scene's.
        if (value)
        {
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(a->scene != nullptr ? ToBt(a->scene->gravity) : btVector3(0, 0, 0));
        }
    }
}

PxU32 PxActor::getActorFlags() const
{
    if (getType() == eCLOTH)
        return kit::ClothActorFlags(*this);
    return m_Impl->actorFlags;
}

// Ends the actor and its shapes. Joints hear of it first, then the scene lets go of it and wakes
// what it touched, and then the shapes go, because detachShape still needs the Bullet object and
// the compound. Those two are deleted last, the object before the compound it may point to.
void PxActor::release()
{
    if (getType() == eCLOTH)
    {
        kit::ClothRelease(*this);
        return;
    }
    ActorImpl* a = m_Impl;
    kit::JointsActorLeaving(this, true);
    if (a->scene != nullptr)
        a->scene->owner->removeActor(*this, true);
    // detachShape removes the entry from the list, which ends the loop.
    while (!a->shapes.empty())
        static_cast<PxRigidActor*>(this)->detachShape(*a->shapes.back(), false);
    delete a->object;
    delete a->compound;
    delete a;
    delete this;
}

namespace
{
// Makes the Bullet side of an actor: an empty compound and an object outside any scene. A dynamic
// actor starts with mass 1 and inertia (1, 1, 1), the same as the defaults in ActorImpl.
ActorImpl* NewActor(PxRigidActor* owner, bool dynamic, const PxTransform& pose)
{
    ActorImpl* a = new ActorImpl();
    a->owner = owner;
    a->dynamic = dynamic;
    a->compound = new btCompoundShape(true, 0);
    a->ref.actor = a;
    if (dynamic)
    {
        // The null is the motion state: the pose is read from and written to the body itself.
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, a->compound, btVector3(1, 1, 1));
        btRigidBody* body = new btRigidBody(info);
        // Sleep is decided by the kit's energy rule, not by Bullet's velocity thresholds.
        body->setSleepingThresholds(0, 0);
        // Bullet's damping is off because step applies the actor's own before each step; with
        // both, the body would be slowed twice.
        body->setDamping(0, 0);
        a->object = body;
    }
    else
    {
        a->object = new btCollisionObject();
        a->object->setCollisionShape(a->compound);
        a->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Marks the static as inactive. report counts on it: a body asleep on a static then counts
        // as a pair in which both sleep, and goes on touching.
        a->object->forceActivationState(ISLAND_SLEEPING);
    }
    // The flag makes Bullet call CombineMaterials when a contact with this object is added;
    // without it the materials would have no say.
    a->object->setCollisionFlags(a->object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    a->object->setUserPointer(&a->ref);
    a->setPose(pose);
    return a;
}

bool ValidPose(const PxTransform& pose, const char* what)
{
    if (!pose.isFinite() || !pose.q.isSane())
    {
        Report(eINVALID_PARAMETER, what);
        return false;
    }
    return true;
}
} // namespace

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!ValidPose(pose, "PxPhysics::createRigidDynamic: the pose is not valid"))
        return nullptr;
    PxRigidDynamic* d = new PxRigidDynamic();
    d->m_Impl = NewActor(d, true, pose);
    return d;
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!ValidPose(pose, "PxPhysics::createRigidStatic: the pose is not valid"))
        return nullptr;
    PxRigidStatic* s = new PxRigidStatic();
    s->m_Impl = NewActor(s, false, pose);
    return s;
}

PxTransform PxRigidActor::getGlobalPose() const
{
    return m_Impl->globalPose();
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!ValidPose(pose, "PxRigidActor::setGlobalPose: the pose is not valid"))
        return;
    m_Impl->setPose(pose);
    if (autowake && m_Impl->scene != nullptr)
        m_Impl->wake();
}

// Creates a shape and attaches it for good to this actor, which owns it until detachShape. The
// material is kept by pointer. A bad geometry is reported and gives null.
PxShape* PxRigidActor::createShape(const PxGeometry& geometry, PxMaterial& material, PxU32 shapeFlags)
{
    if (!ValidGeometry(geometry))
    {
        Report(eINVALID_PARAMETER, "PxRigidActor::createShape: the geometry is not valid");
        return nullptr;
    }
    // With both kinds asked for, the shape becomes a simulation shape here, whereas setFlags
    // refuses that combination.
    if ((shapeFlags & eSIMULATION_SHAPE) != 0 && (shapeFlags & eTRIGGER_SHAPE) != 0)
        shapeFlags &= ~static_cast<PxU32>(eTRIGGER_SHAPE);
    ShapeImpl* s = new ShapeImpl();
    s->actor = m_Impl;
    s->geometry = Hold(geometry);
    s->flags = shapeFlags;
    s->material = &material;
    s->bt = MakeBtShape(s->geometry);
    // Needed before rebuildCompound, because adding the actor back to the world can ask for filter
    // decisions, which are keyed by this number.
    s->serial = kit::s_NextSerial++;
    m_Impl->shapes.push_back(s);
    m_Impl->rebuildCompound();
    return s;
}

// Takes the shape off and deletes it, so the caller's reference is dead afterwards. A shape of
// another actor is reported and left alone.
void PxRigidActor::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    ActorImpl* a = m_Impl;
    ShapeImpl* s = static_cast<ShapeImpl*>(&shape);
    auto it = std::find(a->shapes.begin(), a->shapes.end(), s);
    if (it == a->shapes.end())
    {
        Report(eINVALID_PARAMETER, "PxRigidActor::detachShape: the shape is not attached to this actor");
        return;
    }
    if (a->scene != nullptr)
    {
        // Wakes what rests on the shape so that it can fall. This has to happen before
        // forgetShape, which erases the entries searched here.
        if (wakeOnLostTouch)
            for (auto& t : a->scene->touching)
            {
                ShapeImpl* other = t.second.shape0 == s ? t.second.shape1 : (t.second.shape1 == s ? t.second.shape0 : nullptr);
                if (other != nullptr)
                    other->actor->wake();
            }
        a->scene->forgetShape(s);
        // Its own object leaves the world before the shape leaves the list the world is rebuilt from.
        if (s->own != nullptr)
            a->scene->world.removeCollisionObject(s->own);
    }
    a->shapes.erase(it);
    // With the shape already out of the list, the rebuild neither re-adds it nor deletes its
    // separate object. Both that object and the Bullet shape are thus deleted here, after the
    // compound has let go of them.
    a->rebuildCompound();
    if (s->own != nullptr)
        delete s->own;
    delete s->bt;
    delete s;
}

PxU32 PxRigidActor::getNbShapes() const
{
    return static_cast<PxU32>(m_Impl->shapes.size());
}

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    for (size_t i = start; i < m_Impl->shapes.size() && n < size; ++i)
        buffer[n++] = m_Impl->shapes[i];
    return n;
}

// ---- bodies --------------------------------------------------------------------------------

float PxRigidBody::getMass() const
{
    return m_Impl->mass;
}

void PxRigidBody::setMass(float mass)
{
    if (!Finite(mass) || mass < 0)
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::setMass: the mass must be finite and not negative");
        return;
    }
    // Zero is accepted, and Bullet then treats the body as immovable. The inertia is not scaled
    // along with the mass.
    m_Impl->mass = mass;
    m_Impl->applyMass();
}

PxVec3 PxRigidBody::getMassSpaceInertiaTensor() const
{
    return m_Impl->inertia;
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor: the inertia must be finite and not negative");
        return;
    }
    m_Impl->inertia = inertia;
    m_Impl->applyMass();
}

PxTransform PxRigidBody::getCMassLocalPose() const
{
    return m_Impl->cmass;
}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose)
{
    if (!ValidPose(pose, "PxRigidBody::setCMassLocalPose: the pose is not valid"))
        return;
    ActorImpl* a = m_Impl;
    // Must be read before cmass changes. With the actor and its body at the origin and a new
    // centre of (0, 1, 0), rebuildCompound would read the actor as being at (0, -1, 0). Setting g
    // again puts the body at (0, 1, 0) and the actor back at the origin.
    PxTransform g = a->globalPose();
    a->cmass = pose;
    a->rebuildCompound();
    a->setPose(g);
}

PxVec3 PxRigidBody::getLinearVelocity() const
{
    return ToPx(m_Impl->body()->getLinearVelocity());
}

void PxRigidBody::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::setLinearVelocity: the velocity is not finite");
        return;
    }
    m_Impl->body()->setLinearVelocity(ToBt(velocity));
    // A zero velocity does not wake the body, so stopping a sleeper leaves it asleep. Outside a
    // scene there is nothing to wake. The angular setter follows the same rule.
    if (autowake && !velocity.isZero() && m_Impl->scene != nullptr)
        m_Impl->wake();
}

PxVec3 PxRigidBody::getAngularVelocity() const
{
    return ToPx(m_Impl->body()->getAngularVelocity());
}

void PxRigidBody::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::setAngularVelocity: the velocity is not finite");
        return;
    }
    m_Impl->body()->setAngularVelocity(ToBt(velocity));
    if (autowake && !velocity.isZero() && m_Impl->scene != nullptr)
        m_Impl->wake();
}

float PxRigidBody::getLinearDamping() const
{
    return m_Impl->linearDamping;
}

void PxRigidBody::setLinearDamping(float damping)
{
    // Kept here and not given to Bullet: step applies it as a factor on the velocity. The angular
    // damping works the same way.
    if (Finite(damping) && damping >= 0)
        m_Impl->linearDamping = damping;
    else
        Report(eINVALID_PARAMETER, "PxRigidBody::setLinearDamping: the damping must be finite and not negative");
}

float PxRigidBody::getAngularDamping() const
{
    return m_Impl->angularDamping;
}

void PxRigidBody::setAngularDamping(float damping)
{
    if (Finite(damping) && damping >= 0)
        m_Impl->angularDamping = damping;
    else
        Report(eINVALID_PARAMETER, "PxRigidBody::setAngularDamping: the damping must be finite and not negative");
}

float PxRigidBody::getMaxAngularVelocity() const
{
    return m_Impl->maxAngular;
}

void PxRigidBody::setMaxAngularVelocity(float velocity)
{
    if (Finite(velocity) && velocity >= 0)
        m_Impl->maxAngular = velocity;
    else
        Report(eINVALID_PARAMETER, "PxRigidBody::setMaxAngularVelocity: the value must be finite and not negative");
}

float PxRigidBody::getMaxDepenetrationVelocity() const
{
    return m_Impl->maxDepenetration;
}

void PxRigidBody::setMaxDepenetrationVelocity(float velocity)
{
    // Tests for NaN instead of finiteness, so infinity is accepted. Zero is not.
    if (!std::isnan(velocity) && velocity > 0)
        m_Impl->maxDepenetration = velocity;
    else
        Report(eINVALID_PARAMETER, "PxRigidBody::setMaxDepenetrationVelocity: the value must be positive");
}

void PxRigidBody::addForce(const PxVec3& force, PxForceMode mode, bool autowake)
{
    ActorImpl* a = m_Impl;
    if (!force.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::addForce: the force is not finite");
        return;
    }
    // Outside a scene and on kinematic bodies the call does nothing and reports nothing. addTorque
    // does the same.
    if (a->kinematic() || a->scene == nullptr)
        return;
    btRigidBody* b = a->body();
    // Impulse and velocity change act on the velocity at once; the other modes add a force that
    // the next step uses. An impulse of 10 on mass 2 adds 5 to the speed. An acceleration is
    // multiplied by the mass, so that bodies of any mass speed up alike.
    switch (mode)
    {
    case eIMPULSE:
        b->setLinearVelocity(b->getLinearVelocity() + ToBt(force) * b->getInvMass());
        break;
    case eVELOCITY_CHANGE:
        b->setLinearVelocity(b->getLinearVelocity() + ToBt(force));
        break;
    case eACCELERATION:
        b->applyCentralForce(ToBt(force) * a->mass);
        break;
    default:
        b->applyCentralForce(ToBt(force));
        break;
    }
    if (autowake)
        a->wake();
}

void PxRigidBody::addTorque(const PxVec3& torque, PxForceMode mode, bool autowake)
{
    ActorImpl* a = m_Impl;
    if (!torque.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxRigidBody::addTorque: the torque is not finite");
        return;
    }
    if (a->kinematic() || a->scene == nullptr)
        return;
    btRigidBody* b = a->body();
    // Brings the world-space inverse inertia in line with the body's present rotation, which
    // setGlobalPose may have changed since the last step. The impulse case reads it.
    b->updateInertiaTensor();
    btVector3 t = ToBt(torque);
    switch (mode)
    {
    case eIMPULSE:
        b->setAngularVelocity(b->getAngularVelocity() + b->getInvInertiaTensorWorld() * t);
        break;
    case eVELOCITY_CHANGE:
        b->setAngularVelocity(b->getAngularVelocity() + t);
        break;
    case eACCELERATION:
    {
        // Inertia times the acceleration, in the inertia frame.
        btMatrix3x3 r = b->getWorldTransform().getBasis();
        // The transpose takes the vector from world to body axes, where the inertia is three plain
        // numbers. On an unrotated body with inertia (1, 2, 3), an angular acceleration of (0, 5,
        // 0) becomes a torque of (0, 10, 0).
        btVector3 local = r.transpose() * t;
        btVector3 inertia = ToBt(a->inertia);
        b->applyTorque(r * btVector3(local.x() * inertia.x(), local.y() * inertia.y(), local.z() * inertia.z()));
        break;
    }
    default:
        b->applyTorque(t);
        break;
    }
    if (autowake)
        a->wake();
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag flag, bool value)
{
    ActorImpl* a = m_Impl;
    bool wasKinematic = a->kinematic();
    a->bodyFlags = value ? (a->bodyFlags | flag) : (a->bodyFlags & ~static_cast<PxU32>(flag));
    if (flag == eKINEMATIC && wasKinematic != a->kinematic())
    {
        PxTransform g = a->globalPose();
        // Bullet sorts bodies into moving and non-moving when they are added, so the switch is
        // made while the body is out of the world. Otherwise it would stay filed under its old
        // kind.
        a->removeFromWorld();
        a->applyMass();
        // A target left from an earlier kinematic spell must not pull the body when it turns
        // kinematic again.
        a->hasTarget = false;
        if (a->kinematic())
        {
            a->body()->setLinearVelocity(btVector3(0, 0, 0));
            a->body()->setAngularVelocity(btVector3(0, 0, 0));
        }
        // The change decides whether this body may pair with statics and kinematics at all, so its
        // pairs end here and are found anew in a later step.
        if (a->scene != nullptr)
            for (ShapeImpl* s : a->shapes)
                a->scene->forgetShape(s);
        a->setPose(g);
        a->addToWorld();
        if (a->scene != nullptr)
            a->wake();
    }
    if (flag == eENABLE_CCD)
    {
        // Continuous detection is tuned to the thinnest side of the simulation shapes present at
        // this call; shapes added later do not alter it. A unit cube gives an extent of 1, a
        // motion threshold of 0.5 and a swept sphere of 0.2. Without simulation shapes the start
        // value remains and detection stays off.
        float extent = 1e30f;
        for (ShapeImpl* s : a->children)
        {
            PxBounds3 b = PxGeometryQuery::getWorldBounds(s->geometry, PxTransform(), 1.0f);
            extent = std::min(extent, std::min(b.maximum.x - b.minimum.x, std::min(b.maximum.y - b.minimum.y, b.maximum.z - b.minimum.z)));
        }
        bool on = value && extent < 1e30f;
        a->body()->setCcdMotionThreshold(on ? extent * 0.5f : 0.0f);
        a->body()->setCcdSweptSphereRadius(on ? extent * 0.2f : 0.0f);
    }
}

PxU32 PxRigidBody::getRigidBodyFlags() const
{
    return m_Impl->bodyFlags;
}

// Spreads the mass over the simulation shapes by volume and derives the centre of mass and inertia
// from them. Volumes 1 and 3 at x = 0 and x = 4 put the centre at x = 3; a mass of 8 splits into 2
// and 6. A given massLocalPose replaces the computed centre, and the inertia is then taken about
// that point.
void PxRigidBody::setMassAndUpdateInertia(float mass, const PxVec3* massLocalPose)
{
    ActorImpl* a = m_Impl;
    if (!Finite(mass) || mass <= 0 || (massLocalPose != nullptr && !massLocalPose->isFinite()))
    {
        Report(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: the mass must be positive and finite");
        return;
    }
    float volume = 0;
    PxVec3 centre;
    for (ShapeImpl* s : a->children)
    {
        float v = Volume(s->geometry);
        volume += v;
        centre = centre + s->local.p * v;
    }
    // With no volume to go by, the body gets the mass and a unit inertia, and its centre of mass
    // stays where it was.
    if (volume <= 0)
    {
        a->mass = mass;
        a->inertia = PxVec3(1, 1, 1);
        a->applyMass();
        return;
    }
    centre = massLocalPose != nullptr ? *massLocalPose : centre * (1.0f / volume);
    // Each shape's own inertia moved to the common centre (axes of the actor).
    PxVec3 inertia;
    for (ShapeImpl* s : a->children)
    {
        float m = mass * Volume(s->geometry) / volume;
        btVector3 local(0, 0, 0);
        s->bt->calculateLocalInertia(m, local);
        btMatrix3x3 r(btQuaternion(s->local.q.x, s->local.q.y, s->local.q.z, s->local.q.w));
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        btMatrix3x3 rotated = r * diag * r.transpose();
        // The parallel axis rule: moving a mass m by d adds m times the squared distance from each
        // axis. Masses 2 and 6 at distances 3 and 1 along x add 18 + 6 = 24 to y and z and nothing
        // to x. Only the diagonal is kept, as cmass has the actor's axes.
        PxVec3 d = s->local.p - centre;
        inertia = inertia + PxVec3(rotated[0][0] + m * (d.y * d.y + d.z * d.z), rotated[1][1] + m * (d.x * d.x + d.z * d.z),
                                   rotated[2][2] + m * (d.x * d.x + d.y * d.y));
    }
    // Checked before anything is stored, so a refusal leaves mass, inertia and centre untouched.
    if (!centre.isFinite() || !inertia.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxRigidBodyExt::setMassAndUpdateInertia: the shapes give no finite mass distribution");
        return;
    }
    // Read before cmass changes and set again after the rebuild, for the same reason as in
    // setCMassLocalPose.
    PxTransform g = a->globalPose();
    a->mass = mass;
    a->inertia = inertia;
    a->cmass = PxTransform(centre);
    a->rebuildCompound();
    a->setPose(g);
    a->applyMass();
}

void PxRigidBody::updateMassAndInertia(float density)
{
    // A cube with half extents of 0.5 has volume 1, so a density of 1000 gives a mass of 1000.
    // Triggers and query-only shapes do not count.
    float volume = 0;
    for (ShapeImpl* s : m_Impl->children)
        volume += Volume(s->geometry);
    if (!Finite(density) || density <= 0 || volume <= 0)
    {
        Report(eINVALID_PARAMETER, "PxRigidBodyExt::updateMassAndInertia: the density and the volume must be positive");
        return;
    }
    setMassAndUpdateInertia(density * volume, nullptr);
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!ValidPose(target, "PxRigidDynamic::setKinematicTarget: the pose is not valid"))
        return;
    if (!m_Impl->kinematic())
    {
        Report(eINVALID_OPERATION, "PxRigidDynamic::setKinematicTarget: the body must be kinematic");
        return;
    }
    // Stored only: the next step moves the body there and clears the target. A second call before
    // that step replaces the first.
    m_Impl->hasTarget = true;
    m_Impl->target = target;
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_Impl->hasTarget)
        return false;
    target = m_Impl->target;
    return true;
}

bool PxRigidDynamic::isSleeping() const
{
    // An actor outside a scene counts as asleep.
    return m_Impl->scene == nullptr || m_Impl->object->getActivationState() == ISLAND_SLEEPING;
}

void PxRigidDynamic::wakeUp()
{
    if (m_Impl->scene != nullptr)
        m_Impl->wake();
}

void PxRigidDynamic::putToSleep()
{
    btRigidBody* b = m_Impl->body();
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // Forces gathered since the last step are thrown away, so they cannot move the body when it
    // wakes later.
    b->clearForces();
    b->forceActivationState(ISLAND_SLEEPING);
    m_Impl->wakeCounter = 0;
}

void PxRigidDynamic::setSleepThreshold(float threshold)
{
    if (Finite(threshold) && threshold >= 0)
        m_Impl->sleepThreshold = threshold;
    else
        Report(eINVALID_PARAMETER, "PxRigidDynamic::setSleepThreshold: the threshold must be finite and not negative");
}

float PxRigidDynamic::getSleepThreshold() const
{
    return m_Impl->sleepThreshold;
}

void PxRigidDynamic::setSolverIterationCounts(PxU32 positionIterations, PxU32 velocityIterations)
{
    // Both counts are held to 1..255: 0 becomes 1 and 300 becomes 255. step runs the whole scene
    // with the largest sum found on any dynamic actor.
    m_Impl->positionIterations = std::max<PxU32>(1, std::min<PxU32>(255, positionIterations));
    m_Impl->velocityIterations = std::max<PxU32>(1, std::min<PxU32>(255, velocityIterations));
}

void PxRigidDynamic::getSolverIterationCounts(PxU32& positionIterations, PxU32& velocityIterations) const
{
    positionIterations = m_Impl->positionIterations;
    velocityIterations = m_Impl->velocityIterations;
}

// ---- scene ---------------------------------------------------------------------------------

namespace
{
// The scene being stepped. Bullet's contact callback is a plain global function that is not told
// which world calls it, so step leaves the scene here first.
SceneImpl* s_MaterialScene = nullptr;

const PxMaterial* MaterialAt(const btCollisionObjectWrapper* wrapper, int index)
{
    const ShapeImpl* s = s_MaterialScene != nullptr ? s_MaterialScene->shapeOf(wrapper->getCollisionObject(), index) : nullptr;
    // On a height field the index is the triangle's: its cell's material.
    return s != nullptr ? s->materialOfFace(s->faceOf(index)) : nullptr;
}

// A height field is a surface seen from above: a contact on one of its triangles pushes along the
// triangle's upward normal. Bullet's own normals where a body meets the edge two triangles of one
// flat cell share tilt sideways and kick resting bodies into rolling.
bool IsHeightFieldTriangle(const btCollisionObjectWrapper* w)
{
    // For a concave shape Bullet hands over one triangle at a time, wrapped in a parent that
    // stands for the whole shape; the parent tells a height field from a triangle mesh.
    return w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && w->m_parent != nullptr &&
           w->m_parent->getCollisionShape()->getShapeType() == kit::kHeightFieldShapeType;
}

void UseHeightFieldFaceNormal(btManifoldPoint& point, const btCollisionObjectWrapper* triangle, bool fieldIsA)
{
    const btTriangleShape* t = static_cast<const btTriangleShape*>(triangle->getCollisionShape());
    btVector3 n = (t->m_vertices1[1] - t->m_vertices1[0]).cross(t->m_vertices1[2] - t->m_vertices1[0]);
    // This is the squared length of the cross product, so triangles with less than about 1e-12 of
    // it have no usable direction. Their contact keeps Bullet's normal.
    if (n.length2() < 1e-24f)
        return;
    n.normalize();
    // Upward in the field's own frame, whatever the triangle's winding.
    if (n.y() < 0)
        n = -n;
    const btVector3 up = triangle->m_parent->getWorldTransform().getBasis() * n;
    // The normal on B points towards A.
    point.m_normalWorldOnB = fieldIsA ? -up : up;
    // Keeps the point on the field and moves the other along the new normal, so that A - B =
    // normal * distance still holds. With the field as B at height 0, an upward normal and a
    // distance of -0.01, the point on A lies at -0.01.
    if (fieldIsA)
        point.m_positionWorldOnB = point.m_positionWorldOnA - point.m_normalWorldOnB * point.m_distance1;
    else
        point.m_positionWorldOnA = point.m_positionWorldOnB + point.m_normalWorldOnB * point.m_distance1;
}

bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int index0, const btCollisionObjectWrapper* w1, int,
                      int index1)
{
    // Corrects the normal and points first, then fills in the surface values from the two
    // materials. Bullet has one friction value per contact, and the dynamic friction is used for
    // it.
    if (IsHeightFieldTriangle(w0))
        UseHeightFieldFaceNormal(point, w0, true);
    else if (IsHeightFieldTriangle(w1))
        UseHeightFieldFaceNormal(point, w1, false);
    const PxMaterial* m0 = MaterialAt(w0, index0);
    const PxMaterial* m1 = MaterialAt(w1, index1);
    // Without a material on one side, such as over a hole, the values Bullet worked out remain.
    if (m0 != nullptr && m1 != nullptr)
    {
        point.m_combinedFriction =
            PxMaterial::combine(m0->getDynamicFriction(), m0->getFrictionCombineMode(), m1->getDynamicFriction(), m1->getFrictionCombineMode());
        point.m_combinedRestitution =
            PxMaterial::combine(m0->getRestitution(), m0->getRestitutionCombineMode(), m1->getRestitution(), m1->getRestitutionCombineMode());
    }
    return true;
}
} // namespace

void kit::SceneImpl::forgetShapeDecisions(ShapeImpl* s)
{
    // Scans the whole map: the keys are ordered by the lower serial, so a shape's pairs with older
    // shapes are scattered over it.
    for (auto it = decisions.begin(); it != decisions.end();)
    {
        if (it->first.a == s->serial || it->first.b == s->serial)
            it = decisions.erase(it);
        else
            ++it;
    }
}

// One step, on whichever thread the dispatcher uses. Before Bullet runs, kinematic bodies go to
// their targets and awake bodies are damped; afterwards come joints and cloths, the limit on spin
// and the sleep rule. Events wait for report. simulate guarantees that dt is above zero, which the
// divisions here need.
void kit::SceneImpl::step(float dt)
{
    btContactSolverInfo& info = world.getSolverInfo();
    info.m_restitutionVelocityThreshold = bounceThreshold;
    int iterations = 1;
    for (ActorImpl* a : actors)
    {
        if (!a->dynamic)
            continue;
        btRigidBody* b = a->body();
        // Bullet has one iteration count for the world, so the most demanding actor sets it:
        // bodies asking for 4 + 1 and 8 + 2 make all of them run with 10.
        iterations = std::max<int>(iterations, static_cast<int>(a->positionIterations + a->velocityIterations));
        if (a->kinematic())
        {
            if (a->hasTarget)
            {
                // Moves to its target within the step: its velocity pushes what it meets.
                PxTransform from = a->globalPose();
                PxTransform to = a->target;
                // Distance over time: a target 0.1 away with dt = 0.02 gives a speed of 5.
                b->setLinearVelocity(ToBt((to.p - from.p) * (1.0f / dt)));
                btQuaternion dq = btQuaternion(to.q.x, to.q.y, to.q.z, to.q.w) * btQuaternion(from.q.x, from.q.y, from.q.z, from.q.w).inverse();
                // q and -q are the same rotation, but a negative w stands for the long way round.
                // Negated, a turn of 350 degrees becomes 10 degrees in the opposite direction.
                if (dq.w() < 0)
                    dq = -dq;
                btScalar angle = dq.getAngle();
                // For a turn this small the axis is numerically meaningless, so the spin is set to
                // zero.
                b->setAngularVelocity(angle > 1e-7f ? dq.getAxis() * (angle / dt) : btVector3(0, 0, 0));
                a->setPose(to);
                a->hasTarget = false;
                b->forceActivationState(ACTIVE_TAG);
            }
            else
            {
                b->setLinearVelocity(btVector3(0, 0, 0));
                b->setAngularVelocity(btVector3(0, 0, 0));
            }
            continue;
        }
        // Sleeping bodies are at rest, so there is nothing to damp.
        if (b->getActivationState() == ISLAND_SLEEPING)
            continue;
        // Damping as a factor of 1 / (1 + dt * damping), before the step.
        b->setLinearVelocity(b->getLinearVelocity() * (1.0f / (1.0f + dt * a->linearDamping)));
        // The factor stays between 0 and 1 however large the damping, so it cannot turn a velocity
        // round. With dt = 0.02 and a damping of 0.05 it is 1 / 1.001, about 0.999.
        b->setAngularVelocity(b->getAngularVelocity() * (1.0f / (1.0f + dt * a->angularDamping)));
    }
    info.m_numIterations = iterations;
    s_MaterialScene = this;
    gContactAddedCallback = &CombineMaterials;
    JointsBeforeStep(owner, dt);
    // With zero as the substep limit, Bullet makes exactly one step of length dt instead of
    // cutting the time into fixed pieces, so each simulate is one step.
    world.stepSimulation(dt, 0, dt);
    JointsAfterStep(owner, dt);
    ClothsStep(owner, dt);
    for (ActorImpl* a : actors)
    {
        // Statics and kinematics are not subject to the spin limit or the sleep rule; just their
        // separate objects are brought into place.
        if (!a->moving())
        {
            a->syncOwnObjects();
            continue;
        }
        btRigidBody* b = a->body();
        if (b->getActivationState() == ISLAND_SLEEPING)
            continue;
        // Scales the whole vector, which keeps the axis: a spin of 14 with a limit of 7 is halved.
        btVector3 w = b->getAngularVelocity();
        if (w.length() > a->maxAngular)
            b->setAngularVelocity(w * (a->maxAngular / w.length()));
        // The energy rule: below the threshold for the length of the wake counter, the body sleeps.
        btVector3 v = b->getLinearVelocity();
        // Spin in body axes, since the inertia values belong to those. The energy is per unit of
        // mass, so one threshold suits light and heavy bodies: without spin, the default 5e-5
        // corresponds to a speed of 0.01.
        btVector3 wl = b->getWorldTransform().getBasis().transpose() * b->getAngularVelocity();
        float energy = 0.5f * static_cast<float>(v.length2());
        if (a->mass > 0)
            energy += 0.5f * (a->inertia.x * wl.x() * wl.x() + a->inertia.y * wl.y() * wl.y() + a->inertia.z * wl.z() * wl.z()) / a->mass;
        // The time below the threshold has to be unbroken, as one livelier step resets the
        // counter. At dt = 0.02 the 0.4 lasts about 20 steps.
        if (energy < a->sleepThreshold)
        {
            a->wakeCounter -= dt;
            if (a->wakeCounter <= 0)
                static_cast<PxRigidDynamic*>(a->owner)->putToSleep();
        }
        else
            a->wakeCounter = 0.4f;
        a->syncOwnObjects();
    }
    stepped = true;
}

// Turns the last step into callbacks, on the thread that calls fetchResults. Removed pairs and
// joint reports go out even if no step was made. Then the contacts are gathered per pair of shapes
// and compared with touching: new pairs are found, pairs in both lists persist, and missing ones
// are lost.
void kit::SceneImpl::report()
{
    // Removed pairs first, from what was taken out since the last results.
    std::vector<RemovedReport> gone;
    // Emptied by a swap before the callbacks run, so a callback that removes a shape adds to a new
    // list and its pair comes with the next report.
    gone.swap(removed);
    for (const RemovedReport& r : gone)
    {
        // Without a callback these reports are dropped, not saved for later.
        if (callback == nullptr)
            continue;
        if (r.trigger)
        {
            PxTriggerPair t{r.shape0, r.actor0, r.shape1, r.actor1, eNOTIFY_TOUCH_LOST, static_cast<PxU8>(r.flags)};
            callback->onTrigger(&t, 1);
        }
        else if ((r.pairFlags & eNOTIFY_TOUCH_LOST) != 0)
        {
            PxContactPairHeader header{{r.actor0, r.actor1}, 0};
            PxContactPair pair{{r.shape0, r.shape1}, 0, r.flags, eNOTIFY_TOUCH_LOST, nullptr};
            callback->onContact(header, &pair, 1);
        }
    }
    JointsReport(owner, callback);
    if (!stepped)
        return;
    stepped = false;

    std::map<PairKey, Touch> now;
    // Contacts of the same two shapes tend to follow each other, so the last lookup is reused. The
    // pointer stays good because nothing in this loop erases decisions.
    const ShapeImpl* lastShape0 = nullptr;
    const ShapeImpl* lastShape1 = nullptr;
    const PairDecision* lastDecision = nullptr;
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ShapeImpl* s0 = shapeOf(o0, pt.m_index0);
            ShapeImpl* s1 = shapeOf(o1, pt.m_index1);
            if (s0 == nullptr || s1 == nullptr || s0->actor == s1->actor)
                continue;
            // Shapes touch for the reports once their gap is within the sum of the contact
            // offsets: two defaults of 0.02 allow 0.04. The distance is negative when they
            // overlap.
            if (pt.getDistance() > s0->contactOffset + s1->contactOffset)
                continue;
            if (s0 != lastShape0 || s1 != lastShape1)
            {
                lastShape0 = s0;
                lastShape1 = s1;
                lastDecision = decisionOf(s0, s1);
            }
            const PairDecision* d = lastDecision;
            // An actor pair is let through as soon as one pair of its shapes is wanted, so
            // contacts of refused shape pairs can turn up here too.
            if (d == nullptr || (d->filter & (eKILL | eSUPPRESS)) != 0)
                continue;
            // Solid pairs that asked for no touch event are not followed at all.
            if (!s0->trigger() && !s1->trigger() && (d->flags & (eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_PERSISTS | eNOTIFY_TOUCH_LOST)) == 0)
                continue;
            Touch& t = now[KeyOf(s0, s1)];
            if (t.shape0 == nullptr)
            {
                t.shape0 = s0;
                t.shape1 = s1;
            }
            PxContactPairPoint c;
            // The pair may come up in another manifold with its sides reversed. Points are then
            // turned to the order of the first contact, so the normal, position and face indices
            // of a pair all agree.
            bool swapped = t.shape0 != s0;
            c.position = ToPx(swapped ? pt.m_positionWorldOnA : pt.m_positionWorldOnB);
            // Bullet's normal points from body 1 towards body 0: the way shape 0 moves out.
            c.normal = ToPx(swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
            c.separation = pt.getDistance();
            c.impulse = c.normal * pt.getAppliedImpulse();
            // Height fields name the triangle touched, so the cell's material can be found.
            c.internalFaceIndex0 = swapped ? s1->faceOf(pt.m_index1) : s0->faceOf(pt.m_index0);
            c.internalFaceIndex1 = swapped ? s0->faceOf(pt.m_index0) : s1->faceOf(pt.m_index1);
            t.points.push_back(c);
        }
    }
    // Pairs whose bodies both sleep keep touching without a report.
    for (auto& old : touching)
    {
        // Bullet may hold no contacts for a sleeping pair. Without this copy it would be reported
        // lost while it rests and found again when it wakes. If the filter decision is gone, the
        // pair is not kept.
        if (now.count(old.first) != 0)
            continue;
        const btCollisionObject* b0 = old.second.shape0->own != nullptr ? old.second.shape0->own : old.second.shape0->actor->object;
        const btCollisionObject* b1 = old.second.shape1->own != nullptr ? old.second.shape1->own : old.second.shape1->actor->object;
        if (!b0->isActive() && !b1->isActive() && decisionOf(old.second.shape0, old.second.shape1) != nullptr)
        {
            Touch& kept = now[old.first];
            kept = old.second;
            kept.asleep = true;
        }
    }

    struct Event
    {
        PairKey key;
        PxU16 events;
    };
    std::vector<Event> events;
    for (auto& n : now)
    {
        if (n.second.asleep)
            continue;
        // Both lists are needed to tell found from persisting, so the events are worked out before
        // touching is replaced below.
        events.push_back({n.first, static_cast<PxU16>(touching.count(n.first) != 0 ? eNOTIFY_TOUCH_PERSISTS : eNOTIFY_TOUCH_FOUND)});
    }
    std::vector<Touch> lost;
    for (auto& old : touching)
        if (now.count(old.first) == 0)
            lost.push_back(old.second);
    touching.swap(now);

    // touching is up to date even without a callback, so one installed later is not told of old
    // contacts as if they were new.
    if (callback == nullptr)
        return;
    for (const Event& e : events)
    {
        const Touch& t = touching[e.key];
        const PairDecision* d = decisionOf(t.shape0, t.shape1);
        if (d == nullptr)
            continue;
        if (t.shape0->trigger() || t.shape1->trigger())
        {
            // Triggers tell when a shape enters and leaves, not that it is still inside.
            if (e.events != eNOTIFY_TOUCH_FOUND)
                continue;
            const ShapeImpl* tr = t.shape0->trigger() ? t.shape0 : t.shape1;
            const ShapeImpl* other = tr == t.shape0 ? t.shape1 : t.shape0;
            PxTriggerPair p{const_cast<ShapeImpl*>(tr), tr->actor->owner, const_cast<ShapeImpl*>(other), other->actor->owner, eNOTIFY_TOUCH_FOUND, 0};
            callback->onTrigger(&p, 1);
            continue;
        }
        // Keeps the event only if the shader asked for it. A pair that wants lost events alone is
        // followed in touching but says nothing here.
        PxU16 wanted = static_cast<PxU16>(d->flags & e.events);
        if (wanted == 0)
            continue;
        bool withPoints = (d->flags & eNOTIFY_CONTACT_POINTS) != 0;
        PxContactPairHeader header{{t.shape0->actor->owner, t.shape1->actor->owner}, 0};
        PxContactPair pair{{t.shape0, t.shape1},
                           withPoints ? static_cast<PxU32>(t.points.size()) : 0,
                           static_cast<PxU16>(withPoints ? eINTERNAL_HAS_IMPULSES : 0),
                           wanted,
                           t.points.data()};
        callback->onContact(header, &pair, 1);
    }
    for (const Touch& t : lost)
    {
        const PairDecision* d = decisionOf(t.shape0, t.shape1);
        if (d == nullptr)
            continue;
        if (t.shape0->trigger() || t.shape1->trigger())
        {
            ShapeImpl* tr = t.shape0->trigger() ? t.shape0 : t.shape1;
            ShapeImpl* other = tr == t.shape0 ? t.shape1 : t.shape0;
            PxTriggerPair p{tr, tr->actor->owner, other, other->actor->owner, eNOTIFY_TOUCH_LOST, 0};
            callback->onTrigger(&p, 1);
            continue;
        }
        if ((d->flags & eNOTIFY_TOUCH_LOST) == 0)
            continue;
        PxContactPairHeader header{{t.shape0->actor->owner, t.shape1->actor->owner}, 0};
        PxContactPair pair{{t.shape0, t.shape1}, 0, 0, eNOTIFY_TOUCH_LOST, nullptr};
        callback->onContact(header, &pair, 1);
    }
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    // Copies no more than the buffer holds and returns the number copied; a pair sent without
    // points gives 0.
    PxU32 n = std::min(contactCount, bufferSize);
    for (PxU32 i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.gravity.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxPhysics::createScene: the gravity is not finite");
        return nullptr;
    }
    PxScene* scene = new PxScene();
    SceneImpl* s = new SceneImpl();
    s->owner = scene;
    // Without a dispatcher of the caller's the manager keeps the inline one, and steps run inside
    // simulate.
    if (desc.cpuDispatcher != nullptr)
        s->taskManager = PxTaskManager(desc.cpuDispatcher);
    s->shader = desc.filterShader;
    s->callback = desc.simulationEventCallback;
    s->flags = desc.flags;
    s->bounceThreshold = desc.bounceThresholdVelocity;
    s->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&s->filter);
    kit::UseHeightFieldAlgorithms(s->dispatcher);
    // Must be set before setGravity, which works through it.
    scene->m_Impl = s;
    scene->setGravity(desc.gravity);
    Scenes().push_back(s);
    return scene;
}

// Ends the scene but not its actors: they are taken out and still belong to the caller. Cloths
// leave first, and pending loss reports are thrown away undelivered.
void PxScene::release()
{
    SceneImpl* s = m_Impl;
    kit::ClothsSceneReleased(this);
    while (!s->actors.empty())
        removeActor(*s->actors.back()->owner, false);
    s->removed.clear();
    Scenes().erase(std::find(Scenes().begin(), Scenes().end(), s));
    // The list's storage goes with the last scene: nothing of the kit outlives the SDK.
    if (Scenes().empty())
        std::vector<SceneImpl*>().swap(Scenes());
    if (s_MaterialScene == s)
        s_MaterialScene = nullptr;
    delete s;
    delete this;
}

void PxScene::addActor(PxActor& actor)
{
    if (actor.getType() == eCLOTH)
    {
        kit::ClothAddToScene(this, actor);
        return;
    }
    ActorImpl* a = actor.m_Impl;
    if (a->scene != nullptr)
    {
        Report(eINVALID_OPERATION, "PxScene::addActor: the actor is in a scene already");
        return;
    }
    // Set before addToWorld, which does nothing for an actor without a scene.
    a->scene = m_Impl;
    m_Impl->actors.push_back(a);
    if (a->dynamic && (a->actorFlags & eDISABLE_GRAVITY) == 0)
        a->body()->setGravity(ToBt(m_Impl->gravity));
    a->addToWorld();
    // A body starts awake with a full sleep counter; for a static this does nothing.
    a->wake();
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    if (actor.getType() == eCLOTH)
    {
        kit::ClothRemoveFromScene(this, actor);
        return;
    }
    ActorImpl* a = actor.m_Impl;
    // An actor that is in another scene, or in none, is passed over without a report.
    if (a->scene != m_Impl)
        return;
    kit::JointsActorLeaving(&actor, false);
    for (ShapeImpl* s : a->shapes)
    {
        // As in detachShape, neighbours are woken before forgetShape erases the pairs. Shapes of
        // the same actor are skipped, as it is leaving.
        if (wakeOnLostTouch)
            for (auto& t : m_Impl->touching)
            {
                ShapeImpl* other = t.second.shape0 == s ? t.second.shape1 : (t.second.shape1 == s ? t.second.shape0 : nullptr);
                if (other != nullptr && other->actor != a)
                    other->actor->wake();
            }
        m_Impl->forgetShape(s);
    }
    a->removeFromWorld();
    m_Impl->actors.erase(std::find(m_Impl->actors.begin(), m_Impl->actors.end(), a));
    // Cleared last, because removeFromWorld reaches the Bullet world through it.
    a->scene = nullptr;
}

void kit::StepTask::run()
{
    m_Scene->step(m_Dt);
    // Clearing the flag is the signal checkResults waits for, so it comes after all the work of
    // the step. The continuation starts later, when the dispatcher calls release.
    m_Scene->stepRunning = false;
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    // The task starts with one reference, held by the caller. It is submitted when that one and
    // any added by tasks that continue into it have been removed.
    mTm = &tm;
    mRefCount = 1;
    mCont = nullptr;
    if (continuation != nullptr)
        setContinuation(continuation);
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    mCont = continuation;
    // Only light tasks count references. Another kind of task is not held back by this, but is
    // submitted directly when this task is released.
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->addReference();
}

void PxLightCpuTask::removeReference()
{
    // The last reference submits the task; with the inline dispatcher it runs to its end within
    // this call. A task without a manager is not submitted.
    if (--mRefCount == 0 && mTm != nullptr)
        mTm->getCpuDispatcher()->submitTask(*this);
}

void PxLightCpuTask::release()
{
    PxBaseTask* next = mCont;
    // The link is cut before the continuation is started, since that can run at once and reuse
    // this task for another step.
    mCont = nullptr;
    if (next == nullptr)
        return;
    if (PxLightCpuTask* light = dynamic_cast<PxLightCpuTask*>(next))
        light->removeReference();
    else if (PxTaskManager* tm = next->getTaskManager())
        tm->getCpuDispatcher()->submitTask(*next);
}

void PxScene::simulate(float dt, PxBaseTask* completionTask)
{
    if (!Finite(dt) || dt <= 0)
    {
        Report(eINVALID_PARAMETER, "PxScene::simulate: the time step must be positive and finite");
        return;
    }
    SceneImpl* s = m_Impl;
    if (s->stepRunning)
    {
        Report(eINVALID_OPERATION, "PxScene::simulate: the previous step has not run yet");
        return;
    }
    // Set before the task is submitted: the inline dispatcher runs the step within
    // removeReference, and StepTask::run clears the flag there. Set afterwards, it would stay true
    // and block every later step.
    s->stepRunning = true;
    s->stepTask.prepare(s->taskManager, dt, completionTask);
    s->stepTask.removeReference();
}

bool PxScene::checkResults(bool block)
{
    // A threaded dispatcher finishes the step on its own; this one only waits for it.
    while (block && m_Impl->stepRunning)
        std::this_thread::yield();
    return !m_Impl->stepRunning;
}

bool PxScene::fetchResults(bool block)
{
    // While a step is still running, a call that does not block returns false and delivers
    // nothing.
    if (!checkResults(block))
        return false;
    m_Impl->report();
    return true;
}

PxTaskManager* PxScene::getTaskManager() const
{
    return &m_Impl->taskManager;
}

PxCpuDispatcher* PxScene::getCpuDispatcher() const
{
    return m_Impl->taskManager.getCpuDispatcher();
}

void PxScene::setGravity(const PxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        Report(eINVALID_PARAMETER, "PxScene::setGravity: the gravity is not finite");
        return;
    }
    m_Impl->gravity = gravity;
    m_Impl->world.setGravity(ToBt(gravity));
}

PxVec3 PxScene::getGravity() const
{
    return m_Impl->gravity;
}

void PxScene::setBounceThresholdVelocity(float velocity)
{
    if (Finite(velocity) && velocity >= 0)
        m_Impl->bounceThreshold = velocity;
    else
        Report(eINVALID_PARAMETER, "PxScene::setBounceThresholdVelocity: the value must be finite and not negative");
}

float PxScene::getBounceThresholdVelocity() const
{
    return m_Impl->bounceThreshold;
}

PxU32 PxScene::getNbActors(PxU32 selection) const
{
    PxU32 n = 0;
    for (ActorImpl* a : m_Impl->actors)
        if ((selection & (a->dynamic ? eSELECT_RIGID_DYNAMIC : eSELECT_RIGID_STATIC)) != 0)
            ++n;
    if ((selection & eSELECT_CLOTH) != 0)
        n += kit::ClothCount(this);
    return n;
}

PxU32 PxScene::getActors(PxU32 selection, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 index = 0, n = 0;
    for (ActorImpl* a : m_Impl->actors)
    {
        if ((selection & (a->dynamic ? eSELECT_RIGID_DYNAMIC : eSELECT_RIGID_STATIC)) == 0)
            continue;
        // start counts only actors that match the selection, and index goes on counting for the
        // cloths. With 3 matching rigid actors and start = 5 the cloth list begins at its entry 2;
        // with start = 1 it begins at 0. If the buffer fills up first, the cloths are not asked.
        if (index++ < start)
            continue;
        if (n == size)
            break;
        buffer[n++] = a->owner;
    }
    // Cloths follow the rigid actors.
    if ((selection & eSELECT_CLOTH) != 0 && n < size)
        n += kit::ClothList(this, buffer + n, size - n, start > index ? start - index : 0);
    return n;
}

void PxScene::resetFiltering(PxActor& actor)
{
    ActorImpl* a = actor.m_Impl;
    if (a == nullptr || a->scene != m_Impl)
        return;
    // Taken out of the broad phase and put back: every pair of it is new to the filter.
    for (ShapeImpl* s : a->shapes)
        m_Impl->forgetShapeDecisions(s);
    a->removeFromWorld();
    a->addToWorld();
}

void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback)
{
    m_Impl->callback = callback;
}

PxSimulationEventCallback* PxScene::getSimulationEventCallback() const
{
    return m_Impl->callback;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& statistics) const
{
    statistics = PxSimulationStatistics();
    for (ActorImpl* a : m_Impl->actors)
    {
        if (!a->dynamic)
            ++statistics.nbStaticBodies;
        else
        {
            // Kinematic bodies count as dynamic here.
            ++statistics.nbDynamicBodies;
            if (a->object->getActivationState() != ISLAND_SLEEPING)
                ++statistics.nbActiveDynamicBodies;
        }
    }
}

PxU32 PxScene::getFlags() const
{
    return m_Impl->flags;
}

// ---- geometry queries ----------------------------------------------------------------------

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometryHolder& geometry, const PxTransform& pose, float inflation)
{
    // Builds a Bullet shape just for the measurement and deletes it again. An invalid geometry or
    // pose gives an empty box at the pose's position, without a report.
    PxBounds3 b;
    btCollisionShape* shape = ValidGeometry(geometry.type == eBOX             ? static_cast<const PxGeometry&>(geometry.box)
                                            : geometry.type == eSPHERE        ? static_cast<const PxGeometry&>(geometry.sphere)
                                            : geometry.type == eCONVEXMESH    ? static_cast<const PxGeometry&>(geometry.convexMesh)
                                            : geometry.type == eTRIANGLEMESH  ? static_cast<const PxGeometry&>(geometry.triangleMesh)
                                            : geometry.type == eHEIGHTFIELD   ? static_cast<const PxGeometry&>(geometry.heightField)
                                                                              : static_cast<const PxGeometry&>(geometry.capsule)) &&
                                      pose.isFinite()
                                  ? MakeBtShape(geometry)
                                  : nullptr;
    if (shape == nullptr)
    {
        b.minimum = b.maximum = pose.p;
        return b;
    }
    btVector3 lo, hi;
    shape->getAabb(ToBt(pose), lo, hi);
    delete shape;
    // Inflation scales the box about its centre: from 0 to 2 with a factor of 1.01 it becomes
    // -0.01 to 2.01.
    btVector3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f * inflation;
    b.minimum = ToPx(c - e);
    b.maximum = ToPx(c + e);
    return b;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation)
{
    return getWorldBounds(Hold(geometry), pose, inflation);
}

bool PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDirection, const PxGeometryHolder& geometry, const PxTransform& pose,
                              float maxDistance, PxRaycastHit& hit)
{
    if (!origin.isFinite() || !unitDirection.isFinite() || !pose.isFinite() || std::isnan(maxDistance) || maxDistance < 0)
        return false;
    btCollisionShape* shape = MakeBtShape(geometry);
    if (shape == nullptr)
        return false;
    // An infinite maximum distance is allowed, as just NaN and negatives are refused above, and is
    // cut to a finite length here because the end point has to be computed.
    float reach = std::min(maxDistance, 1e18f);
    btVector3 from = ToBt(origin), to = ToBt(origin + unitDirection * reach);
    btCollisionObject object;
    object.setCollisionShape(shape);
    object.setWorldTransform(ToBt(pose));
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), &object, shape,
                                    ToBt(pose), result);
    bool found = result.hasHit();
    if (found)
    {
        hit.position = ToPx(result.m_hitPointWorld);
        hit.normal = ToPx(result.m_hitNormalWorld);
        // The fraction of the ray times its length is a true distance only for a direction of
        // length 1. On a miss, hit is left untouched.
        hit.distance = result.m_closestHitFraction * reach;
    }
    delete shape;
    return found;
}

// ---- for the other kit sources -------------------------------------------------------------

btCollisionWorld& kit::WorldOf(const SceneImpl* scene)
{
    return const_cast<SceneImpl*>(scene)->world;
}

btCollisionShape* kit::BtShapeOf(const PxShape& shape)
{
    return static_cast<const ShapeImpl&>(shape).bt;
}

btCollisionWorld* kit::WorldOfShape(const PxShape& shape)
{
    const ActorImpl* a = static_cast<const ShapeImpl&>(shape).actor;
    // Null for a shape whose actor is not in a scene.
    return a != nullptr && a->scene != nullptr ? &a->scene->world : nullptr;
}

PxPhysics* kit::Physics()
{
    return s_Physics;
}

void kit::ReportError(PxErrorCode code, const char* message)
{
    Report(code, message);
}

PxShape* kit::ShapeOfObject(const btCollisionObject* object, int childIndex)
{
    // Does the same lookup as SceneImpl::shapeOf, for callers that have a Bullet object but no
    // SceneImpl.
    const ObjectRef* ref = static_cast<const ObjectRef*>(object->getUserPointer());
    if (ref == nullptr || ref->actor == nullptr)
        return nullptr;
    if (ref->shape != nullptr)
        return ref->shape;
    const std::vector<ShapeImpl*>& c = ref->actor->children;
    if (c.size() == 1)
        return c[0];
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= c.size())
        return nullptr;
    return c[static_cast<size_t>(childIndex)];
}
} // namespace physx

namespace physx
{
namespace kit
{
// What the joints see of an actor: the Bullet body of a dynamic one and the world it is in.
btRigidBody* JointBody(const PxRigidActor* actor)
{
    if (actor == nullptr)
        return nullptr;
    ActorImpl* a = ActorImpl::Of(*actor);
    // Null stands for a static actor as well as for no actor, so a caller that needs to tell them
    // apart must look at the actor itself.
    return a->dynamic ? a->body() : nullptr;
}

btDiscreteDynamicsWorld* JointWorld(const PxRigidActor* actor)
{
    if (actor == nullptr)
        return nullptr;
    ActorImpl* a = ActorImpl::Of(*actor);
    return a->scene != nullptr ? &a->scene->world : nullptr;
}

void JointReportError(PxErrorCode code, const char* message)
{
    Report(code, message);
}

// The nearest shape of the scene along a ray that the filter accepts (vehicles' suspension rays).
bool SceneRaycast(PxScene* scene, const PxVec3& origin, const PxVec3& direction, float distance, bool (*accept)(const PxShape&, void*),
                  void* context, PxRaycastHit& hit, PxShape*& shape)
{
    // Keeps the nearest accepted hit while Bullet walks the objects along the ray.
    struct Nearest : btCollisionWorld::RayResultCallback
    {
        SceneImpl* scene = nullptr;
        bool (*accept)(const PxShape&, void*) = nullptr;
        void* context = nullptr;
        ShapeImpl* shape = nullptr;
        btVector3 normal;
        // Objects none of whose shapes the filter takes are not cast against at all.
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const ObjectRef* ref = static_cast<const ObjectRef*>(o->getUserPointer());
            if (ref == nullptr || ref->actor == nullptr)
                return false;
            if (ref->shape != nullptr)
                return accept(*ref->shape, context);
            for (const ShapeImpl* s : ref->actor->children)
                if (accept(*s, context))
                    return true;
            return false;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
        {
            const int index = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
            ShapeImpl* s = scene->shapeOf(r.m_collisionObject, index);
            // The filter is asked again for the very shape that was hit: needsCollision lets an
            // object through if any one of its children is accepted. Returning the old fraction
            // keeps the ray at its length, so shapes behind a refused one can still be hit.
            if (s == nullptr || !accept(*s, context) || r.m_hitFraction >= m_closestHitFraction)
                return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            shape = s;
            normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return m_closestHitFraction;
        }
    };
    if (scene == nullptr || !origin.isFinite() || !direction.isFinite() || !Finite(distance) || distance <= 0)
        return false;
    SceneImpl* impl = nullptr;
    // Compares addresses without reading through scene, so a scene that is not in the list simply
    // gives false.
    for (SceneImpl* candidate : Scenes())
        if (candidate->owner == scene)
            impl = candidate;
    if (impl == nullptr)
        return false;
    Nearest nearest;
    nearest.scene = impl;
    nearest.accept = accept;
    nearest.context = context;
    // The exact convex cast: suspension forces follow the hit distance closely.
    nearest.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    const btVector3 from = ToBt(origin), to = ToBt(origin + direction * distance);
    impl->world.rayTest(from, to, nearest);
    if (nearest.shape == nullptr)
        return false;
    // As in PxGeometryQuery::raycast, the direction must have length 1 for this to be a distance.
    // hit and shape are written only when something was hit.
    hit.distance = nearest.m_closestHitFraction * distance;
    hit.position = origin + direction * hit.distance;
    // A hit without a usable normal gets straight up, so the caller does not receive a zero
    // vector.
    hit.normal = ToPx(nearest.normal.length2() > 0 ? nearest.normal.normalized() : btVector3(0, 1, 0));
    shape = nearest.shape;
    return true;
}

void JointWake(PxRigidActor* actor)
{
    // No actor is accepted and ignored, and a static one is unaffected by wake.
    if (actor != nullptr)
        ActorImpl::Of(*actor)->wake();
}
} // namespace kit
} // namespace physx
