// Billboards: the asset's bounds, stored forms and change messages, the camera frame, what the
// renderer keeps of its transform, and how batched nodes are cut into batches and jobs and written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/BillboardShaderValues.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshTypes.h" // the stored forms of Vector2f and Vector4f
#include "Runtime/Meshes/MeshVertexFormatManager.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Base/BuiltinShaderParams.h"
#include "Runtime/Shaders/Base/ShaderKeywords.h"
#include "Runtime/Sprites/Billboards/BillboardBatchManager.h"
#include "SpriteTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace BillboardTests
{
const float kPi = 3.14159265358979f;

// A device that records each batch's jobs and runs them into buffers of its own.
class JobRecordingDevice : public RecordingGfxDevice
{
public:
    // What one scheduled batch produced: the vertex count of each job in order, then the bytes and
    // indices that the jobs wrote one after another.
    struct Batch
    {
        std::vector<uint32_t> jobVertices;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    // Adds up the counts of the jobs first, then sizes both buffers once and gives each job its
    // own slice. Sizing comes before any pointer is handed out, because a later resize could move
    // the storage under a job.
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                GfxPrimitiveType, DynamicVBOChunkHandle* handle) override
    {
        Batch batch;
        uint32_t vertices = 0, indices = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            batch.jobVertices.push_back(instructions[i].vertexCount);
            vertices += instructions[i].vertexCount;
            indices += instructions[i].indexCount;
        }
        // A vertex takes 36 bytes, nine floats; the tests below use the same stride.
        batch.vertices.resize((size_t)vertices * 36);
        batch.indices.resize(indices);
        // Running offsets in whole vertices and whole indices. They move on after a job has its
        // pointers, so each slice begins where the previous one ended.
        uint32_t v = 0, x = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            instructions[i].data->vertexData = batch.vertices.data() + (size_t)v * 36;
            instructions[i].data->indexData = batch.indices.data() + x;
            v += instructions[i].vertexCount;
            x += instructions[i].indexCount;
            // The job runs at once on the calling thread, so its output is complete before the
            // batch is stored.
            job(instructions[i].data);
        }
        // Stores a copy. The pointers given to the jobs lead into the local batch and are dead
        // after the return.
        batches.push_back(batch);
        *handle = DynamicVBOChunkHandle();
    }
    // Grows with each scheduled batch, so a test that draws more than once has to clear it in
    // between.
    std::vector<Batch> batches;
};

