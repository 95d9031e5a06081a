/*
 * Builds live game objects inside the process-wide renderer scene and takes them out again around
 * a test. SetUp registers the engine classes and two test classes under IDs 24 and 312; the
 * builders later produce objects by those IDs, so registration has to come first. Notifications
 * travel from the message table to a static receiver, which appends them to one shared list and
 * then calls an optional hook, both reset before a test. TearDown destroys the built objects and
 * runs the scene's clean-up passes. The byte builder and the camera helper are independent of the
 * fixture.
 */
#pragma once
// Real game objects with transforms and a test renderer (a Renderer whose local bounds the test
// sets), a component that records the messages its game object receives, and a fixture that leaves
// the renderer scene empty after every test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/LOD/LODGroup.h"
#include "Runtime/Camera/LOD/LODGroupManager.h"
#include "Runtime/Camera/Occlusion/OcclusionArea.h"
#include "Runtime/Camera/Occlusion/OcclusionPortal.h"
#include "Runtime/Camera/Occlusion/SceneSettings.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/ObjectModel/GameObjects/Behaviour.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifier.h"
#include "Runtime/ObjectModel/Objects/GlobalCallbacks.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Materials/CGProgram.h"
#include "Runtime/Shaders/Materials/Material.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"
#include "Support/TestObjectClass.h"

namespace RendererTestSupport
{
// A renderer of the mesh type whose local bounds are whatever the test gives.
class TestRenderer : public Renderer
{
public:
    TestRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererTypeMesh, label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(TestRenderer, Renderer, 24, "TestRenderer")

    void UpdateLocalAABB() override { m_RendererData.transformInfo.localAABB = localBounds; }
    void UpdateRenderer() override
    {
        ++updateCount;
        Renderer::UpdateRenderer();
        if (TestRenderer* other = requeueOnUpdate)
        {
            // Cleared before the call, so the other renderer is handed back once and not again on
            // later updates, even if the call comes back here.
            requeueOnUpdate = nullptr;
            other->UpdateManagerState(true);
        }
    }
    // Changes only the source of the bounds; the cached record takes them over when
    // UpdateLocalAABB next runs, which BoundsChanged asks for by marking the cache stale.
    void SetLocalBounds(const AABB& bounds)
    {
        localBounds = bounds;
        BoundsChanged();
    }

    // Centre and extent (half size), so the default is a unit cube around the origin.
    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    int updateCount = 0;
    TestRenderer* requeueOnUpdate = nullptr;
};

struct HeardMessage
{
    std::string object;
    std::string message;
    bool operator==(const HeardMessage& o) const { return object == o.object && message == o.message; }
};
inline std::ostream& operator<<(std::ostream& os, const HeardMessage& m)
{
    return os << m.object << ":" << m.message;
}

// A static inside an inline function is one list for the whole program, even when several test
// files include this header.
inline std::vector<HeardMessage>& HeardMessages()
{
    static std::vector<HeardMessage> messages;
    return messages;
}

// Records the renderer notifications its game object receives.
class NotificationRecorder : public Ostra::Component
{
public:
    NotificationRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Ostra::Component(label, mode) {}
    OSTRA_TEST_OBJECT_CLASS(NotificationRecorder, Ostra::Component, 312, "TestNotificationRecorder")

