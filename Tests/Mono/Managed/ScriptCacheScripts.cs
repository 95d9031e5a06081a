using System.Collections;
using OstraEngine;

// Stand-ins for engine component classes the engine assembly does not declare: the engine maps a
// managed class to an engine class by its name.
namespace Game.Physics
{
    public class Collider : Component {}
    public class BoxCollider : Collider {}
    public class Rigidbody : Component {}
}

namespace Game.Messages
{
    // One message method per class, so that each class shows one verdict.
    public class TriggerAsComponent : DavaVurudirov { void OnTriggerEnter(Component other) {} }
    public class TriggerAsCollider : DavaVurudirov { void OnTriggerEnter(Game.Physics.Collider other) {} }
    public class TriggerAsBoxCollider : DavaVurudirov { void OnTriggerEnter(Game.Physics.BoxCollider other) {} }
    public class TriggerAsRigidbody : DavaVurudirov { void OnTriggerEnter(Game.Physics.Rigidbody other) {} }
    public class TriggerWithoutParameter : DavaVurudirov { void OnTriggerEnter() {} }
    public class CollisionAsCollision : DavaVurudirov { void OnCollisionEnter(Collision collision) {} }
    public class CollisionAsObject : DavaVurudirov { void OnCollisionEnter(object collision) {} }
    public class CollisionAsCollision2D : DavaVurudirov { void OnCollisionEnter(Collision2D collision) {} }
    public class Collision2DAsCollision2D : DavaVurudirov { void OnCollisionEnter2D(Collision2D collision) {} }
    public class ConnectedAsPlayer : DavaVurudirov { void OnPlayerConnected(NetworkPlayer player) {} }
    public class ConnectedAsString : DavaVurudirov { void OnPlayerConnected(string player) {} }

    // A base script's methods are found from the derived class; the derived definition wins.
    public class BaseWithMessages : DavaVurudirov
    {
        protected void OnDestroy() {}
        protected virtual void OnEnable() {}
        protected void OnApplicationQuit() {}
    }
    public class DerivedWithMessages : BaseWithMessages
    {
        protected override void OnEnable() {}
        new void OnApplicationQuit() {}
        static void OnDisable() {}
    }

    public class AnimatorBehaviour : StateMachineBehaviour
    {
        void OnStateEnter(Object animator, int layer) {}
        void OnStateExit(int animator, int layer) {}
    }
    [SharedBetweenAnimators]
    public class SharedAnimatorBehaviour : StateMachineBehaviour {}

    public class RemoteCalls : DavaVurudirov
    {
        [RPC] void Fire(int power) {}
        [RPC] void Jump() {}
        void NotRemote() {}
    }
    public class RemoteCallsChild : RemoteCalls
    {
        [RPC] void Duck() {}
    }
}
