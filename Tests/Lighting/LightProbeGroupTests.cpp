/*
 * Checks when a light probe group joins and leaves the list from GetLightProbeGroups, in what
 * order that list runs, and which top-level fields the type tree of a group holds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ProbeTestSupport.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace ProbeTestSupport;

namespace LightProbeGroupTestsSupport
{
// Copies the list front to back, so one vector comparison checks both membership and order.
std::vector<LightProbeGroup*> ListedGroups()
{
    std::vector<LightProbeGroup*> groups;
    for (LightProbeGroup::Node& node : GetLightProbeGroups())
        groups.push_back(node.GetData());
    return groups;
}

class LightProbeGroupTest : public ProbeObjectsTest
{
};
} // namespace LightProbeGroupTestsSupport

using namespace LightProbeGroupTestsSupport;

TEST_F(LightProbeGroupTest, EnabledActiveGroupsAreListedMostRecentFirst)
{
    GameObject& first = NewGameObject();
    GameObject& second = NewGameObject();
    GameObject& inactive = NewGameObject(false);
    LightProbeGroup& a = AddComponent<LightProbeGroup>(first);
    LightProbeGroup& b = AddComponent<LightProbeGroup>(second);
    LightProbeGroup& c = AddComponent<LightProbeGroup>(inactive);
    // Waking a and then b leaves b in front; c stays out because its game object is inactive.
    a.AwakeFromLoad(0);
    b.AwakeFromLoad(0);
    c.AwakeFromLoad(0);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&b, &a}), ListedGroups());
    EXPECT_FALSE(c.IsListed());

    a.SetEnabled(false);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&b}), ListedGroups());
    // Enabling again puts a at the front, not back in its old place behind b: {b} becomes {a, b}.
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&a, &b}), ListedGroups());
    // Activating the game object is enough to list c, whose own enabled flag the test never
    // touches.
    inactive.Activate();
    EXPECT_EQ((std::vector<LightProbeGroup*>{&c, &a, &b}), ListedGroups());

    // A destroyed group leaves the list.
    DestroySingleObject(&b);
    EXPECT_EQ((std::vector<LightProbeGroup*>{&c, &a}), ListedGroups());
    // b left from between two neighbours; a now leaves from the end and c as the last entry.
    DestroySingleObject(&a);
    DestroySingleObject(&c);
    EXPECT_TRUE(GetLightProbeGroups().empty());
}

TEST_F(LightProbeGroupTest, StoresOnlyTheBehaviourFields)
{
    LightProbeGroup& group = New<LightProbeGroup>();
    TypeTree tree;
    GenerateTypeTree(group, tree);
    std::vector<std::string> fields;
    // Visits only the root's direct children, so fields nested inside m_GameObject do not appear.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(it.Name().c_str());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled"}), fields);
}
