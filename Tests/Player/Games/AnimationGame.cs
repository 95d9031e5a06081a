using System;
using System.Collections;
using OstraEngine;

// Plays in the demo's level with its legacy animation: the "Demo Swing" object's Animation plays
// the stored clip "DemoSwing" by itself. For ten frames DemoMover holds the clip still at times it
// chooses (0.05 s apart, past the clip's end too), then rewinds it and lets it run to its end; every
// frame it logs the state's time beside the pose, the renderer colour and the DemoSwing field the animation
// wrote, and quits by itself once SwingEvents has heard its clip through. DemoSwing hears the stored clip's
// events; SwingEvents, on an object of its own, those of a clip made here with a parameter of every kind.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    bool m_Done;
    Animation m_Animation;
    AnimationState m_State;
    Renderer m_Renderer;
    MaterialPropertyBlock m_Block;
    DemoSwing m_Swing;
    SwingEvents m_Events;

    static AnimationEvent Event(float time, string function)
    {
        AnimationEvent e = new AnimationEvent();
        e.time = time;
        e.functionName = function;
        return e;
    }

    void Start()
    {
        m_Animation = GameObject.Find("Demo Swing").GetComponent<Animation>();
        m_State = m_Animation["DemoSwing"];
        m_Renderer = m_Animation.GetComponent<Renderer>();
        m_Block = new MaterialPropertyBlock();
        m_Swing = m_Animation.GetComponent<DemoSwing>();
        StartEventClip();
        Debug.Log("Swing: playing " + m_Animation.isPlaying + ", clips " + m_Animation.GetClipCount() + ", length " +
                  m_State.length.ToString("F2") + ", wrap " + m_State.wrapMode + ", legacy " + m_Animation.clip.legacy);
        Debug.Log("Swing: Play(Run) " + m_Animation.Play("Run"));
        Debug.Log("Swing: missing state null " + (m_Animation["Run"] == null));
    }

    // A clip without curves whose events call SwingEvents with each kind of parameter.
    void StartEventClip()
    {
        GameObject hearer = new GameObject("Event Hearer");
        m_Events = hearer.AddComponent<SwingEvents>();
        Animation player = hearer.AddComponent<Animation>();
        AnimationClip clip = new AnimationClip();
        clip.name = "SwingEvents";
        clip.legacy = true;
        clip.AddEvent(Event(0.05f, "OnPlain"));
        AnimationEvent count = Event(0.1f, "OnCount");
        count.intParameter = 7;
        clip.AddEvent(count);
        AnimationEvent wrap = Event(0.15f, "OnWrap");
        wrap.intParameter = (int)WrapMode.ClampForever;
        clip.AddEvent(wrap);
        AnimationEvent material = Event(0.2f, "OnMaterial");
        material.objectReferenceParameter = m_Renderer.sharedMaterial;
        clip.AddEvent(material);
        // A material where the method takes a texture is refused; no object at all is null.
        AnimationEvent wrongObject = Event(0.22f, "OnTexture");
        wrongObject.objectReferenceParameter = m_Renderer.sharedMaterial;
        clip.AddEvent(wrongObject);
        clip.AddEvent(Event(0.25f, "OnTexture"));
        AnimationEvent record = Event(0.3f, "OnRecord");
        record.stringParameter = "record";
        record.floatParameter = 2.5f;
        record.intParameter = 3;
        clip.AddEvent(record);
        clip.AddEvent(Event(0.35f, "OnCoroutine"));
        // Added out of order, read back in time order.
        clip.AddEvent(Event(0.01f, "OnPlain"));
        AnimationEvent[] events = clip.events;
        Debug.Log("SwingEvents: clip holds " + events.Length + ", first " + events[0].functionName + " at " +
                  events[0].time.ToString("F2") + ", material named " + (events[4].objectReferenceParameter == m_Renderer.sharedMaterial));
        try
        {
            clip.events = new AnimationEvent[] { count, null };
        }
        catch (NullReferenceException e)
        {
            Debug.Log("SwingEvents: a null event refused: " + e.Message + ", still " + clip.events.Length);
        }
        player.AddClip(clip);
        Debug.Log("SwingEvents: playing " + player.Play("SwingEvents"));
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
                  " colour " + c.x.ToString("R") + " " + c.y.ToString("R") + " " + c.z.ToString("R") + " " + c.w.ToString("R") +
                  " progress " + m_Swing.progress.ToString("R"));
        if (m_Frames > 11 && m_State.time >= 0.45f && m_Events.resumed)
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
    public float progress;

    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}

public class SwingEvents : DavaVurudirov
{
    public bool resumed;

    void OnPlain()
    {
        Debug.Log("SwingEvents: OnPlain()");
    }

    void OnCount(int count)
    {
        Debug.Log("SwingEvents: OnCount(" + count + ")");
    }

    void OnWrap(WrapMode mode)
    {
        Debug.Log("SwingEvents: OnWrap(" + mode + ")");
    }

    void OnMaterial(Material material)
    {
        Debug.Log("SwingEvents: OnMaterial(" + (material == GameObject.Find("Demo Swing").GetComponent<Renderer>().sharedMaterial) + ")");
    }

    void OnTexture(Texture texture)
    {
        Debug.Log("SwingEvents: OnTexture(null " + (texture == null) + ")");
    }

    void OnRecord(AnimationEvent e)
    {
        AnimationState state = GetComponent<Animation>()["SwingEvents"];
        Debug.Log("SwingEvents: OnRecord(" + e.functionName + " at " + e.time.ToString("F2") + ", '" + e.stringParameter + "', " +
                  e.floatParameter.ToString("F2") + ", " + e.intParameter + ", legacy " + e.isFiredByLegacy + ", animator " +
                  e.isFiredByAnimator + ", sender " + (e.animationState == state) + ")");
    }

    IEnumerator OnCoroutine()
    {
        Debug.Log("SwingEvents: coroutine started");
        yield return null;
        Debug.Log("SwingEvents: coroutine resumed");
        resumed = true;
    }
}
