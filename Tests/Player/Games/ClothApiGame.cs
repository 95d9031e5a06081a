using System;
using System.Globalization;
using OstraEngine;

// A cloth made by script over a 4 x 4 grid mesh on a skinned mesh renderer above the demo's crate:
// its settings' clamps, coefficients, collider arrays and destroyed objects, then the cloth hanging
// from its fixed edge after 90 frames. Each check logs one line; the script quits after them.
public class DemoMover : DavaVurudirov
{
    Cloth m_Cloth;
    int m_Frames;

    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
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
    static void Log(string text) { Debug.Log("ClothApi: " + text); }

    static Cloth MakeCloth(string name, Vector3 at, Material material)
    {
        GameObject go = new GameObject(name);
        go.transform.position = at;
        Vector3[] vertices = new Vector3[16];
        Vector3[] normals = new Vector3[16];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                vertices[j * 4 + i] = new Vector3(0.2f * i, 0, 0.2f * j);
                normals[j * 4 + i] = new Vector3(0, 1, 0);
            }
        int[] triangles = new int[54];
        int n = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
            {
                int a = j * 4 + i, b = a + 1, c = a + 4, d = c + 1;
                triangles[n++] = a; triangles[n++] = c; triangles[n++] = d;
                triangles[n++] = a; triangles[n++] = d; triangles[n++] = b;
            }
        Mesh mesh = new Mesh();
        mesh.vertices = vertices;
        mesh.normals = normals;
        mesh.triangles = triangles;
        SkinnedMeshRenderer renderer = go.AddComponent<SkinnedMeshRenderer>();
        renderer.sharedMesh = mesh;
        renderer.sharedMaterial = material;
        return go.AddComponent<Cloth>();
    }

    void Start()
    {
        GameObject crate = GameObject.Find("Demo Crate");
        Material material = crate.GetComponent<Renderer>().sharedMaterial;
        m_Cloth = MakeCloth("Api Cloth", new Vector3(1.6f, 2.0f, 3.0f), material);
        ClothSkinningCoefficient[] c = m_Cloth.coefficients;
        Log("coefficients " + c.Length + ", unbounded " + (c[5].maxDistance > 1e30f));
        for (int i = 0; i < 4; ++i)
            c[i].maxDistance = 0;
        m_Cloth.coefficients = c;
        m_Cloth.coefficients = new ClothSkinningCoefficient[c.Length - 1];
        Log("kept " + (m_Cloth.coefficients[0].maxDistance == 0) + " " + (m_Cloth.coefficients.Length == c.Length));
        m_Cloth.useVirtualParticles = 0.5f;
        Log("virtual particles " + F(m_Cloth.useVirtualParticles));
        m_Cloth.stretchingStiffness = 0;
        Log("stretching " + F(m_Cloth.stretchingStiffness));
        m_Cloth.stretchingStiffness = 1;
        m_Cloth.clothSolverFrequency = 0.5f;
        Log("frequency " + F(m_Cloth.clothSolverFrequency));
        m_Cloth.clothSolverFrequency = 120;
        m_Cloth.selfCollision = true;
        m_Cloth.damping = 0.2f;
        m_Cloth.externalAcceleration = new Vector3(0, 0, 0.5f);
        Log("self collision " + m_Cloth.selfCollision + ", damping " + F(m_Cloth.damping) + ", external " + F(m_Cloth.externalAcceleration.z));

        GameObject ball = new GameObject("Api Cloth Ball");
        ball.transform.position = new Vector3(-5, 0, 0);
        SphereCollider sphere = ball.AddComponent<SphereCollider>();
        m_Cloth.sphereColliders = new ClothSphereColliderPair[] { new ClothSphereColliderPair(sphere, sphere) };
        ClothSphereColliderPair[] pairs = m_Cloth.sphereColliders;
        Log("pairs " + pairs.Length + ", first " + (pairs[0].first == sphere) + ", second " + (pairs[0].second == sphere));
        m_Cloth.capsuleColliders = new CapsuleCollider[] { null };
        Log("capsules " + m_Cloth.capsuleColliders.Length + ", null " + (m_Cloth.capsuleColliders[0] == null));
        Log("null pairs: " + Raises(() => m_Cloth.sphereColliders = null));

        Cloth dead = MakeCloth("Api Dead Cloth", new Vector3(-5, 0, 0), material);
        DestroyImmediate(dead);
        Log("destroyed cloth pairs: " + Raises(() => dead.sphereColliders = null) + ", damping: " + Raises(() => dead.damping = 1) +
            ", self collision " + dead.selfCollision);
    }

    void Update()
    {
        if (++m_Frames != 90)
            return;
        Vector3[] v = m_Cloth.vertices;
        Log("after 90 frames " + v.Length + " vertices, edge held " + (Mathf.Abs(v[0].y) < 0.01f && Mathf.Abs(v[3].y) < 0.01f) +
            ", far edge hangs " + (v[12].y < -0.3f && v[15].y < -0.3f) + ", normals " + m_Cloth.normals.Length);
        Log("quitting");
        Application.Quit();
    }
}

public class DemoQuad : DavaVurudirov {}

public class DemoCrate : DavaVurudirov {}

public class DemoGround : DavaVurudirov {}

public class DemoCrateGate : DavaVurudirov {}
