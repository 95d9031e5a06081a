using OstraEngine;

// The demo game's own script: its fields are stored in "level0", and every frame it moves its
// game object's transform along its direction.
public class DemoMover : DavaVurudirov
{
    public float speed = 0.0f;
    public Vector3 direction;
    public string label = "unset";
    int m_Frames;

    // Two decimals by integer arithmetic: the player's runtime cannot load the class library's
    // native helper that floating-point formatting needs.
    static string F(float value)
    {
        int hundredths = (int)System.Math.Round(value * 100.0f);
        string sign = hundredths < 0 ? "-" : "";
        if (hundredths < 0)
            hundredths = -hundredths;
        int fraction = hundredths % 100;
        return sign + (hundredths / 100) + "." + (fraction < 10 ? "0" : "") + fraction;
    }

    void Start()
    {
        Debug.Log("DemoMover '" + label + "' starts: speed " + F(speed) + ", direction (" + F(direction.x) + ", " +
                  F(direction.y) + ", " + F(direction.z) + ")");
    }

    void Update()
    {
        // A fixed step per frame: the demo shows the script running, not its timing.
        Vector3 position = transform.localPosition;
        position.x += direction.x * speed * 0.01f;
        position.y += direction.y * speed * 0.01f;
        position.z += direction.z * speed * 0.01f;
        transform.localPosition = position;
        ++m_Frames;
        if (m_Frames == 1 || m_Frames % 60 == 0)
            Debug.Log("DemoMover '" + label + "' Update " + m_Frames + ": transform at (" + F(position.x) + ", " +
                      F(position.y) + ", " + F(position.z) + ")");
    }
}
