// Capsule character controllers: a kinematic capsule moved by collide-and-slide over the scene's
// sweeps (step up, along, step down), with the hit reports, both kinds of filter, the obstacles of
// a move's context and the behaviour callback's riding and sliding.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/PhysicsKitAccess.h"

namespace physx
{
using kit::Dot;
using kit::Length;

namespace
{
// A quarter turn about z, which takes the capsule's own x axis onto world y, so every pose given
// to the actor or a sweep stands the capsule upright.
const PxQuat kUpright(0, 0, 0.70710678f, 0.70710678f);
// Bounds the sideways loop in move: between two walls the remainder can be turned back and forth,
// and whatever is left after the eighth sweep is dropped.
const int kSlideIterations = 8;

bool FiniteNumber(float v)
{
    return std::isfinite(v);
}

class Manager;

// An obstacle as stored: the kind's record and its handle.
struct StoredObstacle
{
    // type decides which of the two records below is live; the other stays at its defaults and
    // must not be read.
    ObstacleHandle handle = INVALID_OBSTACLE_HANDLE;
    PxGeometryType type = eBOX;
    PxBoxObstacle box;
    PxCapsuleObstacle capsule;
    const PxObstacle& Get() const
    {
        return type == eBOX ? static_cast<const PxObstacle&>(box) : static_cast<const PxObstacle&>(capsule);
    }
    PxGeometryHolder Geometry() const
    {
        PxGeometryHolder g;
        g.type = type;
        if (type == eBOX)
            g.box = PxBoxGeometry(box.mHalfExtents);
        else
            g.capsule = PxCapsuleGeometry(capsule.mRadius, capsule.mHalfHeight);
        return g;
    }
    PxTransform Pose() const
    {
        const PxObstacle& o = Get();
        // Obstacle positions are narrowed to float here, because the sweeps and the ride
        // computation work on float transforms.
        return PxTransform(PxVec3(float(o.mPos.x), float(o.mPos.y), float(o.mPos.z)), o.mRot);
    }
};

// Places and sizes within what the kit's float geometry holds.
bool Within(double v)
{
    // With components below 1e18 a squared length stays near 3e36, under the float maximum of
    // about 3.4e38, so lengths and dot products don't overflow to infinity. NaN and infinity fail
    // the first test.
    return std::isfinite(v) && std::fabs(v) < 1e18;
}

// The type is read before any cast, so an obstacle of another kind is refused rather than read as
// a box or capsule. A capsule may have a half height of zero, which makes it a sphere, but a box
// needs all three extents above zero.
bool ValidObstacle(const PxObstacle& o)
{
    const bool pose = Within(o.mPos.x) && Within(o.mPos.y) && Within(o.mPos.z) && o.mRot.isSane();
    if (o.getType() == eBOX)
    {
        const PxVec3& h = static_cast<const PxBoxObstacle&>(o).mHalfExtents;
        return pose && Within(h.x) && Within(h.y) && Within(h.z) && h.x > 0 && h.y > 0 && h.z > 0;
    }
    if (o.getType() == eCAPSULE)
    {
        const PxCapsuleObstacle& c = static_cast<const PxCapsuleObstacle&>(o);
        return pose && Within(c.mRadius) && Within(c.mHalfHeight) && c.mRadius > 0 && c.mHalfHeight >= 0;
    }
    return false;
}

// Keeps obstacles by value in one vector. Handles stay the same for an obstacle's lifetime, while
// indexes and the pointers from getObstacle can change with any add or remove.
class ObstacleContext : public PxObstacleContext
{
public:
    explicit ObstacleContext(PxControllerManager& manager) : m_Manager(manager) {}
    void release() override { delete this; }
    PxControllerManager& getControllerManager() const override { return m_Manager; }
    ObstacleHandle addObstacle(const PxObstacle& obstacle) override
    {
        if (!ValidObstacle(obstacle))
        {
            kit::ReportError(eINVALID_PARAMETER, "PxObstacleContext::addObstacle: the obstacle is not valid.");
            return INVALID_OBSTACLE_HANDLE;
        }
        StoredObstacle stored;
        stored.handle = m_Next++;
        // The counter steps over the value that means "no obstacle" and starts again at zero, so
        // addObstacle never returns the failure value for an obstacle it stored.
        if (m_Next == INVALID_OBSTACLE_HANDLE)
            m_Next = 0;
        Store(stored, obstacle);
        m_Obstacles.push_back(stored);
        return stored.handle;
    }
    bool removeObstacle(ObstacleHandle handle) override
    {
        for (size_t i = 0; i < m_Obstacles.size(); ++i)
            if (m_Obstacles[i].handle == handle)
            {
                // The last entry fills the gap, so removal moves no other element but changes that
                // entry's index. A caller walking by index while removing must look at the same
                // index again.
                m_Obstacles[i] = m_Obstacles.back();
                m_Obstacles.pop_back();
                return true;
            }
        return false;
    }
    bool updateObstacle(ObstacleHandle handle, const PxObstacle& obstacle) override
    {
        StoredObstacle* stored = Find(handle);
        // An update can change pose and size but not the kind. On refusal the stored obstacle is
        // left exactly as it was.
        if (stored == nullptr || stored->type != obstacle.getType() || !ValidObstacle(obstacle))
            return false;
        Store(*stored, obstacle);
        return true;
    }
    PxU32 getNbObstacles() const override { return PxU32(m_Obstacles.size()); }
    const PxObstacle* getObstacle(PxU32 index) const override { return index < m_Obstacles.size() ? &m_Obstacles[index].Get() : nullptr; }
    const PxObstacle* getObstacleByHandle(ObstacleHandle handle) const override
    {
        const StoredObstacle* stored = const_cast<ObstacleContext*>(this)->Find(handle);
        return stored != nullptr ? &stored->Get() : nullptr;
    }
    const std::vector<StoredObstacle>& All() const { return m_Obstacles; }
    const StoredObstacle* Stored(ObstacleHandle handle) const { return const_cast<ObstacleContext*>(this)->Find(handle); }

private:
    // Expects an obstacle that ValidObstacle has passed, since the casts rely on its type being a
    // box or a capsule. The handle is left alone, which lets updateObstacle keep it.
    static void Store(StoredObstacle& stored, const PxObstacle& obstacle)
    {
        stored.type = obstacle.getType();
        if (stored.type == eBOX)
            stored.box = static_cast<const PxBoxObstacle&>(obstacle);
        else
            stored.capsule = static_cast<const PxCapsuleObstacle&>(obstacle);
    }
    StoredObstacle* Find(ObstacleHandle handle)
    {
        for (StoredObstacle& o : m_Obstacles)
            if (o.handle == handle)
                return &o;
        return nullptr;
    }
    PxControllerManager& m_Manager;
    std::vector<StoredObstacle> m_Obstacles;
    ObstacleHandle m_Next = 0;
};

// m_Position is the authority on where the controller is; the actor follows it through Place. The
// position is the capsule's centre, not its foot. m_Manager becomes null once the manager is
// released, and from then on sweeps find nothing and move does nothing.
class Controller : public PxCapsuleController
{
public:
    Controller(Manager* manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic* actor, PxShape* shape)
        : m_Manager(manager), m_Actor(actor), m_Shape(shape), m_Position(desc.position), m_Radius(desc.radius), m_Height(desc.height),
          m_Step(desc.stepOffset), m_ContactOffset(desc.contactOffset), m_Slope(desc.slopeLimit), m_Report(desc.reportCallback),
          m_Behavior(desc.behaviorCallback), m_UserData(desc.userData)
    {
    }
    void release() override;
    PxU32 move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters, const PxObstacleContext* obstacles) override;
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    bool setPosition(const PxExtendedVec3& p) override
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            kit::ReportError(eINVALID_PARAMETER, "PxController::setPosition: the position is not finite.");
            return false;
        }
        m_Position = p;
        // A teleport leaves whatever it stood on.
        m_Ground = Ground();
        // The actor is put there directly, without a sweep. Any overlap at the new place is left
        // to the recovery step of the next move.
        Place();
        return true;
    }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    // The setters for step, contact offset and slope keep the old value when given a non-finite or
    // out-of-range number, without reporting an error; the slope limit is clamped to 0..1 instead
    // when finite.
    void setStepOffset(float v) override { m_Step = FiniteNumber(v) && v >= 0 ? v : m_Step; }
    float getStepOffset() const override { return m_Step; }
    void setContactOffset(float v) override { m_ContactOffset = FiniteNumber(v) && v > 0 ? v : m_ContactOffset; }
    float getContactOffset() const override { return m_ContactOffset; }
    void setSlopeLimit(float v) override { m_Slope = FiniteNumber(v) ? std::min(std::max(v, 0.0f), 1.0f) : m_Slope; }
    float getSlopeLimit() const override { return m_Slope; }
    // No sweep result is carried from one move to the next, so there is nothing to drop.
    void invalidateCache() override {}
    void* getUserData() const override { return m_UserData; }
    float getRadius() const override { return m_Radius; }
    bool setRadius(float r) override
    {
        if (!FiniteNumber(r) || r <= 0)
            return false;
        m_Radius = r;
        // The centre stays put when the size changes, so a larger capsule grows both up and down
        // and may reach into the floor.
        Reshape();
        return true;
    }
    float getHeight() const override { return m_Height; }
    // The height is that of the cylinder between the two caps, so the whole capsule stands h plus
    // twice the radius. Raising it by 1 lowers the foot by 0.5, as the centre is kept.
    bool setHeight(float h) override
    {
        if (!FiniteNumber(h) || h <= 0)
            return false;
        m_Height = h;
        Reshape();
        return true;
    }
    // Called when the manager goes first. The controller lives on and can still be released, but
    // must no longer reach the manager.
    void Detach() { m_Manager = nullptr; }

