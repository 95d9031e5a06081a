// The line and trail renderers: the camera-facing strip, the point edits and their refusals, the
// trail's recording, ageing and ring, and the per-camera geometry jobs, run by a device that keeps
// what they wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Sprites/Lines/LineBuilder.h"
#include "Runtime/Sprites/Lines/LineRenderer.h"
#include "Runtime/Sprites/Lines/TrailRenderer.h"
#include "SpriteTestSupport.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/LogCapture.h"
#include "Support/ObjectStreams.h"

namespace LineRendererTests
{
using SpriteTestSupport::SpriteTest;

// The parameters are taken by value because destination and bounds are overwritten for the call.
// The builder writes two vertices for each point, and a local box takes the bounds when the caller
// wants none.
std::vector<LineVertex> BuildLine(LineParameters parameters, const std::vector<Vector3f>& points, MinMaxAABB* bounds = nullptr)
{
    std::vector<LineVertex> vertices(points.size() * 2);
    MinMaxAABB local;
    parameters.destination = vertices.data();
    parameters.bounds = bounds != nullptr ? bounds : &local;
    Build3DLine(&parameters, points.data(), (int)points.size());
    return vertices;
}

TEST(Build3DLine, TwoPointsGiveFourVerticesAtTheEndWidthsFacingTheCamera)
{
    LineParameters p;
    p.startWidth = 2.0f;
    p.endWidth = 0.5f;
    p.startColor = ColorRGBA32(255, 0, 0, 255);
    p.endColor = ColorRGBA32(0, 0, 255, 255);
    // A line along x seen from the origin down +z: the offsets run along y.
    const std::vector<LineVertex> v = BuildLine(p, {Vector3f(-1, 0, 5), Vector3f(1, 0, 5)});
    ASSERT_EQ(4u, v.size());
    // Each vertex lies half a width from its point, so the distance between the two vertices of a
    // pair is the full width.
    EXPECT_NEAR(2.0f, std::fabs(v[0].position.y - v[1].position.y), 1e-5f);
    EXPECT_NEAR(0.5f, std::fabs(v[2].position.y - v[3].position.y), 1e-5f);
    for (const LineVertex& vertex : v)
        EXPECT_FLOAT_EQ(5.0f, vertex.position.z);
    // Vertices 2i and 2i + 1 belong to point i. The offsets run along y only, so both keep the x
    // of their point.
    EXPECT_FLOAT_EQ(-1.0f, v[1].position.x);
    EXPECT_FLOAT_EQ(1.0f, v[3].position.x);
    // u from 0 to 1, v 1 on one edge and 0 on the other; the ends take the end colours.
    const float uvs[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(uvs[i][0], v[(size_t)i].uv.x) << i;
        EXPECT_EQ(uvs[i][1], v[(size_t)i].uv.y) << i;
    }
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[0].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), v[3].color);
}

TEST(Build3DLine, ColoursBlendByPointAndTheBoundsHoldThePointsAlone)
{
    LineParameters p;
    p.startWidth = p.endWidth = 10.0f;
    p.startColor = ColorRGBA32(255, 0, 0, 255);
    p.endColor = ColorRGBA32(0, 0, 255, 255);
    MinMaxAABB bounds;
    const std::vector<LineVertex> v = BuildLine(p, {Vector3f(0, 0, 4), Vector3f(1, 0, 4), Vector3f(2, 0, 4)}, &bounds);
    // The middle of three points has t = 0.5, where red and blue are both 127.5 and round to 128.
    // Both vertices of the point take the same colour.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255), v[2].color);
    EXPECT_EQ(v[2].color, v[3].color);
    // The width of 10 stays out of the box.
    EXPECT_EQ(Vector3f(0, 0, 4), bounds.GetMin());
    EXPECT_EQ(Vector3f(2, 0, 4), bounds.GetMax());

    // Seen end-on the side vector is zero: both vertices of a point coincide.
    const std::vector<LineVertex> endOn = BuildLine(p, {Vector3f(0, 0, 2), Vector3f(0, 0, 6)});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(endOn[(size_t)(2 * i)].position, endOn[(size_t)(2 * i + 1)].position);

    // The trails' five-colour table: white to black in four steps, red's byte halving at t = 0.125.
    LineParameters table;
    table.useColorTable = true;
    const uint8_t steps[5] = {255, 191, 127, 63, 0};
    for (int i = 0; i < 5; ++i)
        table.colorTable[i] = ColorRGBA32(steps[i], 0, 0, 255);
    const std::vector<LineVertex> t = BuildLine(table, std::vector<Vector3f>{Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 1),
                                                                            Vector3f(3, 0, 1), Vector3f(4, 0, 1)});
    // The five points have t = 0, 0.25, 0.5, 0.75 and 1, which fall exactly on the five table
    // entries. One step of rounding is allowed.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(steps[i], t[(size_t)(2 * i)].color.r, 1) << i;
    EXPECT_EQ(255, t[8].color.a);
    // 0.125 is half way from the first entry to the second, so the value is (255 + 191) / 2 = 223.
    EXPECT_NEAR(223, LineColorTableAt(table.colorTable, 0.125f).r, 1);
}

