using System.Collections.Generic;
using OstraEngine;
using OstraEngine.Experimental.Director;

// Plays in the demo's level and, every frame, lets scripts called from inside the animation passes
// pull the animated objects from under them. Four clones of "Demo Flagpole" (Animator, the demo's
// flag controller) are sent from "Lowered" to "Raised" over and over: the controller's behaviour on
// "Raised" (DemoFlagState, as the demo's data names it) rebinds its Animator, deactivates it, tries
// to destroy it at once, destroys it, takes its controller or its avatar away; the "up" clip's event
// (DemoFlag.OnFlagRaised) rebinds, deactivates, tries to destroy the Animator or the flag it animates
// at once, and destroys the flag of one clone later. DemoMover gives every pole back what was taken
// before its next run. Another clone plays a graph of its own, a clip under a mixer that is no
// animation node, and every ten frames the script destroys the clip inside it and plays a new graph.
// "Demo Swing" plays its stored legacy clip, which writes a field of DemoSwing and the colour of its
// renderer: the script's OnDidApplyAnimationProperties tries to destroy the renderer at once, and
// the script samples the component and the clip itself. The host quits after 300 frames; the last
// rows report what the scripts saw.
public class DemoMover : DavaVurudirov
{
    public static RuntimeAnimatorController flagController;
    public static int frames;
    public static int animatorsGiven;
    public static int flagsLost;
    readonly List<GameObject> m_Poles = new List<GameObject>();
    GameObject m_GraphPole;
    Animator m_GraphAnimator;
    AnimationClip m_FlagClip;
    AnimationClipPlayable m_Clip;
    GenericMixerPlayable m_Root;
    bool m_HasGraph;
    int m_Graphs;
    int m_InnerDestroyed;
    Animation m_Swing;
    AnimationClip m_SwingClip;
    bool m_Reported;

    void Start()
    {
        GameObject pole = GameObject.Find("Demo Flagpole");
        Animator animator = pole.GetComponent<Animator>();
        flagController = animator.runtimeAnimatorController;
        AnimationClip[] clips = flagController.animationClips;
        m_FlagClip = clips[clips.Length - 1];
        m_Poles.Add(pole);
        for (int i = 0; i < 4; ++i)
        {
            GameObject clone = (GameObject)Instantiate(pole);
            clone.name = "Chaos Pole " + i;
            clone.transform.position = pole.transform.position + new Vector3(1.5f * (i + 1), 0, 0);
            m_Poles.Add(clone);
        }
        m_GraphPole = (GameObject)Instantiate(pole);
        m_GraphPole.name = "Graph Pole";
        Destroy(m_GraphPole.GetComponent<DemoFlag>());
        m_GraphAnimator = m_GraphPole.GetComponent<Animator>();
        m_Swing = GameObject.Find("Demo Swing").GetComponent<Animation>();
        m_SwingClip = m_Swing.clip;
        Debug.Log("Chaos: started with " + m_Poles.Count + " poles, the flag clip " + m_FlagClip.name);
    }

    void Update()
    {
        ++frames;
        foreach (GameObject pole in m_Poles)
        {
            if (pole == null)
                continue;
            if (!pole.activeSelf)
                pole.SetActive(true);
            Animator animator = pole.GetComponent<Animator>();
            if (animator == null)
            {
                animator = pole.AddComponent<Animator>();
                ++animatorsGiven;
            }
            if (animator.runtimeAnimatorController == null)
                animator.runtimeAnimatorController = flagController;
            if (pole.transform.Find("Demo Flag") == null)
                continue;
            if (frames % 3 == 0)
            {
                animator.Play("Lowered", 0, 0.0f);
                animator.SetBool("Raised", false);
            }
            else if (frames % 3 == 1)
                animator.SetBool("Raised", true);
        }
        PlayGraphs();
        if (frames % 3 == 0)
            m_Swing.Sample();
        if (frames % 5 == 0)
            m_SwingClip.SampleAnimation(m_Swing.gameObject, (frames % 20) * 0.02f);
        if (frames % 40 == 0)
        {
            m_Swing.Rewind();
            m_Swing.Play();
        }
        if (frames == 290)
            Report();
    }

