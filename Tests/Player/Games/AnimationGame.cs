using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using OstraEngine;
using OstraEngine.Experimental.Director;

// Plays in the demo's level with its legacy animation: the "Demo Swing" object's Animation plays
// the stored clip "DemoSwing" by itself. For ten frames DemoMover holds the clip still at times it
// chooses (0.05 s apart, past the clip's end too), then rewinds it and lets it run to its end; every
// frame it logs the state's time beside the pose, the renderer colour and the DemoSwing field the animation
// wrote, and quits by itself once SwingEvents has heard its clip through. DemoSwing hears the stored clip's
// events; SwingEvents, on an object of its own, those of a clip made here with a parameter of every kind.
// At the start AvatarCheck builds avatars from a hierarchy it makes, loads the demo's stored ones and logs
// poses written and read back through HumanPoseHandlers; AnimatorCheck reads the flagpole's animator, whose
// flag the demo's own DemoFlag script (compiled into this game) raises, and plays a script node on another.
public class DemoMover : DavaVurudirov
{
    int m_Frames;
    bool m_Done;
    Animation m_Animation;
    AnimationState m_State;
    Renderer m_Renderer;
    MaterialPropertyBlock m_Block;
    DemoSwing m_Swing;
    SwingEvents m_Events;

    static AnimationEvent Event(float time, string function)
    {
        AnimationEvent e = new AnimationEvent();
        e.time = time;
        e.functionName = function;
        return e;
    }

    void Start()
    {
        m_Animation = GameObject.Find("Demo Swing").GetComponent<Animation>();
        m_State = m_Animation["DemoSwing"];
        m_Renderer = m_Animation.GetComponent<Renderer>();
        m_Block = new MaterialPropertyBlock();
        m_Swing = m_Animation.GetComponent<DemoSwing>();
        StartEventClip();
        Debug.Log("Swing: playing " + m_Animation.isPlaying + ", clips " + m_Animation.GetClipCount() + ", length " +
                  m_State.length.ToString("F2") + ", wrap " + m_State.wrapMode + ", legacy " + m_Animation.clip.legacy);
        Motion motion = m_Animation.clip;
        Debug.Log("Swing: motion legacy " + motion.legacy + ", looping " + motion.isLooping + ", human " + motion.isHumanMotion +
                  ", animator " + motion.isAnimatorMotion + ", retargetable " + motion.ValidateIfRetargetable(true) +
                  ", duration " + motion.averageDuration.ToString("F2") + ", speed " + motion.averageSpeed.magnitude.ToString("F2") +
                  " and " + motion.averageAngularSpeed.ToString("F2") + ", apparent " + motion.apparentSpeed.ToString("F2"));
        QueueCheck();
        CurveCheck();
        TintCheck();
        Debug.Log("Swing: Play(Run) " + m_Animation.Play("Run"));
        Debug.Log("Swing: missing state null " + (m_Animation["Run"] == null));
        AvatarCheck.Run();
        AnimatorCheck.Run();
    }