// The builder as a plain loop, one point after the other: the blocked, vectorised one must write
// exactly its bytes.
void PointByPointStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    // Fewer than two points have no direction and write nothing. The return also keeps the step
    // below from dividing by zero for a single point.
    if (count < 2)
        return;
    const Matrix4x4f& view = parameters.viewMatrix;
    LineVertex* out = parameters.destination;
    MinMaxAABB& bounds = *parameters.bounds;
    // The camera's right and up axes in world space. They are directions, so they go through
    // MultiplyVector3, which leaves the matrix's translation out.
    const Vector3f right = parameters.inverseViewMatrix.MultiplyVector3(Vector3f(1, 0, 0));
    const Vector3f up = parameters.inverseViewMatrix.MultiplyVector3(Vector3f(0, 1, 0));
    float start[4], delta[4];
    for (int c = 0; c < 4; ++c)
    {
        start[c] = parameters.startColor[c] / 255.0f;
        delta[c] = parameters.endColor[c] / 255.0f - start[c];
    }
    const float widthDelta = parameters.endWidth - parameters.startWidth;
    // The view-space position of the following point is carried over from one pass to the next, so
    // each point of the loop is transformed only once there.
    Vector3f next = view.MultiplyPoint3(points[0]);
    Vector3f direction = next - view.MultiplyPoint3(points[1]);
    const float step = 1.0f / (float)(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = next;
        // The last point has no successor and keeps the direction of the segment before it, which
        // makes the ribbon end square to its last segment.
        if (i + 1 < count)
        {
            next = view.MultiplyPoint3(points[i + 1]);
            direction = p - next;
        }
        // The last t is set to 1 outright, because (count - 1) * step can miss 1 by a rounding
        // error and the end must have exactly the end width and colour.
        const float t = i + 1 < count ? (float)i * step : 1.0f;
        const float halfWidth = (parameters.startWidth + t * widthDelta) * 0.5f;
        // The x and y of the cross product of the view-space point and the segment direction: a
        // side vector square to both the line of sight and the line. For points (-1, 0, 5) and (1,
        // 0, 5) the direction is (-2, 0, 0), so sx = 0 and sy = 5 * -2 = -10. With half width 1
        // the offset is one unit down, putting the first vertex above the point and the second
        // below it.
        const float sx = p.y * direction.z - p.z * direction.y;
        const float sy = p.z * direction.x - p.x * direction.z;
        const float length2 = sx * sx + sy * sy;
        Vector3f offset(0, 0, 0);
        // A segment seen end-on, or a repeated point, has no side vector; its offset stays zero
        // instead of dividing by zero. A NaN length is not equal to zero, so it takes the branch
        // and spreads into the position.
        if (length2 != 0.0f)
        {
            const float scale = halfWidth / std::sqrt(length2);
            offset = right * (sx * scale) + up * (sy * scale);
        }
        ColorRGBA32 color;
        if (parameters.useColorTable)
            color = LineColorTableAt(parameters.colorTable, t);
        else
            for (int c = 0; c < 4; ++c)
                color[c] = NormalizedToByte(start[c] + t * delta[c]);
        out[0].position = points[i] - offset;
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = points[i] + offset;
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        // The bare point goes into the bounds, not the widened vertices, so the box does not
        // depend on the widths.
        bounds.Encapsulate(points[i]);
    }
    bounds.Encapsulate(points[count - 1]);
}