private:
    struct Hit
    {
        bool found = false;
        float distance = 0;
        PxVec3 normal, position;
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
        // An obstacle of the move's context instead of a shape: a copy, as the hit report may
        // change the context.
        bool onObstacle = false;
        StoredObstacle obstacle;
    };
    // What the last move ended standing on, and its pose then.
    struct Ground
    {
        // Either shape and actor are set, or context and obstacle, never both; with neither there
        // is no ground to ride. The pointers may outlive what they point to, so GroundPose must
        // confirm them before use.
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
        const ObstacleContext* context = nullptr;
        ObstacleHandle obstacle = INVALID_OBSTACLE_HANDLE;
        PxTransform pose;
    };
    PxVec3 Center() const { return PxVec3(float(m_Position.x), float(m_Position.y), float(m_Position.z)); }
    PxCapsuleGeometry Geometry() const { return PxCapsuleGeometry(m_Radius, m_Height * 0.5f); }
    void Place() { m_Actor->setGlobalPose(PxTransform(Center(), kUpright)); }
    void SetGround(const Hit& h)
    {
        // Starting from an empty record keeps the two kinds of ground from mixing.
        m_Ground = Ground();
        if (h.onObstacle)
        {
            // The hit carries no context of its own, so move must have set m_GroundContext before
            // any ground is recorded.
            m_Ground.context = m_GroundContext;
            m_Ground.obstacle = h.obstacle.handle;
            m_Ground.pose = h.obstacle.Pose();
        }
        else if (h.shape != nullptr && h.actor != nullptr)
        {
            m_Ground.shape = h.shape;
            m_Ground.actor = h.actor;
            // Reads the shape's pose at this moment, which is the reference the next move measures
            // the ground's motion against. The shape must still be alive.
            m_Ground.pose = PxShapeGlobalPose(*h.shape);
        }
    }
    void Reshape()
    {
        m_Shape->setGeometry(Geometry());
        Place();
    }
    Hit Sweep(const PxVec3& from, const PxVec3& dir, float distance, const PxControllerFilters& filters, std::vector<PxShape*>* inside,
              const ObstacleContext* obstacles = nullptr);
    void Report(const Hit& hit, const PxVec3& dir, float length);
    void Recover(const PxControllerFilters& filters);
    PxU32 BehaviorOf(const Hit& hit);
    bool GroundPose(const ObstacleContext* obstacles, PxTransform& pose, PxU32& behavior);

    Manager* m_Manager;
    PxRigidDynamic* m_Actor;
    PxShape* m_Shape;
    PxExtendedVec3 m_Position;
    float m_Radius, m_Height, m_Step, m_ContactOffset, m_Slope;
    PxUserControllerHitReport* m_Report;
    PxControllerBehaviorCallback* m_Behavior;
    void* m_UserData;
    Ground m_Ground;
    // The context of the move under way.
    const ObstacleContext* m_GroundContext = nullptr;
};

