using System;
using System.Collections.Generic;
using OstraEngine;
using OstraEngine.SceneManagement;

namespace Bindings
{
    // Each check runs script calls against the engine and returns what it saw, one line per call.
    public static class SceneChecks
    {
        static string Raise(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string SceneAtOutOfRange()
        {
            int count = SceneManager.sceneCount;
            return count + "\n" + Raise(() => SceneManager.GetSceneAt(count)) + "\n" + Raise(() => SceneManager.GetSceneAt(-1));
        }

        public static string CreateRenameAndFind()
        {
            Scene created = SceneManager.CreateScene("Extra");
            List<string> lines = new List<string>();
            lines.Add(created.IsValid() + " " + created.name + " " + created.path.Length + " " + created.buildIndex + " " + created.isLoaded);
            lines.Add(Raise(() => SceneManager.CreateScene("Extra")));
            lines.Add(Raise(() => SceneManager.CreateScene("")));
            lines.Add(Raise(() => SceneManager.CreateScene(null)));
            created.name = "Renamed";
            lines.Add(SceneManager.GetSceneByName("Renamed") == created ? "found renamed" : "lost");
            lines.Add(SceneManager.GetSceneByName("Extra").IsValid() ? "old name found" : "old name gone");
            lines.Add(new Scene().IsValid() + " " + (new Scene().name == null) + " " + new Scene().buildIndex + " " + new Scene().rootCount);
            return string.Join("\n", lines.ToArray());
        }

        public static string InvalidHandles()
        {
            Scene none = new Scene();
            List<string> lines = new List<string>();
            lines.Add(Raise(() => SceneManager.SetActiveScene(none)));
            lines.Add(Raise(() => SceneManager.UnloadScene(none)));
            lines.Add(Raise(() => SceneManager.MergeScenes(none, none)));
            lines.Add(Raise(() => SceneManager.MoveGameObjectToScene(null, none)));
            lines.Add(SceneManager.UnloadScene("no such scene").ToString());
            return string.Join("\n", lines.ToArray());
        }

        // The scene "Saved" comes from a file and holds roots; "Loading" is still loading.
        public static string SavedAndLoadingScenes()
        {
            Scene saved = SceneManager.GetSceneByPath("Assets/Saved.scene");
            Scene loading = SceneManager.GetSceneByName("Loading");
            List<string> lines = new List<string>();
            lines.Add(Raise(() => { Scene s = saved; s.name = "Other"; }));
            lines.Add(Raise(() => SceneManager.MergeScenes(saved, loading)));
            lines.Add(Raise(() => SceneManager.MergeScenes(loading, saved)));
            lines.Add(Raise(() => SceneManager.MergeScenes(saved, saved)));
            lines.Add(Raise(() => SceneManager.SetActiveScene(loading)));
            return string.Join("\n", lines.ToArray());
        }

        public static GameObject[] SavedRoots()
        {
            return SceneManager.GetSceneByPath("Assets/Saved.scene").GetRootGameObjects();
        }

        public static string MoveRoot(GameObject root, GameObject child)
        {
            Scene loading = SceneManager.GetSceneByName("Loading");
            List<string> lines = new List<string>();
            lines.Add(Raise(() => SceneManager.MoveGameObjectToScene(child, loading)));
            lines.Add(Raise(() => SceneManager.MoveGameObjectToScene(root, loading)));
            lines.Add(loading.rootCount.ToString());
            return string.Join("\n", lines.ToArray());
        }
    }

    public static class DiagnosticsChecks
    {
        public static string Profiler_()
        {
            Profiler.enabled = true;
            Profiler.logFile = "profile.log";
            Profiler.enableBinaryLog = true;
            Profiler.BeginSample("x");
            Profiler.EndSample();
            return Profiler.enabled + " " + Profiler.supported + " " + (Profiler.logFile == null) + " " +
                   Profiler.GetMonoHeapSize();
        }

        public static string CrashReports()
        {
            double time = 1.0;
            string text = CrashReport.ReportData("id", out time);
            return CrashReport.reportIds.Length + " " + time + " [" + text + "] " + CrashReport.Remove("id") + " " +
                   OstraEngine.Diagnostics.PlayerConnection.connected;
        }

        public static string TextAssetContent(TextAsset asset)
        {
            return asset.text + "|" + asset.bytes.Length + "|" + asset.bytes[asset.bytes.Length - 1];
        }

        public static string DestroyedTextAsset(TextAsset asset)
        {
            try { return asset.text; }
            catch (NullReferenceException e) { return "NullReferenceException [" + e.Message + "]"; }
        }
    }
}

namespace Bindings
{
    public static class OperationChecks
    {
        public static string Priority(AsyncOperation operation)
        {
            operation.priority = -5;
            string first = operation.priority.ToString();
            operation.priority = 3;
            operation.allowSceneActivation = false;
            return first + " " + operation.priority + " " + operation.isDone + " " + operation.progress + " " + operation.allowSceneActivation;
        }
    }
}

namespace Bindings
{
    public static class ResourceChecks
    {
        static string Raise(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }
        static string Texts(OstraEngine.Object[] objects)
        {
            string text = objects.Length + ":";
            foreach (OstraEngine.Object o in objects)
                text += " " + ((TextAsset)o).text;
            return text;
        }

