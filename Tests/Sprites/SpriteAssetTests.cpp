// The sprite asset: its quad mesh, UVs and bounds from a rectangle and pivot, geometry overrides
// and their refusals, copy-on-write of the mesh, and its stored form read back by every reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "SpriteTestSupport.h"
#include "Support/LogCapture.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Support/ObjectStreams.h"

namespace SpriteAssetTests
{
using SpriteTestSupport::SpriteTest;

// The type tree describes the source's layout and is handed to the reader along with the bytes,
// which are written in the byte order that the reader kind expects. AwakeFromLoad runs last, on
// the fields that have been read.
void RoundTrip(Object& source, Object& read, TestSupport::ReaderKind kind)
{
    TypeTree tree;
    GenerateTypeTree(source, tree);
    dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
    TestSupport::ReadObject(kind, bytes, tree, read);
    read.AwakeFromLoad(0);
}

// Returns a reference into the mesh the sprite holds at this moment. A geometry change can replace
// that mesh, so call this again after one instead of keeping the reference.
const SpriteVertex& Vertex(const Sprite& sprite, size_t i)
{
    return sprite.GetRenderDataForPlayMode().GetSharedData()->vertices[i];
}

// The 100 by 50 pixel rectangle becomes 1 by 0.5 units, at 100 pixels a unit, around a centred
// pivot. Vertices run top left, top right, bottom left, bottom right.
TEST_F(SpriteTest, AQuadSpriteHasItsVerticesUVTransformAndUVsFromRectAndPivot)
{
    Texture2D& texture = NewTexture(256, 256);
    Sprite& sprite = NewSprite(&texture, Rectf(10, 20, 100, 50), Vector2f(0.5f, 0.5f));
    const SharedSpriteRenderData& mesh = *sprite.GetRenderDataForPlayMode().GetSharedData();
    ASSERT_EQ(4u, mesh.vertices.size());
    const float expected[4][2] = {{-0.5f, 0.25f}, {0.5f, 0.25f}, {-0.5f, -0.25f}, {0.5f, -0.25f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], mesh.vertices[i].position[0]) << i;
        EXPECT_FLOAT_EQ(expected[i][1], mesh.vertices[i].position[1]) << i;
        EXPECT_EQ(0.0f, mesh.vertices[i].position[2]);
    }
    // Two clockwise triangles that share the diagonal between vertices 1 and 2.
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(mesh.indices.begin(), mesh.indices.end()));
    // x and z hold the pixels per unit, y and w the pivot's place on the texture: 10 + 100 * 0.5 =
    // 60 and 20 + 50 * 0.5 = 45. A local position times the scale plus the offset is a texture
    // pixel.
    const Vector4f& t = sprite.GetRenderDataForPlayMode().uvTransform;
    EXPECT_FLOAT_EQ(100, t.x);
    EXPECT_FLOAT_EQ(60, t.y);
    EXPECT_FLOAT_EQ(100, t.z);
    EXPECT_FLOAT_EQ(45, t.w);
    EXPECT_FALSE(sprite.GetRenderDataForPlayMode().IsUVCalculationPending());
    // Traced through the transform, vertex 0 is at -0.5 * 100 + 60 = 10 and 0.25 * 100 + 45 = 70
    // pixels. Vertex 3 is at 110 and 20. Each is then divided by the texture's 256.
    EXPECT_FLOAT_EQ(10.0f / 256.0f, mesh.vertices[0].uv[0]);
    EXPECT_FLOAT_EQ(70.0f / 256.0f, mesh.vertices[0].uv[1]);
    EXPECT_FLOAT_EQ(110.0f / 256.0f, mesh.vertices[3].uv[0]);
    EXPECT_FLOAT_EQ(20.0f / 256.0f, mesh.vertices[3].uv[1]);
}

