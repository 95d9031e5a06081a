using System.Globalization;
using OstraEngine;

// The demo's ball: let go in Start, it falls onto the ground; at fixed step 40, resting, a ray from
// above finds it and a one-slot overlap fills its slot.
public class DemoPhysicsApi : DavaVurudirov
{
    int m_Steps;

    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }

    void Start()
    {
        GetComponent<Rigidbody>().isKinematic = false;
        Vector3 g = Physics.gravity;
        PhysicMaterial material = GetComponent<SphereCollider>().material;
        Debug.Log("DemoPhysicsApi: gravity (" + F(g.x) + ", " + F(g.y) + ", " + F(g.z) + "), material '" + material.name + "'");
        // Out of range: the manager says so and changes nothing.
        Physics.IgnoreLayerCollision(5, 32, true);
    }

    void FixedUpdate()
    {
        if (++m_Steps != 40)
            return;
        Vector3 p = transform.position;
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(p.x, 3, p.z), new Vector3(0, -1, 0), out hit, 10))
            Debug.Log("DemoPhysicsApi: ray down hits '" + hit.collider.name + "' at " + F(hit.distance));
        Collider[] slot = new Collider[1];
        int n = Physics.OverlapSphereNonAlloc(p, 0.3f, slot);
        Debug.Log("DemoPhysicsApi: NonAlloc " + n + " of capacity " + slot.Length);
    }
}
