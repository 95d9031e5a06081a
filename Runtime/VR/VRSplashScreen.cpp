#include "Runtime/VR/VRSplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUI/GUITextureDraw.h"
#include "Runtime/Shaders/Base/FastPropertyName.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Foundation/Startup/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/VRDeviceInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectUtility.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Loading/LoadSceneOperation.h"
#include "Runtime/Persistence/Resources/BuiltinResourceManager.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/VR/VRModule.h"

bool GetVRSplashQuadSize(int imageWidth, int imageHeight, float size, float& width, float& height)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return false;
    const float aspect = (float)imageWidth / (float)imageHeight;
    width = size * std::min(1.0f, aspect);
    height = aspect <= 1.0f ? size : size / aspect;
    return true;
}

ColorRGBAf GetVRSplashBackground(bool hasVRSplashImage, const ColorRGBAf& given)
{
    return hasVRSplashImage ? ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f) : given;
}

VRSplashSequence::VRSplashSequence(bool loadAsynchronously, double minimumDisplayTime)
    : m_LoadAsynchronously(loadAsynchronously)
    , m_MinimumDisplayTime(std::isnan(minimumDisplayTime) ? 0.0 : minimumDisplayTime)
{
}

VRSplashStep VRSplashSequence::Update(double now, bool loadStarted, bool loadedInBackground, bool loadDone)
{
    VRSplashStep step;
    if (m_Finished)
        return step;
    if (!m_Created)
    {
        step.build = true;
        m_StartTime = now;
        m_Created = true;
        return step;
    }
    if (now < m_StartTime + m_MinimumDisplayTime)
        return step;
    const bool noLoad = m_LoadAsynchronously && !loadStarted;
    if (m_Showing && (!m_LoadAsynchronously || loadedInBackground || loadDone || noLoad))
    {
        step.hideRoot = true;
        m_Showing = false;
    }
    if (m_Showing)
        return step;
    if (m_LoadAsynchronously)
    {
        step.allowActivation = loadStarted;
        if (!loadDone && !noLoad)
            return step;
    }
    else
        step.loadSynchronously = true;
    step.finish = true;
    m_Finished = true;
    return step;
}

float VRSplashFollow::Step(float angleDegrees, float dt)
{
    if (!started)
    {
        started = true;
        return 1.0f;
    }
    if (std::isnan(angleDegrees) || std::isnan(dt))
        return t;
    const float acceleration = angleDegrees < 7.0f ? angleDegrees * -0.05f : 0.05f;
    rate = std::max(-0.05f, std::min(0.05f, rate + dt * acceleration));
    t += dt * rate;
    if (t < 0.0f)
    {
        t = 0.0f;
        rate = 0.0f;
    }
    else if (t > 0.05f)
        t = 0.05f;
    return t;
}

namespace
{
const char* const kSplashImageName = "OstraSplash-cube.png";
const char* const kSplashQuadMeshName = "Quad.fbx";
const int kSplashMaterialHideFlags = 61;
const float kRadiansToDegrees = 57.2957763671875f;

template<class T>
T* Resolve(int instanceID, int classID)
{
    Object* object = instanceID != 0 ? ResolveInstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

Transform* TransformOf(GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentTransform()) : nullptr;
}

Texture* BuiltinSplashImage()
{
    if (!BuiltinResourceManager::AreResourcesInitialized())
        return nullptr;
    const int instanceID = GetBuiltinResourceManager().GetResourceInstanceID(kClassID_Texture2D, kSplashImageName);
    return Resolve<Texture>(instanceID, kClassID_Texture);
}

Texture* GameSplashImage()
{
    const VRPlayerServices* services = GetVRPlayerServices();
    return services != nullptr && services->vrSplashImage != nullptr ? services->vrSplashImage() : nullptr;
}
} // namespace

