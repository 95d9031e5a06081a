using System;
using OstraEngine;

// Plays in the demo's level and, every frame, lets an engine call throw from each kind of callback
// and collects the garbage in between: Update reads the game object of a component it destroyed;
// "Demo Cube" does the same from OnWillRenderObject (culling) and "Demo Camera" from OnPreRender;
// and a fresh image effect on "Demo Camera" destroys itself in its OnRenderImage and then asks for
// its game object. None of them catches what it threw: the engine logs it, and the game goes on
// until it quits by itself after 40 frames.
public class DemoMover : DavaVurudirov
{
    public static int frames;
    public static int effectsRun;
    public static int culledCalls;
    public static int preRenderCalls;
    GameObject camera;

    void Start()
    {
        camera = GameObject.Find("Demo Camera");
        camera.AddComponent<ThrowingPreRender>();
        GameObject.Find("Demo Cube").AddComponent<ThrowingWillRender>();
        Debug.Log("Throwing: started");
    }

    void Update()
    {
        ++frames;
        GC.Collect();
        if (frames == 40)
        {
            Debug.Log("Throwing: 40 frames, " + effectsRun + " effects, " + culledCalls + " culled, " + preRenderCalls +
                      " pre-render");
            Application.Quit();
            return;
        }
        camera.AddComponent<SelfDestroyingEffect>();
        ThrowingCallbacks.ThrowFromDestroyed(gameObject);
    }
}

public class DemoQuad : DavaVurudirov {}

public static class ThrowingCallbacks
{
    // Destroys a new component at once and then asks the engine for its game object, which throws.
    public static void ThrowFromDestroyed(GameObject owner)
    {
        DemoQuad doomed = owner.AddComponent<DemoQuad>();
        DestroyImmediate(doomed);
        GameObject unreachable = doomed.gameObject;
        Debug.Log("Throwing: the destroyed component's game object was " + unreachable);
    }

    static void DestroyImmediate(OstraEngine.Object target)
    {
        OstraEngine.Object.DestroyImmediate(target);
    }
}

public class ThrowingWillRender : DavaVurudirov
{
    void OnWillRenderObject()
    {
        ++DemoMover.culledCalls;
        ThrowingCallbacks.ThrowFromDestroyed(gameObject);
    }
}

public class ThrowingPreRender : DavaVurudirov
{
    void OnPreRender()
    {
        ++DemoMover.preRenderCalls;
        ThrowingCallbacks.ThrowFromDestroyed(gameObject);
    }
}

public class SelfDestroyingEffect : DavaVurudirov
{
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++DemoMover.effectsRun;
        GC.Collect();
        DestroyImmediate(this);
        Debug.Log("Throwing: the effect's game object after its destruction was " + gameObject);
    }
}
