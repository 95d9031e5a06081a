using System;
using System.Collections;
using System.Runtime.CompilerServices;
using OstraEngine;

// Script components that log every callback as "<class>.<what>".
namespace Game.Life
{
    public class Lifecycle : DavaVurudirov
    {
        void Awake() { Debug.Log("Lifecycle.Awake"); }
        void OnEnable() { Debug.Log("Lifecycle.OnEnable"); }
        void Start() { Debug.Log("Lifecycle.Start"); }
        void Update() { Debug.Log("Lifecycle.Update"); }
        void OnDisable() { Debug.Log("Lifecycle.OnDisable"); }
        void OnDestroy() { Debug.Log("Lifecycle.OnDestroy"); }
    }

    public class ThrowingAwake : DavaVurudirov
    {
        void Awake() { Debug.Log("ThrowingAwake.Awake"); Fail(); }
        [MethodImpl(MethodImplOptions.NoInlining)]
        void Fail() { throw new InvalidOperationException("awake failed"); }
        void OnEnable() { Debug.Log("ThrowingAwake.OnEnable"); }
        void Start() { Debug.Log("ThrowingAwake.Start"); }
        void Update() { Debug.Log("ThrowingAwake.Update"); }
        void OnDisable() { Debug.Log("ThrowingAwake.OnDisable"); }
    }

    public class FixedOnly : DavaVurudirov
    {
        void Start() { Debug.Log("FixedOnly.Start"); }
        void FixedUpdate() { Debug.Log("FixedOnly.FixedUpdate"); }
    }

    public class MainThenStart : DavaVurudirov
    {
        void Main() { Debug.Log("MainThenStart.Main"); }
        IEnumerator Start()
        {
            Debug.Log("MainThenStart.Start");
            yield return null;
            Debug.Log("MainThenStart.Start resumed");
        }
    }

    public class DisablesItself : DavaVurudirov
    {
        void Awake() { Debug.Log("DisablesItself.Awake"); }
        void OnEnable() { Debug.Log("DisablesItself.OnEnable"); enabled = false; }
        void Start() { Debug.Log("DisablesItself.Start"); }
        void OnDisable() { Debug.Log("DisablesItself.OnDisable"); }
    }

    public class MadeByCode : ScriptableObject
    {
        void Reset() { Debug.Log("MadeByCode.Reset"); }
        void Awake() { Debug.Log("MadeByCode.Awake"); }
        void OnEnable() { Debug.Log("MadeByCode.OnEnable"); }
    }

    public abstract class AbstractScript : DavaVurudirov { void Update() { Debug.Log("AbstractScript.Update"); } }
    public class GenericScript<T> : DavaVurudirov { void Update() { Debug.Log("GenericScript.Update"); } }

    public class WithParameters : DavaVurudirov
    {
        void Update(int frame) {}
        void OnBecameVisible(int really) {}
    }
}

namespace Game.Coroutines
{
    public class Stepper : DavaVurudirov
    {
        Coroutine shared;