        public static string LoadAll()
        {
            List<string> lines = new List<string>();
            lines.Add(Texts(Resources.LoadAll("Folder", typeof(TextAsset))));
            lines.Add(Texts(Resources.LoadAll("folder/", typeof(TextAsset))));
            lines.Add(Texts(Resources.LoadAll("", typeof(TextAsset))));
            lines.Add(Texts(Resources.LoadAll("folder\\a", typeof(TextAsset))));
            lines.Add(Raise(() => Resources.LoadAll(null, typeof(TextAsset))));
            lines.Add(Raise(() => Resources.LoadAll("folder", null)));
            TextAsset single = (TextAsset)Resources.Load("folder/b", typeof(TextAsset));
            lines.Add(single != null ? single.text : "none");
            lines.Add(Resources.Load("folder/missing", typeof(TextAsset)) == null ? "missing is null" : "found?");
            lines.Add(Raise(() => Resources.Load("folder/b", null)));
            return string.Join("\n", lines.ToArray());
        }
    }
}

namespace Bindings
{
    public static class BundleChecks
    {
        static string Raise(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string Queries(AssetBundle bundle)
        {
            List<string> lines = new List<string>();
            lines.Add(bundle.Contains("Assets/Notes.TXT") + " " + bundle.Contains("assets/notes.txt") + " " + bundle.Contains("assets/none.txt"));
            lines.Add((bundle.Load("x", typeof(TextAsset)) == null) + " " + (bundle.LoadAsync("x", typeof(TextAsset)) == null) + " " +
                      (bundle.LoadAll(typeof(TextAsset)) == null));
            TextAsset notes = (TextAsset)bundle.LoadAsset("assets/notes.txt", typeof(TextAsset));
            lines.Add(notes != null ? notes.text : "none");
            lines.Add(bundle.LoadAssetWithSubAssets("assets/notes.txt", typeof(TextAsset)).Length.ToString());
            lines.Add(bundle.GetAllAssetNames().Length + " " + bundle.isStreamedSceneAssetBundle);
            return string.Join("\n", lines.ToArray());
        }

        public static string StreamedScene(AssetBundle bundle)
        {
            return Raise(() => bundle.LoadAsset("assets/notes.txt", typeof(TextAsset))) + "\n" +
                   Raise(() => bundle.LoadAssetWithSubAssets("assets/notes.txt", typeof(TextAsset))) + "\n" +
                   Raise(() => bundle.LoadAssetAsync("assets/notes.txt", typeof(TextAsset))) + "\n" +
                   Raise(() => bundle.LoadAssetWithSubAssetsAsync("assets/notes.txt", typeof(TextAsset)));
        }

        static string Names(OstraEngine.Object[] objects)
        {
            List<string> names = new List<string>();
            foreach (OstraEngine.Object o in objects)
                names.Add(((TextAsset)o).text);
            return objects.Length + ":" + string.Join(",", names.ToArray());
        }

        static AssetBundle s_FileBundle;

        // A bundle read from a file (its main asset is its first): the main asset and the synchronous and asynchronous loads.
        // The bundle stays loaded until UnloadFileBundle.
        public static string FileLoads(string path)
        {
            AssetBundle bundle = s_FileBundle = AssetBundle.LoadFromFile(path);
            if (bundle == null)
                return "no bundle";
            List<string> lines = new List<string>();
            lines.Add(bundle.mainAsset == null ? "no main asset" : ((TextAsset)bundle.mainAsset).text);
            TextAsset first = bundle.LoadAsset<TextAsset>("assets/notes.txt");
            lines.Add(first != null ? first.text : "none");
            AssetBundleRequest one = bundle.LoadAssetAsync<TextAsset>("assets/notes.txt");
            TextAsset loaded = (TextAsset)one.asset;
            lines.Add((loaded != null ? loaded.text : "none") + " " + one.isDone + " " + Names(one.allAssets));
            AssetBundleRequest subs = bundle.LoadAssetWithSubAssetsAsync("assets/notes.txt", typeof(TextAsset));
            lines.Add(Names(subs.allAssets));
            AssetBundleRequest every = bundle.LoadAssetWithSubAssetsAsync("", typeof(TextAsset));
            lines.Add(Names(every.allAssets));
            AssetBundleRequest wrongType = bundle.LoadAssetAsync("assets/notes.txt", typeof(AssetBundle));
            lines.Add((wrongType.asset == null) + " " + wrongType.allAssets.Length);
            lines.Add(Raise(() => { OstraEngine.Object o = new AssetBundleRequest().asset; }));
            return string.Join("\n", lines.ToArray());
        }

        public static string UnloadFileBundle()
        {
            s_FileBundle.Unload(true);
            s_FileBundle = null;
            return "unloaded";
        }

        // A request still queued on the loading thread when its bundle is unloaded finishes first.
        public static string UnloadWhileARequestIsQueued(string path)
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(path);
            if (bundle == null)
                return "no bundle";
            AssetBundleRequest queued = bundle.LoadAssetAsync<TextAsset>("assets/other.txt");
            bundle.Unload(true);
            return "unloaded " + queued.isDone;
        }

        public static string Loads()
        {
            return (AssetBundle.LoadFromMemory(null) == null) + " " + (AssetBundle.LoadFromMemoryAsync(null, 0) == null) + " " +
                   (AssetBundle.LoadFromFile("/nonexistent/bundle.ostra") == null);
        }
    }
}
