using System;
using System.Runtime.CompilerServices;

namespace OstraEngine
{
    // An engine operation that runs in the background; the managed object holds one reference.
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
        ~AsyncOperation() { InternalDestroy(); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InternalDestroy();
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int priority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool allowSceneActivation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
    public class AssetBundleCreateRequest : AsyncOperation
    {
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern int compatibilityChecks { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
    public class AssetBundleRequest : AsyncOperation
    {
        public extern Object asset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Object[] allAssets { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
    public class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;
    }

    public class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public override string ToString() { return text; }
    }
}

namespace OstraEngine
{
    public sealed class Resources
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] FindObjectsOfTypeAll(Type type);
        public static Object Load(string path) { return Load(path, typeof(Object)); }
        public static T Load<T>(string path) where T : Object { return (T)Load(path, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object Load(string path, Type systemTypeInstance);
        public static ResourceRequest LoadAsync(string path) { return LoadAsync(path, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ResourceRequest LoadAsync(string path, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] LoadAll(string path, Type systemTypeInstance);
        public static Object[] LoadAll(string path) { return LoadAll(path, typeof(Object)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object GetBuiltinResource(Type type, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnloadAsset(Object assetToUnload);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AsyncOperation UnloadUnusedAssets();
    }

    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }

    public sealed class Caching
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CleanCache();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CleanNamedCache(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool DeleteFromCache(string url);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetVersionFromCache(string url);
        public static bool IsVersionCached(string url, Hash128 hash) { return INTERNAL_CALL_IsVersionCached(url, ref hash); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_IsVersionCached(string url, ref Hash128 hash);
        public static bool MarkAsUsed(string url, Hash128 hash) { return INTERNAL_CALL_MarkAsUsed(url, ref hash); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_MarkAsUsed(string url, ref Hash128 hash);
        public static extern CacheIndex[] index { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceFree { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long maximumAvailableDiskSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern long spaceOccupied { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern long spaceUsed { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int expirationDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool compressionEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool ready { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public sealed class AssetBundleManifest : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetAllAssetBundles();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetAllAssetBundlesWithVariant();
        public Hash128 GetAssetBundleHash(string assetBundleName) { Hash128 h; INTERNAL_CALL_GetAssetBundleHash(assetBundleName, out h); return h; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_CALL_GetAssetBundleHash(string assetBundleName, out Hash128 value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetDirectDependencies(string assetBundleName);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetAllDependencies(string assetBundleName);
    }
}

namespace OstraEngine
{
    public sealed class AssetBundle : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundleCreateRequest LoadFromFileAsync(string path, uint crc, ulong offset);
        public static AssetBundleCreateRequest LoadFromFileAsync(string path) { return LoadFromFileAsync(path, 0, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundle LoadFromFile(string path, uint crc, ulong offset);
        public static AssetBundle LoadFromFile(string path) { return LoadFromFile(path, 0, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundleCreateRequest LoadFromMemoryAsync(byte[] binary, uint crc);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AssetBundle LoadFromMemory(byte[] binary, uint crc);
        public static AssetBundle LoadFromMemory(byte[] binary) { return LoadFromMemory(binary, 0); }
        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isStreamedSceneAssetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool Contains(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Object Load(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern AssetBundleRequest LoadAsync(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Object[] LoadAll(Type type);
        public Object LoadAsset(string name, Type type) { return LoadAsset_Internal(name, type); }
        public T LoadAsset<T>(string name) where T : Object { return (T)LoadAsset_Internal(name, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Object LoadAsset_Internal(string name, Type type);
        public AssetBundleRequest LoadAssetAsync(string name, Type type) { return LoadAssetAsync_Internal(name, type); }
        public AssetBundleRequest LoadAssetAsync<T>(string name) { return LoadAssetAsync_Internal(name, typeof(T)); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern AssetBundleRequest LoadAssetAsync_Internal(string name, Type type);
        public Object[] LoadAssetWithSubAssets(string name, Type type) { return LoadAssetWithSubAssets_Internal(name, type); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Object[] LoadAssetWithSubAssets_Internal(string name, Type type);
        public AssetBundleRequest LoadAssetWithSubAssetsAsync(string name, Type type) { return LoadAssetWithSubAssetsAsync_Internal(name, type); }
        [MethodImpl(MethodImplOptions.InternalCall)] extern AssetBundleRequest LoadAssetWithSubAssetsAsync_Internal(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Unload(bool unloadAllLoadedObjects);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetAllAssetNames();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string[] GetAllScenePaths();
    }
}
