using System.Text;
using OstraEngine;
using OstraEngine.Experimental.Director;

// State-machine behaviours a controller node fires: one cloned per node that records what its
// callbacks receive, one shared by every node; two that take a state's root motion, one of them
// with a parameter list no validator accepts; and the callbacks declared right and wrong.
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

        void OnStateEnter(Object animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller)
        {
            entered++;
            BehaviourLog.log.Append("enter layer " + layer + " state " + info.fullPathHash + " speed " + info.speed +
                                    " controller " + ((Playable)controller).GetTypeOf().Name + ";");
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

    // Takes the state's root motion: the Animator leaves the character where this leaves it. It
    // logs the Animator it is given, which no script has fetched before.
    public class MoveTaker : StateMachineBehaviour
    {
        void OnStateMove(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.log.Append("move " + (animator != null ? animator.name : "without an animator") + ";");
        }
    }

    // Entering and leaving a sub-machine, inside the controller node's update: it logs the Animator
    // and its thread, then does what the test asks of the Animator that runs it.
    public class MachineScripter : StateMachineBehaviour
    {
        public static int action;
        public static RuntimeAnimatorController otherController;
        public static Avatar otherAvatar;
        static int s_MainThread;

        public static void MarkMainThread()
        {
            s_MainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        }

        void OnStateMachineEnter(Animator animator, int path)
        {
            BehaviourLog.log.Append("machine enter " + (animator != null ? animator.name : "without an animator") +
                                    (System.Threading.Thread.CurrentThread.ManagedThreadId == s_MainThread ? "" : " on another thread") + ";");
            switch (action)
            {
            case 1: animator.Rebind(); break;
            case 2: animator.gameObject.SetActive(false); break;
            case 3: Object.DestroyImmediate(animator); break;
            case 4: animator.runtimeAnimatorController = otherController; break;
            case 5: animator.avatar = otherAvatar; break;
            }
        }
        void OnStateMachineExit(Animator animator, int path)
        {
            BehaviourLog.log.Append("machine exit;");
        }
    }

    public class MisdeclaredMoveTaker : StateMachineBehaviour
    {
        void OnStateMove(Animator animator, AnimatorStateInfo info, float layer)
        {
            BehaviourLog.log.Append("misdeclared move;");
        }
    }

    public class ShortCallbacks : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer) {}
        void OnStateExit(Animator animator, AnimatorStateInfo info, int layer) {}
        void OnStateUpdate(Animator animator, AnimatorStateInfo info, int layer) {}
        void OnStateMove(Animator animator, AnimatorStateInfo info, int layer) {}
        void OnStateIK(Animator animator, AnimatorStateInfo info, int layer) {}
        void OnStateMachineEnter(Animator animator, int path) {}
        void OnStateMachineExit(Animator animator, int path) {}
    }

    public class LongCallbacks : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller) {}
        void OnStateExit(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller) {}
        void OnStateUpdate(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller) {}
        void OnStateMove(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller) {}
        void OnStateIK(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller) {}
        void OnStateMachineEnter(Animator animator, int path, AnimatorControllerPlayable controller) {}
        void OnStateMachineExit(Animator animator, int path, AnimatorControllerPlayable controller) {}
    }

    // Each callback one way wrong: too few or too many parameters, or one of another type.
    public class WrongCallbacks : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info) {}
        void OnStateExit(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller, int extra) {}
        void OnStateUpdate(Animator animator, int info, int layer) {}
        void OnStateMove(Animator animator, AnimatorStateInfo info, float layer) {}
        void OnStateIK(Animator animator, AnimatorStateInfo info, int layer, Playable controller) {}
        void OnStateMachineEnter(Animator animator, AnimatorStateInfo path) {}
        void OnStateMachineExit(Animator animator, int path, int controller) {}
    }
}

namespace Game.Behaviours
{
    // Hears an Animator's clip event and writes what the event says of its state and clip.
    public class AnimatorEventReader : DavaVurudirov
    {
        void OnStep(AnimationEvent e)
        {
            AnimatorStateInfo state = e.animatorStateInfo;
            AnimatorClipInfo clip = e.animatorClipInfo;
            BehaviourLog.log.Append("step animator " + e.isFiredByAnimator + " legacy " + e.isFiredByLegacy + " sender " +
                                    (e.animationState == null ? "none" : "some") + " state Walk " + state.IsName("Walk") +
                                    " length " + state.length.ToString("F2") + " clip " + (clip.clip == null ? "none" : clip.clip.name) +
                                    " weight " + clip.weight.ToString("F2") + ";");
        }
    }
}