// Owns neither the scene nor the controllers. The map from actor to controller is what lets a
// query hit be recognised as another controller.
class Manager : public PxControllerManager
{
public:
    explicit Manager(PxScene& scene) : m_Scene(scene) {}
    void release() override
    {
        // Controllers are detached, not destroyed: their holders must still release them, and the
        // cleared pointer keeps that release from touching the deleted manager.
        for (auto& c : m_Controllers)
            c.second->Detach();
        delete this;
    }
    PxController* createController(const PxCapsuleControllerDesc& desc) override;
    PxU32 getNbControllers() const override { return PxU32(m_Controllers.size()); }
    void setOverlapRecoveryModule(bool enabled) override { m_Recovery = enabled; }
    PxScene& getScene() const override { return m_Scene; }
    PxObstacleContext* createObstacleContext() override { return new ObstacleContext(*this); }
    bool Recovery() const { return m_Recovery; }
    Controller* ControllerOf(const PxRigidActor* actor) const
    {
        auto it = m_Controllers.find(actor);
        return it != m_Controllers.end() ? it->second : nullptr;
    }
    void Forget(const PxRigidActor* actor) { m_Controllers.erase(actor); }

private:
    PxScene& m_Scene;
    std::map<const PxRigidActor*, Controller*> m_Controllers;
    bool m_Recovery = true;
};

