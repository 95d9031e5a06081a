using OstraEngine;

namespace Bench
{
    // The loops the physics script-call benchmarks time, each the same steps as its native twin.
    public static class PhysicsLoops
    {
        public static int Raycasts(int count)
        {
            Vector3 origin = new Vector3(0, 200, 0);
            Vector3 down = new Vector3(0, -1, 0);
            int hits = 0;
            for (int i = 0; i < count; ++i)
                if (Physics.Raycast(origin, down, 300))
                    ++hits;
            return hits;
        }

        public static int RaycastsNonAlloc(RaycastHit[] results, int count)
        {
            Vector3 origin = new Vector3(0, 200, 0);
            Vector3 down = new Vector3(0, -1, 0);
            int stored = 0;
            for (int i = 0; i < count; ++i)
                stored += Physics.RaycastNonAlloc(origin, down, results, 300);
            return stored;
        }

        public static void AddForces(Rigidbody body, int count)
        {
            Vector3 force = new Vector3(0, 0.001f, 0);
            for (int i = 0; i < count; ++i)
                body.AddForce(force);
        }
    }
}
