// The 2D physics classes read from data of older versions through the tolerant reader, and what their
// consistency checks make of damaged values.
#include <gtest/gtest.h>

#include <string.h>
#include <cmath>
#include <vector>

#include "Physics2D/Physics2DWorldFixture.h"
#include "Runtime/Serialize/VectorSerializeTraits.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/SafeReadObject.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

namespace
{
// What version 1 of the settings stored under the old query names, and a layer matrix of any length.
struct OldSettings
{
    bool hitTriggers = false;
    bool startInColliders = false;
    // Holds a count of rows chosen by each test case, so the reader meets matrices shorter and
    // longer than the 32 rows the settings keep.
    std::vector<uint32_t> matrix;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(startInColliders, "m_RaycastsStartInColliders");
        // The two bools take one byte each; the padding brings the stream back to a four-byte
        // boundary before the matrix's row count.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

// A body that stores one flag, m_FixedAngle, where the current class keeps a set of constraint
// bits.
struct OldRigidbody
{
    bool fixedAngle = true;
    float mass = 3.0f;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
    }
};

struct OldBox
{
    Vector2f center = Vector2f(1.0f, 2.0f);
    Vector2f size = Vector2f(3.0f, 4.0f);
    static const char* GetTypeString() { return "BoxCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(size, "m_Size");
    }
};

// Runs the same Transfer twice, once to describe the layout as a type tree and once to write the
// bytes, so the two agree. The object is then filled from that pair. CheckConsistency is not
// called here; a test that needs it calls it after the read.
template<class Stored>
void ReadInto(Object& object, Stored& stored)
{
    TypeTree tree;
    SafeReadTest::StoredTree(stored, tree);
    dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
    TestSupport::ReadObjectSafely(object, tree, bytes);
}

// Reset runs before any read, so a field that the stored data lacks keeps its default. The caller
// owns the object and must end it with DestroySingleObject. The cast is unchecked and relies on
// the class ID belonging to T.
template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
} // namespace

TEST_F(Physics2DWorldFixture, SettingsOfVersionOneReadTheOldQueryNamesAndAnyMatrixBecomesThirtyTwoRows)
{
    // The row counts cover a short matrix, an overlong one, an empty one and an exact fit.
    const struct
    {
        size_t rows;
        bool hitTriggers;
    } cases[] = {{5, false}, {100, true}, {0, false}, {32, true}};
    for (const auto& c : cases)
    {
        OldSettings stored;
        stored.hitTriggers = c.hitTriggers;
        // 0x0F differs from the all-ones filler, so the checks below can tell a stored row from an
        // added one.
        stored.matrix.assign(c.rows, 0x0Fu);
        Physics2DSettings* settings = Produce<Physics2DSettings>();
        ReadInto(*settings, stored);
        settings->CheckConsistency();
        EXPECT_EQ(c.hitTriggers, settings->GetQueriesHitTriggers()) << c.rows;
        EXPECT_FALSE(settings->GetQueriesStartInColliders()) << c.rows;
        const std::vector<uint32_t>& matrix = settings->GetLayerCollisionMatrix();
        // Must stop the test on failure, because the loop below indexes 32 rows.
        ASSERT_EQ(32u, matrix.size()) << c.rows;
        // With 5 stored rows, rows 0 to 4 keep 0x0F and rows 5 to 31 become all ones. With 100,
        // the first 32 are kept and the rest dropped.
        for (size_t row = 0; row < 32; ++row)
            EXPECT_EQ(row < c.rows ? 0x0Fu : 0xFFFFFFFFu, matrix[row]) << c.rows << " row " << row;
        // Bit 31 is clear in 0x0F, so layer 31 ignores itself only when row 31 came from the data,
        // as with 32 or 100 rows. A filled row has the bit set and the pair collides.
        EXPECT_EQ(c.rows > 31, settings->GetIgnoreLayerCollision(31, 31)) << c.rows;
        DestroySingleObject(settings);
    }
}

