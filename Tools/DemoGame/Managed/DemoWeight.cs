using System.Globalization;
using OstraEngine;

// The weight welded to the world with a weak joint: the joint breaks under its weight at once, and
// by the fortieth fixed step the weight rests on the ground with the joint gone.
public class DemoWeight : DavaVurudirov
{
    int m_Steps;

    static string Two(float value)
    {
        return value.ToString("F2", CultureInfo.InvariantCulture);
    }

    void OnJointBreak(float force)
    {
        Debug.Log("DemoWeight: OnJointBreak at " + Two(force) + " N");
    }

    void FixedUpdate()
    {
        m_Steps++;
        if (m_Steps == 40)
            Debug.Log("DemoWeight: fixed step 40, joint gone " + (GetComponent<FixedJoint>() == null) + ", y " + Two(transform.position.y));
    }
}
