#include "ObjectModel/GameObjectUtility/GameObjectUtilityTestSupport.h"
#include "Runtime/ObjectModel/Objects/ClassIDs.h"

namespace GameObjectUtilityTests
{
namespace
{
std::vector<int> AsVector(const vector_set_int& set) { return std::vector<int>(set.begin(), set.end()); }

TEST_F(UtilityFixture, RequirementTablesPropagateToDerivedClassesAndMultipleInclusionIsExact)
{
    // TextMesh needs a transform and a mesh renderer; MeshRenderer inherits Renderer's transform.
    EXPECT_EQ((std::vector<int>{4, 23}), AsVector(FindRequiredComponentsForComponent(102)));
    EXPECT_EQ((std::vector<int>{4}), AsVector(FindRequiredComponentsForComponent(23)));
    // HingeJoint2D derives from Joint2D through AnchoredJoint2D.
    EXPECT_EQ((std::vector<int>{4, 50}), AsVector(FindRequiredComponentsForComponent(233)));
    // A class without rules gets an empty set.
    EXPECT_TRUE(FindRequiredComponentsForComponent(49).empty());
    EXPECT_EQ((std::vector<int>{54, 56, 248}), AsVector(FindConflictingComponents(249)));
    EXPECT_EQ((std::vector<int>{102, 212}), AsVector(FindConflictingComponents(33)));
    // The GameObject's conflict query walks the same set as a -1 terminated list.
    EXPECT_EQ(-1, FindConflictingComponents(33).terminated()[2]);

    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(65));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(kClassID_DavaVurudirov));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(56)); // Collider itself is not listed
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(54));

    std::set<int> closure;
    FindAllRequiredComponentsRecursive(124, closure); // FlareLayer -> Camera -> Transform
    EXPECT_EQ((std::set<int>{4, 20, 124}), closure);

    EXPECT_EQ(-1, GetAllowComponentReplacementClass(65));
    AddAllowComponentReplacementIMPL(56);
    EXPECT_EQ(56, GetAllowComponentReplacementClass(65));
    EXPECT_EQ(-1, GetAllowComponentReplacementClass(54));
}

