/*
 * Runs RemapPPtrTransfer and CollectPPtrs over small hand-built values and checks which references
 * are visited, in what order, and what is written back. A value's Transfer template leads the
 * transfer from field to field, and at each reference the functor set on the transfer is asked for
 * the new ID. RecordingFunctor logs these questions, while RemapFunctorTempRemapTable answers them
 * from a table. The graph tests link GraphNode objects that the fixture owns, and the fixture
 * starts the object system before a test and shuts it down afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Objects/PPtr.h"
#include "Runtime/Serialize/CollectPPtrs.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"

namespace
{
typedef PPtr<Object> Ref;

// Records every call and answers old + 1000 (or the argument itself when identity is set).
class RecordingFunctor : public GenerateIDFunctor
{
public:
    bool identity = false;
    std::vector<std::pair<int, int>> calls; // (id, meta flags)
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        calls.push_back({oldInstanceID, (int)metaFlags});
        return identity ? oldInstanceID : oldInstanceID + 1000;
    }
};

struct RemapInner
{
    Ref ref;
    // Not a reference, so a remap has to leave it at 7 and the functor must not hear of it.
    int plain = 7;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(plain, "plain");
        transfer.Transfer(ref, "ref");
    }
};

struct RefLess
{
    // Orders by instance ID, so map and set entries are visited in ascending ID order.
    bool operator()(const Ref& a, const Ref& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

struct RemapSample
{
    Ref direct;
    RemapInner followed; // pushed with kFollowReference
    std::vector<Ref> list;
    std::map<Ref, Ref, RefLess> byKey;
    std::pair<Ref, RemapInner> pair;
    std::set<Ref, RefLess> refSet;
    core::string text = "abc";
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(direct, "direct");
        transfer.Transfer(followed, "followed", kFollowReference);
        transfer.Transfer(list, "list");
        transfer.Transfer(byKey, "byKey");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(refSet, "refSet");
        transfer.Transfer(text, "text");
    }
};

// The IDs 1 to 9 are handed out in the order in which RemapSample::Transfer names the fields, so a
// correct visit reads as plain counting.
RemapSample MakeSample()
{
    RemapSample s;
    s.direct = Ref(1);
    s.followed.ref = Ref(2);
    s.list = {Ref(3), Ref(4)};
    s.byKey[Ref(5)] = Ref(6);
    s.pair.first = Ref(7);
    s.pair.second.ref = Ref(8);
    s.refSet = {Ref(9)};
    return s;
}

// Gathers the IDs in the same order as RemapSample::Transfer. A field added there needs an ID in
// MakeSample and a line here, or the expected lists no longer match.
std::vector<int> AllIDs(const RemapSample& s)
{
    std::vector<int> ids = {s.direct.GetInstanceID(), s.followed.ref.GetInstanceID()};
    for (const Ref& r : s.list)
        ids.push_back(r.GetInstanceID());
    for (const auto& e : s.byKey)
    {
        ids.push_back(e.first.GetInstanceID());
        ids.push_back(e.second.GetInstanceID());
    }
    ids.push_back(s.pair.first.GetInstanceID());
    ids.push_back(s.pair.second.ref.GetInstanceID());
    for (const Ref& r : s.refSet)
        ids.push_back(r.GetInstanceID());
    return ids;
}

TEST(RemapPPtrTransfer, VisitsEveryNestedReferenceInOrderWithInheritedMetaFlags)
{
    RemapSample s = MakeSample();
    RecordingFunctor functor;
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    // The transfer is given only the functor's address, so the functor is declared first and
    // outlives it.
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(s, "Base");
    // Only ID 2 carries kFollowReference: its own field is sent without a flag and inherits the
    // one given to the enclosing "followed". ID 8 sits in the same struct type but was reached
    // through the unflagged pair, so it reports 0.
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {2, kFollowReference}, {3, 0}, {4, 0}, {5, 0},
                                                       {6, 0}, {7, 0}, {8, 0}, {9, 0}};
    EXPECT_EQ(expected, functor.calls);
    EXPECT_EQ((std::vector<int>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}), AllIDs(s));
    // Depth 1 is the bottom entry alone, so the flags pushed during the walk have been popped
    // again.
    EXPECT_EQ(1u, transfer.GetMetaFlagDepth());
    EXPECT_EQ(kNoTransferMetaFlags, transfer.GetMetaFlags());
    EXPECT_EQ("abc", std::string(s.text.c_str()));
    EXPECT_EQ(7, s.followed.plain);
}

// Without write-back, or with a functor answering its argument, nothing changes.
TEST(RemapPPtrTransfer, LeavesReferencesAloneWithoutWriteBackOrWithIdentity)
{
    const struct
    {
        // The combination of write-back with a changing functor is left out, since the test above
        // covers it.
        bool writeBack;
        bool identity;
    } cases[] = {{false, false}, {false, true}, {true, true}};
    for (const auto& c : cases)
    {
        RemapSample s = MakeSample();
        RecordingFunctor functor;
        functor.identity = c.identity;
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, c.writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(s, "Base");
        // The functor is asked about all nine references even when its answers are not written
        // back.
        EXPECT_EQ(9u, functor.calls.size());
        EXPECT_EQ(AllIDs(MakeSample()), AllIDs(s)) << c.writeBack << c.identity;
    }
}

TEST(RemapPPtrTransfer, MetaFlagStackAccumulatesAndReturnsToBottom)
{
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
    transfer.PushMetaFlag(kFollowReference);
    transfer.PushMetaFlag(kInternalField);
    EXPECT_EQ(kFollowReference | kInternalField, transfer.GetMetaFlags());
    // Adds to the top entry instead of pushing a new one, so the next single pop drops
    // kInternalField and kUnindexedField together.
    transfer.AddMetaFlag(kUnindexedField);
    EXPECT_EQ(kFollowReference | kInternalField | kUnindexedField, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    EXPECT_EQ(kFollowReference, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    transfer.PopMetaFlag(); // unbalanced: the bottom entry stays
    EXPECT_EQ(1u, transfer.GetMetaFlagDepth());
    EXPECT_EQ(kNoTransferMetaFlags, transfer.GetMetaFlags());
    // Without a functor a lookup answers the ID itself.
    EXPECT_EQ(42, transfer.GetNewInstanceIDforOldInstanceID(42));
}

TEST(RemapPPtrTransfer, TempRemapTableBisectsAndPassesUnknownIDsThrough)
{
    // Pairs of old and new ID, ascending by old ID, because the lookup bisects.
    const std::vector<RemapFunctorTempRemapTable::Entry> table = {{-20, 5}, {-4, 6}, {3, 7}, {10, 8}};
    RemapFunctorTempRemapTable functor(table);
    // After the four hits come the misses: -21 lies before the first key, 0 and 4 fall into gaps,
    // and 11 lies past the last key. A miss returns the ID it was asked for.
    const int cases[][2] = {{-20, 5}, {-4, 6}, {3, 7}, {10, 8}, {-21, -21}, {0, 0}, {4, 4}, {11, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], functor.GenerateInstanceID(c[0], kNoTransferMetaFlags)) << c[0];
    std::vector<RemapFunctorTempRemapTable::Entry> empty;
    RemapFunctorTempRemapTable none(empty);
    EXPECT_EQ(9, none.GenerateInstanceID(9, kNoTransferMetaFlags));
}

// Objects whose references form a graph: the first reference is followed, the second is not.
class GraphNode : public Object
{
public:
    GraphNode(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    std::vector<Ref> followed;
    Ref notFollowed;
    // The node reports its references by hand, and the flag on the first call is what lets a
    // collector walk on through them.
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override
    {
        transfer.Transfer(followed, "followed", kFollowReference);
        transfer.Transfer(notFollowed, "notFollowed");
    }
};

class CollectPPtrsTest : public ::testing::Test
{
protected:
    void SetUp() override { Object::StaticInitialize(); }
    // Nodes are destroyed while the object system is still up, so StaticDestroy has to stay last.
    void TearDown() override
    {
        for (GraphNode* n : nodes)
            DestroySingleObject(n);
        Object::StaticDestroy();
    }
    GraphNode* NewNode()
    {
        GraphNode* n = (GraphNode*)ProduceObjectOfType<GraphNode>(kMemBaseObject, kCreateObjectDefault);
        // The ID is needed before a test builds a Ref to the node or compares IDs.
        Object::AllocateAndAssignInstanceID(n);
        nodes.push_back(n);
        return n;
    }
    // Owned by the fixture. A test must not destroy a node itself, or TearDown would destroy it a
    // second time.
    std::vector<GraphNode*> nodes;
};

TEST_F(CollectPPtrsTest, FollowsOnlyMarkedReferencesAndStopsOnCycles)
{
    GraphNode* a = NewNode();
    GraphNode* b = NewNode();
    GraphNode* c = NewNode();
    GraphNode* skipped = NewNode();
    a->followed = {Ref(a), Ref(b), Ref(0), Ref(123456)}; // itself, a node, null, an unknown ID
    b->followed = {Ref(a), Ref(c)};
    a->notFollowed = Ref(skipped);
    // Two unfollowed references lead to this node, and it must still be missing from the result.
    c->notFollowed = Ref(skipped);
    std::set<int> ids;
    CollectPPtrs(*a, ids);
    EXPECT_EQ((std::set<int>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}), ids);
    EXPECT_EQ(a, (Object*)a->followed[0]); // the collector never rewrites references

    dynamic_array<Object*> objects;
    // From b the walk reaches a and c, and the way back from a to b closes the cycle, so three
    // objects come out. The strict comparison below also rules out duplicates.
    CollectPPtrs(*b, objects);
    ASSERT_EQ(3u, objects.size());
    for (size_t i = 1; i < objects.size(); ++i)
        EXPECT_LT(objects[i - 1]->GetInstanceID(), objects[i]->GetInstanceID());
}

// A long chain is walked without recursing once per link.
TEST_F(CollectPPtrsTest, LongChainIsCollectedCompletely)
{
    const size_t kLength = 20000;
    for (size_t i = 0; i < kLength; ++i)
        NewNode();
    // The last node gets no successor and ends the chain.
    for (size_t i = 0; i + 1 < kLength; ++i)
        nodes[i]->followed = {Ref(nodes[i + 1])};
    std::set<int> ids;
    CollectPPtrs(*nodes[0], ids);
    // The count equals the chain length only if the starting object is collected as well.
    EXPECT_EQ(kLength, ids.size());
}
}

namespace
{
struct ImmediateHolder
{
    ImmediatePtr<Object> target;
    static const char* GetTypeString() { return "ImmediateHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
    }
};

// Cloning points an immediate reference at the clone; an unmapped one keeps its pointer.
TEST_F(CollectPPtrsTest, ImmediateReferencesFollowTheRemapTable)
{
    GraphNode* original = NewNode();
    GraphNode* clone = NewNode();
    GraphNode* other = NewNode();
    // Only the original has a row. The ID of other passes through unchanged, which is why its
    // pointer stays.
    std::vector<RemapFunctorTempRemapTable::Entry> table = {{original->GetInstanceID(), clone->GetInstanceID()}};
    // Has no effect on a single row, but the functor bisects, so the order matters as soon as a
    // second row is added.
    std::sort(table.begin(), table.end());
    RemapFunctorTempRemapTable functor(table);
    ImmediateHolder mapped, unmapped;
    mapped.target = ImmediatePtr<Object>(original);
    unmapped.target = ImmediatePtr<Object>(other);
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(mapped, "Base");
    // One transfer can serve several roots in turn, because its flag stack is back at the bottom
    // after each.
    transfer.Transfer(unmapped, "Base");
    EXPECT_EQ(clone, (Object*)mapped.target);
    EXPECT_EQ(other, (Object*)unmapped.target);
}
}
