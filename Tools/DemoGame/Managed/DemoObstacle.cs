using OstraEngine;

// Samples the mesh at the foot of its carving box: there before the first cut, gone once the cut
// reached the mesh (its centre, 0.3 above the floor, is out of reach either way).
public class DemoObstacle : DavaVurudirov
{
    readonly Vector3 m_Foot = new Vector3(-7.4f, 0.0f, 0.6f);
    bool m_Carved;

    static bool OnMesh(Vector3 at)
    {
        NavMeshHit hit;
        return NavMesh.SamplePosition(at, out hit, 0.1f, NavMesh.AllAreas);
    }

    void Start()
    {
        Debug.Log("DemoObstacle: SamplePosition at its foot " + OnMesh(m_Foot));
    }

    void Update()
    {
        if (m_Carved || OnMesh(m_Foot))
            return;
        m_Carved = true;
        Debug.Log("DemoObstacle: carved, SamplePosition at its foot " + OnMesh(m_Foot));
    }
}
