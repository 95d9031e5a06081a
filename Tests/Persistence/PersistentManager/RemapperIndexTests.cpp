// The remapper's look-up indexes against a plain ordered model: dense and sparse identifiers,
// removal of single IDs and of whole files, and IDs that were never handed out.
#include <gtest/gtest.h>

#include <limits.h>

#include <map>
#include <random>
#include <vector>

#include "Runtime/Persistence/PersistentManager/Remapper.h"

namespace
{
// The two maps mirror each other, so a change must reach both. Files and local IDs come out of
// forward in the identifier's own sort order, which the per-file comparison below relies on.
struct RemapperModel
{
    std::map<SerializedObjectIdentifier, int> forward;
    std::map<int, SerializedObjectIdentifier> reverse;
};

// An ASSERT that fails here leaves only this helper; the calling test carries on with its next
// statement.
void ExpectMatchesModel(const Remapper& remapper, const RemapperModel& model, int highest)
{
    ASSERT_EQ(model.forward.size(), remapper.GetMappedCount());
    // The scan goes past both ends and covers the gaps between. With highest = 10 it asks for -3
    // to 13, so negative IDs, zero, removed IDs and IDs not yet handed out must all miss.
    for (int id = -3; id <= highest + 3; ++id)
    {
        SerializedObjectIdentifier out;
        auto found = model.reverse.find(id);
        ASSERT_EQ(found != model.reverse.end(), remapper.InstanceIDToSerializedObjectIdentifier(id, out)) << id;
        if (found != model.reverse.end())
        {
            EXPECT_EQ(found->second.serializedFileIndex, out.serializedFileIndex) << id;
            EXPECT_EQ(found->second.localIdentifierInFile, out.localIdentifierInFile) << id;
        }
        else
        {
            // The output is a fresh object for each ID, so after a miss it must read -1 whether
            // the constructor or the look-up put it there.
            EXPECT_EQ(-1, out.serializedFileIndex) << id;
        }
    }
    for (int file = 0; file < 4; ++file)
    {
        // Vector equality compares order as well as content, so the remapper's file range has to
        // run in the model's order and hold no entry of a neighbouring file.
        std::vector<std::pair<int64_t, int> > expected, actual;
        for (const auto& entry : model.forward)
            if (entry.first.serializedFileIndex == file)
                expected.emplace_back(entry.first.localIdentifierInFile, entry.second);
        for (auto i = remapper.FileBegin(file); i != remapper.FileEnd(file); ++i)
            actual.emplace_back(i->first.localIdentifierInFile, i->second);
        EXPECT_EQ(expected, actual) << file;
    }
}
} // namespace

