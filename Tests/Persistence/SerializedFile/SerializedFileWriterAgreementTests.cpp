/*
 * Runs a round trip for each mix of version, byte order and type-tree setting: random objects go
 * into the test writer, its bytes are opened by the reader, and the two are compared. The set of
 * ids fixes how many objects there are and which id is highest, while the vector pairs each id
 * with the source object that its copy must match. File-level facts are checked first, then the
 * objects one by one.
 */
#include <algorithm>
#include <random>
#include <set>

#include "Tests/Persistence/SerializedFile/SerializedFileTestSupport.h"
#include "Tests/Support/SerializedFileWriter.h"

using namespace sftest;

namespace
{
typedef SerializedFileTest SerializedFileWriterAgreement;

// The test writer and the reader agree on files of every version 9 to 17 with random objects,
// in both byte orders, with and without type trees.
TEST_F(SerializedFileWriterAgreement, EveryVersionWithRandomObjects)
{
    // The fixed seed makes the generator repeat its draws on each run. All combinations share this
    // one sequence, so adding or removing a draw changes the data of every file after it.
    std::mt19937 random(20261215);
    for (int version = 9; version <= 17; ++version)
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "v" << version << (big ? " BE" : " LE") << (trees ? " trees" : ""));
                TestSupport::SerializedFileWriter writer(version, big, trees);
                std::set<int64_t> ids;
                const size_t count = 1 + random() % 40;
                // Looping on the size of the set, not on a counter, makes up for duplicate ids,
                // which insert ignores.
                while (ids.size() < count)
                {
                    // From version 14 an id fills 64 bits from two draws. Earlier versions get a
                    // 32-bit value, and the signed cast makes about half of those negative.
                    int64_t id = version >= 14 ? (int64_t)(((uint64_t)random() << 32) | random())
                                              : (int64_t)(int32_t)random();
                    ids.insert(id);
                }
                std::vector<std::pair<int64_t, SFSample*>> written;
                for (int64_t id : ids)
                {
                    SFSample* o = New<SFSample>();
                    o->m_Value = (int32_t)random();
                    // Lengths run from 0 to 23, so empty strings are covered too.
                    std::string text(random() % 24, 'a');
                    for (char& ch : text)
                        ch = (char)('a' + random() % 26);
                    o->m_Text = text.c_str();
                    written.push_back(std::make_pair(id, o));
                }
                // Added out of order; the writer stores them sorted.
                std::shuffle(written.begin(), written.end(), random);
                for (const auto& w : written)
                    writer.AddObject(w.first, *w.second);
                const size_t externals = random() % 4;
                for (size_t i = 0; i < externals; ++i)
                    writer.AddExternal("file" + std::to_string(random() % 1000) + ".assets", (int32_t)i);
                if (version >= 11)
                    writer.AddScriptReference((int32_t)(random() % 4), version >= 14 ? -(int64_t)random() * 3 : 5);

                int result;
                SerializedFile* file = Open(writer.Write(), &result);
                ASSERT_EQ(kSerializedFileReadOK, result);
                EXPECT_EQ(big, file->ShouldSwapBytes());
                EXPECT_EQ(trees, file->HasTypeTrees());
                ASSERT_EQ(count, file->GetObjects().size());
                // The set is ordered by signed value, so its last element is the highest id even
                // when negative ids are present.
                EXPECT_EQ(*ids.rbegin(), file->GetHighestID());
                ASSERT_EQ(externals, file->GetExternals().size());
                if (version >= 11)
                {
                    EXPECT_EQ(1u, file->GetScriptTypes().size());
                }
                // Undoes the shuffle, so that index i here and in GetObjects() means the same
                // object.
                std::sort(written.begin(), written.end(),
                          [](const std::pair<int64_t, SFSample*>& a, const std::pair<int64_t, SFSample*>& b) {
                              return a.first < b.first;
                          });
                for (size_t i = 0; i < written.size(); ++i)
                {
                    const int64_t id = written[i].first;
                    EXPECT_EQ(id, file->GetObjects()[i].first);
                    EXPECT_EQ(320, file->GetClassID(id));
                    SFSample* copy = New<SFSample>();
                    // Starts as true so that the check below proves ReadObject cleared it.
                    bool tolerant = true;
                    sftest::Log log;
                    file->ReadObject(id, kCreateObjectDefault, true, nullptr, &tolerant, *copy);
                    EXPECT_FALSE(tolerant);
                    EXPECT_EQ(written[i].second->m_Value, copy->m_Value);
                    EXPECT_STREQ(written[i].second->m_Text.c_str(), copy->m_Text.c_str());
                    EXPECT_EQ("", log.All());
                }
            }
}
} // namespace
