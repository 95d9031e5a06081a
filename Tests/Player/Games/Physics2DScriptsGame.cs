using System;
using System.Reflection;
using OstraEngine;

// Plays in the demo's level and works the 2D physics script calls, away from the demo's own bodies
// (its objects sit on layers 12 and 13 and the queries ask for those). Every check logs one line
// "P2D: <what> <answer>"; bad arguments must give their answer or exception, never a crash. Checks on
// destroyed components run a few frames after the destroy; then the game quits.
public class DemoMover : DavaVurudirov
{
    const int kLayer = 12;
    const int kRowLayer = 13;
    const int kMask = 1 << kLayer;
    int m_Frame;
    Rigidbody2D m_Body;
    PolygonCollider2D m_Polygon;
    PolygonCollider2D m_GonePolygon;
    BoxCollider2D m_GoneBox;
    Rigidbody2D m_GoneBody;
    SpringJoint2D m_Spring;
    FixedJoint2D m_GoneFixed;

    static void Log(string what, object answer)
    {
        Debug.Log("P2D: " + what + " " + answer);
    }

    static string F(float v)
    {
        return (v + 0f).ToString("F2");
    }

    static string V(Vector2 v)
    {
        return "(" + F(v.x) + ", " + F(v.y) + ")";
    }

    static string Raises(Action action)
    {
        try
        {
            action();
            return "no exception";
        }
        catch (Exception e)
        {
            return e.GetType().Name + " '" + e.Message + "'";
        }
    }

    static GameObject Thing(string name, float x, float y, int layer)
    {
        GameObject go = new GameObject(name);
        go.layer = layer;
        go.transform.position = new Vector3(x, y, 0f);
        return go;
    }

    static CircleCollider2D Dot(string name, float x, float y, int layer)
    {
        CircleCollider2D circle = Thing(name, x, y, layer).AddComponent<CircleCollider2D>();
        circle.radius = 0.05f;
        return circle;
    }