TEST_F(SpriteTest, PivotMovesTheOffsetAndTheBoundsAndFlipsMirrorThem)
{
    Sprite& sprite = NewSprite(nullptr, Rectf(0, 0, 64, 64), Vector2f(0, 0));
    // The offset is in pixels from the rectangle's centre to the pivot: (0 - 0.5) * 64 = -32.
    EXPECT_FLOAT_EQ(-32, sprite.GetOffset().x);
    EXPECT_FLOAT_EQ(-32, sprite.GetOffset().y);
    // Flipping mirrors the box about the pivot, not about its own centre. With the pivot in the
    // corner, x from 0 to 0.64 becomes -0.64 to 0. Depth stays at 0.1 on either side in all three
    // cases.
    struct Case
    {
        bool flipX, flipY;
        Vector3f min, max;
    } cases[] = {
        {false, false, {0, 0, -0.1f}, {0.64f, 0.64f, 0.1f}},
        {true, false, {-0.64f, 0, -0.1f}, {0, 0.64f, 0.1f}},
        {false, true, {0, -0.64f, -0.1f}, {0.64f, 0, 0.1f}},
    };
    for (const Case& c : cases)
    {
        const AABB box = sprite.GetBounds(Vector2f(0, 0), c.flipX, c.flipY);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(c.min[axis], box.GetMin()[axis], 1e-6f) << c.flipX << c.flipY << " axis " << axis;
            EXPECT_NEAR(c.max[axis], box.GetMax()[axis], 1e-6f) << c.flipX << c.flipY << " axis " << axis;
        }
    }
    // Without a texture the UVs wait and the UV rectangles are the whole texture.
    EXPECT_TRUE(sprite.GetRenderDataForPlayMode().IsUVCalculationPending());
    const Vector4f outer = sprite.GetOuterUVs(false);
    EXPECT_EQ(0.0f, outer.x);
    EXPECT_EQ(1.0f, outer.w);
}

// The sample position (1, 2) gives U = 0.1 and V = 0.2 unrotated. A flip takes one coordinate from
// 1, a half turn does so for both (0.9, 0.8), and the quarter turn swaps them (0.2, 0.1).
TEST_F(SpriteTest, PackingRotationsMapLocalPositionsOntoTheTexture)
{
    // uvTransform (1, 0, 1, 0) on a 10x10 texture: U = x / 10, V = y / 10.
    const Rectf rect(0, 0, 10, 10);
    const Vector4f transform(1, 0, 1, 0);
    struct Case
    {
        SpritePackingRotation rotation;
        float u, v;
    } cases[] = {
        {kSpritePackingRotationNone, 0.1f, 0.2f},
        {kSpritePackingRotationFlipHorizontal, 1.0f - 0.1f - 0.0f, 0.2f},
        {kSpritePackingRotationFlipVertical, 0.1f, 1.0f - 0.2f},
        {kSpritePackingRotationRotate180, 0.9f, 0.8f},
        {kSpritePackingRotationRotate90, 0.2f, 0.1f},
        {(SpritePackingRotation)9, 0.1f, 0.2f}, // a damaged file's four bits: mapped as none
    };
    for (const Case& c : cases)
    {
        dynamic_array<SpriteVertex> vertices;
        // The UVs start at -1, which none of the cases expects, so a vertex that was skipped shows
        // up.
        vertices.push_back(SpriteVertex{{1, 2, 0}, {-1, -1}});
        // Left edge at 0: the pivot's share of the rect width is taken off the uvTransform x offset.
        SpriteRenderData::RecalculateUVs(vertices, 10, 10, Vector2f(0, 0), rect, transform, Rectf(0, 0, 10, 10),
                                         Vector2f(0, 0), c.rotation);
        EXPECT_NEAR(c.u, vertices[0].uv[0], 1e-6f) << c.rotation;
        EXPECT_NEAR(c.v, vertices[0].uv[1], 1e-6f) << c.rotation;
    }
    // The stored field has room for values no rotation has: they read as none.
    SpriteRenderData data;
    // 4 is the highest of these that names a rotation. 5 and 8 lie beyond it, and 15 fills all
    // four bits of the field.
    for (uint32_t stored : {4u, 5u, 8u, 15u})
    {
        data.settingsRaw = stored << SpriteRenderData::kSettingsRotationShift;
        EXPECT_EQ(stored == 4u ? kSpritePackingRotationRotate90 : kSpritePackingRotationNone, data.GetPackingRotation()) << stored;
    }
}

TEST_F(SpriteTest, ASmallTightSpriteGetsAQuadAndMayBeOverridden)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& tight = NewSprite(&texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, kSpriteMeshTypeTight);
    // Tight was asked for, yet at 16 by 16 pixels the mesh is the plain quad, and its texture
    // rectangle is the sprite's whole rectangle.
    EXPECT_EQ(4u, tight.GetRenderDataForPlayMode().GetSharedData()->vertices.size());
    EXPECT_NE(0u, tight.GetRenderDataForPlayMode().settingsRaw & (1u << 6));
    EXPECT_TRUE(tight.CanAccessFromScript());
    EXPECT_TRUE(tight.GetRenderDataForPlayMode().textureRect == tight.GetRect());
    Sprite& full = NewSprite(&texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100, kSpriteMeshTypeFullRect);
    // Same texture, rectangle and pivot as above, so the mesh type alone makes the difference to
    // script access.
    EXPECT_FALSE(full.CanAccessFromScript());
}

