// The sorting-layer rows run from C# (Tests/ScriptBindings/Managed/SortingLayerChecks.cs) against a
// tag manager with layers on both sides of the default one, and without a tag manager.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/Managers/ManagerContext.h"
#include "Runtime/ObjectModel/Managers/TagManager.h"
#include "ScriptBindings/GraphicsBindingTestSupport.h"

using namespace GraphicsBindingTestSupport;

namespace SortingLayerRowTests
{
// The tests swap the tag manager in the shared manager context, so the fixture remembers the one
// it found and puts it back.
class SortingLayerRowTest : public GraphicsBindingTest
{
protected:
    void TearDown() override
    {
        // The original goes back before the base class tears down, so that base clean-up does not
        // run with a test's manager or with none.
        SetManagerPtrInContext(ManagerContext::kTagManager, m_Previous);
        GraphicsBindingTest::TearDown();
    }
    // Initialised when the fixture is constructed, which is before the test body can replace the
    // manager.
    Object* m_Previous = GetManagerPtrFromContext(ManagerContext::kTagManager);
};
} // namespace SortingLayerRowTests

using namespace SortingLayerRowTests;

TEST_F(SortingLayerRowTest, LayersComeInTheTagManagersOrderWithValuesFromTheDefaultLayer)
{
    TagManager* tags =
        static_cast<TagManager*>(Object::Produce(TagManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(nullptr, tags);
    tags->Reset();
    // A layer's value is its position minus that of Default, not its id. Default is at index 1, so
    // Back is 0 - 1 = -1 and Top is 3 - 1 = 2, although Top's id 5 is lower than Front's 42.
    tags->SetSortingLayers({SortingLayerEntry("Back", 7), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 42),
                            SortingLayerEntry("Top", 5)});
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    EXPECT_EQ("Back: 7 value -1 valid True by name 7/-1\n"
              "Default: 0 value 0 valid True by name 0/0\n"
              "Front: 42 value 1 valid True by name 42/1\n"
              "Top: 5 value 2 valid True by name 5/2\n"
              "unknown: False 0 0 0",
              Check("SortingLayerChecks", "Rows"));
}

TEST_F(SortingLayerRowTest, WithoutATagManagerThereAreNoLayers)
{
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
    EXPECT_EQ("unknown: False 0 0 0", Check("SortingLayerChecks", "Rows"));
}
