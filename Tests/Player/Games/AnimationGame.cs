using OstraEngine;

// Plays in the demo's level with its legacy animation: the "Demo Swing" object's Animation plays
// the stored clip "DemoSwing" by itself. For ten frames DemoMover holds the clip still at times it
// chooses (0.05 s apart, past the clip's end too), then rewinds it and lets it run to its end; every
// frame it logs the state's time beside the pose and the renderer colour the animation wrote, and quits by itself. DemoSwing
// hears the clip's events.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    bool m_Done;
    Animation m_Animation;
    AnimationState m_State;
    Renderer m_Renderer;
    MaterialPropertyBlock m_Block;

    void Start()
    {
        m_Animation = GameObject.Find("Demo Swing").GetComponent<Animation>();
        m_State = m_Animation["DemoSwing"];
        m_Renderer = m_Animation.GetComponent<Renderer>();
        m_Block = new MaterialPropertyBlock();
        Debug.Log("Swing: playing " + m_Animation.isPlaying + ", clips " + m_Animation.GetClipCount() + ", length " +
                  m_State.length.ToString("F2") + ", wrap " + m_State.wrapMode + ", legacy " + m_Animation.clip.legacy);
        Debug.Log("Swing: Play(Run) " + m_Animation.Play("Run"));
        Debug.Log("Swing: missing state null " + (m_Animation["Run"] == null));
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames <= 10)
        {
            m_State.speed = 0.0f;
            m_State.time = 0.05f * m_Frames;
        }
        else if (m_Frames == 11)
        {
            m_State.time = 0.0f;
            m_State.speed = 1.0f;
        }
    }

    void LateUpdate()
    {
        if (m_Done)
            return;
        Transform t = m_Animation.transform;
        // The colour the clip wrote into the renderer's own properties.
        m_Renderer.GetPropertyBlock(m_Block);
        Vector4 c = m_Block.GetVector("_Color");
        Debug.Log("Swing: frame " + m_Frames + " time " + m_State.time.ToString("R") + " x " + t.localPosition.x.ToString("R") +
                  " y " + t.localPosition.y.ToString("R") + " qz " + t.localRotation.z.ToString("R") + " qw " + t.localRotation.w.ToString("R") +
                  " colour " + c.x.ToString("R") + " " + c.y.ToString("R") + " " + c.z.ToString("R") + " " + c.w.ToString("R"));
        if (m_Frames > 11 && m_State.time >= 0.45f)
        {
            Debug.Log("Swing: still playing " + m_Animation.IsPlaying("DemoSwing"));
            m_Animation.Stop();
            Debug.Log("Swing: stopped, playing " + m_Animation.isPlaying);
            Debug.Log("Swing: quitting");
            m_Done = true;
            Application.Quit();
        }
    }
}

public class DemoSwing : DavaVurudirov
{
    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}