TEST_F(SpriteTest, GeometryOverridesThatTheDrawsCouldNotUseAreRefusedAndChangeNothing)
{
    Texture2D& texture = NewTexture(128, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f));
    // One vertex over the limit of 65535. All of them lie at (1, 1), inside the rectangle, so the
    // count is the one thing wrong with this input.
    const std::vector<Vector2f> many(65536, Vector2f(1, 1));
    const std::vector<uint16_t> three = {0, 1, 2};
    // Vertices are given in pixels from the rectangle's lower left corner. Each refused row breaks
    // one rule: 7 indices are no multiple of 3, index 3 is one past the last of three vertices,
    // and -0.001 shows that there is no tolerance at the border. NaN compares false with
    // everything, so the range check has to be one that NaN cannot pass. The accepted row shows
    // that the far corner (100, 50) still counts as inside.
    struct Case
    {
        std::vector<Vector2f> vertices;
        std::vector<uint16_t> indices;
        const char* error; // null: accepted
    } cases[] = {
        {many, three, "Vertex array is too large. A sprite mesh may not have more than 65535 vertices."},
        {{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2, 0, 1, 2, 0},
         "Invalid triangle index count. The number of supplied triangle indices must be a multiple of 3."},
        {{{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3},
         "Invalid triangle index array. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 3."},
        {{{-0.001f, 0}, {1, 0}, {0, 1}}, three,
         "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (100.000000, 50.000000)."},
        {{{std::numeric_limits<float>::quiet_NaN(), 0}, {1, 0}, {0, 1}}, three,
         "Invalid vertex array. Some vertices are outside of the Sprite rectangle: (100.000000, 50.000000)."},
        {{{0, 0}, {100, 50}, {0, 50}}, three, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The same sprite goes through all the cases, so the accepted one stands last: until then
        // the mesh has to remain the quad.
        const size_t before = sprite.GetRenderDataForPlayMode().GetSharedData()->vertices.size();
        const bool accepted = sprite.OverrideGeometry(c.vertices.data(), (unsigned)c.vertices.size(), c.indices.data(),
                                                      (unsigned)c.indices.size());
        EXPECT_EQ(c.error == nullptr, accepted) << (c.error ? c.error : "accepted");
        if (c.error != nullptr)
        {
            EXPECT_EQ(1u, log.Count(c.error)) << c.error;
            EXPECT_EQ(before, sprite.GetRenderDataForPlayMode().GetSharedData()->vertices.size());
        }
    }
    // The accepted mesh: (100, 50) is the rectangle's top right corner, at (0.5, 0.25) around the pivot.
    ASSERT_EQ(3u, sprite.GetRenderDataForPlayMode().GetSharedData()->vertices.size());
    EXPECT_FLOAT_EQ(0.5f, Vertex(sprite, 1).position[0]);
    EXPECT_FLOAT_EQ(0.25f, Vertex(sprite, 1).position[1]);
    // The override also works out new UVs: pixel 100 on a texture 128 wide is 0.78125.
    EXPECT_FLOAT_EQ(100.0f / 128.0f, Vertex(sprite, 1).uv[0]);
}

TEST_F(SpriteTest, CopiedRenderDataKeepsItsMeshWhenTheSpriteChangesAndReloadMarksUVsPending)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    // Copying the render data shares the mesh instead of duplicating it, which the equal pointers
    // on the next line show.
    SpriteRenderData copy = sprite.GetRenderDataForPlayMode();
    EXPECT_EQ(copy.GetSharedData(), sprite.GetRenderDataForPlayMode().GetSharedData());
    const Vector2f triangle[3] = {{0, 0}, {64, 0}, {0, 64}};
    const uint16_t indices[3] = {0, 1, 2};
    // The sprite must move to a mesh of its own before changing it. Writing into the shared one
    // would cut the copy from 4 vertices to 3 as well.
    ASSERT_TRUE(sprite.OverrideGeometry(triangle, 3, indices, 3));
    EXPECT_EQ(4u, copy.GetSharedData()->vertices.size());
    EXPECT_EQ(3u, sprite.GetRenderDataForPlayMode().GetSharedData()->vertices.size());

    // Marks the UVs as pending without working them out. AwakeFromLoad below does that and clears
    // the mark, so that the limit change can be seen to set it again.
    Sprite::ReloadAll();
    EXPECT_TRUE(sprite.GetRenderDataForPlayMode().IsUVCalculationPending());
    // A change of the master texture limit reaches the sprites too.
    sprite.AwakeFromLoad(0);
    EXPECT_FALSE(sprite.GetRenderDataForPlayMode().IsUVCalculationPending());
    // The limit is global to all textures, so it is saved here and put back at the end. The check
    // in between is an EXPECT, which does not leave the test, so the restoring line is reached
    // even if it fails.
    const int limit = Texture::GetMasterTextureLimit();
    Texture::SetMasterTextureLimit(limit + 1, false);
    EXPECT_TRUE(sprite.GetRenderDataForPlayMode().IsUVCalculationPending());
    Texture::SetMasterTextureLimit(limit, false);
}

