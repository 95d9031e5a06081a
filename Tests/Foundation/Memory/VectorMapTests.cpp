/*
 * Checks that vector_map keeps its pairs in comparator order whatever the insertion order, and
 * that lookup, insertion, erasure and bounds agree with that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/vector_map.h"

TEST(VectorMap, IndexInsertsInKeyOrderAndFindsSameValue)
{
    vector_map<int, std::string> map;
    const int keys[] = {50, 10, 30, 60, 20};
    for (int key : keys)
        map[key] = "v" + std::to_string(key);

    std::vector<int> order;
    for (const auto& pair : map)
        order.push_back(pair.first);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 50, 60}), order);

    std::string& value = map[30];
    EXPECT_EQ("v30", value);
    // Equal addresses show that looking up a present key returns the stored element and not a
    // copy.
    EXPECT_EQ(&value, &map[30]);
    EXPECT_EQ(5u, map.size());

    // A missing key gets a default value.
    EXPECT_EQ("", map[40]);
    EXPECT_EQ(6u, map.size());
    // 40 lands between 30 and 50, giving 10, 20, 30, 40, 50, 60, so it sits at index 3.
    EXPECT_EQ(40, (map.begin() + 3)->first);
}

TEST(VectorMap, FindInsertEraseAndBounds)
{
    vector_map<int, int> map;
    EXPECT_TRUE(map.find(1) == map.end());
    EXPECT_TRUE(map.insert(5, 50).second);
    EXPECT_TRUE(map.insert(1, 10).second);
    auto again = map.insert(5, 99);
    EXPECT_FALSE(again.second);
    // Inserting a present key changes nothing: the iterator leads to the old pair, still 50 and
    // not 99.
    EXPECT_EQ(50, again.first->second);

    EXPECT_EQ(10, map.find(1)->second);
    EXPECT_TRUE(map.find(3) == map.end());
    // The keys are 1 and 5, so the first one not below 3 is 5.
    EXPECT_EQ(5, map.lower_bound(3)->first);
    EXPECT_EQ(5, map.upper_bound(1)->first);
    EXPECT_TRUE(map.upper_bound(5) == map.end());
    EXPECT_EQ(1u, map.count(5));

    EXPECT_EQ(1u, map.erase(1));
    EXPECT_EQ(0u, map.erase(1));
    EXPECT_EQ(1u, map.size());
    EXPECT_EQ(5, map.begin()->first);
}

TEST(VectorMap, CustomComparatorOrdersDescending)
{
    vector_map<std::string, int, std::greater<std::string> > map;
    map["b"] = 2;
    map["c"] = 3;
    map["a"] = 1;
    std::string order;
    for (const auto& pair : map)
        order += pair.first;
    EXPECT_EQ("cba", order);
    EXPECT_EQ(3, map.find("c")->second);
}