// The caller's filter, without the controller's own actor, and controllers the controller filter
// keeps apart; everything kept is a touch so that the move sees every hit.
class MoveFilter : public PxQueryFilterCallback
{
public:
    MoveFilter(const Controller& self, Manager* manager, const PxControllerFilters& filters) : m_Self(self), m_Manager(manager), m_Filters(filters) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& d, const PxShape* shape, const PxRigidActor* actor, PxU32& flags) override
    {
        // The controller's own capsule is in the scene and open to queries, so without this each
        // sweep would start inside itself.
        if (actor == m_Self.getActor())
            return PxQueryHitType::eNONE;
        // Only a rejection by the caller's filter counts. An answer of block becomes a touch like
        // the rest, since a block could cut off hits that Sweep wants to compare.
        if ((m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER) != 0 && m_Filters.mFilterCallback != nullptr &&
            m_Filters.mFilterCallback->preFilter(d, shape, actor, flags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        if (m_Manager != nullptr && m_Filters.mCCTFilterCallback != nullptr)
            if (const Controller* other = m_Manager->ControllerOf(actor))
                if (!m_Filters.mCCTFilterCallback->filter(m_Self, *other))
                    return PxQueryHitType::eNONE;
        return PxQueryHitType::eTOUCH;
    }
    // Sweep requests only the pre-filter, so this merely completes the interface and keeps the
    // hit.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }

private:
    const Controller& m_Self;
    Manager* m_Manager;
    const PxControllerFilters& m_Filters;
};

// Gathers more hits than the fixed buffer holds: each batch is appended to the vector, and
// returning true asks the query to go on.
struct AllTouches : PxHitCallback<PxSweepHit>
{
    AllTouches() : PxHitCallback<PxSweepHit>(buffer, 32) {}
    bool processTouches(const PxSweepHit* hits, PxU32 count) override
    {
        all.insert(all.end(), hits, hits + count);
        return true;
    }
    PxSweepHit buffer[32];
    std::vector<PxSweepHit> all;
};

// Returns the nearest hit at a distance above zero, among scene shapes and then obstacles. Shapes
// already overlapped are handed out through inside, if given, and never count as the hit. Without
// a manager the result is "nothing found".
Controller::Hit Controller::Sweep(const PxVec3& from, const PxVec3& dir, float distance, const PxControllerFilters& filters,
                                  std::vector<PxShape*>* inside, const ObstacleContext* obstacles)
{
    Hit hit;
    if (m_Manager == nullptr)
        return hit;
    MoveFilter filter(*this, m_Manager, filters);
    // The caller's flags may choose between static and dynamic actors, but the pre-filter is
    // forced on; otherwise MoveFilter would not run and the own actor would be hit.
    PxQueryFilterData fd(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(),
                         (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) | PxQueryFlag::ePREFILTER);
    AllTouches call;
    m_Manager->getScene().sweep(Geometry(), PxTransform(from, kUpright), dir, distance, call, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                                fd, &filter);
    for (const PxSweepHit& h : call.all)
    {
        // A hit at zero distance means the capsule starts in the shape. Counting it would pin the
        // capsule at every sweep, so it is set aside and the capsule can still move out.
        if (h.distance <= 0)
        {
            if (inside != nullptr && h.shape != nullptr)
                inside->push_back(h.shape);
            continue;
        }
        if (!hit.found || h.distance < hit.distance)
        {
            hit.found = true;
            hit.distance = h.distance;
            hit.normal = h.normal;
            hit.position = h.position;
            hit.shape = h.shape;
            hit.actor = h.actor;
        }
    }
    // The zero-length sweep of Recover ends here, so recovery deals with shapes only and not with
    // obstacles.
    if (obstacles == nullptr || distance <= 0)
        return hit;
    const PxTransform pose(from, kUpright);
    for (const StoredObstacle& o : obstacles->All())
    {
        const PxGeometryHolder g = o.Geometry();
        // Casting one arm makes the whole expression a reference to the base, with no copy, so the
        // sweep still sees the full box or capsule held in g.
        const PxGeometry& geometry = g.type == eBOX ? static_cast<const PxGeometry&>(g.box) : g.capsule;
        PxSweepHit h;
        // Written as a negated comparison so that a NaN distance is rejected together with zero
        // and negative ones.
        if (!PxGeometryQuery::sweep(dir, distance, Geometry(), pose, geometry, o.Pose(), h) || !(h.distance > 0))
            continue;
        if (!hit.found || h.distance < hit.distance)
        {
            // The reset clears the shape and actor of a farther scene hit, so the result names the
            // obstacle alone. At equal distance the scene shape is kept.
            hit = Hit();
            hit.found = true;
            hit.distance = h.distance;
            hit.normal = h.normal;
            hit.position = h.position;
            hit.onObstacle = true;
            hit.obstacle = o;
        }
    }
    return hit;
}

// The behaviour callback's flags for what was hit (0 without a callback).
PxU32 Controller::BehaviorOf(const Hit& hit)
{
    if (m_Behavior == nullptr || !hit.found)
        return 0;
    if (hit.onObstacle)
        return m_Behavior->getBehaviorFlags(hit.obstacle.Get());
    // Another controller is also a shape with an actor, so it must be looked up first to reach the
    // overload for controllers.
    if (const Controller* other = m_Manager != nullptr ? m_Manager->ControllerOf(hit.actor) : nullptr)
        return m_Behavior->getBehaviorFlags(*other);
    return hit.shape != nullptr && hit.actor != nullptr ? m_Behavior->getBehaviorFlags(*hit.shape, *hit.actor) : 0;
}

// The current pose of the last move's ground, and the callback's flags for it; false when it is
// gone (its actor left the scene, its shape the actor, its obstacle the context or the move was
// given another context). Pointers are only compared until found live.
bool Controller::GroundPose(const ObstacleContext* obstacles, PxTransform& pose, PxU32& behavior)
{
    if (m_Ground.context != nullptr)
    {
        // The remembered context is compared and never followed. Only when it is the very context
        // of this move is the obstacle looked up by handle, which fails if it has been removed.
        const StoredObstacle* o = m_Ground.context == obstacles ? obstacles->Stored(m_Ground.obstacle) : nullptr;
        if (o == nullptr)
            return false;
        pose = o->Pose();
        behavior = m_Behavior->getBehaviorFlags(o->Get());
        return true;
    }
    if (m_Ground.actor == nullptr || m_Manager == nullptr)
        return false;
    PxScene& scene = m_Manager->getScene();
    const PxU32 kinds = eSELECT_RIGID_STATIC | eSELECT_RIGID_DYNAMIC;
    std::vector<PxActor*> actors(scene.getNbActors(kinds));
    scene.getActors(kinds, actors.data(), PxU32(actors.size()));
    // The search by address through the scene's actors comes before any call on the actor, since
    // it may have been released since the last move. It costs a pass over every rigid actor for
    // each move made with ground and callback set.
    if (std::find(actors.begin(), actors.end(), static_cast<PxActor*>(m_Ground.actor)) == actors.end())
        return false;
    std::vector<PxShape*> shapes(m_Ground.actor->getNbShapes());
    m_Ground.actor->getShapes(shapes.data(), PxU32(shapes.size()));
    if (std::find(shapes.begin(), shapes.end(), m_Ground.shape) == shapes.end())
        return false;
    pose = PxShapeGlobalPose(*m_Ground.shape);
    // Built as a hit so that BehaviorOf makes its usual choice, including ground that is another
    // controller's capsule.
    Hit hit;
    hit.found = true;
    hit.shape = m_Ground.shape;
    hit.actor = m_Ground.actor;
    behavior = BehaviorOf(hit);
    return true;
}

// Each hit goes to exactly one handler: obstacle, controller or shape. length is the distance that
// was attempted in this direction, not how far the capsule got.
void Controller::Report(const Hit& hit, const PxVec3& dir, float length)
{
    if (m_Report == nullptr || !hit.found)
        return;
    if (hit.onObstacle)
    {
        PxControllerObstacleHit h;
        h.controller = this;
        h.userData = hit.obstacle.Get().mUserData;
        h.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        h.worldNormal = hit.normal;
        h.dir = dir;
        h.length = length;
        m_Report->onObstacleHit(h);
        return;
    }
    Controller* other = m_Manager != nullptr ? m_Manager->ControllerOf(hit.actor) : nullptr;
    if (other != nullptr)
    {
        PxControllersHit h;
        h.controller = this;
        h.other = other;
        h.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        h.worldNormal = hit.normal;
        h.dir = dir;
        h.length = length;
        m_Report->onControllerHit(h);
        return;
    }
    PxControllerShapeHit h;
    h.controller = this;
    h.shape = hit.shape;
    h.actor = hit.actor;
    h.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
    h.worldNormal = hit.normal;
    h.dir = dir;
    h.length = length;
    m_Report->onShapeHit(h);
}

// Pushes the capsule out of the shapes it starts inside, along each one's way out.
void Controller::Recover(const PxControllerFilters& filters)
{
    // Leaving one shape can push into the next, so the check is repeated, at most four times.
    // Overlaps still left then are accepted and the move goes on.
    for (int pass = 0; pass < 4; ++pass)
    {
        std::vector<PxShape*> inside;
        // A sweep of zero length serves as an overlap test; its direction has no effect and the
        // returned hit is ignored.
        Sweep(Center(), PxVec3(0, 1, 0), 0, filters, &inside);
        if (inside.empty())
            return;
        PxVec3 p = Center();
        for (PxShape* shape : inside)
        {
            PxSweepHit out;
            // Measured from p as already corrected by the shapes before it, so two shapes sharing
            // one way out don't push twice.
            if (PxShapeExt::sweep(*shape, *shape->getActor(), PxVec3(0, 1, 0), 0, Geometry(), PxTransform(p, kUpright), out,
                                  PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD) &&
                out.distance < 0 && out.normal.isFinite())
                p = p + out.normal * (-out.distance + 1e-4f);
        }
        // Only the position is updated here; move places the actor once at its end.
        m_Position = PxExtendedVec3(p.x, p.y, p.z);
    }
}

// Sweeps up, along and down from a local point p and stores the result only at the end. Until then
// a hit handler reading getPosition gets the place before the sweeps, and a position it sets is
// overwritten. The elapsed time is not used.
PxU32 Controller::move(const PxVec3& requested, float minDist, float, const PxControllerFilters& filters, const PxObstacleContext* obstacleContext)
{
    if (!requested.isFinite())
    {
        kit::ReportError(eINVALID_PARAMETER, "PxController::move: the displacement is not finite.");
        return 0;
    }
    // The cast is unchecked, so the context must be one made by createObstacleContext.
    const ObstacleContext* obstacles = static_cast<const ObstacleContext*>(obstacleContext);
    // Riding: the ground's motion since the last move, carried at the controller's place on it.
    PxVec3 disp = requested;
    PxTransform groundNow;
    PxU32 groundBehavior = 0;
    if (m_Behavior != nullptr && GroundPose(obstacles, groundNow, groundBehavior) &&
        (groundBehavior & PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT) != 0 &&
        (groundBehavior & PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE) == 0)
    {
        // The centre is taken into the ground's old frame and out through its new one, so turning
        // carries as well as shifting. If the ground went from x = 0 to 0.2 with the centre at x =
        // 1, the local 1 becomes 1.2 and 0.2 is carried.
        const PxVec3 carried = groundNow.transform(m_Ground.pose.getInverse().transform(Center())) - Center();
        if (carried.isFinite())
            disp = disp + carried;
    }
    // The ride counts towards the minimum. When the move is skipped the ground's old pose is kept,
    // so slow ground motion adds up until it is large enough to act on.
    if (Length(disp) < minDist || m_Manager == nullptr)
        return 0;
    m_GroundContext = obstacles;
    // Has to come before p is read, since recovery changes the position.
    if (m_Manager->Recovery())
        Recover(filters);
    PxU32 flags = 0;
    PxVec3 p = Center();
    const float co = m_ContactOffset;
    const PxVec3 up(0, 1, 0), down(0, -1, 0);
    PxVec3 side(disp.x, 0, disp.z);
    const float sideLength = Length(side);

    // Up: the requested rise and, when walking, the step.
    const float rise = std::max(disp.y, 0.0f);
    const float climb = sideLength > 0 ? m_Step : 0.0f;
    float raised = 0;
    if (rise + climb > 0)
    {
        // Sweeping farther by the contact offset and stopping short by the same amount keeps that
        // gap to what is hit. With a step of 0.5, an offset of 0.1 and a ceiling at 0.4, the sweep
        // covers 0.6 and raised is 0.3.
        const Hit h = Sweep(p, up, rise + climb + co, filters, nullptr, obstacles);
        raised = h.found ? std::max(h.distance - co, 0.0f) : rise + climb;
        if (h.found && raised < rise + climb)
        {
            // A ceiling that only cuts the step short is reported to the handler but sets no flag,
            // as the caller asked for no rise.
            if (rise > 0)
                flags |= PxControllerCollisionFlag::eCOLLISION_UP;
            Report(h, up, rise + climb);
        }
        p = p + up * raised;
    }
    // Along: slide over what is met.
    for (int i = 0; i < kSlideIterations; ++i)
    {
        const float length = Length(side);
        // A shorter remainder can't be turned into a reliable direction, and exactly zero would
        // divide by zero.
        if (length < 1e-6f)
            break;
        const PxVec3 dir = side * (1.0f / length);
        const Hit h = Sweep(p, dir, length + co, filters, nullptr, obstacles);
        if (!h.found)
        {
            p = p + side;
            break;
        }
        // Starting closer than the offset gives zero rather than a step back. For a hit at 0.25,
        // an offset of 0.1 and a length of 0.3, the capsule moves 0.15 and 0.15 is left to slide.
        const float moved = std::min(std::max(h.distance - co, 0.0f), length);
        p = p + dir * moved;
        // Asked before the report, whose handler may release what was hit.
        const bool walkable = m_Slope > 0 && h.normal.y >= m_Slope && (BehaviorOf(h) & PxControllerBehaviorFlag::eCCT_SLIDE) == 0;
        Report(h, dir, length);
        if (!walkable)
            flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
        side = dir * (length - moved);
        // Only the part along the surface goes on, kept level.
        PxVec3 n(h.normal.x, 0, h.normal.z);
        const float nl = Length(n);
        if (nl > 1e-6f)
        {
            n = n * (1.0f / nl);
            side = side - n * Dot(side, n);
        }
    }
    // Down: back over the step and the requested fall.
    const float fall = raised - (rise > 0 ? std::min(raised, rise) : 0.0f) + std::max(-disp.y, 0.0f);
    if (fall > 0)
    {
        const Hit h = Sweep(p, down, fall + co, filters, nullptr, obstacles);
        if (h.found)
        {
            const float dropped = std::min(std::max(h.distance - co, 0.0f), fall);
            p = p + down * dropped;
            const bool slide = (BehaviorOf(h) & PxControllerBehaviorFlag::eCCT_SLIDE) != 0;
            // Unlike the sideways test, a slope limit of 0 turns the slope check off here, so only
            // the callback's slide flag can make the ground steep.
            const bool steep = slide || (m_Slope > 0 && h.normal.y < m_Slope);
            flags |= steep ? PxControllerCollisionFlag::eCOLLISION_SIDES : PxControllerCollisionFlag::eCOLLISION_DOWN;
            // Kept before the report, whose handler may release what was hit.
            if (!steep)
                SetGround(h);
            else
                m_Ground = Ground();
            Report(h, down, fall);
            // Off what it may not stand on, the rest of the fall goes down along the surface.
            if (slide)
            {
                PxVec3 along = down * (fall - dropped);
                // Removing the part along the normal leaves motion within the surface. With 0.2
                // left on a 45 degree slope, (0, -0.2, 0) becomes about (0.1, -0.1, 0), a length
                // of 0.141.
                along = along - h.normal * Dot(along, h.normal);
                const float length = Length(along);
                if (length > 1e-6f)
                {
                    const PxVec3 dir = along * (1.0f / length);
                    // This last stretch is swept once, without a report, a flag or a further
                    // slide; whatever it meets just ends it.
                    const Hit g = Sweep(p, dir, length + co, filters, nullptr, obstacles);
                    p = p + dir * (g.found ? std::min(std::max(g.distance - co, 0.0f), length) : length);
                }
            }
        }
        else
        {
            p = p + down * fall;
            // Nothing lies within the fall, so the controller is in the air and the next move must
            // not ride the old ground.
            m_Ground = Ground();
        }
    }
    m_Position = PxExtendedVec3(p.x, p.y, p.z);
    Place();
    return flags;
}

void Controller::release()
{
    // The map entry has to go before the controller is deleted, or a later hit lookup or the
    // manager's release would reach a dead pointer.
    if (m_Manager != nullptr)
        m_Manager->Forget(m_Actor);
    m_Actor->release();
    delete this;
}

// Returns null on a bad descriptor, a missing physics object or a failed actor or shape. The
// controller made owns the actor and frees it in its release.
PxController* Manager::createController(const PxCapsuleControllerDesc& desc)
{
    // Must precede the rest, because the material pointer is dereferenced below and isValid is
    // what rules out null.
    if (!desc.isValid())
    {
        kit::ReportError(eINVALID_PARAMETER, "PxControllerManager::createController: the descriptor is not valid.");
        return nullptr;
    }
    PxPhysics* sdk = kit::Physics();
    if (sdk == nullptr)
        return nullptr;
    const PxVec3 at(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    PxRigidDynamic* actor = sdk->createRigidDynamic(PxTransform(at, kUpright));
    if (actor == nullptr)
        return nullptr;
    // As a kinematic body the actor isn't moved by gravity or contacts; it goes where Place puts
    // it.
    actor->setRigidBodyFlag(eKINEMATIC, true);
    // The scene query flag is what lets other controllers' sweeps find this capsule.
    PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material, eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE);
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->setContactOffset(desc.contactOffset);
    m_Scene.addActor(*actor);
    Controller* c = new Controller(this, desc, actor, shape);
    // The actor is the key because that is what a query hit carries.
    m_Controllers[actor] = c;
    return c;
}
} // namespace

