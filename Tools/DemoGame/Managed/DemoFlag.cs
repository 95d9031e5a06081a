using System.Globalization;
using OstraEngine;
using OstraEngine.Experimental.Director;

// Raises the flag of "Demo Flagpole" once it starts: its animator's controller moves to "Raised" when
// the bool is set, whose clip puts the child "Demo Flag" 2.5 above the pole and fires OnFlagRaised as
// it enters. Logs the event and, once, the state with the flag's height.
public class DemoFlag : DavaVurudirov
{
    Animator animator;
    Transform flag;
    bool reported;

    void Start()
    {
        animator = GetComponent<Animator>();
        flag = transform.Find("Demo Flag");
        animator.SetBool("Raised", true);
    }

    void OnFlagRaised()
    {
        Debug.Log("DemoFlag: event OnFlagRaised");
    }

    void LateUpdate()
    {
        if (reported || animator == null || flag == null || !animator.GetCurrentAnimatorStateInfo(0).IsName("Raised"))
            return;
        float y = flag.position.y;
        if (Mathf.Abs(y - 3.5f) > 1e-4f)
            return;
        reported = true;
        Debug.Log("DemoFlag: state Raised, flag at y " + y.ToString("0.00", CultureInfo.InvariantCulture));
    }
}

// The behaviour on the flag controller's "Raised" state: it is told the state began, with the
// controller node that runs the state machine as its last argument.
public class DemoFlagState : StateMachineBehaviour
{
    void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable controller)
    {
        Debug.Log("DemoFlagState: entered Raised " + info.IsName("Raised") + " on layer " + layer + " of " + animator.name + ", node " +
                  ((Playable)controller).GetTypeOf().Name + " with " + controller.layerCount + " layer, Raised " + controller.GetBool("Raised"));
    }
}