// Both builders get the same parameters and points and write to separate buffers and boxes, which
// are then compared vertex by vertex. The reference loop defines the result, so a change to the
// strip's arithmetic, even in its order of operations, has to be made in both.
TEST(Build3DLine, WritesTheBytesAndBoundsOfThePointByPointLoopForEveryLengthAndInput)
{
    enum Shape
    {
        kSpiral,     // an even curve
        kScattered,  // random points, some repeated (zero side vectors), some on the view axis
        kOddFloats   // signed zeros, NaNs, infinities and huge values among the points
    };
    // nearColors stands last so that the cases that give only four values leave it false.
    struct Case
    {
        int count;
        Shape shape;
        bool table;
        bool turnedView;
        bool nearColors; // long runs of points of one colour, and blocks where it changes
    };
    // Lengths about the vector groups of 4 and the blocks of 256 points.
    const Case cases[] = {{2, kSpiral, false, false},      {3, kScattered, false, true},   {4, kSpiral, true, true},
                          {5, kOddFloats, false, false},   {6, kSpiral, false, true},      {9, kScattered, true, false},
                          {17, kOddFloats, true, true},    {64, kSpiral, false, true},     {255, kScattered, false, false},
                          {256, kSpiral, true, true},      {257, kOddFloats, false, true}, {258, kSpiral, false, false},
                          {259, kScattered, true, true},   {513, kOddFloats, true, false}, {1000, kSpiral, false, true},
                          {1003, kScattered, false, true}, {777, kOddFloats, false, true},  {3000, kSpiral, false, false, true},
                          {1027, kOddFloats, false, true, true}};
    // A linear congruential generator with a fixed seed gives the same points on every run, so a
    // failure can be repeated. The state wraps at 32 bits; its top 24 bits divided by 2^24 give a
    // fraction from 0 up to but not including 1. The state runs on from case to case, so a case
    // inserted in the list changes the random points of those after it.
    uint32_t seed = 12345u;
    auto random = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(seed >> 8) / 16777216.0f;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    for (const Case& c : cases)
    {
        std::vector<Vector3f> points((size_t)c.count);
        for (int i = 0; i < c.count; ++i)
        {
            Vector3f& p = points[(size_t)i];
            if (c.shape == kSpiral)
                p = Vector3f(std::cos(i * 0.07f) * 3.0f, std::sin(i * 0.07f) * 3.0f, 8.0f + i * 0.01f);
            else
                p = Vector3f(random(-5, 5), random(-5, 5), random(-2, 12));
            // The index i % 7 == 3 is at least 3, so there is a point before it to copy. Two equal
            // neighbours give a segment of zero length.
            if (c.shape == kScattered && i % 7 == 3)
                p = points[(size_t)i - 1];
            if (c.shape == kScattered && i % 11 == 5)
                p = Vector3f(0, 0, random(1, 9));
            if (c.shape == kOddFloats)
            {
                // The three strides of 3, 5 and 4 mix odd values with ordinary ones and sometimes
                // put several in one point, and the divided index walks through all eight. With
                // five points, x of point 1 is 0, y of point 2 is infinity, and z of points 0 and
                // 4 is 3e38 and -3e38. 3e38 overflows when squared, and 1e-40 is denormal.
                const float odd[] = {0.0f, -0.0f, nan, inf, -inf, 3e38f, -3e38f, 1e-40f};
                if (i % 3 == 1)
                    p.x = odd[(size_t)(i / 3) % 8];
                if (i % 5 == 2)
                    p.y = odd[(size_t)(i / 5 + 3) % 8];
                if (i % 4 == 0)
                    p.z = odd[(size_t)(i / 4 + 5) % 8];
            }
        }
        LineParameters parameters;
        parameters.startWidth = 0.25f;
        parameters.endWidth = 1.75f;
        parameters.startColor = ColorRGBA32(250, 10, 128, 255);
        // In the near case red falls only from 250 to 246, so over 3000 points one value holds for
        // about 750 points, longer than a block of 256. Blue and alpha change at places of their
        // own.
        parameters.endColor = c.nearColors ? ColorRGBA32(246, 10, 131, 254) : ColorRGBA32(3, 240, 77, 0);
        parameters.useColorTable = c.table;
        // The entries follow no even slope and alpha changes too, so an error in picking or
        // blending table entries shows in some channel.
        const ColorRGBA32 table[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 200), ColorRGBA32(0, 0, 255, 100),
                                      ColorRGBA32(9, 99, 199, 50), ColorRGBA32(255, 255, 255, 0)};
        std::memcpy(parameters.colorTable, table, sizeof(table));
        // The turned view has both a rotation and a shift, so the side vectors mix all three world
        // axes; the plain one only shifts along z and keeps right and up on x and y.
        if (c.turnedView)
        {
            Matrix4x4f turn;
            turn.SetTRS(Vector3f(1.5f, -2.0f, 3.0f), EulerToQuaternion(Vector3f(0.3f, -1.1f, 0.4f)), Vector3f(1, 1, 1));
            parameters.viewMatrix = turn;
        }
        else
            parameters.viewMatrix.SetTranslate(Vector3f(0, 0, -1));
        // The inverse has to belong to the view set just above, since the side vector is found in
        // view space and carried back along the inverse's axes.
        InvertMatrix4x4_Full(parameters.viewMatrix.GetPtr(), parameters.inverseViewMatrix.GetPtr());

        std::vector<LineVertex> expected((size_t)c.count * 2), built(expected.size());
        // The two buffers start with different bytes, so a vertex that either builder fails to
        // write cannot match by chance.
        std::memset(expected.data(), 0xAB, expected.size() * sizeof(LineVertex));
        std::memset(built.data(), 0xCD, built.size() * sizeof(LineVertex));
        MinMaxAABB expectedBounds, builtBounds;
        parameters.destination = expected.data();
        parameters.bounds = &expectedBounds;
        PointByPointStrip(parameters, points.data(), c.count);
        parameters.destination = built.data();
        parameters.bounds = &builtBounds;
        Build3DLine(&parameters, points.data(), c.count);
        // Bit for bit, but for which NaN a NaN is: the sign and payload an operation passes on depend
        // on which operand the compiler put first.
        auto same = [](const float* a, const float* b, size_t n) {
            // Comparing the bytes tells 0.0 from -0.0, which == would take as equal, and two NaNs
            // are let through whatever their bits.
            for (size_t k = 0; k < n; ++k)
                if (std::memcmp(&a[k], &b[k], 4) != 0 && !(std::isnan(a[k]) && std::isnan(b[k])))
                    return false;
            return true;
        };
        // Three floats are read from position.x and two from uv.x on, which counts on the
        // components lying next to each other. The assertion stops at the first differing vertex,
        // so a fault early in a strip does not print thousands of lines.
        for (size_t v = 0; v < built.size(); ++v)
            ASSERT_TRUE(same(&expected[v].position.x, &built[v].position.x, 3) && expected[v].color == built[v].color &&
                        same(&expected[v].uv.x, &built[v].uv.x, 2))
                << "count " << c.count << ", vertex " << v << ": " << built[v].position.x << " " << built[v].position.y << " "
                << built[v].position.z << " against " << expected[v].position.x << " " << expected[v].position.y << " "
                << expected[v].position.z;
        EXPECT_TRUE(same(&expectedBounds.GetMin().x, &builtBounds.GetMin().x, 3)) << "count " << c.count;
        EXPECT_TRUE(same(&expectedBounds.GetMax().x, &builtBounds.GetMax().x, 3)) << "count " << c.count;
    }
}

