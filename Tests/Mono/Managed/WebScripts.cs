using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using OstraEngine;
using OstraEngine.Networking;

// Downloads, hashes and pings as a game's scripts use them; each check reports what it saw.
namespace Game.Web
{
    public static class WebChecks
    {
        static WWW s_Kept;

        // Plain downloads run on their own thread: waiting needs no engine frame.
        static void Wait(WWW download)
        {
            for (int i = 0; i < 2000 && !download.isDone; ++i)
                System.Threading.Thread.Sleep(5);
        }

        static string Error(WWW download) { return download.error ?? "<none>"; }

        public static string TextAndBytes(string baseUrl)
        {
            StringBuilder seen = new StringBuilder();
            WWW download = new WWW(baseUrl + "/bytes/300");
            Wait(download);
            byte[] bytes = download.bytes;
            bool pattern = true;
            for (int i = 0; i < bytes.Length; ++i)
                pattern &= bytes[i] == (byte)(i % 251);
            Dictionary<string, string> headers = download.responseHeaders;
            seen.AppendFormat("{0} {1} {2} {3} {4} {5} {6}\n", bytes.Length, pattern, download.size, download.bytesDownloaded,
                              download.progress, Error(download), download.url == baseUrl + "/bytes/300");
            seen.AppendFormat("{0}|{1}\n", headers["STATUS"], headers["CONTENT-LENGTH"]);
            download.Dispose();

            WWW echo = new WWW(baseUrl + "/echo");
            Wait(echo);
            seen.Append(echo.text.Split('\r')[0]).Append('\n');
            // The body arrives whole whatever its framing.
            WWW chunked = new WWW(baseUrl + "/chunked/1000");
            Wait(chunked);
            seen.Append(chunked.bytes.Length);
            return seen.ToString();
        }

        static string SentHeaders(WWW download)
        {
            Wait(download);
            StringBuilder lines = new StringBuilder();
            foreach (string line in download.text.Split(new string[] { "\r\n" }, StringSplitOptions.None))
                if (line.StartsWith("X-") || line.StartsWith("POST") || line.StartsWith("GET") || line.StartsWith("Content-Length"))
                    lines.Append(line).Append('|');
            return lines.ToString();
        }

        // A download whose header array is given as is, as no public constructor can.
        static WWW WithHeaderPairs(string url, params string[] pairs)
        {
            WWW download = (WWW)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(WWW));
            typeof(WWW).GetMethod("InitWWW", BindingFlags.Instance | BindingFlags.NonPublic)
                .Invoke(download, new object[] { url, null, pairs });
            return download;
        }

        public static string PostAndHeaders(string echoUrl)
        {
            StringBuilder seen = new StringBuilder();
            Dictionary<string, string> headers = new Dictionary<string, string>();
            headers["X-Probe"] = "one";
            WWW post = new WWW(echoUrl, Encoding.ASCII.GetBytes("hello"), headers);
            seen.Append(SentHeaders(post)).Append(post.text.EndsWith("\r\n\r\nhello")).Append('\n');
            // The native side takes names and values in turn: a lone trailing name is ignored and a
            // later pair of the same name wins.
            seen.Append(SentHeaders(WithHeaderPairs(echoUrl, "X-A", "1", "X-B"))).Append('\n');
            seen.Append(SentHeaders(WithHeaderPairs(echoUrl, "X-A", "1", "X-A", "2"))).Append('\n');
            // A value that would start a line of its own is not sent.
            headers.Clear();
            headers["X-Evil"] = "x\r\nX-Injected: yes";
            headers["X-Fine"] = "ok";
            seen.Append(SentHeaders(new WWW(echoUrl, null, headers)));
            return seen.ToString();
        }

        public static string Errors(string baseUrl, string filePath)
        {
            StringBuilder seen = new StringBuilder();
            WWW missing = new WWW(baseUrl + "/missing");
            Wait(missing);
            // A failed request still hands out the body it received.
            seen.AppendFormat("{0}|{1}|{2}\n", Error(missing), Encoding.ASCII.GetString(missing.bytes), missing.text);

            WWW emptyPost = new WWW(baseUrl + "/echo", new byte[0]);
            seen.AppendFormat("{0} {1} {2}\n", emptyPost.isDone, emptyPost.progress, Error(emptyPost));

            WWW refused = new WWW("http://127.0.0.1:1/");
            Wait(refused);
            seen.AppendFormat("{0} {1}\n", refused.isDone, refused.error != null);

            WWW disposed = new WWW(baseUrl + "/bytes/10");
            disposed.Dispose();
            try
            {
                seen.Append(disposed.isDone);
            }
            catch (NullReferenceException e)
            {
                seen.Append(e.Message);
            }
            seen.Append('\n');
            // Disposing twice is harmless.
            disposed.Dispose();

            seen.Append(WWW.GetURL("file://" + filePath)).Append('|');
            // Any other URL is not done at once: nothing comes back (and the error is logged).
            seen.Append(WWW.GetURL(baseUrl + "/slow")).Append('|');
            return seen.ToString();
        }