void PxCapsuleControllerDesc::setToDefault()
{
    position = PxExtendedVec3();
    upDirection = PxVec3(0, 1, 0);
    // The cosine of about 45 degrees.
    slopeLimit = 0.707f;
    invisibleWallHeight = 0;
    maxJumpHeight = 0;
    contactOffset = 0.1f;
    stepOffset = 0.5f;
    density = 10;
    scaleCoeff = 0.8f;
    volumeGrowth = 1.5f;
    reportCallback = nullptr;
    behaviorCallback = nullptr;
    nonWalkableMode = 0;
    material = nullptr;
    registerDeletionListener = true;
    userData = nullptr;
    // Radius, height and material are left at values isValid refuses, so a descriptor with
    // defaults alone can't create a controller.
    radius = 0;
    height = 0;
    climbingMode = PxCapsuleClimbingMode::eEASY;
}

bool PxCapsuleControllerDesc::isValid() const
{
    // The step may be at most the capsule's full height: with a radius of 0.3 and a height of 1
    // that is 1.6. The upper bounds on size match the limit used for obstacles.
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) && FiniteNumber(radius) && radius > 0 &&
           FiniteNumber(height) && height > 0 && FiniteNumber(slopeLimit) && slopeLimit >= 0 && slopeLimit <= 1 && FiniteNumber(stepOffset) &&
           stepOffset >= 0 && stepOffset <= height + 2 * radius && FiniteNumber(contactOffset) && contactOffset > 0 && material != nullptr && radius < 1e18f && height < 1e18f;
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    // The caller owns the manager and ends it with release. It holds the scene by reference, so
    // the scene must outlive its use.
    return new Manager(scene);
}
} // namespace physx
