/*
 * Defines one table of managed classes and methods and builds a record type from it. The table is
 * a macro that applies whatever X it is given to every row, so the member declarations here and
 * the lookups in FillCoreScriptingClasses come from the same rows and cannot drift apart. A row's
 * kind selects a macro by token pasting: OSTRA_CORE_FIELD_ plus the kind gives the member's type,
 * and OSTRA_CORE_FILL_ plus the kind gives the lookup. Other code reaches the filled record
 * through the getters at the end, which create it on demand.
 */
#pragma once
// The engine assembly's classes and methods that the engine calls at fixed places, looked up once.
#include "Runtime/Mono/ScriptingAPI.h"

// X(kind, field, namespace, class, method): kind is Type/OptType/Method/OptMethod, in record order.
#define OSTRA_CORE_SCRIPTING_CLASSES(X)                                                                               \
    X(OptType, _AndroidJNIHelper, "OstraEngine", "_AndroidJNIHelper", nullptr)                                        \
    X(OptType, androidJNIHelper, "OstraEngine", "AndroidJNIHelper", nullptr)                                          \
    X(Type, animationCurve, "OstraEngine", "AnimationCurve", nullptr)                                                 \
    X(OptType, animator, "OstraEngine", "Animator", nullptr)                                                          \
    X(Method, callLogCallback, "OstraEngine", "Application", "CallLogCallback")                                      \
    X(Type, assemblyIsEditorAssembly, "OstraEngine", "AssemblyIsEditorAssembly", nullptr)                             \
    X(Type, assetBundleCreateRequest, "OstraEngine", "AssetBundleCreateRequest", nullptr)                             \
    X(Type, assetBundleRequest, "OstraEngine", "AssetBundleRequest", nullptr)                                         \
    X(Type, asyncOperation, "OstraEngine", "AsyncOperation", nullptr)                                                 \
    X(Method, checkIsEditorScript, "OstraEngine", "AttributeHelperEngine", "CheckIsEditorScript")                    \
    X(Method, getParentTypeDisallowingMultipleInclusion, "OstraEngine", "AttributeHelperEngine",                      \
      "GetParentTypeDisallowingMultipleInclusion")                                                                    \
    X(Method, getRequiredComponents, "OstraEngine", "AttributeHelperEngine", "GetRequiredComponents")                \
    X(Method, invokeOnAudioConfigurationChanged, "OstraEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged") \
    X(Type, bitStream, "OstraEngine", "BitStream", nullptr)                                                           \
    X(OptType, boneWeight, "OstraEngine", "BoneWeight", nullptr)                                                      \
    X(OptType, bounds, "OstraEngine", "Bounds", nullptr)                                                              \
    X(OptType, cacheIndex, "OstraEngine", "CacheIndex", nullptr)                                                      \
    X(OptType, camera, "OstraEngine", "Camera", nullptr)                                                              \
    X(Method, cameraFireOnPostRender, "OstraEngine", "Camera", "FireOnPostRender")                                   \
    X(Method, cameraFireOnPreCull, "OstraEngine", "Camera", "FireOnPreCull")                                         \
    X(Method, cameraFireOnPreRender, "OstraEngine", "Camera", "FireOnPreRender")                                     \
    X(OptType, color, "OstraEngine", "Color", nullptr)                                                                \
    X(OptType, color32, "OstraEngine", "Color32", nullptr)                                                            \
    X(Type, component, "OstraEngine", "Component", nullptr)                                                           \
    X(Type, coroutine, "OstraEngine", "Coroutine", nullptr)                                                           \
    X(Method, cullingGroupSendEvents, "OstraEngine", "CullingGroup", "SendEvents")                                   \
    X(OptType, display, "OstraEngine", "Display", nullptr)                                                            \
    X(Method, fontInvokeTextureRebuilt, "OstraEngine", "Font", "InvokeTextureRebuilt_Internal")                      \
    X(Method, displayFireDisplaysUpdated, "OstraEngine", "Display", "FireDisplaysUpdated")                           \
    X(Method, displayRecreateDisplayList, "OstraEngine", "Display", "RecreateDisplayList")                           \
    X(Type, genericMixerPlayable, "OstraEngine.Experimental.Director", "GenericMixerPlayable", nullptr)               \
    X(OptType, playable, "OstraEngine.Experimental.Director", "Playable", nullptr)                                    \
    X(Type, scriptPlayable, "OstraEngine.Experimental.Director", "ScriptPlayable", nullptr)                           \
    X(Type, gradient, "OstraEngine", "Gradient", nullptr)                                                             \
    X(OptType, gradientAlphaKey, "OstraEngine", "GradientAlphaKey", nullptr)                                          \
    X(OptType, gradientColorKey, "OstraEngine", "GradientColorKey", nullptr)                                          \
    X(OptType, hideInInspector, "OstraEngine", "HideInInspector", nullptr)                                            \
    X(Type, hostData, "OstraEngine", "HostData", nullptr)                                                             \
    X(OptType, imageEffectOpaque, "OstraEngine", "ImageEffectOpaque", nullptr)                                        \
    X(OptType, imageEffectTransformsToLDR, "OstraEngine", "ImageEffectTransformsToLDR", nullptr)                      \
    X(Type, iSerializationCallbackReceiver, "OstraEngine", "ISerializationCallbackReceiver", nullptr)                 \
    X(OptMethod, onAfterDeserialize, "OstraEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize")          \
    X(OptMethod, onBeforeSerialize, "OstraEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize")            \
    X(Type, keyframe, "OstraEngine", "Keyframe", nullptr)                                                             \
    X(OptType, layerMask, "OstraEngine", "LayerMask", nullptr)                                                        \
    X(OptType, lod, "OstraEngine", "LOD", nullptr)                                                                    \
    X(OptType, matrix4x4, "OstraEngine", "Matrix4x4", nullptr)                                                        \
    X(Type, davaVurudirov, "OstraEngine", "DavaVurudirov", nullptr)                                                   \
    X(Type, networkMessageInfo, "OstraEngine", "NetworkMessageInfo", nullptr)                                         \
    X(Type, networkPlayer, "OstraEngine", "NetworkPlayer", nullptr)                                                   \
    X(Type, networkViewID, "OstraEngine", "NetworkViewID", nullptr)                                                   \
    X(Type, object, "OstraEngine", "Object", nullptr)                                                                 \
    X(OptType, proceduralPropertyDescription, "OstraEngine", "ProceduralPropertyDescription", nullptr)                \
    X(OptType, quaternion, "OstraEngine", "Quaternion", nullptr)                                                      \
    X(OptType, rect, "OstraEngine", "Rect", nullptr)                                                                  \
    X(OptType, rectOffset, "OstraEngine", "RectOffset", nullptr)                                                      \
    X(Method, rectTransformSendReapplyDrivenProperties, "OstraEngine", "RectTransform", "SendReapplyDrivenProperties") \
    X(OptType, commandBuffer, "OstraEngine.Rendering", "CommandBuffer", nullptr)                                      \
    X(OptType, graphicsDeviceType, "OstraEngine.Rendering", "GraphicsDeviceType", nullptr)                            \
    X(OptType, reflectionProbeBlendInfo, "OstraEngine.Rendering", "ReflectionProbeBlendInfo", nullptr)                \
    X(OptType, sphericalHarmonicsL2, "OstraEngine.Rendering", "SphericalHarmonicsL2", nullptr)                        \
    X(OptType, renderTexture, "OstraEngine", "RenderTexture", nullptr)                                                \
    X(OptType, resolution, "OstraEngine", "Resolution", nullptr)                                                      \
    X(Type, resourceRequest, "OstraEngine", "ResourceRequest", nullptr)                                               \
    X(Type, rpc, "OstraEngine", "RPC", nullptr)                                                                       \
    X(Type, sceneManager, "OstraEngine.SceneManagement", "SceneManager", nullptr)                                     \
    X(Method, sceneManagerInternalActiveSceneChanged, "OstraEngine.SceneManagement", "SceneManager",                  \
      "Internal_ActiveSceneChanged")                                                                                  \
    X(Method, sceneManagerInternalSceneLoaded, "OstraEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded") \
    X(Method, sceneManagerInternalSceneUnloaded, "OstraEngine.SceneManagement", "SceneManager",                       \
      "Internal_SceneUnloaded")                                                                                       \
    X(Type, scriptableObject, "OstraEngine", "ScriptableObject", nullptr)                                             \
    X(Method, doSendMouseEvents, "OstraEngine", "SendMouseEvents", "DoSendMouseEvents")                              \
    X(Method, setMouseMoved, "OstraEngine", "SendMouseEvents", "SetMouseMoved")                                      \
    X(Type, formerlySerializedAsAttribute, "OstraEngine.Serialization", "FormerlySerializedAsAttribute", nullptr)     \
    X(Type, serializeField, "OstraEngine", "SerializeField", nullptr)                                                 \
    X(Type, serializePrivateVariables, "OstraEngine", "SerializePrivateVariables", nullptr)                           \
    X(Type, setupCoroutine, "OstraEngine", "SetupCoroutine", nullptr)                                                 \
    X(Method, invokeMember, "OstraEngine", "SetupCoroutine", "InvokeMember")                                         \
    X(Method, invokeMoveNext, "OstraEngine", "SetupCoroutine", "InvokeMoveNext")                                     \
    X(Type, sharedBetweenAnimatorsAttribute, "OstraEngine", "SharedBetweenAnimatorsAttribute", nullptr)               \
    X(Method, extractStackTrace, "OstraEngine", "StackTraceUtility", "ExtractStackTrace")                            \
    X(Method, postprocessStacktrace, "OstraEngine", "StackTraceUtility", "PostprocessStacktrace")                    \
    X(Method, extractStringFromExceptionInternal, "OstraEngine", "StackTraceUtility",                                 \
      "ExtractStringFromExceptionInternal")                                                                           \
    X(Method, setProjectFolder, "OstraEngine", "StackTraceUtility", "SetProjectFolder")                              \
    X(Type, stateMachineBehaviour, "OstraEngine", "StateMachineBehaviour", nullptr)                                   \
    X(Type, ostraException, "OstraEngine", "OstraException", nullptr)                                                 \
    X(OptType, vector2, "OstraEngine", "Vector2", nullptr)                                                            \
    X(OptType, vector3, "OstraEngine", "Vector3", nullptr)                                                            \
    X(OptType, vector4, "OstraEngine", "Vector4", nullptr)                                                            \
    X(Type, waitForEndOfFrame, "OstraEngine", "WaitForEndOfFrame", nullptr)                                           \
    X(Type, waitForFixedUpdate, "OstraEngine", "WaitForFixedUpdate", nullptr)                                         \
    X(Type, waitForSeconds, "OstraEngine", "WaitForSeconds", nullptr)                                                 \
    X(OptType, www, "OstraEngine", "WWW", nullptr)