// Builds billboard assets and renderers, and can also draw hand-made nodes through the batched
// path without a scene. The device is the job recorder above, so a test can inspect the vertices
// and indices that were written.
class BillboardTest : public SpriteTestSupport::SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        InitializeMeshVertexFormatManager();
    }
    void TearDown() override
    {
        m_Queue.Cleanup();
        SpriteTest::TearDown();
    }
    RecordingGfxDevice* NewDevice() override { return new JobRecordingDevice(); }
    // The cast holds because NewDevice creates a JobRecordingDevice.
    JobRecordingDevice& Device() { return *static_cast<JobRecordingDevice*>(m_Device); }

    // Lays the vertices out in two columns, rising one row per pair: four give (0,0), (1,0), (0,1)
    // and (1,1). The billboard is 2 wide and 4 high with its bottom at 1, so it reaches from 1 to
    // 5.
    BillboardAsset& NewAsset(int vertices, const std::vector<uint16_t>& indices)
    {
        BillboardAsset& asset = Make<BillboardAsset>(kClassID_BillboardAsset);
        asset.Reset();
        dynamic_array<Vector2f> shape;
        for (int i = 0; i < vertices; ++i)
            shape.push_back(Vector2f((float)(i & 1), (float)(i / 2)));
        dynamic_array<uint16_t> triangles;
        for (uint16_t index : indices)
            triangles.push_back(index);
        asset.SetVertices(shape);
        asset.SetIndices(triangles);
        asset.SetWidth(2);
        asset.SetHeight(4);
        asset.SetBottom(1);
        return asset;
    }
    BillboardRenderer& NewRenderer(BillboardAsset* asset)
    {
        GameObject& go = NewGameObject();
        BillboardRenderer& renderer = Make<BillboardRenderer>(kClassID_BillboardRenderer);
        GameObject::AddComponentInternal(go, renderer);
        renderer.Reset();
        renderer.AwakeFromLoad(0);
        renderer.SetBillboard(PPtr<BillboardAsset>(asset));
        return renderer;
    }
    // Nodes of the given data at x = their index, drawn by the batched path.
    void DrawBatched(const std::vector<const SharedBillboardData*>& nodes, float scale = 1.0f)
    {
        // The new nodes may not start at 0, so both the node lookups and the instance list add
        // this offset.
        const unsigned first = m_Queue.AddSpaceForExtraNodes((unsigned)nodes.size());
        // Sized before the loop because each node keeps the address of its element; growing the
        // vector later would leave those pointers dangling.
        m_Data.resize(nodes.size());
        std::vector<BatchInstanceData> instances;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderNode& node = m_Queue.GetNode(first + (unsigned)i);
            // Zeroing gives the fields this helper does not fill a known value, and it has to come
            // before the writes below.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.rendererData.transformInfo.worldMatrix.SetTranslate(Vector3f((float)i, 0, 0));
            // Both scales take the same number. The 0.5 is the rotation and the 0 after it the
            // extra value; they come out as the last two floats of a vertex.
            m_Data[i] = {const_cast<SharedBillboardData*>(nodes[i]), scale, scale, 0.5f, 0.0f, 0};
            node.rendererSpecificData = &m_Data[i];
            instances.push_back({first + (unsigned)i, 0});
        }
        m_Queue.SetNodeCount((int)m_Queue.GetArraySize());
        RenderMultipleData batch = {instances.data(), (uint32_t)instances.size(), true, 0};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompTexCoord0 + 1));
        BillboardRenderer_RenderMultiple(m_Queue, batch, channels);
    }
    // Reads the first float of a vertex, its x position. Since DrawBatched puts node i at x = i,
    // this tells which node wrote the vertex. The copy avoids reading a float through a byte
    // pointer.
    static float XOf(const JobRecordingDevice::Batch& batch, size_t vertex)
    {
        float x;
        std::memcpy(&x, batch.vertices.data() + vertex * 36, 4);
        return x;
    }

    RenderNodeQueue m_Queue{kMemTempAlloc};
    std::vector<BillboardRenderingData> m_Data;
};

// A billboard turns about the vertical axis, so its box is as deep as it is wide. The test then
// follows a size change, a shared data block and the asset's destruction through to the renderer.
TEST_F(BillboardTest, TheBoundsStandOnTheBottomAndSizeChangesTellTheRenderersOnce)
{
    BillboardAsset& asset = NewAsset(4, {0, 2, 1, 1, 2, 3});
    const AABB bounds = asset.GetBounds();
    // The centre is bottom plus half the height, 1 + 4 / 2 = 3. The extents are half the width in
    // x and z and half the height in y.
    EXPECT_EQ(Vector3f(0, 3, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(1, 2, 1), bounds.GetExtent());

    BillboardRenderer& renderer = NewRenderer(&asset);
    // Bringing the transform info up to date clears the dirty flag; otherwise the checks after the
    // two width changes could not tell which of them set it.
    renderer.GetTransformInfo();
    ASSERT_FALSE(renderer.IsBoundsDirty());
    asset.SetWidth(2); // unchanged
    EXPECT_FALSE(renderer.IsBoundsDirty());
    asset.SetWidth(6);
    EXPECT_TRUE(renderer.IsBoundsDirty());
    EXPECT_EQ(Vector3f(3, 2, 3), renderer.GetTransformInfo().localAABB.GetExtent());

    // A node holds the data it was given while the asset changes.
    SharedBillboardData* held = asset.AcquireBillboardData();
    // The data has a second holder here, so the new height must not be written into the shared
    // block: the holder still reads 4 while the asset reports 10.
    asset.SetHeight(10);
    EXPECT_EQ(4.0f, held->height);
    EXPECT_EQ(10.0f, asset.GetHeight());
    // Gives back the reference taken by AcquireBillboardData.
    held->Release();

    // A destroyed asset leaves the renderer without an asset, a material or a node.
    DestroySingleObject(&asset);
    EXPECT_EQ(nullptr, renderer.GetCachedBillboard());
    EXPECT_EQ(0, renderer.GetMaterialCount());
}

// Version 1 of the stored form (its name left out), with a rotated flag per image after the rectangles.
struct StoredBillboardV1
{
    float width = 1, bottom = 0, height = 1;
    dynamic_array<Vector4f> imageTexCoords;
    dynamic_array<uint8_t> rotated;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    PPtr<Material> material;

    // Presents the record under the name of the class that reads it back.
    static const char* GetTypeString() { return "BillboardAsset"; }
    // One function serves both the type tree and the write, so the two agree on names and order.
    // The order is the stored layout, so moving a line changes the bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the data as the old form, the one in which a flag and not a sign says that an
        // image is rotated.
        transfer.SetVersion(1);
        transfer.Transfer(width, "width");
        transfer.Transfer(bottom, "bottom");
        transfer.Transfer(height, "height");
        transfer.Transfer(imageTexCoords, "imageTexCoords");
        transfer.Transfer(rotated, "rotated");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Indices take two bytes each, so an odd number of them would leave the material reference
        // at an unaligned offset.
        transfer.Align();
        transfer.Transfer(material, "material");
    }
};

