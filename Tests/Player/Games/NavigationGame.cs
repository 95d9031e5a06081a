using System;
using System.Globalization;
using OstraEngine;

// Plays in the demo's level over its baked navigation mesh (a floor x -8..-6, z 0..4 and a strip
// x -6..-4, z 0..1.2): arguments scripts get wrong, a path kept when a call fails, the mesh as
// triangles, and an off-mesh link the script makes, changes and destroys. Each rule shows in a line
// of the log, and the game quits by itself.
public class DemoMover : DavaVurudirov
{
    static string F(float v) { return v.ToString("F2", CultureInfo.InvariantCulture); }
    static string V(Vector3 v) { return "(" + F(v.x) + ", " + F(v.y) + ", " + F(v.z) + ")"; }

    static string Try(Action action)
    {
        try
        {
            action();
            return "no exception";
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
    }

    int m_Frames;

    void Start()
    {
        Debug.Log("Navigation: area cost 40 " + F(NavMesh.GetAreaCost(40)) + ", Jump " + NavMesh.GetAreaFromName("Jump") +
                  " costs " + F(NavMesh.GetAreaCost(2)) + ", walkable " + NavMesh.GetAreaFromName("walkable"));
        NavMesh.SetAreaCost(32, 5.0f);

        NavMeshPath path = new NavMeshPath();
        bool found = NavMesh.CalculatePath(new Vector3(-7.5f, 0.0f, 2.8f), new Vector3(-5.3f, 0.0f, 0.8f), NavMesh.AllAreas, path);
        float nan = float.NaN;
        bool again = NavMesh.CalculatePath(new Vector3(nan, 0.0f, 2.8f), new Vector3(-5.3f, 0.0f, 0.8f), NavMesh.AllAreas, path);
        bool masked = NavMesh.CalculatePath(new Vector3(-7.5f, 0.0f, 2.8f), new Vector3(-5.3f, 0.0f, 0.8f), 0, path);
        Debug.Log("Navigation: path " + found + ", NaN " + again + ", no areas " + masked + ", status " + (int)path.status +
                  ", corners " + path.corners.Length + ", into one " + path.GetCornersNonAlloc(new Vector3[1]) +
                  ", into four " + path.GetCornersNonAlloc(new Vector3[4]));

        NavMeshHit hit;
        bool sampled = NavMesh.SamplePosition(new Vector3(nan, 0.0f, 0.0f), out hit, 1.0f, NavMesh.AllAreas);
        bool blocked = NavMesh.Raycast(new Vector3(-7.0f, 0.0f, 2.0f), new Vector3(-7.0f, 0.0f, 9.0f), out hit, NavMesh.AllAreas);
        Debug.Log("Navigation: NaN sample " + sampled + ", ray blocked " + blocked + " at " + V(hit.position) + " normal " + V(hit.normal));
        bool edge = NavMesh.FindClosestEdge(new Vector3(-7.0f, 0.0f, 2.0f), out hit, NavMesh.AllAreas);
        Debug.Log("Navigation: edge " + edge + " at distance " + F(hit.distance));
        Debug.Log("Navigation: a null path " + Try(() => NavMesh.CalculatePath(Vector3.zero, Vector3.one, NavMesh.AllAreas, null)));

        NavMeshTriangulation triangles = NavMesh.CalculateTriangulation();
        Debug.Log("Navigation: triangulation " + triangles.vertices.Length + " vertices, " + triangles.indices.Length +
                  " indices, " + triangles.areas.Length + " areas");

        NavMesh.avoidancePredictionTime = -1.0f;
        NavMesh.pathfindingIterationsPerFrame = 250;
        Debug.Log("Navigation: prediction " + F(NavMesh.avoidancePredictionTime) + ", iterations " + NavMesh.pathfindingIterationsPerFrame);

        // A link from the floor to the strip's far end, which a path then crosses.
        GameObject start = new GameObject("Link Start");
        start.transform.position = new Vector3(-7.5f, 0.0f, 3.5f);
        GameObject end = new GameObject("Link End");
        end.transform.position = new Vector3(-4.5f, 0.0f, 0.5f);
        GameObject holder = new GameObject("Link");
        OffMeshLink link = holder.AddComponent<OffMeshLink>();
        link.startTransform = start.transform;
        link.endTransform = end.transform;
        link.UpdatePositions();
        link.area = 2;
        Debug.Log("Navigation: link area " + link.area + ", activated " + link.activated + ", occupied " + link.occupied +
                  ", bidirectional " + link.biDirectional + ", cost " + F(link.costOverride) + ", ends " +
                  (link.startTransform == start.transform) + " " + (link.endTransform == end.transform));
        link.activated = false;
        link.costOverride = 4.0f;
        Debug.Log("Navigation: link off " + !link.activated + ", cost " + F(link.costOverride));
        DestroyImmediate(link);
        Debug.Log("Navigation: a destroyed link " + Try(() => { int a = link.area; }));
    }

    void Update()
    {
        if (++m_Frames == 3)
        {
            Debug.Log("Navigation: quitting");
            Application.Quit();
        }
    }
}
