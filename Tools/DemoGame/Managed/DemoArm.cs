using OstraEngine;

// Keeps "Right Arm" at a fixed place in the right third of the full-screen camera's view (its
// parent, the root, flies away) and bends the skinned cylinder hanging from it: the hand, which
// carries the cylinder's lower ring, swings out to the side and turns with the swing.
public class DemoArm : DavaVurudirov
{
    public static readonly Vector3 kArmPlace = new Vector3(3.0f, 1.5f, 0.0f);
    const float kBendDegrees = 35.0f;
    Transform m_Hand;

    void Start()
    {
        m_Hand = transform.Find("Right Hand");
        if (m_Hand == null)
            Debug.Log("DemoArm: no 'Right Hand' under '" + gameObject.name + "'");
    }

    void LateUpdate()
    {
        transform.position = kArmPlace;
        transform.rotation = Quaternion.identity;
        if (m_Hand == null)
            return;
        double radians = kBendDegrees * Mathf.Deg2Rad;
        m_Hand.localPosition = new Vector3((float)System.Math.Sin(radians), -(float)System.Math.Cos(radians), 0.0f);
        m_Hand.localRotation = Quaternion.Euler(0.0f, 0.0f, kBendDegrees);
    }
}
