using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;

namespace OstraEngine
{
    // A download of an "http://", "https://" or "file://" URL, or of an asset bundle through the
    // download cache. Yielding one from a coroutine waits until it is done. Its first field holds
    // the native request, of which the object owns one reference until Dispose or finalization.
    public sealed class WWW : IDisposable
    {
        internal IntPtr m_Ptr;

        public WWW(string url) { InitWWW(url, null, null); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }
        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            InitWWW(url, postData, FlattenedHeadersFrom(headers));
        }
        internal WWW(string url, Hash128 hash, uint crc) { INTERNAL_CALL_WWW(this, url, ref hash, crc); }

        ~WWW() { DestroyWWW(false); }

        // Cancels a transfer still running and drops the request.
        public void Dispose()
        {
            DestroyWWW(true);
            GC.SuppressFinalize(this);
        }

        // The bundle from the download cache when it holds this version, otherwise downloaded and
        // stored there; only assetBundle gives anything back.
        public static WWW LoadFromCacheOrDownload(string url, int version) { return LoadFromCacheOrDownload(url, version, 0); }
        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            return new WWW(url, new Hash128(0, 0, 0, (uint)version), crc);
        }
        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash) { return LoadFromCacheOrDownload(url, hash, 0); }
        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash, uint crc) { return new WWW(url, hash, crc); }

        static string[] FlattenedHeadersFrom(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] pairs = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> entry in headers)
            {
                pairs[i++] = entry.Key;
                pairs[i++] = entry.Value;
            }
            return pairs;
        }

        // The headers of the response, by upper-case name; the status line under "STATUS".
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                Dictionary<string, string> headers = new Dictionary<string, string>();
                foreach (string line in responseHeadersString.Split(new char[] { '\r', '\n' }, StringSplitOptions.RemoveEmptyEntries))
                {
                    int colon = line.IndexOf(':');
                    if (colon > 0)
                        headers[line.Substring(0, colon).Trim().ToUpperInvariant()] = line.Substring(colon + 1).Trim();
                    else if (line.StartsWith("HTTP", StringComparison.Ordinal))
                        headers["STATUS"] = line.Trim();
                }
                return headers;
            }
        }

        // The body as UTF-8 text; empty until the download is done.
        public string text
        {
            get
            {
                if (!isDone)
                    return "";
                byte[] data = bytes;
                if (data == null)
                    return null;
                int start = data.Length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
                return Encoding.UTF8.GetString(data, start, data.Length - start);
            }
        }

        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
        public Object GetAudioClip(bool threeD, bool stream, int audioType) { return GetAudioClipInternal(threeD, stream, false, audioType); }
        public Object GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, 0); }
        public Object GetAudioClipCompressed(bool threeD, int audioType) { return GetAudioClipInternal(threeD, false, true, audioType); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void DestroyWWW(bool cancel);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWWW(string url, byte[] postData, string[] iHeaders);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern bool enforceWebSecurityRestrictions();
        extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int size { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern Texture2D GetTexture(bool markNonReadable);
        [MethodImpl(MethodImplOptions.InternalCall)] extern Object GetAudioClipInternal(bool threeD, bool stream, bool compressed, int audioType);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void LoadImageIntoTexture(Texture2D tex);
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Downloads the URL at once: a "file://" URL waits for its text, any other is empty.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetURL(string url);
        public extern float progress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float uploadProgress { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int bytesDownloaded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string url { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ThreadPriority threadPriority { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_WWW(WWW self, string url, ref Hash128 hash, uint crc);
    }

}
