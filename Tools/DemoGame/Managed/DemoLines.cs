using OstraEngine;

// On "Demo Line": three points across its camera's region, coloured red to blue.
public class DemoLines : DavaVurudirov
{
    void Start()
    {
        LineRenderer line = GetComponent<LineRenderer>();
        line.SetVertexCount(3);
        line.SetPositions(new Vector3[] {new Vector3(299f, 0.2f, 0f), new Vector3(300f, 0.2f, 0f), new Vector3(301f, 0.2f, 0f)});
        line.SetColors(new Color(1, 0, 0, 1), new Color(0, 0, 1, 1));
        Debug.Log("DemoLines: 3 points, red to blue");
    }
}