        public IEnumerator EveryFrame()
        {
            for (int i = 0; i < 3; ++i)
            {
                Debug.Log("Stepper.step " + i);
                yield return null;
            }
            Debug.Log("Stepper.done");
        }
        public IEnumerator EndOfFrame()
        {
            Debug.Log("Stepper.before");
            yield return new WaitForEndOfFrame();
            Debug.Log("Stepper.after");
        }
        public IEnumerator Seconds()
        {
            yield return new WaitForSeconds(0.5f);
            Debug.Log("Stepper.seconds");
        }
        public IEnumerator Instant()
        {
            Debug.Log("Stepper.instant");
            yield break;
        }
        IEnumerator Long()
        {
            yield return null;
            yield return null;
            Debug.Log("Stepper.long done");
        }
        IEnumerator Waiter(string name)
        {
            yield return shared;
            Debug.Log("Stepper.waited " + name);
        }
        public void StartWaiters()
        {
            shared = StartCoroutine(Long());
            StartCoroutine(Waiter("first"));
            StartCoroutine(Waiter("second"));
        }
        IEnumerator Child()
        {
            yield return null;
            Debug.Log("Stepper.child end");
        }
        public IEnumerator Parent()
        {
            Debug.Log("Stepper.parent start");
            yield return StartCoroutine(Child());
            Debug.Log("Stepper.parent end");
        }
        public IEnumerator NestedEnumerator()
        {
            yield return Child();
            Debug.Log("Stepper.nested end");
        }
        public IEnumerator Throws()
        {
            yield return null;
            throw new InvalidOperationException("step failed");
        }
        public IEnumerator Counted(int times)
        {
            for (int i = 0; i < times; ++i)
            {
                Debug.Log("Stepper.counted " + i);
                yield return null;
            }
        }
        public void StopByName(string name) { StopCoroutine(name); }
        public IEnumerator WaitOperation(AsyncOperation operation)
        {
            yield return operation;
            Debug.Log("Stepper.operation done");
        }
        public void StartMany(int count)
        {
            for (int i = 0; i < count; ++i)
                StartCoroutine(Counted(1));
        }
        public static void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}

namespace Game.Invokes
{
    public class Invoker : DavaVurudirov
    {
        void Tick() { Debug.Log("Invoker.Tick"); }
        void Once() { Debug.Log("Invoker.Once"); }
        public string Repeat(string name, float time, float rate)
        {
            try { InvokeRepeating(name, time, rate); return "scheduled"; }
            catch (Exception e) { return e.Message; }
        }
        public void Later(string name, float time) { Invoke(name, time); }
        public void Cancel(string name) { if (name == null) CancelInvoke(); else CancelInvoke(name); }
        public bool Pending(string name) { return name == null ? IsInvoking() : IsInvoking(name); }
    }
}

namespace Game.Messages
{
    public class ReceiverA : DavaVurudirov
    {
        void Hit(float amount) { Debug.Log("A.Hit " + amount.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void Ping() { Debug.Log("A.Ping"); }
        void Wide(long value) { Debug.Log("A.Wide " + value); }
        void Pair(int a, int b) {}
        IEnumerator Later() { Debug.Log("A.Later"); yield return null; Debug.Log("A.Later resumed"); }
        void OnBecameVisible() { Debug.Log("A.OnBecameVisible"); }
        void OnWillRenderObject() { Debug.Log("A.OnWillRenderObject"); }
        void OnCollisionEnter(Collision c) {}
    }

    public class ReceiverB : DavaVurudirov
    {
        void Hit(int amount) { Debug.Log("B.Hit " + amount); }
        void Ping() { Debug.Log("B.Ping"); }
        void OnCollisionStay(Collision c) {}
        void OnTriggerStay(object other) {}
    }

    // Engine messages with each kind of argument.
    public class EngineArguments : DavaVurudirov
    {
        void OnApplicationPause(bool paused) { Debug.Log("Args.Pause " + paused); }
        void OnJointBreak(float force) { Debug.Log("Args.Break " + force.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void OnLevelWasLoaded(int level) { Debug.Log("Args.Level " + level); }
        void OnControllerColliderHit(string hit) { Debug.Log("Args.Hit " + hit); }
        void OnParticleCollision(GameObject other) { Debug.Log("Args.Particles " + other.name); }
    }

    public class Sender : DavaVurudirov
    {
        public void Send(string name, object value) { SendMessage(name, value); }
        public void Upwards(string name) { SendMessageUpwards(name); }
        public void Broadcast(string name) { BroadcastMessage(name); }
    }
}

namespace Game.Demo
{
    public class Mover : DavaVurudirov
    {
        public float speed = 1.0f;
        void Update()
        {
            Vector3 p = transform.localPosition;
            p.x += speed;
            transform.localPosition = p;
        }
    }
}

namespace Game.Layout
{
    public static class ReapplyProbe
    {
        public static int count;
        public static RectTransform last;
        public static void Listen() { RectTransform.reapplyDrivenProperties += driven => { ++count; last = driven; }; }
        public static int Count() { return count; }
    }
}

namespace Game.Queries
{
    public interface IMarked {}
    public class Marked : DavaVurudirov, IMarked {}
    public class MarkedChild : Marked {}
    public class Other : DavaVurudirov {}

    public class Asker : DavaVurudirov
    {
        static string Names<T>(T[] items)
        {
            if (items == null) return "null";
            var parts = new System.Collections.Generic.List<string>();
            foreach (T item in items) parts.Add(item == null ? "null" : item.GetType().Name);
            return string.Join(",", parts.ToArray());
        }
        public string Own() { return Names(GetComponents<Marked>()) + "|" + Names(GetComponents<IMarked>()) + "|" +
                                     Names(GetComponents<Transform>()) + "|" + Names(GetComponents(typeof(Component))); }
        public string First() { var m = GetComponent<Marked>(); return m == null ? "null" : m.GetType().Name; }
        public string Children(bool inactive) { return Names(GetComponentsInChildren<Marked>(inactive)); }
        public string Parents() { return Names(GetComponentsInParent<Other>()); }
        public string Parent() { var o = GetComponentInParent<Other>(); return o == null ? "null" : o.GetType().Name; }
        public string FillList(int capacity)
        {
            var list = new System.Collections.Generic.List<Marked>(capacity);
            var before = capacity;
            GetComponents<Marked>(list);
            var first = list.Count + ":" + (list.Capacity == before ? "kept" : "replaced");
            return first + ":" + Names(list.ToArray());
        }
        public string ByName(string name) { var c = GetComponent(name); return c == null ? "null" : c.GetType().Name; }
        public string NullType()
        {
            try { GetComponent((System.Type)null); return "no exception"; }
            catch (System.ArgumentException e) { return e.Message; }
        }
    }
}

namespace Game.Requirements
{
    public class Needed : DavaVurudirov {}
    public class AlsoNeeded : DavaVurudirov {}
    [RequireComponent(typeof(Needed))]
    public class NeedsOne : DavaVurudirov {}
    // Requirements are collected along the script's base classes.
    [RequireComponent(typeof(AlsoNeeded), typeof(Transform))]
    public class NeedsMore : NeedsOne {}

    [DisallowMultipleComponent]
    public class Single : DavaVurudirov {}
    public class SingleDerived : Single {}
}