// A device that runs the geometry jobs at once into memory of its own, keeps what they wrote and
// hands out a chunk of this frame.
class CapturingJobsDevice : public RecordingGfxDevice
{
public:
    // Tests count the calls in schedules to see whether geometry was built again or taken from the
    // cache. With defer set the instructions are kept for RunDeferred instead of run.
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count,
                                                GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle) override
    {
        ++schedules;
        lastPrimitive = primitive;
        *handle = GetDynamicVBO().AllocateHandle();
        if (defer)
        {
            // The instruction array is copied, so it may go once this call returns. The data each
            // entry points to is not copied and has to live until RunDeferred.
            deferred.assign(instructions, instructions + count);
            deferredJob = job;
            return;
        }
        Run(job, instructions, count);
    }
    // The list is emptied after the run. A second call without new instructions would call no job
    // and leave vertices empty.
    void RunDeferred()
    {
        Run(deferredJob, deferred.data(), (unsigned)deferred.size());
        deferred.clear();
    }
    // Runs the jobs one after the other on the calling thread, each with its own part of one
    // buffer. The contents of the last run are replaced, so vertices holds the newest geometry
    // only.
    void Run(GeometryJobFunc* job, GeometryJobInstruction* instructions, unsigned count)
    {
        vertices.clear();
        // The total is summed first and the buffer sized once, because the jobs get pointers into
        // it and a later resize could move it under them.
        size_t total = 0;
        for (unsigned i = 0; i < count; ++i)
            total += instructions[i].vertexCount;
        vertices.resize(total);
        size_t at = 0;
        for (unsigned i = 0; i < count; ++i)
        {
            GeometryJobData* data = instructions[i].data;
            data->vertexData = vertices.data() + at;
            data->vertexAmount = instructions[i].vertexCount;
            at += instructions[i].vertexCount;
            job(data);
        }
    }
    bool defer = false;
    GeometryJobFunc* deferredJob = nullptr;
    std::vector<GeometryJobInstruction> deferred;
    int schedules = 0;
    GfxPrimitiveType lastPrimitive = kPrimitiveTriangles;
    std::vector<LineVertex> vertices;
};

// The trail's time source is a plain function pointer that can carry no state, so the clock is a
// global. SetUp puts it back to zero for each test.
double gTrailNow = 0.0;
double TrailNow()
{
    return gTrailNow;
}

class LineRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        SetTrailRendererTimeSource(&TrailNow);
        gTrailNow = 0.0;
    }
    void TearDown() override
    {
        // The test clock is taken out before the base fixture goes down, so no later test runs its
        // trails on it.
        SetTrailRendererTimeSource(nullptr);
        SpriteTest::TearDown();
    }
    RecordingGfxDevice* NewDevice() override { return new CapturingJobsDevice(); }
    // The cast holds because NewDevice above is what makes this fixture's device.
    CapturingJobsDevice& Device() { return *static_cast<CapturingJobsDevice*>(m_Device); }

    template<class T>
    T& NewComponent(int classID)
    {
        GameObject& go = NewGameObject();
        T& component = Make<T>(classID);
        GameObject::AddComponentInternal(go, component);
        // The transform sends its changes once the object's components want them.
        go.SetSupportedMessagesDirty();
        component.Reset();
        component.AwakeFromLoad(0);
        return component;
    }
    // The renderer's culling output for a camera-less view at the origin looking down +z.
    template<class T>
    void Cull(T& renderer, const Matrix4x4f& view = Matrix4x4f::identity)
    {
        BaseRenderer* list[1] = {&renderer};
        T::RendererCullingOutputReady(list, 1, nullptr, view);
    }
    // One trail update at the given time, after moving the object there.
    void StepTrail(TrailRenderer& trail, const Vector3f& position, double now)
    {
        // The clock is set before the update, which reads it to stamp a new point and to drop the
        // old ones. The position is set first too, as it is what the update records.
        gTrailNow = now;
        trail.GetTransform().SetPosition(position);
        trail.UpdateRenderer();
    }
};

TEST_F(LineRendererTest, PointEditsRefuseBadCountsAndIndicesAndNewPointsStartAtZero)
{
    LineRenderer& line = NewComponent<LineRenderer>(kClassID_LineRenderer);
    ASSERT_EQ(2, line.GetVertexCount());
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line.GetParameters().startColor);
    LogCapture log;
    // A negative count is logged and taken as zero, not ignored: the two default points are gone
    // afterwards and the line is no longer visible.
    line.SetVertexCount(-5);
    EXPECT_EQ(1u, log.Count("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    EXPECT_EQ(0, line.GetVertexCount());
    EXPECT_FALSE(line.GetVisible());

    line.SetVertexCount(3);
    EXPECT_TRUE(line.GetVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Vector3f(0, 0, 0), line.GetPositions()[i]) << i;
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    line.SetPositions(positions, 3);
    // Index 3 is the first one past three points. The refused calls must leave the stored points
    // as they were.
    line.SetPosition(3, Vector3f(9, 9, 9));
    EXPECT_EQ(1u, log.Count("LineRenderer.SetPosition index out of bounds!"));
    line.SetPosition(-1, Vector3f(9, 9, 9));
    EXPECT_EQ(2u, log.Count("LineRenderer.SetPosition index out of bounds!"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(positions[i], line.GetPositions()[i]) << i;
    // More positions than points: the points are filled and the rest refused.
    const Vector3f four[4] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}};
    // Only the fourth position is out of range, so the message count goes from 2 to 3, the line
    // does not grow and its last point is the third position.
    line.SetPositions(four, 4);
    EXPECT_EQ(3u, log.Count("LineRenderer.SetPosition index out of bounds!"));
    EXPECT_EQ(3, line.GetVertexCount());
    EXPECT_EQ(Vector3f(0, 0, 3), line.GetPositions()[2]);
}

TEST_F(LineRendererTest, AJobRunLaterDrawsThePointsItWasGivenWhateverTheLineBecame)
{
    LineRenderer& line = NewComponent<LineRenderer>(kClassID_LineRenderer);
    const Vector3f positions[2] = {{-1, 0, 5}, {1, 0, 5}};
    line.SetPositions(positions, 2);
    Device().defer = true;
    // The points have to be copied for the job during this call, since the line's own array is
    // resized and rewritten before the job runs.
    Cull(line);
    // As a render thread would: the job runs after the script moved on.
    line.SetVertexCount(4);
    const Vector3f moved[4] = {{7, 0, 5}, {8, 0, 5}, {9, 0, 5}, {10, 0, 5}};
    line.SetPositions(moved, 4);
    Device().RunDeferred();
    // Four vertices are the two points of the time of culling; the four points the line has now
    // would give eight.
    ASSERT_EQ(4u, Device().vertices.size());
    EXPECT_FLOAT_EQ(-1.0f, Device().vertices[0].position.x);
    EXPECT_FLOAT_EQ(1.0f, Device().vertices[2].position.x);
    EXPECT_EQ(Vector3f(10, 0, 5), line.GetPositions()[3]);
}

TEST_F(LineRendererTest, TwoCamerasOfTheSameStateBuildTheLineOnceAndItsNodeDrawsTheBuiltRange)
{
    LineRenderer& line = NewComponent<LineRenderer>(kClassID_LineRenderer);
    line.GetParameters().startWidth = line.GetParameters().endWidth = 0.5f;
    const Vector3f positions[2] = {{-1, 0, 5}, {1, 0, 5}};
    line.SetPositions(positions, 2);
    Cull(line);
    // Nothing about the view or the line has changed since the first call, so the geometry already
    // built is used and the schedule count stays at 1.
    Cull(line);
    EXPECT_EQ(1, Device().schedules);
    EXPECT_EQ(kPrimitiveTriangleStrip, Device().lastPrimitive);
    ASSERT_EQ(4u, Device().vertices.size());
    EXPECT_NEAR(0.5f, std::fabs(Device().vertices[0].position.y - Device().vertices[1].position.y), 1e-5f);
    // Another view builds again.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(0, 0, 1));
    Cull(line, moved);
    EXPECT_EQ(2, Device().schedules);
    // The cache counts vertices, not points: two points give 4 here, and the five points set below
    // give 10.
    EXPECT_EQ(4u, line.GetGeometryCache().vertexCount);

    // The render queue's own culling call builds for the queue's (camera-less) view again, with the
    // points the line has now.
    line.SetVertexCount(5);
    RenderNodeQueue queue(kMemTempAlloc);
    BaseRenderer* list[1] = {&line};
    AddRenderersToRenderNodeQueue(list, 1, queue);
    ASSERT_EQ(1u, queue.GetNodeCount());
    EXPECT_NE(nullptr, queue.GetNode(0).renderMultipleCallback);
    // The cache was last built for the moved view with two points, so the queue's call has to
    // schedule once more, for the third time.
    EXPECT_EQ(3, Device().schedules);
    EXPECT_EQ(10u, line.GetGeometryCache().vertexCount);
    queue.Cleanup();

    // One point: neither geometry nor a node.
    line.SetVertexCount(1);
    // A strip needs two points. The schedule count stays at 3 and the queue gets no node, although
    // the renderer is in the list.
    Cull(line, moved);
    RenderNodeQueue empty(kMemTempAlloc);
    AddRenderersToRenderNodeQueue(list, 1, empty);
    EXPECT_EQ(0u, empty.GetNodeCount());
    EXPECT_EQ(3, Device().schedules);
    empty.Cleanup();
}

TEST_F(LineRendererTest, LocalPointsAreCarriedIntoWorldSpaceAndBoundedWithoutTheWidth)
{
    LineRenderer& line = NewComponent<LineRenderer>(kClassID_LineRenderer);
    line.GetTransform().SetPosition(Vector3f(10, 0, 0));
    line.SetUseWorldSpace(false);
    line.GetParameters().startWidth = line.GetParameters().endWidth = 4.0f;
    const Vector3f positions[2] = {{0, 0, 5}, {1, 0, 5}};
    line.SetPositions(positions, 2);
    // The world box is worked out from the transform info, so this has to run after the move and
    // the point edits and before the box is read.
    line.UpdateTransformInfo();
    AABB world;
    line.GetWorldAABB(world);
    // The points land at x 10 and 11, which gives centre 10.5 and half extent 0.5. If the width of
    // 4 counted, the y extent would be 2 instead of 0.
    EXPECT_EQ(Vector3f(10.5f, 0, 5), world.GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 0, 0), world.GetExtent());
    Cull(line);
    ASSERT_EQ(4u, Device().vertices.size());
    // The vertices arrive in world space already. The line runs along x and is widened along y, so
    // their x is that of the moved points.
    EXPECT_FLOAT_EQ(10.0f, Device().vertices[0].position.x);
    EXPECT_FLOAT_EQ(11.0f, Device().vertices[2].position.x);
}