TEST(RemapperIndexTest, AgreesWithAnOrderedModelThroughMixedIdentifiersAndRemovals)
{
    Remapper remapper;
    RemapperModel model;
    // The fixed seed repeats the same sequence of operations on each run of a build, so a failure
    // can be reproduced.
    std::mt19937 random(28);
    // Dense runs, far outliers (which no dense array covers), negative and 64-bit identifiers.
    auto pickLocal = [&random]() -> int64_t {
        switch (random() % 6)
        {
        case 0: return (int64_t)(random() % 5000);
        // This small range lies inside that of case 0, so identifiers recur often and the branch
        // for already mapped ones gets exercised.
        case 1: return (int64_t)(random() % 200);
        case 2: return (int64_t)(random() % 100000) * 1000;
        // Gives -50 to -1; the extra -1 keeps zero out.
        case 3: return -(int64_t)(random() % 50) - 1;
        case 4: return ((int64_t)random() << 32) | random();
        default: return (int64_t)(random() % 3000) + 1000000;
        }
    };
    for (int round = 0; round < 20000; ++round)
    {
        // Values 0 to 6 look up or create, 7 and 8 remove one ID, and 9 removes a whole file one
        // time in eight, about 250 times in 20000 rounds. With an empty model, 7 and 8 also fall
        // through to the whole-file branch.
        const unsigned action = random() % 10;
        if (action < 7)
        {
            const SerializedObjectIdentifier identifier((int32_t)(random() % 4), pickLocal());
            const int id = remapper.GetOrGenerateMemoryID(identifier);
            auto found = model.forward.find(identifier);
            if (found != model.forward.end())
                ASSERT_EQ(found->second, id);
            else
            {
                // A new ID must be the highest so far, which shows that IDs freed by removal are
                // not handed out again.
                ASSERT_EQ(remapper.GetHighestInstanceID(), id);
                model.forward[identifier] = id;
                model.reverse[id] = identifier;
            }
        }
        else if (action < 9 && !model.reverse.empty())
        {
            // A mapped ID, or one beside it (odd: never mapped).
            auto it = model.reverse.begin();
            std::advance(it, random() % model.reverse.size());
            const int id = it->first + (int)(random() % 2);
            // Taken from the model before the removal, as Remove must return true just for IDs
            // that were mapped.
            const bool mapped = model.reverse.count(id) != 0;
            ASSERT_EQ(mapped, remapper.Remove(id)) << id;
            if (mapped)
            {
                // The forward entry goes first because its key is read from reverse; in the other
                // order, operator[] would insert a default identifier under the removed ID.
                model.forward.erase(model.reverse[id]);
                model.reverse.erase(id);
            }
        }
        else if (random() % 8 == 0)
        {
            const int file = (int)(random() % 4);
            remapper.RemoveCompletePathID(file);
            for (auto it = model.forward.begin(); it != model.forward.end();)
            {
                if (it->first.serializedFileIndex == file)
                {
                    // Reads the ID through the iterator, so it has to come before the erase that
                    // invalidates it.
                    model.reverse.erase(it->second);
                    it = model.forward.erase(it);
                }
                else
                    ++it;
            }
        }
        // A full comparison looks up every ID up to the highest, so it runs only after rounds
        // 4999, 9999, 14999 and 19999.
        if (round % 5000 == 4999)
            ExpectMatchesModel(remapper, model, remapper.GetHighestInstanceID());
    }
    ExpectMatchesModel(remapper, model, remapper.GetHighestInstanceID());

    // A removed identifier comes back under a new ID; the old ID answers nothing.
    ASSERT_FALSE(model.forward.empty());
    // Copied by value, since it is needed after the removal. From here on the model is no longer
    // updated and must not be compared again.
    const SerializedObjectIdentifier identifier = model.forward.begin()->first;
    const int old = model.forward.begin()->second;
    ASSERT_TRUE(remapper.Remove(old));
    const int again = remapper.GetOrGenerateMemoryID(identifier);
    EXPECT_GT(again, old);
    SerializedObjectIdentifier out;
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(old, out));

    remapper.Clear();
    EXPECT_EQ(0u, remapper.GetMappedCount());
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(again, out));
    // Cleared, the counter goes on: an identifier seen before gets a fresh ID.
    EXPECT_GT(remapper.GetOrGenerateMemoryID(identifier), again);
}

TEST(RemapperIndexTest, ADenseFileAndAnArithmeticRangeStayApart)
{
    Remapper remapper;
    // File 0 dense through 0..4999; an arithmetic range for file 1 moves the counter far ahead;
    // IDs made after it land on other reverse pages.
    std::vector<int> dense;
    // The vector index equals the local ID, which lets the loop below find the expected ID
    // directly.
    for (int64_t local = 0; local < 5000; ++local)
        dense.push_back(remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, local)));
    int first = 0;
    ASSERT_TRUE(remapper.SetupRemappingRange(1, 0, 100000, first));
    // Inside the range an ID is computed as first + 2 * local, so local 77 gives first + 154 and
    // no mapping is stored.
    EXPECT_EQ(first + 2 * 77, remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(1, 77)));
    remapper.ClearRemappingRange();
    const int later = remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, 5000));
    // The range moves the counter on to first + 200000, and the next ordinary ID is two higher.
    EXPECT_EQ(first + 2 * 100000 + 2, later);
    SerializedObjectIdentifier out;
    // The range's IDs were never mapped.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(first + 2 * 77, out));
    EXPECT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(later, out));
    EXPECT_EQ(5000, out.localIdentifierInFile);
    for (int64_t local = 0; local < 5000; ++local)
    {
        // Asking again must return the stored IDs, so neither the range nor the far-off later ID
        // may have disturbed the dense ones.
        ASSERT_EQ(dense[(size_t)local], remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(0, local)));
        ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(dense[(size_t)local], out));
        ASSERT_EQ(local, out.localIdentifierInFile);
    }
    remapper.RemoveCompletePathID(0);
    // Removing file 0 alone brings the count to zero because the range for file 1 added no
    // entries.
    EXPECT_EQ(0u, remapper.GetMappedCount());
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(dense[0], out));
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(later, out));
}
