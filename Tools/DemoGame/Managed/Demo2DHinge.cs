using OstraEngine;

// On "Demo 2D Hinged", which hangs on a hinge too weak for its weight: logs the break the physics
// step reports, and then, once, that the joint component is gone.
public class Demo2DHinge : DavaVurudirov
{
    bool m_Broken;
    bool m_Reported;

    void OnJointBreak2D(Joint2D joint)
    {
        if (m_Broken)
            return;
        m_Broken = true;
        Debug.Log("Demo2DHinge: OnJointBreak2D (" + joint.GetType().Name + ")");
    }

    void Update()
    {
        if (!m_Broken || m_Reported || GetComponent<HingeJoint2D>() != null)
            return;
        m_Reported = true;
        Debug.Log("Demo2DHinge: joint destroyed");
    }
}