    // A queued clip on an object of its own: its state's speed set relative to its length, the clip's
    // range and bounds; the component's own bounds are always empty.
    void QueueCheck()
    {
        Animation queue = new GameObject("Queue Check").AddComponent<Animation>();
        AnimationClip idle = new AnimationClip();
        idle.name = "Idle";
        idle.legacy = true;
        idle.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 4, 4));
        queue.AddClip(idle);
        queue.localBounds = new Bounds(new Vector3(5, 5, 5), new Vector3(1, 1, 1));
        AnimationState queued = queue.PlayQueued("Idle", QueueMode.PlayNow);
        queued.normalizedSpeed = 0.5f;
        Debug.Log("Queue: " + queued.name + " of length " + queued.length.ToString("F2") + ", speed " + queued.speed.ToString("F2") +
                  ", normalized " + queued.normalizedSpeed.ToString("F2") + "; clip " + idle.startTime.ToString("F2") + " to " +
                  idle.stopTime.ToString("F2") + ", human " + idle.humanMotion + ", bounds at y " + idle.localBounds.center.y.ToString("F2") +
                  " size " + idle.localBounds.size.x.ToString("F2") + "; component bounds size " + queue.localBounds.size.x.ToString("F2"));
        queue.cullingType = 3;
        Debug.Log("Queue: culling type " + queue.cullingType + ", only if visible " + queue.animateOnlyIfVisible);
        queue.animateOnlyIfVisible = false;
        Debug.Log("Queue: culling type " + queue.cullingType + ", only if visible " + queue.animateOnlyIfVisible);
        // Removing the clip while walking the states drops the original and its clone: the walk's next
        // index is past the end.
        int walked = 0;
        try
        {
            foreach (AnimationState state in queue)
            {
                ++walked;
                queue.RemoveClip(state.clip);
            }
        }
        catch (System.Exception e)
        {
            Debug.Log("Queue: after " + walked + " state " + e.Message);
        }
    }

    // A clip built from curves set here, on an object of its own: a renamed state limited to the arm
    // (not its hand), sampled by hand; then its curves cleared.
    void CurveCheck()
    {
        GameObject root = new GameObject("Curve Check");
        GameObject arm = new GameObject("Arm");
        arm.transform.parent = root.transform;
        GameObject hand = new GameObject("Hand");
        hand.transform.parent = arm.transform;
        Animation player = root.AddComponent<Animation>();
        AnimationClip reach = new AnimationClip();
        reach.name = "Reach";
        reach.legacy = true;
        AnimationCurve ramp = new AnimationCurve(new Keyframe(0, 0, 2, 2), new Keyframe(1, 2, 2, 2));
        reach.SetCurve("Arm", typeof(Transform), "localPosition.x", ramp);
        reach.SetCurve("Arm/Hand", typeof(Transform), "localPosition.x", ramp);
        reach.SetCurve("Arm", typeof(Transform), "localRotation.w", new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, -1)));
        reach.SetCurve("Arm", typeof(Transform), "localRotation.w", null);
        reach.SetCurve("Arm", typeof(Transform), "localRotation", null);
        reach.EnsureQuaternionContinuity();
        // A script's field through its runtime script; a type that is no component is refused.
        CurveTarget target = root.AddComponent<CurveTarget>();
        reach.SetCurve("", typeof(CurveTarget), "amount", ramp);
        reach.SetCurve("", typeof(NeverAttached), "amount", ramp);
        reach.SetCurve("", typeof(Vector3), "x", ramp);
        try
        {
            reach.SetCurve("Arm", null, "localPosition.y", ramp);
        }
        catch (NullReferenceException)
        {
            Debug.Log("Curves: no type refused");
        }
        player.AddClip(reach);
        AnimationState state = player["Reach"];
        state.name = "Reaching";
        state.AddMixingTransform(arm.transform, false);
        state.RemoveMixingTransform(hand.transform);
        player.Play("Reaching");
        state.time = 0.5f;
        player.Sample();
        Debug.Log("Curves: state " + state.name + " found " + (player["Reaching"] == state) + ", length " + reach.length.ToString("F2") +
                  ", arm x " + arm.transform.localPosition.x.ToString("F2") + ", hand x " + hand.transform.localPosition.x.ToString("F2") +
                  ", script field " + target.amount.ToString("F2"));
        reach.ClearCurves();
        arm.transform.localPosition = new Vector3(-1, 0, 0);
        player.Rewind();
        player.SyncLayer(0);
        player.Sample();
        Debug.Log("Curves: cleared, arm x " + arm.transform.localPosition.x.ToString("F2") + ", length " + reach.length.ToString("F2"));
        player.Stop();
    }

    // A legacy clip of a material's alpha and the object's own active flag, on a renderer sharing
    // the swing's material: sampled, the renderer gets a copy of its own and the shared one keeps its
    // colour; at the end the flag switches the object off.
    void TintCheck()
    {
        GameObject tint = new GameObject("Tint Check");
        Renderer renderer = tint.AddComponent<MeshRenderer>();
        Material shared = m_Renderer.sharedMaterial;
        float sharedAlpha = shared.color.a;
        renderer.sharedMaterial = shared;
        Animation player = tint.AddComponent<Animation>();
        AnimationClip fade = new AnimationClip();
        fade.name = "Fade";
        fade.legacy = true;
        fade.SetCurve("", typeof(Material), "_Color.a", new AnimationCurve(new Keyframe(0, 1, -1, -1), new Keyframe(1, 0, -1, -1)));
        fade.SetCurve("", typeof(GameObject), "m_IsActive", new AnimationCurve(new Keyframe(0, 1, -1, -1), new Keyframe(1, 0, -1, -1)));
        player.AddClip(fade);
        player.Play("Fade");
        player["Fade"].time = 0.25f;
        player.Sample();
        Debug.Log("Tint: own copy " + (renderer.sharedMaterial != shared) + ", alpha " + renderer.sharedMaterial.color.a.ToString("F2") +
                  ", shared kept " + (shared.color.a == sharedAlpha) + ", active " + tint.activeSelf);
        player["Fade"].time = 1.0f;
        player.Sample();
        Debug.Log("Tint: at the end active " + tint.activeSelf + ", playing " + player.isPlaying);
        Destroy(tint);
    }

    // A clip without curves whose events call SwingEvents with each kind of parameter.
    void StartEventClip()
    {
        GameObject hearer = new GameObject("Event Hearer");
        m_Events = hearer.AddComponent<SwingEvents>();
        Animation player = hearer.AddComponent<Animation>();
        AnimationClip clip = new AnimationClip();
        clip.name = "SwingEvents";
        clip.legacy = true;
        clip.AddEvent(Event(0.05f, "OnPlain"));
        AnimationEvent count = Event(0.1f, "OnCount");
        count.intParameter = 7;
        clip.AddEvent(count);
        AnimationEvent wrap = Event(0.15f, "OnWrap");
        wrap.intParameter = (int)WrapMode.ClampForever;
        clip.AddEvent(wrap);
        AnimationEvent material = Event(0.2f, "OnMaterial");
        material.objectReferenceParameter = m_Renderer.sharedMaterial;
        clip.AddEvent(material);
        // A material where the method takes a texture is refused; no object at all is null.
        AnimationEvent wrongObject = Event(0.22f, "OnTexture");
        wrongObject.objectReferenceParameter = m_Renderer.sharedMaterial;
        clip.AddEvent(wrongObject);
        clip.AddEvent(Event(0.25f, "OnTexture"));
        AnimationEvent record = Event(0.3f, "OnRecord");
        record.stringParameter = "record";
        record.floatParameter = 2.5f;
        record.intParameter = 3;
        clip.AddEvent(record);
        clip.AddEvent(Event(0.35f, "OnCoroutine"));
        // Added out of order, read back in time order.
        clip.AddEvent(Event(0.01f, "OnPlain"));
        AnimationEvent[] events = clip.events;
        Debug.Log("SwingEvents: clip holds " + events.Length + ", first " + events[0].functionName + " at " +
                  events[0].time.ToString("F2") + ", material named " + (events[4].objectReferenceParameter == m_Renderer.sharedMaterial));
        try
        {
            clip.events = new AnimationEvent[] { count, null };
        }
        catch (NullReferenceException e)
        {
            Debug.Log("SwingEvents: a null event refused: " + e.Message + ", still " + clip.events.Length);
        }
        player.AddClip(clip);
        Debug.Log("SwingEvents: playing " + player.Play("SwingEvents"));
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames <= 10)
        {
            m_State.speed = 0.0f;
            m_State.time = 0.05f * m_Frames;
        }
        else if (m_Frames == 11)
        {
            m_State.time = 0.0f;
            m_State.speed = 1.0f;
        }
    }

    void LateUpdate()
    {
        if (m_Done)
            return;
        Transform t = m_Animation.transform;
        // The colour the clip wrote into the renderer's own properties.
        m_Renderer.GetPropertyBlock(m_Block);
        Vector4 c = m_Block.GetVector("_Color");
        Debug.Log("Swing: frame " + m_Frames + " time " + m_State.time.ToString("R") + " x " + t.localPosition.x.ToString("R") +
                  " y " + t.localPosition.y.ToString("R") + " qz " + t.localRotation.z.ToString("R") + " qw " + t.localRotation.w.ToString("R") +
                  " colour " + c.x.ToString("R") + " " + c.y.ToString("R") + " " + c.z.ToString("R") + " " + c.w.ToString("R") +
                  " progress " + m_Swing.progress.ToString("R"));
        if (m_Frames > 11 && m_State.time >= 0.45f && m_Events.resumed)
        {
            Debug.Log("Swing: still playing " + m_Animation.IsPlaying("DemoSwing"));
            m_Animation.Stop();
            Debug.Log("Swing: stopped, playing " + m_Animation.isPlaying);
            AnimatorCheck.Report();
            Debug.Log("Swing: quitting");
            m_Done = true;
            Application.Quit();
        }
    }
}

