using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    // A state of a running controller as scripts read it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
        int m_Name;
        int m_Path;
        int m_FullPath;
        float m_NormalizedTime;
        float m_Length;
        float m_Speed;
        float m_SpeedMultiplier;
        int m_Tag;
        int m_Loop;

        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == m_FullPath || hash == m_Name || hash == m_Path;
        }
        public int fullPathHash { get { return m_FullPath; } }
        public int shortNameHash { get { return m_Name; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public float speed { get { return m_Speed; } }
        public float speedMultiplier { get { return m_SpeedMultiplier; } }
        public int tagHash { get { return m_Tag; } }
        public bool loop { get { return m_Loop != 0; } }
    }

    // The transition a layer runs.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        int m_FullPath;
        int m_UserName;
        int m_Name;
        float m_NormalizedTime;
        bool m_AnyState;
        int m_TransitionType;

        public int fullPathHash { get { return m_FullPath; } }
        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public bool anyState { get { return m_AnyState; } }
    }

    // A clip a layer's state plays, with its share of the layer.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorClipInfo
    {
        int m_ClipInstanceID;
        float m_Weight;

        internal int clipInstanceID { get { return m_ClipInstanceID; } }
        public AnimationClip clip { get { return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : null; } }
        public float weight { get { return m_Weight; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimationClip ClipInstanceToScriptingObject(int instanceID);
    }

    public enum AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 }

    // One parameter of a controller: its name, type and default.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimatorControllerParameter
    {
        internal string m_Name = "";
        internal AnimatorControllerParameterType m_Type;
        internal float m_DefaultFloat;
        internal int m_DefaultInt;
        internal bool m_DefaultBool;

        public string name { get { return m_Name; } }
        public int nameHash { get { return Animator.StringToHash(m_Name); } }
        public AnimatorControllerParameterType type { get { return m_Type; } set { m_Type = value; } }
        public float defaultFloat { get { return m_DefaultFloat; } set { m_DefaultFloat = value; } }
        public int defaultInt { get { return m_DefaultInt; } set { m_DefaultInt = value; } }
        public bool defaultBool { get { return m_DefaultBool; } set { m_DefaultBool = value; } }
    }
}

namespace OstraEngine.Experimental.Director
{
    // A script node whose class the animation module recognises among its playables.
    public class CustomAnimationPlayable : ScriptPlayable {}

    // Runs a controller asset inside a graph: its layers' state machines drive the clips below it.
    public struct AnimatorControllerPlayable
    {
        internal Playable handle;

        public static AnimatorControllerPlayable Create(RuntimeAnimatorController controller)
        {
            AnimatorControllerPlayable playable = new AnimatorControllerPlayable();
            InternalCreate(controller, out playable.handle);
            return playable;
        }
        public Playable playable { get { return handle; } }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(AnimatorControllerPlayable p) { return p.handle; }

        public RuntimeAnimatorController animatorController { get { return GetAnimatorControllerInternal(ref handle); } }
        public int layerCount { get { return GetLayerCountInternal(ref handle); } }
        public string GetLayerName(int layerIndex) { return GetLayerNameInternal(ref handle, layerIndex); }
        public int GetLayerIndex(string layerName) { return GetLayerIndexInternal(ref handle, layerName); }
        public float GetLayerWeight(int layerIndex) { return GetLayerWeightInternal(ref handle, layerIndex); }
        public void SetLayerWeight(int layerIndex, float weight) { SetLayerWeightInternal(ref handle, layerIndex, weight); }
        public AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetCurrentAnimatorStateInfoInternal(ref handle, layerIndex, out info);
            return info;
        }
        public AnimatorStateInfo GetNextAnimatorStateInfo(int layerIndex)
        {
            AnimatorStateInfo info;
            GetNextAnimatorStateInfoInternal(ref handle, layerIndex, out info);
            return info;
        }
        public AnimatorTransitionInfo GetAnimatorTransitionInfo(int layerIndex)
        {
            AnimatorTransitionInfo info;
            GetAnimatorTransitionInfoInternal(ref handle, layerIndex, out info);
            return info;
        }
        public AnimatorClipInfo[] GetCurrentAnimatorClipInfo(int layerIndex) { return GetCurrentAnimatorClipInfoInternal(ref handle, layerIndex); }
        public AnimatorClipInfo[] GetNextAnimatorClipInfo(int layerIndex) { return GetNextAnimatorClipInfoInternal(ref handle, layerIndex); }
        internal string ResolveHash(int hash) { return ResolveHashInternal(ref handle, hash); }
        public bool IsInTransition(int layerIndex) { return IsInTransitionInternal(ref handle, layerIndex); }
        public int parameterCount { get { return GetParameterCountInternal(ref handle); } }
        public AnimatorControllerParameter[] parameters { get { return GetParametersArrayInternal(ref handle); } }
        public AnimatorControllerParameter GetParameter(int index)
        {
            AnimatorControllerParameter[] all = parameters;
            if (index < 0 || index >= all.Length)
                throw new IndexOutOfRangeException("index");
            return all[index];
        }

