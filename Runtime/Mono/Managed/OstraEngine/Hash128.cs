using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // A 128-bit hash (a bundle's version, say) as four words in memory order. Its text is the 16
    // bytes in memory order as 32 lower-case hex digits; hashes order as those bytes do.
    public struct Hash128 : IComparable, IComparable<Hash128>, IEquatable<Hash128>
    {
        uint m_u32_0, m_u32_1, m_u32_2, m_u32_3;

        public Hash128(uint u32_0, uint u32_1, uint u32_2, uint u32_3) { m_u32_0 = u32_0; m_u32_1 = u32_1; m_u32_2 = u32_2; m_u32_3 = u32_3; }
        public bool isValid { get { return m_u32_0 != 0 || m_u32_1 != 0 || m_u32_2 != 0 || m_u32_3 != 0; } }

        public override string ToString() { return Internal_Hash128ToString(m_u32_0, m_u32_1, m_u32_2, m_u32_3); }
        // Two digits per byte, at most 16 bytes; a character that is no hex digit counts as 0.
        public static Hash128 Parse(string hashString)
        {
            Hash128 value;
            INTERNAL_CALL_Parse(hashString, out value);
            return value;
        }

        // A word's bytes in memory order, most significant first.
        static uint MemoryOrder(uint word)
        {
            return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
        }
        public int CompareTo(Hash128 other)
        {
            uint[] mine = { m_u32_0, m_u32_1, m_u32_2, m_u32_3 };
            uint[] theirs = { other.m_u32_0, other.m_u32_1, other.m_u32_2, other.m_u32_3 };
            for (int i = 0; i < 4; ++i)
            {
                uint a = MemoryOrder(mine[i]), b = MemoryOrder(theirs[i]);
                if (a != b)
                    return a < b ? -1 : 1;
            }
            return 0;
        }
        public int CompareTo(object obj)
        {
            if (!(obj is Hash128))
                return 1;
            return CompareTo((Hash128)obj);
        }
        public bool Equals(Hash128 other)
        {
            return m_u32_0 == other.m_u32_0 && m_u32_1 == other.m_u32_1 && m_u32_2 == other.m_u32_2 && m_u32_3 == other.m_u32_3;
        }
        public override bool Equals(object obj) { return obj is Hash128 && Equals((Hash128)obj); }
        public override int GetHashCode() { return (int)(m_u32_0 ^ m_u32_1 ^ m_u32_2 ^ m_u32_3); }
        public static bool operator ==(Hash128 a, Hash128 b) { return a.Equals(b); }
        public static bool operator !=(Hash128 a, Hash128 b) { return !a.Equals(b); }
        public static bool operator <(Hash128 a, Hash128 b) { return a.CompareTo(b) < 0; }
        public static bool operator >(Hash128 a, Hash128 b) { return a.CompareTo(b) > 0; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Parse(string hashString, out Hash128 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_Hash128ToString(uint d0, uint d1, uint d2, uint d3);
    }
}
