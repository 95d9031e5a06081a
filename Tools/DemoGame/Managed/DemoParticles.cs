using OstraEngine;

// On "Demo Particles": the system's start colour set through the script API, its particles cleared
// and five emitted at once, all of the new colour.
public class DemoParticles : DavaVurudirov
{
    void Start()
    {
        ParticleSystem system = GetComponent<ParticleSystem>();
        system.startColor = new Color(0.2f, 1.0f, 0.6f, 1.0f);
        system.Clear();
        system.Emit(5);
        Debug.Log("DemoParticles: Emit(5) gave " + system.particleCount + " particles");
    }
}