        public void CrossFadeInFixedTime(int stateNameHash, float transitionDuration, int layer, float fixedTime)
        {
            CrossFadeInFixedTimeInternal(ref handle, stateNameHash, transitionDuration, layer, fixedTime);
        }
        public void CrossFadeInFixedTime(string stateName, float transitionDuration, int layer = -1, float fixedTime = 0.0f)
        {
            CrossFadeInFixedTime(StringToHash(stateName), transitionDuration, layer, fixedTime);
        }
        public void CrossFade(int stateNameHash, float transitionDuration, int layer, float normalizedTime)
        {
            CrossFadeInternal(ref handle, stateNameHash, transitionDuration, layer, normalizedTime);
        }
        public void CrossFade(string stateName, float transitionDuration, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }
        public void PlayInFixedTime(int stateNameHash, int layer, float fixedTime) { PlayInFixedTimeInternal(ref handle, stateNameHash, layer, fixedTime); }
        public void PlayInFixedTime(string stateName, int layer = -1, float fixedTime = float.NegativeInfinity)
        {
            PlayInFixedTime(StringToHash(stateName), layer, fixedTime);
        }
        public void Play(int stateNameHash, int layer, float normalizedTime) { PlayInternal(ref handle, ref handle, stateNameHash, layer, normalizedTime); }
        public void Play(string stateName, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            Play(StringToHash(stateName), layer, normalizedTime);
        }
        public bool HasState(int layerIndex, int stateID) { return HasStateInternal(ref handle, ref handle, layerIndex, stateID); }

        public void SetFloat(string name, float value) { SetFloatString(ref handle, name, value); }
        public void SetFloat(int id, float value) { SetFloatID(ref handle, id, value); }
        public float GetFloat(string name) { return GetFloatString(ref handle, name); }
        public float GetFloat(int id) { return GetFloatID(ref handle, id); }
        public void SetBool(string name, bool value) { SetBoolString(ref handle, name, value); }
        public void SetBool(int id, bool value) { SetBoolID(ref handle, id, value); }
        public bool GetBool(string name) { return GetBoolString(ref handle, name); }
        public bool GetBool(int id) { return GetBoolID(ref handle, id); }
        public void SetInteger(string name, int value) { SetIntegerString(ref handle, name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(ref handle, id, value); }
        public int GetInteger(string name) { return GetIntegerString(ref handle, name); }
        public int GetInteger(int id) { return GetIntegerID(ref handle, id); }
        public void SetTrigger(string name) { SetTriggerString(ref handle, name); }
        public void SetTrigger(int id) { SetTriggerID(ref handle, id); }
        public void ResetTrigger(string name) { ResetTriggerString(ref handle, name); }
        public void ResetTrigger(int id) { ResetTriggerID(ref handle, id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(ref handle, name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(ref handle, id); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(RuntimeAnimatorController controller, out Playable handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern RuntimeAnimatorController GetAnimatorControllerInternal(ref Playable handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLayerCountInternal(ref Playable handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string GetLayerNameInternal(ref Playable handle, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetLayerIndexInternal(ref Playable handle, string layerName);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetLayerWeightInternal(ref Playable handle, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLayerWeightInternal(ref Playable handle, int layerIndex, float weight);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetCurrentAnimatorStateInfoInternal(ref Playable handle, int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetNextAnimatorStateInfoInternal(ref Playable handle, int layerIndex, out AnimatorStateInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetAnimatorTransitionInfoInternal(ref Playable handle, int layerIndex, out AnimatorTransitionInfo info);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorClipInfo[] GetCurrentAnimatorClipInfoInternal(ref Playable handle, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorClipInfo[] GetNextAnimatorClipInfoInternal(ref Playable handle, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string ResolveHashInternal(ref Playable handle, int hash);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsInTransitionInternal(ref Playable handle, int layerIndex);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetParameterCountInternal(ref Playable handle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimatorControllerParameter[] GetParametersArrayInternal(ref Playable handle);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StringToHash(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CrossFadeInFixedTimeInternal(ref Playable handle, int stateNameHash, float transitionDuration, int layer, float fixedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void CrossFadeInternal(ref Playable handle, int stateNameHash, float transitionDuration, int layer, float normalizedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayInFixedTimeInternal(ref Playable handle, int stateNameHash, int layer, float fixedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PlayInternal(ref Playable copy, ref Playable handle, int stateNameHash, int layer, float normalizedTime);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool HasStateInternal(ref Playable copy, ref Playable handle, int layerIndex, int stateID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFloatString(ref Playable handle, string name, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFloatID(ref Playable handle, int id, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFloatString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetFloatID(ref Playable handle, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBoolString(ref Playable handle, string name, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBoolID(ref Playable handle, int id, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBoolString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetBoolID(ref Playable handle, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIntegerString(ref Playable handle, string name, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetIntegerID(ref Playable handle, int id, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetIntegerString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetIntegerID(ref Playable handle, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTriggerString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetTriggerID(ref Playable handle, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResetTriggerString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ResetTriggerID(ref Playable handle, int id);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsParameterControlledByCurveString(ref Playable handle, string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsParameterControlledByCurveID(ref Playable handle, int id);
    }
}
