using System;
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
        new GameObject("Workout particles").AddComponent<ParticleRows>();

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

// The particle system's script rows on a system made at run time: playback, the curve and burst
// records, the clamped indices and counts, module structures made without a system, and particles
// written from script that the storage keeps valid.
public class ParticleRows : DavaVurudirov
{
    static string F(float v)
    {
        return v.ToString("0.00");
    }

    static string V(Vector3 v)
    {
        return F(v.x) + "," + F(v.y) + "," + F(v.z);
    }

    static void Expect(string what, Action action)
    {
        try
        {
            action();
            Debug.Log("Particles: " + what + " did not throw");
        }
        catch (NullReferenceException e)
        {
            Debug.Log("Particles: " + what + " threw " + e.Message);
        }
    }

    IEnumerator Start()
    {
        yield return null;
        ParticleSystem ps = gameObject.AddComponent<ParticleSystem>();
        ps.loop = false;
        ps.startDelay = 1;
        ps.Simulate(2.5f, false, true);
        Debug.Log("Particles: simulated to " + F(ps.time) + " of " + F(ps.duration) + ", paused " + ps.isPaused);

        ps.Stop();
        ps.Clear();
        ps.Emit(5);
        Debug.Log("Particles: Emit(5) on a stopped system gave " + ps.particleCount + ", playing " + ps.isPlaying);
        ps.Stop();
        ps.Clear();
        Debug.Log("Particles: stopped and cleared, alive " + ps.IsAlive());

        ParticleSystem.EmissionModule emission = ps.emission;
        emission.rate = new ParticleSystem.MinMaxCurve(2, 4);
        ParticleSystem.MinMaxCurve rate = emission.rate;
        Debug.Log("Particles: two constants read " + F(rate.constantMin) + " and " + F(rate.constantMax) + ", scalar " + F(ps.emissionRate));
        emission.rate = new ParticleSystem.MinMaxCurve(0, 0);
        Debug.Log("Particles: two zero constants store scalar " + ps.emissionRate.ToString("0.000"));
        AnimationCurve ramp = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
        ParticleSystem.SizeOverLifetimeModule size = ps.sizeOverLifetime;
        size.x = new ParticleSystem.MinMaxCurve(3, ramp);
        ParticleSystem.MinMaxCurve grown = size.x;
        Debug.Log("Particles: curve mode " + grown.mode + " x" + F(grown.curveScalar) + " at 0.5 " + F(grown.curveMax.Evaluate(0.5f)));
        ParticleSystem.ColorOverLifetimeModule colour = ps.colorOverLifetime;
        colour.color = new ParticleSystem.MinMaxGradient(new Color(1, 0, 0, 1), new Color(0, 0, 1, 1));
        ParticleSystem.MinMaxGradient twoColours = colour.color;
        Debug.Log("Particles: two colours " + twoColours.mode + " " + F(twoColours.colorMin.r) + " " + F(twoColours.colorMax.b));

        ParticleSystem.Burst[] bursts = new ParticleSystem.Burst[6];
        for (int i = 0; i < bursts.Length; ++i)
            bursts[i] = new ParticleSystem.Burst(i * 0.5f, (ushort)(i + 1), (ushort)(i + 2));
        emission.SetBursts(bursts, -1);
        ParticleSystem.Burst[] two = new ParticleSystem.Burst[2];
        int read = emission.GetBursts(two);
        Debug.Log("Particles: bursts stored " + emission.burstCount + ", read " + read + ", second " + F(two[1].time) + " " +
                  two[1].minCount + "-" + two[1].maxCount);

        ParticleSystem.CollisionModule collision = ps.collision;
        collision.SetPlane(9, transform);
        Debug.Log("Particles: plane 9 went to slot 5 " + (collision.GetPlane(5) == transform) + ", slot 0 empty " +
                  (collision.GetPlane(0) == null) + ", maxima " + collision.maxPlaneCount + " " + ps.trigger.maxColliderCount);

        ParticleSystem.TextureSheetAnimationModule sheet = ps.textureSheetAnimation;
        sheet.numTilesX = 0;
        sheet.numTilesY = 100000;
        ps.maxParticles = -5;
        ParticleSystem.SubEmittersModule sub = ps.subEmitters;
        sub.SetDeath(7, ps);
        ParticleSystem.SizeBySpeedModule bySpeed = ps.sizeBySpeed;
        bySpeed.range = new Vector2(5, 1);
        Debug.Log("Particles: tiles " + sheet.numTilesX + "x" + sheet.numTilesY + ", maxParticles " + ps.maxParticles + ", death slot 1 " +
                  (sub.death1 == ps) + ", range " + bySpeed.range.x.ToString("0.000") + " " + bySpeed.range.y.ToString("0.000"));

        ParticleSystem.EmissionModule made = new ParticleSystem.EmissionModule();
        Expect("a made module's setter", () => { made.enabled = true; });
        Expect("a made module's curve getter", () => { ParticleSystem.MinMaxCurve c = made.rate; });
        ParticleSystem.ShapeModule madeShape = new ParticleSystem.ShapeModule();
        Debug.Log("Particles: a made module reads " + F(madeShape.radius) + " " + madeShape.enabled + " " + made.GetBursts(two));

        // Particles written from script: a NaN position and a lifetime past its start, more than the maximum.
        ps.maxParticles = 3;
        ParticleSystem.Particle[] written = new ParticleSystem.Particle[5];
        for (int i = 0; i < written.Length; ++i)
        {
            written[i].position = new Vector3(i, float.NaN, 1);
            written[i].startSize3D = new Vector3(0.5f, 2, 3);
            written[i].startLifetime = 2;
            written[i].lifetime = i == 0 ? 1 : 50;
            written[i].startColor = new Color32(10, 20, 30, 255);
        }
        ps.SetParticles(written, written.Length);
        ParticleSystem.Particle[] back = new ParticleSystem.Particle[8];
        int got = ps.GetParticles(back);
        Debug.Log("Particles: wrote 5 into a maximum of 3, read " + got + ": " + V(back[0].position) + " life " + F(back[0].lifetime) + "/" +
                  F(back[0].startLifetime) + ", second life " + F(back[1].lifetime) + ", size3D " + V(back[0].GetCurrentSize3D(ps)) +
                  ", colour " + back[0].GetCurrentColor(ps).g);
        ps.SetParticles(written, -1);
        Debug.Log("Particles: size -1 wrote " + ps.particleCount);
        ps.maxParticles = 100;
        ParticleSystem.EmitParams emit = new ParticleSystem.EmitParams();
        emit.position = new Vector3(4, 5, 6);
        emit.startColor = new Color32(1, 2, 3, 4);
        ps.Clear();
        ps.Emit(emit, 2);
        ps.GetParticles(back);
        Debug.Log("Particles: emitted with parameters " + ps.particleCount + " at " + V(back[1].position) + " colour " + back[1].startColor.b);

        ParticleSystemRenderer renderer = GetComponent<ParticleSystemRenderer>();
        renderer.renderMode = ParticleSystemRenderMode.Stretch;
        renderer.pivot = new Vector3(0, 1, 0);
        Debug.Log("Particles: renderer mode " + renderer.renderMode + ", pivot " + V(renderer.pivot) + ", meshes " + renderer.meshCount);
        Destroy(ps);
        yield return null;
        Expect("a destroyed system's emission module", () => { emission.enabled = false; });
        Debug.Log("Particles: done");
        StartCoroutine(LegacyRows());
    }

