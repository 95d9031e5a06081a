using OstraEngine;

// Hears the events of the stored clip that swings "Demo Swing"; the clip also takes its progress
// from 0 to 1. On top of the swing an additive clip of its own tilts the object a further 10 degrees
// about z, which the script reads back from the pose the animation wrote.
public class DemoSwing : DavaVurudirov
{
    public float progress;

    const float kSwingAngle = 45.0f;
    const float kTilt = 10.0f;
    bool m_TiltSeen;

    void Start()
    {
        Animation animation = GetComponent<Animation>();
        AnimationClip tilt = new AnimationClip();
        tilt.name = "DemoTilt";
        tilt.legacy = true;
        // Additive states add what their clip moved from its first key: 0 to 10, held at the end.
        const float length = 0.2f;
        AnimationCurve ramp = new AnimationCurve(new Keyframe(0.0f, 0.0f, kTilt / length, kTilt / length),
                                                 new Keyframe(length, kTilt, kTilt / length, kTilt / length));
        tilt.SetCurve("", typeof(Transform), "localEulerAngles.z", ramp);
        animation.AddClip(tilt, "DemoTilt");
        AnimationState state = animation["DemoTilt"];
        state.blendMode = AnimationBlendMode.Additive;
        state.wrapMode = WrapMode.ClampForever;
        // Blend, not Play: Play would stop the swing, which shares the state's layer.
        animation.Blend("DemoTilt", 1.0f, 0.0f);
    }

    void LateUpdate()
    {
        if (m_TiltSeen)
            return;
        // The swing alone would turn the object by 45 times its progress; what is left is the tilt.
        Quaternion swing = Quaternion.Euler(0.0f, 0.0f, kSwingAngle * progress);
        Quaternion extra = Quaternion.Inverse(swing) * transform.localRotation;
        float tilt = 2.0f * (float)System.Math.Atan2(extra.z, extra.w) * Mathf.Rad2Deg;
        if (Mathf.Abs(tilt - kTilt) > 0.05f)
            return;
        m_TiltSeen = true;
        Debug.Log("DemoSwing: additive tilt " + tilt.ToString("F1") + " on top of swing");
    }

    void OnSwing(string where)
    {
        Debug.Log("DemoSwing: event OnSwing('" + where + "')");
    }

    void OnSwingAngle(float angle)
    {
        Debug.Log("DemoSwing: event OnSwingAngle(" + angle.ToString("F2") + ")");
    }
}