TEST_F(UtilityFixture, AddComponentPlansRequirementsAndRefusesWithTheRuleText)
{
    struct Case
    {
        std::vector<int> existing; // added (with their requirements) before the request
        int classID;
        std::vector<int> expectedClasses;
        const char* expectedError;
    };
    const Case cases[] = {
        {{4}, 102, {4, 23, 102}, ""},
        {{}, 102, {4, 23, 102}, ""},
        {{33}, 102, {4, 33},
         "Can't add component 'TextMesh' to Go because it conflicts with the existing 'MeshFilter' derived component!"},
        {{4}, 233, {4, 50, 233}, ""},
        {{54}, 233, {4, 54},
         "Can't add component 'HingeJoint2D' to Go because it conflicts with the existing 'Rigidbody' derived component!"},
        {{4}, 169, {4},
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object 'Go' first."},
        {{65}, 65, {4, 65, 65}, ""},
        {{54}, 54, {4, 54},
         "Can't add component 'Rigidbody' to Go because such a component is already added to the game object!"},
        {{249}, 250, {249},
         "Can't add component 'PointEffector2D' to Go because it conflicts with the existing 'AreaEffector2D' derived component!"},
        {{4}, 56, {4},
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
        {{4}, 49, {4}, "Can't add component because 'TextAsset' is not derived from Component."},
        {{4}, 4, {4}, "Can't add component 'Transform' to Go because such a component is already added to the game object!"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("Go", c.existing);
        std::string error;
        Ostra::Component* added = AddComponent(go, c.classID, nullptr, &error);
        EXPECT_EQ(c.expectedError, error) << "adding " << c.classID;
        EXPECT_EQ(*c.expectedError == 0, added != nullptr) << "adding " << c.classID;
        if (added != nullptr)
        {
            EXPECT_EQ(c.classID, added->GetClassID());
        }
        EXPECT_EQ(c.expectedClasses, ClassesOf(go)) << "adding " << c.classID;
        EXPECT_EQ(nullptr, AddComponent(go, c.expectedError[0] ? c.classID : 49, nullptr, nullptr));
        DestroyObjectHighLevel(&go);
    }
}

TEST_F(UtilityFixture, PlanThatFailsPartWayAddsNothing)
{
    // MeshFilter made to need a sprite renderer, which conflicts with the planned mesh filter.
    InitComponentRequirements();
    AddRequiredComponentIMPL(33, 212);
    GameObject& go = CreateGameObject("Go", (const char*)nullptr);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(go, 33, nullptr, &error));
    EXPECT_EQ("Can't add component 'SpriteRenderer' to Go because it conflicts with the 'MeshFilter' derived component!",
              error);
    EXPECT_EQ(0u, go.GetComponentCount());
    EXPECT_FALSE(WillAddComponentChangeTransform(go, 33, nullptr));
    EXPECT_TRUE(WillAddComponentChangeTransform(go, 65, nullptr));
}

TEST_F(UtilityFixture, GeneratedPrefabAndDestroyingGameObjectsRefuseAdditions)
{
    GameObject& go = Make("Go");
    go.SetIsPersistent(true);
    go.SetHideFlags(8);
    std::string error;
    EXPECT_EQ(nullptr, AddComponent(go, 65, nullptr, &error));
    EXPECT_EQ("Can't add component 'BoxCollider' to Go because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
              error);
    go.SetIsPersistent(false);
    go.WillDestroyGameObject();
    EXPECT_EQ(nullptr, AddComponent(go, 65, nullptr, &error));
    EXPECT_EQ("Can't add component to object that is being destroyed.", error);
}

TEST_F(UtilityFixture, AddByNameStripsNamespaceAndNamesMissingOrNonComponentClasses)
{
    GameObject& go = Make("Go");
    std::string error;
    Ostra::Component* filter = AddComponent(go, "OstraEngine.MeshFilter", &error);
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(33, filter->GetClassID());
    EXPECT_EQ(nullptr, AddComponent(go, "NoSuchThing", &error));
    EXPECT_EQ("Can't add component because class 'NoSuchThing' doesn't exist!", error);
    EXPECT_EQ(nullptr, AddComponent(go, "TextAsset", &error));
    EXPECT_EQ("Can't add component because 'TextAsset' is not derived from Component.", error);

    // The list form logs each failure and goes on.
    AddComponents(go, "NoSuchThing", "BoxCollider", (const char*)nullptr);
    EXPECT_TRUE(LoggedContains("Can't add component because class 'NoSuchThing' doesn't exist!"));
    EXPECT_EQ((std::vector<int>{4, 33, 65}), ClassesOf(go));
}

TEST_F(UtilityFixture, UncheckedAdditionRefusesSecondTransformAndUnproducibleClasses)
{
    GameObject& go = Make("Go");
    std::string error;
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 4, (MonoScript*)nullptr, &error));
    EXPECT_EQ("Can't add a Transform component because one is already added.", error);
    // Abstract record without factory, and a class that is no component at all.
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 25, (MonoScript*)nullptr, &error));
    EXPECT_EQ("Can't add component because the component 'Renderer' can't be produced.", error);
    EXPECT_EQ(nullptr, AddComponentUnchecked(go, 49, (MonoScript*)nullptr, &error));
    EXPECT_EQ("Can't add component because the component 'TextAsset' can't be produced.", error);
    EXPECT_EQ(1u, go.GetComponentCount());

    // A rect transform replaces the plain one.
    Ostra::Component* rect = AddComponentUnchecked(go, 224, (MonoScript*)nullptr, &error);
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ((std::vector<int>{224}), ClassesOf(go));
}

TEST_F(UtilityFixture, RemovalCheckNamesDependantsUnlessAnotherOfTheKindStays)
{
    GameObject& go = Make("Go", {124});
    Ostra::Component* camera = go.QueryComponentExactTypeImplementation(20);
    ASSERT_NE(nullptr, camera);
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*camera, &error));
    EXPECT_EQ("Can't remove Camera because FlareLayer depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(TransformOf(go), &error));
    EXPECT_EQ("Can't destroy Transform component of 'Go'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
              error);
    Ostra::Component* flare = go.QueryComponentExactTypeImplementation(124);
    EXPECT_TRUE(CanRemoveComponent(*flare, &error));
    EXPECT_EQ("", error);

    ASSERT_NE(nullptr, AddComponentUnchecked(go, 20, (MonoScript*)nullptr, &error));
    EXPECT_TRUE(CanRemoveComponent(*camera, &error));

    GameObject& other = Make("Other");
    Ostra::Component* loose = static_cast<Ostra::Component*>(Object::Produce(65, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_FALSE(CanRemoveComponent(*loose, &error)); // no game object
    loose->SetGameObjectInternal(&other);
    EXPECT_FALSE(CanRemoveComponent(*loose, &error)); // not in its list
    loose->SetGameObjectInternal(nullptr);
    DestroySingleObject(loose);
}
} // namespace
} // namespace GameObjectUtilityTests
