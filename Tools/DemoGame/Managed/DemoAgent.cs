using System.Globalization;
using OstraEngine;

// Walks the demo's agent from the floor into the strip beside it, logging where it is every tenth
// frame and once when it has arrived.
public class DemoAgent : DavaVurudirov
{
    NavMeshAgent m_Agent;
    bool m_Arrived;

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }

    void Start()
    {
        m_Agent = GetComponent<NavMeshAgent>();
        Debug.Log("DemoAgent: on NavMesh " + m_Agent.isOnNavMesh);
        m_Agent.SetDestination(new Vector3(-5.3f, 0.0f, 0.8f));
    }

    void Update()
    {
        if (Time.frameCount % 10 == 0)
            Debug.Log("DemoAgent: frame " + Time.frameCount + " at " + Format(transform.position));
        if (!m_Arrived && !m_Agent.pathPending && m_Agent.remainingDistance < 0.05f)
        {
            m_Arrived = true;
            Debug.Log("DemoAgent: arrived at " + Format(transform.position) + " at frame " + Time.frameCount);
        }
    }
}
