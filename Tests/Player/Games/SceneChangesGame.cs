using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level and, every frame, changes the scene from inside the cameras' culling and
// rendering: "Demo Cube" draws eight one-frame meshes from OnWillRenderObject (four for every
// camera, four for the camera being culled) and switches a LOD group on or off; a chain of clones
// of "Demo Cube" spawns the next clone from OnBecameVisible, which also swaps the LOD prefab's
// instance for a new one; "Demo Camera" destroys a renderer made visible in Update with
// DestroyImmediate, changes "Demo Light" (whose buffer draws at its before-shadow-map event),
// clears and rebuilds a skinned mesh's blend shapes and makes a LOD group whose levels are
// watched in OnPreRender; "Demo Side Camera" draws into
// its own list and moves its depth back and forth in its own OnPreRender; and a render texture is
// released while a script holds its RenderBuffers, which the render-target rows then refuse. After
// the scene, "Demo Camera" destroys a renderer and a light in OnPostRender, a receiver destroys,
// disables and deactivates renderers in OnRenderObject, and every frame a small camera made in
// Update destroys itself (or its object, or deactivates it) from one of its own OnPreRender,
// OnPostRender, OnRenderObject or OnRenderImage. The host quits after 300 frames; the last rows
// report what the scripts saw.
public class DemoMover : DavaVurudirov
{
    public static Mesh cubeMesh;
    public static Material cubeMaterial;
    public static int cubeLayer;
    public static int frames;

    void Start()
    {
        GameObject cube = GameObject.Find("Demo Cube");
        cubeMesh = cube.GetComponent<MeshFilter>().sharedMesh;
        cubeMaterial = cube.GetComponent<Renderer>().sharedMaterial;
        cubeLayer = cube.layer;
        GameObject template = (GameObject)Instantiate(cube);
        cube.AddComponent<WillRenderDrawer>();

        template.name = "Spawn Template";
        template.SetActive(false);
        BecameVisibleSpawner.template = template;
        GameObject first = (GameObject)Instantiate(template);
        first.SetActive(true);
        first.AddComponent<BecameVisibleSpawner>();

        LODChanges.Prepare();
        GameObject.Find("Demo Camera").AddComponent<MainCameraChanges>();
        GameObject side = GameObject.Find("Demo Side Camera");
        if (side != null)
            side.AddComponent<DepthToggler>();
        gameObject.AddComponent<ReleasedBuffers>();
        gameObject.AddComponent<RenderObjectChanges>();
        gameObject.AddComponent<DoomedCameras>();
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
        LODChanges.Toggle();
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
        LODChanges.SwapPrefabInstance();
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

    public static int postRenders;
    GameObject postVictim;
    GameObject postLight;

    void Update()
    {
        // Seen by this frame's cameras, gone before the main camera draws.
        victim = MakeVictim("Victim");
        // Drawn by the main camera, gone after it.
        postVictim = MakeVictim("Post Victim");
        postLight = new GameObject("Post Light");
        Light extra = postLight.AddComponent<Light>();
        extra.type = LightType.Point;
        extra.range = 10.0f;
    }

    public static GameObject MakeVictim(string name)
    {
        GameObject made = (GameObject)Instantiate(GameObject.Find("Demo Cube"));
        Destroy(made.GetComponent<WillRenderDrawer>());
        made.name = name;
        return made;
    }

    void OnPostRender()
    {
        ++postRenders;
        if (postVictim != null)
            DestroyImmediate(postVictim);
        if (postLight != null)
            DestroyImmediate(postLight);
        postVictim = null;
        postLight = null;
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
        LODChanges.OnMainPreRender(GetComponent<Camera>());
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
        {
            Debug.Log("Changes: drawn " + (WillRenderDrawer.calls > 0) + ", spawned " + (BecameVisibleSpawner.spawned > 20) +
                      ", destroyed " + (MainCameraChanges.destroyed > 100) + ", toggled " + (DepthToggler.toggles > 100) +
                      ", refused " + (refused == DemoMover.frames) + " " + (targetRefused == DemoMover.frames));
            Debug.Log("Changes: after the scene " + (MainCameraChanges.postRenders > 100) + " " + (RenderObjectChanges.changes > 100) +
                      ", doomed cameras " + DoomedCameras.Report());
            Debug.Log("Changes: LOD " + LODChanges.Report());
        }
    }
}

// After every camera's scene: a renderer made in Update is destroyed, one is switched off and one
// is deactivated (the last two go at the end of the frame).
public class RenderObjectChanges : DavaVurudirov
{
    public static int changes;
    GameObject destroyed;
    GameObject disabled;
    GameObject deactivated;

    void Update()
    {
        destroyed = MainCameraChanges.MakeVictim("Object Victim");
        disabled = MainCameraChanges.MakeVictim("Disabled Victim");
        deactivated = MainCameraChanges.MakeVictim("Deactivated Victim");
    }

