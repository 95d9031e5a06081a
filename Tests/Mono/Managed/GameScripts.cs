using System;
using System.Collections;
using System.Runtime.CompilerServices;
using OstraEngine;

namespace Game.Calls
{
    // Engine-to-script calls with typed arguments and results.
    public class Calculator
    {
        public int factor = 3;
        public static int Add(int a, int b) { return a + b; }
        public static float Scale(float value, float by) { return value * by; }
        public static bool Not(bool value) { return !value; }
        public static long Wide(long value) { return value * 2; }
        public static string Greet(string name, int times)
        {
            string text = "";
            for (int i = 0; i < times; ++i)
                text += "hi " + name + ";";
            return text;
        }
        public static int Ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
        {
            return a + b + c + d + e + f + g + h + i + j;
        }
        public int Times(int value) { return value * factor; }
        public static int ArrayLength(int[] values) { return values == null ? -1 : values.Length; }
        public static void Fail(string why) { Helper.Throw(why); }
        public static int Empty() { return 7; }
        public static int Noop(int value) { return value; }
        public static string Type(object value) { return value == null ? "null" : value.GetType().Name; }
    }

    static class Helper
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw(string why) { throw new InvalidOperationException(why); }
    }

    // Calls into the engine through an internal call.
    public static class NativeCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeAdd(int a, int b);
        public static int CallNativeAdd(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = NativeAdd(sum, 1);
            return sum;
        }
        // Kept out of line so that it costs a real call, like the internal call beside it.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static int ManagedAdd(int a, int b) { return a + b; }
        public static int CallManagedAdd(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = ManagedAdd(sum, 1);
            return sum;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void NativeRaise(int kind);
        // Collections the engine call saw start while it made objects.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeAllocateUntilCollected();
        public static int AllocateInsideAnEngineCall() { return NativeAllocateUntilCollected(); }
        // What the engine raised, as "Namespace.Type|message".
        public static string Raised(int kind)
        {
            try { NativeRaise(kind); }
            catch (Exception e) { return e.GetType().FullName + "|" + e.Message; }
            return "nothing";
        }
        // Leaves what the engine raised to the engine's own invocation.
        public static void RaisedUncaught(int kind) { NativeRaise(kind); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NativeEcho(string text);
        public static string HostName() { return OstraRuntime.embeddingHostName; }
        public static void Print(string text) { Console.Write(text); }
    }

    public class Outer
    {
        public class Inner
        {
            public class Leaf {}
        }
    }
}

namespace Game.Enemies
{
    public class Boss : DavaVurudirov
    {
        void Update() {}
        IEnumerator Start() { yield return null; }
        void OnDestroy() {}
    }
}

// Script classes with good and bad callbacks.
public class PlayerScript : DavaVurudirov
{
    void Update() {}
    void LateUpdate() {}
    void Awake() {}
    void Start() {}
}

public class BadScript : DavaVurudirov
{
    void Update(int frame) {}
    IEnumerator Awake() { yield return null; }
    void OnRenderImage(RenderTexture source) {}
    void OnApplicationQuit(bool really) {}
    void OnCollisionEnter(int count) {}
    void OnTriggerEnter(object other) {}
    void OnTriggerExit(int a, int b) {}
    void OnLevelWasLoaded(int level) {}
}

public class FilterScript : DavaVurudirov
{
    void OnRenderImage(RenderTexture source, int destination) {}
    void OnAudioFilterRead(float[] data, int channels) {}
    void OnSerializeNetworkView(BitStream stream) {}
    void OnNetworkInstantiate(NetworkMessageInfo info) {}
}

public class BaseScript : DavaVurudirov
{
    public virtual void Update() {}
    void FixedUpdate() {}
}

public class DerivedScript : BaseScript
{
    public override void Update() {}
}

public class GameSettings : ScriptableObject {}
public abstract class AbstractScript : DavaVurudirov {}
public class GenericScript<T> : DavaVurudirov {}
public static class PluginCalls
{
    [System.Runtime.InteropServices.DllImport("ostratestplugin", EntryPoint = "abs")]
    static extern int PluginAbs(int value);
    [System.Runtime.InteropServices.DllImport("ostramissingplugin", EntryPoint = "abs")]
    static extern int MissingAbs(int value);
    public static int Abs(int value) { return PluginAbs(value); }
    public static string CallMissing()
    {
        try { return MissingAbs(-1).ToString(); }
        catch (DllNotFoundException) { return "DllNotFoundException"; }
    }
}

public enum WideEnum : long { A, B }
public class Fields : DavaVurudirov
{
    public int visible;
    [SerializeField] private float hidden;
    protected string kept;
    public System.Collections.Generic.List<int> numbers;
    public WideEnum wide;
}

public class PlainClass {}
public class Counted
{
    public static int constructed;
    public int value = 5;
    public Counted() { ++constructed; }
}
public class NoDefaultConstructor
{
    public int value = 9;
    public NoDefaultConstructor(int v) { value = v; }
}
public class Searchable
{
    public static int Find() { return 1; }
    public int Find(int a) { return a; }
}
public class SearchableChild : Searchable
{
    public static int Find(string s) { return 2; }
}
