using System.Text;
using OstraEngine;
using OstraEngine.Experimental.Director;

// State-machine behaviours a controller node fires: one cloned per node that records what its
// callbacks receive, one shared by every node.
namespace Game.Behaviours
{
    public static class BehaviourLog
    {
        public static StringBuilder log = new StringBuilder();
        public static string Take()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }
    }

    public class EnterRecorder : StateMachineBehaviour
    {
        public int entered;

        void OnStateEnter(Object animator, AnimatorStateInfo info, int layer, Playable controller)
        {
            entered++;
            BehaviourLog.log.Append("enter layer " + layer + " state " + info.fullPathHash + " speed " + info.speed +
                                    " controller " + controller.GetTypeOf().Name + ";");
        }
        void OnStateExit(Object animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.log.Append("exit layer " + layer + ";");
        }
        void OnStateMachineEnter(Object animator, int path)
        {
            BehaviourLog.log.Append("machine " + path + ";");
        }
    }

    [SharedBetweenAnimators]
    public class SharedRecorder : StateMachineBehaviour
    {
        void OnStateEnter(Object animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.log.Append("shared enter;");
        }
        void OnStateExit(Object animator, AnimatorStateInfo info, int layer)
        {
            throw new System.InvalidOperationException("exit refused");
        }
    }
}
