using System;
using System.Reflection;
using System.Threading;
using OstraEngine;

namespace GraphicsChecks
{
    public static class CullingGroupChecks
    {
        static CullingGroup s_Group;

        // A group whose finaliser's failure row runs on a thread of its own, as the finaliser thread
        // runs it; the group is kept reachable so the real finaliser does not run as well.
        public static string FinalizerFailureOffTheMainThread()
        {
            s_Group = new CullingGroup();
            s_Group.SetBoundingSphereCount(0);
            MethodInfo failure = typeof(CullingGroup).GetMethod("FinalizerFailure", BindingFlags.NonPublic | BindingFlags.Instance);
            Exception thrown = null;
            Thread thread = new Thread(() =>
            {
                try { failure.Invoke(s_Group, null); }
                catch (Exception e) { thrown = e; }
            });
            thread.Start();
            thread.Join();
            if (thrown != null)
                return Report.Describe(thrown);
            FieldInfo pointer = typeof(CullingGroup).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return "pointer cleared " + ((IntPtr)pointer.GetValue(s_Group) == IntPtr.Zero);
        }
    }
}