public class CurveTarget : DavaVurudirov
{
    public float amount;
}

public class NeverAttached : DavaVurudirov
{
    public float amount;
}

public class DemoSwing : DavaVurudirov
{
    public float progress;

    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}

public class SwingEvents : DavaVurudirov
{
    public bool resumed;

    void OnPlain()
    {
        Debug.Log("SwingEvents: OnPlain()");
    }

    void OnCount(int count)
    {
        Debug.Log("SwingEvents: OnCount(" + count + ")");
    }

    void OnWrap(WrapMode mode)
    {
        Debug.Log("SwingEvents: OnWrap(" + mode + ")");
    }

    void OnMaterial(Material material)
    {
        Debug.Log("SwingEvents: OnMaterial(" + (material == GameObject.Find("Demo Swing").GetComponent<Renderer>().sharedMaterial) + ")");
    }

    void OnTexture(Texture texture)
    {
        Debug.Log("SwingEvents: OnTexture(null " + (texture == null) + ")");
    }

    void OnRecord(AnimationEvent e)
    {
        AnimationState state = GetComponent<Animation>()["SwingEvents"];
        Debug.Log("SwingEvents: OnRecord(" + e.functionName + " at " + e.time.ToString("F2") + ", '" + e.stringParameter + "', " +
                  e.floatParameter.ToString("F2") + ", " + e.intParameter + ", legacy " + e.isFiredByLegacy + ", animator " +
                  e.isFiredByAnimator + ", sender " + (e.animationState == state) + ")");
    }

