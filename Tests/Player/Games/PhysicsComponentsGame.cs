using System;
using System.Globalization;
using OstraEngine;

// The script members of the joints, the mesh and wheel colliders and the character controller, on
// objects of the game's own far from the demo's: each check logs one line. A controller walks onto
// a floor and into a wall and its script hears each hit; the root's script quits after 30 fixed steps.
public class DemoMover : DavaVurudirov
{
    int m_Steps;
    CharacterController m_Walker;
    WheelCollider m_Wheel;
    Transform m_Bent;
    CharacterController m_Runner;

    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }
    static string Raises(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name + " '" + e.Message + "'";
        }
    }
    static void Log(string text) { Debug.Log("Components: " + text); }

    static GameObject Body(string name, Vector3 position, bool kinematic)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        go.AddComponent<BoxCollider>();
        go.AddComponent<Rigidbody>().isKinematic = kinematic;
        return go;
    }

    void Joints()
    {
        GameObject hook = Body("Api Hook", new Vector3(200, 10, 0), true);
        GameObject swing = Body("Api Swing", new Vector3(200, 9, 0), false);
        HingeJoint hinge = swing.AddComponent<HingeJoint>();
        hinge.anchor = new Vector3(0, 0.5f, 0);
        hinge.axis = new Vector3(0, 0, 1);
        hinge.breakForce = 500;
        hinge.enableCollision = true;
        hinge.enablePreprocessing = false;
        hinge.autoConfigureConnectedAnchor = false;
        hinge.connectedAnchor = new Vector3(0, -0.5f, 0);
        hinge.connectedBody = hook.GetComponent<Rigidbody>();
        Log("joint anchor " + V(hinge.anchor) + ", axis " + V(hinge.axis) + ", connected " + V(hinge.connectedAnchor) + ", break " +
            F(hinge.breakForce) + " " + (hinge.breakTorque == float.PositiveInfinity) + ", collision " + hinge.enableCollision +
            ", preprocessing " + hinge.enablePreprocessing + ", auto " + hinge.autoConfigureConnectedAnchor + ", body " +
            (hinge.connectedBody == hook.GetComponent<Rigidbody>()));

        JointLimits limits = new JointLimits();
        limits.min = 30;
        limits.max = 10;
        limits.bounciness = -1;
        hinge.limits = limits;
        hinge.useLimits = true;
        JointMotor motor = new JointMotor();
        motor.targetVelocity = 90;
        motor.force = 5;
        motor.freeSpin = true;
        hinge.motor = motor;
        JointSpring spring = new JointSpring();
        spring.spring = 4;
        spring.damper = 0.5f;
        spring.targetPosition = 400;
        hinge.spring = spring;
        hinge.useSpring = true;
        Log("hinge limits " + F(hinge.limits.min) + " " + F(hinge.limits.max) + " bounce " + F(hinge.limits.bounciness) + ", use " +
            hinge.useLimits + ", motor " + F(hinge.motor.targetVelocity) + " " + F(hinge.motor.force) + " " + hinge.motor.freeSpin + " " +
            hinge.useMotor + ", spring " + F(hinge.spring.spring) + " " + F(hinge.spring.targetPosition) + " " + hinge.useSpring +
            ", angle " + F(hinge.angle) + ", velocity " + F(hinge.velocity));

        Rigidbody hookBody = hook.GetComponent<Rigidbody>();
        DestroyImmediate(hookBody);
        Log("connected body after its destruction null " + (hinge.connectedBody == null) + ", still " + ReferenceEquals(hinge.connectedBody, null));
        hinge.connectedBody = swing.GetComponent<Rigidbody>();
        Log("connected to its own body null " + (hinge.connectedBody == null));

        GameObject weld = Body("Api Weld", new Vector3(203, 9, 0), false);
        FixedJoint fixedJoint = weld.AddComponent<FixedJoint>();
        fixedJoint.breakTorque = float.NaN;
        Joint asJoint = fixedJoint;
        Log("fixed joint " + (asJoint is FixedJoint) + ", torque NaN " + float.IsNaN(fixedJoint.breakTorque) + ", body null " + (fixedJoint.connectedBody == null));

        SpringJoint coil = Body("Api Coil", new Vector3(206, 9, 0), false).AddComponent<SpringJoint>();
        coil.spring = 5;
        coil.damper = -1;
        coil.minDistance = 2;
        coil.maxDistance = 1;
        coil.tolerance = 0.25f;
        Log("spring " + F(coil.spring) + " " + F(coil.damper) + " " + F(coil.minDistance) + " " + F(coil.maxDistance) + " " + F(coil.tolerance));

        CharacterJoint limb = Body("Api Limb", new Vector3(209, 9, 0), false).AddComponent<CharacterJoint>();
        limb.swingAxis = new Vector3(0, 0, 1);
        limb.axis = new Vector3(0, 1, 0);
        SoftJointLimit low = new SoftJointLimit();
        low.limit = -30;
        limb.lowTwistLimit = low;
        SoftJointLimit high = new SoftJointLimit();
        high.limit = 45;
        limb.highTwistLimit = high;
        SoftJointLimit swing1 = new SoftJointLimit();
        swing1.limit = 40;
        limb.swing1Limit = swing1;
        SoftJointLimit swing2 = new SoftJointLimit();
        swing2.limit = 20;
        limb.swing2Limit = swing2;
        SoftJointLimitSpring twistSpring = new SoftJointLimitSpring();
        twistSpring.spring = 3;
        twistSpring.damper = 1;
        limb.twistLimitSpring = twistSpring;
        SoftJointLimitSpring swingSpring = new SoftJointLimitSpring();
        swingSpring.spring = 2;
        limb.swingLimitSpring = swingSpring;
        limb.enableProjection = true;
        limb.projectionDistance = 0.5f;
        limb.projectionAngle = 30;
        Log("character swing axis " + V(limb.swingAxis) + ", axis " + V(limb.axis) + ", twist " + F(limb.lowTwistLimit.limit) + " " +
            F(limb.highTwistLimit.limit) + ", swing " + F(limb.swing1Limit.limit) + " " + F(limb.swing2Limit.limit) + ", springs " +
            F(limb.twistLimitSpring.spring) + " " + F(limb.twistLimitSpring.damper) + " " + F(limb.swingLimitSpring.spring) + ", projection " +
            limb.enableProjection + " " + F(limb.projectionDistance) + " " + F(limb.projectionAngle));

        ConfigurableJoint rig = Body("Api Rig", new Vector3(212, 9, 0), false).AddComponent<ConfigurableJoint>();
        rig.xMotion = ConfigurableJointMotion.Locked;
        rig.yMotion = ConfigurableJointMotion.Limited;
        rig.angularXMotion = ConfigurableJointMotion.Limited;
        rig.angularZMotion = ConfigurableJointMotion.Locked;
        SoftJointLimit linear = new SoftJointLimit();
        linear.limit = 0.5f;
        rig.linearLimit = linear;
        SoftJointLimitSpring linearSpring = new SoftJointLimitSpring();
        linearSpring.spring = 10;
        rig.linearLimitSpring = linearSpring;
        SoftJointLimitSpring xSpring = new SoftJointLimitSpring();
        xSpring.damper = 2;
        rig.angularXLimitSpring = xSpring;
        SoftJointLimitSpring yzSpring = new SoftJointLimitSpring();
        yzSpring.spring = -4;
        rig.angularYZLimitSpring = yzSpring;
        SoftJointLimit lowX = new SoftJointLimit();
        lowX.limit = -20;
        rig.lowAngularXLimit = lowX;
        SoftJointLimit highX = new SoftJointLimit();
        highX.limit = 50;
        rig.highAngularXLimit = highX;
        SoftJointLimit yLimit = new SoftJointLimit();
        yLimit.limit = 15;
        rig.angularYLimit = yLimit;
        SoftJointLimit zLimit = new SoftJointLimit();
        zLimit.limit = 25;
        rig.angularZLimit = zLimit;
        JointDrive drive = new JointDrive();
        drive.positionSpring = 7;
        drive.maximumForce = 100;
        rig.xDrive = drive;
        drive.positionSpring = 8;
        rig.yDrive = drive;
        drive.positionSpring = 9;
        rig.zDrive = drive;
        drive.positionSpring = 11;
        rig.angularXDrive = drive;
        drive.positionSpring = 12;
        rig.angularYZDrive = drive;
        drive.positionSpring = 13;
        rig.slerpDrive = drive;
        rig.rotationDriveMode = RotationDriveMode.Slerp;
        rig.targetPosition = new Vector3(0, 0.25f, 0);
        rig.targetVelocity = new Vector3(1, 0, 0);
        rig.targetAngularVelocity = new Vector3(0, 2, 0);
        rig.targetRotation = new Quaternion(float.NaN, 0, 0, 1);
        rig.secondaryAxis = new Vector3(1, 0, 0);
        rig.projectionMode = JointProjectionMode.PositionAndRotation;
        rig.projectionDistance = -1;
        rig.projectionAngle = 270;
        rig.configuredInWorldSpace = true;
        rig.swapBodies = true;
        Log("configurable motions " + rig.xMotion + " " + rig.yMotion + " " + rig.zMotion + " " + rig.angularXMotion + " " + rig.angularYMotion +
            " " + rig.angularZMotion + ", limits " + F(rig.linearLimit.limit) + " " + F(rig.lowAngularXLimit.limit) + " " +
            F(rig.highAngularXLimit.limit) + " " + F(rig.angularYLimit.limit) + " " + F(rig.angularZLimit.limit) + ", springs " +
            F(rig.linearLimitSpring.spring) + " " + F(rig.angularXLimitSpring.damper) + " " + F(rig.angularYZLimitSpring.spring));
        Quaternion target = rig.targetRotation;
        Log("configurable drives " + F(rig.xDrive.positionSpring) + " " + F(rig.yDrive.positionSpring) + " " + F(rig.zDrive.positionSpring) + " " +
            F(rig.angularXDrive.positionSpring) + " " + F(rig.angularYZDrive.positionSpring) + " " + F(rig.slerpDrive.positionSpring) + " " +
            F(rig.slerpDrive.maximumForce) + " " + rig.rotationDriveMode + ", targets " + V(rig.targetPosition) + " " + V(rig.targetVelocity) +
            " " + V(rig.targetAngularVelocity) + " (" + F(target.x) + ", " + F(target.w) + "), secondary " + V(rig.secondaryAxis) +
            ", projection " + rig.projectionMode + " " + F(rig.projectionDistance) + " " + F(rig.projectionAngle) + ", world " +
            rig.configuredInWorldSpace + ", swapped " + rig.swapBodies);

        GameObject bent = Body("Api Bent", new Vector3(215, 9, 0), false);
        HingeJoint bad = bent.AddComponent<HingeJoint>();
        bad.axis = new Vector3(float.NaN, 0, 0);
        bad.anchor = new Vector3(0, float.NaN, 0);
        bad.autoConfigureConnectedAnchor = false;
        bad.connectedAnchor = new Vector3(float.PositiveInfinity, 0, 0);
        m_Bent = bent.transform;

        DestroyImmediate(coil);
        Log("destroyed joint: " + Raises(() => coil.spring = 1) + ", " + Raises(() => { float f = coil.breakForce; }));
    }

    void Colliders()
    {
        Mesh cube = GameObject.Find("Demo Root").GetComponent<MeshFilter>().sharedMesh;
        GameObject rock = new GameObject("Api Rock");
        rock.transform.position = new Vector3(220, 5, 0);
        MeshCollider shape = rock.AddComponent<MeshCollider>();
        shape.sharedMesh = cube;
        shape.convex = true;
        RaycastHit hit;
        bool down = Physics.Raycast(new Vector3(220, 8, 0), new Vector3(0, -1, 0), out hit, 10);
        Log("mesh collider mesh " + (shape.sharedMesh == cube) + ", convex " + shape.convex + ", ray " + down + " '" +
            (down ? hit.collider.name : "none") + "' at " + F(hit.distance));
        shape.sharedMesh = null;
        Log("mesh collider without a mesh " + (shape.sharedMesh == null) + ", ray " + Physics.Raycast(new Vector3(220, 8, 0), new Vector3(0, -1, 0), 10));

        GameObject car = new GameObject("Api Car");
        car.transform.position = new Vector3(240, 50, 0);
        // On its side: the wheel's pose turns with the body.
        car.transform.rotation = new Quaternion(0, 0, 0.70710677f, 0.70710677f);
        Rigidbody carBody = car.AddComponent<Rigidbody>();
        carBody.mass = 100;
        carBody.isKinematic = true;
        m_Wheel = car.AddComponent<WheelCollider>();
        m_Wheel.radius = 0.4f;
        m_Wheel.suspensionDistance = 0.2f;
        m_Wheel.center = new Vector3(0, -0.5f, 0);
        JointSpring suspension = new JointSpring();
        suspension.spring = 3000;
        suspension.damper = 400;
        suspension.targetPosition = 0.5f;
        m_Wheel.suspensionSpring = suspension;
        m_Wheel.forceAppPointDistance = 0.1f;
        m_Wheel.mass = 15;
        m_Wheel.wheelDampingRate = 0.5f;
        WheelFrictionCurve forward = m_Wheel.forwardFriction;
        forward.stiffness = 2;
        m_Wheel.forwardFriction = forward;
        WheelFrictionCurve sideways = m_Wheel.sidewaysFriction;
        m_Wheel.motorTorque = 10;
        m_Wheel.brakeTorque = 3;
        m_Wheel.steerAngle = 400;
        Log("wheel " + F(m_Wheel.radius) + " " + F(m_Wheel.suspensionDistance) + " " + V(m_Wheel.center) + ", suspension " +
            F(m_Wheel.suspensionSpring.spring) + " " + F(m_Wheel.suspensionSpring.damper) + " " + F(m_Wheel.suspensionSpring.targetPosition) +
            ", force point " + F(m_Wheel.forceAppPointDistance) + ", mass " + F(m_Wheel.mass) + ", damping " + F(m_Wheel.wheelDampingRate) +
            ", forward " + F(m_Wheel.forwardFriction.extremumSlip) + " " + F(m_Wheel.forwardFriction.stiffness) + ", sideways " +
            F(sideways.extremumSlip) + " " + F(sideways.asymptoteValue) + ", torques " + F(m_Wheel.motorTorque) + " " + F(m_Wheel.brakeTorque) +
            ", steer " + F(m_Wheel.steerAngle) + ", sprung " + F(m_Wheel.sprungMass));
        m_Wheel.ConfigureVehicleSubsteps(0, 1, 1);
        GameObject loose = new GameObject("Api Loose Wheel");
        loose.transform.position = new Vector3(250, 50, 0);
        loose.AddComponent<WheelCollider>();

        GameObject floor = new GameObject("Api Floor");
        floor.transform.position = new Vector3(300, 0, 0);
        floor.AddComponent<BoxCollider>().size = new Vector3(20, 1, 20);
        GameObject wall = new GameObject("Api Wall");
        wall.transform.position = new Vector3(303, 2, 0);
        wall.AddComponent<BoxCollider>().size = new Vector3(1, 4, 20);
        GameObject walker = new GameObject("Api Walker");
        walker.transform.position = new Vector3(300, 2, 0);
        walker.AddComponent<WalkerHits>();
        GameObject runner = new GameObject("Api Runner");
        runner.transform.position = new Vector3(296, 2, 0);
        m_Runner = runner.AddComponent<CharacterController>();
        runner.AddComponent<RunnerHits>();
        m_Walker = walker.AddComponent<CharacterController>();
        m_Walker.height = 2;
        m_Walker.radius = 0.5f;
        m_Walker.center = new Vector3(0, 0.25f, 0);
        m_Walker.slopeLimit = 50;
        m_Walker.skinWidth = 0.05f;
        m_Walker.stepOffset = 0.3f;
        m_Walker.detectCollisions = false;
        m_Walker.detectCollisions = true;
        m_Walker.enableOverlapRecovery = false;
        m_Walker.stepOffset = 5;
        m_Walker.isTrigger = true;
        Log("controller " + F(m_Walker.height) + " " + F(m_Walker.radius) + " " + V(m_Walker.center) + ", slope " + F(m_Walker.slopeLimit) +
            ", skin " + F(m_Walker.skinWidth) + ", step " + F(m_Walker.stepOffset) + ", detect " + m_Walker.detectCollisions + ", recovery " +
            m_Walker.enableOverlapRecovery + ", trigger " + m_Walker.isTrigger + ", grounded " + m_Walker.isGrounded + ", flags " +
            m_Walker.collisionFlags);
    }

    void Moves()
    {
        CollisionFlags down = m_Walker.Move(new Vector3(0, -3, 0));
        Log("move down " + down + ", grounded " + m_Walker.isGrounded + ", flags " + m_Walker.collisionFlags + ", on the floor " +
            (Mathf.Abs(m_Walker.transform.position.y - 1.25f) < 0.1f));
        CollisionFlags side = m_Walker.Move(new Vector3(5, 0, 0));
        Log("move into the wall " + side + ", stopped short " + (m_Walker.transform.position.x < 302.5f) + ", moving " +
            (m_Walker.velocity.x > 0));
        m_Walker.Move(new Vector3(-1, 0, 0));
        Log("simple move grounded " + m_Walker.SimpleMove(new Vector3(-1, 0, 0)));
        WheelHit hit = new WheelHit();
        hit.force = 7;
        hit.collider = m_Walker;
        Log("wheel in the air " + m_Wheel.isGrounded + ", ground hit " + m_Wheel.GetGroundHit(out hit) + " keeps " + F(hit.force) + " " +
            (hit.collider == m_Walker) + ", rpm " + F(m_Wheel.rpm));
        Vector3 position = new Vector3(1, 2, 3);
        Quaternion rotation = new Quaternion(0, 0, 0, 1);
        m_Wheel.GetWorldPose(out position, out rotation);
        Log("wheel pose " + V(position) + " (" + F(rotation.x) + ", " + F(rotation.y) + ", " + F(rotation.z) + ", " + F(rotation.w) + ")");
        m_Runner.Move(new Vector3(0, -3, 0));
        Log("runner after its handler's moves and destruction grounded " + m_Runner.isGrounded + ", above the floor " +
            (m_Runner.transform.position.y > 1.5f));
        CharacterController gone = m_Walker;
        DestroyImmediate(gone);
        Log("destroyed controller: " + Raises(() => gone.Move(Vector3.zero)) + ", " + Raises(() => { float h = gone.height; }));
        WheelCollider wheel = m_Wheel;
        DestroyImmediate(wheel);
        Log("destroyed wheel: " + Raises(() => wheel.GetGroundHit(out hit)) + ", " + Raises(() => wheel.motorTorque = 1));
    }

    void Start()
    {
        Joints();
        Colliders();
    }

    void FixedUpdate()
    {
        ++m_Steps;
        if (m_Steps == 2)
            Moves();
        if (m_Steps == 3)
            Log("runner destroyed by its handler " + (m_Runner == null));
        if (m_Steps != 30)
            return;
        Vector3 bent = m_Bent.position;
        Log("a joint of broken frames leaves its body finite " + !(float.IsNaN(bent.x) || float.IsNaN(bent.y) || float.IsNaN(bent.z)) +
            ", hanging " + (Mathf.Abs(bent.y - 9) < 1));
        Log("quitting");
        Application.Quit();
    }
}

