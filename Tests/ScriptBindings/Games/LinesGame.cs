using System;
using OstraEngine;

// Plays in the demo's level: DemoMover's slot drives the stored "Demo Line" and "Demo Trail" (whose
// own demo scripts this game does not have): the line's refusals, then three points red to blue
// across its camera's region; the trail is moved right a pixel a frame. Two trails made by code
// destroy their objects once they die out: one that moved (and so held two points) goes, one that
// never moved stays. The game quits once the first is gone and the host's screenshot is taken.
public class DemoMover : DavaVurudirov
{
    LineRenderer m_Line;
    TrailRenderer m_Trail;
    GameObject m_Doomed;
    GameObject m_Kept;
    int m_Frame;
    bool m_Reported;

    static TrailRenderer MakeTrail(string name, out GameObject holder)
    {
        holder = new GameObject(name);
        TrailRenderer trail = holder.AddComponent<TrailRenderer>();
        trail.time = 0.2f;
        trail.autodestruct = true;
        return trail;
    }

    void Start()
    {
        m_Line = GameObject.Find("Demo Line").GetComponent<LineRenderer>();
        Debug.Log("Lines: stored line in world space " + m_Line.useWorldSpace);
        try
        {
            m_Line.SetPositions(null);
            Debug.Log("Lines: SetPositions(null) was accepted");
        }
        catch (ArgumentException e)
        {
            Debug.Log("Lines: SetPositions(null) refused: " + e.Message);
        }
        m_Line.SetVertexCount(-5);
        m_Line.SetVertexCount(3);
        m_Line.SetPosition(3, new Vector3(0, 0, 0));
        m_Line.SetPositions(new Vector3[] {new Vector3(299f, 0.2f, 0f), new Vector3(300f, 0.2f, 0f), new Vector3(301f, 0.2f, 0f)});
        m_Line.SetColors(new Color(1, 0, 0, 1), new Color(0, 0, 1, 1));
        m_Line.SetWidth(0.2f, 0.2f);
        m_Line.useWorldSpace = true;

        m_Trail = GameObject.Find("Demo Trail").GetComponent<TrailRenderer>();
        Debug.Log("Lines: stored trail time " + m_Trail.time + ", widths " + m_Trail.startWidth + " " + m_Trail.endWidth +
                  ", autodestruct " + m_Trail.autodestruct);
        m_Trail.startWidth = 0.2f;
        m_Trail.endWidth = 0.2f;

        MakeTrail("Doomed Trail", out m_Doomed);
        MakeTrail("Kept Trail", out m_Kept).Clear();
    }

    void Update()
    {
        ++m_Frame;
        m_Trail.transform.position = m_Trail.transform.position + new Vector3(0.01f, 0, 0);
        if (m_Frame <= 5)
            m_Doomed.transform.position = m_Doomed.transform.position + new Vector3(1, 0, 0);
        if (!m_Reported && m_Doomed == null)
        {
            m_Reported = true;
            Debug.Log("Lines: the trail that moved went with its object after frame 5; the one that never moved is " +
                      (m_Kept == null ? "gone" : "kept"));
        }
        if (m_Reported && m_Frame > 50)
        {
            Debug.Log("Lines: quitting");
            Application.Quit();
        }
    }
}