TEST_F(SpriteTest, StoredSpritesReadBackThroughEveryReaderAndBadTrianglesAreDropped)
{
    Texture2D& texture = NewTexture(64, 64);
    // An offset rectangle, an uncentred pivot and 50 pixels a unit make the fields differ from one
    // another, so a value read into the wrong place is noticed.
    Sprite& source = NewSprite(&texture, Rectf(4, 8, 32, 16), Vector2f(0.25f, 0.75f), 50);
    source.SetName("stored");
    // Sets high bits of the settings word. The whole word is compared after reading, so a reader
    // may not mask them away.
    source.GetRenderDataForPlayMode().settingsRaw |= 0xABC00000u;
    // Both readers are run in both byte orders.
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        Sprite& read = Make<Sprite>(kClassID_Sprite);
        RoundTrip(source, read, kind);
        EXPECT_STREQ("stored", read.GetName()) << TestSupport::ReaderName(kind);
        EXPECT_TRUE(read.GetRect() == source.GetRect());
        EXPECT_EQ(50.0f, read.GetPixelsToUnits());
        EXPECT_EQ(source.GetRenderDataForPlayMode().settingsRaw, read.GetRenderDataForPlayMode().settingsRaw);
        // The texture is stored as a reference, so the sprite that was read must name the same
        // object, not a copy of it.
        EXPECT_EQ(texture.GetInstanceID(), read.GetRenderDataForPlayMode().texture.GetInstanceID());
        ASSERT_EQ(4u, read.GetRenderDataForPlayMode().GetSharedData()->vertices.size()) << TestSupport::ReaderName(kind);
        // Exact equality is right here: the float's bits are stored, so nothing is rounded on the
        // way.
        EXPECT_EQ(Vertex(source, 3).position[0], Vertex(read, 3).position[0]);
        EXPECT_EQ(6u, read.GetRenderDataForPlayMode().GetSharedData()->indices.size());
    }

    // Triangles naming missing vertices, and a partial one, never reach the draws.
    SpriteRenderData& rd = source.GetRenderDataForPlayMode();
    // Three groups: 0 1 2 is valid, 1 9 3 names vertex 9 of a mesh with four, and 2 1 lacks its
    // third index. Just the first may be left after loading.
    const uint16_t bad[8] = {0, 1, 2, 1, 9, 3, 2, 1};
    // Set directly on the render data, since OverrideGeometry refuses such indices and they could
    // not reach the stored form through it.
    rd.SetIndices(bad, 8);
    Sprite& read = Make<Sprite>(kClassID_Sprite);
    LogCapture log;
    RoundTrip(source, read, TestSupport::kStreamed);
    const dynamic_array<uint16_t>& kept = read.GetRenderDataForPlayMode().GetSharedData()->indices;
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2}), std::vector<uint16_t>(kept.begin(), kept.end()));
}