    IEnumerator OnCoroutine()
    {
        Debug.Log("SwingEvents: coroutine started");
        yield return null;
        Debug.Log("SwingEvents: coroutine resumed");
        resumed = true;
    }
}

public static class AvatarCheck
{
    static GameObject Bone(string name, Transform parent, Vector3 position, System.Collections.Generic.List<SkeletonBone> skeleton)
    {
        GameObject go = new GameObject(name);
        if (parent != null)
            go.transform.parent = parent;
        go.transform.localPosition = position;
        SkeletonBone bone = new SkeletonBone();
        bone.name = name;
        bone.position = position;
        bone.rotation = Quaternion.identity;
        bone.scale = new Vector3(1, 1, 1);
        skeleton.Add(bone);
        return go;
    }

    static HumanBone Map(string human, string transform)
    {
        HumanBone bone = new HumanBone();
        bone.humanName = human;
        bone.boneName = transform;
        bone.limit.useDefaultValues = true;
        return bone;
    }

    public static void Run()
    {
        // A T-pose in metres facing +z, left at -x, below the demo's view.
        var skeleton = new System.Collections.Generic.List<SkeletonBone>();
        GameObject root = Bone("Rig", null, new Vector3(0, -100, 0), skeleton);
        Transform hips = Bone("Hips", root.transform, new Vector3(0, 1, 0), skeleton).transform;
        Transform spine = Bone("Spine", hips, new Vector3(0, 0.1f, 0), skeleton).transform;
        Transform chest = Bone("Chest", spine, new Vector3(0, 0.15f, 0), skeleton).transform;
        Bone("Head", chest, new Vector3(0, 0.35f, 0), skeleton);
        var human = new System.Collections.Generic.List<HumanBone>();
        human.Add(Map("Hips", "Hips"));
        human.Add(Map("Spine", "Spine"));
        human.Add(Map("Chest", "Chest"));
        human.Add(Map("Head", "Head"));
        foreach (string side in new string[] { "Left", "Right" })
        {
            float x = side == "Left" ? -1 : 1;
            Transform upperArm = Bone(side + "Arm", chest, new Vector3(x * 0.17f, 0.2f, 0), skeleton).transform;
            Transform lowerArm = Bone(side + "Elbow", upperArm, new Vector3(x * 0.28f, 0, 0), skeleton).transform;
            Bone(side + "Wrist", lowerArm, new Vector3(x * 0.25f, 0, 0), skeleton);
            Transform upperLeg = Bone(side + "Thigh", hips, new Vector3(x * 0.09f, -0.05f, 0), skeleton).transform;
            Transform lowerLeg = Bone(side + "Knee", upperLeg, new Vector3(0, -0.42f, 0), skeleton).transform;
            Bone(side + "Ankle", lowerLeg, new Vector3(0, -0.42f, 0), skeleton);
            human.Add(Map(side + "UpperArm", side + "Arm"));
            human.Add(Map(side + "LowerArm", side + "Elbow"));
            human.Add(Map(side + "Hand", side + "Wrist"));
            human.Add(Map(side + "UpperLeg", side + "Thigh"));
            human.Add(Map(side + "LowerLeg", side + "Knee"));
            human.Add(Map(side + "Foot", side + "Ankle"));
        }
        HumanDescription description = new HumanDescription();
        description.human = human.ToArray();
        description.skeleton = skeleton.ToArray();
        description.upperArmTwist = 0.5f;
        description.lowerArmTwist = 0.5f;
        description.upperLegTwist = 0.5f;
        description.lowerLegTwist = 0.5f;
        description.armStretch = 0.05f;
        description.legStretch = 0.05f;
        Avatar avatar = AvatarBuilder.BuildHumanAvatar(root, description);
        Debug.Log("Avatar: human valid " + avatar.isValid + ", human " + avatar.isHuman + ", muscles " + HumanTrait.MuscleCount +
                  ", bones " + HumanTrait.BoneCount + ", required " + HumanTrait.RequiredBoneCount);

        HumanPoseHandler handler = new HumanPoseHandler(avatar, root.transform);
        HumanPose pose = new HumanPose();
        pose.bodyPosition = new Vector3(0.1f, 0.95f, 0);
        pose.bodyRotation = Quaternion.identity;
        pose.muscles = new float[HumanTrait.MuscleCount];
        // Bend the mapped limbs: the spine, both legs and both arms.
        foreach (int bone in new int[] { 1, 2, 3, 4, 7, 13, 14, 15, 16 })
            for (int dof = 0; dof < 3; ++dof)
            {
                int muscle = HumanTrait.MuscleFromBone(bone, dof);
                if (muscle >= 0)
                    pose.muscles[muscle] = 0.1f * (dof + 1) * (bone % 2 == 0 ? 1 : -1);
            }
        float[] written = (float[])pose.muscles.Clone();
        handler.SetHumanPose(ref pose);
        HumanPose read = new HumanPose();
        handler.GetHumanPose(ref read);
        float largest = 0;
        for (int m = 0; m < HumanTrait.MuscleCount; ++m)
            largest = System.Math.Max(largest, System.Math.Abs(read.muscles[m] - written[m]));
        Debug.Log("Avatar: pose round trip within 5e-3 " + (largest < 5e-3f) + ", left knee " + read.muscles[HumanTrait.MuscleFromBone(3, 2)].ToString("F2"));
        handler.Dispose();
        HumanPose untouched = new HumanPose();
        untouched.bodyPosition = new Vector3(7, 7, 7);
        handler.GetHumanPose(ref untouched);
        Debug.Log("Avatar: disposed handler leaves the pose " + (untouched.bodyPosition.x == 7));

        Avatar generic = AvatarBuilder.BuildGenericAvatar(root, "");
        Debug.Log("Avatar: generic valid " + generic.isValid + ", human " + generic.isHuman);
        try
        {
            AvatarBuilder.BuildGenericAvatar(null, "");
        }
        catch (System.NullReferenceException e)
        {
            Debug.Log("Avatar: no game object " + e.Message);
        }
        // The demo's stored avatars, built by its writer from the same hierarchy.
        Avatar storedHuman = Resources.Load<Avatar>("Demo/HumanAvatar");
        Avatar storedGeneric = Resources.Load<Avatar>("Demo/GenericAvatar");
        Debug.Log("Avatar: stored human valid " + storedHuman.isValid + ", human " + storedHuman.isHuman + "; stored generic valid " +
                  storedGeneric.isValid + ", human " + storedGeneric.isHuman);
        HumanPoseHandler stored = new HumanPoseHandler(storedHuman, root.transform);
        pose.muscles = (float[])written.Clone();
        stored.SetHumanPose(ref pose);
        HumanPose storedRead = new HumanPose();
        stored.GetHumanPose(ref storedRead);
        float storedLargest = 0;
        for (int m = 0; m < HumanTrait.MuscleCount; ++m)
            storedLargest = System.Math.Max(storedLargest, System.Math.Abs(storedRead.muscles[m] - written[m]));
        Debug.Log("Avatar: stored pose round trip within 5e-3 " + (storedLargest < 5e-3f));
        stored.Dispose();

        HumanDescription empty = new HumanDescription();
        Avatar failed = AvatarBuilder.BuildHumanAvatar(root, empty);
        Debug.Log("Avatar: without bones valid " + failed.isValid);
    }
}

