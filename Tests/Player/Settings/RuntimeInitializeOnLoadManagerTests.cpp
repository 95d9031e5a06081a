#include <gtest/gtest.h>

#include "Player/Settings/SettingsTestSupport.h"

using namespace SettingsTest;

namespace
{
class RuntimeInitializeOnLoadManagerTest : public SettingsManagerTest
{
};

// Assembly "Game", namespace "", class "Boot" (one method, engine class false), method "Init"
// (order 3), one game method before the scene wakes and one after.
const char kGolden[] = "01000000 04000000 47616d65"
                       "01000000 00000000"
                       "01000000 00000000 00000000 04000000 426f6f74 01000000 00000000 00000000"
                       "02000000 00000000 04000000 496e6974 03000000 00000000 04000000 4c617465 07000000"
                       "00000000 00000000 01000000 00000000 01000000 01000000";

TEST_F(RuntimeInitializeOnLoadManagerTest, TheRecordsMatchGoldenBytesInBothByteOrdersAndSurviveTruncation)
{
    RuntimeInitializeOnLoadManager* manager = Create<RuntimeInitializeOnLoadManager>();
    ReadBytes<false>(*manager, FromHex(kGolden));
    ASSERT_EQ(1u, manager->GetClassInfos().size());
    EXPECT_EQ(std::string("Boot"), manager->GetClassInfos()[0].m_ClassName.c_str());
    EXPECT_EQ(1, manager->GetClassInfos()[0].m_NumOfMethods);
    ASSERT_EQ(2u, manager->GetClassMethodInfos().size());
    EXPECT_EQ(std::string("Late"), manager->GetClassMethodInfos()[1].m_MethodName.c_str());
    EXPECT_EQ(7, manager->GetClassMethodInfos()[1].m_OrderNumber);
    EXPECT_EQ((std::vector<int32_t>{0}), manager->GetBeforeMethodOrder());
    EXPECT_EQ((std::vector<int32_t>{1}), manager->GetAfterMethodOrder());
    EXPECT_TRUE(manager->GetBeforeEngineMethodOrder().empty());
    EXPECT_EQ(Compact(kGolden), ToHex(WriteBytes<false>(*manager)));

    const dynamic_array<uint8_t> big = WriteBytes<true>(*manager);
    EXPECT_EQ("0000000100000004", ToHex(big).substr(0, 16));
    RuntimeInitializeOnLoadManager* copy = Create<RuntimeInitializeOnLoadManager>();
    ReadBytes<true>(*copy, big);
    EXPECT_EQ(Compact(kGolden), ToHex(WriteBytes<false>(*copy)));

    const dynamic_array<uint8_t> golden = FromHex(kGolden);
    for (size_t length = 0; length < golden.size(); length += 7)
    {
        dynamic_array<uint8_t> cut(kMemTempAlloc);
        cut.assign(golden.begin(), golden.begin() + length);
        RuntimeInitializeOnLoadManager* partial = Create<RuntimeInitializeOnLoadManager>();
        ReadBytes<false>(*partial, cut);
        EXPECT_LE(partial->GetClassMethodInfos().size(), 2u) << length;
    }

    TypeTree tree;
    GenerateTypeTree(*manager, tree);
    EXPECT_EQ(1, tree.Root().GetNode()->m_Version);
    EXPECT_STREQ("RuntimeInitializeOnLoadManager", tree.Root().Type().c_str());
}
} // namespace
