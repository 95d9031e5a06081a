// Character controllers moved through a small world: grounding, walls, steps, sizes under scale,
// the slope limit as the kit takes it, and the setters' refusals.
#include <cmath>

#include "Physics/PhysicsWorld.h"
#include "Runtime/Foundation/Memory/dynamic_array.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Serialize/SafeBinaryReadTestSupport.h"
#include "Support/ObjectStreams.h"

using namespace physicstest;

namespace physicstest
{
class CharacterControllerTest : public PhysicsWorldTest
{
public:
    // The closing nullptr ends the component list. The hit test looks its messages up under the
    // name "Character", so the two must stay equal.
    GameObject& Character(const Vector3f& at)
    {
        GameObject& go = Make("Character", at, "CharacterController", nullptr);
        return go;
    }
    static CharacterController& Cc(GameObject& go) { return Get<CharacterController>(go); }
};

// A controller's stored slope limit, of a version.
struct StoredController
{
    // Passes for a serialized CharacterController because its type string and the field name
    // "m_SlopeLimit" match what the real component reads. The version is a member so that one type
    // can write both old and new data.
    int version = 1;
    float slope = 60;
    static const char* GetTypeString() { return "CharacterController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(slope, "m_SlopeLimit");
    }
};
} // namespace physicstest

TEST_F(CharacterControllerTest, MovesGroundOnFloorsStopAtWallsAndPassTheirOwnChildren)
{
    Ground();
    GameObject& wall = Make("Wall", Vector3f(3, 1, 0), "BoxCollider", nullptr);
    // The box is centred on x = 3 and 1 wide, so its near face stands at x = 2.5, which the
    // stopping distance below is measured from.
    Get<BoxCollider>(wall).SetSize(Vector3f(1, 4, 4));
    GameObject& go = Character(Vector3f(0, 3, 0));
    CharacterController& cc = Cc(go);
    ASSERT_NE(nullptr, cc.GetKitController());
    EXPECT_EQ(0, cc.GetCollisionFlags());

    // Down onto the floor: grounded, resting a skin width above it.
    EXPECT_EQ(4, cc.Move(Vector3f(0, -5, 0)));
    EXPECT_TRUE(cc.IsGrounded());
    EXPECT_NEAR(1.0f + cc.GetSkinWidth(), TransformOf(go).GetPosition().y, 0.02f);

    // Lifted off the floor, into the wall: the sides only, stopped before it.
    TransformOf(go).SetPosition(Vector3f(0, 2.5f, 0));
    EXPECT_EQ(1, cc.Move(Vector3f(4, 0, 0)));
    // Near face 2.5, less the radius 0.3, less the skin width.
    EXPECT_NEAR(2.5f - 0.3f - cc.GetSkinWidth(), TransformOf(go).GetPosition().x, 0.02f);
    EXPECT_FALSE(cc.IsGrounded());

    // A collider on a child of the controller never stops it.
    TransformOf(go).SetPosition(Vector3f(-2, 2.5f, 0));
    GameObject& child = MakeObject("Child", Vector3f(-1, 2.5f, 0), {"BoxCollider"});
    TransformOf(child).SetParent(&TransformOf(go));
    // The mask keeps the sides bit alone, so other contact flags would not fail this check.
    EXPECT_EQ(0, cc.Move(Vector3f(0, 0, 0.5f)) & 1);
    EXPECT_NEAR(0.5f, TransformOf(go).GetPosition().z, 1e-3f);
}

