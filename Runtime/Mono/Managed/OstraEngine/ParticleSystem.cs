using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OstraEngine
{
    public enum ParticleSystemSimulationSpace { Local = 0, World = 1 }
    public enum ParticleSystemScalingMode { Hierarchy = 0, Local = 1, Shape = 2 }
    public enum ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 }
    public enum ParticleSystemGradientMode { Color = 0, Gradient = 1, TwoColors = 2, TwoGradients = 3 }
    public enum ParticleSystemRenderMode { Billboard = 0, Stretch = 1, HorizontalBillboard = 2, VerticalBillboard = 3, Mesh = 4 }
    public enum ParticleSystemSortMode { None = 0, Distance = 1, OldestInFront = 2, YoungestInFront = 3 }
    public enum ParticleSystemTriggerEventType { Inside = 0, Outside = 1, Enter = 2, Exit = 3 }

    // The module-based particle system. Each module is reached through a structure that holds only
    // the system: a structure made with new has none, and its calls throw.
    public sealed class ParticleSystem : Component
    {
        // A curve value: a constant, a curve, two curves or two constants.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxCurve
        {
            ParticleSystemCurveMode m_Mode;
            float m_CurveMultiplier;
            AnimationCurve m_CurveMin;
            AnimationCurve m_CurveMax;
            float m_ConstantMin;
            float m_ConstantMax;

            public MinMaxCurve(float constant)
            {
                m_Mode = ParticleSystemCurveMode.Constant; m_CurveMultiplier = 0; m_CurveMin = null; m_CurveMax = null;
                m_ConstantMin = 0; m_ConstantMax = constant;
            }
            public MinMaxCurve(float multiplier, AnimationCurve curve)
            {
                m_Mode = ParticleSystemCurveMode.Curve; m_CurveMultiplier = multiplier; m_CurveMin = null; m_CurveMax = curve;
                m_ConstantMin = 0; m_ConstantMax = 0;
            }
            public MinMaxCurve(float multiplier, AnimationCurve min, AnimationCurve max)
            {
                m_Mode = ParticleSystemCurveMode.TwoCurves; m_CurveMultiplier = multiplier; m_CurveMin = min; m_CurveMax = max;
                m_ConstantMin = 0; m_ConstantMax = 0;
            }
            public MinMaxCurve(float min, float max)
            {
                m_Mode = ParticleSystemCurveMode.TwoConstants; m_CurveMultiplier = 0; m_CurveMin = null; m_CurveMax = null;
                m_ConstantMin = min; m_ConstantMax = max;
            }
            public ParticleSystemCurveMode mode { get { return m_Mode; } set { m_Mode = value; } }
            public float curveScalar { get { return m_CurveMultiplier; } set { m_CurveMultiplier = value; } }
            public AnimationCurve curveMax { get { return m_CurveMax; } set { m_CurveMax = value; } }
            public AnimationCurve curveMin { get { return m_CurveMin; } set { m_CurveMin = value; } }
            public float constantMax { get { return m_ConstantMax; } set { m_ConstantMax = value; } }
            public float constantMin { get { return m_ConstantMin; } set { m_ConstantMin = value; } }
            public static implicit operator MinMaxCurve(float constant) { return new MinMaxCurve(constant); }
        }

        // A colour value: a colour, a gradient, two colours or two gradients.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxGradient
        {
            short m_Mode;
            Gradient m_GradientMin;
            Gradient m_GradientMax;
            Color m_ColorMin;
            Color m_ColorMax;

            public MinMaxGradient(Color color)
            {
                m_Mode = (short)ParticleSystemGradientMode.Color; m_GradientMin = null; m_GradientMax = null;
                m_ColorMin = Color.black; m_ColorMax = color;
            }
            public MinMaxGradient(Gradient gradient)
            {
                m_Mode = (short)ParticleSystemGradientMode.Gradient; m_GradientMin = null; m_GradientMax = gradient;
                m_ColorMin = Color.black; m_ColorMax = Color.black;
            }
            public MinMaxGradient(Color min, Color max)
            {
                m_Mode = (short)ParticleSystemGradientMode.TwoColors; m_GradientMin = null; m_GradientMax = null;
                m_ColorMin = min; m_ColorMax = max;
            }
            public MinMaxGradient(Gradient min, Gradient max)
            {
                m_Mode = (short)ParticleSystemGradientMode.TwoGradients; m_GradientMin = min; m_GradientMax = max;
                m_ColorMin = Color.black; m_ColorMax = Color.black;
            }
            public ParticleSystemGradientMode mode { get { return (ParticleSystemGradientMode)m_Mode; } set { m_Mode = (short)value; } }
            public Gradient gradientMax { get { return m_GradientMax; } set { m_GradientMax = value; } }
            public Gradient gradientMin { get { return m_GradientMin; } set { m_GradientMin = value; } }
            public Color colorMax { get { return m_ColorMax; } set { m_ColorMax = value; } }
            public Color colorMin { get { return m_ColorMin; } set { m_ColorMin = value; } }
            public static implicit operator MinMaxGradient(Color color) { return new MinMaxGradient(color); }
        }

        public struct Burst
        {
            float m_Time;
            ushort m_MinCount;
            ushort m_MaxCount;
            public Burst(float time, ushort count) { m_Time = time; m_MinCount = count; m_MaxCount = count; }
            public Burst(float time, ushort minCount, ushort maxCount) { m_Time = time; m_MinCount = minCount; m_MaxCount = maxCount; }
            public float time { get { return m_Time; } set { m_Time = value; } }
            public ushort minCount { get { return m_MinCount; } set { m_MinCount = value; } }
            public ushort maxCount { get { return m_MaxCount; } set { m_MaxCount = value; } }
        }

        // One particle as the system stores it (120 bytes).
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_InitialVelocity;
            Vector3 m_AxisOfRotation;
            Vector3 m_Rotation;
            Vector3 m_AngularVelocity;
            Vector3 m_StartSize;
            Color32 m_StartColor;
            uint m_RandomSeed;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float startSize { get { return m_StartSize.x; } set { m_StartSize = new Vector3(value, value, value); } }
            public Vector3 startSize3D { get { return m_StartSize; } set { m_StartSize = value; } }
            public Vector3 axisOfRotation { get { return m_AxisOfRotation; } set { m_AxisOfRotation = value; } }
            public float rotation { get { return m_Rotation.z * Mathf.Rad2Deg; } set { m_Rotation = new Vector3(0, 0, value * Mathf.Deg2Rad); } }
            public Vector3 rotation3D { get { return m_Rotation * Mathf.Rad2Deg; } set { m_Rotation = value * Mathf.Deg2Rad; } }
            public float angularVelocity { get { return m_AngularVelocity.z * Mathf.Rad2Deg; } set { m_AngularVelocity = new Vector3(0, 0, value * Mathf.Deg2Rad); } }
            public Vector3 angularVelocity3D { get { return m_AngularVelocity * Mathf.Rad2Deg; } set { m_AngularVelocity = value * Mathf.Deg2Rad; } }
            public Color32 startColor { get { return m_StartColor; } set { m_StartColor = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
            public float GetCurrentSize(ParticleSystem system) { return GetCurrentSize(system, ref this); }
            public Vector3 GetCurrentSize3D(ParticleSystem system) { Vector3 v; INTERNAL_CALL_GetCurrentSize3D(system, ref this, out v); return v; }
            public Color32 GetCurrentColor(ParticleSystem system) { Color32 c; INTERNAL_CALL_GetCurrentColor(system, ref this, out c); return c; }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetCurrentSize(ParticleSystem system, ref Particle particle);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetCurrentSize3D(ParticleSystem system, ref Particle particle, out Vector3 size);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetCurrentColor(ParticleSystem system, ref Particle particle, out Color32 color);
        }

        // What Emit(EmitParams, count) sets instead of the main module (132 bytes).
        [StructLayout(LayoutKind.Sequential)]
        public struct EmitParams
        {
            internal Particle m_Particle;
            internal bool m_PositionSet;
            internal bool m_VelocitySet;
            internal bool m_AxisOfRotationSet;
            internal bool m_RotationSet;
            internal bool m_AngularVelocitySet;
            internal bool m_StartSizeSet;
            internal bool m_StartColorSet;
            internal bool m_RandomSeedSet;
            internal bool m_StartLifetimeSet;
            internal bool m_ApplyShapeToPosition;

            public Vector3 position { get { return m_Particle.position; } set { m_Particle.position = value; m_PositionSet = true; } }
            public bool applyShapeToPosition { get { return m_ApplyShapeToPosition; } set { m_ApplyShapeToPosition = value; } }
            public Vector3 velocity { get { return m_Particle.velocity; } set { m_Particle.velocity = value; m_VelocitySet = true; } }
            public float startLifetime { get { return m_Particle.startLifetime; } set { m_Particle.startLifetime = value; m_Particle.lifetime = value; m_StartLifetimeSet = true; } }
            public float startSize { get { return m_Particle.startSize; } set { m_Particle.startSize = value; m_StartSizeSet = true; } }
            public float rotation { get { return m_Particle.rotation; } set { m_Particle.rotation = value; m_RotationSet = true; } }
            public float angularVelocity { get { return m_Particle.angularVelocity; } set { m_Particle.angularVelocity = value; m_AngularVelocitySet = true; } }
            public Color32 startColor { get { return m_Particle.startColor; } set { m_Particle.startColor = value; m_StartColorSet = true; } }
            public uint randomSeed { get { return m_Particle.randomSeed; } set { m_Particle.randomSeed = value; m_RandomSeedSet = true; } }
        }

        // The module structures' accessors are each one internal call; they are inlined into their
        // callers, since the managed call into the accessor cost as much as the internal call.
        public struct EmissionModule
        {
            ParticleSystem m_ParticleSystem;
            internal EmissionModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int type { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetType(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetType(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetType(ParticleSystem system);
            public int burstCount { get { return GetBurstCount(m_ParticleSystem); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetBurstCount(ParticleSystem system);
            public MinMaxCurve rate { get { MinMaxCurve c = new MinMaxCurve(); GetRate(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRate(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRate(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRate(ParticleSystem system, ref MinMaxCurve curve);
            public void SetBursts(Burst[] bursts) { SetBursts(m_ParticleSystem, bursts, bursts.Length); }
            public void SetBursts(Burst[] bursts, int size) { SetBursts(m_ParticleSystem, bursts, size); }
            public int GetBursts(Burst[] bursts) { return GetBursts(m_ParticleSystem, bursts); }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBursts(ParticleSystem system, Burst[] bursts, int size);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetBursts(ParticleSystem system, Burst[] bursts);
        }

        public struct ShapeModule
        {
            ParticleSystem m_ParticleSystem;
            internal ShapeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int shapeType { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetShapeType(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetShapeType(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetShapeType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetShapeType(ParticleSystem system);
            public bool randomDirection { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRandomDirection(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRandomDirection(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRandomDirection(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetRandomDirection(ParticleSystem system);
            public float radius { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRadius(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRadius(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRadius(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRadius(ParticleSystem system);
            public float angle { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetAngle(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetAngle(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAngle(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetAngle(ParticleSystem system);
            public float length { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetLength(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetLength(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetLength(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetLength(ParticleSystem system);
            public Vector3 box { get { Vector3 v; INTERNAL_CALL_GetBox(m_ParticleSystem, out v); return v; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_CALL_SetBox(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetBox(ParticleSystem system, ref Vector3 value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetBox(ParticleSystem system, out Vector3 value);
            public int meshShapeType { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMeshShapeType(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMeshShapeType(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMeshShapeType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMeshShapeType(ParticleSystem system);
            public Mesh mesh { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMesh(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMesh(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMesh(ParticleSystem system, Mesh value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern Mesh GetMesh(ParticleSystem system);
            public MeshRenderer meshRenderer { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMeshRenderer(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMeshRenderer(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMeshRenderer(ParticleSystem system, MeshRenderer value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern MeshRenderer GetMeshRenderer(ParticleSystem system);
            public SkinnedMeshRenderer skinnedMeshRenderer { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSkinnedMeshRenderer(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSkinnedMeshRenderer(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSkinnedMeshRenderer(ParticleSystem system, SkinnedMeshRenderer value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern SkinnedMeshRenderer GetSkinnedMeshRenderer(ParticleSystem system);
            public bool useMeshMaterialIndex { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetUseMeshMaterialIndex(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetUseMeshMaterialIndex(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUseMeshMaterialIndex(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetUseMeshMaterialIndex(ParticleSystem system);
            public int meshMaterialIndex { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMeshMaterialIndex(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMeshMaterialIndex(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMeshMaterialIndex(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMeshMaterialIndex(ParticleSystem system);
            public bool useMeshColors { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetUseMeshColors(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetUseMeshColors(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUseMeshColors(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetUseMeshColors(ParticleSystem system);
            public float normalOffset { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetNormalOffset(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetNormalOffset(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNormalOffset(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetNormalOffset(ParticleSystem system);
            public float arc { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetArc(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetArc(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetArc(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetArc(ParticleSystem system);
        }

        public struct VelocityOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal VelocityOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool worldSpace { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetWorldSpace(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetWorldSpace(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetWorldSpace(ParticleSystem system);
        }

        public struct LimitVelocityOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal LimitVelocityOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve limitX { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve limitY { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve limitZ { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve limit { get { MinMaxCurve c = new MinMaxCurve(); GetMagnitude(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMagnitude(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMagnitude(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetMagnitude(ParticleSystem system, ref MinMaxCurve curve);
            public float dampen { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetDampen(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetDampen(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDampen(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetDampen(ParticleSystem system);
            public bool separateAxes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSeparateAxes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSeparateAxes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetSeparateAxes(ParticleSystem system);
            public bool worldSpace { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetWorldSpace(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetWorldSpace(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetWorldSpace(ParticleSystem system);
        }

        public struct InheritVelocityModule
        {
            ParticleSystem m_ParticleSystem;
            internal InheritVelocityModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int mode { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMode(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMode(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMode(ParticleSystem system);
            public MinMaxCurve curve { get { MinMaxCurve c = new MinMaxCurve(); GetCurve(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetCurve(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCurve(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetCurve(ParticleSystem system, ref MinMaxCurve curve);
        }

        public struct ForceOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal ForceOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool worldSpace { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetWorldSpace(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetWorldSpace(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetWorldSpace(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetWorldSpace(ParticleSystem system);
            public bool randomized { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRandomized(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRandomized(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRandomized(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetRandomized(ParticleSystem system);
        }

        public struct ColorOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal ColorOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxGradient color { get { MinMaxGradient g = new MinMaxGradient(); GetColor(m_ParticleSystem, ref g); return g; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetColor(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor(ParticleSystem system, ref MinMaxGradient gradient);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetColor(ParticleSystem system, ref MinMaxGradient gradient);
        }

        public struct ColorBySpeedModule
        {
            ParticleSystem m_ParticleSystem;
            internal ColorBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxGradient color { get { MinMaxGradient g = new MinMaxGradient(); GetColor(m_ParticleSystem, ref g); return g; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetColor(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetColor(ParticleSystem system, ref MinMaxGradient gradient);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetColor(ParticleSystem system, ref MinMaxGradient gradient);
            public Vector2 range { get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetRange(ParticleSystem system, ref Vector2 value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRange(ParticleSystem system, out Vector2 value);
        }

        public struct SizeOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal SizeOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool separateAxes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSeparateAxes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSeparateAxes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetSeparateAxes(ParticleSystem system);
        }

        public struct SizeBySpeedModule
        {
            ParticleSystem m_ParticleSystem;
            internal SizeBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool separateAxes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSeparateAxes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSeparateAxes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetSeparateAxes(ParticleSystem system);
            public Vector2 range { get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetRange(ParticleSystem system, ref Vector2 value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRange(ParticleSystem system, out Vector2 value);
        }

        public struct RotationOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;
            internal RotationOverLifetimeModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool separateAxes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSeparateAxes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSeparateAxes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetSeparateAxes(ParticleSystem system);
        }

        public struct RotationBySpeedModule
        {
            ParticleSystem m_ParticleSystem;
            internal RotationBySpeedModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public MinMaxCurve x { get { MinMaxCurve c = new MinMaxCurve(); GetX(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetX(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetX(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetX(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve y { get { MinMaxCurve c = new MinMaxCurve(); GetY(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetY(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetY(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetY(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve z { get { MinMaxCurve c = new MinMaxCurve(); GetZ(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetZ(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetZ(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetZ(ParticleSystem system, ref MinMaxCurve curve);
            public bool separateAxes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetSeparateAxes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetSeparateAxes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetSeparateAxes(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetSeparateAxes(ParticleSystem system);
            public Vector2 range { get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetRange(ParticleSystem system, ref Vector2 value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetRange(ParticleSystem system, out Vector2 value);
        }

        public struct ExternalForcesModule
        {
            ParticleSystem m_ParticleSystem;
            internal ExternalForcesModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public float multiplier { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMultiplier(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMultiplier(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMultiplier(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMultiplier(ParticleSystem system);
        }

        public struct CollisionModule
        {
            ParticleSystem m_ParticleSystem;
            internal CollisionModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int type { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetType(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetType(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetType(ParticleSystem system);
            public int mode { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMode(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMode(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMode(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMode(ParticleSystem system);
            public MinMaxCurve dampen { get { MinMaxCurve c = new MinMaxCurve(); GetDampen(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetDampen(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDampen(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetDampen(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve bounce { get { MinMaxCurve c = new MinMaxCurve(); GetBounce(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetBounce(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBounce(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetBounce(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve lifetimeLoss { get { MinMaxCurve c = new MinMaxCurve(); GetEnergyLoss(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnergyLoss(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnergyLoss(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetEnergyLoss(ParticleSystem system, ref MinMaxCurve curve);
            public float minKillSpeed { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMinKillSpeed(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMinKillSpeed(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMinKillSpeed(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMinKillSpeed(ParticleSystem system);
            public float maxKillSpeed { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMaxKillSpeed(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMaxKillSpeed(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxKillSpeed(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetMaxKillSpeed(ParticleSystem system);
            public int collidesWith { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetCollidesWith(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetCollidesWith(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCollidesWith(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetCollidesWith(ParticleSystem system);
            public bool enableDynamicColliders { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnableDynamicColliders(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnableDynamicColliders(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnableDynamicColliders(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnableDynamicColliders(ParticleSystem system);
            public bool enableInteriorCollisions { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnableInteriorCollisions(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnableInteriorCollisions(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnableInteriorCollisions(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnableInteriorCollisions(ParticleSystem system);
            public int maxCollisionShapes { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetMaxCollisionShapes(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetMaxCollisionShapes(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetMaxCollisionShapes(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxCollisionShapes(ParticleSystem system);
            public int quality { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetQuality(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetQuality(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetQuality(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetQuality(ParticleSystem system);
            public float voxelSize { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetVoxelSize(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetVoxelSize(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetVoxelSize(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetVoxelSize(ParticleSystem system);
            public float radiusScale { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRadiusScale(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRadiusScale(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRadiusScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRadiusScale(ParticleSystem system);
            public bool sendCollisionMessages { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetUsesCollisionMessages(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetUsesCollisionMessages(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUsesCollisionMessages(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetUsesCollisionMessages(ParticleSystem system);
            public void SetPlane(int index, Transform transform) { SetPlane(m_ParticleSystem, index, transform); }
            public Transform GetPlane(int index) { return (Transform)GetPlane(m_ParticleSystem, index); }
            public int maxPlaneCount { get { return GetMaxPlaneCount(m_ParticleSystem); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPlane(ParticleSystem system, int index, Transform transform);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern Object GetPlane(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxPlaneCount(ParticleSystem system);
        }

        public struct TriggerModule
        {
            ParticleSystem m_ParticleSystem;
            internal TriggerModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int inside { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetInside(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetInside(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetInside(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetInside(ParticleSystem system);
            public int outside { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetOutside(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetOutside(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetOutside(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetOutside(ParticleSystem system);
            public int enter { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnter(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnter(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnter(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetEnter(ParticleSystem system);
            public int exit { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetExit(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetExit(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetExit(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetExit(ParticleSystem system);
            public float radiusScale { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRadiusScale(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRadiusScale(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRadiusScale(ParticleSystem system, float value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetRadiusScale(ParticleSystem system);
            public void SetCollider(int index, Component collider) { SetCollider(m_ParticleSystem, index, collider); }
            public Component GetCollider(int index) { return GetCollider(m_ParticleSystem, index) as Component; }
            public int maxColliderCount { get { return GetMaxColliderCount(m_ParticleSystem); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCollider(ParticleSystem system, int index, Component collider);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern Object GetCollider(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetMaxColliderCount(ParticleSystem system);
        }

        public struct SubEmittersModule
        {
            ParticleSystem m_ParticleSystem;
            internal SubEmittersModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public ParticleSystem birth0 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetBirth(m_ParticleSystem, 0); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetBirth(m_ParticleSystem, 0, value); } }
            public ParticleSystem birth1 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetBirth(m_ParticleSystem, 1); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetBirth(m_ParticleSystem, 1, value); } }
            public ParticleSystem collision0 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetCollision(m_ParticleSystem, 0); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetCollision(m_ParticleSystem, 0, value); } }
            public ParticleSystem collision1 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetCollision(m_ParticleSystem, 1); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetCollision(m_ParticleSystem, 1, value); } }
            public ParticleSystem death0 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetDeath(m_ParticleSystem, 0); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetDeath(m_ParticleSystem, 0, value); } }
            public ParticleSystem death1 { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetDeath(m_ParticleSystem, 1); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetDeath(m_ParticleSystem, 1, value); } }
            // The slot of a kind by index (two of each; an index past them names the last).
            public void SetDeath(int index, ParticleSystem system) { SetDeath(m_ParticleSystem, index, system); }
            public ParticleSystem GetDeath(int index) { return GetDeath(m_ParticleSystem, index); }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetBirth(ParticleSystem system, int index, ParticleSystem value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern ParticleSystem GetBirth(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCollision(ParticleSystem system, int index, ParticleSystem value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern ParticleSystem GetCollision(ParticleSystem system, int index);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetDeath(ParticleSystem system, int index, ParticleSystem value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern ParticleSystem GetDeath(ParticleSystem system, int index);
        }

        public struct TextureSheetAnimationModule
        {
            ParticleSystem m_ParticleSystem;
            internal TextureSheetAnimationModule(ParticleSystem particleSystem) { m_ParticleSystem = particleSystem; }
            public bool enabled { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetEnabled(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetEnabled(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEnabled(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetEnabled(ParticleSystem system);
            public int numTilesX { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetNumTilesX(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetNumTilesX(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumTilesX(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetNumTilesX(ParticleSystem system);
            public int numTilesY { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetNumTilesY(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetNumTilesY(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetNumTilesY(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetNumTilesY(ParticleSystem system);
            public int animation { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetAnimationType(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetAnimationType(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAnimationType(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetAnimationType(ParticleSystem system);
            public bool useRandomRow { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetUseRandomRow(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetUseRandomRow(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUseRandomRow(ParticleSystem system, bool value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetUseRandomRow(ParticleSystem system);
            public MinMaxCurve frameOverTime { get { MinMaxCurve c = new MinMaxCurve(); GetFrameOverTime(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetFrameOverTime(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetFrameOverTime(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetFrameOverTime(ParticleSystem system, ref MinMaxCurve curve);
            public MinMaxCurve startFrame { get { MinMaxCurve c = new MinMaxCurve(); GetStartFrame(m_ParticleSystem, ref c); return c; } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetStartFrame(m_ParticleSystem, ref value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetStartFrame(ParticleSystem system, ref MinMaxCurve curve);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetStartFrame(ParticleSystem system, ref MinMaxCurve curve);
            public int cycleCount { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetCycleCount(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetCycleCount(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetCycleCount(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetCycleCount(ParticleSystem system);
            public int rowIndex { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetRowIndex(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetRowIndex(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetRowIndex(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetRowIndex(ParticleSystem system);
            public int uvChannelMask { [MethodImpl(MethodImplOptions.AggressiveInlining)] get { return GetUVChannelMask(m_ParticleSystem); } [MethodImpl(MethodImplOptions.AggressiveInlining)] set { SetUVChannelMask(m_ParticleSystem, value); } }
            [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetUVChannelMask(ParticleSystem system, int value);
            [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetUVChannelMask(ParticleSystem system);
        }

        // The modules.
        public EmissionModule emission { get { return new EmissionModule(this); } }
        public ShapeModule shape { get { return new ShapeModule(this); } }
        public VelocityOverLifetimeModule velocityOverLifetime { get { return new VelocityOverLifetimeModule(this); } }
        public LimitVelocityOverLifetimeModule limitVelocityOverLifetime { get { return new LimitVelocityOverLifetimeModule(this); } }
        public InheritVelocityModule inheritVelocity { get { return new InheritVelocityModule(this); } }
        public ForceOverLifetimeModule forceOverLifetime { get { return new ForceOverLifetimeModule(this); } }
        public ColorOverLifetimeModule colorOverLifetime { get { return new ColorOverLifetimeModule(this); } }
        public ColorBySpeedModule colorBySpeed { get { return new ColorBySpeedModule(this); } }
        public SizeOverLifetimeModule sizeOverLifetime { get { return new SizeOverLifetimeModule(this); } }
        public SizeBySpeedModule sizeBySpeed { get { return new SizeBySpeedModule(this); } }
        public RotationOverLifetimeModule rotationOverLifetime { get { return new RotationOverLifetimeModule(this); } }
        public RotationBySpeedModule rotationBySpeed { get { return new RotationBySpeedModule(this); } }
        public ExternalForcesModule externalForces { get { return new ExternalForcesModule(this); } }
        public CollisionModule collision { get { return new CollisionModule(this); } }
        public TriggerModule trigger { get { return new TriggerModule(this); } }
        public SubEmittersModule subEmitters { get { return new SubEmittersModule(this); } }
        public TextureSheetAnimationModule textureSheetAnimation { get { return new TextureSheetAnimationModule(this); } }

        // The main settings.
        public extern float startDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPaused { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool loop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool playOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float playbackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enableEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float emissionRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Color startColor { get { Color c; INTERNAL_get_startColor(out c); return c; } set { INTERNAL_set_startColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_startColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_startColor(ref Color value);
        public extern float startRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 startRotation3D { get { Vector3 v; INTERNAL_get_startRotation3D(out v); return v; } set { INTERNAL_set_startRotation3D(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_startRotation3D(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_startRotation3D(ref Vector3 value);
        public extern float startLifetime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityModifier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int maxParticles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ParticleSystemSimulationSpace simulationSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern ParticleSystemScalingMode scalingMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern uint randomSeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useAutoRandomSeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Particles.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetParticles(Particle[] particles, int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetParticles(Particle[] particles);

        // Playback; withChildren walks the systems below this one in the hierarchy.
        public void Simulate(float t) { Simulate(t, true, true); }
        public void Simulate(float t, bool withChildren) { Simulate(t, withChildren, true); }
        public void Simulate(float t, bool withChildren, bool restart) { Simulate(t, withChildren, restart, true); }
        public void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
        {
            foreach (ParticleSystem ps in Systems(withChildren)) ps.Internal_Simulate(t, restart, fixedTimeStep);
        }
        public void Play() { Play(true); }
        public void Play(bool withChildren) { foreach (ParticleSystem ps in Systems(withChildren)) ps.Internal_Play(); }
        public void Stop() { Stop(true); }
        public void Stop(bool withChildren) { foreach (ParticleSystem ps in Systems(withChildren)) ps.Internal_Stop(); }
        public void Pause() { Pause(true); }
        public void Pause(bool withChildren) { foreach (ParticleSystem ps in Systems(withChildren)) ps.Internal_Pause(); }
        public void Clear() { Clear(true); }
        public void Clear(bool withChildren) { foreach (ParticleSystem ps in Systems(withChildren)) ps.Internal_Clear(); }
        public bool IsAlive() { return IsAlive(true); }
        public bool IsAlive(bool withChildren)
        {
            foreach (ParticleSystem ps in Systems(withChildren))
                if (ps.Internal_IsAlive()) return true;
            return false;
        }
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }
        public void Emit(Particle particle) { Internal_EmitOld(ref particle); }
        public void Emit(EmitParams emitParams, int count) { Internal_Emit(ref emitParams, count); }

        ParticleSystem[] Systems(bool withChildren)
        {
            if (!withChildren) return new ParticleSystem[] {this};
            return GetComponentsInChildren<ParticleSystem>(true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Simulate(float t, bool restart, bool fixedTimeStep);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Play();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Stop();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Pause();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Clear();
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_IsAlive();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_EmitOld(ref Particle particle);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Emit(ref EmitParams emitParams, int count);
    }

    public sealed class ParticleSystemRenderer : Renderer
    {
        public extern ParticleSystemRenderMode renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float normalDirection { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int alignment { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 pivot { get { Vector3 v; INTERNAL_get_pivot(out v); return v; } set { INTERNAL_set_pivot(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_pivot(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_pivot(ref Vector3 value);
        public extern ParticleSystemSortMode sortMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float sortingFudge { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public int meshCount { get { return Internal_GetMeshCount(); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern int Internal_GetMeshCount();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetMeshes(Mesh[] meshes);
        public void SetMeshes(Mesh[] meshes) { SetMeshes(meshes, meshes.Length); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMeshes(Mesh[] meshes, int size);
    }

    // One particle's hit (40 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleCollisionEvent
    {
        Vector3 m_Intersection;
        Vector3 m_Normal;
        Vector3 m_Velocity;
        int m_ColliderInstanceID;
        public Vector3 intersection { get { return m_Intersection; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 velocity { get { return m_Velocity; } }
        public Component colliderComponent { get { return InstanceIDToColliderComponent(m_ColliderInstanceID); } }
        public Component collider { get { return InstanceIDToCollider(m_ColliderInstanceID); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Component InstanceIDToCollider(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Component InstanceIDToColliderComponent(int instanceID);
    }

    public static class ParticlePhysicsExtensions
    {
        public static int GetSafeCollisionEventSize(this ParticleSystem ps) { return ParticleSystemExtensionsImpl.GetSafeCollisionEventSize(ps); }
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEventsDeprecated(ps, go, collisionEvents);
        }
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, List<ParticleCollisionEvent> collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEvents(ps, go, collisionEvents);
        }
        public static int GetSafeTriggerParticlesSize(this ParticleSystem ps, ParticleSystemTriggerEventType type)
        {
            return ParticleSystemExtensionsImpl.GetSafeTriggerParticlesSize(ps, (int)type);
        }
        public static int GetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles)
        {
            return ParticleSystemExtensionsImpl.GetTriggerParticles(ps, (int)type, particles);
        }
        public static void SetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles, int offset, int count)
        {
            ParticleSystemExtensionsImpl.SetTriggerParticles(ps, (int)type, particles, offset, count);
        }
        public static void SetTriggerParticles(this ParticleSystem ps, ParticleSystemTriggerEventType type, List<ParticleSystem.Particle> particles)
        {
            ParticleSystemExtensionsImpl.SetTriggerParticles(ps, (int)type, particles, 0, particles.Count);
        }
    }

    internal sealed class ParticleSystemExtensionsImpl
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetSafeCollisionEventSize(ParticleSystem ps);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetCollisionEventsDeprecated(ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetSafeTriggerParticlesSize(ParticleSystem ps, int type);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetCollisionEvents(ParticleSystem ps, GameObject go, object collisionEvents);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetTriggerParticles(ParticleSystem ps, int type, object particles);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetTriggerParticles(ParticleSystem ps, int type, object particles, int offset, int count);
    }
}
