using OstraEngine;

namespace Game.Json
{
    public class Paint { public Color32 tint = new Color32(1, 2, 3, 4); public Color32[] swatches = { new Color32(5, 6, 7, 8) }; }
    public class Masked { public LayerMask mask = 37; }

    // A struct that sees its own fields in its callbacks: OnBeforeSerialize's change is what is
    // written, and OnAfterDeserialize sees what was read.
    [System.Serializable]
    public struct Stamped : ISerializationCallbackReceiver
    {
        public int value;
        public int seenAfterRead;
        public void OnBeforeSerialize() { value += 100; }
        public void OnAfterDeserialize() { seenAfterRead = value; }
    }
    public class StampedHolder { public Stamped stamp; }

    public static class JsonValueCases
    {
        public static string Color32Text()
        {
            Paint read = JsonUtility.FromJson<Paint>("{\"tint\":{\"r\":9,\"g\":8,\"b\":7,\"a\":6},\"swatches\":[{\"r\":1,\"g\":1,\"b\":2,\"a\":3}]}");
            return JsonUtility.ToJson(new Paint()) + " " + read.tint.r + "," + read.tint.g + "," + read.tint.b + "," + read.tint.a +
                   " " + read.swatches.Length + ":" + read.swatches[0].a;
        }

        public static string LayerMaskText()
        {
            string result = JsonUtility.ToJson(new Masked());
            foreach (string stored in new[] { "{\"mask\":{\"serializedVersion\":\"1\",\"m_Bits\":33}}",
                                              "{\"mask\":{\"serializedVersion\":1,\"m_Bits\":33}}",
                                              "{\"mask\":{\"m_Bits\":33}}",
                                              "{\"mask\":{\"m_Bits\":3}}",
                                              "{\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":33}}" })
                result += " " + JsonUtility.FromJson<Masked>(stored).mask.value.ToString("X");
            return result;
        }

        public static string StructCallbacks()
        {
            StampedHolder holder = new StampedHolder();
            holder.stamp.value = 5;
            string text = JsonUtility.ToJson(holder);
            StampedHolder read = JsonUtility.FromJson<StampedHolder>("{\"stamp\":{\"value\":42}}");
            Stamped alone = new Stamped();
            alone.value = 7;
            return text + " " + read.stamp.value + " " + read.stamp.seenAfterRead + " " + JsonUtility.ToJson(alone);
        }
    }
}
