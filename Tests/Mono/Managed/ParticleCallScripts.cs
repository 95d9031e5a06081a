using System.Runtime.CompilerServices;
using OstraEngine;

namespace Game.Particles
{
    // For measuring: a particle module's setter called as scripts call it, beside an internal call of
    // the same signature that does nothing.
    public static class ParticleCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptySetEnabled(ParticleSystem system, bool value);

        public static void SetEmissionEnabled(ParticleSystem system, int count)
        {
            ParticleSystem.EmissionModule emission = system.emission;
            for (int i = 0; i < count; ++i)
                emission.enabled = (i & 1) == 0;
        }

        public static void CallEmpty(ParticleSystem system, int count)
        {
            for (int i = 0; i < count; ++i)
                EmptySetEnabled(system, (i & 1) == 0);
        }
    }
}