    // A clip under a mixer that is no animation node: the Animator plays the clip, until the script
    // destroys it inside the graph; then a new graph.
    void PlayGraphs()
    {
        if (frames % 10 == 1)
        {
            if (m_HasGraph)
                m_Root.Destroy();
            m_Root = GenericMixerPlayable.Create();
            m_Clip = AnimationClipPlayable.Create(m_FlagClip);
            Playable.Connect(m_Clip, m_Root);
            m_GraphAnimator.Play(m_Root);
            m_HasGraph = true;
            ++m_Graphs;
        }
        else if (frames % 10 == 6 && m_HasGraph)
        {
            m_Clip.Destroy();
            ++m_InnerDestroyed;
        }
    }

    void Report()
    {
        if (m_Reported)
            return;
        m_Reported = true;
        int alive = 0;
        foreach (GameObject pole in m_Poles)
            if (pole != null)
                ++alive;
        Debug.Log("Chaos: after " + frames + " frames, poles " + alive + ", state messages " + (DemoFlagState.entered > 50) +
                  ", events " + (DemoFlag.events > 20) + ", animators given back " + (animatorsGiven > 0) + ", flags lost " + flagsLost);
        Debug.Log("Chaos: graphs " + m_Graphs + ", inner clips destroyed " + m_InnerDestroyed + ", the graph's Animator plays " +
                  (m_GraphAnimator != null));
        Debug.Log("Chaos: swing applied " + (DemoSwing.applied > 100) + ", swing events " + (DemoSwing.events > 0) +
                  ", renderers lost " + DemoSwing.renderersLost);
    }
}

// The behaviour the demo's flag controller keeps on "Raised": told the state began, it does one thing
// after the other to the Animator that runs it.
public class DemoFlagState : StateMachineBehaviour
{
    public static int entered;

    void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller)
    {
        if (entered == 0)
            Debug.Log("Chaos: the first state message has an Animator " + (animator != null) + ", of " +
                      (animator != null ? animator.name : "nothing"));
        ++entered;
        if (animator == null)
            return;
        switch (entered % 6)
        {
        case 0: animator.Rebind(); break;
        case 1: animator.gameObject.SetActive(false); break;
        case 2: DestroyImmediate(animator); break;
        case 3: Destroy(animator); break;
        case 4: animator.runtimeAnimatorController = null; break;
        case 5: animator.avatar = null; break;
        }
    }
}

// On every pole: hears the "up" clip's event and does one thing after the other to what animates it.
public class DemoFlag : DavaVurudirov
{
    public static int events;
    int m_Events;

    void OnFlagRaised()
    {
        ++events;
        ++m_Events;
        Animator animator = GetComponent<Animator>();
        Transform flag = transform.Find("Demo Flag");
        switch (m_Events % 5)
        {
        case 0: if (animator != null) animator.Rebind(); break;
        case 1: gameObject.SetActive(false); break;
        case 2: if (animator != null) DestroyImmediate(animator); break;
        case 3: if (flag != null) DestroyImmediate(flag.gameObject); break;
        case 4:
            // One pole loses its flag for good.
            if (flag != null && name == "Chaos Pole 3" && DemoMover.flagsLost == 0)
            {
                Destroy(flag.gameObject);
                ++DemoMover.flagsLost;
            }
            break;
        }
    }
}

// Hears the stored swing clip: its events, and each sampling's write into its field, from which it
// tries to destroy the renderer the clip colours at once.
public class DemoSwing : DavaVurudirov
{
    public float progress;
    public static int applied;
    public static int events;
    public static int renderersLost;

    void OnSwing(string where)
    {
        ++events;
    }

    void OnSwingAngle(float angle)
    {
        ++events;
        DestroyImmediate(GetComponent<Renderer>());
    }

    void OnDidApplyAnimationProperties()
    {
        ++applied;
        if (applied % 10 != 1)
            return;
        DestroyImmediate(GetComponent<Renderer>());
        if (GetComponent<Renderer>() == null)
            ++renderersLost;
    }
}

public class DemoQuad : DavaVurudirov {}
