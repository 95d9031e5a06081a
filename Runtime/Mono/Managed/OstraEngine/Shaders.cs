using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    public enum PassType { Normal = 0, Vertex = 1, VertexLM = 2, ForwardBase = 4, ForwardAdd = 5, ShadowCaster = 8, Meta = 11 }
    [Flags]
    public enum MaterialGlobalIlluminationFlags { None = 0, RealtimeEmissive = 1, BakedEmissive = 2, EmissiveIsBlack = 4 }

    public sealed class Shader : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Shader FindBuiltin(string name);
        public extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DisableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsKeywordEnabled(string keyword);

        public static extern int globalShaderHardwareTier
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int maximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int globalMaximumLOD
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern int disableBatching { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static void SetGlobalColor(string name, Color color) { SetGlobalColor(PropertyToID(name), color); }
        public static void SetGlobalColor(int nameID, Color color) { INTERNAL_CALL_SetGlobalColor(nameID, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalColor(int nameID, ref Color color);
        public static void SetGlobalVector(string name, Vector4 vec) { SetGlobalVector(PropertyToID(name), vec); }
        public static void SetGlobalVector(int nameID, Vector4 vec) { SetGlobalColor(nameID, new Color(vec.x, vec.y, vec.z, vec.w)); }
        public static void SetGlobalFloat(string name, float value) { SetGlobalFloat(PropertyToID(name), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalFloat(int nameID, float value);
        public static void SetGlobalTexture(string name, Texture tex) { SetGlobalTexture(PropertyToID(name), tex); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTexture(int nameID, Texture tex);
        public static void SetGlobalMatrix(string name, Matrix4x4 mat) { SetGlobalMatrix(PropertyToID(name), mat); }
        public static void SetGlobalMatrix(int nameID, Matrix4x4 mat) { INTERNAL_CALL_SetGlobalMatrix(nameID, ref mat); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalMatrix(int nameID, ref Matrix4x4 mat);
        public static void SetGlobalFloatArray(string name, float[] values) { SetGlobalFloatArrayInternal(PropertyToID(name), values); }
        public static void SetGlobalFloatArray(int nameID, float[] values) { SetGlobalFloatArrayInternal(nameID, values); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalFloatArrayInternal(int nameID, float[] values);
        public static void SetGlobalVectorArray(int nameID, Vector4[] values) { SetGlobalVectorArrayInternal(nameID, values); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalVectorArrayInternal(int nameID, Vector4[] values);
        public static void SetGlobalMatrixArray(int nameID, Matrix4x4[] values) { SetGlobalMatrixArrayInternal(nameID, values); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetGlobalMatrixArrayInternal(int nameID, Matrix4x4[] values);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTexGenMode(string propertyName, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTextureMatrixName(string propertyName, string matrixName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalBuffer(string propertyName, ComputeBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PropertyToID(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WarmupAllShaders();
    }

    public class Material : Object
    {
        // For kinds of material that only the engine creates (their wrappers are made for loaded objects).
        internal Material() {}
        public Material(string contents) { Internal_CreateWithString(this, contents); }
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithString(Material self, string contents);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithShader(Material self, Shader shader);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithMaterial(Material self, Material source);

        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public Color color
        {
            get { return GetColor("_Color"); }
            set { SetColor("_Color", value); }
        }
        public Texture mainTexture
        {
            get { return GetTexture("_MainTex"); }
            set { SetTexture("_MainTex", value); }
        }

        public void SetColor(string name, Color color) { SetColor(Shader.PropertyToID(name), color); }
        public void SetColor(int nameID, Color color) { INTERNAL_CALL_SetColor(this, nameID, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColor(Material self, int nameID, ref Color color);
        public Color GetColor(string name) { return GetColor(Shader.PropertyToID(name)); }
        public Color GetColor(int nameID)
        {
            Color value;
            INTERNAL_CALL_GetColor(this, nameID, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetColor(Material self, int nameID, out Color value);
        public void SetVector(string name, Vector4 vector) { SetColor(name, new Color(vector.x, vector.y, vector.z, vector.w)); }
        public Vector4 GetVector(string name)
        {
            Color c = GetColor(name);
            Vector4 v = new Vector4();
            v.x = c.r;
            v.y = c.g;
            v.z = c.b;
            v.w = c.a;
            return v;
        }
        public void SetTexture(string name, Texture texture) { SetTexture(Shader.PropertyToID(name), texture); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTexture(int nameID, Texture texture);
        public Texture GetTexture(string name) { return GetTexture(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture GetTexture(int nameID);
        public Vector2 GetTextureOffset(string name)
        {
            Vector4 st;
            Internal_GetTextureScaleAndOffset(this, name, out st);
            return new Vector2(st.z, st.w);
        }
        public Vector2 GetTextureScale(string name)
        {
            Vector4 st;
            Internal_GetTextureScaleAndOffset(this, name, out st);
            return new Vector2(st.x, st.y);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetTextureScaleAndOffset(Material self, string name, out Vector4 output);
        public void SetTextureOffset(string name, Vector2 offset) { INTERNAL_CALL_SetTextureOffset(this, name, ref offset); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureOffset(Material self, string name, ref Vector2 offset);
        public void SetTextureScale(string name, Vector2 scale) { INTERNAL_CALL_SetTextureScale(this, name, ref scale); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureScale(Material self, string name, ref Vector2 scale);
        public void SetMatrix(string name, Matrix4x4 matrix) { SetMatrix(Shader.PropertyToID(name), matrix); }
        public void SetMatrix(int nameID, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, nameID, ref matrix); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrix(Material self, int nameID, ref Matrix4x4 matrix);
        public Matrix4x4 GetMatrix(string name) { return GetMatrix(Shader.PropertyToID(name)); }
        public Matrix4x4 GetMatrix(int nameID)
        {
            Matrix4x4 value;
            INTERNAL_CALL_GetMatrix(this, nameID, out value);
            return value;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_GetMatrix(Material self, int nameID, out Matrix4x4 value);
        public void SetFloat(string name, float value) { SetFloat(Shader.PropertyToID(name), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetFloat(int nameID, float value);
        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetFloat(int nameID);
        public void SetInt(string name, int value) { SetFloat(name, value); }
        public int GetInt(string name) { return (int)GetFloat(name); }
        public void SetFloatArray(string name, float[] values) { SetFloatArray(Shader.PropertyToID(name), values); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetFloatArray(int nameID, float[] values);
        public void SetVectorArray(string name, Vector4[] values) { SetVectorArray(Shader.PropertyToID(name), values); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetVectorArray(int nameID, Vector4[] values);
        public void SetColorArray(string name, Color[] values) { SetColorArray(Shader.PropertyToID(name), values); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetColorArray(int nameID, Color[] values);
        public void SetMatrixArray(string name, Matrix4x4[] values) { SetMatrixArray(Shader.PropertyToID(name), values); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetMatrixArray(int nameID, Matrix4x4[] values);
        public void SetBuffer(string name, ComputeBuffer buffer) { SetBufferImpl(Shader.PropertyToID(name), buffer); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetBufferImpl(int nameID, ComputeBuffer buffer);
        public bool HasProperty(string name) { return HasProperty(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasProperty(int nameID);
        public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetOverrideTag(string tag, string val);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Lerp(Material start, Material end, float t);
        public extern int passCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Sets up the pass for immediate drawing (GL, Graphics.DrawMeshNow); false when it cannot draw.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetPass(int pass);
        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyPropertiesFromMaterial(Material mat);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DisableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsKeywordEnabled(string keyword);
        public extern string[] shaderKeywords
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern MaterialGlobalIlluminationFlags globalIlluminationFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    // Shader variants to make ready before the frames that need them.
    public sealed class ShaderVariantCollection : Object
    {
        public struct ShaderVariant
        {
            public Shader shader;
            public PassType passType;
            public string[] keywords;

            public ShaderVariant(Shader shader, PassType passType, params string[] keywords)
            {
                this.shader = shader;
                this.passType = passType;
                this.keywords = keywords;
                string error = Internal_CheckVariant(shader, passType, keywords);
                if (!String.IsNullOrEmpty(error))
                    throw new ArgumentException(error);
            }
            [MethodImpl(MethodImplOptions.InternalCall)]
            static extern string Internal_CheckVariant(Shader shader, PassType passType, string[] keywords);
        }

        public ShaderVariantCollection() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(ShaderVariantCollection self);
        public extern int shaderCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int variantCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public bool Add(ShaderVariant variant) { return AddInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Remove(ShaderVariant variant) { return RemoveInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Contains(ShaderVariant variant) { return ContainsInternal(variant.shader, variant.passType, variant.keywords); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool AddInternal(Shader shader, PassType passType, string[] keywords);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool RemoveInternal(Shader shader, PassType passType, string[] keywords);
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool ContainsInternal(Shader shader, PassType passType, string[] keywords);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();
        public extern bool isWarmedUp { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WarmUp();
    }
}