// The controller's own script: each hit it hears, with the collider and the move's length.
public class WalkerHits : DavaVurudirov
{
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        Debug.Log("Components: controller hit '" + hit.collider.name + "' by '" + hit.controller.name + "' object '" + hit.gameObject.name +
                  "', length " + hit.moveLength.ToString("F2", CultureInfo.InvariantCulture) + ", normal up " + (hit.normal.y > 0.9f) +
                  ", direction " + hit.moveDirection.x.ToString("F0", CultureInfo.InvariantCulture) + " " +
                  hit.moveDirection.y.ToString("F0", CultureInfo.InvariantCulture));
    }
}

// A handler that moves its controller again, which hits once more, and tries to destroy it at once,
// then later.
public class RunnerHits : DavaVurudirov
{
    int m_Depth;

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        ++m_Depth;
        Debug.Log("Components: runner hit depth " + m_Depth);
        if (m_Depth == 1)
        {
            hit.controller.Move(new Vector3(0, -1, 0));
            DestroyImmediate(hit.controller);
            Destroy(hit.controller);
        }
    }
}

public class DemoQuad : DavaVurudirov {}

public class DemoCrate : DavaVurudirov {}

public class DemoGround : DavaVurudirov {}

public class DemoCrateGate : DavaVurudirov {}
