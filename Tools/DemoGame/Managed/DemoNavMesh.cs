using System.Globalization;
using OstraEngine;

// Asks the scene's baked navigation mesh two questions once: the nearest point below a point half a
// unit above the floor, and the corners of a path from the floor into the strip beside it.
public class DemoNavMesh : DavaVurudirov
{
    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }

    void Start()
    {
        NavMeshHit hit;
        bool found = NavMesh.SamplePosition(new Vector3(-7.0f, 0.5f, 2.0f), out hit, 1.0f, NavMesh.AllAreas);
        Debug.Log("DemoNavMesh: SamplePosition " + found + " at " + Format(hit.position) + ", distance " +
                  hit.distance.ToString("F2", CultureInfo.InvariantCulture));

        NavMeshPath path = new NavMeshPath();
        NavMesh.CalculatePath(new Vector3(-7.5f, 0.0f, 2.8f), new Vector3(-5.3f, 0.0f, 0.8f), NavMesh.AllAreas, path);
        string corners = "";
        foreach (Vector3 corner in path.corners)
            corners += (corners.Length == 0 ? "" : " ") + Format(corner);
        Debug.Log("DemoNavMesh: path status " + (int)path.status + ", corners " + corners);
    }
}
