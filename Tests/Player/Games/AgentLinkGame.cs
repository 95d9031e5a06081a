using System.Globalization;
using OstraEngine;

// Agents and a cheap off-mesh link from the demo's floor to the far end of its strip: the first agent
// crosses it, the second waits at its start while the first is on it and crosses after; an agent that
// does not traverse links by itself stays on the link until the script completes it. Frames are a
// thirtieth of a second each; the game quits by itself.
public class DemoMover : DavaVurudirov
{
    static NavMeshAgent MakeAgent(string name, Vector3 at)
    {
        GameObject go = new GameObject(name);
        go.transform.position = at;
        NavMeshAgent agent = go.AddComponent<NavMeshAgent>();
        agent.radius = 0.2f;
        agent.height = 1.0f;
        agent.speed = 2.0f;
        agent.acceleration = 50.0f;
        return agent;
    }

    readonly Vector3 m_Goal = new Vector3(-4.5f, 0.0f, 0.6f);
    readonly Vector3 m_FirstGoal = new Vector3(-4.3f, 0.0f, 0.9f);
    readonly Vector3 m_SecondGoal = new Vector3(-4.8f, 0.0f, 0.3f);
    int m_WaitFrames;
    NavMeshAgent m_First, m_Second, m_Manual;
    int m_Frames, m_ManualHeld;
    bool m_SecondSent, m_SawWait, m_BothOnLink, m_ManualSent;
    Vector3 m_ManualAt;

    void Start()
    {
        Time.captureFramerate = 30;
        GameObject start = new GameObject("Link Start");
        start.transform.position = new Vector3(-7.5f, 0.0f, 3.5f);
        GameObject end = new GameObject("Link End");
        end.transform.position = m_Goal;
        OffMeshLink link = new GameObject("Link").AddComponent<OffMeshLink>();
        link.startTransform = start.transform;
        link.endTransform = end.transform;
        link.costOverride = 0.1f;
        link.UpdatePositions();

        m_First = MakeAgent("First", new Vector3(-7.5f, 0.0f, 3.1f));
        m_Second = MakeAgent("Second", new Vector3(-7.1f, 0.0f, 3.5f));
        m_First.SetDestination(m_FirstGoal);
    }

    void Update()
    {
        ++m_Frames;
        if (!m_SecondSent && m_First.isOnOffMeshLink)
        {
            m_SecondSent = true;
            m_Second.SetDestination(m_SecondGoal);
        }
        if (m_First.isOnOffMeshLink && m_Second.isOnOffMeshLink)
            m_BothOnLink = true;
        if (m_SecondSent && m_First.isOnOffMeshLink && !m_Second.isOnOffMeshLink && m_Frames > 1)
        {
            // With its path found it steers at speed 0 for frames on end: it waits (pushes from the
            // agent on the link may still shift it).
            m_WaitFrames = m_Second.desiredVelocity.magnitude == 0.0f && m_Second.hasPath ? m_WaitFrames + 1 : 0;
            if (m_WaitFrames >= 3)
                m_SawWait = true;
        }
        if (!m_ManualSent && m_SecondSent && !m_First.isOnOffMeshLink && !m_Second.isOnOffMeshLink &&
            Vector3.Distance(m_Second.transform.position, m_SecondGoal) < 0.3f)
        {
            m_ManualSent = true;
            Debug.Log("AgentLinks: first crossed " + (Vector3.Distance(m_First.transform.position, m_FirstGoal) < 0.3f) +
                      ", second waited " + m_SawWait + ", never both on it " + !m_BothOnLink);
            m_Manual = MakeAgent("Manual", new Vector3(-7.5f, 0.0f, 3.1f));
            m_Manual.autoTraverseOffMeshLink = false;
            m_Manual.SetDestination(m_Goal);
        }
        if (m_Manual != null && m_Manual.isOnOffMeshLink)
        {
            if (m_ManualHeld == 0)
                m_ManualAt = m_Manual.transform.position;
            if (++m_ManualHeld == 30)
            {
                Debug.Log("AgentLinks: held on the link " + (m_Manual.transform.position == m_ManualAt));
                m_Manual.CompleteOffMeshLink();
                Debug.Log("AgentLinks: completed at the end " + !m_Manual.isOnOffMeshLink + " " +
                          (Vector3.Distance(m_Manual.nextPosition, m_Goal) < 0.3f));
                Application.Quit();
            }
        }
        if (m_Frames == 1500)
        {
            Debug.Log("AgentLinks: ran out of frames");
            Application.Quit();
        }
    }
}
