using System;
using System.Collections.Generic;
using System.Reflection;
using OstraEngine;

namespace GraphicsChecks
{
    // What the checks share: a report of lines, calls whose exceptions become lines, and the
    // engine assembly's non-public members (the internal calls behind the public API).
    public class Report
    {
        readonly List<string> m_Lines = new List<string>();

        public void Add(string line) { m_Lines.Add(line); }
        public void Add(string label, object value) { m_Lines.Add(label + ": " + Format(value)); }
        public void Try(string label, Action action)
        {
            try
            {
                action();
                m_Lines.Add(label + ": ok");
            }
            catch (Exception e)
            {
                m_Lines.Add(label + ": " + Describe(e));
            }
        }
        public override string ToString() { return string.Join("\n", m_Lines.ToArray()); }

        public static string Describe(Exception e)
        {
            if (e is TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            string text = e.GetType().Name + " '" + e.Message + "'";
            ArgumentNullException nullArgument = e as ArgumentNullException;
            if (nullArgument != null)
                text += " of " + nullArgument.ParamName;
            return text;
        }
        static string Format(object value)
        {
            if (value == null)
                return "null";
            if (value is float)
                return ((float)value).ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
            if (value is bool)
                return (bool)value ? "True" : "False";
            return value.ToString();
        }
    }

    public static class Matrices
    {
        public static bool Same(Matrix4x4 a, Matrix4x4 b)
        {
            for (int i = 0; i < 16; ++i)
                if (a[i % 4, i / 4] != b[i % 4, i / 4])
                    return false;
            return true;
        }
    }

    public static class Internals
    {
        const BindingFlags kAll = BindingFlags.Instance | BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

        // Calls the engine assembly's member of that name; an exception it raises comes out as it is.
        public static object Call(Type type, object self, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, kAll);
            try
            {
                return method.Invoke(self, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
        // An enum value of a nested engine type (the mesh's internal channel enums).
        public static object Enum(Type outer, string nested, int value)
        {
            return System.Enum.ToObject(outer.GetNestedType(nested, kAll), value);
        }
    }
}
