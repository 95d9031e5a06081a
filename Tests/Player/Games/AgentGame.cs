using System;
using System.Globalization;
using OstraEngine;

// Agents on the demo's baked floor (x -8..-6, z 0..4, and a strip x -6..-4, z 0..1.2): one walks
// to a destination and stops there, two walk head-on past each other, a frozen clock moves nobody,
// an agent off the mesh answers with the engine's messages, a storm of broken arguments changes
// nothing for good, and a scaled agent is simulated at its scaled radius. Each rule shows in a line of the log, counted in frames; the game quits by itself.
public class DemoMover : DavaVurudirov
{
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }

    static NavMeshAgent MakeAgent(string name, Vector3 at)
    {
        GameObject go = new GameObject(name);
        go.transform.position = at;
        NavMeshAgent agent = go.AddComponent<NavMeshAgent>();
        agent.radius = 0.25f;
        agent.height = 1.0f;
        agent.speed = 3.0f;
        agent.acceleration = 50.0f;
        return agent;
    }

    NavMeshAgent m_Walker, m_North, m_South, m_Lost, m_Wide, m_Small;
    int m_Frames;
    float m_Closest = 100.0f;
    bool m_Arrived;
    Vector3 m_Frozen;

    void Start()
    {
        // Every frame is a thirtieth of a second, however fast the machine plays them.
        Time.captureFramerate = 30;
        m_Walker = MakeAgent("Walker", new Vector3(-7.5f, 0.0f, 3.5f));
        m_Walker.stoppingDistance = 0.3f;
        Debug.Log("Agents: walker on NavMesh " + m_Walker.isOnNavMesh + ", destination set " +
                  m_Walker.SetDestination(new Vector3(-4.5f, 0.0f, 0.6f)));

        m_North = MakeAgent("North", new Vector3(-7.0f, 0.0f, 0.4f));
        m_South = MakeAgent("South", new Vector3(-7.0f, 0.0f, 3.6f));
        m_North.SetDestination(new Vector3(-7.0f, 0.0f, 3.6f));
        m_South.SetDestination(new Vector3(-7.0f, 0.0f, 0.4f));

        m_Lost = MakeAgent("Lost", new Vector3(30.0f, 0.0f, 30.0f));
        Debug.Log("Agents: lost on NavMesh " + m_Lost.isOnNavMesh + ", destination " + m_Lost.SetDestination(Vector3.zero) +
                  ", remaining " + m_Lost.remainingDistance + ", destination reads " + m_Lost.destination.x);
        m_Lost.ResetPath();

        m_Walker.SetAreaCost(32, 2.0f);
        m_Walker.SetAreaCost(31, 2.0f);
        Debug.Log("Agents: area 31 costs " + F(m_Walker.GetAreaCost(31)));

        // Broken arguments: the agent keeps its walk.
        float nan = float.NaN, inf = float.PositiveInfinity;
        m_North.SetDestination(new Vector3(nan, 0.0f, nan));
        m_North.Warp(new Vector3(inf, 0.0f, 0.0f));
        m_North.velocity = new Vector3(nan, nan, nan);
        m_North.Move(new Vector3(inf, 0.0f, inf));
        m_North.nextPosition = new Vector3(nan, 0.0f, 0.0f);
        m_North.areaMask = 0;
        m_North.areaMask = -1;
        m_North.obstacleAvoidanceType = (ObstacleAvoidanceType)9;
        m_North.avoidancePriority = 500;
        Debug.Log("Agents: after the storm on NavMesh " + m_North.isOnNavMesh + ", priority " + m_North.avoidancePriority +
                  ", avoidance " + (int)m_North.obstacleAvoidanceType);
        m_North.velocity = Vector3.zero;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames <= 150)
        {
            Vector3 a = m_North.nextPosition, b = m_South.nextPosition;
            a.y = 0; b.y = 0;
            m_Closest = Mathf.Min(m_Closest, Vector3.Distance(a, b));
        }
        if (!m_Arrived && !m_Walker.pathPending && m_Walker.remainingDistance <= m_Walker.stoppingDistance &&
            m_Walker.velocity == Vector3.zero && m_Frames > 2)
        {
            m_Arrived = true;
            Vector3 at = m_Walker.transform.position;
            float gap = Vector3.Distance(new Vector3(at.x, 0, at.z), new Vector3(-4.5f, 0.0f, 0.6f));
            Debug.Log("Agents: walker stopped within its stopping distance " + (gap <= 0.3f + 0.01f));
        }
        if (m_Frames == 150)
        {
            Debug.Log("Agents: head-on passed " + (m_North.transform.position.z > 3.0f && m_South.transform.position.z < 1.0f) +
                      ", overlapped less than 0.05 " + (m_Closest >= 0.5f - 0.05f));
            m_South.SetDestination(new Vector3(-7.0f, 0.0f, 3.6f));
            m_Frozen = m_South.transform.position;
            Time.timeScale = 0.0f;
        }
        if (m_Frames == 160)
        {
            Debug.Log("Agents: frozen clock moved nobody " + (m_South.transform.position == m_Frozen));
            Time.timeScale = 1.0f;
            // The floor to two agents standing half a unit apart: one of radius 0.5 scaled (2, 1, 3)
            // is simulated with radius 1.5, so the crowd pushes them about 1.5 + 0.25 apart.
            m_Walker.gameObject.SetActive(false);
            m_North.gameObject.SetActive(false);
            m_South.gameObject.SetActive(false);
            m_Wide = MakeAgent("Wide", new Vector3(-7.0f, 0.0f, 2.0f));
            m_Wide.transform.localScale = new Vector3(2.0f, 1.0f, 3.0f);
            m_Wide.radius = 0.5f;
            m_Small = MakeAgent("Small", new Vector3(-7.0f, 0.0f, 2.5f));
        }
        if (m_Frames == 200)
        {
            Vector3 a = m_Wide.nextPosition, b = m_Small.nextPosition;
            a.y = 0; b.y = 0;
            Debug.Log("Agents: the scaled agent keeps its simulated radius 1.5 " + (Vector3.Distance(a, b) >= 1.75f - 0.1f));
            Debug.Log("Agents: quitting");
            Application.Quit();
        }
    }
}