        public static string Fetch(string url)
        {
            WWW download = new WWW(url);
            Wait(download);
            return download.bytes.Length + " " + (download.error == null ? "<none>" : "failed");
        }

        public static WWW StartSlow(string url)
        {
            s_Kept = new WWW(url);
            return s_Kept;
        }
        public static string DisposeKept()
        {
            s_Kept.Dispose();
            s_Kept = null;
            return "disposed";
        }

        public static string StartCached(string url, string version)
        {
            s_Kept = WWW.LoadFromCacheOrDownload(url, Hash128.Parse(version));
            return s_Kept.isDone ? "done" : "running";
        }
        public static string KeptIsDone() { return s_Kept.isDone ? "True" : "False"; }
        public static string CachedResult()
        {
            StringBuilder seen = new StringBuilder();
            seen.AppendFormat("{0} {1} {2}\n", Error(s_Kept), s_Kept.progress, s_Kept.bytes == null);
            AssetBundle bundle = s_Kept.assetBundle;
            if (bundle == null)
                return seen.Append("<no bundle>").ToString();
            TextAsset notes = (TextAsset)bundle.LoadAsset("assets/notes.txt", typeof(TextAsset));
            seen.Append(notes != null ? notes.text : "<no asset>");
            bundle.Unload(true);
            s_Kept.Dispose();
            s_Kept = null;
            return seen.ToString();
        }

        public static string Hashes()
        {
            StringBuilder seen = new StringBuilder();
            Hash128 parsed = Hash128.Parse("0001abff0405060708090a0b0c0d0ef0");
            seen.Append(parsed).Append(' ').Append(parsed.isValid).Append('\n');
            seen.Append(new Hash128(0x12345678, 0, 0, 0)).Append('\n');
            // Short, odd and foreign texts: whole digit pairs only, foreign characters count as 0.
            seen.Append(Hash128.Parse("ff")).Append(' ').Append(Hash128.Parse("123")).Append(' ').Append(Hash128.Parse("zA")).Append('\n');
            Hash128 zero = Hash128.Parse("");
            seen.Append(zero.isValid).Append(' ').Append(zero == new Hash128()).Append('\n');
            // Hashes order as their bytes in memory: the first byte counts most.
            Hash128 a = new Hash128(0x100, 0, 0, 0), b = new Hash128(0x1, 0, 0, 0);
            seen.AppendFormat("{0} {1} {2} {3} {4}\n", (a < b), (a > b), a.CompareTo(b), b.CompareTo(a), a.CompareTo(a));
            seen.AppendFormat("{0} {1} {2}\n", (Hash128.Parse("01") < Hash128.Parse("02")),
                              (Hash128.Parse("00000000000000000000000000000001") > Hash128.Parse("00000000000000000000000000000002")),
                              parsed == Hash128.Parse(parsed.ToString()));
            seen.AppendFormat("{0} {1}", parsed.Equals((object)Hash128.Parse(parsed.ToString())), parsed != a);
            return seen.ToString();
        }

        public static string PingRun(string address)
        {
            Ping ping = new Ping(address);
            for (int i = 0; i < 2000 && !ping.isDone; ++i)
                System.Threading.Thread.Sleep(5);
            StringBuilder seen = new StringBuilder();
            seen.AppendFormat("{0} {1} {2}|", ping.isDone, ping.time, ping.ip);
            ping.DestroyPing();
            seen.Append(ping.isDone).Append(' ');
            try
            {
                seen.Append(ping.time);
            }
            catch (NullReferenceException e)
            {
                seen.Append(e.Message);
            }
            ping.DestroyPing();
            return seen.ToString();
        }

        public static string Utilities()
        {
            StringBuilder seen = new StringBuilder();
            seen.Append(OstraEventQueueSystem.GetGlobalEventQueue() == IntPtr.Zero).Append(' ');
            MethodInfo write = typeof(WWW).Assembly.GetType("OstraEngine.OstraLogWriter")
                .GetMethod("WriteStringToOstraLog", BindingFlags.Static | BindingFlags.NonPublic);
            write.Invoke(null, new object[] { "written 100% %s\n" });
            write.Invoke(null, new object[] { null });
            foreach (Type type in new Type[] { typeof(UploadHandler), typeof(DownloadHandler), typeof(OstraWebRequest) })
            {
                IDisposable handler = (IDisposable)Activator.CreateInstance(type, true);
                handler.Dispose();
                seen.Append(type.Name).Append(' ');
            }
            return seen.ToString();
        }
    }

    // A game's download in a coroutine: the coroutine waits until it is done.
    public class Fetcher : DavaVurudirov
    {
        public IEnumerator Fetch(string url)
        {
            WWW download = new WWW(url);
            Debug.Log("Fetcher.waiting " + download.isDone);
            yield return download;
            Debug.Log("Fetcher.fetched " + download.isDone + " " + download.text + " " + (download.error ?? "<none>"));
            download.Dispose();
        }
    }
}