// A script node an animator plays: it says when the director first prepares and processes it, and
// counts the frames of each.
public class FrameLogger : CustomAnimationPlayable
{
    public int prepared;
    public int processed;

    public void PrepareFrame(FrameData info)
    {
        if (prepared++ == 0)
            Debug.Log("FrameLogger: PrepareFrame");
    }

    public void ProcessFrame(FrameData info, object playerData)
    {
        if (processed++ == 0)
            Debug.Log("FrameLogger: ProcessFrame");
    }
}

// The flagpole's animator read through its script calls, with the arguments scripts get wrong; and an
// animator of its own playing a script node.
public static class AnimatorCheck
{
    // A clip the script edits and samples on an object of its own: a curve set on one position
    // component poses it; a null type and a script class no object uses are refused; cleared, the clip
    // poses nothing.
    static void EditClip()
    {
        AnimationClip edit = new AnimationClip();
        edit.legacy = true;
        edit.SetCurve("", typeof(Transform), "localPosition.x", new AnimationCurve(new Keyframe(0, 1, 2, 2), new Keyframe(1, 3, 2, 2)));
        GameObject sampled = new GameObject("Sampled");
        edit.SampleAnimation(sampled, 0.5f);
        string refused = "nothing";
        try
        {
            edit.SetCurve("", null, "speed", null);
        }
        catch (NullReferenceException)
        {
            refused = "NullReferenceException";
        }
        float posed = sampled.transform.localPosition.x;
        edit.ClearCurves();
        sampled.transform.localPosition = new Vector3(9, 0, 0);
        edit.SampleAnimation(sampled, 0.5f);
        Debug.Log("Clip: sampled x " + F(posed) + ", a null type " + refused + ", cleared x " + F(sampled.transform.localPosition.x));
    }