    void Start()
    {
        // The area (2, 3)-(-2, 1) is the box at (0, 2) of size (4, 2): two dots inside near its
        // corners, two just outside.
        Dot("Area In A", 1.9f, 2.9f, kLayer);
        Dot("Area In B", -1.9f, 1.1f, kLayer);
        Dot("Area Out A", 2.2f, 2f, kLayer);
        Dot("Area Out B", 0f, 3.2f, kLayer);
        Collider2D[] area = Physics2D.OverlapAreaAll(new Vector2(2f, 3f), new Vector2(-2f, 1f), kMask);
        string[] names = new string[area.Length];
        for (int i = 0; i < area.Length; ++i)
            names[i] = "'" + area[i].gameObject.name + "'";
        Array.Sort(names);
        Log("OverlapAreaAll", area.Length + " " + string.Join(" ", names));
        Collider2D one = Physics2D.OverlapArea(new Vector2(2f, 3f), new Vector2(-2f, 1f), kMask);
        Log("OverlapArea one inside", one != null && one.gameObject.name.StartsWith("Area In"));

        // Three boxes over one point, one slot.
        for (int i = 0; i < 3; ++i)
            Thing("Stack " + i, 10f, 0f, kLayer).AddComponent<BoxCollider2D>();
        Collider2D[] slot = new Collider2D[1];
        Log("OverlapPointNonAlloc 1 slot", Physics2D.OverlapPointNonAlloc(new Vector2(10f, 0f), slot, kMask) + " " + (slot[0] != null));
        Collider2D[] slots = new Collider2D[5];
        Log("OverlapPointNonAlloc 5 slots", Physics2D.OverlapPointNonAlloc(new Vector2(10f, 0f), slots, kMask) + " " + (slots[3] == null));
        Log("OverlapPointAll", Physics2D.OverlapPointAll(new Vector2(10f, 0f), kMask).Length);
        Log("OverlapCircleNonAlloc null array", Physics2D.OverlapCircleNonAlloc(new Vector2(10f, 0f), 1f, null, kMask));

        // Rays: a hit, a miss into a record that already holds a hit, a miss of the All form.
        RaycastHit2D hit = Physics2D.Raycast(new Vector2(10f, 5f), new Vector2(0f, -1f), 100f, kMask);
        Log("Raycast down onto the stack", "'" + hit.collider.gameObject.name.Substring(0, 5) + "' at " + F(hit.distance) + " normal " + V(hit.normal));
        object[] args = {new Vector2(10f, 5f), new Vector2(0f, 1f), 100f, kMask, float.NegativeInfinity, float.PositiveInfinity, hit};
        typeof(Physics2D).GetMethod("INTERNAL_CALL_Internal_Raycast", BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, args);
        RaycastHit2D kept = (RaycastHit2D)args[6];
        Log("Internal_Raycast miss keeps the record", (kept.collider == hit.collider) + " " + F(kept.distance));
        Log("Raycast miss", Physics2D.Raycast(new Vector2(10f, 5f), new Vector2(0f, 1f), 100f, kMask).collider == null);
        Log("RaycastAll miss", Physics2D.RaycastAll(new Vector2(10f, 5f), new Vector2(0f, 1f), 100f, kMask).Length);
        Log("RaycastAll through the stack", Physics2D.RaycastAll(new Vector2(10f, 5f), new Vector2(0f, -1f), 100f, kMask).Length);
        RaycastHit2D[] two = new RaycastHit2D[2];
        Log("RaycastNonAlloc 2 slots", Physics2D.RaycastNonAlloc(new Vector2(10f, 5f), new Vector2(0f, -1f), two, 100f, kMask) + " " + (two[1].collider != null));
        Log("LinecastAll", Physics2D.LinecastAll(new Vector2(10f, 5f), new Vector2(10f, -5f), kMask).Length);
        Log("CircleCast", Physics2D.CircleCast(new Vector2(10f, 5f), 0.2f, new Vector2(0f, -1f), 100f, kMask).collider != null);
        Log("BoxCastAll", Physics2D.BoxCastAll(new Vector2(10f, 5f), new Vector2(0.2f, 0.2f), 0f, new Vector2(0f, -1f), 100f, kMask).Length);
        Ray ray = new Ray(new Vector3(10f, 0f, -10f), new Vector3(0f, 0f, 1f));
        Log("GetRayIntersectionAll", Physics2D.GetRayIntersectionAll(ray, 100f, kMask).Length);
        // A circle among the boxes: a box array given as a collider array only takes the boxes.
        CircleCollider2D dot = Dot("Stack Dot", 10f, 0f, kLayer);
        Collider2D[] boxes = new BoxCollider2D[5];
        int fitting = Physics2D.OverlapPointNonAlloc(new Vector2(10f, 0f), boxes, kMask);
        bool allBoxes = true;
        for (int i = 0; i < fitting; ++i)
            allBoxes = allBoxes && boxes[i] is BoxCollider2D;
        Log("OverlapPointNonAlloc into a box array", fitting + " " + allBoxes);
        DestroyImmediate(dot.gameObject);

        // Bad arguments: non-finite vectors, null arrays, negative capacities, out-of-range layers.
        Vector2 nan = new Vector2(float.NaN, 0f);
        Vector2 inf = new Vector2(float.PositiveInfinity, 0f);
        Log("bad Raycast NaN origin", Physics2D.Raycast(nan, new Vector2(0f, 1f)).collider == null);
        Log("bad RaycastAll infinite direction", Physics2D.RaycastAll(new Vector2(10f, 5f), inf).Length);
        Log("bad RaycastNonAlloc null", Physics2D.RaycastNonAlloc(new Vector2(10f, 5f), new Vector2(0f, -1f), null));
        Log("bad RaycastNonAlloc empty", Physics2D.RaycastNonAlloc(new Vector2(10f, 5f), new Vector2(0f, -1f), new RaycastHit2D[0]));
        Log("bad OverlapPoint NaN", Physics2D.OverlapPoint(nan) == null);
        Log("bad OverlapCircleAll NaN radius", Physics2D.OverlapCircleAll(new Vector2(10f, 0f), float.NaN).Length);
        Log("bad OverlapBoxAll infinite size", Physics2D.OverlapBoxAll(new Vector2(10f, 0f), inf, 0f).Length);
        Log("bad BoxCastNonAlloc NaN angle", Physics2D.BoxCastNonAlloc(new Vector2(10f, 5f), Vector2.one, float.NaN, new Vector2(0f, -1f), new RaycastHit2D[4]));
        Log("bad GetRayIntersection NaN", Physics2D.GetRayIntersection(new Ray(new Vector3(float.NaN, 0f, 0f), Vector3.forward)).collider == null);
        Log("bad LinecastNonAlloc null", Physics2D.LinecastNonAlloc(Vector2.zero, Vector2.one, null));
        Log("bad GetLayerCollisionMask 40", Physics2D.GetLayerCollisionMask(40));
        Log("bad GetIgnoreLayerCollision -3", Physics2D.GetIgnoreLayerCollision(-3, 2));
        Physics2D.SetLayerCollisionMask(32, 0);
        Log("bad IgnoreCollision null", Raises(() => Physics2D.IgnoreCollision(null, null)));
        Log("bad IsTouchingLayers null", Physics2D.IsTouchingLayers(null));

        // Settings: clamped setters, a non-finite gravity refused.
        Vector2 gravity = Physics2D.gravity;
        Physics2D.gravity = new Vector2(float.NaN, 1f);
        Log("gravity after NaN", V(Physics2D.gravity) + " " + (Physics2D.gravity.y == gravity.y));
        Physics2D.contactArrowScale = 7f;
        Physics2D.velocityIterations = -4;
        Log("contactArrowScale 7 and velocityIterations -4", F(Physics2D.contactArrowScale) + " " + Physics2D.velocityIterations);
        Physics2D.velocityIterations = 8;
        Log("colliderContactColor", Physics2D.colliderContactColor);
        Physics2D.colliderAwakeColor = new Color(0.25f, 0.5f, 0.75f, 1f);
        Log("colliderAwakeColor set", Physics2D.colliderAwakeColor);

        // Bodies.
        GameObject bodyObject = Thing("Body", 20f, 0f, kLayer);
        m_Body = bodyObject.AddComponent<Rigidbody2D>();
        m_Body.gravityScale = 0f;
        bodyObject.AddComponent<BoxCollider2D>();
        m_Body.fixedAngle = true;
        string mirror = m_Body.freezeRotation + " " + m_Body.constraints;
        m_Body.freezeRotation = false;
        Log("fixedAngle and freezeRotation", mirror + ", then " + m_Body.fixedAngle);
        m_Body.constraints = (RigidbodyConstraints2D)255;
        Log("constraints 255", m_Body.constraints);
        m_Body.constraints = RigidbodyConstraints2D.None;
        m_Body.Sleep();
        string asleep = m_Body.IsAwake() + " " + m_Body.IsSleeping();
        m_Body.WakeUp();
        Log("IsAwake asleep, then woken", asleep + ", " + m_Body.IsAwake());
        m_Body.velocity = new Vector2(1f, 2f);
        m_Body.velocity = new Vector2(float.NaN, 5f);
        Log("velocity after NaN", V(m_Body.velocity));
        m_Body.AddForce(new Vector2(float.PositiveInfinity, 0f));
        m_Body.AddForceAtPosition(new Vector2(1f, 0f), new Vector2(float.NaN, 0f));
        m_Body.AddTorque(float.NaN);
        Log("velocity after bad forces", V(m_Body.velocity));
        m_Body.interpolation = (RigidbodyInterpolation2D)7;
        m_Body.sleepMode = (RigidbodySleepMode2D)(-2);
        m_Body.collisionDetectionMode = (CollisionDetectionMode2D)9;
        Vector2 before = m_Body.position;
        m_Body.position = new Vector2(float.NaN, 3f);
        m_Body.rotation = float.NaN;
        m_Body.MovePosition(new Vector2(float.NaN, 0f));
        m_Body.mass = float.NaN;
        m_Body.drag = float.NaN;
        Log("position and rotation after NaN", V(m_Body.position - before) + " " + F(m_Body.rotation) + " drag " + F(m_Body.drag));
        Log("out-of-range enums", m_Body.interpolation + " " + m_Body.sleepMode + " " + m_Body.collisionDetectionMode);
        m_Body.rotation = 90f;
        Log("GetPoint and GetRelativePoint", V(m_Body.GetPoint(new Vector2(20f, 1f))) + " " + V(m_Body.GetRelativePoint(new Vector2(1f, 0f))));
        Log("GetRelativeVector", V(m_Body.GetRelativeVector(new Vector2(1f, 0f))));
        m_Body.angularVelocity = 0f;
        m_Body.velocity = new Vector2(0f, 0f);
        m_Body.centerOfMass = new Vector2(0.25f, 0f);
        Log("centerOfMass", V(m_Body.centerOfMass) + " world " + V(m_Body.worldCenterOfMass));
        Log("body OverlapPoint", m_Body.OverlapPoint(new Vector2(20.2f, 0.2f)) + " " + m_Body.OverlapPoint(new Vector2(22f, 0f)));
        RaycastHit2D[] cast = new RaycastHit2D[4];
        Thing("Body Wall", 23f, 0f, kLayer).AddComponent<BoxCollider2D>();
        int casts = m_Body.Cast(new Vector2(1f, 0f), cast, 10f);
        Log("body Cast", casts + " '" + (casts > 0 ? cast[0].collider.gameObject.name : "") + "'");
        Log("body Cast null", m_Body.Cast(new Vector2(1f, 0f), null, 10f));
        Log("body IsTouching null", m_Body.IsTouching(null));
        Log("attachedRigidbody", bodyObject.GetComponent<BoxCollider2D>().attachedRigidbody == m_Body);

        // Colliders.
        BoxCollider2D wall = GameObject.Find("Body Wall").GetComponent<BoxCollider2D>();
        RaycastHit2D[] own = new RaycastHit2D[4];
        int rays = wall.Raycast(new Vector2(-1f, 0f), own, 10f, kMask);
        Log("collider Raycast", rays + " '" + (rays > 0 ? own[0].collider.gameObject.name : "") + "'");
        Log("collider bounds", wall.bounds.center + " " + wall.bounds.extents);
        Log("collider errorState", wall.errorState);
        PhysicsMaterial2D material = new PhysicsMaterial2D("Bouncy");
        material.bounciness = 0.5f;
        material.friction = -3f;
        wall.sharedMaterial = material;
        Log("material", "'" + material.name + "' " + F(material.bounciness) + " " + F(material.friction) + " " + (wall.sharedMaterial == material));
        wall.sharedMaterial = null;
        Log("material cleared", wall.sharedMaterial == null);
        CircleCollider2D circle = Thing("Circle", 30f, 0f, kLayer).AddComponent<CircleCollider2D>();
        circle.radius = -2f;
        Log("circle radius -2", F(circle.radius));
        circle.radius = float.NaN;
        circle.offset = new Vector2(float.NaN, 1f);
        wall.size = new Vector2(float.PositiveInfinity, 1f);
        material.friction = float.NaN;
        Log("NaN radius, offset, size, friction", F(circle.radius) + " " + V(circle.offset) + " " + V(wall.size) + " " + F(material.friction));

        EdgeCollider2D edge = Thing("Edge", 40f, 0f, kLayer).AddComponent<EdgeCollider2D>();
        edge.points = new Vector2[] {new Vector2(0f, 0f), new Vector2(1f, 0f)};
        Log("edge of 2 points", edge.pointCount + " " + edge.edgeCount);
        edge.points = null;
        Log("edge after null points", edge.pointCount);
        edge.points = new Vector2[] {new Vector2(5f, 5f)};
        Log("edge after 1 point", edge.pointCount + " " + V(edge.points[1]));
        edge.points = new Vector2[] {new Vector2(0f, 0f), new Vector2(float.NaN, 1f), new Vector2(2f, 0f)};
        Log("edge with NaN point", edge.pointCount + " " + V(edge.points[1]));

        m_Polygon = Thing("Polygon", 50f, 0f, kLayer).AddComponent<PolygonCollider2D>();
        m_Polygon.pathCount = 2;
        m_Polygon.SetPath(1, new Vector2[] {new Vector2(2f, 0f), new Vector2(3f, 0f), new Vector2(3f, 1f)});
        Log("GetPath(5)", Raises(() => m_Polygon.GetPath(5)));
        Log("GetPath(-1)", Raises(() => m_Polygon.GetPath(-1)));
        Log("GetPath(1)", m_Polygon.GetPath(1).Length + " total " + m_Polygon.GetTotalPointCount());
        Log("SetPath(7)", Raises(() => m_Polygon.SetPath(7, new Vector2[0])) + " " + m_Polygon.pathCount);
        Log("SetPath(1, null)", Raises(() => m_Polygon.SetPath(1, null)) + " " + m_Polygon.GetPath(1).Length);
        Log("pathCount -1", Raises(() => m_Polygon.pathCount = -1) + " " + m_Polygon.pathCount);
        m_Polygon.CreatePrimitive(2);
        m_Polygon.CreatePrimitive(5, new Vector2(0f, 1f));
        m_Polygon.CreatePrimitive(5, new Vector2(float.NaN, 1f));
        m_Polygon.CreatePrimitive(int.MaxValue);
        Log("pathCount int.MaxValue", Raises(() => m_Polygon.pathCount = int.MaxValue) + " " + m_Polygon.pathCount);
        Log("after refused primitives", m_Polygon.pathCount + " " + m_Polygon.GetTotalPointCount());
        m_Polygon.CreatePrimitive(6, new Vector2(1f, 1f), new Vector2(0f, 0f));
        Log("hexagon", m_Polygon.pathCount + " " + m_Polygon.points.Length + " shapes " + (m_Polygon.shapeCount > 0));
        m_Polygon.points = null;
        Log("polygon null points", m_Polygon.pathCount + " " + m_Polygon.points.Length);
        m_Polygon.pathCount = 0;
        Log("polygon without paths", m_Polygon.points.Length);

        ConstantForce2D push = bodyObject.AddComponent<ConstantForce2D>();
        push.force = new Vector2(1f, 2f);
        push.relativeForce = new Vector2(3f, 4f);
        push.torque = 5f;
        Log("constant force", V(push.force) + " " + V(push.relativeForce) + " " + F(push.torque));
        push.enabled = false;

        // 1000 colliders in a row, each hit's collider alive through collections.
        for (int i = 0; i < 1000; ++i)
            Thing("Row " + i, 100f + i * 0.2f, 50f, kRowLayer).AddComponent<BoxCollider2D>().size = new Vector2(0.1f, 0.1f);
        RaycastHit2D[] row = new RaycastHit2D[1000];
        bool allLive = true, inOrder = true;
        int rowHits = 0;
        for (int pass = 0; pass < 4; ++pass)
        {
            rowHits = Physics2D.RaycastNonAlloc(new Vector2(99f, 50f), new Vector2(1f, 0f), row, 300f, 1 << kRowLayer);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            for (int i = 0; i < rowHits; ++i)
            {
                allLive = allLive && row[i].collider != null && row[i].collider.gameObject.name.StartsWith("Row ");
                inOrder = inOrder && row[i].collider != null && row[i].collider.gameObject.name == "Row " + i;
            }
        }
        Log("RaycastNonAlloc across the row", rowHits + " live " + allLive + " in order " + inOrder);

        // Joints and effectors: records round trip, engine readbacks, each effector's own flags.
        GameObject hingeObject = Thing("Hinge", 70f, 0f, kLayer);
        hingeObject.AddComponent<Rigidbody2D>().gravityScale = 0f;
        GameObject turned = Thing("Turned", 72f, 0f, kLayer);
        turned.transform.rotation = Quaternion.Euler(0f, 0f, 30f);
        Rigidbody2D turnedBody = turned.AddComponent<Rigidbody2D>();
        turnedBody.gravityScale = 0f;
        HingeJoint2D hinge = hingeObject.AddComponent<HingeJoint2D>();
        hinge.connectedBody = turnedBody;
        JointMotor2D motor = new JointMotor2D();
        motor.motorSpeed = 30f;
        motor.maxMotorTorque = 50f;
        hinge.motor = motor;
        JointAngleLimits2D angles = new JointAngleLimits2D();
        angles.min = -10f;
        angles.max = 20f;
        hinge.limits = angles;
        hinge.useLimits = true;
        Log("hinge", (hinge.connectedBody == turnedBody) + " motor " + F(hinge.motor.motorSpeed) + " " + F(hinge.motor.maxMotorTorque) +
            " limits " + F(hinge.limits.min) + " " + F(hinge.limits.max) + " " + hinge.useLimits + " referenceAngle " + F(hinge.referenceAngle) +
            " reaction finite " + !float.IsNaN(hinge.GetReactionForce(1f / 60f).x + hinge.GetReactionTorque(1f / 60f) + hinge.GetMotorTorque(1f / 60f)));
        hinge.breakForce = 12f;
        hinge.enableCollision = true;
        Log("hinge breakForce and enableCollision", F(hinge.breakForce) + " " + hinge.enableCollision);
        hinge.anchor = new Vector2(0.5f, 0f);
        hinge.autoConfigureConnectedAnchor = false;

        SliderJoint2D slider = Thing("Slider", 74f, 0f, kLayer).AddComponent<SliderJoint2D>();
        JointTranslationLimits2D travel = new JointTranslationLimits2D();
        travel.min = 1f;
        travel.max = 3f;
        slider.limits = travel;
        slider.autoConfigureAngle = false;
        slider.angle = 45f;
        Log("slider", F(slider.limits.min) + " " + F(slider.limits.max) + " angle " + F(slider.angle));
        WheelJoint2D wheel = Thing("Wheel", 76f, 0f, kLayer).AddComponent<WheelJoint2D>();
        JointSuspension2D suspension = new JointSuspension2D();
        suspension.dampingRatio = 0.25f;
        suspension.frequency = 4f;
        suspension.angle = 60f;
        wheel.suspension = suspension;
        Log("wheel suspension", F(wheel.suspension.dampingRatio) + " " + F(wheel.suspension.frequency) + " " + F(wheel.suspension.angle));
        TargetJoint2D target = Thing("Target", 78f, 0f, kLayer).AddComponent<TargetJoint2D>();
        target.autoConfigureTarget = false;
        target.target = new Vector2(1f, 2f);
        target.maxForce = 7f;
        target.anchor = new Vector2(0.5f, 0.25f);
        Log("target", V(target.target) + " " + F(target.maxForce));
        hinge.connectedAnchor = new Vector2(1f, 2f);
        hinge.connectedAnchor = new Vector2(float.NaN, 0f);
        hinge.anchor = new Vector2(0f, float.PositiveInfinity);
        target.anchor = new Vector2(float.NaN, 0f);
        Log("joint anchors after NaN", V(hinge.anchor) + " " + hinge.autoConfigureConnectedAnchor + " " + V(hinge.connectedAnchor) + " " + V(target.anchor));
        RelativeJoint2D relative = Thing("Relative", 80f, 0f, kLayer).AddComponent<RelativeJoint2D>();
        relative.linearOffset = new Vector2(1f, 1f);
        relative.linearOffset = new Vector2(float.NaN, 0f);
        Log("relative linearOffset after NaN", V(relative.linearOffset));
        DistanceJoint2D distance = Thing("Distance", 82f, 0f, kLayer).AddComponent<DistanceJoint2D>();
        distance.maxDistanceOnly = true;
        distance.distance = 2.5f;
        FrictionJoint2D friction = Thing("Friction", 84f, 0f, kLayer).AddComponent<FrictionJoint2D>();
        friction.maxTorque = 3f;
        Log("distance and friction", distance.maxDistanceOnly + " " + F(distance.distance) + " " + F(friction.maxTorque));

        m_Spring = Thing("Spring", 86f, 0f, kLayer).AddComponent<SpringJoint2D>();
        m_Spring.frequency = 3f;
        m_Spring.connectedBody = Thing("Spring Anchor", 87f, 0f, kLayer).AddComponent<Rigidbody2D>();
        Log("spring", F(m_Spring.frequency) + " connected " + (m_Spring.connectedBody != null));
        Destroy(m_Spring.connectedBody);
        m_GoneFixed = Thing("Gone Fixed", 88f, 0f, kLayer).AddComponent<FixedJoint2D>();
        Destroy(m_GoneFixed);

        GameObject areaObject = Thing("Area Effector", 90f, 0f, kLayer);
        areaObject.AddComponent<BoxCollider2D>().usedByEffector = true;
        AreaEffector2D areaEffector = areaObject.AddComponent<AreaEffector2D>();
        areaEffector.forceTarget = EffectorSelection2D.Collider;
        areaEffector.forceMagnitude = 4f;
        areaEffector.useColliderMask = true;
        areaEffector.colliderMask = kMask;
        GameObject platformObject = Thing("Platform Effector", 92f, 0f, kLayer);
        platformObject.AddComponent<BoxCollider2D>().usedByEffector = true;
        PlatformEffector2D platform = platformObject.AddComponent<PlatformEffector2D>();
        platform.surfaceArc = 90f;
        Log("effectors designedForTrigger", areaEffector.designedForTrigger + " " + platform.designedForTrigger + " nonTrigger " + areaEffector.designedForNonTrigger + " " + platform.designedForNonTrigger);
        Log("area effector", areaEffector.forceTarget + " " + F(areaEffector.forceMagnitude) + " mask " + areaEffector.useColliderMask + " " + areaEffector.colliderMask + " " + areaEffector.requiresCollider);
        Log("platform surfaceArc", F(platform.surfaceArc));
        PointEffector2D point = Thing("Point Effector", 94f, 0f, kLayer).AddComponent<PointEffector2D>();
        point.forceMode = EffectorForceMode2D.InverseSquared;
        point.forceSource = EffectorSelection2D.Collider;
        BuoyancyEffector2D buoyancy = Thing("Buoyancy Effector", 96f, 0f, kLayer).AddComponent<BuoyancyEffector2D>();
        buoyancy.density = 2f;
        SurfaceEffector2D surface = Thing("Surface Effector", 98f, 0f, kLayer).AddComponent<SurfaceEffector2D>();
        surface.speed = 5f;
        surface.useBounce = true;
        Log("point, buoyancy, surface", point.forceMode + " " + point.forceSource + " " + F(buoyancy.density) + " " + F(surface.speed) + " " + surface.useBounce);

        point.forceMode = (EffectorForceMode2D)9;
        point.forceSource = (EffectorSelection2D)(-3);
        areaEffector.forceTarget = (EffectorSelection2D)257;
        Log("out-of-range effector enums", point.forceMode + " " + point.forceSource + " " + areaEffector.forceTarget);
        m_Spring.distance = float.NaN;
        friction.maxTorque = float.NaN;
        buoyancy.density = float.NaN;
        slider.angle = float.PositiveInfinity;
        Log("NaN joint and effector values", F(m_Spring.distance) + " " + F(friction.maxTorque) + " " + F(buoyancy.density) + " " + slider.angle);
        AreaEffector2D noEffector = null;
        Log("null effector drag", Raises(() => noEffector.drag = 1f).Split(' ')[0]);

        // Components destroyed now are checked a few frames on.
        m_GonePolygon = Thing("Gone Polygon", 60f, 0f, kLayer).AddComponent<PolygonCollider2D>();
        m_GoneBox = Thing("Gone Box", 61f, 0f, kLayer).AddComponent<BoxCollider2D>();
        m_GoneBody = Thing("Gone Body", 62f, 0f, kLayer).AddComponent<Rigidbody2D>();
        Destroy(m_GonePolygon);
        Destroy(m_GoneBox);
        Destroy(m_GoneBody);
    }

