/*
 * Declares a shared contact-recording base and five effectors built on it. A raw engine contact
 * comes in through the static routing functions and becomes an EffectorContact with its effector
 * and target sides sorted out; effectors that record keep it in m_Contacts. Area, point, buoyancy
 * and surface then act on that list in ContactUpdateCallback, while platform decides a contact as
 * it begins. Area and point first call GroupContacts, because they read m_Grouping.runs as index
 * ranges into m_Contacts. Entries hold raw engine pointers, so an entry must leave the list when
 * its contact ends.
 */
#pragma once
// The 2D effectors: components that change how bodies behave while they touch the colliders of
// their game object that opt in with their used-by-effector flag. The base records those contacts
// (routed from the world's contact listener), decides with its collider mask which other
// colliders may touch them, and hands each subclass the contacts at begin, before each solve and
// once per fixed step.
#include <stdint.h>

#include <vector>

#include "Runtime/Foundation/Math/Rand.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"

class b2Body;
class b2Contact;
class b2Fixture;
struct b2AABB;
class Collider2D;

// A layer mask stored as "BitField".
struct EffectorLayerMask2D
{
    // All bits are set by default, so each layer passes until the mask is changed; read through
    // GetColliderMask the same value is -1.
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class Effector2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Effector2D, Behaviour, 248, true, false)

public:
    // One engine contact seen from the effector's side.
    struct EffectorContact
    {
        EffectorContact(bool swapped, Collider2D* effectorCollider, Collider2D* targetCollider, b2Contact* contact);
        void GetTargetAABB(b2AABB* box) const;

        // Buoyancy accepts null here and then treats the effector as standing still.
        b2Body* effectorBody;
        Collider2D* effectorCollider;
        b2Fixture* effectorFixture;
        // Tells which child of a many-part shape is touching, as a Box2D chain has one child per
        // edge. The point effector passes it to ComputeAABB to get the box of that part alone.
        int32_t effectorChildIndex;
        b2Body* targetBody;
        Collider2D* targetCollider;
        b2Fixture* targetFixture;
        int32_t targetChildIndex;
        // Not owned: the world creates and destroys it, and platform destroys one through the
        // contact manager, never with delete.
        b2Contact* contact;
        // Gives the sense of the manifold normal. Box2D's normal runs from fixture A to fixture B,
        // so it is negated when the effector owns fixture B.
        bool effectorIsFixtureA;
    };

    // Entries [begin, end) of the contacts that share one target body.
    struct ContactRun
    {
        b2Body* body;
        // Positions in m_Contacts after grouping: begin 3 and end 5 cover entries 3 and 4. A run
        // must hold at least one contact, since area reads m_Contacts[begin] without a test and
        // point divides by the count.
        uint32_t begin;
        uint32_t end;
    };
    // The runs found by GroupContactsByTarget, and its scratch storage, kept between steps.
    struct ContactGrouping
    {
        struct Key
        {
            // Addresses kept as integers, which order as plain numbers. That order brings equal
            // bodies together but depends on where memory was allocated, so it can differ from one
            // run of the program to the next.
            uintptr_t body;
            uintptr_t fixture;
            uint32_t index;
        };
        std::vector<ContactRun> runs;
        std::vector<Key> keys;
        std::vector<Key> swap;
        std::vector<uint64_t> packed;
        std::vector<uint64_t> packedSwap;
        std::vector<EffectorContact> ordered;
    };
    // Puts the contacts in grouping order (target body address, then target fixture address) and lists each
    // target body's run.
    static void GroupContactsByTarget(std::vector<EffectorContact>& contacts, ContactGrouping& grouping);

    Effector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Effector2D() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void BeginContactCallback(EffectorContact& contact) = 0;
    virtual void PreSolveContactCallback(EffectorContact& contact) = 0;
    virtual void ContactUpdateCallback(float stepTime) = 0;
    // False for platform alone among the five: its verdict on a contact is reached at begin and
    // needs no work per step.
    virtual bool UseContactUpdate() const = 0;
    // None of the five effectors overrides this or RequiresCollider, so these defaults hold for
    // them.
    virtual bool IgnoreContacts() const { return false; }
    virtual bool RequiresCollider() const { return true; }
    // Area, point and buoyancy are meant for triggers, as they need just the fact of touching.
    // Platform and surface read the contact normal, which Box2D does not compute for sensors, so
    // they are meant for solid colliders.
    virtual bool DesignedForTrigger() const = 0;
    virtual bool DesignedForNonTrigger() const = 0;
    virtual void RecalculateContacts();
    // Whether begin records the contact: every effector with contact updates, and the platform,
    // which must find its touching pairs again when a setting changes.
    virtual bool RecordsContacts() const { return UseContactUpdate(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    int GetColliderMask() const { return (int)m_ColliderMask.m_Bits; }
    void SetColliderMask(int mask);

    // This is the live list, not a copy: grouping reorders it and an ended contact leaves it, so
    // do not hold an index or reference across a step.
    const std::vector<EffectorContact>& GetContacts() const { return m_Contacts; }
    void WakeAllContacts();
    void RemoveContact(b2Contact* contact);
    ListNode<Effector2D>& GetUpdateNode() { return m_UpdateNode; }

    // The routing the contact listener runs first for every engine contact.
    static void BeginContact(b2Contact* contact);
    static void PreSolveContact(b2Contact* contact);
    static void EndContact(b2Contact* contact);
    // The contact filter's test for pairs where an effector's collider mask is in use.
    static bool CheckEffectorColliderMask(const Collider2D* a, const Collider2D* b);
    // The first effector on the collider's game object, or null.
    static Effector2D* FindEffector(const Collider2D* collider);
    // Whether the pair must pass the effector mask instead of the layer matrix.
    static bool UsesColliderMask(const Collider2D* a, const Collider2D* b);

protected:
    // Groups m_Contacts by target body; the runs are in m_Grouping.runs. A contact's bodies and fixtures never
    // change, so the runs of the last grouping hold until a contact is added or removed.
    void GroupContacts();
    void ClearContacts();

    std::vector<EffectorContact> m_Contacts;
    ContactGrouping m_Grouping;
    bool m_ContactsChanged;
    bool m_UseColliderMask;
    EffectorLayerMask2D m_ColliderMask;

private:
    static void ProcessBeginContact(bool swapped, Collider2D* effectorCollider, Collider2D* targetCollider,
                                    b2Contact* contact);
    static void ProcessPreSolveContact(bool swapped, Collider2D* effectorCollider, Collider2D* targetCollider,
                                       b2Contact* contact);

    ListNode<Effector2D> m_UpdateNode;
};

// Pushes each dynamic body with one uniform force, applied once per body, so a body touching with
// three colliders gets the same push as a body touching with one.
class AreaEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D, 249, false, true)