TEST_F(CharacterControllerTest, VelocityFollowsTheFrameTimeAndIsZeroAtNoTime)
{
    GameObject& go = Character(Vector3f(0, 3, 0));
    CharacterController& cc = Cc(go);
    struct Case
    {
        // The inverse of the frame time. Velocity is the distance moved times this: 0.1 * 50 = 5.
        // An inverse of 0 stands for no time passing and must give 0, not infinity or NaN.
        float inverse;
        float expected;
    } cases[] = {{50.0f, 5.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        TestTimes::Inverse() = c.inverse;
        cc.Move(Vector3f(0.1f, 0, 0));
        EXPECT_NEAR(c.expected, cc.GetVelocity().x, 1e-3f) << c.inverse;
        EXPECT_TRUE(std::isfinite(cc.GetVelocity().x));
    }
    // Airborne simple moves gather gravity; setting the position drops it.
    TestTimes::Inverse() = 50.0f;
    cc.SimpleMove(Vector3f(1, 0, 0));
    cc.SimpleMove(Vector3f(1, 0, 0));
    EXPECT_LT(cc.GetVerticalSpeed(), 0.0f);
    TransformOf(go).SetPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(0.0f, cc.GetVerticalSpeed());
    // The kit keeps a position of its own, so setting the transform has to carry the kit
    // controller along, or the next move would start from the old place.
    EXPECT_NEAR(5.0f, float(cc.GetKitController()->getPosition().y), 1e-4f);
}

TEST_F(CharacterControllerTest, SizesUnderScaleAndTheSlopeLimitReachTheKit)
{
    GameObject& go = Character(Vector3f(0, 3, 0));
    CharacterController& cc = Cc(go);
    cc.SetRadius(0.5f);
    cc.SetHeight(2);
    TransformOf(go).SetLocalScale(Vector3f(1, 2, 1));
    ASSERT_NE(nullptr, cc.GetKitController());
    EXPECT_FLOAT_EQ(0.5f, cc.GetKitController()->getRadius());
    // The kit's height is the straight part between the two round caps: height 2 * y scale 2 = 4,
    // less two radii of 0.5, leaves 3. The bounds cover the caps as well, hence their half height
    // of 2.
    EXPECT_FLOAT_EQ(3.0f, cc.GetKitController()->getHeight());
    const AABB bounds = cc.GetBounds();
    EXPECT_FLOAT_EQ(0.5f, bounds.GetExtent().x);
    EXPECT_FLOAT_EQ(2.0f, bounds.GetExtent().y);
    TransformOf(go).SetLocalScale(Vector3f(-2, 1, 0.5f));
    // The radius follows the larger of the x and z scales, sign dropped: 0.5 * max(2, 0.5) = 1.
    EXPECT_FLOAT_EQ(1.0f, cc.GetGlobalExtents().x);
    TransformOf(go).SetLocalScale(Vector3f(1, 1, 1));
    cc.SetHeight(1);
    // Height 1 less two radii of 0.5 leaves no straight part, so a tiny positive length takes the
    // place of 0.
    EXPECT_FLOAT_EQ(0.00001f, cc.GetGlobalExtents().y);

    struct Case
    {
        float degrees;
        // Compared exactly, so these are the float results and not rounded textbook values. A
        // limit of 120 counts as 90 and gives 0 instead of the negative cosine -0.5.
        float cosine;
    } cases[] = {{60, 0.49999997f}, {120, 0.0f}, {45, 0.70710677f}};
    cc.SetHeight(2);
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cosine, SlopeLimitToCosine(c.degrees)) << c.degrees;
        // Beyond 90 degrees only the conversion is checked, not the setter.
        if (c.degrees > 90)
            continue;
        cc.SetSlopeLimit(c.degrees);
        ASSERT_NE(nullptr, cc.GetKitController());
        EXPECT_EQ(c.cosine, cc.GetKitController()->getSlopeLimit()) << c.degrees;
    }
}

TEST_F(CharacterControllerTest, SettersRefuseWhatTheControllerCannotBe)
{
    LogCapture log;
    GameObject& go = Character(Vector3f(0, 3, 0));
    CharacterController& cc = Cc(go);
    cc.SetStepOffset(5);
    // The refused value is replaced by the nearest allowed one: 5 becomes the height 2, and -1
    // below becomes 0. The kit controller must agree with the stored value.
    EXPECT_EQ(2.0f, cc.GetStepOffset());
    EXPECT_EQ(2.0f, cc.GetKitController()->getStepOffset());
    EXPECT_EQ(1u, log.Count("Step offset can't be greater than the height of the character controller"));
    cc.SetStepOffset(-1);
    EXPECT_EQ(0.0f, cc.GetStepOffset());
    EXPECT_EQ(1u, log.Count("Step offset can't be negative"));
    cc.SetIsTrigger(true);
    EXPECT_FALSE(cc.GetIsTrigger());
    EXPECT_EQ(1u, log.Count("A Character Controller cannot be a trigger."));

    // No skin: no kit controller on the next build, with the reason; moves then do nothing.
    cc.SetStepOffset(0.3f);
    cc.SetSkinWidth(0);
    // Setting the centre brings on that next build.
    cc.SetCenter(Vector3f(0, 0, 0));
    EXPECT_EQ(nullptr, cc.GetKitController());
    EXPECT_EQ(1u, log.Count("Skin Width must be positive."));
    const Vector3f before = TransformOf(go).GetPosition();
    EXPECT_EQ(0, cc.Move(Vector3f(1, 0, 0)));
    EXPECT_EQ(before, TransformOf(go).GetPosition());
    // NaN motion: the kit refuses it and nothing moves.
    cc.SetSkinWidth(0.08f);
    // The NaN case needs a live kit controller, since without one Move returns 0 whatever the
    // motion is.
    cc.Create(nullptr);
    ASSERT_NE(nullptr, cc.GetKitController());
    EXPECT_EQ(0, cc.Move(Vector3f(NAN, 0, 0)));
    EXPECT_EQ(before, TransformOf(go).GetPosition());
}

