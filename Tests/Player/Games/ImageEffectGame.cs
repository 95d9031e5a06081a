using OstraEngine;

// Plays in the demo's level: DemoMover takes the root's script slot and gives the inset camera
// ("Demo Side Camera") two image effects; DemoQuad takes the quad's slot and draws nothing. The
// final effect paints its destination yellow, so the inset shows whether it ran; the opaque one
// (marked ImageEffectOpaque) only says when it runs. A camera made by code at the bottom left
// takes the effect that was on its game object before it, which only says that it ran.
public class DemoMover : DavaVurudirov
{
    void Start()
    {
        GameObject inset = GameObject.Find("Demo Side Camera");
        if (inset == null)
        {
            Debug.Log("Effect: no inset camera");
            return;
        }
        inset.AddComponent<InsetEffect>();
        inset.AddComponent<OpaqueEffect>();
        Debug.Log("Effect: added to " + inset.name);

        // The effect comes first and finds no camera; the camera added after it takes it.
        GameObject coded = new GameObject("Coded Camera");
        coded.AddComponent<CodedCameraEffect>();
        Camera camera = coded.AddComponent<Camera>();
        camera.rect = new Rect(0, 0, 0.1f, 0.1f);
        camera.depth = 5;
    }
}

public class CodedCameraEffect : DavaVurudirov
{
    bool said;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (!said)
            Debug.Log("Effect: the camera added by code runs the effect added before it");
        said = true;
    }
}

public class DemoQuad : DavaVurudirov {}

public class InsetEffect : DavaVurudirov
{
    int calls;

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ++calls;
        if (calls == 1)
            Debug.Log("Effect: OnRenderImage from a texture " + (source != null) + " to the screen " + (destination == null));
        Graphics.SetRenderTarget(destination);
        GL.Clear(false, true, new Color(1, 1, 0, 1));
        if (calls == 30)
            Debug.Log("Effect: 30 images");
    }
}

public class OpaqueEffect : DavaVurudirov
{
    bool said;

    [ImageEffectOpaque]
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        if (said)
            return;
        said = true;
        Debug.Log("Effect: opaque OnRenderImage from a texture " + (source != null));
    }
}