public:
    AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AreaEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    static void InitializeClass();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float stepTime) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceAngle() const { return m_ForceAngle; }
    void SetForceAngle(float degrees);
    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceTarget() const { return m_ForceTarget; }
    // 1 applies the force at the centre of the target's contact boxes, where it can also turn the
    // body; 0 applies it at the centre of mass.
    void SetForceTarget(int target) { m_ForceTarget = target == 1 ? 1 : 0; }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }
    void SetUseGlobalAngle(bool global) { m_UseGlobalAngle = global; }

private:
    // Seeded with 0 in the constructor and left alone by Reset, so the run of variations carries
    // on after a reset.
    Rand m_Random;
    float m_ForceAngle;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceTarget;
    // When false, the transform's z rotation is added to the angle, so the push turns with the
    // object.
    bool m_UseGlobalAngle;
};

// The force runs along the line from source to target, so a negative magnitude attracts and a
// positive one repels; the default of -10 attracts.
class PointEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D, 250, false, true)

public:
    PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PointEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float stepTime) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDistanceScale() const { return m_DistanceScale; }
    void SetDistanceScale(float scale);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    // 0 measures from the effector's body or transform, 1 from the box centre of the touching
    // effector fixture, found anew for each contact.
    int GetForceSource() const { return m_ForceSource; }
    // Out-of-range selections and modes are mended as stored data is, never wrapped into the byte.
    void SetForceSource(int source) { m_ForceSource = source == 1 ? 1 : 0; }
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = target == 1 ? 1 : 0; }
    int GetForceMode() const { return m_ForceMode; }
    // 0 keeps the force constant, 1 divides it by the scaled distance and 2 by its square. Both -1
    // and 7 are stored as 2.
    void SetForceMode(int mode) { m_ForceMode = (uint8_t)(mode >= 0 && mode <= 2 ? mode : 2); }

private:
    Rand m_Random;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceSource;
    uint8_t m_ForceTarget;
    uint8_t m_ForceMode;
};