VRSplashScreen::VRSplashScreen(bool loadAsynchronously, float minimumDisplayTime, const ColorRGBAf& backgroundColour,
                               int tagAlongMode, float quadDistance, const Vector3f& cameraPosition)
    : m_LoadAsynchronously(loadAsynchronously)
    , m_Sequence(loadAsynchronously, (double)minimumDisplayTime)
    , m_QuadDistance(quadDistance)
    , m_TagAlong(tagAlongMode == 1)
{
    GameObject& camera = CreateGameObject("camera", "Transform", "Camera", (const char*)nullptr);
    m_CameraID = camera.GetInstanceID();
    if (Transform* transform = TransformOf(&camera))
        transform->SetPosition(cameraPosition);
    if (Camera* component = camera.QueryComponent<Camera>())
    {
        component->SetClearFlags(2);
        component->SetBackgroundColor(GetVRSplashBackground(GameSplashImage() != nullptr, backgroundColour));
    }
    GameObject& root = CreateGameObject("SplashRootObject", "Transform", (const char*)nullptr);
    m_RootID = root.GetInstanceID();
    if (Transform* transform = TransformOf(&root))
        transform->SetPosition(cameraPosition);
}

VRSplashScreen::~VRSplashScreen()
{
    // A load still held (the device went before the scene came) is let go: the scene manager owns the rest.
    if (m_Operation != nullptr)
    {
        m_Operation->SetAllowSceneActivation(true);
        m_Operation->Release();
        m_Operation = nullptr;
    }
}

GameObject* VRSplashScreen::GetCamera() const
{
    return Resolve<GameObject>(m_CameraID, kClassID_GameObject);
}

GameObject* VRSplashScreen::GetRoot() const
{
    return Resolve<GameObject>(m_RootID, kClassID_GameObject);
}

GameObject* VRSplashScreen::GetQuad() const
{
    return Resolve<GameObject>(m_QuadID, kClassID_GameObject);
}

double VRSplashScreen::Now() const
{
    const VRPlayerServices* services = GetVRPlayerServices();
    return services != nullptr && services->timeSinceStartup != nullptr ? services->timeSinceStartup() : 0.0;
}

void VRSplashScreen::CreateSplashObjects(Texture* texture, float size)
{
    Texture* image = texture;
    if (image == nullptr)
        image = GameSplashImage();
    if (image == nullptr)
        image = BuiltinSplashImage();
    float width = 0.0f, height = 0.0f;
    if (image == nullptr || !GetVRSplashQuadSize(image->GetDataWidth(), image->GetDataHeight(), size, width, height))
        return;
    IVRDevice* device = GetIVRDevice();
    if (device != nullptr && device->SetCompositorLayer(image, Vector3f(0.0f, 0.0f, 3.0f), Vector3f(width, height, 1.0f)))
    {
        BuildQuad(*image, Vector3f(width * 0.5f, height, 1.0f));
        // The device's layer shows the image: the eyes get nothing from the splash camera.
        if (GameObject* camera = GetCamera())
            if (Camera* component = camera->QueryComponent<Camera>())
                component->SetTargetEye(0);
        return;
    }
    BuildQuad(*image, Vector3f(width, height, 1.0f));
}

