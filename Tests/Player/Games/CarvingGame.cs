using OstraEngine;

// A carving box on the demo's floor: at its foot the mesh is there before the first frame's carve and
// gone after it; moved off the floor's corner, the floor is whole again. A second box that carves only
// when still is avoided while it moves and cuts once at rest. Frames are a thirtieth of a second each;
// the game quits by itself.
public class DemoMover : DavaVurudirov
{
    readonly Vector3 m_Foot = new Vector3(-7.4f, 0.0f, 0.6f);
    readonly Vector3 m_StillFoot = new Vector3(-7.0f, 0.0f, 3.5f);
    NavMeshObstacle m_Box, m_Still;
    int m_Frames;
    bool m_CutWhileMoving;

    bool OnMesh(Vector3 at)
    {
        NavMeshHit hit;
        return NavMesh.SamplePosition(at, out hit, 0.1f, NavMesh.AllAreas);
    }

    static string V(Vector3 v)
    {
        return "(" + v.x.ToString("F2") + ", " + v.y.ToString("F2") + ", " + v.z.ToString("F2") + ")";
    }

    static NavMeshObstacle MakeBox(string name, Vector3 at, bool onlyStationary)
    {
        GameObject go = new GameObject(name);
        go.transform.position = at;
        NavMeshObstacle box = go.AddComponent<NavMeshObstacle>();
        box.shape = NavMeshObstacleShape.Box;
        box.size = new Vector3(0.6f, 0.6f, 0.6f);
        box.center = Vector3.zero;
        box.carveOnlyStationary = onlyStationary;
        box.carving = true;
        return box;
    }

    void Start()
    {
        Time.captureFramerate = 30;
        // The demo's own carving box stands where this game's first box goes: it leaves the floor to it.
        GameObject demoObstacle = GameObject.Find("Demo Obstacle");
        if (demoObstacle != null)
            demoObstacle.SetActive(false);
        Debug.Log("Carving: foot on the mesh before " + OnMesh(m_Foot));
        m_Box = MakeBox("Carving Box", new Vector3(-7.4f, 0.3f, 0.6f), false);
        m_Still = MakeBox("Still Box", new Vector3(-7.0f, 0.3f, 2.0f), true);
        // An obstacle added beside a collider (far off the floor) takes the collider's box as its own.
        GameObject fitted = new GameObject("Fitted Box");
        fitted.transform.position = new Vector3(-40.0f, 5.0f, 0.0f);
        BoxCollider collider = fitted.AddComponent<BoxCollider>();
        collider.size = new Vector3(2.0f, 1.0f, 4.0f);
        collider.center = new Vector3(0.0f, 0.5f, 0.0f);
        NavMeshObstacle fit = fitted.AddComponent<NavMeshObstacle>();
        fit.shape = NavMeshObstacleShape.Box;
        Debug.Log("Carving: fitted to the collider, size " + V(fit.size) + " centre " + V(fit.center));
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 3)
        {
            Debug.Log("Carving: carved, foot on the mesh " + OnMesh(m_Foot));
            m_Box.transform.position = new Vector3(-20.0f, 0.3f, 0.6f);
        }
        if (m_Frames == 5)
            Debug.Log("Carving: moved away, foot on the mesh " + OnMesh(m_Foot));
        // The second box walks 1.5 m in ten frames (past its move threshold each frame), then stands still.
        if (m_Frames >= 5 && m_Frames < 15)
        {
            m_Still.transform.position = m_Still.transform.position + new Vector3(0.0f, 0.0f, 0.15f);
            if (m_Frames > 7 && !OnMesh(m_Still.transform.position - new Vector3(0.0f, 0.3f, 0.0f)))
                m_CutWhileMoving = true;
        }
        if (m_Frames == 40)
        {
            Debug.Log("Carving: moving cut " + m_CutWhileMoving + ", at rest foot on the mesh " + OnMesh(m_StillFoot));
            Application.Quit();
        }
    }
}
