using System;
using OstraEngine;
using OstraEngine.Rendering;

// Plays in the demo's level with scripts that free what the engine is using at the time: canvases
// destroyed from their own rectangle and hierarchy messages (at once, which is refused, then at the
// end of the frame), game objects destroyed at once from their parent-changed message, the engine's
// hidden materials (halo, flare, GUI texture and the others) destroyed after the first frame and
// every 50 frames, clones of "Demo Cube" destroyed at once from their own OnWillRenderObject, and
// "Demo Light"'s shadow-event buffers added again, cleared, released and removed, and the light
// switched, inside rendering. A texture drawn through the shared GUI-texture material every frame
// shows that it is made again. The host quits after 300 frames.
public class DemoMover : DavaVurudirov
{
    public static int frames;
    public static int canvasesMade, canvasesGone, objectsGone, materialsGone, renderersGone, bufferChanges;
    public static GameObject cube;
    Texture2D white;
    GameObject holder;

    void Start()
    {
        cube = GameObject.Find("Demo Cube");
        white = new Texture2D(2, 2);
        Color[] pixels = new Color[] { Color.white, Color.white, Color.white, Color.white };
        white.SetPixels(pixels);
        white.Apply();
        holder = new GameObject("Reparent Holder");
        GameObject.Find("Demo Camera").AddComponent<LightBufferChanges>();
        Debug.Log("Freeing: started");
    }

    void Update()
    {
        ++frames;
        if (frames % 3 == 1)
        {
            GameObject canvasObject = new GameObject("Doomed Canvas " + frames);
            canvasObject.AddComponent<CanvasKiller>();
            Canvas canvas = canvasObject.AddComponent<Canvas>();
            canvas.renderMode = frames % 2 == 0 ? RenderMode.ScreenSpaceOverlay : RenderMode.WorldSpace;
            ++canvasesMade;
        }
        // An object that destroys itself at once when it is given a parent.
        GameObject orphan = new GameObject("Reparented " + frames);
        orphan.AddComponent<ParentChangeKiller>();
        orphan.AddComponent<ParentChangeKiller>();
        orphan.transform.parent = holder.transform;

        if (cube != null)
        {
            GameObject clone = (GameObject)Instantiate(cube, cube.transform.position + new Vector3(0.5f, 0.5f, 0.0f), Quaternion.identity);
            clone.AddComponent<WillRenderKiller>();
        }
        if (frames == 2 || frames % 50 == 0)
        {
            foreach (OstraEngine.Object found in Resources.FindObjectsOfTypeAll(typeof(Material)))
            {
                Material material = found as Material;
                if (material != null && material.hideFlags == HideFlags.HideAndDontSave)
                {
                    DestroyImmediate(material);
                    ++materialsGone;
                }
            }
        }
        EveryFrame(frames);
        if (frames == 280)
            Debug.Log("Freeing: canvases " + (canvasesGone > 0 && canvasesGone <= canvasesMade) + ", objects " + (objectsGone > 250) +
                      ", materials " + (materialsGone >= 2) + ", renderers " + (renderersGone > 0) + ", buffers " + (bufferChanges > 250));
    }

    // Further per-frame work of the game goes here.
    void EveryFrame(int frame) {}

    // The full-screen camera keeps what the script drew: a dark background under the scene.
    void LateUpdate()
    {
        GL.Clear(true, true, new Color(0.1f, 0.1f, 0.1f, 1));
    }

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        Graphics.DrawTexture(new Rect(20, 20, 40, 40), white, null);
    }
}

public class DemoQuad : DavaVurudirov {}

public class CanvasKiller : DavaVurudirov
{
    bool going;

    void Kill()
    {
        DestroyImmediate(gameObject);
        if (this != null && !going)
        {
            going = true;
            Destroy(gameObject);
            ++DemoMover.canvasesGone;
        }
    }
    void OnRectTransformDimensionsChange() { Kill(); }
    void OnCanvasHierarchyChanged() { Kill(); }
}

public class ParentChangeKiller : DavaVurudirov
{
    void OnTransformParentChanged()
    {
        DestroyImmediate(gameObject);
        ++DemoMover.objectsGone;
    }
}

public class WillRenderKiller : DavaVurudirov
{
    void OnWillRenderObject()
    {
        ++DemoMover.renderersGone;
        DestroyImmediate(gameObject);
    }
}

// Changes "Demo Light"'s buffers at its shadow events inside every camera's render.
public class LightBufferChanges : DavaVurudirov
{
    Light light;
    CommandBuffer kept;
    Mesh mesh;
    Material material;

    void Start()
    {
        light = GameObject.Find("Demo Light").GetComponent<Light>();
        mesh = DemoMover.cube.GetComponent<MeshFilter>().sharedMesh;
        material = DemoMover.cube.GetComponent<Renderer>().sharedMaterial;
        kept = MakeBuffer("Kept");
        light.AddCommandBuffer(LightEvent.BeforeShadowMap, kept);
    }

    CommandBuffer MakeBuffer(string name)
    {
        CommandBuffer buffer = new CommandBuffer();
        buffer.name = name;
        buffer.DrawMesh(mesh, Matrix4x4.TRS(new Vector3(2.0f, 0.5f, 4.0f), Quaternion.identity, Vector3.one * 0.3f), material);
        return buffer;
    }

    void OnPreRender()
    {
        int frame = DemoMover.frames;
        CommandBuffer added = MakeBuffer("Added " + frame);
        light.AddCommandBuffer(LightEvent.AfterShadowMap, added);
        light.AddCommandBuffer(LightEvent.BeforeShadowMap, kept);
        switch (frame % 4)
        {
            case 0: kept.Clear(); kept.DrawMesh(mesh, Matrix4x4.identity, material); break;
            case 1: added.Release(); break;
            case 2: light.RemoveCommandBuffer(LightEvent.AfterShadowMap, added); break;
            default: light.RemoveCommandBuffers(LightEvent.AfterShadowMap); break;
        }
        if (frame % 7 == 0)
            light.enabled = !light.enabled;
        ++DemoMover.bufferChanges;
    }

    void OnPostRender()
    {
        if (DemoMover.frames % 5 == 0)
        {
            light.RemoveAllCommandBuffers();
            light.AddCommandBuffer(LightEvent.BeforeShadowMap, kept);
        }
        if (!light.enabled && DemoMover.frames % 7 == 3)
            light.enabled = true;
    }
}
