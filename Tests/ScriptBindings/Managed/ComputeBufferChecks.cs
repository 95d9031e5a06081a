using System;
using OstraEngine;

namespace GraphicsChecks
{
    public static class ComputeBufferChecks
    {
        struct Named
        {
            public int id;
            public string name;
        }

        static int Changed(byte[] guard, byte expected)
        {
            int changed = 0;
            foreach (byte b in guard)
                if (b != expected)
                    ++changed;
            return changed;
        }

        // Arrays whose elements are smaller than the script's measure of them (a bool is one byte in
        // the array, four to Marshal.SizeOf) move their own bytes only, each way; the guard allocated
        // right after the array stays as it was, and a collection finds the heap whole.
        public static string ArraysMoveTheirOwnBytes()
        {
            Report report = new Report();
            ComputeBuffer buffer = new ComputeBuffer(64, 4);
            int[] ones = new int[64];
            for (int i = 0; i < ones.Length; ++i)
                ones[i] = 0x01010101;
            buffer.SetData(ones);

            bool[] flags = new bool[64];
            byte[] guard = new byte[512];
            buffer.GetData(flags);
            report.Add("guard bytes changed by GetData(bool[64])", Changed(guard, 0));
            int set = 0;
            foreach (bool flag in flags)
                if (flag)
                    ++set;
            report.Add("flags read", set);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            report.Add("collected", true);

            // Writing from a bool[16] reaches 4 elements of the buffer's 64; the rest keeps its bytes.
            bool[] some = new bool[16];
            byte[] after = new byte[512];
            for (int i = 0; i < after.Length; ++i)
                after[i] = 0x7F;
            buffer.SetData(some);
            int[] back = new int[64];
            buffer.GetData(back);
            int zeroed = 0;
            foreach (int word in back)
                if (word == 0)
                    ++zeroed;
            report.Add("buffer words SetData(bool[16]) cleared", zeroed);
            report.Add("guard bytes changed by SetData(bool[16])", Changed(after, 0x7F));

            // Whole elements only: 10 floats into 4 elements of 8 bytes move 32 bytes.
            ComputeBuffer wide = new ComputeBuffer(4, 8);
            float[] ten = new float[10];
            for (int i = 0; i < ten.Length; ++i)
                ten[i] = i + 1;
            wide.SetData(ten);
            float[] read = new float[10];
            wide.GetData(read);
            report.Add("floats back", string.Join(" ", Array.ConvertAll(read, f => f.ToString())));

            report.Try("SetData(struct with a string)", () => buffer.SetData(new Named[4]));
            report.Try("GetData(struct with a string)", () => buffer.GetData(new Named[4]));
            report.Try("GetData(empty)", () => buffer.GetData(new int[0]));
            wide.Release();
            buffer.Release();
            report.Try("GetData after Release", () => buffer.GetData(new int[4]));
            GC.Collect();
            report.Add("collected again", true);
            return report.ToString();
        }
    }
}
