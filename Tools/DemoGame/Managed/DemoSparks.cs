using System.Collections.Generic;
using OstraEngine;

// On "Demo Sparks": the first collision message from the plane its sparks fall on, a complaint
// should one update ever send two for the same body, and the first trigger message (no physics
// module: its trigger has no collider, so nothing is inside).
public class DemoSparks : DavaVurudirov
{
    bool heard;
    bool heardTrigger;
    int lastFrame = -1;

    void OnParticleTrigger()
    {
        if (heardTrigger)
            return;
        heardTrigger = true;
        List<ParticleSystem.Particle> inside = new List<ParticleSystem.Particle>();
        int n = GetComponent<ParticleSystem>().GetTriggerParticles(ParticleSystemTriggerEventType.Inside, inside);
        Debug.Log("DemoSparks: OnParticleTrigger, " + n + " inside");
    }

    void OnParticleCollision(GameObject other)
    {
        if (!heard)
            Debug.Log("DemoSparks: OnParticleCollision from '" + other.name + "'");
        heard = true;
        int frame = Time.frameCount;
        if (frame == lastFrame)
            Debug.Log("DemoSparks: two collision messages in one frame");
        lastFrame = frame;
    }
}

// On "Demo Spark Plane": the first collision message from the system whose sparks hit it.
public class DemoSparkPlane : DavaVurudirov
{
    bool heard;

    void OnParticleCollision(GameObject other)
    {
        if (!heard)
            Debug.Log("DemoSparkPlane: OnParticleCollision from '" + other.name + "'");
        heard = true;
    }
}

// On "Demo World Sparks": the first collision message from the collider its sparks fall on.
public class DemoWorldSparks : DavaVurudirov
{
    bool heard;

    void OnParticleCollision(GameObject other)
    {
        if (!heard)
            Debug.Log("DemoWorldSparks: OnParticleCollision from '" + other.name + "'");
        heard = true;
    }
}
