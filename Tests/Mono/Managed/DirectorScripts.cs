using System;
using System.Text;
using OstraEngine.Experimental.Director;

// Script playables and graph scenarios that the director's tests run through the script API.
namespace Game.Director
{
    public class RecordingPlayable : ScriptPlayable
    {
        public static StringBuilder log = new StringBuilder();
        public int constructedWithHandle = -1;

        public RecordingPlayable() { constructedWithHandle = IsValid() ? 1 : 0; }

        public void PrepareFrame(FrameData info)
        {
            log.Append("PrepareFrame " + info.frameId + " " + info.time + " " + info.timeScale + ";");
        }
        public void ProcessFrame(FrameData info, object playerData)
        {
            log.Append("ProcessFrame " + info.frameId + ";");
        }
        public void OnDestroy() { log.Append("OnDestroy;"); }
    }

    // Declares none of the callbacks.
    public class SilentPlayable : ScriptPlayable {}

    public static class DirectorScenarios
    {
        static string Catch(Action action)
        {
            try
            {
                action();
                return "no exception";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static RecordingPlayable MakeRecording()
        {
            RecordingPlayable.log.Length = 0;
            return Playable.Create<RecordingPlayable>();
        }

        public static string Log() { return RecordingPlayable.log.ToString(); }

        // One line per check, in order.
        public static string HandleChecks()
        {
            StringBuilder o = new StringBuilder();
            RecordingPlayable recording = Playable.Create<RecordingPlayable>();
            o.Append("constructed with handle " + recording.constructedWithHandle + "\n");
            GenericMixerPlayable mixer = GenericMixerPlayable.Create();
            Playable graph = mixer;
            for (int i = 0; i < 3; ++i)
                Playable.Connect(Playable.Create<SilentPlayable>(), mixer);
            o.Append("input -1 null " + (graph.GetInput(-1) == Playable.Null) + "\n");
            o.Append("weight of a missing port " + graph.GetInputWeight(7) + "\n");
            o.Append("null: " + Catch(() => { int n = Playable.Null.inputCount; }) + "\n");
            o.Append("connect Null source: " + Catch(() => Playable.Connect(Playable.Null, mixer, -1, 2)) + "\n");
            Playable first = graph.GetInput(0);
            first.Destroy();
            o.Append("destroyed valid " + first.IsValid() + ": " + Catch(() => { double t = first.time; }) + "\n");
            o.Append("destroyed as argument: " + Catch(() => graph.SetInputWeight(first, 0.5f)) + "\n");
            // The stale handle's node is recycled for the next node: the stale call leaves it alone.
            Playables.SetPlayableDeleteOnDisconnect(first, true);
            o.Append("cast: " + Catch(() => recording.playable.CastTo<SilentPlayable>()) + "\n");
            o.Append("type " + recording.playable.GetTypeOf().Name + "\n");
            mixer.Destroy();
            recording.Destroy();
            return o.ToString();
        }
    }
}

// State-machine behaviours a controller holds, and a class that is none.
namespace Game.Director
{
    public class FlagBehaviour : OstraEngine.StateMachineBehaviour {}
    public class RaisedFlagBehaviour : FlagBehaviour {}
    public class OtherBehaviour : OstraEngine.StateMachineBehaviour {}
}