// Goes through three kinds of stored data: a whole record with each reader, a record cut short,
// and a record in the version 1 layout.
TEST_F(BillboardTest, StoredAssetsReadBackAndVersionOneRotatedImagesAreNegated)
{
    // Nine indices for four vertices, with the middle triangle naming vertex 9. The whole triangle
    // has to go, 1 and 3 included, which leaves six indices.
    BillboardAsset& source = NewAsset(4, {0, 2, 1, 1, 9, 3, 1, 2, 3});
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    source.SetImages(images);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // Streamed and safe reading, each in native and in swapped byte order. The bytes are written
    // anew each time to match the order the reader expects.
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        BillboardAsset& read = Make<BillboardAsset>(kClassID_BillboardAsset);
        TestSupport::ReadObject(kind, bytes, tree, read);
        EXPECT_EQ(2.0f, read.GetWidth()) << TestSupport::ReaderName(kind);
        EXPECT_EQ(1.0f, read.GetBottom());
        EXPECT_EQ(4.0f, read.GetHeight());
        EXPECT_EQ(1, read.GetNumImages());
        EXPECT_EQ(4, read.GetNumVertices());
        // The triangle naming vertex 9 is dropped.
        const dynamic_array<uint16_t>& kept = read.GetData().indices;
        EXPECT_EQ(std::vector<uint16_t>({0, 2, 1, 1, 2, 3}), std::vector<uint16_t>(kept.begin(), kept.end()))
            << TestSupport::ReaderName(kind);
    }

    // Cut anywhere, the record reads into a shape the draws can use or nothing.
    const dynamic_array<uint8_t> full = TestSupport::WriteObject(source, false);
    // Tries a cut after every fifth byte. A cut can fall between the vertices and the indices, and
    // then indices could point at vertices that were never read.
    for (size_t length = 0; length < full.size(); length += 5)
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + length);
            BillboardAsset& read = Make<BillboardAsset>(kClassID_BillboardAsset);
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, read);
            // An empty index list passes, since there is nothing to draw; what is left must name
            // vertices that exist.
            for (uint16_t index : read.GetData().indices)
                EXPECT_LT(index, read.GetData().vertices.size()) << length;
        }

    StoredBillboardV1 stored;
    stored.imageTexCoords.push_back(Vector4f(0, 0, 0.5f, 0.5f));
    stored.imageTexCoords.push_back(Vector4f(0.5f, 0, 0.5f, 0.5f));
    // The flags run parallel to the images: the first is upright, the second rotated.
    stored.rotated.push_back(0);
    stored.rotated.push_back(1);
    TypeTree oldTree;
    GenerateTypeTreeForValue(stored, "Base", oldTree, kNoTransferInstructionFlags);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> write;
        write.Init(kNoTransferInstructionFlags).InitWrite(sink);
        write.Transfer(stored, "Base");
        // The writer caches its output, so it is completed before bytes is read below.
        write.GetCachedWriter().CompleteWriting();
    }
    BillboardAsset& upgraded = Make<BillboardAsset>(kClassID_BillboardAsset);
    // Only the safe reader fits here, because it follows the old type tree and so copes with the
    // additional array of flags.
    TestSupport::ReadObject(TestSupport::kSafe, bytes, oldTree, upgraded);
    ASSERT_EQ(2, upgraded.GetNumImages());
    EXPECT_EQ(Vector4f(0, 0, 0.5f, 0.5f), upgraded.GetData().imageTexCoords[0]);
    // The flag moves into the sign of the size: (0.5, 0.5) becomes (-0.5, -0.5) while the corner
    // (0.5, 0) stays. The unrotated image above is unchanged.
    EXPECT_EQ(Vector4f(0.5f, 0, -0.5f, -0.5f), upgraded.GetData().imageTexCoords[1]);
}