TEST_F(LineRendererTest, ATrailRecordsMovesPastTheMinimumDistanceAndDropsPointsAfterTheirTime)
{
    TrailRenderer& trail = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
    EXPECT_EQ(5.0f, trail.m_Time);
    EXPECT_FLOAT_EQ(0.1f, trail.m_MinVertexDistance);
    // The first update of an empty trail records a point wherever the object stands, without a
    // distance to test against.
    StepTrail(trail, Vector3f(0, 0, 0), 1.0);
    ASSERT_EQ(1u, trail.GetPointCount());
    // Exactly the minimum distance adds nothing; a little more adds a point.
    StepTrail(trail, Vector3f(0.1f, 0, 0), 1.5);
    EXPECT_EQ(1u, trail.GetPointCount());
    // The distance is measured from the last recorded point at x = 0, not from where the object
    // stood last. From 0.1 the move would be only 0.01 and would add nothing.
    StepTrail(trail, Vector3f(0.11f, 0, 0), 2.0);
    ASSERT_EQ(2u, trail.GetPointCount());
    // The point of time 1.0 lives 5 seconds: still there at 6.0, gone at the first update after.
    StepTrail(trail, Vector3f(0.11f, 0, 0), 6.0);
    EXPECT_EQ(2u, trail.GetPointCount());
    // A point goes when its age is more than m_Time: 6.0 - 1.0 is exactly 5 and keeps it, 6.01 -
    // 1.0 drops it. The point of time 2.0 is then the oldest.
    StepTrail(trail, Vector3f(0.11f, 0, 0), 6.01);
    ASSERT_EQ(1u, trail.GetPointCount());
    EXPECT_FLOAT_EQ(2.0f, trail.GetPointFromOldest(0).time);
    // The bounds only grow, and Clear keeps them.
    StepTrail(trail, Vector3f(50, 0, 0), 6.5);
    // Each recorded point brings in a box reaching half a unit to each side: 0 - 0.5 at the low
    // end and 50 + 0.5 at the high end. The point at 0 has expired by now and its box still
    // counts.
    const MinMaxAABB before = trail.GetBounds();
    EXPECT_FLOAT_EQ(-0.5f, before.GetMin().x) << "the first point's box";
    EXPECT_FLOAT_EQ(50.5f, before.GetMax().x);
    trail.Clear();
    EXPECT_EQ(0u, trail.GetPointCount());
    EXPECT_EQ(before.GetMin(), trail.GetBounds().GetMin());
    EXPECT_EQ(before.GetMax(), trail.GetBounds().GetMax());
}

