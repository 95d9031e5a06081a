using System.Collections;
using OstraEngine;

// A game whose script puts the scripting runtime's record-keeping through its paces: coroutines
// (finished, waiting and stopped), delayed and repeated invocations, messages with the wrong number
// of parameters, components that cannot be added, a script whose Awake throws, and Destroy. It
// takes the level's DemoMover slot, so the level names it.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    int m_Repeats;
    GameObject m_Doomed;

    void Start()
    {
        StartCoroutine(Finishes());
        StartCoroutine(WaitsForever());
        StartCoroutine("Named", 3);
        StartCoroutine(Nested());
        Coroutine stopped = StartCoroutine(WaitsForever());
        Debug.Log("Workout: coroutine to stop " + (stopped == null ? "null" : "running"));
        try
        {
            StopCoroutine(stopped);
        }
        catch (System.Exception e)
        {
            Debug.Log("Workout: StopCoroutine threw " + e.GetType().Name);
        }
        Invoke("Later", 0.05f);
        Invoke("NeverRuns", 1000.0f);
        InvokeRepeating("Repeat", 0.0f, 0.02f);

        SendMessage("TakesTwo", 1, SendMessageOptions.DontRequireReceiver);
        SendMessage("TakesNone", 5, SendMessageOptions.DontRequireReceiver);
        SendMessage("TakesOne");
        SendMessage("NobodyHasThis", 1, SendMessageOptions.RequireReceiver);
        BroadcastMessage("TakesTwo", "text", SendMessageOptions.DontRequireReceiver);

        Component added = gameObject.AddComponent(typeof(Transform));
        Debug.Log("Workout: second transform " + (added == null ? "refused" : "added"));
        try
        {
            gameObject.AddComponent(typeof(NotAComponent));
        }
        catch (System.Exception e)
        {
            Debug.Log("Workout: AddComponent threw " + e.GetType().Name);
        }
        gameObject.AddComponent<ThrowsInAwake>();

        m_Doomed = new GameObject("Workout doomed");
        m_Doomed.AddComponent<Helper>();
        Destroy(m_Doomed);
        GameObject later = new GameObject("Workout later");
        later.AddComponent<Helper>();
        Destroy(later, 0.1f);
        Debug.Log("Workout: started");
    }

    IEnumerator Finishes()
    {
        yield return null;
        yield return new WaitForSeconds(0.01f);
        Debug.Log("Workout: a coroutine finished");
    }

    IEnumerator WaitsForever()
    {
        while (true)
            yield return new WaitForSeconds(0.5f);
    }

    IEnumerator Named(int count)
    {
        for (int i = 0; i < count; ++i)
            yield return null;
    }

    IEnumerator Nested()
    {
        yield return StartCoroutine(Finishes());
        yield return new WaitForEndOfFrame();
        yield return new WaitForFixedUpdate();
    }

    void TakesTwo(int a, int b) {}
    void TakesNone() {}
    void TakesOne(int a) {}
    void Later() { Debug.Log("Workout: invoked later"); }
    void NeverRuns() {}
    void Repeat()
    {
        if (++m_Repeats == 3)
            CancelInvoke("Repeat");
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 30)
            Debug.Log("Workout: 30 frames, doomed object " + (m_Doomed == null ? "gone" : "still there"));
        // The game ends itself once its records are made: a slow machine still sees every step.
        if (m_Frames == 35)
        {
            Debug.Log("Workout: quitting");
            Application.Quit();
        }
    }
}

public class NotAComponent {}

public class Helper : DavaVurudirov
{
    IEnumerator Start()
    {
        while (true)
            yield return null;
    }
}

public class ThrowsInAwake : DavaVurudirov
{
    void Awake()
    {
        StartCoroutine(Waits());
        Invoke("Never", 100.0f);
        throw new System.InvalidOperationException("Workout: thrown in Awake");
    }

    IEnumerator Waits()
    {
        yield return new WaitForSeconds(100.0f);
    }

    void Never() {}
}