// A new kind needs a macro here and a matching OSTRA_CORE_FILL_ one in the source file, or the
// pasted name stays an unknown identifier and the build stops. For a Type row only a class is
// resolved, so the fifth argument is nullptr and the fill macro drops it. The keyframe row, for
// instance, becomes the member MonoClass* keyframe here and the assignment table.keyframe =
// RequireType(kEngineAssembly, "OstraEngine", "Keyframe") there.
#define OSTRA_CORE_FIELD_Type MonoClass*
// The member type is the same as for Type; the kinds differ only in the lookup, OptionalType in
// place of RequireType. Code that uses such a member has to allow for null, as the coroutine code
// does when it tests core.www before comparing a yielded object's class with it. Changing a row
// from Type to OptType therefore leaves the record's layout alone but puts that duty on the users
// of the field.
#define OSTRA_CORE_FIELD_OptType MonoClass*
// A method row names its class by string, so it does not depend on a Type row for that class:
// extractStackTrace names StackTraceUtility, which has no class row in the table. The field name
// is free, and only the strings have to match the managed side: fontInvokeTextureRebuilt is looked
// up as InvokeTextureRebuilt_Internal. The member is an object held by value and not a pointer, so
// a missing method is tested with IsNull().
#define OSTRA_CORE_FIELD_Method ScriptingMethodMono
// Used for onAfterDeserialize and onBeforeSerialize, whose interface is a required type while the
// methods themselves may be absent. Ask IsNull() before invoking a method of this kind, as
// Coroutine::InvokeMoveNext does with its helper.
#define OSTRA_CORE_FIELD_OptMethod ScriptingMethodMono

