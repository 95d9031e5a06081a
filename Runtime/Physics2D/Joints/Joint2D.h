#pragma once
// The 2D joint components: the base ties the engine body of its game object's Rigidbody2D (body A)
// to the connected rigid body's body or to the world's ground body (body B) through at most one
// engine joint, re-made from the component's fields whenever a definition-only property changes,
// and owns the break limits the manager checks after every step. The anchored base adds the joint
// point on each body.
#include <stdint.h>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/BehaviourManager.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"

class b2Body;
class b2Joint;
struct b2JointDef;
struct b2Vec2;
class Rigidbody2D;

class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D, Behaviour, 230, true, false)

public:
    Joint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint2D() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the engine definition and hands it to FinalizeCreateJoint.
    virtual void Create() = 0;
    // Destroys the engine joint; forget tells the joints that remember their reference angle to drop it.
    virtual void Cleanup(bool forget);
    // True when the engine joint takes the ground body first (the target joint).
    virtual bool SwapBodies() const { return false; }
    virtual bool UseConnectedBody() const { return true; }

    static void InitializeClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ReCreate(bool forget);

    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

    b2Joint* GetJoint() const { return m_Joint; }
    // The world is going away with the engine joint: forget it without touching it.
    void ForgetJoint();
    bool GetCreatedWhilePlaying() const { return m_CreatedWhilePlaying; }
    ListNode<Joint2D>& GetBreakListNode() { return m_BreakListNode; }

    // The rigid body of the own game object (body made if needed); null when there is none.
    Rigidbody2D* FetchRigidbodyA() const;
    // The resolved connected rigid body, or null.
    Rigidbody2D* FetchConnectedRigidbody() const;
    b2Body* FetchBodyA() const;
    b2Body* FetchBodyB() const;

protected:
    void FinalizeCreateJoint(b2JointDef* def);
    void AddBreakLimitsUpdate();
    // The common pre-condition of every Create: the component active and the connected rigid body
    // (when there is one) active too.
    bool CanCreate() const;
    bool AnimatedLoad(AwakeFromLoadMode mode) const { return (mode & 16) != 0; }

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_CreatedWhilePlaying;
    int m_LastConnectedBody;
    b2Joint* m_Joint;

private:
    ListNode<Joint2D> m_BreakListNode;
};

class AnchoredJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D, 229, true, false)

public:
    AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    void Reset() override;
    void CheckConsistency() override;

    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool autoConfigure);

    // The two local anchors of an engine definition; with auto-configuration rewrites the
    // connected anchor from anchor A's current world point.
    void ConfigureAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB);
    // The distance between the world points of the two local anchors.
    float ConfigureDistance(const b2Vec2& localAnchorA, const b2Vec2& localAnchorB) const;

protected:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
    bool m_AutoConfigureConnectedAnchor;
};

// The reference angle a hinge, slider or weld keeps across re-creations that do not forget it.
struct SavedReferenceAngle2D
{
    bool has = false;
    float angle = 0.0f;
    void Remember(bool forget, float current, bool haveJoint)
    {
        if (forget)
            has = false;
        else if (haveJoint)
        {
            angle = current;
            has = true;
        }
    }
    // The remembered angle, else body B's angle minus body A's.
    float Get(const b2Body* bodyA, const b2Body* bodyB) const;
};

void RegisterClass_Joint2D();
void RegisterClass_AnchoredJoint2D();