    static FrameLogger s_Logger;

    public static void Report()
    {
        Debug.Log("Animator: the script node prepared " + (s_Logger.prepared > 1 ? "every frame" : s_Logger.prepared + " times") +
                  ", processed " + s_Logger.processed + " times");
    }

    static string F(float value)
    {
        return value.ToString("0.00", CultureInfo.InvariantCulture);
    }

    public static void Run()
    {
        Animator animator = GameObject.Find("Demo Flagpole").GetComponent<Animator>();
        Debug.Log("Animator: controller " + animator.runtimeAnimatorController.name + ", layers " + animator.layerCount + ", parameters " +
                  animator.parameterCount + " (" + animator.parameters[0].name + " " + animator.parameters[0].type + ")");
        Debug.Log("Animator: hash Raised " + Animator.StringToHash("Raised") + ", hash null " + Animator.StringToHash(null));
        Debug.Log("Animator: missing float " + F(animator.GetFloat("Missing")) + ", by hash " + F(animator.GetFloat(12345)) +
                  ", bool " + animator.GetBool("Missing") + ", integer " + animator.GetInteger("Missing") + ", curve " +
                  animator.IsParameterControlledByCurve("Raised"));
        Debug.Log("Animator: layer -1 weight " + F(animator.GetLayerWeight(-1)) + ", layer 1 weight " + F(animator.GetLayerWeight(1)) +
                  ", layer 1 name '" + animator.GetLayerName(1) + "', index of Missing " + animator.GetLayerIndex("Missing"));
        animator.SetLayerWeight(0, float.NaN);
        animator.SetIKPositionWeight((AvatarIKGoal)4, float.NaN);
        animator.SetLookAtWeight(float.NaN);
        Debug.Log("Animator: goal 4 weight " + F(animator.GetIKPositionWeight((AvatarIKGoal)4)) + ", hint 4 " +
                  animator.GetIKHintPosition((AvatarIKHint)4) + ", layer 0 weight after NaN " + F(animator.GetLayerWeight(0)) +
                  ", state of layer 5 " + animator.GetCurrentAnimatorStateInfo(5).fullPathHash + ", clips of layer -1 " +
                  animator.GetCurrentAnimatorClipInfo(-1).Length);
        try
        {
            typeof(Animator).GetMethod("GetBehaviour", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(animator, new object[] { null });
            Debug.Log("Animator: a null type accepted");
        }
        catch (TargetInvocationException e)
        {
            Debug.Log("Animator: a null type " + e.InnerException.GetType().Name);
        }
        Debug.Log("Animator: behaviours " + animator.GetBehaviours<DemoFlagState>().Length + ", recorder start " +
                  F(animator.recorderStartTime));
        animator.recorderStartTime = 5.0f;
        Debug.Log("Animator: recorder start after a set " + F(animator.recorderStartTime) + ", controlled " +
                  animator.IsControlled(animator.transform));

        EditClip();

        Animator player = new GameObject("Frame Player").AddComponent<Animator>();
        s_Logger = Playable.Create<FrameLogger>();
        player.Play(s_Logger);
        Debug.Log("Animator: playing a script node, initialized " + player.isInitialized);
    }
}