TEST(BillboardCameraFrame, TheTangentIsHorizontalAndTheAngleInZeroToTwoPi)
{
    struct Case
    {
        const char* name;
        Quaternionf cameraRotation;
        Vector3f tangent, normal;
        float angle;
    };
    // The angles agree with the direction of the normal in the xz plane, counted from +x towards
    // +z. A normal of (0, 0, 1) gives pi / 2; (0, 0, -1) gives -pi / 2, which becomes 3 pi / 2
    // after adding a full turn.
    const Case cases[] = {
        {"identity", Quaternionf::identity(), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), kPi / 2},
        // Turned half round about y, the tangent points along +x and its angle is 3 pi / 2.
        {"turned", EulerToQuaternion(Vector3f(0, kPi, 0)), Vector3f(1, 0, 0), Vector3f(0, 0, -1), 3 * kPi / 2},
        // Looking straight down the cross product vanishes: the view's first row stands in.
        {"straight down", EulerToQuaternion(Vector3f(kPi / 2, 0, 0)), Vector3f(1, 0, 0), Vector3f(0, 0, -1), 3 * kPi / 2},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f view;
        QuaternionToMatrix(c.cameraRotation, view);
        const BillboardCameraFrame frame = CalculateBillboardCameraFrame(view);
        for (int i = 0; i < 3; ++i)
        {
            // Compared with a tolerance because the sine and cosine of a rounded pi do not come
            // out as exact 0 and 1.
            EXPECT_NEAR(c.tangent[i], frame.tangent[i], 1e-5f) << c.name << " tangent " << i;
            EXPECT_NEAR(c.normal[i], frame.normal[i], 1e-5f) << c.name << " normal " << i;
        }
        EXPECT_NEAR(c.angle, frame.angle, 1e-5f) << c.name;
    }
}