TEST_F(SpriteTest, PixelsPerUnitThatSizesCannotBeDividedByIsTakenAsTheDefault)
{
    Texture2D& texture = NewTexture(64, 64);
    // Made in code: the quad and the bounds are those of 100 pixels a unit.
    for (float ppu : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e-39f})
    {
        Sprite& made = NewSprite(&texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), ppu);
        EXPECT_EQ(Sprite::kDefaultPixelsToUnits, made.GetPixelsToUnits()) << ppu;
        // Half of 64 pixels at 100 a unit is 0.32. The quad and the bounds are checked separately
        // because both have to use the replaced value.
        EXPECT_FLOAT_EQ(0.32f, Vertex(made, 1).position[0]) << ppu;
        EXPECT_FLOAT_EQ(0.32f, made.GetBounds(Vector2f(0, 0), false, false).GetExtent().x) << ppu;
    }
    // A negative value keeps mirroring the sprite.
    EXPECT_EQ(-50.0f, NewSprite(&texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), -50.0f).GetPixelsToUnits());

    // Stored with 0: it still loads through every reader, keeps its mesh, and is measured with the default.
    Sprite& source = NewSprite(&texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 50.0f);
    source.SetName("flat");
    TypeTree tree;
    GenerateTypeTree(source, tree);
    for (TestSupport::ReaderKind kind :
         {TestSupport::kStreamed, TestSupport::kStreamedSwapped, TestSupport::kSafe, TestSupport::kSafeSwapped})
    {
        // Written anew for each reader, because the bytes depend on its byte order and are patched
        // below.
        dynamic_array<uint8_t> bytes = TestSupport::WriteObject(source, TestSupport::IsSwapped(kind));
        // The first 50.0f of the record is m_PixelsToUnits (the render data's copy comes after it).
        uint8_t fifty[4];
        const float value = 50.0f;
        // Builds the byte image of 50.0f to search for. For a swapped record it is reversed, as
        // the float was stored that way round.
        std::memcpy(fifty, &value, 4);
        if (TestSupport::IsSwapped(kind))
            std::swap(fifty[0], fifty[3]), std::swap(fifty[1], fifty[2]);
        uint8_t* at = std::search(bytes.begin(), bytes.end(), fifty, fifty + 4);
        // Without a match the pointer is the end of the buffer, and the memset below would write
        // past it.
        ASSERT_NE(bytes.end(), at) << TestSupport::ReaderName(kind);
        // Four zero bytes are 0.0f in either byte order, so no swap is needed here.
        std::memset(at, 0, 4);
        Sprite& read = Make<Sprite>(kClassID_Sprite);
        LogCapture log;
        TestSupport::ReadObject(kind, bytes, tree, read);
        read.AwakeFromLoad(0);
        EXPECT_EQ(1u, log.Count("Sprite 'flat' has 0.000000 pixels per unit; 100 is used instead.")) << TestSupport::ReaderName(kind);
        EXPECT_EQ(Sprite::kDefaultPixelsToUnits, read.GetPixelsToUnits());
        // The stored mesh was built at 50 pixels a unit, where half the width is 32 / 50 = 0.64,
        // and loading does not rebuild it. The bounds below come from the rectangle and the
        // default of 100, so they give 0.32 for the same half width.
        EXPECT_FLOAT_EQ(0.64f, Vertex(read, 1).position[0]) << "the stored vertices are already in units";
        const AABB bounds = read.GetBounds(Vector2f(0, 0), false, false);
        EXPECT_FLOAT_EQ(0.32f, bounds.GetExtent().x);
        EXPECT_FLOAT_EQ(0.16f, bounds.GetExtent().y);
    }
}