TEST_F(CharacterControllerTest, HitsReachTheGameObjectAfterTheMoveAndAHandlerThatRemovesTheControllerEndsThem)
{
    Ground();
    GameObject& wall = Make("Wall", Vector3f(1.2f, 1, 0), "BoxCollider", nullptr);
    Get<BoxCollider>(wall).SetSize(Vector3f(1, 4, 4));
    GameObject& go = Character(Vector3f(0, 1.2f, 0));
    CharacterController& cc = Cc(go);
    // Without a listener nothing is recorded.
    EXPECT_EQ(4, cc.Move(Vector3f(0, -1, 0)));
    EXPECT_EQ(0u, MessageProbe::Count("Character", "OnControllerColliderHit"));

    // The probe is the listener: the same downward move that left no message before now sends one.
    AddComponent(go, "MessageProbe", nullptr);
    EXPECT_EQ(4, cc.Move(Vector3f(0, -1, 0)));
    EXPECT_EQ(1u, MessageProbe::Count("Character", "OnControllerColliderHit"));

    // Into the wall and onto the floor: two hits; the first handler disables the controller.
    MessageProbe::Log().clear();
    // Disabling the controller from inside the handler destroys the kit controller while a second
    // hit is still waiting to be sent. The sending loop must notice this and stop, so the count
    // below is 1 and not 2.
    MessageProbe::s_OnControllerHit = [](MessageProbe& probe) {
        static_cast<CharacterController*>(probe.GetGameObjectPtr()->QueryComponentImplementation(CharacterController::GetClassIDStatic()))->SetEnabled(false);
    };
    const Vector3f before = TransformOf(go).GetPosition();
    cc.Move(Vector3f(2, -0.5f, 0));
    EXPECT_EQ(1u, MessageProbe::Count("Character", "OnControllerColliderHit"));
    EXPECT_EQ(nullptr, cc.GetKitController());
    // The wall's near face is at x = 0.7, so there was room to move before touching it. The
    // transform still keeps its old position, because a controller lost during its hits does not
    // write the result back.
    EXPECT_EQ(before, TransformOf(go).GetPosition());
}

TEST_F(CharacterControllerTest, OlderDataWalksNoSteeperThan45Degrees)
{
    GameObject& go = Character(Vector3f(0, 3, 0));
    struct Case
    {
        int version;
        // Version 1 data is capped at 45 on loading: 60 becomes 45, while 30 is below the cap and
        // stays. Version 2 data keeps its 60.
        float stored, loaded;
    } cases[] = {{1, 60, 45}, {1, 30, 30}, {2, 60, 60}};
    for (const Case& c : cases)
    {
        StoredController stored;
        stored.version = c.version;
        stored.slope = c.stored;
        dynamic_array<uint8_t> bytes = SafeReadTest::Write(stored, false);
        TypeTree tree;
        // The tree describes the layout and version of the written bytes, and the safe reader uses
        // it to match the fields by name.
        SafeReadTest::StoredTree(stored, tree);
        // Each case loads into the same controller. The expected limits run 45, 30, 60, so a later
        // load that changed nothing would be caught.
        TestSupport::ReadObject(TestSupport::kSafe, bytes, tree, Cc(go));
        EXPECT_EQ(c.loaded, Cc(go).GetSlopeLimit()) << c.version << " " << c.stored;
    }
}