// The world matrix carries position and scale alone; the yaw is kept apart as an angle and reaches
// the vertices as a separate value.
TEST_F(BillboardTest, TheRendererKeepsPositionAndWidthScaleButNoRotationAndItsYawInZeroToTwoPi)
{
    BillboardAsset& asset = NewAsset(4, {0, 2, 1, 1, 2, 3});
    BillboardRenderer& renderer = NewRenderer(&asset);
    Transform& transform = renderer.GetTransform();
    transform.SetPosition(Vector3f(1, 2, 3));
    // Three different scales show which one lands where. The 5 for z must not appear in the
    // results, because the width scale is used for depth as well.
    transform.SetLocalScale(Vector3f(2, 3, 5));
    // A yaw of -pi / 2 is stored as 3 pi / 2, in the same range as the camera angle.
    transform.SetRotation(EulerToQuaternion(Vector3f(0, -kPi / 2, 0)));
    const TransformInfo& info = renderer.GetTransformInfo();
    EXPECT_NEAR(2.0f, renderer.GetScaleX(), 1e-5f);
    EXPECT_NEAR(3.0f, renderer.GetScaleY(), 1e-5f);
    EXPECT_NEAR(3 * kPi / 2, renderer.GetRotation(), 1e-5f);
    const Matrix4x4f& m = info.worldMatrix;
    EXPECT_NEAR(3.0f, m.GetPosition().z, 1e-5f);
    EXPECT_NEAR(2.0f, m.Get(0, 0), 1e-6f);
    EXPECT_NEAR(3.0f, m.Get(1, 1), 1e-6f);
    EXPECT_NEAR(2.0f, m.Get(2, 2), 1e-6f);
    // With the quarter turn left in, the x and z axes would mix and this entry would not be 0.
    EXPECT_NEAR(0.0f, m.Get(0, 2), 1e-6f);
    // The world box: centre 1 + 3 x 3 up, extents 2 x (1, 2, 1) and 3 x 2.
    EXPECT_NEAR(11.0f, info.worldAABB.GetCenter().y, 1e-5f);
    EXPECT_NEAR(2.0f, info.worldAABB.GetExtent().x, 1e-5f);
    EXPECT_NEAR(6.0f, info.worldAABB.GetExtent().y, 1e-5f);
}

// Two limits apply: a batch may not hold more vertices than 16-bit indices can address, and each
// batch is divided into jobs by its number of billboards.
TEST_F(BillboardTest, BatchesStayWithinSixteenBitIndicesAndSplitIntoJobsOfAbout512)
{
    BillboardAsset& quad = NewAsset(4, {0, 2, 1, 1, 2, 3});
    struct Case
    {
        size_t billboards;
        std::vector<std::vector<uint32_t> > jobVertices; // per batch
    };
    // The job count is the billboards divided by 512, rounded down but at least one. So 1023 make
    // one job of 1023 x 4 = 4092 vertices, and 1024 make two of 512 x 4 = 2048. The empty lists of
    // the last row state the number of batches and nothing more.
    const Case cases[] = {
        {1023, {{4092}}},
        {1024, {{2048, 2048}}},
        {20000, {{}, {}}}, // checked below
    };
    for (const Case& c : cases)
    {
        Device().batches.clear();
        // The nodes share one data block, so nothing but the limits can separate them.
        DrawBatched(std::vector<const SharedBillboardData*>(c.billboards, &quad.GetData()));
        ASSERT_EQ(c.jobVertices.size(), Device().batches.size()) << c.billboards;
        if (c.billboards == 20000)
        {
            // 16384 of 4 vertices, the 65536 the indices reach; then the other 3616.
            EXPECT_EQ(32u, Device().batches[0].jobVertices.size());
            uint32_t first = 0;
            for (uint32_t v : Device().batches[0].jobVertices)
                first += v;
            EXPECT_EQ(16384u * 4, first);
            // 3616 / 512 is a little over 7, and the remainder is spread over the seven jobs
            // instead of getting one of its own.
            EXPECT_EQ(7u, Device().batches[1].jobVertices.size());
            const std::vector<uint16_t>& indices = Device().batches[0].indices;
            // The last corner of the last billboard is 16383 x 4 + 3 = 65535, the largest 16-bit
            // index.
            EXPECT_EQ(65535, indices[indices.size() - 1]);
            EXPECT_EQ(3, Device().batches[1].indices[5]) << "the second batch counts from its own first billboard";
            EXPECT_NEAR(16384.0f, XOf(Device().batches[1], 0), 1e-3f);
        }
        else
            EXPECT_EQ(c.jobVertices[0], Device().batches[0].jobVertices) << c.billboards;
        // DrawBatched appends to the queue and then draws from m_Data, which the next call
        // resizes. Nodes left over from this case would keep addresses into the old storage.
        m_Queue.Cleanup();
    }
}

