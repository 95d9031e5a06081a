using OstraEngine;
using OstraEngine.SceneManagement;

// The demo game's own script: its fields are stored in "level0", and every frame it moves its
// game object's transform along its direction. It also shows the world playing: fixed steps,
// the "Horizontal" axis while the remote's right key is held, and an object that Destroy takes.
public class DemoMover : DavaVurudirov
{
    public float speed = 0.0f;
    public Vector3 direction;
    public string label = "unset";
    int m_Frames;
    int m_FixedSteps;
    GameObject m_Doomed;
    bool m_DoomedReported;
    float m_HeldAxisPeak;
    bool m_Held;
    bool m_DepthTexturesReported;

    static string F(float value)
    {
        return value.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture);
    }

    void Start()
    {
        Debug.Log("DemoMover in scene '" + SceneManager.GetActiveScene().name + "', frame " + Time.frameCount +
                  ", remote presses stored so far: " + PlayerPrefs.GetInt(kPressesKey));
        Debug.Log("DemoMover '" + label + "' starts: speed " + F(speed) + ", direction (" + F(direction.x) + ", " +
                  F(direction.y) + ", " + F(direction.z) + ")");
        Debug.Log("DemoMover '" + label + "': Application.isPlaying " + Application.isPlaying);
        m_Doomed = new GameObject("Demo Doomed");
        Destroy(m_Doomed);

        // The inset camera renders its depth and depth-normals textures and motion vectors every frame.
        GameObject side = GameObject.Find("Demo Side Camera");
        Camera sideCamera = side != null ? side.GetComponent<Camera>() : null;
        if (sideCamera != null)
        {
            sideCamera.depthTextureMode = DepthTextureMode.Depth | DepthTextureMode.DepthNormals | DepthTextureMode.MotionVectors;
            Debug.Log("DemoMover '" + label + "': 'Demo Side Camera' depthTextureMode " + (int)sideCamera.depthTextureMode +
                      ", supportsMotionVectors " + SystemInfo.supportsMotionVectors);
        }
    }

    // Once, the camera depth textures that the render pool holds after the inset camera rendered.
    void ReportDepthTextures()
    {
        if (m_DepthTexturesReported)
            return;
        // Other cameras hold depth textures too (the shadowed light asks for them), and the search
        // comes in no set order: one of the inset camera's size is kept once found.
        GameObject side = GameObject.Find("Demo Side Camera");
        Camera sideCamera = side != null ? side.GetComponent<Camera>() : null;
        string insetSize = sideCamera != null ? sideCamera.pixelWidth + " x " + sideCamera.pixelHeight : null;
        string depth = null, depthNormals = null;
        foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(RenderTexture)))
        {
            RenderTexture texture = found as RenderTexture;
            if (texture == null)
                continue;
            string size = texture.width + " x " + texture.height;
            if (texture.name == "Camera DepthTexture" && depth != insetSize)
                depth = size;
            else if (texture.name == "Camera DepthNormalsTexture" && depthNormals != insetSize)
                depthNormals = size;
        }
        if (depth == null || depthNormals == null)
            return;
        m_DepthTexturesReported = true;
        Debug.Log("DemoMover '" + label + "': the inset camera's depth texture is " + depth + ", its depth-normals texture " +
                  depthNormals);
    }

    // The root's cube starts in the full-screen camera's view and flies out of it: the renderer
    // hears of each change once.
    void OnBecameVisible()
    {
        Debug.Log("DemoMover '" + label + "' became visible at frame " + Time.frameCount);
    }

    void OnBecameInvisible()
    {
        Debug.Log("DemoMover '" + label + "' became invisible at frame " + Time.frameCount);
    }

    void FixedUpdate()
    {
        ++m_FixedSteps;
    }

    // Logs the axis once the held key is let go: the peak it reached while the key was down.
    void WatchHorizontalAxis()
    {
        float raw = Input.GetAxisRaw("Horizontal");
        float axis = Input.GetAxis("Horizontal");
        if (raw != 0.0f)
        {
            if (!m_Held)
                Debug.Log("DemoMover '" + label + "': Horizontal key down (raw " + F(raw) + ")");
            m_Held = true;
            if (System.Math.Abs(axis) > System.Math.Abs(m_HeldAxisPeak))
                m_HeldAxisPeak = axis;
        }
        else if (m_Held)
        {
            m_Held = false;
            Debug.Log("DemoMover '" + label + "': Horizontal axis reached " + F(m_HeldAxisPeak) +
                      " while the key was held");
            m_HeldAxisPeak = 0.0f;
        }
    }

    const string kPressesKey = "demo.presses";

    void Update()
    {
        // The remote's OK key arrives as Return; every press is counted in the player's preferences.
        if (Input.GetKeyDown(KeyCode.Return))
        {
            int presses = PlayerPrefs.GetInt(kPressesKey) + 1;
            PlayerPrefs.SetInt(kPressesKey, presses);
            PlayerPrefs.Save();
            Debug.Log("DemoMover '" + label + "': OK pressed at " + F(Time.time) + " s in scene '" +
                      SceneManager.GetActiveScene().name + "' (press " + presses + ")");
        }

        if (!m_DoomedReported && m_Doomed == null)
        {
            m_DoomedReported = true;
            Debug.Log("DemoMover '" + label + "': 'Demo Doomed' was destroyed by Destroy");
        }
        WatchHorizontalAxis();

        // A fixed step per frame: the demo shows the script running, not its timing.
        Vector3 position = transform.localPosition;
        position.x += direction.x * speed * 0.01f;
        position.y += direction.y * speed * 0.01f;
        position.z += direction.z * speed * 0.01f;
        transform.localPosition = position;
        ++m_Frames;
        if (m_Frames >= 2)
            ReportDepthTextures();
        if (m_Frames == 1 || m_Frames % 60 == 0)
            Debug.Log("DemoMover '" + label + "' Update " + m_Frames + ": transform at (" + F(position.x) + ", " +
                      F(position.y) + ", " + F(position.z) + "), FixedUpdate calls " + m_FixedSteps);
    }
}