    static void Receive(Object* receiver, int messageID, MessageData&)
    {
        // Stays when no registered message has this ID, so an unknown one is still recorded.
        const char* name = "?";
        for (MessageIdentifier* m : MessageIdentifier::GetRegisteredMessages())
            if (m->messageID == messageID)
                name = m->messageName;
        HeardMessages().push_back(HeardMessage{static_cast<NotificationRecorder*>(receiver)->GetName(), name});
        // Called after the entry is stored, so a hook finds its own message at the end of
        // HeardMessages().
        if (s_OnMessage != nullptr)
            s_OnMessage(*static_cast<NotificationRecorder*>(receiver), name);
    }
    static void (*s_OnMessage)(NotificationRecorder& recorder, const std::string& message);
};
inline void (*NotificationRecorder::s_OnMessage)(NotificationRecorder&, const std::string&) = nullptr;

// Classes and message tables once per process.
inline void InitializeRendererTestEnvironment()
{
    // Suites that tear the class tables down (the GLES fixtures) may run in between: set up again
    // whenever the test renderer's class is gone.
    if (Object::ClassIDToRTTI(24) != nullptr)
        return;
    Object::StaticInitialize();
    if (MessageIdentifier::GetRegisteredMessages().empty())
        MessageIdentifier::StaticInitialize();
    GameObject::InitializeMessageIdentifiers();
    RegisterClass_GameObject();
    RegisterClass_Component();
    RegisterClass_Transform();
    RegisterClass_Renderer();
    RegisterClass_Behaviour();
    RegisterClass_Camera();
    RegisterClass_LODGroup();
    RegisterClass_GameManager();
    RegisterClass_LevelGameManager();
    RegisterClass_SceneSettings();
    RegisterClass_OcclusionPortal();
    RegisterClass_OcclusionArea();
    RegisterClass_TextAsset();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_CGProgram();
    // The test classes are registered after their bases Renderer and Component and before
    // InitializeAllClasses, so they are set up in the same pass as the engine classes.
    RegisterInitializeClassCallback(24, &TestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(312, &NotificationRecorder::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    for (const MessageIdentifier* message : {&kBecameVisible, &kBecameInvisible, &kOnWillRenderObject})
        GameObject::RegisterMessageHandler(312, *message, &NotificationRecorder::Receive, 0);
    GameObject::InitializeMessageHandlers();
    Object::CallPostInitializeClass();
    // The default material is made when graphics start.
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    InitializeLODGroupManager();
}

using TestSupport::IsSwapped;
using TestSupport::kSafe;
using TestSupport::kSafeSwapped;
using TestSupport::kStreamed;
using TestSupport::kStreamedSwapped;
using TestSupport::ReaderKind;
using TestSupport::ReaderName;
using TestSupport::ReadObject;
using TestSupport::WriteObject;

// Stored bytes spelled out field by field (little-endian unless swapped).
struct StoredBytes
{
    explicit StoredBytes(bool swapped = false) : swap(swapped) {}
    // Reverses the bytes of one value, not of the buffer: uint16_t 9 goes in as 09 00, or 00 09
    // when swapped. T must be trivially copyable, and the plain order is little-endian because the
    // host's is.
    template<class T>
    StoredBytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[swap ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    // A stored object reference is 12 bytes: a 32-bit ID and a 64-bit zero. An ID of 0 stands for
    // a null reference.
    StoredBytes& Reference(int instanceID) { return Put<int32_t>(instanceID).Put<int64_t>(0); }
    // Pads with zeros to the next multiple of 4 counted from the start of the buffer: 18 bytes
    // become 20, and 20 stay 20.
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    dynamic_array<uint8_t> Data() const
    {
        dynamic_array<uint8_t> out;
        out.assign(bytes.data(), bytes.data() + bytes.size());
        return out;
    }
    bool swap;
    std::vector<uint8_t> bytes;
};

// A camera at `position` looking along +z (or -z), 60 degrees, near 0.3, far 100.
struct TestCamera
{
    Matrix4x4f worldToClip;
    Plane planes[6];

    // The two directions differ by a half turn about y, which negates both x and z, so the view
    // keeps the same handedness either way.
    TestCamera(const Vector3f& position, bool lookBack = false)
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // World to camera: move the camera to the origin, then face -z (the camera's forward).
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(0, 0) = lookBack ? -1.0f : 1.0f;
        view.Get(2, 2) = lookBack ? 1.0f : -1.0f;
        // The translation is the negated position put through the same signs. For a camera at z =
        // -10 looking along +z it is -10, so the world origin lands at camera z -10, ten units in
        // front.
        view.Get(0, 3) = -position.x * view.Get(0, 0);
        view.Get(1, 3) = -position.y;
        view.Get(2, 3) = -position.z * view.Get(2, 2);
        // Projection times view, so the planes taken from the product are in world space.
        MultiplyMatrices4x4(projection, view, worldToClip);
        ExtractProjectionPlanes(worldToClip, planes);
    }

    // The camera does not keep its position, so pass the one it was constructed with. The other
    // culling parameters are left for the caller to set.
    void Fill(SceneCullingParameters& params, const Vector3f& position) const
    {
        params.worldToClipMatrix = worldToClip;
        params.position = position;
        SetCullingPlanes(params, planes, 6);
    }
};

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeRendererTestEnvironment();
        HeardMessages().clear();
        NotificationRecorder::s_OnMessage = nullptr;
    }

    void TearDown() override
    {
        // Comes first, so that messages sent while objects are destroyed do not run a test's hook.
        NotificationRecorder::s_OnMessage = nullptr;
        // Backwards, so that a renderer goes before its transform and game object, and materials,
        // which sit at the front, go last. Decrementing inside the condition keeps the unsigned
        // index in range down to 0, and an empty list runs no pass.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        m_Objects.clear();
        RendererScene& scene = GetRendererScene();
        scene.CleanupUmbra();
        scene.EndCameraRender();
        scene.ClearIntermediateRenderers();
        scene.RecalculateDirtyBounds();
        Renderer::UpdateAllRenderersInternal(true);
        EXPECT_EQ(0, scene.GetNodeCount()) << "a test left nodes in the renderer scene";
    }

    // An active game object with a transform at position, a recorder and a test renderer; the
    // renderer is queued and enters the scene at the next update pass.
    TestRenderer& NewRenderer(const char* name, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        go->Reset();
        go->SetName(name);
        go->SetLayer((uint32_t)layer);
        Transform* transform = static_cast<Transform*>(Object::Produce(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        Ostra::Component* recorder = static_cast<Ostra::Component*>(Object::Produce(312, 0, kMemBaseObject, kCreateObjectDefault));
        TestRenderer* renderer = static_cast<TestRenderer*>(Object::Produce(24, 0, kMemBaseObject, kCreateObjectDefault));
        // Components are attached before the transform is moved and before the game object is
        // activated, so activation finds the complete set.
        GameObject::AddComponentInternal(*go, *transform);
        GameObject::AddComponentInternal(*go, *recorder);
        GameObject::AddComponentInternal(*go, *renderer);
        transform->Reset();
        transform->AwakeFromLoad(1);
        transform->SetPosition(position);
        m_Objects.push_back(go);
        m_Objects.push_back(recorder);
        m_Objects.push_back(transform);
        m_Objects.push_back(renderer);
        go->Activate();
        renderer->AwakeFromLoad(0);
        return *renderer;
    }

    // A material made as code makes one.
    Material& NewMaterial(const char* name, int customQueue = -1)
    {
        Material* material = static_cast<Material*>(Object::Produce(kClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->AwakeFromLoad(4);
        material->SetName(name);
        material->SetCustomRenderQueue(customQueue);
        // At the front, because TearDown works from the back: a material has to outlive the
        // renderers that refer to it.
        m_Objects.insert(m_Objects.begin(), material);
        return *material;
    }

    // NewRenderer, then straight into the scene.
    TestRenderer& SceneRenderer(const char* name, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        TestRenderer& renderer = NewRenderer(name, position, layer);
        // Processes the whole queue, so renderers made earlier with NewRenderer enter the scene
        // too.
        Renderer::UpdateAllRenderersInternal(true);
        return renderer;
    }

    // The fixture owns these; references returned by the builders end with TearDown.
    std::vector<Object*> m_Objects;
};
} // namespace RendererTestSupport
