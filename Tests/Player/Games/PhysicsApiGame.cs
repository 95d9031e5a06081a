using System;
using System.Globalization;
using System.Reflection;
using OstraEngine;

// The 3D physics script calls on the demo's falling crate and on objects of its own: world settings,
// layer ignoring, materials, body and collider properties, destroyed objects and the contacts'
// colliders. Each check logs one line; the root's script quits after 60 fixed steps.
public class DemoMover : DavaVurudirov
{
    int m_Steps;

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
    static void Log(string text) { Debug.Log("PhysicsApi: " + text); }

    void Start()
    {
        Log("gravity " + V(Physics.gravity));
        Physics.gravity = new Vector3(0, -9.5f, 0);
        Log("gravity set " + V(Physics.gravity));
        Physics.gravity = new Vector3(0, -9.81f, 0);
        Physics.maxAngularVelocity = 5;
        Physics.minPenetrationForPenalty = 2;
        Physics.penetrationPenaltyForce = 3;
        Physics.sleepVelocity = 4;
        Log("stateless settings " + F(Physics.maxAngularVelocity) + " " + F(Physics.minPenetrationForPenalty) + " " +
            F(Physics.penetrationPenaltyForce) + " " + F(Physics.sleepVelocity) + " " + F(Physics.sleepAngularVelocity));
        float offset = Physics.defaultContactOffset;
        Physics.defaultContactOffset = 0;
        Log("contact offset kept " + (Physics.defaultContactOffset == offset) + ", positive " + (offset > 0));
        Physics.defaultContactOffset = 0.02f;
        Physics.bounceThreshold = 1.5f;
        Physics.sleepThreshold = 0.25f;
        Log("offset " + F(Physics.defaultContactOffset) + ", bounce " + F(Physics.bounceThreshold) + ", sleep " + F(Physics.sleepThreshold));
        Physics.defaultSolverIterations = 12;
        Physics.defaultSolverVelocityIterations = 3;
        Log("solver " + Physics.defaultSolverIterations + " " + Physics.defaultSolverVelocityIterations);
        Physics.defaultSolverIterations = 6;
        Physics.defaultSolverVelocityIterations = 1;
        bool hits = Physics.queriesHitTriggers;
        Physics.queriesHitTriggers = !hits;
        Log("queries hit triggers toggled " + (Physics.queriesHitTriggers == !hits));
        Physics.queriesHitTriggers = hits;
        Physics.IgnoreLayerCollision(8, 9);
        Log("layers 8 9 " + Physics.GetIgnoreLayerCollision(8, 9) + ", 9 8 " + Physics.GetIgnoreLayerCollision(9, 8) + ", 8 10 " +
            Physics.GetIgnoreLayerCollision(8, 10));
        Physics.IgnoreLayerCollision(8, 9, false);
        Log("layers 8 9 again " + Physics.GetIgnoreLayerCollision(8, 9));
        Physics.IgnoreLayerCollision(5, 32, true);

        GameObject crate = GameObject.Find("Demo Crate");
        BoxCollider box = crate.GetComponent<BoxCollider>();
        Rigidbody body = crate.GetComponent<Rigidbody>();
        Log("box size " + V(box.size) + ", center " + V(box.center) + ", trigger " + box.isTrigger + ", enabled " + box.enabled +
            ", body " + (box.attachedRigidbody == body) + ", shared material " + (box.sharedMaterial == null));
        PhysicMaterial own = box.material;
        Log("material '" + own.name + "', again the same " + ReferenceEquals(own, box.material) + ", shared " + ReferenceEquals(own, box.sharedMaterial));
        PhysicMaterial bouncy = new PhysicMaterial("Bouncy");
        bouncy.bounciness = 0.5f;
        bouncy.dynamicFriction = 0.25f;
        bouncy.staticFriction = 0.75f;
        bouncy.frictionCombine = PhysicMaterialCombine.Maximum;
        bouncy.bounceCombine = PhysicMaterialCombine.Minimum;
        bouncy.staticFriction2 = 7;
        Log("new material '" + bouncy.name + "' " + F(bouncy.bounciness) + " " + F(bouncy.dynamicFriction) + " " + F(bouncy.staticFriction) + " " +
            bouncy.frictionCombine + " " + bouncy.bounceCombine + " " + F(bouncy.staticFriction2) + " " + F(bouncy.dynamicFriction2));
        box.sharedMaterial = bouncy;
        PhysicMaterial copy = box.material;
        Log("copy '" + copy.name + "' " + F(copy.bounciness) + " " + copy.frictionCombine + ", a copy " + !ReferenceEquals(copy, bouncy) + " of '" + bouncy.name +
            "', now shared " + ReferenceEquals(copy, box.sharedMaterial));
        box.sharedMaterial = null;
        Log("no material " + (box.sharedMaterial == null));

        body.mass = 2;
        body.drag = 0.5f;
        body.angularDrag = 0.25f;
        body.constraints = RigidbodyConstraints.FreezeRotation;
        Log("body mass " + F(body.mass) + ", drag " + F(body.drag) + ", angular " + F(body.angularDrag) + ", freeze " + body.freezeRotation +
            ", gravity " + body.useGravity + ", kinematic " + body.isKinematic + ", detect " + body.detectCollisions);
        body.freezeRotation = false;
        body.interpolation = RigidbodyInterpolation.Interpolate;
        body.collisionDetectionMode = CollisionDetectionMode.Continuous;
        body.solverIterations = 300;
        Log("constraints " + body.constraints + ", interpolation " + body.interpolation + ", detection " + body.collisionDetectionMode +
            ", iterations " + body.solverIterations + ", cone " + body.useConeFriction);
        body.collisionDetectionMode = CollisionDetectionMode.Discrete;
        body.interpolation = RigidbodyInterpolation.None;
        body.mass = 1;
        body.inertiaTensor = new Vector3(0, 1, 1);

        ConstantForce push = crate.AddComponent<ConstantForce>();
        push.force = new Vector3(1, 2, 3);
        push.relativeTorque = new Vector3(0, 0.5f, 0);
        Log("constant force " + V(push.force) + " " + V(push.relativeTorque) + " " + V(push.torque));
        Destroy(push);

        GameObject probe = new GameObject("Api Probe");
        probe.transform.position = new Vector3(10, 0, 0);
        SphereCollider sphere = probe.AddComponent<SphereCollider>();
        sphere.radius = 2;
        sphere.center = new Vector3(0, 1, 0);
        Bounds bounds = sphere.bounds;
        Log("sphere " + F(sphere.radius) + " " + V(sphere.center) + ", bounds " + V(bounds.center) + " " + V(bounds.extents) + ", closest " +
            V(sphere.ClosestPointOnBounds(new Vector3(20, 1, 0))) + ", body " + (sphere.attachedRigidbody == null));
        CapsuleCollider capsule = probe.AddComponent<CapsuleCollider>();
        capsule.height = 3;
        capsule.radius = 0.25f;
        capsule.direction = 2;
        capsule.center = new Vector3(0, 0, 1);
        Log("capsule " + F(capsule.height) + " " + F(capsule.radius) + " " + capsule.direction + " " + V(capsule.center));
        Rigidbody probeBody = probe.AddComponent<Rigidbody>();
        probeBody.useGravity = false;
        probeBody.velocity = new Vector3(0, 0, 2);
        probeBody.angularVelocity = new Vector3(0, 1, 0);
        Log("probe body " + V(probeBody.velocity) + " " + V(probeBody.angularVelocity) + ", sphere body " + (sphere.attachedRigidbody == probeBody));

        DestroyImmediate(sphere);
        Log("ignore with a destroyed collider: " + Raises(() => Physics.IgnoreCollision(box, sphere)));
        Log("destroyed collider radius: " + Raises(() => { float r = sphere.radius; }));
        Log("null collider: " + Raises(() => Physics.IgnoreCollision(null, box)));
        DestroyImmediate(probeBody);
        Log("destroyed body mass: " + Raises(() => probeBody.mass = 3));
        Log("destroyed body force: " + Raises(() => probeBody.AddForce(Vector3.one)));
        Log("destroyed material: " + Raises(() => { DestroyImmediate(bouncy); float b = bouncy.bounciness; }));
    }