void VRSplashScreen::BuildQuad(Texture& image, const Vector3f& localScale)
{
    GameObject& quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", (const char*)nullptr);
    m_QuadID = quad.GetInstanceID();
    if (MeshFilter* filter = quad.QueryComponent<MeshFilter>())
    {
        Mesh* mesh = BuiltinResourceManager::AreResourcesInitialized()
                         ? GetBuiltinResourceManager().GetResource<Mesh>(kSplashQuadMeshName)
                         : nullptr;
        if (mesh != nullptr)
        {
            filter->SetSharedMesh(PPtr<Mesh>(mesh));
            if (Mesh* instance = filter->GetInstantiatedMesh())
            {
                const std::vector<ColorRGBAf> colours(instance->GetVertexCount(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
                instance->SetColors(colours.data(), colours.size());
            }
        }
    }
    if (Renderer* renderer = quad.QueryComponent<Renderer>())
        if (Shader* shader = FindGUIShader(kGUITextureShaderName, kBuiltinGUITextureShaderFileID))
            if (Material* material = Material::CreateMaterial(*shader, kSplashMaterialHideFlags))
            {
                material->SetTexture(ZazovoDor::FastPropertyName("_MainTex"), &image);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(PPtr<Material>(material), 0);
            }
    if (Transform* transform = TransformOf(&quad))
    {
        transform->SetParent(TransformOf(GetRoot()));
        transform->SetLocalPosition(Vector3f(0.0f, 0.0f, m_QuadDistance));
        transform->SetLocalScale(localScale);
    }
}

bool VRSplashScreen::Update(VRSplashUpdateCallback callback)
{
    if (GetCamera() == nullptr)
        return false;
    if (!m_Sequence.GetCreated())
    {
        CreateSplashObjects(nullptr, 1.0f);
        const VRPlayerServices* services = GetVRPlayerServices();
        if (m_LoadAsynchronously && services != nullptr && services->startFirstScene != nullptr)
        {
            m_Operation = services->startFirstScene(true);
            if (m_Operation != nullptr)
                m_Operation->SetAllowSceneActivation(false);
        }
        m_Sequence.Update(Now(), m_Operation != nullptr, false, false);
        return true;
    }
    if (m_Sequence.GetShowing() && m_TagAlong)
        UpdateTagalongTransform(callback);
    const bool loaded = m_Operation != nullptr && m_Operation->GetStatus() == PreloadManagerOperation::kPerformed;
    const bool done = m_Operation != nullptr && m_Operation->IsDone();
    const VRSplashStep step = m_Sequence.Update(Now(), m_Operation != nullptr, loaded, done);
    if (step.hideRoot)
        if (GameObject* root = GetRoot())
            root->Deactivate();
    if (step.allowActivation && m_Operation != nullptr)
        m_Operation->SetAllowSceneActivation(true);
    if (step.finish)
    {
        CleanupSplashMaterials();
        if (IVRDevice* device = GetIVRDevice())
            device->ResetCompositorLayer();
        if (m_Operation != nullptr)
        {
            m_Operation->Release();
            m_Operation = nullptr;
        }
        if (step.loadSynchronously)
        {
            const VRPlayerServices* services = GetVRPlayerServices();
            if (services != nullptr && services->unloadGameScene != nullptr)
                services->unloadGameScene();
            if (services != nullptr && services->startFirstScene != nullptr)
                services->startFirstScene(false);
        }
    }
    return GetCamera() != nullptr;
}

void VRSplashScreen::UpdateTagalongTransform(VRSplashUpdateCallback callback)
{
    Transform* head = TransformOf(GetCamera());
    Transform* root = TransformOf(GetRoot());
    if (head == nullptr || root == nullptr)
        return;
    const Quaternionf headRotation = head->GetRotation();
    const Vector3f headPosition = head->GetPosition();
    const Vector3f rootPosition = root->GetPosition();
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    const double now = Now();
    const float dt = (float)(now - m_PreviousUpdateTime);
    m_PreviousUpdateTime = now;
    const bool hadStarted = m_Follow.started;
    Quaternionf rotation = headRotation;
    if (hadStarted)
    {
        const Quaternionf rootRotation = root->GetRotation();
        const float cosine = Dot(RotateVectorByQuat(headRotation, forward), RotateVectorByQuat(rootRotation, forward));
        // Rounding can leave the cosine just past 1, where acos is not a number.
        const float angle = std::acos(std::max(-1.0f, std::min(1.0f, cosine))) * kRadiansToDegrees;
        rotation = Slerp(rootRotation, headRotation, m_Follow.Step(angle, dt));
    }
    else
        m_Follow.Step(0.0f, dt);
    Vector3f euler = QuaternionToEuler(rotation, math::kOrderZXY);
    euler.z = 0.0f;
    rotation = EulerToQuaternion(euler, math::kOrderZXY);
    const Vector3f offset = RotateVectorByQuat(rotation, forward) * m_QuadDistance;
    root->SetLocalPosition(headPosition + offset);
    root->SetLocalRotation(rotation);
    if (callback == nullptr)
        return;
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    if (hadStarted && dt > 0.0f)
        velocity = (offset - (rootPosition - headPosition)) / dt;
    callback(headRotation, offset, velocity);
}

void VRSplashScreen::CleanupSplashMaterials()
{
    m_CameraID = 0;
    m_RootID = 0;
    m_QuadID = 0;
}
