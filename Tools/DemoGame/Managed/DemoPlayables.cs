using System;
using System.Globalization;
using OstraEngine;
using OstraEngine.Experimental.Director;

// A script node of the demo's graph: it counts the frames the director prepares it in.
public class DemoPlayableInput : ScriptPlayable
{
    public int prepared;

    public void PrepareFrame(FrameData info)
    {
        prepared++;
    }
}

// Builds a small playable graph once it starts: a mixer over two script nodes, one of them
// destroyed again, and reads the graph back into the log; then an animation mixer over a clip
// node; then loads the game's controller asset, overrides it and runs it in a controller node.
public class DemoPlayables : DavaVurudirov
{
    void Start()
    {
        GenericMixerPlayable mixer = GenericMixerPlayable.Create();
        DemoPlayableInput first = Playable.Create<DemoPlayableInput>();
        DemoPlayableInput second = Playable.Create<DemoPlayableInput>();
        Playable.Connect(first, mixer);
        Playable.Connect(second, mixer);
        Playable graph = mixer;
        graph.SetInputWeight(1, 0.25f);
        Debug.Log("DemoPlayables: mixer inputs " + graph.inputCount + ", weight " +
                  graph.GetInputWeight(1).ToString("0.00", CultureInfo.InvariantCulture));

        Playable destroyed = graph.GetInput(1);
        destroyed.Destroy();
        string reason = "none";
        try
        {
            double unused = destroyed.time;
            reason = "read " + unused;
        }
        catch (InvalidOperationException e)
        {
            reason = e.Message;
        }
        Debug.Log("DemoPlayables: destroyed input valid " + destroyed.IsValid() + ": " + reason);
        mixer.Destroy();

        // An animation mixer over a clip node: the node keeps the clip's length as its duration.
        AnimationMixerPlayable animationMixer = AnimationMixerPlayable.Create();
        AnimationClipPlayable clipNode = AnimationClipPlayable.Create(new AnimationClip());
        Playable.Connect(clipNode, animationMixer);
        clipNode.speed = -0.5f;
        Playable node = clipNode;
        node.duration = 3.0;
        Playable reached = ((Playable)animationMixer).GetInput(0);
        Debug.Log("DemoPlayables: clip playable " + reached.GetTypeOf().Name + " under " + ((Playable)animationMixer).GetTypeOf().Name +
                  ", duration " + reached.duration.ToString("0.00", CultureInfo.InvariantCulture) +
                  ", speed " + clipNode.speed.ToString("0.00", CultureInfo.InvariantCulture) +
                  ", clip " + (clipNode.clip != null ? "kept" : "missing"));
        animationMixer.Destroy();

        RuntimeAnimatorController controller = Resources.Load<RuntimeAnimatorController>("Demo/FlagController");
        Debug.Log("DemoPlayables: controller " + (controller != null ? controller.name + " (" + controller.GetType().Name + ")" : "missing"));

        // An override controller over it; an override controller cannot be another's base.
        AnimatorOverrideController over = new AnimatorOverrideController();
        over.name = "DemoFlagOverride";
        over.runtimeAnimatorController = controller;
        AnimatorOverrideController nested = new AnimatorOverrideController();
        nested.name = "DemoNested";
        nested.runtimeAnimatorController = over;
        RuntimeAnimatorController overBase = over.runtimeAnimatorController;
        Debug.Log("DemoPlayables: override of " + (overBase != null ? overBase.name : "none") + ", clips " + over.animationClips.Length +
                  ", nested base " + (nested.runtimeAnimatorController != null ? nested.runtimeAnimatorController.name : "none"));
        // The controller run by a node: its parameters and its layer's state, read back; a name it
        // does not have is reported.
        AnimatorControllerPlayable flag = AnimatorControllerPlayable.Create(controller);
        flag.SetBool("Raised", true);
        flag.SetFloat("Missing", 1.0f);
        Debug.Log("DemoPlayables: controller playable " + ((Playable)flag).GetTypeOf().Name + ", layers " + flag.layerCount +
                  ", in Lowered " + flag.GetCurrentAnimatorStateInfo(0).IsName("Lowered") + ", Raised " + flag.GetBool("Raised") +
                  ", parameters " + flag.parameterCount + " (" + flag.GetParameter(0).name + " " + flag.GetParameter(0).type + ")");
        flag.Destroy();
    }
}
