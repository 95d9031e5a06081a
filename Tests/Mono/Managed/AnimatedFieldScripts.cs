using OstraEngine;

// Scripts whose fields animation curves write through the binding cache.
namespace Game.Animated
{
    public class AnimatedFields : DavaVurudirov
    {
        public float speed = 2.0f;
        public bool armed;
        public Vector3 offset = new Vector3(1.0f, 2.0f, 3.0f);
        public GameObject target;
        public Transform anchor;
        // A script component: never offered to object-reference curves.
        public AnimatedFields buddy;
        float hidden = 5.0f;

        public float Hidden() { return hidden; }
    }

    public class OtherAnimatedFields : DavaVurudirov
    {
        public float speed = 7.0f;
    }
}