// Works contact by contact rather than on grouped bodies, since lift depends on the submerged area
// of the single fixture and the parts of a body add up.
class BuoyancyEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(BuoyancyEffector2D, Effector2D, 253, false, true)

public:
    BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuoyancyEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float stepTime) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetSurfaceLevel() const { return m_SurfaceLevel; }
    void SetSurfaceLevel(float level);
    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetFlowAngle() const { return m_FlowAngle; }
    void SetFlowAngle(float degrees);
    float GetFlowMagnitude() const { return m_FlowMagnitude; }
    void SetFlowMagnitude(float magnitude);
    float GetFlowVariation() const { return m_FlowVariation; }
    void SetFlowVariation(float variation);

private:
    Rand m_Random;
    float m_SurfaceLevel;
    float m_Density;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_FlowAngle;
    float m_FlowMagnitude;
    float m_FlowVariation;
};

// Acts when a contact begins, by switching it off or by changing its friction and bounce.
class PlatformEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D, 251, false, true)

public:
    PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PlatformEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    static void InitializeClass();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void BeginContactCallback(EffectorContact& contact) override { CalculateContactState(contact); }
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float) override {}
    bool UseContactUpdate() const override { return false; }
    bool RecordsContacts() const override { return true; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }
    void RecalculateContacts() override;

    bool GetUseOneWay() const { return m_UseOneWay; }
    void SetUseOneWay(bool use);
    bool GetUseOneWayGrouping() const { return m_UseOneWayGrouping; }
    void SetUseOneWayGrouping(bool use);
    bool GetUseSideFriction() const { return m_UseSideFriction; }
    void SetUseSideFriction(bool use);
    bool GetUseSideBounce() const { return m_UseSideBounce; }
    void SetUseSideBounce(bool use);
    float GetSurfaceArc() const { return m_SurfaceArc; }
    void SetSurfaceArc(float degrees);
    float GetSideArc() const { return m_SideArc; }
    void SetSideArc(float degrees);

    // Const because these two change the engine contact, not the effector.
    void GroupOneWayContact(EffectorContact& contact) const;
    void CalculateContactState(EffectorContact& contact) const;

private:
    bool m_UseOneWay;
    bool m_UseOneWayGrouping;
    bool m_UseSideFriction;
    bool m_UseSideBounce;
    // The whole opening in degrees, centred on the platform's up: 180 allows normals up to 90
    // degrees to either side.
    float m_SurfaceArc;
    // The whole opening around left and around right: 1 allows half a degree to each side of
    // either direction.
    float m_SideArc;
};

// Works like a conveyor belt: impulses steer the speed of each touching dynamic body along the
// surface toward a target speed.
class SurfaceEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D, 252, false, true)

public:
    SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SurfaceEffector2D() override;
    void Reset() override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void BeginContactCallback(EffectorContact& contact) override;
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float stepTime) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }

    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetSpeedVariation() const { return m_SpeedVariation; }
    void SetSpeedVariation(float variation);
    // Share of the speed gap closed per contact and step, from 0 to 1; at 1 an impulse through the
    // centre of mass closes the full gap at once.
    float GetForceScale() const { return m_ForceScale; }
    void SetForceScale(float scale);
    bool GetUseContactForce() const { return m_UseContactForce; }
    void SetUseContactForce(bool use) { m_UseContactForce = use; }
    bool GetUseFriction() const { return m_UseFriction; }
    void SetUseFriction(bool use);
    bool GetUseBounce() const { return m_UseBounce; }
    void SetUseBounce(bool use);

private:
    // Rewrites friction and bounce on the contacts already touching, because begin has passed for
    // them.
    void UpdateFrictionBounceContacts();

    Rand m_Random;
    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;
};

// The part of a fixture below the horizontal line y = surfaceY: its area, and its world centroid.
float CalculateCircleSubmergedArea(const struct b2Transform& xf, const b2Fixture* fixture, float surfaceY,
                                   struct b2Vec2& centroid);
// The centroid is meaningful only with a non-zero area: the early returns of 0 leave it untouched,
// here and in the circle version.
float CalculatePolygonSubmergedArea(const struct b2Transform& xf, const b2Fixture* fixture, float surfaceY,
                                    struct b2Vec2& centroid);

void RegisterClass_Effector2D();
void RegisterClass_AreaEffector2D();
void RegisterClass_BuoyancyEffector2D();
void RegisterClass_PointEffector2D();
void RegisterClass_PlatformEffector2D();
void RegisterClass_SurfaceEffector2D();
