using System.Collections.Generic;
using OstraEngine;

namespace Game.Fields
{
    // Arrays and lists of small elements with an odd count, each followed by a marker the stream must
    // find at a four-byte boundary.
    public class SmallElementArrays : DavaVurudirov
    {
        public short[] shorts = { 1, 2, 3 };
        public int afterShorts = 0x0A0B0C0D;
        public ushort[] ushorts = { 4 };
        public int afterUshorts = 0x1A1B1C1D;
        public char[] letters = { 'A', 'B', 'C' };
        public int afterLetters = 0x2A2B2C2D;
        public List<short> shortList = new List<short> { 5, 6, 7 };
        public int afterShortList = 0x3A3B3C3D;
        public sbyte[] sbytes = { -1, 2, 3 };
        public int afterSbytes = 0x4A4B4C4D;
        public byte[] bytes = { 8 };
        public int afterBytes = 0x5A5B5C5D;
    }
}

namespace Game.Fields
{
    // References to a game object and a transform stored after this component in its file.
    public class ForwardPointer : DavaVurudirov
    {
        public GameObject target;
        public Transform targetTransform;
        public int after = 9;
        public string Describe()
        {
            return (target == null ? "null" : target.name) + "," + (targetTransform == null ? "null" : targetTransform.gameObject.name) + "," + after;
        }
    }
}
