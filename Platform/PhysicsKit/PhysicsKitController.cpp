// Capsule character controllers: a kinematic capsule moved by collide-and-slide over the scene's
// sweeps (step up, along, step down), with the hit reports and both kinds of filter.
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
const PxQuat kUpright(0, 0, 0.70710678f, 0.70710678f);
const int kSlideIterations = 8;

bool FiniteNumber(float v)
{
    return std::isfinite(v);
}

class Manager;

class Controller : public PxCapsuleController
{
public:
    Controller(Manager* manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic* actor, PxShape* shape)
        : m_Manager(manager), m_Actor(actor), m_Shape(shape), m_Position(desc.position), m_Radius(desc.radius), m_Height(desc.height),
          m_Step(desc.stepOffset), m_ContactOffset(desc.contactOffset), m_Slope(desc.slopeLimit), m_Report(desc.reportCallback), m_UserData(desc.userData)
    {
    }
    void release() override;
    PxU32 move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters, const void* obstacles) override;
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    bool setPosition(const PxExtendedVec3& p) override
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            kit::ReportError(eINVALID_PARAMETER, "PxController::setPosition: the position is not finite.");
            return false;
        }
        m_Position = p;
        Place();
        return true;
    }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    void setStepOffset(float v) override { m_Step = FiniteNumber(v) && v >= 0 ? v : m_Step; }
    float getStepOffset() const override { return m_Step; }
    void setContactOffset(float v) override { m_ContactOffset = FiniteNumber(v) && v > 0 ? v : m_ContactOffset; }
    float getContactOffset() const override { return m_ContactOffset; }
    void setSlopeLimit(float v) override { m_Slope = FiniteNumber(v) ? std::min(std::max(v, 0.0f), 1.0f) : m_Slope; }
    float getSlopeLimit() const override { return m_Slope; }
    void invalidateCache() override {}
    void* getUserData() const override { return m_UserData; }
    float getRadius() const override { return m_Radius; }
    bool setRadius(float r) override
    {
        if (!FiniteNumber(r) || r <= 0)
            return false;
        m_Radius = r;
        Reshape();
        return true;
    }
    float getHeight() const override { return m_Height; }
    bool setHeight(float h) override
    {
        if (!FiniteNumber(h) || h <= 0)
            return false;
        m_Height = h;
        Reshape();
        return true;
    }
    void Detach() { m_Manager = nullptr; }

private:
    struct Hit
    {
        bool found = false;
        float distance = 0;
        PxVec3 normal, position;
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
    };
    PxVec3 Center() const { return PxVec3(float(m_Position.x), float(m_Position.y), float(m_Position.z)); }
    PxCapsuleGeometry Geometry() const { return PxCapsuleGeometry(m_Radius, m_Height * 0.5f); }
    void Place() { m_Actor->setGlobalPose(PxTransform(Center(), kUpright)); }
    void Reshape()
    {
        m_Shape->setGeometry(Geometry());
        Place();
    }
    Hit Sweep(const PxVec3& from, const PxVec3& dir, float distance, const PxControllerFilters& filters, std::vector<PxShape*>* inside);
    void Report(const Hit& hit, const PxVec3& dir, float length);
    void Recover(const PxControllerFilters& filters);

    Manager* m_Manager;
    PxRigidDynamic* m_Actor;
    PxShape* m_Shape;
    PxExtendedVec3 m_Position;
    float m_Radius, m_Height, m_Step, m_ContactOffset, m_Slope;
    PxUserControllerHitReport* m_Report;
    void* m_UserData;
};

