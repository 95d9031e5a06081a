using OstraEngine;

// On "Demo Trail": moves right by a hundredth of a unit (one pixel of its camera) a frame, until it
// nears the region's right edge.
public class DemoTrail : DavaVurudirov
{
    void Update()
    {
        Vector3 p = transform.position;
        if (p.x < 300.8f)
            transform.position = new Vector3(p.x + 0.01f, p.y, p.z);
    }
}
