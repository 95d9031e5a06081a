using OstraEngine;

// On "Demo Sparks": the first collision message from the plane its sparks fall on, and a complaint
// should one update ever send two for the same body.
public class DemoSparks : DavaVurudirov
{
    bool heard;
    int lastFrame = -1;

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
