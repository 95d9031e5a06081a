using OstraEngine;

// The script side of the 2D script-call benchmarks: each loop makes the same calls a game would.
namespace Game.Bindings
{
    public static class Physics2DLoops
    {
        public static int RaycastNonAlloc(int rows, RaycastHit2D[] results)
        {
            int found = 0;
            for (int i = 0; i < rows; ++i)
                found += Physics2D.RaycastNonAlloc(new Vector2(-1f, (i % 20) + 0.1f), new Vector2(1f, 0f), results, 30f);
            return found;
        }

        public static int OverlapCircleNonAlloc(int count, Collider2D[] results)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += Physics2D.OverlapCircleNonAlloc(new Vector2((i % 20) + 0.5f, ((i / 20) % 20) + 0.5f), 1.2f, results);
            return found;
        }

        // One read and one write per step, as the transform benchmark's position steps.
        public static void Velocity(Rigidbody2D body, int steps)
        {
            Vector2 step = new Vector2(0.001f, 0f);
            for (int i = 0; i < steps; ++i)
                body.velocity = body.velocity + step;
        }

        public static void Position(Transform t, int steps)
        {
            Vector3 step = new Vector3(0.001f, 0f, 0f);
            for (int i = 0; i < steps; ++i)
                t.position = t.position + step;
        }
    }
}
