using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level and, every frame, changes the scene from inside the cameras' culling and
// rendering: "Demo Cube" draws eight one-frame meshes from OnWillRenderObject (four for every
// camera, four for the camera being culled); a chain of clones of "Demo Cube" spawns the next clone
// from OnBecameVisible; "Demo Camera" destroys a renderer made visible in Update with
// DestroyImmediate, changes "Demo Light" (whose buffer draws at its before-shadow-map event) and
// clears and rebuilds a skinned mesh's blend shapes in OnPreRender; "Demo Side Camera" draws into
// its own list and moves its depth back and forth in its own OnPreRender; and a render texture is
// released while a script holds its RenderBuffers, which the render-target rows then refuse. The
// host quits after 300 frames; the last rows report what the scripts saw.
public class DemoMover : DavaVurudirov
{
    public static Mesh cubeMesh;
    public static Material cubeMaterial;
    public static int frames;

    void Start()
    {
        GameObject cube = GameObject.Find("Demo Cube");
        cubeMesh = cube.GetComponent<MeshFilter>().sharedMesh;
        cubeMaterial = cube.GetComponent<Renderer>().sharedMaterial;
        GameObject template = (GameObject)Instantiate(cube);
        cube.AddComponent<WillRenderDrawer>();

        template.name = "Spawn Template";
        template.SetActive(false);
        BecameVisibleSpawner.template = template;
        GameObject first = (GameObject)Instantiate(template);
        first.SetActive(true);
        first.AddComponent<BecameVisibleSpawner>();

        GameObject.Find("Demo Camera").AddComponent<MainCameraChanges>();
        GameObject side = GameObject.Find("Demo Side Camera");
        if (side != null)
            side.AddComponent<DepthToggler>();
        gameObject.AddComponent<ReleasedBuffers>();
        Debug.Log("Changes: started");
    }

    void Update()
    {
        ++frames;
    }
}

public class DemoQuad : DavaVurudirov {}

public class WillRenderDrawer : DavaVurudirov
{
    public static int calls;

    void OnWillRenderObject()
    {
        ++calls;
        Camera camera = Camera.current;
        for (int i = 0; i < 8; ++i)
        {
            Matrix4x4 place = Matrix4x4.TRS(new Vector3(-3.0f + i, 3.0f, 2.0f), Quaternion.identity, new Vector3(0.2f, 0.2f, 0.2f));
            Graphics.DrawMesh(DemoMover.cubeMesh, place, DemoMover.cubeMaterial, 0, i % 2 == 0 ? null : camera);
        }
    }
}

public class BecameVisibleSpawner : DavaVurudirov
{
    public static GameObject template;
    public static int spawned;
    bool done;

    void OnBecameVisible()
    {
        if (done || template == null)
            return;
        done = true;
        ++spawned;
        GameObject next = (GameObject)Instantiate(template);
        next.SetActive(true);
        next.AddComponent<BecameVisibleSpawner>();
        Destroy(gameObject);
    }
}

public class MainCameraChanges : DavaVurudirov
{
    public static int destroyed;
    GameObject victim;
    Light light;
    Mesh shapes;
    Vector3[] deltas;
    int preRenders;

    void Start()
    {
        light = GameObject.Find("Demo Light").GetComponent<Light>();
        CommandBuffer buffer = new CommandBuffer();
        buffer.name = "Before the shadow map";
        for (int i = 0; i < 8; ++i)
            buffer.DrawMesh(DemoMover.cubeMesh, Matrix4x4.TRS(new Vector3(i, 0.5f, 4.0f), Quaternion.identity, Vector3.one * 0.3f),
                            DemoMover.cubeMaterial);
        light.AddCommandBuffer(LightEvent.BeforeShadowMap, buffer);

        shapes = new Mesh();
        shapes.name = "Shaped";
        shapes.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0) };
        shapes.triangles = new int[] { 0, 2, 1, 1, 2, 3 };
        shapes.RecalculateNormals();
        deltas = new Vector3[] { Vector3.up, Vector3.up, Vector3.up, Vector3.up };
        shapes.AddBlendShapeFrame("Lift", 100.0f, deltas, null, null);
        GameObject skinned = new GameObject("Demo Shaped");
        skinned.transform.position = new Vector3(1.0f, 1.0f, 1.0f);
        SkinnedMeshRenderer renderer = skinned.AddComponent<SkinnedMeshRenderer>();
        renderer.sharedMesh = shapes;
        renderer.sharedMaterial = DemoMover.cubeMaterial;
        renderer.updateWhenOffscreen = true;
        renderer.SetBlendShapeWeight(0, 50.0f);
    }

    void Update()
    {
        // Seen by this frame's cameras, gone before the main camera draws.
        victim = (GameObject)Instantiate(GameObject.Find("Demo Cube"));
        Destroy(victim.GetComponent<WillRenderDrawer>());
        victim.name = "Victim";
    }

    void OnPreRender()
    {
        ++preRenders;
        if (victim != null)
        {
            DestroyImmediate(victim);
            victim = null;
            ++destroyed;
        }
        light.color = new Color(1.0f, 0.9f + 0.1f * (preRenders % 2), 0.8f, 1.0f);
        shapes.ClearBlendShapes();
        shapes.AddBlendShapeFrame("Lift", 100.0f, deltas, null, null);
    }
}

public class DepthToggler : DavaVurudirov
{
    public static int toggles;
    Camera own;
    float baseDepth;

    void Start()
    {
        own = GetComponent<Camera>();
        baseDepth = own.depth;
    }

    void OnPreRender()
    {
        Graphics.DrawMesh(DemoMover.cubeMesh, Matrix4x4.TRS(new Vector3(0, 2, 0), Quaternion.identity, Vector3.one * 0.5f),
                          DemoMover.cubeMaterial, 0, own);
        ++toggles;
        own.depth = toggles % 2 == 0 ? baseDepth : baseDepth + 0.5f;
    }
}

public class ReleasedBuffers : DavaVurudirov
{
    public static int refused;
    public static int targetRefused;
    Camera spare;

    void Start()
    {
        GameObject holder = new GameObject("Spare Camera");
        spare = holder.AddComponent<Camera>();
        spare.enabled = false;
    }

    void Update()
    {
        RenderTexture texture = new RenderTexture(64, 32, 16);
        texture.Create();
        RenderBuffer color = texture.colorBuffer;
        RenderBuffer depth = texture.depthBuffer;
        // A disabled camera keeps the buffers as its target; the release must reach it too.
        spare.SetTargetBuffers(color, depth);
        texture.Release();
        if (spare.pixelRect.width == 64)
            Debug.Log("Changes: the spare camera still names the released buffers");
        try
        {
            Graphics.SetRenderTarget(color, depth);
        }
        catch (ArgumentException)
        {
            ++refused;
        }
        spare.SetTargetBuffers(color, depth);
        if (spare.pixelRect.width != 64)
            ++targetRefused;
        RenderTexture.active = null;
        DestroyImmediate(texture);
        if (DemoMover.frames == 290)
            Debug.Log("Changes: drawn " + (WillRenderDrawer.calls > 0) + ", spawned " + (BecameVisibleSpawner.spawned > 20) +
                      ", destroyed " + (MainCameraChanges.destroyed > 100) + ", toggled " + (DepthToggler.toggles > 100) +
                      ", refused " + (refused == DemoMover.frames) + " " + (targetRefused == DemoMover.frames));
    }
}
