using System;
using OstraEngine;

// A game whose scripts work the particle systems hard for 300 frames: a sorted system in view is
// read and written every frame (while the render thread builds its geometry), a system with a
// sub-emitter is simulated far ahead, systems destroy themselves in their own collision and
// trigger handlers (at once, which is refused, and then at the end of the frame), a trigger handler
// takes another system off the update list, a paused system is moved, and a system with a
// sub-emitter is restarted twice with the same seed. It takes the level's DemoMover slot.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    ParticleSystem m_Pipe;
    ParticleSystem m_Far;
    ParticleSystem m_Paused;
    ParticleSystem m_Parent;
    ParticleSystem m_Child;
    Transform m_Floor;
    ParticleSystem.Particle[] m_Buffer = new ParticleSystem.Particle[4000];
    string m_FirstRestart;
    float m_PausedStart;

    public static int CollisionDestroyed;
    public static int TriggerDestroyed;
    public static int Refused;
    public static ParticleSystem Bystander;

    static string F(float value)
    {
        return value.ToString("0.00");
    }

    static ParticleSystem NewSystem(string name, Vector3 position)
    {
        GameObject go = new GameObject(name);
        go.transform.position = position;
        return go.AddComponent<ParticleSystem>();
    }

    void Start()
    {
        GameObject demo = GameObject.Find("Demo Particles");
        Vector3 inView = demo != null ? demo.transform.position : Vector3.zero;

        m_Pipe = NewSystem("Particles pipe", inView);
        m_Pipe.maxParticles = 3000;
        m_Pipe.emissionRate = 800;
        m_Pipe.startLifetime = 2;
        m_Pipe.startSize = 0.2f;
        m_Pipe.GetComponent<ParticleSystemRenderer>().sortMode = ParticleSystemSortMode.Distance;
        m_Pipe.Play();

        GameObject floor = new GameObject("Particles floor");
        floor.transform.position = new Vector3(0, -2, 0);
        m_Floor = floor.transform;

        // Nothing to emit and a sub-emitter: simulated far ahead below.
        m_Far = NewSystem("Particles far", new Vector3(20, 0, 0));
        ParticleSystem farChild = NewSystem("Particles far child", new Vector3(20, 0, 0));
        m_Far.emissionRate = 0;
        farChild.emissionRate = 0;
        farChild.Stop();
        ParticleSystem.SubEmittersModule farSub = m_Far.subEmitters;
        farSub.enabled = true;
        farSub.death0 = farChild;

        m_Paused = NewSystem("Particles paused", new Vector3(-30, 0, 0));
        m_Paused.simulationSpace = ParticleSystemSimulationSpace.Local;
        m_Paused.emissionRate = 0;
        m_Paused.startSpeed = 0;
        m_Paused.startLifetime = 100;
        m_Paused.Emit(10);

        Bystander = NewSystem("Particles bystander", new Vector3(0, 30, 0));
        Bystander.emissionRate = 50;

        // A parent whose particles die into a child of random counts and directions.
        m_Parent = NewSystem("Particles parent", new Vector3(0, 0, 40));
        m_Child = NewSystem("Particles child", new Vector3(0, 0, 40));
        m_Parent.useAutoRandomSeed = false;
        m_Parent.randomSeed = 77;
        m_Parent.emissionRate = 30;
        m_Parent.startLifetime = 0.25f;
        m_Child.useAutoRandomSeed = false;
        m_Child.randomSeed = 5;
        m_Child.emissionRate = 0;
        m_Child.startLifetime = 50;
        m_Child.maxParticles = 5000;
        ParticleSystem.EmissionModule childEmission = m_Child.emission;
        childEmission.SetBursts(new ParticleSystem.Burst[] {new ParticleSystem.Burst(0, 2, 7)});
        m_Child.Stop();
        ParticleSystem.SubEmittersModule sub = m_Parent.subEmitters;
        sub.enabled = true;
        sub.death0 = m_Child;
        m_Parent.Stop();

        // Script-side records the engine reads as its own.
        ParticleSystem.Burst[] back = new ParticleSystem.Burst[1];
        ParticleSystem.EmissionModule pipeEmission = m_Pipe.emission;
        pipeEmission.SetBursts(new ParticleSystem.Burst[] {new ParticleSystem.Burst(0.5f, 40000, 60000)});
        pipeEmission.GetBursts(back);
        Debug.Log("Particles game: burst " + back[0].minCount + "-" + back[0].maxCount + ", local space " +
                  m_Paused.simulationSpace + " " + (int)m_Paused.simulationSpace);
        pipeEmission.SetBursts(new ParticleSystem.Burst[0]);
    }

    void SpawnDoomed()
    {
        // Falls onto the floor plane: its collision handler destroys it.
        ParticleSystem faller = NewSystem("Particles faller", new Vector3(5, 0, 0));
        faller.transform.rotation = Quaternion.Euler(90, 0, 0);
        faller.startSpeed = 20;
        faller.emissionRate = 100;
        ParticleSystem.CollisionModule collision = faller.collision;
        collision.enabled = true;
        collision.type = 0;
        collision.SetPlane(0, m_Floor);
        collision.sendCollisionMessages = true;
        faller.gameObject.AddComponent<DiesOnCollision>();

        // Its trigger handler runs every frame it plays: the first destroys it.
        ParticleSystem triggered = NewSystem("Particles triggered", new Vector3(-5, 0, 0));
        triggered.emissionRate = 100;
        ParticleSystem.TriggerModule trigger = triggered.trigger;
        trigger.enabled = true;
        triggered.gameObject.AddComponent<DiesOnTrigger>();
    }

    string Snapshot()
    {
        double sum = 0;
        int parentCount = m_Parent.GetParticles(m_Buffer);
        for (int i = 0; i < parentCount; ++i)
            sum += m_Buffer[i].position.x * 3 + m_Buffer[i].velocity.y * 7 + m_Buffer[i].lifetime;
        int childCount = m_Child.GetParticles(m_Buffer);
        for (int i = 0; i < childCount; ++i)
            sum += m_Buffer[i].position.z * 5 + m_Buffer[i].velocity.x * 11 + m_Buffer[i].velocity.y;
        return "parent " + parentCount + " child " + childCount + " sum " + sum.ToString("0.0000");
    }

    void Update()
    {
        ++m_Frames;
        // Getters and setters every frame, each of which completes the particle jobs.
        m_Pipe.startSize = 0.2f + (m_Frames % 10) * 0.01f;
        m_Pipe.startColor = new Color(1, (m_Frames % 5) * 0.2f, 0.5f, 1);
        m_Pipe.emissionRate = 700 + m_Frames % 200;
        ParticleSystem.EmissionModule emission = m_Pipe.emission;
        emission.rate = new ParticleSystem.MinMaxCurve(600, 900);
        int read = m_Pipe.GetParticles(m_Buffer);
        if (read > 0)
        {
            m_Buffer[0].velocity = new Vector3(0, 1, 0);
            m_Buffer[0].angularVelocity = 90;
            m_Pipe.SetParticles(m_Buffer, read);
        }
        float unused = m_Pipe.time + m_Pipe.particleCount + m_Pipe.startSpeed + (m_Pipe.isPlaying ? 1 : 0);
        if (float.IsNaN(unused))
            Debug.Log("Particles game: a getter read NaN");

        if (m_Frames % 20 == 5 && m_Frames < 280)
            SpawnDoomed();

        if (m_Frames == 50)
        {
            m_Far.Simulate(600000.0f);
            Debug.Log("Particles game: simulated 600000 s ahead, " + m_Far.particleCount + " particles, paused " + m_Far.isPaused);
            m_Far.Simulate(1.0e9f, true, false);
            Debug.Log("Particles game: simulated 1e9 s on, " + m_Far.particleCount + " particles");
        }

        if (m_Frames == 10)
        {
            m_Paused.Pause();
            m_PausedStart = m_Paused.GetComponent<Renderer>().bounds.center.x;
        }
        if (m_Frames > 10 && m_Frames <= 60)
            m_Paused.transform.position += new Vector3(1, 0, 0);
        if (m_Frames == 61)
            Debug.Log("Particles game: a paused system moved 50, its bounds " +
                      F(m_Paused.GetComponent<Renderer>().bounds.center.x - m_PausedStart) + ", its particles " +
                      m_Paused.particleCount);

        if (m_Frames == 100 || m_Frames == 200)
        {
            m_Child.Clear();
            m_Parent.Simulate(1.0f, false, true, true);
            string snapshot = Snapshot();
            Debug.Log("Particles game: restart " + (m_Frames / 100) + " " + snapshot);
            if (m_Frames == 100)
                m_FirstRestart = snapshot;
            else
                Debug.Log("Particles game: both restarts alike " + (snapshot == m_FirstRestart));
            m_Parent.Play();
        }

        if (m_Frames == 300)
        {
            Debug.Log("Particles game: 300 frames, destroyed by their collision handlers " + (CollisionDestroyed > 0) +
                      ", by their trigger handlers " + (TriggerDestroyed > 0) + ", refused at once " + (Refused > 0) +
                      ", bystander paused " + Bystander.isPaused);
            Application.Quit();
        }
    }
}

public class DiesOnCollision : DavaVurudirov
{
    bool m_Done;

    void OnParticleCollision(GameObject other)
    {
        if (m_Done)
            return;
        m_Done = true;
        ParticleSystem own = GetComponent<ParticleSystem>();
        DestroyImmediate(own);
        if (own != null)
            ++DemoMover.Refused;
        // What the handler may still read of its system.
        float unused = own.particleCount + own.time;
        if (float.IsNaN(unused))
            Debug.Log("Particles game: a destroyed system read NaN");
        Destroy(gameObject);
        ++DemoMover.CollisionDestroyed;
    }
}

public class DiesOnTrigger : DavaVurudirov
{
    bool m_Done;

    void OnParticleTrigger()
    {
        if (m_Done)
            return;
        m_Done = true;
        // Another system leaves the update list in the middle of the frame's finish.
        DemoMover.Bystander.Pause();
        DestroyImmediate(gameObject);
        if (this != null)
            ++DemoMover.Refused;
        Destroy(gameObject);
        ++DemoMover.TriggerDestroyed;
    }
}
