using System;
using System.Runtime.CompilerServices;

namespace OstraEngine.Experimental.Director
{
    // The common base of the animation nodes; scripts meet it as the type of a node's handle.
    public struct AnimationPlayable
    {
        internal Playable handle;

        public Playable playable { get { return handle; } }
        public static implicit operator Playable(AnimationPlayable p) { return p.handle; }
    }

    // Blends its inputs by their weights.
    public struct AnimationMixerPlayable
    {
        internal Playable handle;

        public static AnimationMixerPlayable Create()
        {
            AnimationMixerPlayable mixer = new AnimationMixerPlayable();
            InternalCreate(out mixer.handle);
            return mixer;
        }
        public Playable playable { get { return handle; } }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(AnimationMixerPlayable p) { return p.handle; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(out Playable playable);
    }

    // Stacks its inputs as layers, each overriding or adding to those below.
    public struct AnimationLayerMixerPlayable
    {
        internal Playable handle;

        public static AnimationLayerMixerPlayable Create()
        {
            AnimationLayerMixerPlayable mixer = new AnimationLayerMixerPlayable();
            InternalCreate(out mixer.handle);
            return mixer;
        }
        public Playable playable { get { return handle; } }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(AnimationLayerMixerPlayable p) { return p.handle; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(out Playable playable);
    }

    // Plays one clip: its time advances with the graph's and its duration is the clip's length.
    public struct AnimationClipPlayable
    {
        internal Playable handle;

        public static AnimationClipPlayable Create(AnimationClip clip)
        {
            AnimationClipPlayable playable = new AnimationClipPlayable();
            InternalCreate(clip, out playable.handle);
            return playable;
        }
        public Playable playable { get { return handle; } }
        public void Destroy() { handle.Destroy(); }
        public static implicit operator Playable(AnimationClipPlayable p) { return p.handle; }

        public AnimationClip clip { get { return GetAnimationClip(ref handle); } }
        public float speed
        {
            get { return GetSpeed(ref handle); }
            set { SetSpeed(ref handle, value); }
        }
        public bool applyFootIK
        {
            get { return GetApplyFootIK(ref handle); }
            set { SetApplyFootIK(ref handle, value); }
        }
        public bool removeStartOffset
        {
            get { return GetRemoveStartOffset(ref handle); }
            set { SetRemoveStartOffset(ref handle, value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalCreate(AnimationClip clip, out Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern AnimationClip GetAnimationClip(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetSpeed(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSpeed(ref Playable playable, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetApplyFootIK(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetApplyFootIK(ref Playable playable, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetRemoveStartOffset(ref Playable playable);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRemoveStartOffset(ref Playable playable, bool value);
    }
}