TEST_F(Physics2DWorldFixture, RigidbodyOfVersionOneFreezesRotationFromItsFixedAngle)
{
    for (bool fixedAngle : {true, false})
    {
        OldRigidbody stored;
        stored.fixedAngle = fixedAngle;
        Rigidbody2D* body = Produce<Rigidbody2D>();
        ReadInto(*body, stored);
        // Compares the whole constraint value, so a false flag must leave no bit set and a true
        // one must set nothing besides the rotation.
        EXPECT_EQ(fixedAngle ? Rigidbody2D::kFreezeRotation : 0, body->GetConstraints());
        EXPECT_FLOAT_EQ(3.0f, body->GetMass());
        DestroySingleObject(body);
    }
}

TEST_F(Physics2DWorldFixture, BoxOfVersionOneTakesItsCentreAsTheOffset)
{
    // One NaN component discards the whole vector: a centre of (NaN, 2) gives the offset (0, 0),
    // not (0, 2).
    const struct
    {
        Vector2f center, offset;
    } cases[] = {{Vector2f(1.0f, 2.0f), Vector2f(1.0f, 2.0f)}, {Vector2f(NAN, 2.0f), Vector2f(0.0f, 0.0f)}};
    for (const auto& c : cases)
    {
        OldBox stored;
        stored.center = c.center;
        BoxCollider2D* box = Produce<BoxCollider2D>();
        ReadInto(*box, stored);
        EXPECT_FLOAT_EQ(c.offset.x, box->GetOffset().x);
        EXPECT_FLOAT_EQ(c.offset.y, box->GetOffset().y);
        // The size is read independently, so a damaged centre leaves it as stored.
        EXPECT_FLOAT_EQ(3.0f, box->GetSize().x);
        DestroySingleObject(box);
    }
}

TEST_F(Physics2DWorldFixture, ConsistencyChecksClampDamagedValues)
{
    Rigidbody2D* body = Produce<Rigidbody2D>();
    body->SetInterpolation(2);
    body->SetMass(NAN);
    body->CheckConsistency();
    // NaN compares false with every number, so a plain "less than the minimum" test would let it
    // through; the mass must still end at the lower limit.
    EXPECT_FLOAT_EQ(0.0001f, body->GetMass());
    DestroySingleObject(body);

    BoxCollider2D* box = Produce<BoxCollider2D>();
    OldBox stored;
    stored.size = Vector2f(NAN, 5.0f);
    ReadInto(*box, stored);
    box->CheckConsistency();
    // The valid height of 5 is given up along with the NaN width, and both sides return to 1.
    EXPECT_FLOAT_EQ(1.0f, box->GetSize().x);
    EXPECT_FLOAT_EQ(1.0f, box->GetSize().y);
    DestroySingleObject(box);
}

namespace
{
struct StoredPaths
{
    // Written as a path count, then for each path its point count and points. The patched offsets
    // in the last test depend on this order.
    std::vector<std::vector<Vector2f>> paths;
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(paths, "m_Paths");
    }
};

// A polygon collider that stored its paths under their old name.
struct OldPolygonCollider
{
    StoredPaths poly;
    static const char* GetTypeString() { return "PolygonCollider2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(poly, "m_Poly");
    }
};
} // namespace

TEST_F(Physics2DWorldFixture, PolygonColliderReadsPathsStoredUnderTheOldName)
{
    OldPolygonCollider stored;
    // The second path has a NaN coordinate and only two points. It is still kept as a path, with
    // the NaN turned into 0.
    stored.poly.paths = {{Vector2f(0, 0), Vector2f(3, 0), Vector2f(0, 3)}, {Vector2f(NAN, 1), Vector2f(1, 1)}};
    PolygonCollider2D* polygon = Produce<PolygonCollider2D>();
    ReadInto(*polygon, stored);
    polygon->CheckConsistency();
    ASSERT_EQ(2, polygon->GetPoly().GetPathCount());
    ASSERT_EQ(3u, polygon->GetPoly().GetPath(0).size());
    EXPECT_FLOAT_EQ(3.0f, polygon->GetPoly().GetPath(0)[1].x);
    EXPECT_FLOAT_EQ(0.0f, polygon->GetPoly().GetPath(1)[0].x);
    DestroySingleObject(polygon);
}