TEST_F(LineRendererTest, AWrappedRingStraightensOldestFirstAndTheJobDrawsOnlyTheLivePoints)
{
    // Points at x = t for t = 0..5, each living 3.5 s: the ring of four wraps, its two oldest slots
    // taken by the points of times 4 and 5, and is full again.
    auto wrapped = [this]() -> TrailRenderer& {
        TrailRenderer& trail = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
        trail.m_Time = 3.5f;
        trail.m_MinVertexDistance = 0.0f;
        // The first four steps fill the ring. At t = 4 the point of time 0 is 4 s old and past
        // 3.5, so its slot is free for the new one; at t = 5 the same happens to the point of time
        // 1. Times 2, 3, 4 and 5 remain, with the oldest in the middle of the array.
        for (int t = 0; t <= 5; ++t)
            StepTrail(trail, Vector3f((float)t, 0, 0), (double)t);
        EXPECT_EQ(4u, trail.GetCapacity());
        EXPECT_EQ(4u, trail.GetPointCount());
        return trail;
    };
    TrailRenderer& growing = wrapped();
    // At 5.1 the oldest point is 3.1 s old and still alive, so no slot is free and the ring has to
    // grow to five. The wrapped points must come out in order of time, x = 2 to 6, with the new
    // one last.
    StepTrail(growing, Vector3f(6, 0, 0), 5.1);
    ASSERT_EQ(5u, growing.GetPointCount());
    EXPECT_EQ(5u, growing.GetCapacity());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ((float)(i + 2), growing.GetPointFromOldest(i).position.x) << i;

    // At time 7 the points of times 2 and 3 are gone: two live points at the array's start, two
    // dead ones after them, which the ribbon must not reach.
    TrailRenderer& aged = wrapped();
    // The object has not moved, so no point is added. The ages are 5, 4, 3 and 2 s against a limit
    // of 3.5, which leaves the points of times 4 and 5.
    StepTrail(aged, Vector3f(5, 0, 0), 7.0);
    ASSERT_EQ(2u, aged.GetPointCount());
    ASSERT_EQ(4u, aged.GetCapacity());
    Cull(aged);
    // Three points are drawn from two live ones, because the strip begins at the object's present
    // position. The rest follow newest first: 5 for the object, then 5 and 4.
    ASSERT_EQ(6u, Device().vertices.size());
    const float xs[3] = {5, 5, 4};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(xs[i], Device().vertices[(size_t)(2 * i)].position.x) << i;
}

TEST_F(LineRendererTest, OneTrailPointWithTheObjectStillOnItDrawsFourCoincidingVertices)
{
    TrailRenderer& trail = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
    trail.m_Colors.colors[0] = ColorRGBA32(0, 200, 0, 255);
    StepTrail(trail, Vector3f(1, 2, 10), 0.0);
    Cull(trail);
    // The object's position and the one recorded point make two points, hence four vertices. They
    // are the same place, so the segment has no direction, the offset is zero and all the vertices
    // fall together.
    ASSERT_EQ(4u, Device().vertices.size());
    EXPECT_EQ(Device().vertices[0].position, Device().vertices[2].position);
    EXPECT_EQ(ColorRGBA32(0, 200, 0, 255), Device().vertices[0].color);
    // An empty trail gets neither geometry nor a node.
    trail.Clear();
    Cull(trail, Matrix4x4f::identity);
    // The count is still 1 from the first Cull, so the emptied trail scheduled nothing.
    EXPECT_EQ(1, Device().schedules);
}

