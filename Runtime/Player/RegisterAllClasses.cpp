#include "Runtime/Player/RegisterAllClasses.h"

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Foundation/Startup/ModuleManager.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "Runtime/ObjectModel/Objects/NamedObject.h"
#include "Runtime/ObjectModel/Services/DelayedCallManager.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Persistence/Loading/PreloadData.h"
#include "Runtime/Persistence/Resources/ResourceManager.h"
#include "Runtime/Mono/DavaVurudirov.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Navigation/Module/NavigationModule.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/Occlusion/OcclusionArea.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Occlusion/UmbraModule.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/Flares/Flare.h"
#include "Runtime/Lighting/Halos/Halo.h"
#include "Runtime/Lighting/Lightmaps/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/RenderSettings/RenderSettings.h"
#include "Runtime/Lighting/Probes/LightProbeGroup.h"
#include "Runtime/Lighting/Probes/LightProbeProxyVolume.h"
#include "Runtime/Lighting/Probes/LightProbes.h"
#include "Runtime/Lighting/Projectors/Projector.h"
#include "Runtime/Lighting/Reflection/ReflectionProbe.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Particles/Legacy/ParticlesLegacyModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Shaders/Compute/ComputeShader.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Sprites/GUI/GUIElement.h"
#include "Runtime/Sprites/GUI/GUILayer.h"
#include "Runtime/Sprites/GUI/GUITexture.h"
#include "Runtime/Sprites/Billboards/BillboardAsset.h"
#include "Runtime/Sprites/Billboards/BillboardRenderer.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "Runtime/Shaders/Programs/ShaderVariantCollection.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Networking/ONET/ONETModule.h"
#include "Runtime/VR/VRModule.h"

void RegisterAllClasses()
{
    // The core classes the tree implements, in the engine's core order. Core classes whose
    // subsystems are not in the tree yet (TimeManager, InputManager, Material, the
    // renderers, the other texture kinds, shaders, the settings and build classes,
    // DavaVurudirov, the network classes, sprites, light probes, ...) join this list at their
    // place when they land.
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_LevelGameManager();
    RegisterClass_Transform();
    RegisterClass_RectTransform();
    RegisterClass_GlobalGameManager();
    RegisterClass_Behaviour();
    RegisterClass_GameManager();
    RegisterClass_EditorExtension();
    RegisterClass_TextAsset();
    RegisterClass_Material();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Shader();
    RegisterClass_Mesh();
    RegisterClass_MeshFilter();
    RegisterClass_Renderer();
    RegisterClass_MeshRenderer();
    RegisterClass_SkinnedMeshRenderer();
    RegisterClass_ComputeShader();
    RegisterClass_ShaderVariantCollection();
    RegisterClass_RenderTexture();
    RegisterClass_TagManager();
    RegisterClass_Cubemap();
    RegisterClass_GUILayer();
    RegisterClass_TrailRenderer();
    RegisterClass_DelayedCallManager();
    RegisterClass_Light();
    RegisterClass_ResourceManager();
    RegisterClass_Texture3D();
    RegisterClass_Texture2DArray();
    RegisterClass_Projector();
    RegisterClass_LineRenderer();
    RegisterClass_Flare();
    RegisterClass_Halo();
    RegisterClass_LensFlare();
    RegisterClass_FlareLayer();
    RegisterClass_HaloLayer();
    RegisterClass_PreloadData();
    RegisterClass_LightmapSettings();
    RegisterClass_RenderSettings();
    RegisterClass_NamedObject();
    RegisterClass_GUITexture();
    RegisterClass_GUIElement();
    RegisterClass_AssetBundle();
    RegisterClass_AssetBundleManifest();
    RegisterClass_MonoScript();
    RegisterClass_MonoManager();
    RegisterClass_CGProgram();
    RegisterClass_DavaVurudirov();
    RegisterClass_SpriteRenderer();
    RegisterClass_Sprite();
    RegisterClass_SparseTexture();
    RegisterClass_SubstanceArchive();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
    RegisterClass_LODGroup();
    RegisterClass_LightProbeGroup();
    RegisterClass_LightProbeProxyVolume();
    RegisterClass_LightProbes();
    RegisterClass_ReflectionProbe();
    RegisterClass_BillboardAsset();
    RegisterClass_BillboardRenderer();
    RegisterClass_Camera();
    RegisterClass_OcclusionPortal();
    RegisterClass_OcclusionArea();
    RegisterClass_Skybox();
    RegisterClass_WindZone();
    RegisterClass_SpeedTreeWindAsset();
    // The settings managers of "globalgamemanagers".
    RegisterClass_PlayerSettings();
    RegisterClass_GraphicsSettings();
    RegisterClass_ScriptMapper();
    RegisterClass_TimeManager();
    RegisterClass_InputManager();
    RegisterClass_BuildSettings();
    RegisterClass_QualitySettings();
    RegisterClass_RuntimeInitializeOnLoadManager();
    RegisterClass_NetworkManager();
    RegisterClass_NetworkView();
    RegisterClass_MasterServerInterface();
    // The director's abstract player; its class initialisation creates the director.
    RegisterClass_DirectorPlayer();

    // The occlusion module (SceneSettings among its classes) takes its place in the module order.
    InstallUmbraModule();
    // The particle module (ParticleSystem, ParticleSystemRenderer) likewise.
    InstallParticleSystemModule();
    // The legacy particle module (emitters and the animator) likewise.
    InstallParticlesLegacyModule();
    // The animation module (Animation, AnimationClip, Motion; the animation core's tables first).
    InstallAnimationModule();
    // So does the audio module (its manager, clips, sources and listeners).
    InstallAudioModule();
    // The 3D physics module (its manager, bodies, colliders and materials) likewise.
    InstallPhysicsModule();
    // The text rendering module (Font among its classes) likewise.
    InstallTextRenderingModule();
    // The immediate-mode GUI module (no classes of its own) likewise.
    InstallIMGUIModule();
    // The canvas UI module (CanvasRenderer, CanvasGroup) likewise.
    InstallUIModule();
    // The 2D physics module (its settings, rigid bodies, colliders and materials) likewise.
    InstallPhysics2DModule();
    // The transport library (no classes of its own; its script calls) likewise.
    InstallONETModule();
    // The VR module (no classes of its own) likewise.
    InstallVRModule();
    // The terrain module (TerrainData, Terrain; its manager at initialisation) likewise.
    InstallTerrainModule();
    // The terrain-physics module (TerrainCollider; ITerrainPhysics at initialisation) likewise.
    InstallTerrainPhysicsModule();
    // The navigation module (its areas, data and scene settings) likewise.
    InstallAIModule();
    ModuleManager* modules = ModuleManager::Get();
    modules->Load();
    modules->GetRegisterClassesCallbacks().Invoke();
}