    void OnRenderObject()
    {
        if (destroyed == null)
            return;
        ++changes;
        DestroyImmediate(destroyed);
        disabled.GetComponent<Renderer>().enabled = false;
        deactivated.SetActive(false);
        Destroy(disabled);
        Destroy(deactivated);
        destroyed = null;
    }
}

// One small camera a frame, in the top left corner above the others, taken away by its own script
// from inside its own render, a different way each frame.
public class DoomedCameras : DavaVurudirov
{
    public static int[] seen = new int[6];

    public static string Report()
    {
        string text = "";
        for (int i = 0; i < seen.Length; ++i)
            text += (i == 0 ? "" : " ") + (seen[i] > 20);
        return text;
    }

    void Update()
    {
        int way = DemoMover.frames % seen.Length;
        GameObject holder = new GameObject("Doomed Camera");
        Camera camera = holder.AddComponent<Camera>();
        camera.rect = new Rect(0, 0.9f, 0.1f, 0.1f);
        camera.depth = 10;
        if (way == 0)
            holder.AddComponent<DoomedInPreRender>();
        else if (way == 1)
            holder.AddComponent<DoomedInPostRender>();
        else if (way == 2)
            holder.AddComponent<DoomedInRenderObject>();
        else if (way == 3)
            holder.AddComponent<DoomedInRenderImage>();
        else if (way == 4)
            holder.AddComponent<DeactivatedInPostRender>();
        else
            holder.AddComponent<SwitchedOffInRenderImage>();
    }
}

public class DoomedInPreRender : DavaVurudirov
{
    void OnPreRender()
    {
        ++DoomedCameras.seen[0];
        DestroyImmediate(GetComponent<Camera>());
        Destroy(gameObject);
    }
}

public class DoomedInPostRender : DavaVurudirov
{
    void OnPostRender()
    {
        ++DoomedCameras.seen[1];
        DestroyImmediate(gameObject);
    }
}

public class DoomedInRenderObject : DavaVurudirov
{
    void OnRenderObject()
    {
        if (Camera.current != GetComponent<Camera>())
            return;
        ++DoomedCameras.seen[2];
        DestroyImmediate(gameObject);
    }
}

public class DoomedInRenderImage : DavaVurudirov
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++DoomedCameras.seen[3];
        Graphics.Blit(source, destination);
        DestroyImmediate(gameObject);
    }
}

public class DeactivatedInPostRender : DavaVurudirov
{
    void OnPostRender()
    {
        ++DoomedCameras.seen[4];
        gameObject.SetActive(false);
        Destroy(gameObject);
    }
}

public class SwitchedOffInRenderImage : DavaVurudirov
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++DoomedCameras.seen[5];
        Graphics.Blit(source, destination);
        GetComponent<Camera>().enabled = false;
        GameObject holder = gameObject;
        DestroyImmediate(this);
        Destroy(holder);
    }
}

// LOD groups changed from inside culling and rendering. A toggled group is switched on or off from
// every OnWillRenderObject call, a LOD prefab's instance is replaced (the old one destroyed at once)
// from OnBecameVisible, and a probe group made in the main camera's OnPreRender shows, in four
// phases, which of its two levels the main camera draws: its near level by distance, its far level
// forced (from its own OnWillRenderObject), near again once released, and far by distance after it
// moved away. A phase starts two frames after its change so that the change's frame is left out.
public class LODChanges
{
    const int kProbeFrame = 20;
    static readonly int[] kPhaseStarts = { 22, 102, 202, 252 };
    const int kPhaseEnd = 290;

    static LODGroup toggled;
    static GameObject prefab;
    static GameObject prefabInstance;
    static int toggles;
    static int swaps;
    static bool instancesListTheirOwn = true;
    static LODGroup probe;
    static Vector3 nearPlace;
    static Vector3 farPlace;
    // Frames of each phase in which the main camera drew the probe's near and far level.
    static int[] nearDrawn = new int[4];
    static int[] farDrawn = new int[4];

    public static void Prepare()
    {
        QualitySettings.lodBias = 1.0f;
        QualitySettings.maximumLODLevel = 0;

        GameObject toggledObject = new GameObject("Toggled LOD");
        toggledObject.transform.position = new Vector3(-2.0f, 2.0f, 0.0f);
        toggled = toggledObject.AddComponent<LODGroup>();
        toggled.SetLODs(new LOD[] { new LOD(0.01f, new Renderer[] { Level(toggledObject, "Toggled Level", null) }) });

        prefab = new GameObject("LOD Prefab");
        prefab.transform.position = new Vector3(-1.0f, 2.5f, 0.0f);
        LODGroup group = prefab.AddComponent<LODGroup>();
        group.SetLODs(new LOD[] { new LOD(0.5f, new Renderer[] { Level(prefab, "Fine", null) }),
                                  new LOD(0.001f, new Renderer[] { Level(prefab, "Coarse", null) }) });
        prefab.SetActive(false);
    }