// A record cut short: the streamed reader says the stream is corrupt (the tolerant one reads what is there).
::testing::AssertionResult TheReadersError(TestSupport::ReaderKind kind, const LogCapture& log, size_t length)
{
    // Only the plain streamed reader must have logged the message, so other kinds pass at once.
    // Returning a result instead of asserting lets the caller add whether a sprite or a renderer
    // was being read.
    if (kind != TestSupport::kStreamed || log.Count("is corrupted!") != 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no reader's error at length " << length;
}

TEST_F(SpriteTest, TruncatedOrOversizedStoredSpritesAndRenderersLoadUsableAndKeepWholeTriangles)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& source = NewSprite(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f));
    const dynamic_array<uint8_t> full = TestSupport::WriteObject(source, false);
    TypeTree tree;
    GenerateTypeTree(source, tree);
    // A step of 3 saves time and still cuts at every place within a four-byte field: 0, 3, 6 and 9
    // leave remainders 0, 3, 2 and 1. The full length is left out, so each record here really is
    // short.
    for (size_t length = 0; length < full.size(); length += 3)
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(full.begin(), full.begin() + length);
            Sprite& read = Make<Sprite>(kClassID_Sprite);
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, tree, read);
            EXPECT_TRUE(TheReadersError(kind, log, length)) << "sprite";
            // AwakeFromLoad has not run, so reading alone must already leave whole triangles with
            // existing vertices.
            const SharedSpriteRenderData& mesh = *read.GetRenderDataForPlayMode().GetSharedData();
            EXPECT_EQ(0u, mesh.indices.size() % 3) << length;
            for (uint16_t index : mesh.indices)
                EXPECT_LT(index, mesh.vertices.size()) << length;
            // Destroyed within the loop so that the sprites do not pile up over the many lengths.
            DestroySingleObject(&read);
        }

    // A vertex count far beyond the bytes that follow: nothing is allocated for it, and no triangle
    // names a vertex that is not there.
    uint8_t pattern[8];
    // The vertex count 4 followed by the first vertex's x. A bare 4 might also occur elsewhere in
    // the record, so the eight bytes together are used to find the count.
    const uint32_t four = 4;
    std::memcpy(pattern, &four, 4);
    std::memcpy(pattern + 4, &Vertex(source, 0).position[0], 4);
    const uint8_t* count = std::search(full.begin(), full.end(), pattern, pattern + 8);
    // The position found is used as an offset for patching, so the test has to stop if there was
    // no match.
    ASSERT_NE(full.end(), count);
    // The largest signed value, one that is -1 if taken as signed, and a moderate one that is
    // still over the 65535 vertices a sprite mesh may have.
    for (uint32_t huge : {0x7FFFFFFFu, 0xFFFFFFFFu, 100000u})
    {
        dynamic_array<uint8_t> bytes;
        bytes.assign(full.begin(), full.end());
        // The match lies in the untouched record, so its distance from the start is applied to the
        // copy.
        std::memcpy(bytes.data() + (count - full.begin()), &huge, 4);
        Sprite& read = Make<Sprite>(kClassID_Sprite);
        LogCapture log;
        TestSupport::ReadObject(TestSupport::kStreamed, bytes, tree, read);
        read.AwakeFromLoad(0);
        const SharedSpriteRenderData& mesh = *read.GetRenderDataForPlayMode().GetSharedData();
        // The count may be cut down or dropped. What matters is that it stays within the limit and
        // that the indices below agree with the vertices really there.
        EXPECT_LE(mesh.vertices.size(), (size_t)Sprite::kMaxVertices) << huge;
        for (uint16_t index : mesh.indices)
            EXPECT_LT(index, mesh.vertices.size()) << huge;
        DestroySingleObject(&read);
    }

    // Sprite renderers cut anywhere come back usable: bounds, a node or none, and a sprite to set.
    SpriteRenderer& renderer = NewRenderer(&source);
    // Values that can be recognised again, checked further down once the whole record has been
    // read.
    renderer.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    renderer.SetFlipY(true);
    const dynamic_array<uint8_t> stored = TestSupport::WriteObject(renderer, false);
    TypeTree rendererTree;
    GenerateTypeTree(renderer, rendererTree);
    // Runs up to and including the full length. That last round is the control: the complete
    // record must give back the sprite, colour and flip.
    for (size_t length = 0; length <= stored.size(); ++length)
        for (TestSupport::ReaderKind kind : {TestSupport::kStreamed, TestSupport::kSafe})
        {
            dynamic_array<uint8_t> bytes;
            bytes.assign(stored.begin(), stored.begin() + length);
            GameObject& go = NewGameObject();
            SpriteRenderer& read = Make<SpriteRenderer>(kClassID_SpriteRenderer);
            // Each round has its own GameObject, and the renderer is attached to it before
            // anything is read or awakened.
            GameObject::AddComponentInternal(go, read);
            LogCapture log;
            TestSupport::ReadObject(kind, bytes, rendererTree, read);
            // The complete record is exempt, as the streamed reader has no reason to report an
            // error there.
            if (length < stored.size())
            {
                EXPECT_TRUE(TheReadersError(kind, log, length)) << "renderer";
            }
            read.AwakeFromLoad(0);
            const AABB bounds = read.GetSpriteBounds();
            // Holds for every cut, including those before the sprite reference, where the bounds
            // must come out finite without a sprite to measure.
            EXPECT_TRUE(std::isfinite(bounds.GetExtent().x)) << length;
            if (length == stored.size())
            {
                // The stored reference must lead back to the very sprite the source renderer used.
                EXPECT_EQ(&source, read.GetCachedSprite()) << TestSupport::ReaderName(kind);
                EXPECT_EQ(0.75f, read.GetColor().b);
                EXPECT_TRUE(read.GetFlipY());
            }
            // Whatever the cut left behind, setting a sprite must still take effect. At full
            // length it sets the one already in place, which has to work as well.
            read.SetSprite(PPtr<Sprite>(&source));
            EXPECT_EQ(&source, read.GetCachedSprite()) << length;
        }
}
} // namespace SpriteAssetTests