class Manager : public PxControllerManager
{
public:
    explicit Manager(PxScene& scene) : m_Scene(scene) {}
    void release() override
    {
        for (auto& c : m_Controllers)
            c.second->Detach();
        delete this;
    }
    PxController* createController(const PxCapsuleControllerDesc& desc) override;
    PxU32 getNbControllers() const override { return PxU32(m_Controllers.size()); }
    void setOverlapRecoveryModule(bool enabled) override { m_Recovery = enabled; }
    PxScene& getScene() const override { return m_Scene; }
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
        if (actor == m_Self.getActor())
            return PxQueryHitType::eNONE;
        if ((m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER) != 0 && m_Filters.mFilterCallback != nullptr &&
            m_Filters.mFilterCallback->preFilter(d, shape, actor, flags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        if (m_Manager != nullptr && m_Filters.mCCTFilterCallback != nullptr)
            if (const Controller* other = m_Manager->ControllerOf(actor))
                if (!m_Filters.mCCTFilterCallback->filter(m_Self, *other))
                    return PxQueryHitType::eNONE;
        return PxQueryHitType::eTOUCH;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }

private:
    const Controller& m_Self;
    Manager* m_Manager;
    const PxControllerFilters& m_Filters;
};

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

Controller::Hit Controller::Sweep(const PxVec3& from, const PxVec3& dir, float distance, const PxControllerFilters& filters,
                                  std::vector<PxShape*>* inside)
{
    Hit hit;
    if (m_Manager == nullptr)
        return hit;
    MoveFilter filter(*this, m_Manager, filters);
    PxQueryFilterData fd(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(),
                         (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) | PxQueryFlag::ePREFILTER);
    AllTouches call;
    m_Manager->getScene().sweep(Geometry(), PxTransform(from, kUpright), dir, distance, call, PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                                fd, &filter);
    for (const PxSweepHit& h : call.all)
    {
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
    return hit;
}

void Controller::Report(const Hit& hit, const PxVec3& dir, float length)
{
    if (m_Report == nullptr || !hit.found)
        return;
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
    for (int pass = 0; pass < 4; ++pass)
    {
        std::vector<PxShape*> inside;
        Sweep(Center(), PxVec3(0, 1, 0), 0, filters, &inside);
        if (inside.empty())
            return;
        PxVec3 p = Center();
        for (PxShape* shape : inside)
        {
            PxSweepHit out;
            if (PxShapeExt::sweep(*shape, *shape->getActor(), PxVec3(0, 1, 0), 0, Geometry(), PxTransform(p, kUpright), out,
                                  PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eMTD) &&
                out.distance < 0 && out.normal.isFinite())
                p = p + out.normal * (-out.distance + 1e-4f);
        }
        m_Position = PxExtendedVec3(p.x, p.y, p.z);
    }
}

PxU32 Controller::move(const PxVec3& disp, float minDist, float, const PxControllerFilters& filters, const void*)
{
    if (!disp.isFinite())
    {
        kit::ReportError(eINVALID_PARAMETER, "PxController::move: the displacement is not finite.");
        return 0;
    }
    if (Length(disp) < minDist || m_Manager == nullptr)
        return 0;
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
        const Hit h = Sweep(p, up, rise + climb + co, filters, nullptr);
        raised = h.found ? std::max(h.distance - co, 0.0f) : rise + climb;
        if (h.found && raised < rise + climb)
        {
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
        if (length < 1e-6f)
            break;
        const PxVec3 dir = side * (1.0f / length);
        const Hit h = Sweep(p, dir, length + co, filters, nullptr);
        if (!h.found)
        {
            p = p + side;
            break;
        }
        const float moved = std::min(std::max(h.distance - co, 0.0f), length);
        p = p + dir * moved;
        Report(h, dir, length);
        const bool walkable = m_Slope > 0 && h.normal.y >= m_Slope;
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
        const Hit h = Sweep(p, down, fall + co, filters, nullptr);
        if (h.found)
        {
            p = p + down * std::min(std::max(h.distance - co, 0.0f), fall);
            const bool steep = m_Slope > 0 && h.normal.y < m_Slope;
            flags |= steep ? PxControllerCollisionFlag::eCOLLISION_SIDES : PxControllerCollisionFlag::eCOLLISION_DOWN;
            Report(h, down, fall);
        }
        else
            p = p + down * fall;
    }
    m_Position = PxExtendedVec3(p.x, p.y, p.z);
    Place();
    return flags;
}

void Controller::release()
{
    if (m_Manager != nullptr)
        m_Manager->Forget(m_Actor);
    m_Actor->release();
    delete this;
}

PxController* Manager::createController(const PxCapsuleControllerDesc& desc)
{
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
    actor->setRigidBodyFlag(eKINEMATIC, true);
    PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material, eSIMULATION_SHAPE | eSCENE_QUERY_SHAPE);
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->setContactOffset(desc.contactOffset);
    m_Scene.addActor(*actor);
    Controller* c = new Controller(this, desc, actor, shape);
    m_Controllers[actor] = c;
    return c;
}
} // namespace

void PxCapsuleControllerDesc::setToDefault()
{
    position = PxExtendedVec3();
    upDirection = PxVec3(0, 1, 0);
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
    radius = 0;
    height = 0;
    climbingMode = PxCapsuleClimbingMode::eEASY;
}

bool PxCapsuleControllerDesc::isValid() const
{
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) && FiniteNumber(radius) && radius > 0 &&
           FiniteNumber(height) && height > 0 && FiniteNumber(slopeLimit) && slopeLimit >= 0 && slopeLimit <= 1 && FiniteNumber(stepOffset) &&
           stepOffset >= 0 && stepOffset <= height + 2 * radius && FiniteNumber(contactOffset) && contactOffset > 0 && material != nullptr && radius < 1e18f && height < 1e18f;
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return new Manager(scene);
}
} // namespace physx