TEST_F(LineRendererTest, StoredLinesAndTrailsReadBackInEveryWayAndBadBytesNeverCrash)
{
    // The old field names have to be registered before the reads below, since the renamed tree
    // relies on them to find m_UseWorldSpace.
    RegisterStandardOldFieldNames();
    LineRenderer& line = NewComponent<LineRenderer>(kClassID_LineRenderer);
    line.SetUseWorldSpace(false);
    const float nan = std::nanf("");
    // The NaN sits in the second point, and the reads below compare the first one only, because a
    // NaN never equals itself.
    const Vector3f positions[2] = {{1, 2, 3}, {nan, 5, 6}};
    line.SetPositions(positions, 2);
    line.GetParameters().startWidth = 0.25f;
    line.GetParameters().startColor = ColorRGBA32(10, 20, 30, 40);
    TrailRenderer& trail = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
    trail.m_Time = 7.0f;
    trail.m_Autodestruct = true;
    trail.m_Colors.colors[3] = ColorRGBA32(1, 2, 3, 4);
    TypeTree lineTree, trailTree;
    GenerateTypeTree(line, lineTree);
    GenerateTypeTree(trail, trailTree);
    // The line's space stored under its old name reads into the new field.
    TypeTree oldLineTree = lineTree;
    // Only the name in a copy of the tree is changed. The layout stays the same, so the same bytes
    // can be read with either tree.
    const TypeTreeIterator space = FindAttributeInTypeTreeNoArrays(oldLineTree.Root(), "m_UseWorldSpace");
    ASSERT_FALSE(space.IsNull());
    oldLineTree.AssignNameString(space, "m_WorldSpace");

    // Each kind of reader gets bytes written for it: the swapping kinds need both records in the
    // opposite byte order.
    for (int k = 0; k < 4; ++k)
    {
        const TestSupport::ReaderKind kind = (TestSupport::ReaderKind)k;
        const bool swap = TestSupport::IsSwapped(kind);
        dynamic_array<uint8_t> lineBytes = TestSupport::WriteObject(line, swap);
        dynamic_array<uint8_t> trailBytes = TestSupport::WriteObject(trail, swap);
        for (const TypeTree* tree : {&lineTree, &oldLineTree})
        {
            LineRenderer& read = NewComponent<LineRenderer>(kClassID_LineRenderer);
            TestSupport::ReadObject(kind, lineBytes, *tree, read);
            // The stored values differ from the defaults seen in the tests above, false against
            // true here and 7 against 5 seconds for the trail. A field that was skipped would show
            // its default and fail.
            EXPECT_FALSE(read.GetUseWorldSpace()) << TestSupport::ReaderName(kind);
            ASSERT_EQ(2, read.GetVertexCount()) << TestSupport::ReaderName(kind);
            EXPECT_EQ(Vector3f(1, 2, 3), read.GetPositions()[0]) << TestSupport::ReaderName(kind);
            EXPECT_EQ(0.25f, read.GetParameters().startWidth) << TestSupport::ReaderName(kind);
            EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), read.GetParameters().startColor) << TestSupport::ReaderName(kind);
            // A NaN point reaches the bounds and the strip without harm.
            read.AwakeFromLoad(0);
            read.UpdateTransformInfo();
            Cull(read);
        }
        TrailRenderer& readTrail = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
        TestSupport::ReadObject(kind, trailBytes, trailTree, readTrail);
        EXPECT_EQ(7.0f, readTrail.m_Time) << TestSupport::ReaderName(kind);
        EXPECT_TRUE(readTrail.m_Autodestruct) << TestSupport::ReaderName(kind);
        EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), readTrail.m_Colors.colors[3]) << TestSupport::ReaderName(kind);

        // Every truncation of either record: the reader stops, the objects stay usable.
        for (dynamic_array<uint8_t>* bytes : {&lineBytes, &trailBytes})
            for (size_t cut = 0; cut < bytes->size(); cut += 3)
            {
                // The lengths go 0, 3, 6, 9 and so on. Three does not divide into four-byte
                // fields, so the cuts fall inside such values as well as between them.
                dynamic_array<uint8_t> part;
                part.assign(bytes->begin(), bytes->begin() + cut);
                if (bytes == &lineBytes)
                {
                    LineRenderer& partial = NewComponent<LineRenderer>(kClassID_LineRenderer);
                    TestSupport::ReadObject(kind, part, lineTree, partial);
                    // A line read from a cut record goes through waking, bounds and culling like a
                    // whole one. Nothing is expected of its values; the test passes by getting
                    // through.
                    partial.AwakeFromLoad(0);
                    partial.UpdateTransformInfo();
                    Cull(partial);
                }
                else
                {
                    TrailRenderer& partial = NewComponent<TrailRenderer>(kClassID_TrailRenderer);
                    TestSupport::ReadObject(kind, part, trailTree, partial);
                    // The trail is stepped before it is culled, so that there can be a recorded
                    // point to draw with whatever settings were read.
                    StepTrail(partial, Vector3f(1, 1, 1), 1.0);
                    Cull(partial);
                }
            }
    }
}
} // namespace LineRendererTests