    BoxCollider[] m_Row;
    Rigidbody m_Sweeper;

    // A row of five boxes along z at x 100 (their near faces at z 4.5 to 8.5) and a free body beside it.
    void MakeQueryRow()
    {
        m_Row = new BoxCollider[5];
        for (int i = 0; i < 5; ++i)
        {
            GameObject go = new GameObject("Row " + i);
            go.transform.position = new Vector3(100, 0, 5 + i);
            m_Row[i] = go.AddComponent<BoxCollider>();
        }
        GameObject sweeper = new GameObject("Sweeper");
        sweeper.transform.position = new Vector3(100, 0, 0);
        sweeper.AddComponent<SphereCollider>().radius = 0.25f;
        m_Sweeper = sweeper.AddComponent<Rigidbody>();
        m_Sweeper.isKinematic = true;
    }

    static string Hit(RaycastHit hit) { return (hit.collider != null ? "'" + hit.collider.name + "'" : "null") + " at " + F(hit.distance); }

    void Queries()
    {
        Vector3 origin = new Vector3(100, 0, 0);
        RaycastHit hit;
        Log("no direction " + Physics.Raycast(origin, Vector3.zero, out hit, 10) + ", collider " + (hit.collider == null) + ", all " +
            Physics.RaycastAll(origin, Vector3.zero, 10).Length + ", test " + Physics.Raycast(origin, Vector3.zero, 10) + ", non-alloc " +
            Physics.RaycastNonAlloc(origin, Vector3.zero, new RaycastHit[2], 10));
        Log("long direction " + Physics.Raycast(origin, new Vector3(0, 0, 2), out hit, 10) + " " + Hit(hit) + ", normal " + V(hit.normal) +
            ", point " + V(hit.point) + ", short of it " + Physics.Raycast(origin, new Vector3(0, 0, 2), 4));
        RaycastHit[] all = Physics.RaycastAll(origin, new Vector3(0, 0, 1), 20);
        RaycastHit[] two = new RaycastHit[2];
        int stored = Physics.RaycastNonAlloc(origin, new Vector3(0, 0, 1), two, 20);
        Log("all " + all.Length + ", into two " + stored + " " + (two[0].collider != null && two[1].collider != null) + ", null array " +
            Physics.RaycastNonAlloc(origin, new Vector3(0, 0, 1), null, 20));
        Log("masked out " + Physics.Raycast(origin, new Vector3(0, 0, 1), 20, 1 << 3));
        Vector3 nan = new Vector3(float.NaN, 0, 0);
        Log("not a number " + Physics.Raycast(nan, new Vector3(0, 0, 1), 20) + " " + Physics.Raycast(origin, new Vector3(float.NaN, 0, 1), 20) + " " +
            Physics.RaycastAll(origin, nan, 20).Length + " " + Physics.OverlapSphere(nan, 1).Length + " " + Physics.CheckSphere(new Vector3(100, 0, 5), float.NaN) +
            " " + Physics.SphereCast(origin, float.NaN, new Vector3(0, 0, 1), out hit, 20) + " " +
            Physics.OverlapBoxNonAlloc(new Vector3(100, 0, 5), new Vector3(float.NaN, 1, 1), new Collider[4], Quaternion.identity));
        Log("sphere cast " + Physics.SphereCast(origin, 0.5f, new Vector3(0, 0, 3), out hit, 10) + " " + Hit(hit) + ", capsule non-alloc " +
            Physics.CapsuleCastNonAlloc(origin + new Vector3(-0.25f, 0, 0), origin + new Vector3(0.25f, 0, 0), 0.25f, new Vector3(0, 0, 2), new RaycastHit[1], 10) +
            ", box cast " + Physics.BoxCast(origin, new Vector3(0.5f, 0.5f, 0.5f), new Vector3(0, 0, 1), out hit, Quaternion.identity, 10) + " " + Hit(hit) +
            ", box all " + Physics.BoxCastAll(origin, new Vector3(0.25f, 0.25f, 0.25f), new Vector3(0, 0, 1), Quaternion.identity, 20).Length);
        Collider[] near = Physics.OverlapSphere(new Vector3(100, 0, 5.5f), 0.75f);
        Collider[] one = new Collider[1];
        Log("overlap " + near.Length + ", into one " + Physics.OverlapSphereNonAlloc(new Vector3(100, 0, 5.5f), 0.75f, one) + " " + (one[0] != null) + ", null array " +
            Physics.OverlapSphereNonAlloc(new Vector3(100, 0, 5.5f), 0.75f, null) + ", box " + Physics.OverlapBox(new Vector3(100, 0, 7), new Vector3(0.2f, 0.2f, 0.2f)).Length +
            ", capsule " + Physics.OverlapCapsule(new Vector3(100, 0, 5), new Vector3(100, 0, 9), 0.1f).Length);
        Log("checks " + Physics.CheckSphere(new Vector3(100, 0, 5), 0.2f) + " " + Physics.CheckSphere(new Vector3(100, 5, 5), 0.2f) + " " +
            Physics.CheckBox(new Vector3(100, 0, 6), new Vector3(0.1f, 0.1f, 0.1f)) + " " + Physics.CheckCapsule(new Vector3(100, 3, 0), new Vector3(100, 4, 0), 0.1f));
        Ray ray = new Ray(origin, new Vector3(0, 0, 1));
        BoxCollider first = m_Row[2];
        Log("collider ray " + first.Raycast(ray, out hit, 20) + " caller " + ReferenceEquals(hit.collider, first) + " at " + F(hit.distance) + ", short " +
            first.Raycast(ray, out hit, 5) + " " + (hit.collider == null));
        Log("sweep " + m_Sweeper.SweepTest(new Vector3(0, 0, 1), out hit, 10) + " " + Hit(hit) + ", all " + m_Sweeper.SweepTestAll(new Vector3(0, 0, 1), 20).Length +
            ", backwards " + m_Sweeper.SweepTest(new Vector3(0, 0, -1), out hit, 10));
        m_Row[4].isTrigger = true;
        Log("triggers " + Physics.RaycastAll(origin, new Vector3(0, 0, 1), 20, Physics.DefaultRaycastLayers, QueryTriggerInteraction.Ignore).Length + " " +
            Physics.RaycastAll(origin, new Vector3(0, 0, 1), 20, Physics.DefaultRaycastLayers, QueryTriggerInteraction.Collide).Length);
        Rigidbody gone = m_Sweeper;
        DestroyImmediate(gone);
        Log("destroyed sweep " + gone.SweepTest(Vector3.zero, out hit) + ", " + Raises(() => gone.SweepTest(new Vector3(1, 0, 0), out hit)) + ", all " +
            gone.SweepTestAll(Vector3.zero).Length);
        MethodInfo lookup = typeof(ContactPoint).GetMethod("ColliderFromInstanceId", BindingFlags.NonPublic | BindingFlags.Static);
        Mesh mesh = new Mesh();
        Log("collider by id " + ReferenceEquals(lookup.Invoke(null, new object[] {first.GetInstanceID()}), first) + ", mesh " +
            (lookup.Invoke(null, new object[] {mesh.GetInstanceID()}) == null) + ", game object " +
            (lookup.Invoke(null, new object[] {first.gameObject.GetInstanceID()}) == null) + ", zero " + (lookup.Invoke(null, new object[] {0}) == null));
        DestroyImmediate(mesh);
        Log("texture coordinate " + first.Raycast(ray, out hit, 20) + " " + hit.textureCoord.x.ToString("F1", CultureInfo.InvariantCulture));
    }

    void FixedUpdate()
    {
        ++m_Steps;
        if (m_Steps == 1)
            MakeQueryRow();
        if (m_Steps == 3)
            Queries();
        if (m_Steps != 60)
            return;
        Rigidbody body = GameObject.Find("Demo Crate").GetComponent<Rigidbody>();
        Log("after 60 steps crate y " + F(body.position.y) + ", asleep " + body.IsSleeping() + ", world centre y " + F(body.worldCenterOfMass.y));
        Log("quitting");
        Application.Quit();
    }
}

public class DemoQuad : DavaVurudirov {}

public class DemoCrate : DavaVurudirov
{
    bool m_Seen;

    void OnCollisionEnter(Collision collision)
    {
        if (m_Seen)
            return;
        m_Seen = true;
        ContactPoint contact = collision.contacts[0];
        Debug.Log("PhysicsApi: contact this collider " + (contact.thisCollider == GetComponent<BoxCollider>()) + ", other '" +
                  (contact.otherCollider != null ? contact.otherCollider.name : "null") + "', collider '" + collision.collider.name + "'");
    }
}

public class DemoGround : DavaVurudirov {}

public class DemoCrateGate : DavaVurudirov {}