    // The legacy emitter and animator on an object of their own.
    IEnumerator LegacyRows()
    {
        GameObject holder = new GameObject("Workout legacy");
        ParticleEmitter emitter = holder.AddComponent<EllipsoidParticleEmitter>();
        ParticleAnimator animator = holder.AddComponent<ParticleAnimator>();
        emitter.minEmission = 50;
        emitter.maxEmission = 50;
        emitter.Simulate(0.016f);
        int first = emitter.particleCount;
        emitter.Simulate(0.016f);
        Debug.Log("Legacy: rate 50 stepped twice gave " + first + " then " + emitter.particleCount);
        emitter.ClearParticles();
        emitter.minEmission = emitter.maxEmission = 1000;
        emitter.minEnergy = emitter.maxEnergy = 100;
        emitter.Simulate(100);
        Debug.Log("Legacy: 1000 a second living 100 capped at " + emitter.particleCount);
        Particle[] many = new Particle[20000];
        for (int i = 0; i < many.Length; ++i)
        {
            many[i].energy = i == 1 ? 0 : 1;
            many[i].startEnergy = 1;
            many[i].position = new Vector3(i, 0, 0);
        }
        emitter.particles = many;
        Particle[] back = emitter.particles;
        Debug.Log("Legacy: wrote 20000, holds " + emitter.particleCount + ", second at " + back[1].position.x);
        emitter.minEnergy = -1;
        Debug.Log("Legacy: negative energy stored as " + emitter.minEnergy);
        try
        {
            animator.colorAnimation = new Color[4];
            Debug.Log("Legacy: four colours were taken");
        }
        catch (Exception e)
        {
            Debug.Log("Legacy: four colours threw" + e.Message);
        }
        Color[] keys = animator.colorAnimation;
        Debug.Log("Legacy: colour keys " + keys.Length + ", first alpha " + keys[0].a.ToString("0.00"));

        // The renderer's sheet: 4 x 2 tiles, frames by rows from the top; tile counts below 1 store 1.
        ParticleRenderer renderer = holder.AddComponent<ParticleRenderer>();
        renderer.uvAnimationXTile = 4;
        renderer.uvAnimationYTile = 2;
        Rect[] tiles = renderer.uvTiles;
        Debug.Log("Legacy: 4 x 2 tiles give " + tiles.Length + ", frame 0 " + tiles[0] + ", frame 5 " + tiles[5]);
        renderer.uvAnimationXTile = 0;
        Debug.Log("Legacy: x tile 0 stored " + renderer.uvAnimationXTile + ", frames " + renderer.uvTiles.Length);
        renderer.uvTiles = new Rect[] { new Rect(0.5f, 0.5f, 0.5f, 0.5f) };
        Debug.Log("Legacy: a script's frame " + renderer.uvTiles[0]);
        try
        {
            renderer.uvTiles = null;
            Debug.Log("Legacy: null frames were taken");
        }
        catch (NullReferenceException)
        {
            Debug.Log("Legacy: null frames threw");
        }
        renderer.particleRenderMode = (ParticleRenderMode)7;
        renderer.uvAnimationCycles = -2;
        renderer.maxParticleSize = -1;
        Debug.Log("Legacy: mode " + (int)renderer.particleRenderMode + ", cycles " + renderer.uvAnimationCycles +
                  ", max size " + renderer.maxParticleSize);

        // Autodestruct: short-lived particles, emission switched off, the object goes once they are gone.
        // The renderer draws them meanwhile (mode 7 as a billboard).
        emitter.ClearParticles();
        emitter.minEnergy = emitter.maxEnergy = 0.01f;
        emitter.minEmission = emitter.maxEmission = 2000;
        animator.autodestruct = true;
        yield return null;
        yield return null;
        emitter.emit = false;
        int frames = 0;
        while (holder != null && frames < 20)
        {
            yield return null;
            ++frames;
        }
        Debug.Log("Legacy: autodestructed " + (holder == null));
    }
}