// Holds lookup results without owning them: the classes belong to the Mono runtime, and deleting
// the record frees just its own memory. The members have no initializers here, so their values
// count only once FillCoreScriptingClasses has run. A refill overwrites them in place and a clear
// deletes the record, so fetch a class through the getter at each use and do not keep it across a
// reload. Rows also fix the member order: inserting one shifts the members after it, and source
// files that include this header must then be rebuilt together.
struct CoreScriptingClasses
{
// The five parameters have to match the rows even though ns, klass and method go unused here.
// Standing beside ##, kind is pasted as written, without macro expansion first. The field argument
// is expanded, so a macro that shares a field's name would alter the member. Field names must also
// be unique in the table, since two rows with the same one declare the member twice and do not
// compile.
#define OSTRA_CORE_DECLARE(kind, field, ns, klass, method) OSTRA_CORE_FIELD_##kind field;
    // No semicolon follows, because the expansion of a row already ends its own declaration. The
    // table stops at the first row without a trailing backslash, which is www: a row added below
    // it needs a backslash put on the www row first, or it falls outside the macro.
    OSTRA_CORE_SCRIPTING_CLASSES(OSTRA_CORE_DECLARE)
#undef OSTRA_CORE_DECLARE
};

// Created and filled on first use, after the engine assembly is loaded; cleared on every reload.
CoreScriptingClasses& GetCoreScriptingClasses();
// Builds the record when there is none, just as the reference form does, so a non-null result does
// not show that the record existed before the call. The pointer is good until a clear deletes the
// record; the next call then returns a new one, possibly at another address.
CoreScriptingClasses* GetCoreScriptingClassesPtr();