// Nodes are grouped by the data they point to even when assets alternate in the list, and the
// groups come out in the order of their first node.
TEST_F(BillboardTest, NodesOfTwoAssetsMakeTwoBatchesEachBillboardOnceAndAnOddIndexCountIsCopied)
{
    BillboardAsset& quad = NewAsset(4, {0, 2, 1, 1, 2, 3});
    BillboardAsset& odd = NewAsset(3, {0, 1, 2});
    DrawBatched({&quad.GetData(), &odd.GetData(), &quad.GetData(), &odd.GetData()});
    ASSERT_EQ(2u, Device().batches.size());
    const JobRecordingDevice::Batch& quads = Device().batches[0];
    const JobRecordingDevice::Batch& triangles = Device().batches[1];
    ASSERT_EQ(8u * 36, quads.vertices.size());
    // The quads are nodes 0 and 2, so vertex 4, the first of the second quad, lies at x = 2.
    EXPECT_EQ(0.0f, XOf(quads, 0));
    EXPECT_EQ(2.0f, XOf(quads, 4));
    // The second billboard repeats the asset's indices with 4 added, the number of vertices before
    // it.
    EXPECT_EQ(std::vector<uint16_t>({0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}), quads.indices);
    ASSERT_EQ(6u * 36, triangles.vertices.size());
    EXPECT_EQ(1.0f, XOf(triangles, 0));
    EXPECT_EQ(3.0f, XOf(triangles, 3));
    // Three indices per billboard, an odd number, must be copied without losing or adding one; the
    // second triangle is moved up by 3.
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 3, 4, 5}), triangles.indices);
    // Each vertex: position, shape vertex, scale x, scale y, rotation, extra.
    float v[9];
    // Vertex 5 is corner 1 of the second quad: position (2, 0, 0), shape (1, 0), both scales 1,
    // rotation 0.5 and extra 0.
    std::memcpy(v, quads.vertices.data() + 36 * 5, sizeof(v));
    EXPECT_EQ(std::vector<float>({2, 0, 0, 1, 0, 1, 1, 0.5f, 0}), std::vector<float>(v, v + 9));
    m_Queue.Cleanup();

    // Scaled to nothing: not drawn.
    Device().batches.clear();
    // With a scale of 0 no batch is scheduled, not even an empty one.
    DrawBatched({&quad.GetData(), &quad.GetData()}, 0.0f);
    EXPECT_TRUE(Device().batches.empty());
}

// The scope object sets the camera values for a light's view and restores the previous ones when
// it ends, so the main view does not draw with the light's camera.
TEST_F(BillboardTest, ALightViewsBillboardValuesArePutBackAfterwards)
{
    // Installs the function that computes the values. It stays installed beyond this scope, so the
    // last line of the test takes it out again.
    SetBillboardShaderPropsFunction(&BillboardBatchManager::SetBillboardShaderProps);
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues values;
    const int keyword = keywords::Create("BILLBOARD_FACE_CAMERA_POS");
    // Four distinct numbers that the light's view does not produce, so a restored vector cannot be
    // confused with one that was computed.
    const Vector4f before(7, 8, 9, 10);
    values.SetVectorParam(kShaderVecBillboardCameraParams, before);
    {
        AutoBillboardShaderProps scope(keywords, values);
        // The identity view gives the frame of the first camera case above: tangent (-1, 0, 0) and
        // angle pi / 2. The position goes into x, y, z of the parameters and the angle into w.
        scope.Apply(true, Matrix4x4f::identity, Vector3f(1, 2, 3));
        EXPECT_TRUE(keywords.IsEnabled(keyword));
        const Vector4f params = values.GetVectorParam(kShaderVecBillboardCameraParams);
        EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(params.x, params.y, params.z));
        EXPECT_NEAR(kPi / 2, params.w, 1e-5f);
        EXPECT_EQ(Vector4f(-1, 0, 0, 0), values.GetVectorParam(kShaderVecBillboardTangent));
    }
    // The keyword was off before the scope and has to be off again, and the parameters return to
    // the exact vector stored earlier.
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    EXPECT_EQ(before, values.GetVectorParam(kShaderVecBillboardCameraParams));
    SetBillboardShaderPropsFunction(nullptr);
}
} // namespace BillboardTests
