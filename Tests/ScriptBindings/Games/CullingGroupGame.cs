using System;
using OstraEngine;

// Plays in the demo's level: DemoQuad's slot gives a culling group four spheres along the main
// camera's view (5, 15 and 25 ahead, 5 behind) with bounding distances 10 and 20 from the camera,
// logs every event the engine sends during the camera's culling, checks the refused rows, and
// quits once the first frame's events are in.
public class DemoMover : DavaVurudirov {}

public class DemoQuad : DavaVurudirov
{
    CullingGroup m_Group;
    int m_Events;

    static void Row(string label, object value) { Debug.Log("Group: " + label + ": " + (value == null ? "null" : value.ToString())); }

    void Start()
    {
        Camera camera = Camera.main;
        Row("camera", camera == null ? "none" : camera.name);
        if (camera == null)
        {
            Application.Quit();
            return;
        }
        Transform view = camera.transform;
        m_Group = new CullingGroup();
        m_Group.targetCamera = camera;
        Row("target", m_Group.targetCamera == camera);
        m_Group.SetBoundingSpheres(new BoundingSphere[] {
            new BoundingSphere(view.position + view.forward * 5.0f, 0.5f),
            new BoundingSphere(view.position + view.forward * 15.0f, 0.0f),
            new BoundingSphere(view.position + view.forward * 25.0f, 0.0f),
            new BoundingSphere(view.position - view.forward * 5.0f, 0.5f),
        });
        m_Group.SetBoundingDistances(new float[] { 10.0f, 20.0f });
        m_Group.SetDistanceReferencePoint(view.position);
        m_Group.onStateChanged = OnStateChanged;
        try
        {
            m_Group.IsVisible(4);
            Row("IsVisible(4)", "answered");
        }
        catch (IndexOutOfRangeException e)
        {
            Row("IsVisible(4)", e.GetType().Name + " " + e.Message);
        }
        try
        {
            m_Group.QueryIndices(true, new int[4], -1);
            Row("QueryIndices(-1)", "answered");
        }
        catch (IndexOutOfRangeException e)
        {
            Row("QueryIndices(-1)", e.GetType().Name + " " + e.Message);
        }
    }

    void OnStateChanged(CullingGroupEvent sphere)
    {
        ++m_Events;
        Row("event", "sphere " + sphere.index + " visible " + sphere.isVisible + " became visible " + sphere.hasBecomeVisible +
                         " band " + sphere.currentDistance + " from " + sphere.previousDistance);
    }

    void Update()
    {
        if (m_Group == null || m_Events == 0)
            return;
        // IsVisible answers what was last reported; the states QueryIndices scans are rewritten by
        // every camera's culling (the demo's other cameras clear the visibility bits).
        Row("reported visible", m_Group.IsVisible(0) + " " + m_Group.IsVisible(1) + " " + m_Group.IsVisible(2) + " " +
                                    m_Group.IsVisible(3));
        int[] inBand = new int[4];
        int count = m_Group.QueryIndices(1, inBand, 0);
        Row("band 1 spheres", count + " first " + inBand[0]);
        Row("distances", m_Group.GetDistance(0) + " " + m_Group.GetDistance(1) + " " + m_Group.GetDistance(2) + " " +
                             m_Group.GetDistance(3));
        Row("events", m_Events);
        m_Group.Dispose();
        m_Group = null;
        Application.Quit();
    }
}