    // A cube renderer under the parent, on the cube's layer (the one the main camera draws), watched
    // when a level name is given.
    static Renderer Level(GameObject parent, string name, string watched)
    {
        GameObject level = new GameObject(name);
        level.layer = DemoMover.cubeLayer;
        level.transform.SetParent(parent.transform, false);
        level.transform.localScale = Vector3.one * 0.3f;
        level.AddComponent<MeshFilter>().sharedMesh = DemoMover.cubeMesh;
        MeshRenderer renderer = level.AddComponent<MeshRenderer>();
        renderer.sharedMaterial = DemoMover.cubeMaterial;
        if (watched != null)
            level.AddComponent<LevelWatcher>().level = watched;
        return renderer;
    }

    public static void Toggle()
    {
        if (toggled == null)
            return;
        toggled.enabled = !toggled.enabled;
        ++toggles;
    }

    public static void SwapPrefabInstance()
    {
        if (prefabInstance != null)
            OstraEngine.Object.DestroyImmediate(prefabInstance);
        prefabInstance = (GameObject)OstraEngine.Object.Instantiate(prefab);
        prefabInstance.SetActive(true);
        ++swaps;
        LOD[] levels = prefabInstance.GetComponent<LODGroup>().GetLODs();
        bool own = levels.Length == 2;
        foreach (LOD level in levels)
            own = own && level.renderers.Length == 1 && level.renderers[0] != null &&
                  level.renderers[0].transform.parent == prefabInstance.transform;
        instancesListTheirOwn = instancesListTheirOwn && own;
    }

    // The probe is made in the main camera's OnPreRender; its phases change there too, but for the
    // forced level, which its near level's OnWillRenderObject asks for.
    public static void OnMainPreRender(Camera camera)
    {
        int frame = DemoMover.frames;
        if (frame == kProbeFrame)
            MakeProbe(camera);
        else if (probe != null && frame == kPhaseStarts[2] - 2)
            probe.ForceLOD(-1);
        else if (probe != null && frame == kPhaseStarts[3] - 2)
            probe.transform.position = farPlace;
    }

    static void MakeProbe(Camera camera)
    {
        Transform view = camera.transform;
        nearPlace = view.position + view.forward * 6.0f + view.right * 2.0f;
        farPlace = view.position + view.forward * 60.0f + view.right * 2.0f;
        // The group's height on screen (size 1) at both places: the near level's threshold lies
        // between them, the far level's well below the far one.
        float scale = 2.0f * (float)Math.Tan(camera.fieldOfView * 0.5f * Mathf.Deg2Rad);
        float nearHeight = 1.0f / ((nearPlace - view.position).magnitude * scale);
        float farHeight = 1.0f / ((farPlace - view.position).magnitude * scale);

        GameObject holder = new GameObject("LOD Probe");
        holder.transform.position = nearPlace;
        probe = holder.AddComponent<LODGroup>();
        probe.SetLODs(new LOD[] { new LOD(Mathf.Sqrt(nearHeight * farHeight), new Renderer[] { Level(holder, "Probe Near", "near") }),
                                  new LOD(farHeight / 30.0f, new Renderer[] { Level(holder, "Probe Far", "far") }) });
        probe.localReferencePoint = Vector3.zero;
        probe.size = 1.0f;
    }

    public static void Drawn(string level)
    {
        int frame = DemoMover.frames;
        if (probe != null && level == "near" && frame == kPhaseStarts[1] - 2)
            probe.ForceLOD(1);
        for (int phase = 0; phase < kPhaseStarts.Length; ++phase)
        {
            int end = phase + 1 < kPhaseStarts.Length ? kPhaseStarts[phase + 1] - 2 : kPhaseEnd;
            if (frame >= kPhaseStarts[phase] && frame < end)
            {
                if (level == "near")
                    ++nearDrawn[phase];
                else
                    ++farDrawn[phase];
            }
        }
    }

    // Per phase: the level it should show was drawn, and the other one never.
    public static string Report()
    {
        bool[] nearShown = { true, false, true, false };
        string text = "";
        string[] names = { "near", "forced far", "near again", "far" };
        for (int phase = 0; phase < names.Length; ++phase)
        {
            int shown = nearShown[phase] ? nearDrawn[phase] : farDrawn[phase];
            int hidden = nearShown[phase] ? farDrawn[phase] : nearDrawn[phase];
            text += names[phase] + " " + (shown > 10) + " " + (hidden == 0) + ", ";
        }
        return text + "toggled " + (toggles > 100) + ", prefab swapped " + (swaps > 20) + " " + instancesListTheirOwn;
    }
}

public class LevelWatcher : DavaVurudirov
{
    public string level;

    void OnWillRenderObject()
    {
        if (Camera.current != null && Camera.current.name == "Demo Camera")
            LODChanges.Drawn(level);
    }
}