namespace
{
// A rigid body of the current version whose enumerations hold values no version wrote.
struct DamagedRigidbody
{
    // Three single bytes, which is why Transfer aligns before the four-byte constraints.
    uint8_t interpolate = 9, sleepingMode = 9, collisionDetection = 9;
    int32_t constraints = 0xFF;
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Transfer(sleepingMode, "m_SleepingMode");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
        transfer.Align();
        transfer.Transfer(constraints, "m_Constraints");
    }
};
} // namespace

TEST_F(Physics2DWorldFixture, RigidbodyEnumerationsOutOfRangeBecomeTheirDefaults)
{
    // 2 is valid for interpolation and sleep mode but out of range for collision detection, which
    // falls back to 0. 1 is valid for all three and must survive unchanged. 9 and 255 give the
    // defaults 0, 1 and 0.
    const struct
    {
        uint8_t stored;
        int interpolation, sleepMode, collisionDetection;
    } cases[] = {{9, 0, 1, 0}, {2, 2, 2, 0}, {1, 1, 1, 1}, {255, 0, 1, 0}};
    for (const auto& c : cases)
    {
        DamagedRigidbody stored;
        stored.interpolate = stored.sleepingMode = stored.collisionDetection = c.stored;
        Rigidbody2D* body = Produce<Rigidbody2D>();
        ReadInto(*body, stored);
        body->CheckConsistency();
        EXPECT_EQ(c.interpolation, body->GetInterpolation()) << (int)c.stored;
        EXPECT_EQ(c.sleepMode, body->GetSleepMode()) << (int)c.stored;
        EXPECT_EQ(c.collisionDetection, body->GetCollisionDetectionMode()) << (int)c.stored;
        // Only the low three bits of the stored 0xFF remain: 0xFF & 7 is 7.
        EXPECT_EQ(7, body->GetConstraints()) << (int)c.stored;
        DestroySingleObject(body);
    }
}

// A path count far beyond the bytes that follow is the reader's error: the collider keeps at most
// what the bytes hold and nothing reserves memory for the claimed count.
TEST_F(Physics2DWorldFixture, PolygonPathCountsBeyondTheDataAreRefused)
{
    // 0xFFFFFFF0 is negative when taken as a signed 32-bit count. At eight bytes a point,
    // 0x10000000 points come to 0x80000000 bytes, just past the signed 32-bit range.
    const struct
    {
        size_t offset; // of the count patched: the path count, or the first path's point count
        uint32_t count;
    } cases[] = {{0, 0x7FFFFFFFu}, {0, 0xFFFFFFF0u}, {4, 0x7FFFFFFFu}, {4, 0x10000000u}};
    for (const auto& c : cases)
    {
        OldPolygonCollider stored;
        stored.poly.paths = {{Vector2f(0, 0), Vector2f(3, 0), Vector2f(0, 3)}};
        // The steps of ReadInto are repeated here because the bytes have to be changed between
        // writing and reading.
        TypeTree tree;
        SafeReadTest::StoredTree(stored, tree);
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        ASSERT_GE(bytes.size(), c.offset + 4);
        // Only the count changes; the tree and the 24 bytes of the three points stay as written.
        memcpy(bytes.data() + c.offset, &c.count, 4);
        PolygonCollider2D* polygon = Produce<PolygonCollider2D>();
        TestSupport::ReadObjectSafely(*polygon, tree, bytes);
        polygon->CheckConsistency();
        EXPECT_GE(1, polygon->GetPoly().GetPathCount()) << c.offset << " " << c.count;
        // A refused path count may leave no path at all, so path 0 is looked at only when it
        // exists.
        if (polygon->GetPoly().GetPathCount() == 1)
        {
            EXPECT_GE(3u, polygon->GetPoly().GetPath(0).size()) << c.offset << " " << c.count;
        }
        DestroySingleObject(polygon);
    }
}
