// A minimal engine assembly: every class and method the engine requires of its engine assembly
// and nothing optional (Camera and Display are here for their required methods), except that
// StackTraceUtility lacks PostprocessStacktrace.

namespace OstraEngine
{
    public class AnimationCurve {}
    public class Application
    {
        public static void CallLogCallback() {}
    }
    public class AssemblyIsEditorAssembly {}
    public class AssetBundleCreateRequest {}
    public class AssetBundleRequest {}
    public class AsyncOperation {}
    public class AttributeHelperEngine
    {
        public static void CheckIsEditorScript() {}
        public static void GetParentTypeDisallowingMultipleInclusion() {}
        public static void GetRequiredComponents() {}
    }
    public class AudioSettings
    {
        public static void InvokeOnAudioConfigurationChanged() {}
    }
    public class BitStream {}
    public class Camera
    {
        public static void FireOnPostRender() {}
        public static void FireOnPreCull() {}
        public static void FireOnPreRender() {}
    }
    public class Component {}
    public class Coroutine {}
    public class CullingGroup
    {
        public static void SendEvents() {}
    }
    public class Display
    {
        public static void FireDisplaysUpdated() {}
        public static void RecreateDisplayList() {}
    }
    public class Font
    {
        static void InvokeTextureRebuilt_Internal(Font font) {}
    }
    public class Gradient {}
    public class HostData {}
    public interface ISerializationCallbackReceiver {}
    public class Keyframe {}
    public class DavaVurudirov {}
    public class NetworkMessageInfo {}
    public class NetworkPlayer {}
    public class NetworkViewID {}
    // The native address under a name of the assembly's own: the engine takes the first field.
    public class Object { static int s_Count; System.IntPtr nativeAddress; }
    public class RectTransform
    {
        public static void SendReapplyDrivenProperties() {}
    }
    public class ResourceRequest {}
    public class RPC {}
    public class ScriptableObject {}
    public class SendMouseEvents
    {
        public static void DoSendMouseEvents() {}
        public static void SetMouseMoved() {}
    }
    public class SerializeField {}
    public class SerializePrivateVariables {}
    public class SetupCoroutine
    {
        public static void InvokeMember() {}
        public static void InvokeMoveNext() {}
    }
    public class SharedBetweenAnimatorsAttribute {}
    public class StackTraceUtility
    {
        public static void ExtractStackTrace() {}
        public static void ExtractStringFromExceptionInternal() {}
        public static void SetProjectFolder(string folder) {}
    }
    public class StateMachineBehaviour {}
    public class OstraException {}
    public class WaitForEndOfFrame {}
    public class WaitForFixedUpdate {}
    public class WaitForSeconds {}
}

namespace OstraEngine.Experimental.Director
{
    public class GenericMixerPlayable {}
    public class ScriptPlayable {}
}

namespace OstraEngine.SceneManagement
{
    public class SceneManager
    {
        public static void Internal_ActiveSceneChanged() {}
        public static void Internal_SceneLoaded() {}
        public static void Internal_SceneUnloaded() {}
    }
}

namespace OstraEngine.Serialization
{
    public class FormerlySerializedAsAttribute {}
}