    void Update()
    {
        if (++m_Frame != 4)
            return;
        Log("gone SetPath(-1)", Raises(() => m_GonePolygon.SetPath(-1, new Vector2[0])));
        Log("gone SetPath(0)", Raises(() => m_GonePolygon.SetPath(0, new Vector2[0])));
        Log("gone pathCount -1", Raises(() => m_GonePolygon.pathCount = -1));
        Log("gone CreatePrimitive(2)", Raises(() => m_GonePolygon.CreatePrimitive(2)));
        Log("gone CreatePrimitive scale 0", Raises(() => m_GonePolygon.CreatePrimitive(4, new Vector2(0f, 1f))));
        Log("gone CreatePrimitive(4)", Raises(() => m_GonePolygon.CreatePrimitive(4)));
        BoxCollider2D live = GameObject.Find("Body Wall").GetComponent<BoxCollider2D>();
        Log("gone IsTouching", Raises(() => Log("gone IsTouching answer", Physics2D.IsTouching(live, m_GoneBox))));
        Log("gone collider IsTouching", live.IsTouching(m_GoneBox));
        Log("gone body velocity", Raises(() => { Vector2 v = m_GoneBody.velocity; }));
        Log("gone body Cast", Raises(() => m_GoneBody.Cast(new Vector2(0f, 1f), new RaycastHit2D[1])));
        Log("gone box size", Raises(() => m_GoneBox.size = Vector2.one));
        Log("gone box Raycast", Raises(() => m_GoneBox.Raycast(new Vector2(0f, 1f), new RaycastHit2D[1])));
        Log("gone connectedBody", m_Spring.connectedBody == null);
        m_Spring.connectedBody = m_GoneBody;
        Log("connectedBody set to a gone body", m_Spring.connectedBody == null);
        Log("gone joint dampingRatio", Raises(() => { float d = m_GoneFixed.dampingRatio; }));
        Log("gone joint GetReactionForce", Raises(() => m_GoneFixed.GetReactionForce(1f)));
        Rigidbody2D none = null;
        Log("null body IsAwake", Raises(() => none.IsAwake()).Split(' ')[0]);
        Debug.Log("P2D: quitting");
        Application.Quit();
    }
}
